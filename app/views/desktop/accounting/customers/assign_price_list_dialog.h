#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "viewmodels/accounting/customers/customer_price_lists_model.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace palvero {

/// A read-only date with a pick and a clear button; shows "yyyy-MM-dd" or "—".
class InlineDateField final : public QFrame {
    Q_OBJECT
public:
    InlineDateField(const QString &name, const QString &label, const RecordLanguage &language, QWidget *parent = nullptr);

    const std::optional<QDate> &date() const { return _date; }
    void setDate(std::optional<QDate> date);

Q_SIGNALS:
    void pickRequested();

private:
    std::optional<QDate> _date;
    QLineEdit *_text;
    QToolButton *_clear;
};

/// Chooses a price list for the customer, whether it is the default, and an optional period.
/// A period that ends before it starts is refused at its end date, as the backend would.
class AssignPriceListDialog final : public QDialog {
    Q_OBJECT
public:
    AssignPriceListDialog(QList<mervane_shared::AccountingPriceList> offered, RecordLanguage language,
                          QWidget *parent = nullptr);

    PriceListAssignment chosen() const;
    InlineDateField *validFrom() const { return _from; }
    InlineDateField *validTo() const { return _to; }

    /// Opens the dialog over the window of `anchor` (a click beside it does not close it).
    static QCoro::Task<std::optional<PriceListAssignment>> ask(QWidget *anchor,
                                                               QList<mervane_shared::AccountingPriceList> offered,
                                                               RecordLanguage language);

private:
    QCoro::Task<> pick(InlineDateField *field);

    RecordLanguage _language;
    QComboBox *_list;
    QCheckBox *_default;
    InlineDateField *_from;
    InlineDateField *_to;
    QPushButton *_assign;
    QLabel *_rangeError;
};

} // namespace palvero
