#pragma once

// The payment accounts page and its dialog, without widgets: which accounts a variant lists,
// the default star, and the dialog's form.

#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

struct RecordPageParams;

using PaymentMethods = QList<mervane_shared::PaymentMethodType>;

/// The page's request parameters; `includeInactive` is read at each list load and `allowed`
/// narrows every list read (none keeps every account).
RecordPageParams paymentAccountPageParams(RecordLanguage language, std::function<bool()> includeInactive,
                                          std::function<std::optional<PaymentMethods>()> allowed);

/// The accounts whose method is one of `allowed`; an account without a known method is dropped.
/// Without a set every account stays.
QList<Json> keepAccountsOfMethods(QList<Json> accounts, const std::optional<PaymentMethods> &allowed);

/// The method the dialog forces: none with a free choice, else the only member of a one-method set.
std::optional<mervane_shared::PaymentMethodType> fixedMethodFor(bool methodSelectable,
                                                                const std::optional<PaymentMethods> &allowed);

/// The "Default" cell of a row.
struct DefaultStar {
    bool filled = false;
    QString toolTip;
    bool enabled = false;
};
DefaultStar defaultStarOf(const mervane_shared::PaymentAccount &account, bool loading);

/// The "Method" cell: the wire string, or "—" without a known method.
QString methodCell(const mervane_shared::PaymentAccount &account);
/// A method as the dialog shows it: its wire string with blanks for underscores ("sepa dd").
QString methodLabel(mervane_shared::PaymentMethodType method);
/// Bank transfer and SEPA direct debit carry bank details; the others provider details.
bool carriesBankDetails(mervane_shared::PaymentMethodType method);

/// The dialog's text fields and switches.
struct PaymentAccountForm {
    QString name, currency, accountHolder, iban, bic, bankName, providerName, providerRef, referenceTemplate,
        ledgerAccountNo;
    bool isDefault = false;
    bool active = true;
};

enum class AccountField { currency, accountHolder, iban };

/// The dialog's state at opening.
PaymentAccountForm initialAccountForm(const std::optional<mervane_shared::PaymentAccount> &existing);
mervane_shared::PaymentMethodType initialAccountMethod(std::optional<mervane_shared::PaymentMethodType> fixedMethod,
                                                       const std::optional<mervane_shared::PaymentAccount> &existing);
/// The fields on screen for `method` that fail ("Required"); empty when the form may be saved.
QList<AccountField> failingAccountFields(mervane_shared::PaymentMethodType method, const PaymentAccountForm &form);
/// The account the dialog returns: every text field, shown or not, trimmed and absent when
/// blank; the existing account's ids; never its provider payload.
mervane_shared::PaymentAccount accountFromForm(const std::optional<mervane_shared::PaymentAccount> &existing,
                                               mervane_shared::PaymentMethodType method, const PaymentAccountForm &form);

} // namespace palvero
