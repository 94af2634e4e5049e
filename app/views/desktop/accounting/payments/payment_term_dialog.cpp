/*
 * Shows the form for a payment term and closes with the finished term. The constructor fills the
 * inputs from `initialTermForm`; nothing is written back while the user types. `submit()` gathers
 * all inputs into a new `PaymentTermForm`, leaves the checking to `submitTermForm` and reports its
 * message through the `Notify` callback instead of at the fields. The dialog stays open until a
 * term comes back, which `showPaymentTermDialog` hands on through `result()`.
 */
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
    // Read from the member, since the parameter has already been moved from.
    const PaymentTermForm initial = initialTermForm(_existing);

    QVBoxLayout *root =
        paymentDialogColumn(this, QStringLiteral("paymentTermDialog"),
                            _existing ? QStringLiteral("Edit Payment Term") : QStringLiteral("Add Payment Term"));
    // The right margin of 8 px comes out of the 560 px, leaving 552 px for the inputs.
    const auto [content, form] = paymentDialogContent(term_dialog_local::kContentWidth, 10, 8);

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
    // Lets the box vary between three and six lines, plus 16 px for what surrounds the text: a
    // line spacing of 16 px gives 64 to 112 px.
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
    // Takes up spare height at the end, so that the rows above stay together at the top.
    form->addStretch();
    root->addWidget(paymentFormScroll(content), 1);
    QPushButton *save = addPaymentDialogActions(this, root, QStringLiteral("paymentTermDialog"), QStringLiteral("Cancel"),
                                                QStringLiteral("Save"), QStringLiteral("paymentTermDialogSave"));
    // The save button isn't tied to `accept`, so the dialog closes with a result only by way of
    // `submit()`.
    connect(save, &QPushButton::clicked, this, &PaymentTermDialog::submit);
}

void PaymentTermDialog::submit()
{
    // The values are matched to the members of `PaymentTermForm` by position. Most are strings, so
    // swapping two of them would still compile and put the text in the wrong member.
    const PaymentTermForm form{_name->text(),         _daysNet->text(),         _discountPercent->text(),
                               _discountDays->text(), _textTemplate->toPlainText(), _default->isChecked(),
                               _active->isChecked()};
    const PaymentTermSubmit submitted = submitTermForm(_existing, form);
    // Message and term are looked at separately, so a message is passed on whether or not a term
    // came with it. Calling an empty `Notify` would throw, hence the second test.
    if (submitted.message && _notify)
        _notify(*submitted.message);
    if (!submitted.term)
        return;
    // Set before `accept()`, so that the result is in place when the dialog reports that it has
    // finished.
    _result = submitted.term;
    accept();
}

// Returns the task of `openDialogForValue` directly. The callback is moved into the dialog and may
// be called several times, so what it captures must stay valid while the dialog is open.
QCoro::Task<std::optional<PaymentTerm>> showPaymentTermDialog(QWidget *anchor, std::optional<PaymentTerm> existing,
                                                             PaymentTermDialog::Notify notify)
{
    auto *dialog = new PaymentTermDialog(std::move(existing), std::move(notify));
    return openDialogForValue(anchor, dialog, &PaymentTermDialog::result, false);
}

} // namespace palvero
