/*
 * Builds the form for adding or editing a payment account and turns its input into a
 * PaymentAccount. The constructor fills the inputs from the existing account or from defaults, and
 * setMethod shows either the bank or the provider group. The current method is shared state: the
 * combo box changes it, and save checks and builds the account with it. A failed check leaves the
 * dialog open with errors at the fields; otherwise save stores the result and accepts, and
 * showPaymentAccountDialog delivers it as a task.
 */
#include "views/desktop/accounting/payments/payment_account_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::PaymentAccount;
using mervane_shared::PaymentMethodType;

namespace account_dialog_local {

constexpr int kFormWidth = 620;

// The array order is the order in the combo box. A method not listed here could not be
// preselected: findData would return -1 and leave the box without a selection.
constexpr PaymentMethodType kMethods[] = {PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd,
                                          PaymentMethodType::paypal,       PaymentMethodType::stripe,
                                          PaymentMethodType::cash,         PaymentMethodType::other};

// The returned row has no parent; the layout that takes it in becomes responsible for that. The
// caption gets the stretch, which keeps the switch at its natural width beside it.
QWidget *switchRow(const QString &caption, ToggleSwitch *toggle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toggle);
    layout->addWidget(new QLabel(caption), 1);
    return row;
}

} // namespace account_dialog_local

// The method is derived from _existing, not from the parameter, which has been moved from by then.
// This needs _existing to be declared before _method in the class, since that order decides which
// is initialised first.
PaymentAccountDialog::PaymentAccountDialog(std::optional<PaymentAccount> existing,
                                           std::optional<PaymentMethodType> fixedMethod, bool methodSelectable,
                                           QWidget *parent)
    : QDialog(parent), _existing(std::move(existing)), _method(initialAccountMethod(fixedMethod, _existing))
{
    using namespace account_dialog_local;
    setObjectName(QStringLiteral("paymentAccountDialog"));
    const PaymentAccountForm initial = initialAccountForm(_existing);
    const bool editing = _existing.has_value();

    QVBoxLayout *root =
        paymentDialogColumn(this, QStringLiteral("paymentAccountDialog"),
                            editing ? QStringLiteral("Edit payment method") : QStringLiteral("Add payment method"));
    const auto [content, form] = paymentDialogContent(kFormWidth, 10);

    _name = paymentLineEdit(QStringLiteral("paymentAccountName"), initial.name);
    form->addWidget(new LabelledField(QStringLiteral("Name (optional)"), _name));

    QWidget *methodInput = nullptr;
    // Just one of the two inputs is created: a combo box if the method may change, otherwise a
    // read-only text. Later code tells the cases apart by whether _methodChoice is null.
    if (methodSelectable) {
        _methodChoice = new QComboBox;
        _methodChoice->setObjectName(QStringLiteral("paymentAccountMethod"));
        // The enum value travels as item data, so reading the choice back depends on neither the
        // label nor the position.
        for (PaymentMethodType method : kMethods)
            _methodChoice->addItem(methodLabel(method), int(method));
        _methodChoice->setCurrentIndex(_methodChoice->findData(int(_method)));
        methodInput = _methodChoice;
    } else {
        _methodText = paymentLineEdit(QStringLiteral("paymentAccountMethodText"), methodLabel(_method));
        _methodText->setReadOnly(true);
        methodInput = _methodText;
    }
    _currency = paymentLineEdit(QStringLiteral("paymentAccountCurrency"), initial.currency);
    // This is a hint for input methods such as on-screen keyboards; it does not convert text typed
    // on a hardware keyboard.
    _currency->setInputMethodHints(Qt::ImhUppercaseOnly);
    // Kept as a member, like the holder and IBAN fields, because save shows errors on it. Labelled
    // fields without a member never get one.
    _currencyField = new LabelledField(QStringLiteral("Currency (e.g. EUR)"), _currency);
    form->addWidget(paymentFormRow({new LabelledField(QStringLiteral("Method"), methodInput), _currencyField}));

    _referenceTemplate = paymentLineEdit(QStringLiteral("paymentAccountReferenceTemplate"), initial.referenceTemplate);
    form->addWidget(new LabelledField(QStringLiteral("Reference template (optional)"), _referenceTemplate));
    _ledgerAccountNo = paymentLineEdit(QStringLiteral("paymentAccountLedgerNo"), initial.ledgerAccountNo);
    form->addWidget(new LabelledField(QStringLiteral("Ledger account no. (optional)"), _ledgerAccountNo));

    _accountHolder = paymentLineEdit(QStringLiteral("paymentAccountHolder"), initial.accountHolder);
    _bankName = paymentLineEdit(QStringLiteral("paymentAccountBankName"), initial.bankName);
    _bic = paymentLineEdit(QStringLiteral("paymentAccountBic"), initial.bic);
    _iban = paymentLineEdit(QStringLiteral("paymentAccountIban"), initial.iban);
    _holderField = new LabelledField(QStringLiteral("Account holder"), _accountHolder);
    _ibanField = new LabelledField(QStringLiteral("IBAN"), _iban);
    // One container for the bank inputs lets setMethod show or hide them with a single call; the
    // provider row below serves the same purpose.
    _bankFields = new QWidget;
    auto *bank = new QVBoxLayout(_bankFields);
    bank->setContentsMargins(0, 0, 0, 0);
    bank->setSpacing(10);
    bank->addWidget(_holderField);
    bank->addWidget(paymentFormRow({new LabelledField(QStringLiteral("Bank name"), _bankName),
                                    new LabelledField(QStringLiteral("BIC"), _bic)}));
    bank->addWidget(_ibanField);
    form->addWidget(_bankFields);

    _providerName = paymentLineEdit(QStringLiteral("paymentAccountProviderName"), initial.providerName);
    _providerRef = paymentLineEdit(QStringLiteral("paymentAccountProviderRef"), initial.providerRef);
    _providerFields = paymentFormRow({new LabelledField(QStringLiteral("Provider name (optional)"), _providerName),
                                      new LabelledField(QStringLiteral("Provider reference (e.g. email/account id)"),
                                                        _providerRef)});
    form->addWidget(_providerFields);

    _default = new ToggleSwitch;
    _default->setObjectName(QStringLiteral("paymentAccountDefault"));
    _default->setChecked(initial.isDefault);
    _active = new ToggleSwitch;
    _active->setObjectName(QStringLiteral("paymentAccountActive"));
    _active->setChecked(initial.active);
    form->addWidget(paymentFormRow({switchRow(QStringLiteral("Default"), _default),
                                    switchRow(QStringLiteral("Active"), _active)}));
    // Takes up the spare height, so the inputs stay at the top when a group is hidden.
    form->addStretch();
    root->addWidget(paymentFormScroll(content), 1);
    QPushButton *confirm = addPaymentDialogActions(this, root, QStringLiteral("paymentAccountDialog"),
                                                   QStringLiteral("Cancel"),
                                                   editing ? QStringLiteral("Save") : QStringLiteral("Create"),
                                                   QStringLiteral("paymentAccountDialogSave"));

    if (_methodChoice) {
        // activated is emitted for choices by the user, not for setCurrentIndex, so the
        // preselection above does not reach setMethod this way. Choosing the same entry again is
        // harmless, since setMethod then sets the same state.
        connect(_methodChoice, &QComboBox::activated, this,
                [this](int index) { setMethod(PaymentMethodType(_methodChoice->itemData(index).toInt())); });
    }
    // Connected to save rather than to accept, so that missing input can keep the dialog open.
    connect(confirm, &QPushButton::clicked, this, &PaymentAccountDialog::save);
    // Applies the initial visibility. It has to come after both groups and their labelled fields
    // exist, because setMethod uses them unchecked.
    setMethod(_method);
}

