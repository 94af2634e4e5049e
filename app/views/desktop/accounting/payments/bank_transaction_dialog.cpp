/*
 * Builds the form for entering one bank transaction and turns its input into a record. The two
 * combo boxes write to `_form` as the user chooses, while the text fields are read when `create()`
 * runs. That method checks the fields in steps, lets `bankTransactionFromForm()` convert the form
 * and accepts the dialog once a transaction comes out; until then the dialog stays open with its
 * errors shown. `showBankTransactionDialog()` opens it and hands the caller the stored result.
 */
#include "views/desktop/accounting/payments/bank_transaction_dialog.h"

#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingBankTransaction;
using mervane_shared::AccountingBankTxnSource;
using mervane_shared::PaymentAccount;

namespace bank_dialog_local {

constexpr int kContentWidth = 760;

} // namespace bank_dialog_local

BankTransactionDialog::BankTransactionDialog(RecordLanguage language, QList<PaymentAccount> accounts, QDate today,
                                             QWidget *parent)
    : QDialog(parent), _language(std::move(language)), _form(initialBankTxnForm(today))
{
    using namespace bank_dialog_local;
    setObjectName(QStringLiteral("bankTransactionDialog"));
    // The `language` argument was moved into `_language` above, so texts must be picked from the
    // member. Some literals hold umlauts, hence the UTF-8 conversion.
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    QVBoxLayout *root = paymentDialogColumn(this, QStringLiteral("bankTransactionDialog"),
                                            pick("Banktransaktion hinzufügen", "Add bank transaction"));
    const auto [content, form] = paymentDialogContent(kContentWidth, 12);
    _account = paymentAccountChoice(QStringLiteral("bankTransactionAccount"), accounts, std::nullopt);
    _accountField = new LabelledField(pick("Bankkonto", "Bank account"), _account);
    form->addWidget(_accountField);
    // `activated` comes from a user's choice, not from code that sets the index, so this handler
    // stores an account only when someone picks an entry. The id is the entry's item data, not its
    // visible name.
    connect(_account, &QComboBox::activated, this,
            [this](int index) { _form.accountId = _account->itemData(index).toString(); });

    _bookingDate = paymentLineEdit(QStringLiteral("bankTransactionBookingDate"), _form.bookingDate);
    _valueDate = paymentLineEdit(QStringLiteral("bankTransactionValueDate"), _form.valueDate);
    _source = new QComboBox;
    _source->setObjectName(QStringLiteral("bankTransactionSource"));
    for (AccountingBankTxnSource source : mervane_shared::kAccountingBankTxnSources)
        _source->addItem(bankSourceLabel(source, _language), int(source));
    // The enum value serves as the row number here, which holds only while
    // `kAccountingBankTxnSources` lists the sources in the order of their values, starting at 0.
    // The handler below reads the item data instead and does not depend on that order.
    _source->setCurrentIndex(int(_form.source));
    connect(_source, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _form.source = AccountingBankTxnSource(_source->itemData(index).toInt());
    });
    auto *bookingField = new LabelledField(pick("Buchungsdatum (JJJJ-MM-TT)", "Booking date (YYYY-MM-DD)"), _bookingDate);
    _valueDateField = new LabelledField(pick("Valutadatum (optional)", "Value date (optional)"), _valueDate);
    form->addWidget(paymentFormRow({bookingField, _valueDateField, new LabelledField(pick("Quelle", "Source"), _source)}));

    const PaymentAmountInputs amount =
        paymentAmountInputs(_language, QStringLiteral("bankTransaction"), _form.amount, _form.currency);
    _amount = amount.amount;
    _amountField = amount.amountField;
    _currency = amount.currency;
    _runningBalance = paymentLineEdit(QStringLiteral("bankTransactionRunningBalance"), _form.runningBalance);
    // The hint only suggests a number keyboard to input methods; it is no check, so `create()`
    // must still cope with other text.
    _runningBalance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _runningBalanceField = new LabelledField(pick("Kontostand (optional)", "Running balance (optional)"), _runningBalance);
    form->addWidget(paymentFormRow({amount.amountField, amount.currencyField, _runningBalanceField}));

    const CounterpartyInputs counterparty = counterpartyInputs(_language, QStringLiteral("bankTransaction"), {}, {}, {});
    _counterpartyName = counterparty.name;
    _counterpartyIban = counterparty.iban;
    _counterpartyBic = counterparty.bic;
    form->addWidget(counterparty.row);
    _reference = paymentLineEdit(QStringLiteral("bankTransactionReference"), {});
    _endToEndId = paymentLineEdit(QStringLiteral("bankTransactionEndToEndId"), {});
    _bankRef = paymentLineEdit(QStringLiteral("bankTransactionBankRef"), {});
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference),
         new LabelledField(pick("Ende-zu-Ende-ID (optional)", "End-to-end ID (optional)"), _endToEndId),
         new LabelledField(pick("Bank-Referenz (optional)", "Bank ref (optional)"), _bankRef)}));
    _description = paymentNoteEdit(QStringLiteral("bankTransactionDescription"), {});
    form->addWidget(new LabelledField(pick("Beschreibung (optional)", "Description (optional)"), _description));

    root->addWidget(paymentFormScroll(content), 1);
    QPushButton *create =
        addPaymentDialogActions(this, root, QStringLiteral("bankTransactionDialog"), pick("Abbrechen", "Cancel"),
                                pick("Erstellen", "Create"), QStringLiteral("bankTransactionDialogCreate"));

    // These getters read the input when they are called, not when the list is built. The account
    // has no text field: one not yet chosen reads as an empty string.
    _required = {{_accountField, [this] { return _form.accountId.value_or(QString()); }},
                 {bookingField, [this] { return _bookingDate->text(); }},
                 {amount.amountField, [this] { return _amount->text(); }},
                 {amount.currencyField, [this] { return _currency->text(); }}};
    connect(create, &QPushButton::clicked, this, &BankTransactionDialog::create);
}

