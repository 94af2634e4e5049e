/*
 * Builds the entry form for one payment and turns what was typed into an `AccountingPayment`. The
 * constructor fills the inputs from `_form`; the two combo boxes write a picked id back to `_form`
 * at once, while the text inputs are read into it only by `save()`. That method checks the
 * required fields first, hands `_form` to `paymentFromForm` and accepts the dialog only when a
 * payment comes back, so a failed save leaves the dialog open. `showPaymentDialog` creates the
 * dialog and hands over its `result()` as the value to complete with.
 */
#include "views/desktop/accounting/payments/payment_dialog.h"

#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PaymentAccount;
using mervane_shared::Supplier;

namespace payment_dialog_local {

// Width of the form alone. The 24 px margins of `paymentDialogColumn` on both sides bring it to
// 768 px, and the vertical scroll bar comes on top.
constexpr int kContentWidth = 720;

/// The entry whose data is `id`; -1 (no choice shown) for an id the list lacks.
int indexOf(QComboBox *choice, const std::optional<QString> &id, int noneIndex)
{
    // An empty id counts as no id, because entry 0 of both lists and records without an id carry
    // an empty string as data.
    if (!id || id->isEmpty())
        return noneIndex;
    const int found = choice->findData(*id);
    // `findData` answers -1 for an unknown id. Entry 0 is the "no choice" entry, so only a match
    // from 1 upwards counts: an id stored at entry 2 gives 2, one missing from the list gives -1
    // and the box stays blank.
    return found > 0 ? found : -1;
}

} // namespace payment_dialog_local

// `_form` is initialised from the member `_existing`, not from the parameter, which has been moved
// from by then. This relies on `_existing` being declared before `_form` in the class.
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
    // The literals hold umlauts as UTF-8 bytes, so they must go through `fromUtf8`.
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    const bool outgoing = direction == AccountingPaymentDirection::outFlow;
    const bool incoming = direction == AccountingPaymentDirection::inFlow;
    QVBoxLayout *root = paymentDialogColumn(this, QStringLiteral("paymentDialog"), title);
    const auto [content, form] = paymentDialogContent(kContentWidth, 10);
    _paidAt = paymentLineEdit(QStringLiteral("paymentPaidAt"), _form.paidAt);
    const PaymentAmountInputs amount = paymentAmountInputs(_language, QStringLiteral("payment"), _form.amount, _form.currency);
    _amount = amount.amount;
    _amountField = amount.amountField;
    _currency = amount.currency;
    auto *paidAtField = new LabelledField(pick("Bezahlt am (JJJJ-MM-TT)", "Paid at (YYYY-MM-DD)"), _paidAt);
    form->addWidget(paymentFormRow({paidAtField, amount.amountField, amount.currencyField}));

    if (outgoing) {
        _supplier = new QComboBox;
        _supplier->setObjectName(QStringLiteral("paymentSupplier"));
        _supplier->addItem(pick("Lieferant (optional)", "Supplier (optional)"), QString());
        for (const Supplier &supplier : suppliers)
            _supplier->addItem(supplier.displayName(), supplier.id.value_or(QString()));
        _supplier->setCurrentIndex(indexOf(_supplier, _form.supplierId, 0));
        form->addWidget(new LabelledField(pick("Lieferant", "Supplier"), _supplier));
        // `activated` fires only when the user picks an entry, not on `setCurrentIndex`. An id the
        // list lacks therefore stays in `_form` while the box is blank, and `save()` passes it on
        // unchanged.
        connect(_supplier, &QComboBox::activated, this, [this](int index) {
            const QString id = _supplier->itemData(index).toString();
            // Entry 0 clears the supplier. The id and its text form are set together so that they
            // can't disagree.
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
    // As with the supplier, only a pick by the user changes the id, and entry 0 clears it.
    connect(_account, &QComboBox::activated, this, [this](int index) {
        _form.accountId = index == 0 ? std::nullopt : std::optional<QString>(_account->itemData(index).toString());
    });

    _paymentMethod = paymentLineEdit(QStringLiteral("paymentMethod"), _form.paymentMethod);
    _fee = paymentLineEdit(QStringLiteral("paymentFee"), _form.feeAmount);
    _fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Kept as a member, unlike the other optional fields, because `save()` reports an unreadable
    // fee there.
    _feeField = new LabelledField(pick("Gebühr (optional)", "Fee amount (optional)"), _fee);
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Zahlungsart (DB-String, optional)", "Payment method (db string, optional)"), _paymentMethod),
         _feeField}));
    _reference = paymentLineEdit(QStringLiteral("paymentReference"), _form.reference);
    form->addWidget(new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference));
    _note = paymentNoteEdit(QStringLiteral("paymentNote"), _form.note);
    form->addWidget(new LabelledField(pick("Notiz (optional)", "Note (optional)"), _note));
    const CounterpartyInputs counterparty = counterpartyInputs(
        _language, QStringLiteral("payment"), _form.counterpartyName, _form.counterpartyIban, _form.counterpartyBic);
    _counterpartyName = counterparty.name;
    _counterpartyIban = counterparty.iban;
    _counterpartyBic = counterparty.bic;
    form->addWidget(counterparty.row);
    _endToEndId = paymentLineEdit(QStringLiteral("paymentEndToEndId"), _form.endToEndId);
    _externalId = paymentLineEdit(QStringLiteral("paymentExternalId"), _form.externalId);
    // An empty widget holds the third place of the row, so that the two id fields keep a third of
    // the width each when there is no customer input.
    QWidget *third = new QWidget;
    if (incoming) {
        _customerId = paymentLineEdit(QStringLiteral("paymentCustomerId"), _form.customerId);
        // The filler has no parent and is in no layout yet, so it can be deleted directly before
        // the real field takes its place.
        delete third;
        third = new LabelledField(pick("Kunden-ID (optional)", "Customer ID (optional)"), _customerId);
    }
    form->addWidget(paymentFormRow(
        {new LabelledField(pick("Ende-zu-Ende-ID (optional)", "End-to-end ID (optional)"), _endToEndId),
         new LabelledField(pick("Externe ID (optional)", "External ID (optional)"), _externalId), third}));

    // The stretch gives spare height to the form; the actions row below keeps its own height.
    root->addWidget(paymentFormScroll(content), 1);
    QPushButton *save = addPaymentDialogActions(this, root, QStringLiteral("paymentDialog"), pick("Abbrechen", "Cancel"),
                                                pick("Speichern", "Save"), QStringLiteral("paymentDialogSave"));

    // The readers fetch the text when they are called, so each save checks what the inputs hold at
    // that moment.
    _required = {{paidAtField, [this] { return _paidAt->text(); }},
                 {amount.amountField, [this] { return _amount->text(); }},
                 {amount.currencyField, [this] { return _currency->text(); }}};
    connect(save, &QPushButton::clicked, this, &PaymentDialog::save);
}

