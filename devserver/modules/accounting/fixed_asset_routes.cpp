// The fixed asset register and its straight-line depreciation schedule. Dates are kept as
// calendar days and sent back at midnight without a zone, so no client's zone shifts a day.
// Amounts are worked in whole cents read from each number's shortest text; the last month of
// a life takes the remainder, so the months add up to cost minus salvage exactly.
#include "devserver/dev_module.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <array>
#include <charconv>
#include <cmath>

namespace devserver::accounting_fixed_assets {

namespace {

// Keeps a company's assets in one table and works out a month's depreciation from those rows on
// request, so no charge is stored and an edit to an asset also changes what earlier months report.
// Each handler first gets the company id through one of two helpers that check the caller's
// membership, and its SQL then filters on that id. Create and update share one validating write
// path, and assets go out through a single row mapper. Amounts stay REAL in the table and become
// whole cents only for comparing and for the schedule. At start-up the module hands its schema,
// demo data and routes to the dev server.
constexpr int kAssetListLimit = 500;
// Exclusive bound. Below it an amount has at most 12 integer digits, so its cents, and the doubled
// cents in listSchedule, fit easily in a qint64.
constexpr double kAssetMaxAmount = 1e12;

// Used by the handlers that take their parameters from the query string. The membership check
// comes before the return, so a caller of this helper holds no company id that has not been
// through it.
QString assetCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// Counterpart for handlers that send a JSON body; the id sits at the top level, beside the
// "fixed_asset" object rather than inside it.
QString assetCompanyOfBody(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

/// A calendar day from "yyyy-MM-dd…" (the time and any zone after it are not read).
std::optional<QDate> assetDay(const Json &record, const char *key)
{
    const std::optional<QString> text = optionalText(record, key);
    // Blank text counts as absent, not as a bad date. Callers that need the day must test for
    // nullopt themselves, as writeAsset and disposeAsset do.
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Cutting to ten characters keeps the day as the client wrote it: "2024-03-01T23:30:00-05:00"
    // gives 2024-03-01, although that moment is already 2 March in UTC.
    const QDate day = QDate::fromString(text->trimmed().left(10), Qt::ISODate);
    if (!day.isValid())
        badRequest(key, "must be a date");
    return day;
}

// Expects the bare "yyyy-MM-dd" text of the table, since the time is simply appended. updateAsset
// cuts it off again before reusing a day.
Json assetDayJson(const std::optional<QString> &day)
{
    if (!day)
        return nullptr;
    return str(*day + QStringLiteral("T00:00:00.000"));
}

// A missing or null key reads as 0, while a number sent as text, such as "12", is refused.
// Negative values pass here; writeAsset checks the lower bound separately.
double assetNumber(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return 0;
    if (!it->is_number())
        badRequest(key, "must be a number");
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= kAssetMaxAmount)
        badRequest(key, "must be a finite amount");
    return value;
}

/// Whole cents of a stored amount, halves away from zero, from its shortest fixed-point text.
qint64 assetCents(double value)
{
    // Working on decimal text avoids binary rounding: 1.005 is stored slightly below that value,
    // so multiplying by 100 and rounding would give 100 cents, while its text "1.005" gives 101.
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                         std::chars_format::fixed);
    // For amounts under kAssetMaxAmount the buffer is too short only for tiny fractions with a
    // long run of zeros, such as 1e-70, and those are 0 cents anyway.
    if (ec != std::errc())
        return 0;
    const std::string text(buffer.data(), end);
    const auto point = text.find('.');
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Must be read before the resize below drops the third digit. That digit alone decides the
    // rounding, since the text is exact decimal.
    const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    // Pads as well as cuts: "2.3" becomes "30" and gives 230 cents, and a whole number gets "00".
    // A round-up carries by plain addition, so 0.995 is 0 + 99 + 1 = 100.
    fraction.resize(2, '0');
    const qint64 cents = std::stoll(text.substr(0, point)) * 100 + std::stoll(fraction) + (roundUp ? 1 : 0);
    return value < 0 ? -cents : cents;
}

// Whole amounts go out as JSON integers and others as doubles: 75000 cents become 750, and 44444
// become 444.44.
Json assetCentsJson(qint64 cents)
{
    if (cents % 100 == 0)
        return cents / 100;
    return static_cast<double>(cents) / 100.0;
}

// assetRow reads these columns by position, so the order here and the indexes there must change
// together. Appending a new column at the end leaves the existing indexes valid.
const char *const kAssetColumns =
    "id, company_id, asset_no, name, description, acquisition_date, acquisition_cost, salvage_value, "
    "useful_life_months, depreciation_start_date, expense_account_no, accumulated_depreciation_account_no, "
    "active, disposed_at, created_at";

// Works only on a row selected with kAssetColumns. The depreciation method is a constant, not a
// column, because the schedule knows just the one.
Json assetRow(const Statement &row)
{
    Json asset = {{"id", str(row.text(0))},
                  {"company_id", str(row.text(1))},
                  {"asset_no", str(row.text(2))},
                  {"name", str(row.text(3))},
                  {"acquisition_date", assetDayJson(row.text(5))},
                  {"acquisition_cost", row.real(6)},
                  {"salvage_value", row.real(7)},
                  {"useful_life_months", row.integer(8)},
                  {"depreciation_method", "straight_line"},
                  {"active", row.integer(12) != 0},
                  {"created_at", str(row.text(14))}};
    // From here on a NULL column leaves its key out instead of sending null. updateAsset depends
    // on this when it tests for "disposed_at".
    if (const auto description = row.optionalText(4))
        asset["description"] = str(*description);
    if (const auto start = row.optionalText(9))
        asset["depreciation_start_date"] = assetDayJson(start);
    if (const auto expense = row.optionalText(10))
        asset["expense_account_no"] = str(*expense);
    if (const auto accumulated = row.optionalText(11))
        asset["accumulated_depreciation_account_no"] = str(*accumulated);
    if (const auto disposed = row.optionalText(13))
        asset["disposed_at"] = assetDayJson(disposed);
    return asset;
}

// Can run again on an existing database without effect. For the same reason, a column added to
// this statement does not reach a table that already exists.
void createSchema(Database &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS fixed_assets (id TEXT PRIMARY KEY, company_id TEXT NOT NULL, "
            "asset_no TEXT NOT NULL, name TEXT NOT NULL, description TEXT, acquisition_date TEXT NOT NULL, "
            "acquisition_cost REAL NOT NULL, salvage_value REAL NOT NULL, useful_life_months INTEGER NOT NULL, "
            "depreciation_start_date TEXT, expense_account_no TEXT, accumulated_depreciation_account_no TEXT, "
            "active INTEGER NOT NULL, disposed_at TEXT, created_at TEXT NOT NULL)");
    // Serves the company filter together with the asset_no ordering of both lists. It is not a
    // unique index; the one-number-per-company rule is applied by the lookup in writeAsset.
    db.exec("CREATE INDEX IF NOT EXISTS fixed_assets_by_company ON fixed_assets (company_id, asset_no)");
}

// Matching on company as well as id makes another company's asset look the same as one that does
// not exist.
std::optional<Json> storedAsset(Store &store, const QString &companyId, const QString &id)
{
    Statement row = store.db().prepare((std::string("SELECT ") + kAssetColumns +
                                        " FROM fixed_assets WHERE company_id = ?1 AND id = ?2")
                                           .c_str());
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        return std::nullopt;
    return assetRow(row);
}

// Also called just for its check: disposeAsset and deleteAsset drop the result and rely on the 404
// to stop before they write.
Json storedAssetOr404(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> stored = storedAsset(store, companyId, id);
    if (!stored)
        throw ApiFailure(404, "Fixed asset not found");
    return std::move(*stored);
}

// Text of only spaces becomes nullopt and is stored as NULL, so the field disappears from the
// answer instead of coming back as "".
std::optional<QString> assetOptionalTrimmed(const Json &record, const char *key)
{
    const QString text = optionalText(record, key).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString assetRequiredTrimmed(const Json &record, const char *key)
{
    const std::optional<QString> text = assetOptionalTrimmed(record, key);
    if (!text)
        badRequest(key, "is required");
    return *text;
}

std::optional<QString> assetDayText(const std::optional<QDate> &day)
{
    return day ? std::optional<QString>(day->toString(Qt::ISODate)) : std::nullopt;
}

/// Writes the asset under `id` (new or replacing the stored one, keeping its disposal and
/// creation time) and answers it.
Json writeAsset(Store &store, const QString &companyId, const QString &id, const Json &sent,
                const QString &createdAt, const std::optional<QString> &disposedAt)
{
    // The checks below, including the date parsed while binding, come before write.run(), so a
    // refused request leaves the stored row as it was.
    const QString assetNo = assetRequiredTrimmed(sent, "asset_no");
    const QString name = assetRequiredTrimmed(sent, "name");
    requireAtLeast(sent, "acquisition_cost", 0);
    requireAtLeast(sent, "salvage_value", 0);
    const std::optional<QDate> acquired = assetDay(sent, "acquisition_date");
    if (!acquired)
        badRequest("acquisition_date", "is required");
    const auto months = sent.find("useful_life_months");
    // The order of the tests matters: get<long long>() is reached only once the value is known to
    // be an integer. 36 passes, while 36.0 and "36" are refused.
    if (months == sent.end() || !months->is_number_integer() || months->get<long long>() <= 0 ||
        months->get<long long>() > 1200)
        badRequest("useful_life_months", "must be a whole number from 1 to 1200");
    // A salvage value above the cost would depreciate backwards, raising the asset every month.
    if (assetCents(assetNumber(sent, "salvage_value")) > assetCents(assetNumber(sent, "acquisition_cost")))
        badRequest("salvage_value", "must not exceed acquisition_cost");
    // The asset number names one asset of the company in the register and on its postings.
    Statement taken = store.db().prepare(
        "SELECT 1 FROM fixed_assets WHERE company_id = ?1 AND asset_no = ?2 AND id <> ?3 LIMIT 1");
    // Excluding the asset's own id lets an update keep its number. For a new asset the id matches
    // no row, so each asset of the company is compared.
    taken.bind(1, companyId).bind(2, assetNo).bind(3, id);
    if (taken.step())
        throw ApiFailure(409, "Die Anlagennummer ist bereits vergeben");
    const auto active = sent.find("active");
    // The update branch leaves out company_id, disposed_at and created_at, so on an existing id
    // the values bound at ?2, ?14 and ?15 change nothing. A new editable column must be added to
    // the column list, the placeholders and the SET list.
    Statement write = store.db().prepare(
        "INSERT INTO fixed_assets (id, company_id, asset_no, name, description, acquisition_date, "
        "acquisition_cost, salvage_value, useful_life_months, depreciation_start_date, expense_account_no, "
        "accumulated_depreciation_account_no, active, disposed_at, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) ON CONFLICT (id) DO UPDATE SET asset_no = excluded.asset_no, "
        "name = excluded.name, description = excluded.description, acquisition_date = excluded.acquisition_date, "
        "acquisition_cost = excluded.acquisition_cost, salvage_value = excluded.salvage_value, "
        "useful_life_months = excluded.useful_life_months, depreciation_start_date = "
        "excluded.depreciation_start_date, expense_account_no = excluded.expense_account_no, "
        "accumulated_depreciation_account_no = excluded.accumulated_depreciation_account_no, "
        "active = excluded.active");
    write.bind(1, id).bind(2, companyId).bind(3, assetNo).bind(4, name);
    write.bind(5, assetOptionalTrimmed(sent, "description")).bind(6, acquired->toString(Qt::ISODate));
    write.bindReal(7, assetNumber(sent, "acquisition_cost")).bindReal(8, assetNumber(sent, "salvage_value"));
    write.bind(9, qint64(months->get<long long>())).bind(10, assetDayText(assetDay(sent, "depreciation_start_date")));
    write.bind(11, assetOptionalTrimmed(sent, "expense_account_no"));
    write.bind(12, assetOptionalTrimmed(sent, "accumulated_depreciation_account_no"));
    // Only an explicit false stores 0. A missing, null or non-boolean "active" stores 1, so an
    // update that leaves it out makes an inactive asset active.
    write.bind(13, qint64(active != sent.end() && active->is_boolean() && !active->get<bool>() ? 0 : 1));
    write.bind(14, disposedAt).bind(15, createdAt);
    write.run();
    // The dereference relies on the row belonging to companyId. That holds because createAsset
    // passes a fresh id and updateAsset has already found the id under this company.
    return *storedAsset(store, companyId, id);
}

Json listAssets(const ApiCall &call)
{
    const QString companyId = assetCompanyOfQuery(call);
    const bool includeInactive = call.query("include_inactive") == QLatin1String("true");
    bool limitOk = false;
    const int asked = call.query("limit").toInt(&limitOk);
    // A missing, non-numeric, zero or negative limit falls back to the maximum: 20 gives 20, while
    // 0, "abc" and 9999 each give 500.
    const int limit = limitOk && asked > 0 ? std::min(asked, kAssetListLimit) : kAssetListLimit;
    // Binding ?2 as 1 switches the active filter off, so one statement serves both cases. The id
    // breaks ties, which keeps the order stable.
    Statement rows = call.store.db().prepare((std::string("SELECT ") + kAssetColumns +
                                              " FROM fixed_assets WHERE company_id = ?1 AND (?2 = 1 OR active = 1) "
                                              "ORDER BY asset_no, id LIMIT ?3")
                                                 .c_str());
    rows.bind(1, companyId).bind(2, qint64(includeInactive ? 1 : 0)).bind(3, qint64(limit));
    Json list = Json::array();
    while (rows.step())
        list.push_back(assetRow(rows));
    return {{"fixed_assets", std::move(list)}};
}

// Returns a reference into the request body, so it must not outlive that body.
const Json &assetObject(const Json &body)
{
    const auto it = body.find("fixed_asset");
    if (it == body.end() || !it->is_object())
        badRequest("fixed_asset", "must be an object");
    return *it;
}

Json createAsset(const ApiCall &call)
{
    const QString companyId = assetCompanyOfBody(call);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    return {{"fixed_asset", writeAsset(call.store, companyId, newId(), assetObject(call.body), now, std::nullopt)}};
}

// Replaces the asset rather than merging into it: optional fields missing from the request are
// cleared. Only the disposal day and creation time are carried over from the stored asset.
Json updateAsset(const ApiCall &call)
{
    const QString companyId = assetCompanyOfBody(call);
    const QString id = requiredText(call.body, "fixed_asset_id");
    const Json stored = storedAssetOr404(call.store, companyId, id);
    // The stored asset is in its JSON form here, so "2024-05-15T00:00:00.000" is cut back to the
    // "2024-05-15" that the table holds.
    const std::optional<QString> disposed =
        stored.contains("disposed_at") ? std::optional<QString>(QString::fromStdString(
                                             stored["disposed_at"].get<std::string>()).left(10))
                                       : std::nullopt;
    const Json asset = writeAsset(call.store, companyId, id, assetObject(call.body),
                                  QString::fromStdString(stored["created_at"].get<std::string>()), disposed);
    return {{"fixed_asset", asset}};
}

// Sets the day and nothing else. The active flag stays as it was, so a disposed asset can still
// appear in the default list, and a second call overwrites the earlier day.
Json disposeAsset(const ApiCall &call)
{
    const QString companyId = assetCompanyOfBody(call);
    const QString id = requiredText(call.body, "fixed_asset_id");
    storedAssetOr404(call.store, companyId, id);
    const std::optional<QDate> day = assetDay(call.body, "disposed_at");
    if (!day)
        badRequest("disposed_at", "is required");
    Statement write =
        call.store.db().prepare("UPDATE fixed_assets SET disposed_at = ?1 WHERE company_id = ?2 AND id = ?3");
    write.bind(1, day->toString(Qt::ISODate)).bind(2, companyId).bind(3, id);
    write.run();
    return {{"fixed_asset", storedAssetOr404(call.store, companyId, id)}};
}

// Removes the row itself, so the asset also vanishes from the schedule of past months. Disposal is
// the way to end an asset and keep its history.
Json deleteAsset(const ApiCall &call)
{
    const QString companyId = assetCompanyOfQuery(call);
    const QString id = call.requiredQuery("fixed_asset_id");
    storedAssetOr404(call.store, companyId, id);
    Statement remove = call.store.db().prepare("DELETE FROM fixed_assets WHERE company_id = ?1 AND id = ?2");
    remove.bind(1, companyId).bind(2, id);
    remove.run();
    return Json::object();
}

/// Months from the month of `from` to the month of `to` (negative when `to` lies before).
int assetMonthsBetween(const QDate &from, const QDate &to)
{
    // Days are ignored: 31 January to 1 February counts as 1. November 2023 to February 2024 is 12
    // + (2 - 11) = 3.
    return (to.year() - from.year()) * 12 + (to.month() - from.month());
}

// Answers one calendar month, with at most one row per asset. Each charge is computed from the
// asset's position in its own life, without looking at other months.
Json listSchedule(const ApiCall &call)
{
    const QString companyId = assetCompanyOfQuery(call);
    const QDate from = QDate::fromString(call.requiredQuery("from_date"), Qt::ISODate);
    if (!from.isValid())
        badRequest("from_date", "must be a date");
    // Any day selects its whole month: 2024-02-10 gives 1 to 29 February.
    const QDate first(from.year(), from.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const bool includeInactive = call.query("include_inactive") == QLatin1String("true");
    // Has its own column order, separate from kAssetColumns, and no row limit, so a register
    // longer than the list's maximum is still covered in full.
    Statement rows = call.store.db().prepare(
        "SELECT id, asset_no, name, acquisition_date, acquisition_cost, salvage_value, useful_life_months, "
        "depreciation_start_date, expense_account_no, accumulated_depreciation_account_no, disposed_at "
        "FROM fixed_assets WHERE company_id = ?1 AND (?2 = 1 OR active = 1) ORDER BY asset_no, id");
    rows.bind(1, companyId).bind(2, qint64(includeInactive ? 1 : 0));
    Json list = Json::array();
    const Json period = {{"period_start", str(first.toString(Qt::ISODate))},
                         {"period_end", str(last.toString(Qt::ISODate))}};
    while (rows.step()) {
        // Without a separate start date, depreciation begins with the acquisition. Only the month
        // counts, so an asset bought on the 31st is charged for that full month.
        const QDate start =
            QDate::fromString(rows.optionalText(7).value_or(rows.text(3)), Qt::ISODate);
        const qint64 months = rows.integer(6);
        const int index = assetMonthsBetween(start, first);
        // The index counts from 0, so a 36-month life starting in January 2024 runs from index 0
        // to 35, December 2026. Months before the start or after the end yield no row.
        if (!start.isValid() || months <= 0 || index < 0 || index >= months)
            continue;
        if (const auto disposed = rows.optionalText(10)) {
            // The month of disposal is still charged: with a disposal on 15 May, May has a row and
            // June does not. The value left at that point is not written off here.
            if (assetMonthsBetween(QDate::fromString(*disposed, Qt::ISODate), first) > 0)
                continue;
        }
        const qint64 base = assetCents(rows.real(4)) - assetCents(rows.real(5));
        const qint64 magnitude = base < 0 ? -base : base;
        // Integer division rounded to the nearest cent, halves up. For 32000.00 over 72 months it
        // is (6400000 + 72) / 144 = 44444, or 444.44 a month.
        const qint64 monthlyMagnitude = (2 * magnitude + months) / (2 * months);
        // Rounding the magnitude and restoring the sign afterwards keeps halves going away from
        // zero for a negative base too. writeAsset refuses a salvage above cost, so such a base
        // needs a row stored some other way.
        const qint64 monthly = base < 0 ? -monthlyMagnitude : monthlyMagnitude;
        // In the 72-month example the last month gets 3200000 - 44444 * 71 = 44476, or 444.76. A
        // life of one month takes the whole base at once.
        const qint64 amount = index == months - 1 ? base - monthly * (months - 1) : monthly;
        Json row = period;
        row["asset_id"] = str(rows.text(0));
        row["asset_no"] = str(rows.text(1));
        row["asset_name"] = str(rows.text(2));
        row["amount"] = assetCentsJson(amount);
        if (const auto expense = rows.optionalText(8))
            row["expense_account_no"] = str(*expense);
        if (const auto accumulated = rows.optionalText(9))
            row["accumulated_depreciation_account_no"] = str(*accumulated);
        list.push_back(std::move(row));
    }
    return {{"rows", std::move(list)}};
}

// Both month counts run backwards from the current month, which keeps the demo register at the
// same stage of its life whenever it is seeded.
struct SeedAsset {
    const char *no;
    const char *name;
    int monthsAgo;
    double cost;
    double salvage;
    int months;
    const char *expense;
    const char *accumulated;
    int disposedMonthsAgo; // -1: not disposed
};

// Inserts directly instead of through writeAsset, so the values below must keep its rules
// themselves: distinct numbers and salvage not above cost. Each run adds four more rows under new
// ids.
void seed(Store &store, const DemoCompany &demo)
{
    // Going back from the first of the month avoids clamping: a month before 31 March would be the
    // last day of February, while the first exists in each month.
    const QDate thisMonth = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    // The third asset shows the remainder: 4200.00 over 36 months is 116.67 a month and 116.55 in
    // the last. The fourth is past its 36 months, so it has no row in the current month.
    const std::array<SeedAsset, 4> assets{{
        {"AV-001", "Transporter Kastenwagen", 14, 38500.0, 6500.0, 72, "4830", "0350", -1},
        {"AV-002", "CNC-Fräsmaschine", 30, 96000.0, 6000.0, 120, "4830", "0440", -1},
        {"AV-003", "Büro-IT (Rechner und Bildschirme)", 8, 4200.0, 0.0, 36, "4830", "0650", -1},
        {"AV-004", "Büro-IT (Altgeräte)", 40, 3000.0, 0.0, 36, "4830", "0650", 2},
    }};
    for (const SeedAsset &asset : assets) {
        Statement insert = store.db().prepare(
            "INSERT INTO fixed_assets (id, company_id, asset_no, name, description, acquisition_date, "
            "acquisition_cost, salvage_value, useful_life_months, depreciation_start_date, expense_account_no, "
            "accumulated_depreciation_account_no, active, disposed_at, created_at) VALUES (?1, ?2, ?3, ?4, NULL, "
            "?5, ?6, ?7, ?8, NULL, ?9, ?10, ?11, ?12, ?13)");
        insert.bind(1, newId()).bind(2, demo.companyId).bind(3, QString::fromUtf8(asset.no));
        insert.bind(4, QString::fromUtf8(asset.name));
        insert.bind(5, thisMonth.addMonths(-asset.monthsAgo).addDays(4).toString(Qt::ISODate));
        insert.bindReal(6, asset.cost).bindReal(7, asset.salvage).bind(8, qint64(asset.months));
        insert.bind(9, QString::fromUtf8(asset.expense)).bind(10, QString::fromUtf8(asset.accumulated));
        // Zero would mean disposed in the current month, hence -1 as the marker. A disposed demo
        // asset is also stored inactive, so it shows only with include_inactive=true.
        const bool disposed = asset.disposedMonthsAgo >= 0;
        insert.bind(11, qint64(disposed ? 0 : 1));
        insert.bind(12, disposed ? std::optional<QString>(thisMonth.addMonths(-asset.disposedMonthsAgo)
                                                              .addDays(14)
                                                              .toString(Qt::ISODate))
                                 : std::nullopt);
        insert.bind(13, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        insert.run();
    }
}

// The call runs while the program's static objects are initialised; the variable exists just to
// trigger it. A new handler is reachable only once it is listed here.
const bool registered = registerDevModule({
    "accounting_fixed_assets",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/fixed-assets/list", &listAssets},
        {"POST", "accounting/fixed-assets/create", &createAsset},
        {"PUT", "accounting/fixed-assets/update", &updateAsset},
        {"POST", "accounting/fixed-assets/dispose", &disposeAsset},
        {"DELETE", "accounting/fixed-assets/delete", &deleteAsset},
        {"GET", "accounting/depreciation-schedules/list", &listSchedule},
    },
});

} // namespace

} // namespace devserver::accounting_fixed_assets
