/*
 * Lets the user enter or change a transfer between two payment accounts and hands back the
 * finished record. A form value made from the existing transfer, or from today's date, fills the
 * widgets. The account choices write back to it at once, while the typed texts are copied only
 * when saving. Saving first checks the fields, then builds the result from the form, and closes
 * the dialog only if that gives a record.
 */
#include "views/desktop/accounting/payments/transfer_dialog.h"

#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;

namespace transfer_dialog_local {

constexpr int kContentWidth = 680;

} // namespace transfer_dialog_local

// The form is built from the member _existing, as the parameter has been moved from; _existing
// must therefore be declared before _form in the class.
TransferDialog::TransferDialog(RecordLanguage language, const QString &title, std::optional<AccountingTransfer> existing,
                               QList<PaymentAccount> accounts, QDate today, QWidget *parent)
    : QDialog(parent),
      _language(std::move(language)),
      _existing(std::move(existing)),
      _form(initialTransferForm(_existing, today))
{
    setObjectName(QStringLiteral("transferDialog"));
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    QVBoxLayout *root = paymentDialogColumn(this, QStringLiteral("transferDialog"), title);
    const auto [content, form] = paymentDialogContent(transfer_dialog_local::kContentWidth, 10);
    // The starting account comes from the form, and the handlers below run only on a choice by the
    // user. An untouched box therefore leaves the form's id as it was.
    _from = paymentAccountChoice(QStringLiteral("transferFrom"), accounts, _form.fromId);
    _to = paymentAccountChoice(QStringLiteral("transferTo"), accounts, _form.toId);
    auto *fromField = new LabelledField(pick("Von Konto", "From account"), _from);
    auto *toField = new LabelledField(pick("Zu Konto", "To account"), _to);
    form->addWidget(paymentFormRow({fromField, toField}));
    _valueDate = paymentLineEdit(QStringLiteral("transferValueDate"), _form.valueDate);
    const PaymentAmountInputs amount =
        paymentAmountInputs(_language, QStringLiteral("transfer"), _form.amount, _form.currency);
    _amount = amount.amount;
    _amountField = amount.amountField;
    _currency = amount.currency;
    auto *dateField = new LabelledField(pick("Valutadatum (JJJJ-MM-TT)", "Value date (YYYY-MM-DD)"), _valueDate);
    form->addWidget(paymentFormRow({dateField, amount.amountField, amount.currencyField}));
    _reference = paymentLineEdit(QStringLiteral("transferReference"), _form.reference);
    form->addWidget(new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference));
    _note = paymentNoteEdit(QStringLiteral("transferNote"), _form.note);
    form->addWidget(new LabelledField(pick("Notiz (optional)", "Note (optional)"), _note));
    root->addWidget(content);
    QPushButton *save = addPaymentDialogActions(this, root, QStringLiteral("transferDialog"), pick("Abbrechen", "Cancel"),
                                                pick("Speichern", "Save"), QStringLiteral("transferDialogSave"));

    // Pairs each required field with a function that reads its value at the time of the check.
    // Accounts are read from the form, where a missing one counts as empty text; the others
    // straight from their inputs, as the form still holds the old texts. Reference and note are
    // optional and so left out.
    _required = {{fromField, [this] { return _form.fromId.value_or(QString()); }},
                 {toField, [this] { return _form.toId.value_or(QString()); }},
                 {dateField, [this] { return _valueDate->text(); }},
                 {amount.amountField, [this] { return _amount->text(); }},
                 {amount.currencyField, [this] { return _currency->text(); }}};
    connect(_from, &QComboBox::activated, this, [this](int index) { _form.fromId = _from->itemData(index).toString(); });
    connect(_to, &QComboBox::activated, this, [this](int index) { _form.toId = _to->itemData(index).toString(); });
    connect(save, &QPushButton::clicked, this, &TransferDialog::save);
}

void TransferDialog::save()
{
    // The amount is checked only once all required fields have passed. If either check fails, the
    // form keeps its earlier texts and the dialog stays open.
    if (!checkRequiredFields(_language, _required) || !checkAmountField(_language, _amountField, _amount->text(), readTransferAmountAboveZero))
        return;
    // The two account ids are not copied here because their handlers have already stored them.
    _form.valueDate = _valueDate->text();
    _form.amount = _amount->text();
    _form.currency = _currency->text();
    _form.reference = _reference->text();
    _form.note = _note->toPlainText();
    // Without a record the dialog stays open with everything typed, and the user can correct it
    // and save again.
    _result = transferFromForm(_existing, _form);
    if (_result)
        accept();
}

// Not a coroutine itself: it builds the dialog and passes on the task of openDialogForValue,
// together with the getter for the result.
QCoro::Task<std::optional<AccountingTransfer>> showTransferDialog(QWidget *anchor, RecordLanguage language, QString title,
                                                                 std::optional<AccountingTransfer> existing,
                                                                 QList<PaymentAccount> accounts, QDate today)
{
    auto *dialog = new TransferDialog(std::move(language), title, std::move(existing), std::move(accounts), today);
    return openDialogForValue(anchor, dialog, &TransferDialog::result);
}

} // namespace palvero
