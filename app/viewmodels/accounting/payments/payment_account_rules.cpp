/*
 * Holds the decisions behind the payment accounts list and its dialog as free functions without
 * state. For the list they set up the request and narrow what was read to the allowed methods. For
 * the dialog, an account is turned into a form, the form is checked, and a new account is built
 * from it. The building step rejects nothing, so failingAccountFields has to come back empty
 * before accountFromForm is used.
 */
#include "viewmodels/accounting/payments/payment_account_rules.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/payment_endpoints.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::PaymentAccount;
using mervane_shared::PaymentMethodType;

RecordPageParams paymentAccountPageParams(RecordLanguage language, std::function<bool()> includeInactive,
                                          std::function<std::optional<PaymentMethods>()> allowed)
{
    RecordPageParams params;
    params.endpoints = paymentAccountEndpoints();
    params.language = std::move(language);
    // The callables are moved into the lambdas and run at each call, so a changed switch or method
    // set counts from the next call on. Both must be set, since calling an empty std::function
    // throws, and whatever they capture must live as long as the parameters do.
    params.listQuery = [includeInactive = std::move(includeInactive)]() -> QueryEncoder::Params {
        return {{QStringLiteral("include_inactive"), includeInactive() ? QStringLiteral("true") : QStringLiteral("false")}};
    };
    params.keepRecords = [allowed = std::move(allowed)](QList<Json> accounts) {
        return keepAccountsOfMethods(std::move(accounts), allowed());
    };
    return params;
}

QList<Json> keepAccountsOfMethods(QList<Json> accounts, const std::optional<PaymentMethods> &allowed)
{
    // No set and an empty set differ: without a set every account stays, with an empty one none
    // does.
    if (!allowed)
        return accounts;
    QList<Json> kept;
    for (Json &account : accounts) {
        // The parsed account serves only for the test. The received JSON itself is moved into the
        // result, so fields the model does not read are kept, as is the order.
        const std::optional<PaymentAccount> read = PaymentAccount::fromJson(account);
        if (read && read->method && allowed->contains(*read->method))
            kept.append(std::move(account));
    }
    return kept;
}

std::optional<PaymentMethodType> fixedMethodFor(bool methodSelectable, const std::optional<PaymentMethods> &allowed)
{
    if (methodSelectable || !allowed)
        return std::nullopt;
    std::optional<PaymentMethodType> only;
    // Compares values instead of counting entries, so duplicates do no harm: {sepaDd, sepaDd}
    // gives sepaDd, {bankTransfer, sepaDd} gives none, and so does an empty set.
    for (PaymentMethodType method : *allowed) {
        if (only && *only != method)
            return std::nullopt;
        only = method;
    }
    return only;
}

DefaultStar defaultStarOf(const PaymentAccount &account, bool loading)
{
    // The star can be clicked only on an active account that is not yet the default, and not
    // during a load. An absent `active` counts as inactive here, while initialAccountForm takes it
    // as active.
    const bool isDefault = account.isDefault.value_or(false);
    const bool active = account.active.value_or(false);
    return {isDefault, isDefault ? QStringLiteral("Default") : QStringLiteral("Set default"),
            !isDefault && active && !loading};
}

QString methodCell(const PaymentAccount &account)
{
    return account.method ? mervane_shared::toDbString(*account.method) : emptyCell();
}

QString methodLabel(PaymentMethodType method)
{
    return mervane_shared::toDbString(method).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// failingAccountFields relies on this to require the holder and the IBAN, so a new method with
// bank details has to be added here.
bool carriesBankDetails(PaymentMethodType method)
{
    return method == PaymentMethodType::bankTransfer || method == PaymentMethodType::sepaDd;
}

namespace account_rules_local {

QString trimmedOf(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Turns blank input into an absent value, so that "  " is not stored as text; " AB " gives "AB".
std::optional<QString> presentOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace account_rules_local

PaymentAccountForm initialAccountForm(const std::optional<PaymentAccount> &existing)
{
    PaymentAccountForm form;
    // A new account takes its remaining values from the form's own defaults: blank texts, active,
    // not the default.
    if (!existing) {
        form.currency = QStringLiteral("EUR");
        return form;
    }
    form.name = account_rules_local::trimmedOf(existing->name);
    // Only an absent currency becomes EUR. A stored blank one stays blank and is then reported by
    // failingAccountFields.
    form.currency = existing->currency ? existing->currency->trimmed() : QStringLiteral("EUR");
    form.accountHolder = account_rules_local::trimmedOf(existing->accountHolder);
    form.iban = account_rules_local::trimmedOf(existing->iban);
    form.bic = account_rules_local::trimmedOf(existing->bic);
    form.bankName = account_rules_local::trimmedOf(existing->bankName);
    form.providerName = account_rules_local::trimmedOf(existing->providerName);
    form.providerRef = account_rules_local::trimmedOf(existing->providerRef);
    form.referenceTemplate = account_rules_local::trimmedOf(existing->referenceTemplate);
    form.ledgerAccountNo = account_rules_local::trimmedOf(existing->ledgerAccountNo);
    form.isDefault = existing->isDefault.value_or(false);
    form.active = existing->active.value_or(true);
    return form;
}

PaymentMethodType initialAccountMethod(std::optional<PaymentMethodType> fixedMethod,
                                       const std::optional<PaymentAccount> &existing)
{
    // The forced method wins even over the one the existing account carries. The last fallback,
    // bank transfer, makes holder and IBAN required.
    if (fixedMethod)
        return *fixedMethod;
    if (existing && existing->method)
        return *existing->method;
    return PaymentMethodType::bankTransfer;
}

QList<AccountField> failingAccountFields(PaymentMethodType method, const PaymentAccountForm &form)
{
    // Only presence is tested, not the shape of an IBAN or currency. For sepaDd with "EUR" and
    // both bank fields blank the result is accountHolder, iban, in that order; for a method
    // without bank details the same form passes.
    QList<AccountField> failing;
    if (form.currency.trimmed().isEmpty())
        failing.append(AccountField::currency);
    if (carriesBankDetails(method)) {
        if (form.accountHolder.trimmed().isEmpty())
            failing.append(AccountField::accountHolder);
        if (form.iban.trimmed().isEmpty())
            failing.append(AccountField::iban);
    }
    return failing;
}

PaymentAccount accountFromForm(const std::optional<PaymentAccount> &existing, PaymentMethodType method,
                               const PaymentAccountForm &form)
{
    // Starts from an empty account, not from a copy of the existing one: apart from the two ids, a
    // field reaches the result only if it is assigned below.
    PaymentAccount account;
    if (existing) {
        account.id = existing->id;
        account.companyId = existing->companyId;
    }
    account.method = method;
    account.name = account_rules_local::presentOrNone(form.name);
    account.accountHolder = account_rules_local::presentOrNone(form.accountHolder);
    account.iban = account_rules_local::presentOrNone(form.iban);
    account.bic = account_rules_local::presentOrNone(form.bic);
    account.bankName = account_rules_local::presentOrNone(form.bankName);
    // Unlike the optional texts, the currency is set even when blank, as an empty string; the
    // check in failingAccountFields keeps that from happening.
    account.currency = form.currency.trimmed();
    account.referenceTemplate = account_rules_local::presentOrNone(form.referenceTemplate);
    account.providerName = account_rules_local::presentOrNone(form.providerName);
    account.providerRef = account_rules_local::presentOrNone(form.providerRef);
    account.ledgerAccountNo = account_rules_local::presentOrNone(form.ledgerAccountNo);
    account.isDefault = form.isDefault;
    account.active = form.active;
    return account;
}

} // namespace palvero
