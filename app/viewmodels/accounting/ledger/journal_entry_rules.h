#pragma once

// The journal entry dialog without widgets: its lines as typed, the balance rule, the totals
// line, the entry and lines it saves, and the reply of an entry fetched with its lines.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_journal.h"
#include "mervane_shared/models/accounting_journal_entry.h"
#include "mervane_shared/models/accounting_ledger_account.h"
#include "mervane_shared/models/decimal.h"
#include "viewmodels/accounting/ledger/ledger_money.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// One line as typed. A blank line has no account and "0" on both sides.
struct EditableLine {
    QString accountNo;
    QString debit = QStringLiteral("0");
    QString credit = QStringLiteral("0");
    QString bookingText;
    QString costCenter;
    QString costUnit;

    static EditableLine fromModel(const mervane_shared::AccountingJournalLine &line);
    /// Texts trimmed (none when blank), amounts rounded to cents; no other field is set.
    mervane_shared::AccountingJournalLine toModel() const;
};

/// The debit and credit sums of the lines' cent amounts: what the lines post.
struct EntryTotals {
    mervane_shared::Decimal debit;
    mervane_shared::Decimal credit;
    bool balanced() const { return debit == credit; }
};
EntryTotals entryTotals(const QList<EditableLine> &lines);

/// What breaks a line's typed debit and credit, checked on the cents that are saved: a side
/// below zero, or not exactly one side above zero. None when the sides are sound.
std::optional<QString> lineSidesProblem(const QString &debit, const QString &credit);

/// The debit and credit sums of any typed lines' cent amounts: what the saved lines post.
template <typename Line>
EntryTotals centTotals(const QList<Line> &lines)
{
    EntryTotals totals;
    for (const Line &line : lines) {
        totals.debit += toCents(parseMoney(line.debit));
        totals.credit += toCents(parseMoney(line.credit));
    }
    return totals;
}

/// "Total debit: 10.50   Total credit: 10.50".
QString entryTotalsText(const EntryTotals &totals);

/// The first broken rule of the lines, checked on their cent amounts (what is saved), or none.
std::optional<QString> entryLinesProblem(const QList<EditableLine> &lines);

/// What the dialog holds while open; also what it reopens on after a refused save.
struct EntryForm {
    QDate date;
    std::optional<QString> journalId;
    QString description;
    QString sourceType;
    QString sourceId;
    QList<EditableLine> lines;
};

/// The dialog's first state: the working entry's fields and its lines, two blank lines without.
EntryForm entryFormFor(const mervane_shared::AccountingJournalEntry &working,
                       const QList<mervane_shared::AccountingJournalLine> &lines);

struct EntryToSave {
    mervane_shared::AccountingJournalEntry entry;
    QList<mervane_shared::AccountingJournalLine> lines;
};

/// The entry under `id` (none creates) with the working entry's company, export and creation
/// fields and the form's date, journal, trimmed texts and lines.
EntryToSave entryToSave(const std::optional<QString> &id,
                        const mervane_shared::AccountingJournalEntry &working,
                        const EntryForm &form);

/// The upsert body: "company_id", "entry" and "lines".
Json entrySaveBody(const QString &companyId, const EntryToSave &save);

struct EntryWithLines {
    mervane_shared::AccountingJournalEntry entry;
    QList<mervane_shared::AccountingJournalLine> lines;
};
/// The fetched entry: only a reply with an "entry" object and a "lines" array is one.
std::optional<EntryWithLines> entryWithLinesOf(const Json &body);

/// "CODE – Name".
QString journalChoiceLabel(const mervane_shared::AccountingJournal &journal);
/// "1200 – Bank", with " (inactive)" for an inactive account.
QString accountChoiceLabel(const mervane_shared::AccountingLedgerAccount &account);
/// A journal id as a cell: "—" without one, the journal's label, or the id when no listed
/// journal has it.
QString journalLabel(const QList<mervane_shared::AccountingJournal> &journals,
                     const std::optional<QString> &id);

} // namespace palvero