void BankTransactionDialog::create()
{
    // The outcome is kept rather than acted on at once, so that old errors of the two optional
    // fields are cleared even if a required field fails.
    const bool valid = checkRequiredFields(_language, _required);
    _valueDateField->setError(std::nullopt);
    _runningBalanceField->setError(std::nullopt);
    // The amount check runs only once the required fields pass, so an empty amount is dealt with
    // there and not a second time here.
    if (!valid || !checkAmountField(_language, _amountField, _amount->text(), readTransferAmount))
        return;
    _form.bookingDate = _bookingDate->text();
    _form.valueDate = _valueDate->text();
    _form.amount = _amount->text();
    _form.currency = _currency->text();
    _form.runningBalance = _runningBalance->text();
    _form.counterpartyName = _counterpartyName->text();
    _form.counterpartyIban = _counterpartyIban->text();
    _form.counterpartyBic = _counterpartyBic->text();
    _form.reference = _reference->text();
    _form.endToEndId = _endToEndId->text();
    _form.bankRef = _bankRef->text();
    _form.description = _description->toPlainText();
    const BankTxnSave outcome = bankTransactionFromForm(_form);
    if (outcome.valueDateInvalid)
        _valueDateField->setError(_language.pick(QStringLiteral("Ungültiges Datum"), QStringLiteral("Invalid date")));
    if (outcome.runningBalanceInvalid)
        _runningBalanceField->setError(_language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number")));
    // Each attempt that gets this far replaces the result. Without a transaction the dialog stays
    // open and the input can be corrected.
    _result = outcome.transaction;
    if (_result)
        accept();
}

QCoro::Task<std::optional<AccountingBankTransaction>> showBankTransactionDialog(QWidget *anchor, RecordLanguage language,
                                                                               QList<PaymentAccount> accounts, QDate today)
{
    // No parent is given here; the anchor goes to `openDialogForValue()`, along with `result` as
    // the member to read the value from. This function has no `co_await`, so the dialog is built
    // during the call itself, not when the task is awaited.
    auto *dialog = new BankTransactionDialog(std::move(language), std::move(accounts), today);
    return openDialogForValue(anchor, dialog, &BankTransactionDialog::result);
}

} // namespace palvero
