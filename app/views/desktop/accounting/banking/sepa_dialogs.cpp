/*
 * Builds the forms for adding or editing a payment batch and a single batch item, and runs each as
 * a coroutine that yields the finished record or nothing. Both put their fields in a content
 * widget first and then have a shared helper wrap it with title, scroll area and buttons. The
 * batch form keeps a live form object that combo box choices update, whereas the item form keeps a
 * list pairing each line edit with a form member and collects the texts on Save. The record passed
 * in for editing goes into the final conversion along with the form.
 */
#include "views/desktop/accounting/banking/sepa_dialogs.h"

#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

using mervane_shared::AccountingSepaBatch;
using mervane_shared::AccountingSepaBatchItem;
using mervane_shared::AccountingSepaBatchStatus;
using mervane_shared::AccountingSepaBatchType;
using mervane_shared::PaymentAccount;

namespace sepa_dialog_local {

/// The title, `content` `width` wide in a vertical scroll, and Cancel / Save at the foot.
QPushButton *frameDialog(QDialog *dialog, const QString &prefix, const QString &title, QWidget *content, int width)
{
    // Installs the dialog's only top-level layout, so it may run just once per dialog. The prefix
    // names the parts: sepaItemDialog gives sepaItemDialogTitle, sepaItemDialogCancel and
    // sepaItemDialogSave.
    auto *root = new QVBoxLayout(dialog);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setObjectName(prefix + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);
    content->setFixedWidth(width);
    // Only the form stretches, so the title and the buttons keep their height when the dialog
    // grows or shrinks.
    root->addWidget(paymentFormScroll(content), 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(prefix + QStringLiteral("Cancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(prefix + QStringLiteral("Save"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Returned unconnected, because the caller decides what saving means; Cancel is already wired
    // to reject().
    return save;
}

QVBoxLayout *formColumn(QWidget *content)
{
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    return form;
}

} // namespace sepa_dialog_local

// Without an existing batch the dialog adds one, otherwise it edits. _form is built from
// _existing, not from the moved-out parameter, so _existing must stay declared ahead of _form in
// the class: members are initialised in declaration order.
SepaBatchDialog::SepaBatchDialog(std::optional<AccountingSepaBatch> existing, QList<PaymentAccount> accounts, QDateTime now,
                                 QWidget *parent)
    : QDialog(parent),
      _language({}, true),
      _existing(std::move(existing)),
      _form(initialSepaBatchForm(_existing, now))
{
    using namespace sepa_dialog_local;
    setObjectName(QStringLiteral("sepaBatchDialog"));
    auto *content = new QWidget;
    QVBoxLayout *form = formColumn(content);
    _type = new QComboBox;
    _type->setObjectName(QStringLiteral("sepaBatchType"));
    // The shown text is display only; the enum value travels as item data and is what the handler
    // reads back.
    for (AccountingSepaBatchType type : mervane_shared::kAccountingSepaBatchTypes)
        _type->addItem(mervane_shared::toDbString(type), int(type));
    // Relies on kAccountingSepaBatchTypes being in enum value order from 0, since the value serves
    // as the index. The status box below has the same condition.
    _type->setCurrentIndex(int(_form.type));
    connect(_type, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _form.type = AccountingSepaBatchType(_type->itemData(index).toInt());
    });
    _status = new QComboBox;
    _status->setObjectName(QStringLiteral("sepaBatchStatus"));
    for (AccountingSepaBatchStatus status : mervane_shared::kAccountingSepaBatchStatuses)
        _status->addItem(mervane_shared::valueName(status), int(status));
    _status->setCurrentIndex(int(_form.status));
    connect(_status, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _form.status = AccountingSepaBatchStatus(_status->itemData(index).toInt());
    });
    form->addWidget(paymentFormRow({new LabelledField(QStringLiteral("Type"), _type),
                                    new LabelledField(QStringLiteral("Status"), _status)}));

    _account = new QComboBox;
    _account->setObjectName(QStringLiteral("sepaBatchAccount"));
    _account->addItem(QStringLiteral("—"), QString());
    for (const PaymentAccount &account : accounts)
        _account->addItem(account.displayName(), account.id.value_or(QString()));
    // An account the list lacks shows no entry but stays chosen until another is picked.
    const QString chosen = _form.accountId.value_or(QString());
    // Index 0 is the dash, so the second of two accounts sits at index 2. Unlike a cleared choice,
    // an id that is not found gives -1 and leaves the box blank.
    _account->setCurrentIndex(chosen.isEmpty() ? 0 : _account->findData(chosen));
    // Runs on user choices only, which is why setting the index above does not touch
    // _form.accountId. The dash or an account without an id sets it to empty, and save() accepts
    // that.
    connect(_account, &QComboBox::activated, this, [this](int index) {
        const QString id = _account->itemData(index).toString();
        _form.accountId = index <= 0 || id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    form->addWidget(new LabelledField(QStringLiteral("Payment account (optional)"), _account));
    _executionDate = paymentLineEdit(QStringLiteral("sepaBatchExecutionDate"), _form.executionDate);
    _executionField = new LabelledField(QStringLiteral("Execution date (YYYY-MM-DD)"), _executionDate);
    form->addWidget(_executionField);
    _messageId = paymentLineEdit(QStringLiteral("sepaBatchMessageId"), _form.messageId);
    form->addWidget(new LabelledField(QStringLiteral("Message ID (optional)"), _messageId));

    // Called after the rows are in place; it fixes the content at 680 pixels and moves it into the
    // scroll area.
    QPushButton *save = frameDialog(this, QStringLiteral("sepaBatchDialog"),
                                    _existing ? QStringLiteral("Edit batch") : QStringLiteral("Add batch"), content, 680);
    connect(save, &QPushButton::clicked, this, &SepaBatchDialog::save);
}

// Only the execution date is required. The combo boxes have already written to _form, so just the
// two typed texts are copied before sepaBatchFromForm combines the form with the existing batch.
void SepaBatchDialog::save()
{
    const std::optional<QString> failure = _language.requiredText(_executionDate->text());
    _executionField->setError(failure);
    if (failure)
        return;
    _form.executionDate = _executionDate->text();
    _form.messageId = _messageId->text();
    // An unreadable date keeps the dialog open without a word.
    _result = sepaBatchFromForm(_existing, _form);
    // An empty result skips accept(), so the input stays on screen for correction.
    if (_result)
        accept();
}

// Creates every input through one local helper, so showing a value and reading it back use the
// same form member. batchId is kept for save(), which passes it to the conversion.
SepaItemDialog::SepaItemDialog(std::optional<AccountingSepaBatchItem> existing, QString batchId, QWidget *parent)
    : QDialog(parent), _language({}, true), _existing(std::move(existing)), _batchId(std::move(batchId))
{
    using namespace sepa_dialog_local;
    setObjectName(QStringLiteral("sepaItemDialog"));
    const SepaItemForm initial = initialSepaItemForm(_existing);
    // Fills a line edit from one member of the initial form and records the pair in _fields. For
    // example, the purpose edit is stored with &SepaItemForm::purpose, so save() writes its text
    // to that member. The reference to initial holds because the helper is used only inside this
    // constructor.
    const auto field = [this, &initial](const char *name, const char *caption, QString SepaItemForm::*member) {
        QLineEdit *edit = paymentLineEdit(QString::fromLatin1(name), initial.*member);
        _fields.append({edit, member});
        return new LabelledField(QString::fromUtf8(caption), edit);
    };
    auto *content = new QWidget;
    QVBoxLayout *form = formColumn(content);
    _amountField = field("sepaItemAmount", "Amount", &SepaItemForm::amount);
    // The helper returns the labelled wrapper, so the edit is fetched back out of it. Amount and
    // currency are kept separately because save() checks them by name; they are in _fields as
    // well.
    _amount = qobject_cast<QLineEdit *>(_amountField->input());
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _currencyField = field("sepaItemCurrency", "Currency", &SepaItemForm::currency);
    _currency = qobject_cast<QLineEdit *>(_currencyField->input());
    form->addWidget(paymentFormRow(
        {_amountField, _currencyField, field("sepaItemPaymentId", "Payment ID (optional)", &SepaItemForm::paymentId)}));
    form->addWidget(field("sepaItemCustomerId", "Customer ID (optional)", &SepaItemForm::customerId));
    form->addWidget(paymentFormRow(
        {field("sepaItemCounterpartyName", "Counterparty name (optional)", &SepaItemForm::counterpartyName),
         field("sepaItemCounterpartyIban", "Counterparty IBAN (optional)", &SepaItemForm::counterpartyIban),
         field("sepaItemCounterpartyBic", "Counterparty BIC (optional)", &SepaItemForm::counterpartyBic)}));
    form->addWidget(paymentFormRow({field("sepaItemEndToEndId", "End-to-end ID (optional)", &SepaItemForm::endToEndId),
                                    field("sepaItemPurpose", "Purpose (optional)", &SepaItemForm::purpose)}));
    form->addWidget(paymentFormRow({field("sepaItemStatus", "Status (optional)", &SepaItemForm::status),
                                    field("sepaItemError", "Error (optional)", &SepaItemForm::error)}));

    QPushButton *save = frameDialog(this, QStringLiteral("sepaItemDialog"),
                                    _existing ? QStringLiteral("Edit item") : QStringLiteral("Add item"), content, 760);
    connect(save, &QPushButton::clicked, this, &SepaItemDialog::save);
}

// Amount and currency are required, and the amount must also pass checkAmountField. The other
// fields go to the conversion as typed, without a check here.
void SepaItemDialog::save()
{
    const std::optional<QString> amountFailure = _language.requiredText(_amount->text());
    const std::optional<QString> currencyFailure = _language.requiredText(_currency->text());
    _amountField->setError(amountFailure);
    _currencyField->setError(currencyFailure);
    // The short circuit matters: the amount is parsed only when both texts are present, so a blank
    // amount keeps the message set above.
    if (amountFailure || currencyFailure || !checkAmountField(_language, _amountField, _amount->text(), readSepaItemAmount))
        return;
    // Starts from a default form on each attempt and fills it from the widgets. A new input
    // reaches the record only if it was created through the constructor's helper, since only those
    // are listed in _fields.
    SepaItemForm form;
    for (const auto &[edit, member] : std::as_const(_fields))
        form.*member = edit->text();
    // The existing item, empty when adding, is passed along with the typed values. The dialog
    // closes only if a record comes back.
    _result = sepaItemFromForm(_existing, _batchId, form);
    if (_result)
        accept();
}

// Returns the batch built by the dialog, or an empty optional if it was closed without saving. It
// sends or stores nothing itself.
QCoro::Task<std::optional<AccountingSepaBatch>> showSepaBatchDialog(QWidget *anchor, std::optional<AccountingSepaBatch> existing,
                                                                    QList<PaymentAccount> accounts, QDateTime now)
{
    // Shared by the coroutine and the handler, so the value outlasts the dialog and can be
    // returned after the wait.
    auto result = std::make_shared<std::optional<AccountingSepaBatch>>();
    auto *dialog = new SepaBatchDialog(std::move(existing), std::move(accounts), std::move(now));
    // The handler copies the record during accept(), after save() has set it. Using the dialog as
    // context ends the connection with the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

// Same pattern as showSepaBatchDialog, for one item of the batch named by batchId.
QCoro::Task<std::optional<AccountingSepaBatchItem>> showSepaItemDialog(QWidget *anchor,
                                                                      std::optional<AccountingSepaBatchItem> existing,
                                                                      QString batchId)
{
    auto result = std::make_shared<std::optional<AccountingSepaBatchItem>>();
    auto *dialog = new SepaItemDialog(std::move(existing), std::move(batchId));
    // Connected before opening, so that no acceptance can be missed.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
