/*
 * Converts an opening balance between the stored record, the text typed in a dialog and the JSON
 * sent and received. A form is filled by openingBalanceFormFor, checked by openingBalanceProblem,
 * turned into records by openingBalanceToSave and wrapped by openingBalanceSaveBody;
 * openingBalanceWithLinesOf reads a fetched balance back. The functions share no state and report
 * trouble by an empty optional or a message. Conversion doesn't repeat the checks, so they have to
 * pass first.
 */
#include "viewmodels/accounting/opening_balances/opening_balance_rules.h"

#include "viewmodels/accounting/ledger/ledger_money.h"

namespace palvero {

using mervane_shared::AccountingOpeningBalance;
using mervane_shared::AccountingOpeningBalanceLine;

namespace opening_balance_rules_local {

// Makes a blank field absent rather than an empty string: " K1 " gives "K1", "   " gives none.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace opening_balance_rules_local

// A missing cost center or cost unit becomes an empty text, which toModel turns back into none.
// The line's id isn't taken over, so edited lines are saved without one.
OpeningBalanceEditableLine OpeningBalanceEditableLine::fromModel(const AccountingOpeningBalanceLine &line)
{
    OpeningBalanceEditableLine out;
    out.accountNo = line.accountNo;
    out.debit = plainAmountText(line.debit);
    out.credit = plainAmountText(line.credit);
    out.costCenter = line.costCenter.value_or(QString());
    out.costUnit = line.costUnit.value_or(QString());
    return out;
}

// Amounts pass through whole cents on their way from text to JSON, so the saved line holds no
// fraction of a cent.
AccountingOpeningBalanceLine OpeningBalanceEditableLine::toModel() const
{
    using opening_balance_rules_local::trimmedOrNone;
    AccountingOpeningBalanceLine line;
    line.accountNo = accountNo.trimmed();
    line.debit = moneyJson(toCents(parseMoney(debit)));
    line.credit = moneyJson(toCents(parseMoney(credit)));
    line.costCenter = trimmedOrNone(costCenter);
    line.costUnit = trimmedOrNone(costUnit);
    return line;
}

OpeningBalanceForm openingBalanceFormFor(const AccountingOpeningBalance &starting,
                                         const QList<AccountingOpeningBalanceLine> &lines)
{
    OpeningBalanceForm form;
    form.fiscalYear = QString::number(starting.fiscalYear);
    form.asOf = starting.asOf;
    form.note = starting.note.value_or(QString());
    for (const AccountingOpeningBalanceLine &line : lines)
        form.lines.append(OpeningBalanceEditableLine::fromModel(line));
    // Only an empty list is filled up; a balance stored with one line opens with just that line.
    if (form.lines.isEmpty())
        form.lines = {OpeningBalanceEditableLine(), OpeningBalanceEditableLine()};
    return form;
}

AccountingOpeningBalance newOpeningBalance(const QDate &today)
{
    AccountingOpeningBalance balance;
    balance.fiscalYear = today.year();
    balance.asOf = QDate(today.year(), 1, 1);
    return balance;
}

// " 2024 " gives 2024, while "" and "20x4" give 0. A typed "-5" comes back as -5, which is why the
// check on the form refuses everything up to 0 and not only 0 itself.
int fiscalYearOf(const QString &typed)
{
    bool ok = false;
    const int year = typed.trimmed().toInt(&ok);
    return ok ? year : 0;
}

EntryTotals openingBalanceTotals(const QList<OpeningBalanceEditableLine> &lines)
{
    return centTotals(lines);
}

// Rules run from the year to the lines to the sums, and the first one broken is the only one
// reported.
std::optional<QString> openingBalanceProblem(const OpeningBalanceForm &form)
{
    if (fiscalYearOf(form.fiscalYear) <= 0)
        return QStringLiteral("Fiscal year must be a number");
    if (form.lines.isEmpty())
        return QStringLiteral("At least one line is required");
    // Lines are checked from the top, the account before the amounts, so a missing account in the
    // first line hides a wrong amount in the second.
    for (const OpeningBalanceEditableLine &line : form.lines) {
        if (line.accountNo.trimmed().isEmpty())
            return QStringLiteral("Each line needs an account");
        if (std::optional<QString> problem = lineSidesProblem(line.debit, line.credit))
            return problem;
    }
    // Comes last because it needs the whole list: with 100 in debit on one line and 60 in credit
    // on another, each line can pass alone while the sums differ.
    if (!openingBalanceTotals(form.lines).balanced())
        return QStringLiteral("Opening balance must be balanced");
    return std::nullopt;
}

// The header is built afresh, so whatever isn't copied here keeps its default. The id comes from
// the argument, not from `starting`. A year that isn't a number would be stored as 0, hence the
// need for openingBalanceProblem beforehand.
OpeningBalanceToSave openingBalanceToSave(const std::optional<QString> &id, const AccountingOpeningBalance &starting,
                                          const OpeningBalanceForm &form)
{
    OpeningBalanceToSave save;
    save.header.id = id;
    save.header.companyId = starting.companyId;
    save.header.createdAt = starting.createdAt;
    save.header.createdBy = starting.createdBy;
    save.header.fiscalYear = fiscalYearOf(form.fiscalYear);
    save.header.asOf = form.asOf;
    save.header.note = opening_balance_rules_local::trimmedOrNone(form.note);
    for (const OpeningBalanceEditableLine &line : form.lines)
        save.lines.append(line.toModel());
    return save;
}

// The top-level company is the argument; the header carries its own from the starting record.
Json openingBalanceSaveBody(const QString &companyId, const OpeningBalanceToSave &save)
{
    Json lines = Json::array();
    for (const AccountingOpeningBalanceLine &line : save.lines)
        lines.push_back(line.toJson());
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["opening_balance"] = save.header.toJson();
    body["lines"] = std::move(lines);
    return body;
}

std::optional<OpeningBalanceWithLines> openingBalanceWithLinesOf(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const auto headerIt = body.find("opening_balance");
    const auto linesIt = body.find("lines");
    // The comparisons with end() must stand before the dereferences, as a missing key leaves
    // nothing to look at.
    if (headerIt == body.end() || !headerIt->is_object() || linesIt == body.end() || !linesIt->is_array())
        return std::nullopt;
    const std::optional<AccountingOpeningBalance> balance = AccountingOpeningBalance::fromJson(*headerIt);
    if (!balance)
        return std::nullopt;
    OpeningBalanceWithLines out{*balance, {}};
    // The header decides whether there is a result at all, but a single line doesn't: elements
    // that are no object or can't be read are left out, and the rest keep their order.
    for (const Json &element : *linesIt) {
        if (!element.is_object())
            continue;
        if (std::optional<AccountingOpeningBalanceLine> line = AccountingOpeningBalanceLine::fromJson(element))
            out.lines.append(std::move(*line));
    }
    return out;
}

} // namespace palvero
