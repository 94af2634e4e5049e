/*
 * Builds two entry forms in code, one for a bank reconciliation and one for matching a bank
 * transaction to a payment, and runs each as a coroutine that yields the entered value or nothing.
 * A combo box choice goes into the dialog's state as soon as the user picks it, while typed text
 * is read only when Save is clicked. Saving checks the required fields, converts the input, stores
 * it as the dialog's result and then accepts. That order matters because the waiting coroutine
 * copies the result at the moment of acceptance; cancelling leaves the copy empty.
 */
#include "views/desktop/accounting/banking/reconciliation_dialogs.h"

#include "l10n/app_localizations.h"
#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

using mervane_shared::AccountingBankReconciliation;
using mervane_shared::AccountingReconciliationStatus;
using mervane_shared::PaymentAccount;

namespace reconciliation_dialog_local {

QLabel *dialogTitle(const QString &name, const QString &text)
{
    auto *heading = new QLabel(text);
    heading->setObjectName(name);
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    return heading;
}

/// The form inside a vertical scroll, `width` wide.
QWidget *scrolled(QWidget *content, int width)
{
    content->setFixedWidth(width);
    return paymentFormScroll(content);
}

/// Cancel and Save at the foot; Save is the default button.
QHBoxLayout *actionRow(const RecordLanguage &language, const QString &prefix, QDialog *dialog, QPushButton **save)
{
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    *save = new QPushButton(language.pick(QStringLiteral("Speichern"), QStringLiteral("Save")));
    (*save)->setObjectName(prefix + QStringLiteral("Save"));
    (*save)->setDefault(true);
    actions->addWidget(*save);
    // Rejecting emits no accepted signal, so the caller's result stays empty. Save is left
    // unconnected here; each dialog ties it to its own save().
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return actions;
}

} // namespace reconciliation_dialog_local

