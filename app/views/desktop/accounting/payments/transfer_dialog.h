#pragma once

#include "mervane_shared/models/accounting_transfer.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace palvero {

/// Enters a new transfer between two payment accounts or changes one. An account id that is
/// not among `accounts` stays chosen until the user picks another.
class TransferDialog final : public QDialog {
    Q_OBJECT
public:
    TransferDialog(RecordLanguage language, const QString &title, std::optional<mervane_shared::AccountingTransfer> existing,
                   QList<mervane_shared::PaymentAccount> accounts, QDate today, QWidget *parent = nullptr);

    const TransferForm &form() const { return _form; }
    /// The transfer of a successful save; none before or when cancelled.
    const std::optional<mervane_shared::AccountingTransfer> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    std::optional<mervane_shared::AccountingTransfer> _existing;
    TransferForm _form;
    std::optional<mervane_shared::AccountingTransfer> _result;
    QComboBox *_from;
    QComboBox *_to;
    QLineEdit *_valueDate;
    QLineEdit *_amount;
    LabelledField *_amountField;
    QLineEdit *_currency;
    QLineEdit *_reference;
    QPlainTextEdit *_note;
    RequiredFields _required;
};

/// Opens the dialog over the window of `anchor`; a click beside it closes it without a result.
QCoro::Task<std::optional<mervane_shared::AccountingTransfer>> showTransferDialog(
    QWidget *anchor, RecordLanguage language, QString title, std::optional<mervane_shared::AccountingTransfer> existing,
    QList<mervane_shared::PaymentAccount> accounts, QDate today);

} // namespace palvero
