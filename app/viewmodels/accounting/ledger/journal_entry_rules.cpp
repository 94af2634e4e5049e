/*
 * Turns a journal entry into editable text and back, and checks that text before it is saved. A
 * fetched reply passes through `entryWithLinesOf` into `entryFormFor`; typed lines are judged by
 * `entryLinesProblem`, then `entryToSave` and `entrySaveBody` build what is sent. Checks, totals
 * and saved lines all round each amount to cents the same way, so the sums found balanced are the
 * sums posted. Building refuses nothing, so the checks have to come first.
 */
#include "viewmodels/accounting/ledger/journal_entry_rules.h"

#include "viewmodels/accounting/ledger/ledger_money.h"

namespace palvero {

using mervane_shared::AccountingJournal;
using mervane_shared::AccountingJournalEntry;
using mervane_shared::AccountingJournalLine;
using mervane_shared::AccountingLedgerAccount;
using mervane_shared::Decimal;

namespace {

// Makes a field of spaces count as not filled in: "  Rent " gives "Rent", "   " gives none.
std::optional<QString> ledgerTrimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Cent amounts only: their two-decimal text carries a minus exactly when they are below zero.
bool ledgerIsNegative(const Decimal &cents)
{
    return moneyText(cents).startsWith(QLatin1Char('-'));
}

QString ledgerTextOrEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

EditableLine EditableLine::fromModel(const AccountingJournalLine &line)
{
    EditableLine out;
    out.accountNo = line.accountNo;
    out.debit = plainAmountText(line.debit);
    out.credit = plainAmountText(line.credit);
    // An absent text becomes an empty field here, and `toModel` turns a blank field back into
    // none.
    out.bookingText = ledgerTextOrEmpty(line.bookingText);
    out.costCenter = ledgerTextOrEmpty(line.costCenter);
    out.costUnit = ledgerTextOrEmpty(line.costUnit);
    return out;
}

AccountingJournalLine EditableLine::toModel() const
{
    AccountingJournalLine line;
    line.accountNo = accountNo.trimmed();
    // Parses without judging: `lineSidesProblem` must have accepted both sides before this result
    // is used.
    line.debit = moneyJson(toCents(parseMoney(debit)));
    line.credit = moneyJson(toCents(parseMoney(credit)));
    line.bookingText = ledgerTrimmedOrNone(bookingText);
    line.costCenter = ledgerTrimmedOrNone(costCenter);
    line.costUnit = ledgerTrimmedOrNone(costUnit);
    return line;
}

EntryTotals entryTotals(const QList<EditableLine> &lines)
{
    // Each line is rounded before it is added, not the sum afterwards: two debits of 0.004 total
    // 0.00, not 0.01.
    return centTotals(lines);
}

std::optional<QString> lineSidesProblem(const QString &debitText, const QString &creditText)
{
    // Comes before any parsing, so that text which is no number gets its own message and is not
    // judged as an amount.
    if (!moneyReads(debitText) || !moneyReads(creditText))
        return QStringLiteral("Debit/Credit must be a number");
    // On the cents, as saved: a side that rounds to 0 would go out as a line of 0 and 0.
    const Decimal debit = toCents(parseMoney(debitText));
    const Decimal credit = toCents(parseMoney(creditText));
    // Needed before the next test, which sees only zero or not zero: a debit of -5.00 with a
    // credit of 0 would pass it.
    if (ledgerIsNegative(debit) || ledgerIsNegative(credit))
        return QStringLiteral("Debit/Credit must be non-negative");
    // Equal answers mean both sides are zero or both are filled. 10.50 and 0 differ and pass; 0
    // and 0, or 10.50 and 10.50, are refused.
    if (debit.isZero() == credit.isZero())
        return QStringLiteral("Each line must have either debit or credit (> 0), not both");
    return std::nullopt;
}

QString entryTotalsText(const EntryTotals &totals)
{
    return QStringLiteral("Total debit: ") + moneyText(totals.debit) +
           QStringLiteral("   Total credit: ") + moneyText(totals.credit);
}

std::optional<QString> entryLinesProblem(const QList<EditableLine> &lines)
{
    // Without this an empty entry would pass, as its totals of 0 and 0 balance.
    if (lines.isEmpty())
        return QStringLiteral("At least one line is required");
    for (const EditableLine &line : lines) {
        // Tests only that a number was typed, not that a ledger account has it.
        if (line.accountNo.trimmed().isEmpty())
            return QStringLiteral("Each line needs an account number");
        if (std::optional<QString> problem = lineSidesProblem(line.debit, line.credit))
            return problem;
    }
    // Runs last, when each line is sound by itself. One debit of 10.50 against credits of 10.00
    // and 0.50 balances; against a single 10.49 it does not.
    if (!entryTotals(lines).balanced())
        return QStringLiteral("Entry must be balanced (total debit == total credit)");
    return std::nullopt;
}

EntryForm entryFormFor(const AccountingJournalEntry &working,
                       const QList<AccountingJournalLine> &lines)
{
    EntryForm form;
    form.date = working.entryDate;
    form.journalId = working.journalId;
    form.description = ledgerTextOrEmpty(working.description);
    form.sourceType = ledgerTextOrEmpty(working.sourceType);
    form.sourceId = ledgerTextOrEmpty(working.sourceId);
    for (const AccountingJournalLine &line : lines)
        form.lines.append(EditableLine::fromModel(line));
    // A line may fill only one side, so the smallest entry that can balance has two lines.
    if (form.lines.isEmpty())
        form.lines = {EditableLine(), EditableLine()};
    return form;
}

EntryToSave entryToSave(const std::optional<QString> &id, const AccountingJournalEntry &working,
                        const EntryForm &form)
{
    EntryToSave save;
    save.entry.id = id;
    // The form does not hold the company, export and creation fields; they are carried over from
    // the working entry so that a save does not drop them.
    save.entry.companyId = working.companyId;
    save.entry.exportId = working.exportId;
    save.entry.exportedAt = working.exportedAt;
    save.entry.createdAt = working.createdAt;
    save.entry.entryDate = form.date;
    save.entry.description = ledgerTrimmedOrNone(form.description);
    save.entry.sourceType = ledgerTrimmedOrNone(form.sourceType);
    save.entry.sourceId = ledgerTrimmedOrNone(form.sourceId);
    save.entry.journalId = form.journalId;
    for (const EditableLine &line : form.lines)
        save.lines.append(line.toModel());
    return save;
}

Json entrySaveBody(const QString &companyId, const EntryToSave &save)
{
    // Starts as an array, so that an entry without lines sends `[]` and not null.
    Json lines = Json::array();
    for (const AccountingJournalLine &line : save.lines)
        lines.push_back(line.toJson());
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["entry"] = save.entry.toJson();
    body["lines"] = std::move(lines);
    return body;
}

std::optional<EntryWithLines> entryWithLinesOf(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const auto entryIt = body.find("entry");
    const auto linesIt = body.find("lines");
    if (entryIt == body.end() || !entryIt->is_object() || linesIt == body.end() ||
        !linesIt->is_array())
        return std::nullopt;
    // An entry that cannot be read fails the whole reply, while a line that cannot be read is left
    // out below.
    const std::optional<AccountingJournalEntry> entry = AccountingJournalEntry::fromJson(*entryIt);
    if (!entry)
        return std::nullopt;
    EntryWithLines out{*entry, {}};
    for (const Json &element : *linesIt) {
        if (!element.is_object())
            continue;
        if (auto line = AccountingJournalLine::fromJson(element))
            out.lines.append(*line);
    }
    return out;
}

QString journalChoiceLabel(const AccountingJournal &journal)
{
    return journal.code + QStringLiteral(" – ") + journal.name;
}

QString accountChoiceLabel(const AccountingLedgerAccount &account)
{
    QString label = account.accountNo + QStringLiteral(" – ") + account.name;
    if (!account.active)
        label += QStringLiteral(" (inactive)");
    return label;
}

QString journalLabel(const QList<AccountingJournal> &journals, const std::optional<QString> &id)
{
    if (!id || id->isEmpty())
        return QStringLiteral("—");
    for (const AccountingJournal &journal : journals) {
        // The id is known to be non-empty here, so a journal without an id cannot match.
        if (journal.id == id)
            return journalChoiceLabel(journal);
    }
    return *id;
}

} // namespace palvero
