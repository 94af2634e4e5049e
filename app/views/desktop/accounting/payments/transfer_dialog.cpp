#include "views/desktop/accounting/payments/transfer_dialog.h"

#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;

namespace transfer_dialog_local {

constexpr int kContentWidth = 680;

QComboBox *accountChoice(const QString &name, const QList<PaymentAccount> &accounts, const std::optional<QString> &id)
{
    auto *choice = new QComboBox;
    choice->setObjectName(name);
    for (const PaymentAccount &account : accounts)
        choice->addItem(account.displayName(), account.id.value_or(QString()));
    choice->setCurrentIndex(id && !id->isEmpty() ? choice->findData(*id) : -1);
    return choice;
}

} // namespace transfer_dialog_local

TransferDialog::TransferDialog(RecordLanguage language, const QString &title, std::optional<AccountingTransfer> existing,
                               QList<PaymentAccount> accounts, QDate today, QWidget *parent)
    : QDialog(parent),
      _language(std::move(language)),
      _existing(std::move(existing)),
      _form(initialTransferForm(_existing, today))
{
    using namespace transfer_dialog_local;
    setObjectName(QStringLiteral("transferDialog"));
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("transferDialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    _from = accountChoice(QStringLiteral("transferFrom"), accounts, _form.fromId);
    _to = accountChoice(QStringLiteral("transferTo"), accounts, _form.toId);
    auto *fromField = new LabelledField(pick("Von Konto", "From account"), _from);
    auto *toField = new LabelledField(pick("Zu Konto", "To account"), _to);
    form->addWidget(paymentFormRow({fromField, toField}));
    _valueDate = paymentLineEdit(QStringLiteral("transferValueDate"), _form.valueDate);
    _amount = paymentLineEdit(QStringLiteral("transferAmount"), _form.amount);
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _currency = paymentLineEdit(QStringLiteral("transferCurrency"), _form.currency);
    _currency->setInputMethodHints(Qt::ImhUppercaseOnly);
    auto *dateField = new LabelledField(pick("Valutadatum (JJJJ-MM-TT)", "Value date (YYYY-MM-DD)"), _valueDate);
    auto *amountField = new LabelledField(pick("Betrag", "Amount"), _amount);
    auto *currencyField = new LabelledField(pick("Währung (z. B. EUR)", "Currency (e.g. EUR)"), _currency);
    form->addWidget(paymentFormRow({dateField, amountField, currencyField}));
    _reference = paymentLineEdit(QStringLiteral("transferReference"), _form.reference);
    form->addWidget(new LabelledField(pick("Referenz (optional)", "Reference (optional)"), _reference));
    _note = new QPlainTextEdit(_form.note);
    _note->setObjectName(QStringLiteral("transferNote"));
    _note->setFixedHeight(2 * _note->fontMetrics().lineSpacing() + 16);
    form->addWidget(new LabelledField(pick("Notiz (optional)", "Note (optional)"), _note));
    root->addWidget(content);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(pick("Abbrechen", "Cancel"));
    cancel->setObjectName(QStringLiteral("transferDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(pick("Speichern", "Save"));
    save->setObjectName(QStringLiteral("transferDialogSave"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    _required = {{fromField, [this] { return _form.fromId.value_or(QString()); }},
                 {toField, [this] { return _form.toId.value_or(QString()); }},
                 {dateField, [this] { return _valueDate->text(); }},
                 {amountField, [this] { return _amount->text(); }},
                 {currencyField, [this] { return _currency->text(); }}};
    connect(_from, &QComboBox::activated, this, [this](int index) { _form.fromId = _from->itemData(index).toString(); });
    connect(_to, &QComboBox::activated, this, [this](int index) { _form.toId = _to->itemData(index).toString(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &TransferDialog::save);
}

void TransferDialog::save()
{
    bool valid = true;
    for (const auto &[field, text] : std::as_const(_required)) {
        const std::optional<QString> failure = _language.requiredText(text());
        field->setError(failure);
        valid = valid && !failure;
    }
    if (!valid)
        return;
    _form.valueDate = _valueDate->text();
    _form.amount = _amount->text();
    _form.currency = _currency->text();
    _form.reference = _reference->text();
    _form.note = _note->toPlainText();
    _result = transferFromForm(_existing, _form);
    if (_result)
        accept();
}

QCoro::Task<std::optional<AccountingTransfer>> showTransferDialog(QWidget *anchor, RecordLanguage language, QString title,
                                                                 std::optional<AccountingTransfer> existing,
                                                                 QList<PaymentAccount> accounts, QDate today)
{
    auto result = std::make_shared<std::optional<AccountingTransfer>>();
    auto *dialog = new TransferDialog(std::move(language), title, std::move(existing), std::move(accounts), today);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
