#include "views/desktop/accounting/payments/payment_dialog.h"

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

using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PaymentAccount;
using mervane_shared::Supplier;

namespace payment_dialog_local {

constexpr int kContentWidth = 720;

/// The entry whose data is `id`; -1 (no choice shown) for an id the list lacks.
int indexOf(QComboBox *choice, const std::optional<QString> &id, int noneIndex)
{
    if (!id || id->isEmpty())
        return noneIndex;
    const int found = choice->findData(*id);
    return found > 0 ? found : -1;
}

} // namespace payment_dialog_local

PaymentDialog::PaymentDialog(RecordLanguage language, const QString &title, AccountingPaymentDirection direction,
                             std::optional<AccountingPayment> existing, QList<PaymentAccount> accounts,
                             QList<Supplier> suppliers, QDate today, QWidget *parent)
    : QDialog(parent),
      _language(std::move(language)),
      _direction(direction),
      _existing(std::move(existing)),
      _form(initialPaymentForm(_existing, today))
{
    using namespace payment_dialog_local;
    setObjectName(QStringLiteral("paymentDialog"));
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    const bool outgoing = direction == AccountingPaymentDirection::outFlow;
    const bool incoming = direction == AccountingPaymentDirection::inFlow;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("paymentDialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    _paidAt = paymentLineEdit(QStringLiteral("paymentPaidAt"), _form.paidAt);
    _amount = paymentLineEdit(QStringLiteral("paymentAmount"), _form.amount);
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _currency = paymentLineEdit(QStringLiteral("paymentCurrency"), _form.currency);
    _currency->setInputMethodHints(Qt::ImhUppercaseOnly);
    auto *paidAtField = new LabelledField(pick("Bezahlt am (JJJJ-MM-TT)", "Paid at (YYYY-MM-DD)"), _paidAt);
    auto *amountField = new LabelledField(pick("Betrag", "Amount"), _amount);
    auto *currencyField = new LabelledField(pick("Währung (z. B. EUR)", "Currency (e.g. EUR)"), _currency);
    form->addWidget(paymentFormRow({paidAtField, amountField, currencyField}));

    if (outgoing) {
        _supplier = new QComboBox;
        _supplier->setObjectName(QStringLiteral("paymentSupplier"));
        _supplier->addItem(pick("Lieferant (optional)", "Supplier (optional)"), QString());
        for (const Supplier &supplier : suppliers)
            _supplier->addItem(supplier.displayName(), supplier.id.value_or(QString()));
        _supplier->setCurrentIndex(indexOf(_supplier, _form.supplierId, 0));
        form->addWidget(new LabelledField(pick("Lieferant", "Supplier"), _supplier));
        connect(_supplier, &QComboBox::activated, this, [this](int index) {
            const QString id = _supplier->itemData(index).toString();
            _form.supplierId = index == 0 ? std::nullopt : std::optional<QString>(id);
            _form.supplierIdText = index == 0 ? QString() : id.trimmed();
        });
    }

    _account = new QComboBox;
    _account->setObjectName(QStringLiteral("paymentAccount"));
    _account->addItem(QStringLiteral("—"), QString());
    for (const PaymentAccount &account : accounts)
        _account->addItem(account.displayName(), account.id.value_or(QString()));
    _account->setCurrentIndex(indexOf(_account, _form.accountId, 0));
    form->addWidget(new LabelledField(pick("Zahlungskonto", "Payment account"), _account));
    connect(_account, &QComboBox::activated, this, [this](int index) {
        _form.accountId = index == 0 ? std::nullopt : std::optional<QString>(_account->itemData(index).toString());
    });

    _paymentMethod = paymentLineEdit(QStringLiteral("paymentMethod"), _form.paymentMethod);
    _fee = paymentLineEdit(QStringLiteral("paymentFee"), _form.feeAmount);
    _fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _feeField = new LabelledField(pick("Gebühr (optional)", "Fee amount (optional)"), _fee);
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Zahlungsart (DB-String, optional)", "Payment method (db string, optional)"), _paymentMethod),
         _feeField}));
    _reference = paymentLineEdit(QStringLiteral("paymentReference"), _form.reference);
    form->addWidget(new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference));
    _note = new QPlainTextEdit(_form.note);
    _note->setObjectName(QStringLiteral("paymentNote"));
    _note->setFixedHeight(2 * _note->fontMetrics().lineSpacing() + 16);
    form->addWidget(new LabelledField(pick("Notiz (optional)", "Note (optional)"), _note));
    _counterpartyName = paymentLineEdit(QStringLiteral("paymentCounterpartyName"), _form.counterpartyName);
    _counterpartyIban = paymentLineEdit(QStringLiteral("paymentCounterpartyIban"), _form.counterpartyIban);
    _counterpartyBic = paymentLineEdit(QStringLiteral("paymentCounterpartyBic"), _form.counterpartyBic);
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Name Gegenpartei (optional)", "Counterparty name (optional)"), _counterpartyName),
         new LabelledField(pick("IBAN Gegenpartei (optional)", "Counterparty IBAN (optional)"), _counterpartyIban),
         new LabelledField(pick("BIC Gegenpartei (optional)", "Counterparty BIC (optional)"), _counterpartyBic)}));
    _endToEndId = paymentLineEdit(QStringLiteral("paymentEndToEndId"), _form.endToEndId);
    _externalId = paymentLineEdit(QStringLiteral("paymentExternalId"), _form.externalId);
    QWidget *third = new QWidget;
    if (incoming) {
        _customerId = paymentLineEdit(QStringLiteral("paymentCustomerId"), _form.customerId);
        delete third;
        third = new LabelledField(pick("Kunden-ID (optional)", "Customer ID (optional)"), _customerId);
    }
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Ende-zu-Ende-ID (optional)", "End-to-end ID (optional)"), _endToEndId),
         new LabelledField(pick("Externe ID (optional)", "External ID (optional)"), _externalId), third}));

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
    cancel->setObjectName(QStringLiteral("paymentDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(pick("Speichern", "Save"));
    save->setObjectName(QStringLiteral("paymentDialogSave"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    _required = {{paidAtField, _paidAt}, {amountField, _amount}, {currencyField, _currency}};
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PaymentDialog::save);
}

void PaymentDialog::save()
{
    bool valid = true;
    for (const auto &[field, edit] : std::as_const(_required)) {
        const std::optional<QString> failure = _language.requiredText(edit->text());
        field->setError(failure);
        valid = valid && !failure;
    }
    _feeField->setError(std::nullopt);
    if (!valid)
        return;
    _form.paidAt = _paidAt->text();
    _form.amount = _amount->text();
    _form.currency = _currency->text();
    _form.paymentMethod = _paymentMethod->text();
    _form.feeAmount = _fee->text();
    _form.reference = _reference->text();
    _form.note = _note->toPlainText();
    _form.counterpartyName = _counterpartyName->text();
    _form.counterpartyIban = _counterpartyIban->text();
    _form.counterpartyBic = _counterpartyBic->text();
    _form.endToEndId = _endToEndId->text();
    _form.externalId = _externalId->text();
    if (_customerId)
        _form.customerId = _customerId->text();
    const PaymentSave outcome = paymentFromForm(_existing, _direction, _form);
    if (outcome.feeInvalid)
        _feeField->setError(_language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number")));
    _result = outcome.payment;
    if (_result)
        accept();
}

QCoro::Task<std::optional<AccountingPayment>> showPaymentDialog(QWidget *anchor, RecordLanguage language, QString title,
                                                               AccountingPaymentDirection direction,
                                                               std::optional<AccountingPayment> existing,
                                                               QList<PaymentAccount> accounts, QList<Supplier> suppliers,
                                                               QDate today)
{
    auto result = std::make_shared<std::optional<AccountingPayment>>();
    auto *dialog = new PaymentDialog(std::move(language), title, direction, std::move(existing), std::move(accounts),
                                     std::move(suppliers), today);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
