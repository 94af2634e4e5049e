#pragma once

#include "viewmodels/accounting/recurring/recurring_invoice_form.h"
#include "viewmodels/accounting/recurring/recurring_invoices_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvero {

class ToggleSwitch;

/// One recurring invoice schedule: template, customer, payment account, rule, time zone, next
/// run and state. The rule and the zone are kept as typed; Save names a missing template or
/// rule in a transient message and stays open.
class RecurringInvoiceDialog final : public QDialog {
    Q_OBJECT
public:
    /// The pickers of the next run; none when cancelled.
    using DatePick = std::function<QCoro::Task<std::optional<QDate>>(QWidget *anchor, QDate initial, QDate first, QDate last)>;
    using TimePick = std::function<QCoro::Task<std::optional<QTime>>(QWidget *anchor, QTime initial)>;

    RecurringInvoiceDialog(RecurringDialogInput input, RecordLanguage language, QDateTime now, QWidget *parent = nullptr);

    const std::optional<mervane_shared::AccountingRecurringInvoice> &saved() const { return _saved; }
    const RecurringInvoiceForm &form() const { return _form; }
    /// The last transient message shown.
    const QString &lastMessage() const { return _lastMessage; }
    void setPickers(DatePick date, TimePick time);

    QCoro::Task<> pickDateTime();

    static QCoro::Task<std::optional<mervane_shared::AccountingRecurringInvoice>>
    ask(QWidget *anchor, RecurringDialogInput input, RecordLanguage language, QDateTime now);

private:
    void submit();
    void showNextRun();

    RecordLanguage _language;
    std::optional<mervane_shared::AccountingRecurringInvoice> _edited;
    QDateTime _now;
    RecurringInvoiceForm _form;
    std::optional<mervane_shared::AccountingRecurringInvoice> _saved;
    QString _lastMessage;
    DatePick _datePick;
    TimePick _timePick;
    QComboBox *_template = nullptr;
    QLineEdit *_templateId = nullptr;
    QComboBox *_customer;
    QComboBox *_paymentAccount;
    QLineEdit *_rrule;
    QLineEdit *_timezone;
    QLabel *_nextRun;
    ToggleSwitch *_active;
};

} // namespace palvero