// Takes its starting values from initialReconciliationForm and mirrors them in the widgets. The
// account list and texts are needed only while the constructor runs, because labels and ids are
// copied into the combo boxes.
ReconciliationDialog::ReconciliationDialog(RecordLanguage language, const AppLocalizations &texts,
                                           std::optional<QString> initialAccountId, QList<PaymentAccount> accounts,
                                           QDate today, QWidget *parent)
    : QDialog(parent), _language(std::move(language)), _form(initialReconciliationForm(initialAccountId, today))
{
    using namespace reconciliation_dialog_local;
    setObjectName(QStringLiteral("reconciliationDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    root->addWidget(dialogTitle(QStringLiteral("reconciliationDialogTitle"),
                                _language.pick(QStringLiteral("Abstimmung hinzufügen"), QStringLiteral("Add reconciliation"))));

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    _status = new QComboBox;
    _status->setObjectName(QStringLiteral("reconciliationStatus"));
    for (AccountingReconciliationStatus status : mervane_shared::kAccountingReconciliationStatuses)
        _status->addItem(reconciliationStatusLabel(status, texts), int(status));
    // Using the enum value as an index holds only while kAccountingReconciliationStatuses lists
    // the statuses in value order, starting at 0. The handler below reads the item data instead,
    // so it does not depend on that order.
    _status->setCurrentIndex(int(_form.status));
    // activated fires for user choices only, so setting the index from code never writes back to
    // _form.
    connect(_status, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _form.status = AccountingReconciliationStatus(_status->itemData(index).toInt());
    });
    _account = new QComboBox;
    _account->setObjectName(QStringLiteral("reconciliationAccount"));
    // The dash takes index 0 and carries an empty id, which shifts the accounts to index 1 and up.
    _account->addItem(QStringLiteral("—"), QString());
    for (const PaymentAccount &account : accounts)
        _account->addItem(account.displayName(), account.id.value_or(QString()));
    const QString initial = _form.accountId.value_or(QString());
    // With accounts a1 and a2, an initial a2 is found at index 2. An id the list lacks gives -1,
    // which qMax turns into 0, the dash; this changes only the display, not _form.accountId.
    _account->setCurrentIndex(initial.isEmpty() ? 0 : qMax(0, _account->findData(initial)));
    // Picking the dash, or an account without an id, clears the choice, so save() then checks an
    // empty text for this field.
    connect(_account, &QComboBox::activated, this, [this](int index) {
        const QString id = _account->itemData(index).toString();
        _form.accountId = index <= 0 || id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    _accountField = new LabelledField(_language.pick(QStringLiteral("Zahlungskonto"), QStringLiteral("Payment account")), _account);
    form->addWidget(paymentFormRow({new LabelledField(QStringLiteral("Status"), _status), _accountField}));

    // The dates remain plain text while the user types; _form receives them in save().
    _start = paymentLineEdit(QStringLiteral("reconciliationPeriodStart"), _form.periodStart);
    _end = paymentLineEdit(QStringLiteral("reconciliationPeriodEnd"), _form.periodEnd);
    _startField = new LabelledField(
        _language.pick(QStringLiteral("Periodenstart (JJJJ-MM-TT)"), QStringLiteral("Period start (YYYY-MM-DD)")), _start);
    _endField = new LabelledField(
        _language.pick(QStringLiteral("Periodenende (JJJJ-MM-TT)"), QStringLiteral("Period end (YYYY-MM-DD)")), _end);
    form->addWidget(paymentFormRow({_startField, _endField}));
    // The stretch of 1 gives spare height to the scrolled form, so the title and buttons keep
    // their own size.
    root->addWidget(scrolled(content, 740), 1);

    QPushButton *save = nullptr;
    root->addLayout(actionRow(_language, QStringLiteral("reconciliationDialog"), this, &save));
    connect(save, &QPushButton::clicked, this, &ReconciliationDialog::save);
}

// Runs on Save and leaves the dialog open unless reconciliationFromForm yields a value. An engaged
// optional from requiredText is an error message, an empty one means the field passed.
void ReconciliationDialog::save()
{
    const std::optional<QString> accountFailure = _language.requiredText(_form.accountId.value_or(QString()));
    const std::optional<QString> startFailure = _language.requiredText(_start->text());
    const std::optional<QString> endFailure = _language.requiredText(_end->text());
    // Each field gets its outcome before the early return, so several gaps show at once and a
    // field that now passes is handed an empty error in place of its old one.
    _accountField->setError(accountFailure);
    _startField->setError(startFailure);
    _endField->setError(endFailure);
    if (accountFailure || startFailure || endFailure)
        return;
    _form.periodStart = _start->text();
    _form.periodEnd = _end->text();
    // An unreadable date keeps the dialog open without a word.
    _result = reconciliationFromForm(_form);
    if (_result)
        accept();
}

// Starts with nothing chosen and both text fields blank. The transactions are read only here: each
// becomes a label plus the id that idOf returns, and later steps work with that id alone.
MatchDialog::MatchDialog(RecordLanguage language, const QList<Json> &transactions, QWidget *parent)
    : QDialog(parent), _language(std::move(language))
{
    using namespace reconciliation_dialog_local;
    setObjectName(QStringLiteral("matchDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    root->addWidget(dialogTitle(QStringLiteral("matchDialogTitle"),
                                _language.pick(QStringLiteral("Zuordnung hinzufügen"), QStringLiteral("Add match"))));

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    _transaction = new QComboBox;
    _transaction->setObjectName(QStringLiteral("matchTransaction"));
    _transaction->addItem(QStringLiteral("—"), QString());
    for (const Json &transaction : transactions)
        _transaction->addItem(matchTransactionLabel(transaction), RecordPageController::idOf(transaction));
    _transaction->setCurrentIndex(0);
    // _transactionId is written only here, so it stays unset until the user picks an entry with an
    // id. Going back to the dash unsets it again.
    connect(_transaction, &QComboBox::activated, this, [this](int index) {
        const QString id = _transaction->itemData(index).toString();
        _transactionId = index <= 0 || id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    _transactionField =
        new LabelledField(_language.pick(QStringLiteral("Banktransaktion"), QStringLiteral("Bank transaction")), _transaction);
    form->addWidget(_transactionField);
    _paymentId = paymentLineEdit(QStringLiteral("matchPaymentId"), {});
    _paymentField = new LabelledField(_language.pick(QStringLiteral("Zahlungs-ID"), QStringLiteral("Payment ID")), _paymentId);
    form->addWidget(_paymentField);
    _amount = paymentLineEdit(QStringLiteral("matchAmount"), {});
    // The hint only suggests a keyboard to input methods and does not restrict what can be typed,
    // so save() still has to parse the amount.
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _amountField =
        new LabelledField(_language.pick(QStringLiteral("Zugeordneter Betrag"), QStringLiteral("Matched amount")), _amount);
    form->addWidget(_amountField);
    root->addWidget(scrolled(content, 760), 1);

    QPushButton *save = nullptr;
    root->addLayout(actionRow(_language, QStringLiteral("matchDialog"), this, &save));
    connect(save, &QPushButton::clicked, this, &MatchDialog::save);
}

// Checks all three fields before giving up, then lets matchFromForm build the result from the
// chosen id and the raw texts. The dialog closes only if that yields a value.
void MatchDialog::save()
{
    const std::optional<QString> transactionFailure = _language.requiredText(_transactionId.value_or(QString()));
    const std::optional<QString> paymentFailure = _language.requiredText(_paymentId->text());
    // Blank and unreadable amounts get the same message.
    const std::optional<QString> amountFailure =
        readMatchedAmount(_amount->text()) ? std::nullopt : _language.requiredText(QString());
    _transactionField->setError(transactionFailure);
    _paymentField->setError(paymentFailure);
    _amountField->setError(amountFailure);
    if (transactionFailure || paymentFailure || amountFailure)
        return;
    _result = matchFromForm(_transactionId, _paymentId->text(), _amount->text());
    if (_result)
        accept();
}

// Shows the dialog and resumes once it has closed. texts is a reference, but it is used only by
// the dialog's constructor, before the coroutine first suspends.
QCoro::Task<std::optional<AccountingBankReconciliation>> showReconciliationDialog(
    QWidget *anchor, RecordLanguage language, const AppLocalizations &texts, std::optional<QString> initialAccountId,
    QList<PaymentAccount> accounts, QDate today)
{
    // The value is held apart from the dialog, so co_return does not need the dialog to exist
    // after the wait. The coroutine and the handler share ownership.
    auto result = std::make_shared<std::optional<AccountingBankReconciliation>>();
    auto *dialog = new ReconciliationDialog(std::move(language), texts, std::move(initialAccountId), std::move(accounts), today);
    // Must be connected before the dialog opens. result() here is the dialog's own optional, which
    // hides the integer QDialog::result().
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

// Works like showReconciliationDialog: a copy taken on acceptance is returned, and closing in
// another way returns an empty optional.
QCoro::Task<std::optional<MatchDialogResult>> showMatchDialog(QWidget *anchor, RecordLanguage language,
                                                              QList<Json> transactions)
{
    auto result = std::make_shared<std::optional<MatchDialogResult>>();
    auto *dialog = new MatchDialog(std::move(language), transactions);
    // save() has already filled the dialog's result when this runs, because it calls accept()
    // last.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