// May run many times while the dialog is open. Each run first renews the error messages, then
// copies the inputs into `_form` and tries to build a payment from it.
void PaymentDialog::save()
{
    // This also removes an "Invalid number" left at the amount by an earlier try, since the amount
    // is one of the required fields.
    const bool valid = checkRequiredFields(_language, _required);
    // The fee isn't in `_required`, so its old message is cleared here, and before the early
    // return, so that it goes even when a required field is blank.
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
    // The input exists for incoming payments only; for others the pointer is null and
    // `_form.customerId` keeps its initial value.
    if (_customerId)
        _form.customerId = _customerId->text();
    const PaymentSave outcome = paymentFromForm(_existing, _direction, _form);
    const QString invalid = _language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number"));
    // An amount typed another way than the field writes it ("71,40") is named, not dropped.
    if (!readPaymentAmount(_form.amount))
        _amountField->setError(invalid);
    if (outcome.feeInvalid)
        _feeField->setError(invalid);
    // Overwritten on each try: a failed one leaves it empty, and the dialog closes only with a
    // payment in it.
    _result = outcome.payment;
    if (_result)
        accept();
}

// Not a coroutine itself: it builds the dialog and passes on the task of `openDialogForValue`. The
// lists and the existing payment are taken by value and moved into the dialog's constructor.
QCoro::Task<std::optional<AccountingPayment>> showPaymentDialog(QWidget *anchor, RecordLanguage language, QString title,
                                                               AccountingPaymentDirection direction,
                                                               std::optional<AccountingPayment> existing,
                                                               QList<PaymentAccount> accounts, QList<Supplier> suppliers,
                                                               QDate today)
{
    auto *dialog = new PaymentDialog(std::move(language), title, direction, std::move(existing), std::move(accounts),
                                     std::move(suppliers), today);
    return openDialogForValue(anchor, dialog, &PaymentDialog::result);
}

} // namespace palvero
