#pragma once

#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace palvero {

class AppLocalizations;
class LabelledField;

/// Collects a new reconciliation: status, payment account and period. The page sends it.
class ReconciliationDialog final : public QDialog {
    Q_OBJECT
public:
    ReconciliationDialog(RecordLanguage language, const AppLocalizations &texts, std::optional<QString> initialAccountId,
                         QList<mervane_shared::PaymentAccount> accounts, QDate today, QWidget *parent = nullptr);

    const ReconciliationForm &form() const { return _form; }
    const std::optional<mervane_shared::AccountingBankReconciliation> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    ReconciliationForm _form;
    std::optional<mervane_shared::AccountingBankReconciliation> _result;
    QComboBox *_status;
    QComboBox *_account;
    QLineEdit *_start;
    QLineEdit *_end;
    LabelledField *_accountField;
    LabelledField *_startField;
    LabelledField *_endField;
};

/// Collects a new match of the selected reconciliation: a bank transaction, a typed payment id
/// and the matched amount. Nothing is proposed and nothing is looked up.
class MatchDialog final : public QDialog {
    Q_OBJECT
public:
    MatchDialog(RecordLanguage language, const QList<Json> &transactions, QWidget *parent = nullptr);

    const std::optional<MatchDialogResult> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    std::optional<QString> _transactionId;
    std::optional<MatchDialogResult> _result;
    QComboBox *_transaction;
    QLineEdit *_paymentId;
    QLineEdit *_amount;
    LabelledField *_transactionField;
    LabelledField *_paymentField;
    LabelledField *_amountField;
};

/// Open the dialogs over the window of `anchor`; a click beside them closes them without a result.
QCoro::Task<std::optional<mervane_shared::AccountingBankReconciliation>> showReconciliationDialog(
    QWidget *anchor, RecordLanguage language, const AppLocalizations &texts, std::optional<QString> initialAccountId,
    QList<mervane_shared::PaymentAccount> accounts, QDate today);
QCoro::Task<std::optional<MatchDialogResult>> showMatchDialog(QWidget *anchor, RecordLanguage language,
                                                              QList<Json> transactions);

} // namespace palvero
