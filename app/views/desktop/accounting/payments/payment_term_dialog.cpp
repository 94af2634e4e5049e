#include "views/desktop/accounting/payments/payment_term_dialog.h"

#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/payments/payment_term_rules.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::PaymentTerm;

namespace term_dialog_local {

constexpr int kContentWidth = 560;

} // namespace term_dialog_local

PaymentTermDialog::PaymentTermDialog(std::optional<PaymentTerm> existing, Notify notify, QWidget *parent)
    : QDialog(parent), _existing(std::move(existing)), _notify(std::move(notify))
{
    setObjectName(QStringLiteral("paymentTermDialog"));
    const PaymentTermForm initial = initialTermForm(_existing);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(_existing ? QStringLiteral("Edit Payment Term") : QStringLiteral("Add Payment Term"));
    title->setObjectName(QStringLiteral("paymentTermDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(term_dialog_local::kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);

    _name = paymentLineEdit(QStringLiteral("paymentTermName"), initial.name);
    form->addWidget(new LabelledField(QStringLiteral("Name"), _name));
    _daysNet = paymentLineEdit(QStringLiteral("paymentTermDaysNet"), initial.daysNet);
    _daysNet->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addWidget(new LabelledField(QStringLiteral("Days Net"), _daysNet));
    _discountPercent = paymentLineEdit(QStringLiteral("paymentTermDiscountPercent"), initial.discountPercent);
    _discountPercent->setPlaceholderText(QStringLiteral("e.g. 2.5"));
    _discountPercent->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _discountDays = paymentLineEdit(QStringLiteral("paymentTermDiscountDays"), initial.discountDays);
    _discountDays->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addWidget(paymentFormRow({new LabelledField(QStringLiteral("Discount % (optional)"), _discountPercent),
                                    new LabelledField(QStringLiteral("Discount Days (optional)"), _discountDays)}));
    _textTemplate = new QPlainTextEdit(initial.textTemplate);
    _textTemplate->setObjectName(QStringLiteral("paymentTermTextTemplate"));
    _textTemplate->setPlaceholderText(QStringLiteral("Printed on documents"));
    const int line = _textTemplate->fontMetrics().lineSpacing();
    _textTemplate->setMinimumHeight(3 * line + 16);
    _textTemplate->setMaximumHeight(6 * line + 16);
    form->addWidget(new LabelledField(QStringLiteral("Text Template (optional)"), _textTemplate));
    _default = new QCheckBox(QStringLiteral("Default"));
    _default->setObjectName(QStringLiteral("paymentTermDefault"));
    _default->setChecked(initial.isDefault);
    form->addWidget(_default);
    _active = new QCheckBox(QStringLiteral("Active"));
    _active->setObjectName(QStringLiteral("paymentTermActive"));
    _active->setChecked(initial.active);
    form->addWidget(_active);
    form->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumWidth(term_dialog_local::kContentWidth + 24);
    scroll->setMinimumHeight(380);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("paymentTermDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("paymentTermDialogSave"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PaymentTermDialog::submit);
}

void PaymentTermDialog::submit()
{
    const PaymentTermForm form{_name->text(),         _daysNet->text(),         _discountPercent->text(),
                               _discountDays->text(), _textTemplate->toPlainText(), _default->isChecked(),
                               _active->isChecked()};
    const PaymentTermSubmit submitted = submitTermForm(_existing, form);
    if (submitted.message && _notify)
        _notify(*submitted.message);
    if (!submitted.term)
        return;
    _result = submitted.term;
    accept();
}

QCoro::Task<std::optional<PaymentTerm>> showPaymentTermDialog(QWidget *anchor, std::optional<PaymentTerm> existing,
                                                             PaymentTermDialog::Notify notify)
{
    auto result = std::make_shared<std::optional<PaymentTerm>>();
    auto *dialog = new PaymentTermDialog(std::move(existing), std::move(notify));
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
