/*
 * Describes each report page as data and writes single cells from a row of the reply.
 * `reportParams` fills one `ReportParams` per kind with the small builders above it: where the
 * rows and totals lie, which fields must be texts, the columns and the chips. `cellText` then
 * reads a row by one of those columns. The keys must match the field names of the reply exactly,
 * because a misspelt column key raises no error and its cells read as if the field were missing.
 */
#include "viewmodels/accounting/reports/report_params.h"

#include "viewmodels/accounting/reports/report_values.h"

namespace palvero {

namespace report_params_local {

using Cell = ReportColumn::Cell;

// German comes first. Both are read as UTF-8, which the umlauts and the dashes of the labels need;
// `fromLatin1`, as used for the keys, would garble them.
ReportText both(const char *german, const char *english)
{
    return {QString::fromUtf8(german), QString::fromUtf8(english)};
}

// `width` comes before `places` here but after it in `ReportColumn`. Both are `int`, so a swapped
// pair would compile without a word: `130, 3` means 130 pixels and three decimals. `places` counts
// for `Cell::real` only.
ReportColumn column(ReportText header, Cell cell, const char *key, int width, int places = 2)
{
    return {std::move(header), cell, QString::fromLatin1(key), places, width};
}

ReportColumn accountColumn()
{
    return column(both("Konto", "Account"), Cell::text, "account_no", 110);
}

// The header stays "Name" for any key; the EC sales list passes "customer_name".
ReportColumn nameColumn(const char *key = "account_name")
{
    return column(both("Name", "Name"), Cell::text, key, 240);
}

ReportColumn typeColumn()
{
    return column(both("Typ", "Type"), Cell::text, "account_type", 120);
}

// Takes the two decimals that `column` has by default, so an amount of 12.5 is shown as "12.50".
ReportColumn money(ReportText header, const char *key)
{
    return column(std::move(header), Cell::real, key, 130);
}

ReportTotal total(const char *key, ReportText label)
{
    return {QString::fromLatin1(key), std::move(label)};
}

QList<QString> keys(std::initializer_list<const char *> names)
{
    QList<QString> out;
    for (const char *name : names)
        out.append(QString::fromLatin1(name));
    return out;
}

// Sets what each page needs and leaves the rest at the defaults of `ReportParams`: no filter, no
// totals, a bordered chip and rows nested under `reportKey`. A page whose rows lie at the top
// level must set `listKey` afterwards.
ReportParams base(ReportKind kind, const char *name, ReportParams::Dates dates, const char *reportKey)
{
    ReportParams params;
    params.kind = kind;
    params.name = QString::fromLatin1(name);
    params.dates = dates;
    params.reportKey = QString::fromLatin1(reportKey);
    return params;
}

} // namespace report_params_local

ReportParams reportParams(ReportKind kind)
{
    using namespace report_params_local;
    using Dates = ReportParams::Dates;
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind without a case.
    switch (kind) {
    case ReportKind::trialBalance: {
        ReportParams p = base(kind, "trialBalance", Dates::range, "");
        p.chipForm = ReportParams::ChipForm::field;
        // With a `listKey` set, `decode` reads the rows from the top-level object and does not
        // look at `reportKey`.
        p.listKey = QStringLiteral("trial_balance");
        // These fields are checked before a row's cells are read. An `account_no` sent as the
        // number 1200 thus fails the load instead of showing "—".
        p.textKeys = keys({"account_no", "account_name", "account_type"});
        p.columns = {accountColumn(), nameColumn(), typeColumn(), money(both("Soll", "Debit"), "debit_sum"),
                     money(both("Haben", "Credit"), "credit_sum"), money(both("Saldo", "Balance"), "balance")};
        return p;
    }
    case ReportKind::generalLedger: {
        ReportParams p = base(kind, "generalLedger", Dates::range, "");
        p.chipForm = ReportParams::ChipForm::field;
        p.listKey = QStringLiteral("lines");
        // `reload` clears the account number of the request unless this is set.
        p.accountFilter = true;
        // More than the columns show: `entry_id` is checked though it has no column, and
        // `entry_description` stands in for a blank `booking_text` in the description column.
        p.textKeys = keys({"entry_date", "entry_id", "entry_description", "account_no", "account_name", "booking_text"});
        p.columns = {column(both("Datum", "Date"), Cell::text, "entry_date", 110), accountColumn(), nameColumn(),
                     column(both("Beschreibung", "Description"), Cell::description, "booking_text", 300),
                     money(both("Soll", "Debit"), "debit"), money(both("Haben", "Credit"), "credit")};
        return p;
    }
    case ReportKind::profitLoss: {
        ReportParams p = base(kind, "profitLoss", Dates::range, "profit_loss");
        p.textKeys = keys({"account_no", "account_name", "account_type"});
        p.columns = {accountColumn(), nameColumn(), typeColumn(), money(both("Soll", "Debit"), "debit_sum"),
                     money(both("Haben", "Credit"), "credit_sum"), money(both("Netto", "Net"), "net")};
        // The totals arrive ready in the reply and are not summed from the rows. Their order fixes
        // the index for `totalText` and `metricText`: 0 is revenue, 1 expense, 2 net profit.
        p.totals = {total("revenue", both("Erlöse", "Revenue")), total("expense", both("Aufwand", "Expense")),
                    total("net_profit", both("Gewinn / Verlust", "Net profit"))};
        return p;
    }
    case ReportKind::balanceSheet: {
        // An as-of page: the request carries one day and neither from nor to.
        ReportParams p = base(kind, "balanceSheet", Dates::asOf, "balance_sheet");
        p.textKeys = keys({"account_no", "account_name", "account_type"});
        p.columns = {accountColumn(), nameColumn(), typeColumn(), money(both("Saldo", "Balance"), "balance")};
        // The sum of liabilities and equity is a total of its own in the reply, not added up from
        // the two chips before it.
        p.totals = {total("assets", both("Aktiva", "Assets")),
                    total("liabilities", both("Passiva (Verbindlichkeiten)", "Liabilities")),
                    total("equity", both("Eigenkapital", "Equity")),
                    total("liabilities_plus_equity", both("Passiva + Eigenkapital", "Liabilities + Equity"))};
        return p;
    }
    case ReportKind::cashFlow: {
        ReportParams p = base(kind, "cashFlow", Dates::range, "cash_flow");
        p.textKeys = keys({"date"});
        // The day is shown just as received, since `Cell::text` does no date formatting.
        p.columns = {column(both("Datum", "Date"), Cell::text, "date", 120), money(both("Einnahmen", "Inflow"), "inflow"),
                     money(both("Ausgaben", "Outflow"), "outflow"), money(both("Netto", "Net"), "net")};
        p.totals = {total("inflow", both("Einnahmen", "Inflow")), total("outflow", both("Ausgaben", "Outflow")),
                    total("net", both("Netto", "Net"))};
        return p;
    }
    case ReportKind::agedReceivables: {
        ReportParams p = base(kind, "agedReceivables", Dates::asOf, "aged_receivables");
        p.textKeys = keys({"invoice_number", "customer_name", "issued_date", "due_date"});
        p.columns = {column(both("Rechnungsnr.", "Invoice #"), Cell::text, "invoice_number", 130),
                     column(both("Kunde", "Customer"), Cell::text, "customer_name", 220),
                     column(both("Datum", "Date"), Cell::text, "issued_date", 110),
                     column(both("Fällig", "Due"), Cell::text, "due_date", 110),
                     money(both("Betrag", "Amount"), "total_gross"), money(both("Bezahlt", "Paid"), "paid_amount"),
                     money(both("Offener Betrag", "Open amount"), "open_amount"),
                     column(both("Tage überfällig", "Days overdue"), Cell::whole, "days_overdue", 130)};
        // Invoices are not sorted into day ranges here: "31_60" is only the key of an amount that
        // arrives ready.
        p.totals = {total("current", both("Nicht fällig", "Current")),
                    total("1_30", both("1–30 Tage", "1–30 days")),
                    total("31_60", both("31–60 Tage", "31–60 days")),
                    total("61_90", both("61–90 Tage", "61–90 days")),
                    total("90_plus", both("90+ Tage", "90+ days")),
                    total("total", both("Gesamt", "Total"))};
        return p;
    }
    case ReportKind::ecSalesList: {
        ReportParams p = base(kind, "ecSalesList", Dates::range, "ec_sales_list");
        p.textKeys = keys({"country", "vat_id", "customer_name"});
        // The invoice count is a `Cell::whole`, so a missing count reads "0", whereas a missing
        // country or VAT ID reads "—".
        p.columns = {column(both("Land", "Country"), Cell::text, "country", 90),
                     column(both("USt-IdNr.", "VAT ID"), Cell::text, "vat_id", 160), nameColumn("customer_name"),
                     column(both("Rechnungen", "Invoices"), Cell::whole, "invoice_count", 110),
                     money(both("Summe (netto)", "Total (net)"), "total_net")};
        return p;
    }
    case ReportKind::intrastat: {
        ReportParams p = base(kind, "intrastat", Dates::range, "intrastat");
        p.textKeys = keys({"country"});
        // The quantity has three decimals: 2.5 is held as 2500 units and shown as "2.500".
        p.columns = {column(both("Land", "Country"), Cell::text, "country", 110),
                     money(both("Summe (netto)", "Total (net)"), "total_net"),
                     column(both("Menge", "Qty"), Cell::real, "total_quantity", 130, 3)};
        return p;
    }
    }
    // Reached only by a value outside the listed kinds. The page then has a name but no columns,
    // so no cells are read for it.
    return base(kind, "trialBalance", Dates::range, "");
}

namespace reports {

namespace report_cells_local {

const Json &fieldOf(const Json &row, const QString &key)
{
    static const Json none;
    const auto it = row.find(key.toStdString());
    return it == row.end() ? none : *it;
}

// An empty string is still a text, so its cell stays empty; a missing field, a null or another
// JSON kind gives none, which the callers turn into "—".
std::optional<QString> textOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

} // namespace report_cells_local

// A value of the wrong kind does not fail here: a text cell gives "—" and an unreadable number
// counts as 0. `ReportRows::read` calls this for whole numbers only and handles the other cells
// itself, so a change to one of those must be made in both places.
QString cellText(const ReportColumn &column, const Json &row)
{
    using namespace report_cells_local;
    static const QString none = QStringLiteral("—");
    const Json &value = fieldOf(row, column.key);
    switch (column.cell) {
    case ReportColumn::Cell::text:
        return textOf(value).value_or(none);
    case ReportColumn::Cell::real:
        return numberText(asDouble(value).value_or(0.0), column.places);
    case ReportColumn::Cell::whole:
        return QString::number(asInt(value).value_or(0));
    case ReportColumn::Cell::description: {
        // Trimming only decides whether the booking text is blank; the text itself is returned
        // with its spaces. A booking text of two spaces beside the entry description "Rent" shows
        // "Rent".
        if (const std::optional<QString> booking = textOf(value); booking && !booking->trimmed().isEmpty())
            return *booking;
        return textOf(fieldOf(row, QStringLiteral("entry_description"))).value_or(none);
    }
    }
    return none;
}

} // namespace reports

} // namespace palvero
