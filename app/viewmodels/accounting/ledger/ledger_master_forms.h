#pragma once

// The journal and ledger account dialogs without widgets: what they start from, the check of
// their save step, the record they build, and the deletion questions of their pages.

#include "mervane_shared/models/accounting_journal.h"
#include "mervane_shared/models/accounting_ledger_account.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// The journal dialog's fields as typed.
struct JournalForm {
    QString code;
    QString name;
    QString description;
    bool active = true;
    bool isDefault = false;

    /// The edited journal's values (empty texts for absent ones), or the new journal's defaults.
    static JournalForm of(const std::optional<mervane_shared::AccountingJournal> &existing);
    /// "Code and name are required" when either is blank after trimming.
    std::optional<QString> problem() const;
    /// The journal to save: the edited journal's id, company and creation time, the trimmed
    /// texts (a blank description as none) and both flags.
    mervane_shared::AccountingJournal toJournal(const std::optional<mervane_shared::AccountingJournal> &existing) const;
};

/// Delete "GEN" – "General"?
QString journalDeleteQuestion(const mervane_shared::AccountingJournal &journal);

/// "asset", "liability", "equity", "revenue", "expense".
const QStringList &ledgerAccountTypes();

/// The ledger account dialog's fields as typed.
struct LedgerAccountForm {
    QString accountNo;
    QString name;
    QString accountType = QStringLiteral("asset");
    bool active = true;

    /// The edited account's values, its type only when it is one of the five ("asset" else).
    static LedgerAccountForm of(const std::optional<mervane_shared::AccountingLedgerAccount> &existing);
    /// Selects `type` when it is one of the five; anything else keeps the selection.
    void chooseType(const QString &type);
    /// "Account number and name are required" when either is blank after trimming.
    std::optional<QString> problem() const;
    mervane_shared::AccountingLedgerAccount
    toAccount(const std::optional<mervane_shared::AccountingLedgerAccount> &existing) const;
};

/// Delete 8400 – Sales?
QString ledgerAccountDeleteQuestion(const mervane_shared::AccountingLedgerAccount &account);

} // namespace palvero
