#include "views/desktop/accounting/payments/bank_transaction_dialog.h"

#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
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
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(pick("Banktransaktion hinzufügen", "Add bank transaction"));
    heading->setObjectName(QStringLiteral("bankTransactionDialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    _account = new QComboBox;
    _account->setObjectName(QStringLiteral("bankTransactionAccount"));
    for (const PaymentAccount &account : accounts)
        _account->addItem(account.displayName(), account.id.value_or(QString()));
    _account->setCurrentIndex(-1);
    _accountField = new LabelledField(pick("Bankkonto", "Bank account"), _account);
    form->addWidget(_accountField);
    connect(_account, &QComboBox::activated, this,
            [this](int index) { _form.accountId = _account->itemData(index).toString(); });

    _bookingDate = paymentLineEdit(QStringLiteral("bankTransactionBookingDate"), _form.bookingDate);
    _valueDate = paymentLineEdit(QStringLiteral("bankTransactionValueDate"), _form.valueDate);
    _source = new QComboBox;
    _source->setObjectName(QStringLiteral("bankTransactionSource"));
    for (AccountingBankTxnSource source : mervane_shared::kAccountingBankTxnSources)
        _source->addItem(bankSourceLabel(source, _language), int(source));
    _source->setCurrentIndex(int(_form.source));
    connect(_source, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _form.source = AccountingBankTxnSource(_source->itemData(index).toInt());
    });
    auto *bookingField = new LabelledField(pick("Buchungsdatum (JJJJ-MM-TT)", "Booking date (YYYY-MM-DD)"), _bookingDate);
    _valueDateField = new LabelledField(pick("Valutadatum (optional)", "Value date (optional)"), _valueDate);
    form->addWidget(paymentFormRow({bookingField, _valueDateField, new LabelledField(pick("Quelle", "Source"), _source)}));

    _amount = paymentLineEdit(QStringLiteral("bankTransactionAmount"), _form.amount);
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _currency = paymentLineEdit(QStringLiteral("bankTransactionCurrency"), _form.currency);
    _currency->setInputMethodHints(Qt::ImhUppercaseOnly);
    _runningBalance = paymentLineEdit(QStringLiteral("bankTransactionRunningBalance"), _form.runningBalance);
    _runningBalance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *amountField = new LabelledField(pick("Betrag", "Amount"), _amount);
    auto *currencyField = new LabelledField(pick("Währung (z. B. EUR)", "Currency (e.g. EUR)"), _currency);
    _runningBalanceField = new LabelledField(pick("Kontostand (optional)", "Running balance (optional)"), _runningBalance);
    form->addWidget(paymentFormRow({amountField, currencyField, _runningBalanceField}));

    _counterpartyName = paymentLineEdit(QStringLiteral("bankTransactionCounterpartyName"), {});
    _counterpartyIban = paymentLineEdit(QStringLiteral("bankTransactionCounterpartyIban"), {});
    _counterpartyBic = paymentLineEdit(QStringLiteral("bankTransactionCounterpartyBic"), {});
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Name Gegenpartei (optional)", "Counterparty name (optional)"), _counterpartyName),
         new LabelledField(pick("IBAN Gegenpartei (optional)", "Counterparty IBAN (optional)"), _counterpartyIban),
         new LabelledField(pick("BIC Gegenpartei (optional)", "Counterparty BIC (optional)"), _counterpartyBic)}));
    _reference = paymentLineEdit(QStringLiteral("bankTransactionReference"), {});
    _endToEndId = paymentLineEdit(QStringLiteral("bankTransactionEndToEndId"), {});
    _bankRef = paymentLineEdit(QStringLiteral("bankTransactionBankRef"), {});
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference),
         new LabelledField(pick("Ende-zu-Ende-ID (optional)", "End-to-end ID (optional)"), _endToEndId),
         new LabelledField(pick("Bank-Referenz (optional)", "Bank ref (optional)"), _bankRef)}));
    _description = new QPlainTextEdit;
    _description->setObjectName(QStringLiteral("bankTransactionDescription"));
    _description->setFixedHeight(2 * _description->fontMetrics().lineSpacing() + 16);
    form->addWidget(new LabelledField(pick("Beschreibung (optional)", "Description (optional)"), _description));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMinimumWidth(kContentWidth + 4);
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 4, 560));
    root->addWidget(scroll);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(pick("Abbrechen", "Cancel"));
    cancel->setObjectName(QStringLiteral("bankTransactionDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *create = new QPushButton(pick("Erstellen", "Create"));
    create->setObjectName(QStringLiteral("bankTransactionDialogCreate"));
    create->setDefault(true);
    actions->addWidget(create);
    root->addLayout(actions);

    _required = {{bookingField, _bookingDate}, {amountField, _amount}, {currencyField, _currency}};
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, &BankTransactionDialog::create);
}

void BankTransactionDialog::create()
{
    const std::optional<QString> accountFailure = _language.requiredText(_form.accountId.value_or(QString()));
    _accountField->setError(accountFailure);
    bool valid = !accountFailure;
    for (const auto &[field, edit] : std::as_const(_required)) {
        const std::optional<QString> failure = _language.requiredText(edit->text());
        field->setError(failure);
        valid = valid && !failure;
    }
    _valueDateField->setError(std::nullopt);
    _runningBalanceField->setError(std::nullopt);
    if (!valid)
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
    _result = outcome.transaction;
    if (_result)
        accept();
}

QCoro::Task<std::optional<AccountingBankTransaction>> showBankTransactionDialog(QWidget *anchor, RecordLanguage language,
                                                                               QList<PaymentAccount> accounts, QDate today)
{
    auto result = std::make_shared<std::optional<AccountingBankTransaction>>();
    auto *dialog = new BankTransactionDialog(std::move(language), std::move(accounts), today);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
