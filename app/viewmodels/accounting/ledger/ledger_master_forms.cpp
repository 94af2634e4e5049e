/*
 * Turns journals and ledger accounts into the texts a dialog edits, and those texts back into
 * records to save. Data goes from a stored record through `of` into a form, past `problem`, and
 * into `toJournal` or `toAccount`. The builders don't repeat the check, so a save step has to ask
 * `problem` first. They take the existing record again because a form doesn't carry its id,
 * company or creation time.
 */
#include "viewmodels/accounting/ledger/ledger_master_forms.h"

namespace palvero {

using mervane_shared::AccountingJournal;
using mervane_shared::AccountingLedgerAccount;

JournalForm JournalForm::of(const std::optional<AccountingJournal> &existing)
{
    if (!existing)
        return {};
    return {existing->code, existing->name, existing->description.value_or(QString()), existing->active,
            existing->isDefault};
}

std::optional<QString> JournalForm::problem() const
{
    if (code.trimmed().isEmpty() || name.trimmed().isEmpty())
        return QStringLiteral("Code and name are required");
    return std::nullopt;
}

AccountingJournal JournalForm::toJournal(const std::optional<AccountingJournal> &existing) const
{
    // Starts from an empty record, not a copy of `existing`: a field neither carried over nor set
    // below falls back to the model's default.
    AccountingJournal journal;
    if (existing) {
        journal.id = existing->id;
        journal.companyId = existing->companyId;
        journal.createdAt = existing->createdAt;
    }
    journal.code = code.trimmed();
    journal.name = name.trimmed();
    const QString trimmedDescription = description.trimmed();
    // Left unset when blank, so clearing the text of an edited journal removes its description.
    if (!trimmedDescription.isEmpty())
        journal.description = trimmedDescription;
    journal.active = active;
    journal.isDefault = isDefault;
    return journal;
}

QString journalDeleteQuestion(const AccountingJournal &journal)
{
    return QStringLiteral("Delete \"") + journal.code + QStringLiteral("\" \u2013 \"") + journal.name +
           QStringLiteral("\"?");
}

const QStringList &ledgerAccountTypes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList types{QStringLiteral("asset"), QStringLiteral("liability"), QStringLiteral("equity"),
                                   QStringLiteral("revenue"), QStringLiteral("expense")};
    return types;
}

LedgerAccountForm LedgerAccountForm::of(const std::optional<AccountingLedgerAccount> &existing)
{
    LedgerAccountForm form;
    if (!existing)
        return form;
    form.accountNo = existing->accountNo;
    form.name = existing->name;
    // Goes through the check, so a stored type outside the list leaves the form's initial "asset"
    // in place.
    form.chooseType(existing->accountType);
    form.active = existing->active;
    return form;
}

void LedgerAccountForm::chooseType(const QString &type)
{
    // The comparison is exact and case-sensitive: "revenue" is taken, "Revenue" keeps the current
    // selection.
    if (ledgerAccountTypes().contains(type))
        accountType = type;
}

std::optional<QString> LedgerAccountForm::problem() const
{
    if (accountNo.trimmed().isEmpty() || name.trimmed().isEmpty())
        return QStringLiteral("Account number and name are required");
    return std::nullopt;
}

AccountingLedgerAccount LedgerAccountForm::toAccount(const std::optional<AccountingLedgerAccount> &existing) const
{
    AccountingLedgerAccount account;
    if (existing) {
        account.id = existing->id;
        account.companyId = existing->companyId;
        account.createdAt = existing->createdAt;
    }
    account.accountNo = accountNo.trimmed();
    account.name = name.trimmed();
    account.accountType = accountType;
    account.active = active;
    return account;
}

QString ledgerAccountDeleteQuestion(const AccountingLedgerAccount &account)
{
    return QStringLiteral("Delete ") + account.accountNo + QStringLiteral(" \u2013 ") + account.name + u'?';
}

} // namespace palvero