// Switches visibility without clearing any input: an IBAN typed before changing to a provider
// method is there again after changing back.
void PaymentAccountDialog::setMethod(PaymentMethodType method)
{
    _method = method;
    const bool bank = carriesBankDetails(method);
    _bankFields->setVisible(bank);
    _providerFields->setVisible(!bank);
    // Errors on the hidden bank fields are dropped, otherwise an old one would reappear with the
    // group. A currency error stays, since that field is visible for each method.
    if (!bank) {
        _holderField->setError(std::nullopt);
        _ibanField->setError(std::nullopt);
    }
}

// Reads the text as typed, including inputs in the hidden group. The form therefore does not tell
// which group applies; save passes _method along with it.
PaymentAccountForm PaymentAccountDialog::form() const
{
    PaymentAccountForm form;
    form.name = _name->text();
    form.currency = _currency->text();
    form.accountHolder = _accountHolder->text();
    form.iban = _iban->text();
    form.bic = _bic->text();
    form.bankName = _bankName->text();
    form.providerName = _providerName->text();
    form.providerRef = _providerRef->text();
    form.referenceTemplate = _referenceTemplate->text();
    form.ledgerAccountNo = _ledgerAccountNo->text();
    form.isDefault = _default->isChecked();
    form.active = _active->isChecked();
    return form;
}

void PaymentAccountDialog::save()
{
    // One snapshot serves both the check and the result, so what is stored is exactly what was
    // checked.
    const PaymentAccountForm typed = form();
    const QList<AccountField> failing = failingAccountFields(_method, typed);
    // Returns no error for a field that passes, which also clears a mark from an earlier attempt.
    // If just the currency fails, it gets "Required" and the holder and IBAN marks are removed.
    const auto check = [&failing](AccountField field) {
        return failing.contains(field) ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
    };
    _currencyField->setError(check(AccountField::currency));
    _holderField->setError(check(AccountField::accountHolder));
    _ibanField->setError(check(AccountField::iban));
    // Tests the whole list rather than the three marked fields, so any other failing field would
    // block saving too.
    if (!failing.isEmpty())
        return;
    // Set before accept, because the result is read once the dialog has closed.
    _result = accountFromForm(_existing, _method, typed);
    accept();
}

// Not a coroutine itself: the dialog is created during the call and the task of openDialogForValue
// is handed on. Cancelling does not pass through save, which is where _result is assigned.
QCoro::Task<std::optional<PaymentAccount>> showPaymentAccountDialog(QWidget *anchor, std::optional<PaymentAccount> existing,
                                                                   std::optional<PaymentMethodType> fixedMethod,
                                                                   bool methodSelectable)
{
    auto *dialog = new PaymentAccountDialog(std::move(existing), fixedMethod, methodSelectable);
    return openDialogForValue(anchor, dialog, &PaymentAccountDialog::result);
}

} // namespace palvero
