#pragma once

// The opening balance dialog without widgets: its lines as typed, the checks on "Save", the
// totals line, what it saves, and the reply of a balance fetched with its lines.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_opening_balance.h"
#include "viewmodels/accounting/ledger/journal_entry_rules.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// One opening balance line as typed. A blank line has no account and "0" on both sides.
struct OpeningBalanceEditableLine {
    QString accountNo;
    QString debit = QStringLiteral("0");
    QString credit = QStringLiteral("0");
    QString costCenter;
    QString costUnit;

    static OpeningBalanceEditableLine fromModel(const mervane_shared::AccountingOpeningBalanceLine &line);
    /// Texts trimmed (none when blank), amounts rounded to cents; no id, balance id or time.
    mervane_shared::AccountingOpeningBalanceLine toModel() const;
};

/// What the dialog holds while open; also what it reopens on after a refused save.
struct OpeningBalanceForm {
    QString fiscalYear;
    QDate asOf;
    QString note;
    QList<OpeningBalanceEditableLine> lines;
};

/// The dialog's first state: the starting record's year, date and note and the starting lines,
/// two blank lines without any.
OpeningBalanceForm openingBalanceFormFor(const mervane_shared::AccountingOpeningBalance &starting,
                                         const QList<mervane_shared::AccountingOpeningBalanceLine> &lines);

/// A new balance: this year, as of its 1 January, nothing else.
mervane_shared::AccountingOpeningBalance newOpeningBalance(const QDate &today);

/// The fiscal year typed: the trimmed text as a whole number, 0 when it is none.
int fiscalYearOf(const QString &typed);

/// The debit and credit sums of the lines' cent amounts: what the saved lines post.
EntryTotals openingBalanceTotals(const QList<OpeningBalanceEditableLine> &lines);

/// The first broken rule of the form, or none. Each line's sides and the balance are checked on
/// the lines' cent amounts, which is what is saved.
std::optional<QString> openingBalanceProblem(const OpeningBalanceForm &form);

struct OpeningBalanceToSave {
    mervane_shared::AccountingOpeningBalance header;
    QList<mervane_shared::AccountingOpeningBalanceLine> lines;
};

/// The balance under `id` (none creates) with the starting record's company and creation data
/// and the form's year, date, trimmed note and lines.
OpeningBalanceToSave openingBalanceToSave(const std::optional<QString> &id,
                                          const mervane_shared::AccountingOpeningBalance &starting,
                                          const OpeningBalanceForm &form);

/// The upsert body: "company_id", "opening_balance" and "lines".
Json openingBalanceSaveBody(const QString &companyId, const OpeningBalanceToSave &save);

struct OpeningBalanceWithLines {
    mervane_shared::AccountingOpeningBalance balance;
    QList<mervane_shared::AccountingOpeningBalanceLine> lines;
};
/// The fetched balance: only a reply with an "opening_balance" object and a "lines" array is one.
std::optional<OpeningBalanceWithLines> openingBalanceWithLinesOf(const Json &body);

} // namespace palvero
