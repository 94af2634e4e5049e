// VAT and taxes: tax rates, tax codes, the changes of the tax periods the dashboard lists, the
// VAT returns generated from the books (vat_basis.h) and the OSS report. Deletes carry their
// ids in the body. The demo data: German, Austrian and French rates, codes on the VAT accounts
// of the chart, last year's quarters and two sales of this month to private customers abroad.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/vat_basis.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <cmath>

namespace devserver::accounting_taxes {

using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

DocumentStore taxCollection(Store &store, const char *name)
{
    return DocumentStore(store.db(), QString::fromLatin1(name));
}

QString taxNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// List handlers get their company id from here, so the caller's membership is checked before a
// record is read.
QString taxCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The same check for requests that carry the company id in the body. Handlers call it first,
// before they validate or look up anything else.
QString taxCompanyOfBody(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// Looks a record up within one company, so an id that belongs to another company ends in the same
// 404 as an unknown id. Several handlers drop the result and call it just for that check.
Json taxStored(Store &store, const char *collection, const QString &companyId, const QString &id)
{
    std::optional<Json> document = taxCollection(store, collection).get(companyId, id);
    if (!document)
        throw ApiFailure(404, "Record not found");
    return *document;
}

// Returns a reference into the request body, not a copy, so it must not be kept longer than the
// call it came from.
const Json &taxRecordIn(const ApiCall &call, const char *key)
{
    const auto it = call.body.find(key);
    if (it == call.body.end() || !it->is_object())
        badRequest(key, "must be an object");
    return *it;
}

// A missing text and one made of blanks are refused with the same message, and the caller gets the
// text without surrounding blanks.
QString taxRequiredTrimmed(const Json &record, const char *key)
{
    const QString text = optionalText(record, key).value_or(QString()).trimmed();
    if (text.isEmpty())
        badRequest(key, "is required");
    return text;
}

// A null counts as not sent and gives the fallback, whereas 1 or the text "true" is refused rather
// than converted.
bool taxFlag(const Json &record, const char *key, bool fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

// Gives Json rather than a date so that an optional date left out can be stored as null. A valid
// date is written back as yyyy-MM-dd, the fixed form that the comparison in periodFields depends
// on.
Json taxDate(const Json &record, const char *key, bool required)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) {
        if (required)
            badRequest(key, "is required");
        return nullptr;
    }
    // A value that is not text becomes an invalid date here, so it meets the same error as an
    // unreadable one.
    const QDate date = it->is_string() ? QDate::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate)
                                       : QDate();
    if (!date.isValid())
        badRequest(key, "must be a date yyyy-MM-dd");
    return str(date.toString(Qt::ISODate));
}

// ---- tax rates

Json rateFields(const Json &record)
{
    // The fields built here are always the full set, on an update too: a rate sent without
    // valid_to has its stored valid_to replaced by null, and one sent without active becomes
    // active. Clients therefore send the whole rate, not just what changed.
    const auto rate = record.find("rate");
    if (rate == record.end() || !rate->is_number() || !std::isfinite(rate->get<double>()))
        badRequest("rate", "must be a number");
    // The rate goes in as the number that was sent, so 19 means 19 percent and is not turned into
    // 0.19.
    Json fields = {{"code", str(taxRequiredTrimmed(record, "code"))},
                   {"name", str(taxRequiredTrimmed(record, "name"))},
                   {"rate", *rate},
                   {"country_id", nullptr},
                   {"valid_from", taxDate(record, "valid_from", false)},
                   {"valid_to", taxDate(record, "valid_to", false)},
                   {"active", taxFlag(record, "active", true)},
                   {"is_default", taxFlag(record, "is_default", false)}};
    // A country_id that is missing or null stays null from the set above. The text "40" is
    // refused, the number 40 is kept.
    const auto country = record.find("country_id");
    if (country != record.end() && !country->is_null()) {
        if (!country->is_number_integer())
            badRequest("country_id", "must be a whole number");
        fields["country_id"] = *country;
    }
    return fields;
}

/// Leaves `id` the company's only default rate.
void clearOtherDefaultRates(Store &store, const QString &companyId, const QString &id)
{
    // Writes just the rates that carry the flag now, and skips the given id. Callers store the new
    // default first and then call this.
    DocumentStore rates = taxCollection(store, "tax-rates");
    for (const Json &other : rates.list(companyId)) {
        if (textOf(other, "id") != id && other.value("is_default", false))
            rates.update(companyId, textOf(other, "id"), {{"is_default", false}});
    }
}

// Serves rates and codes alike: the collection says where to read, the key names the array in the
// answer. A record without an active flag is listed as active.
Json listActiveOrAll(const ApiCall &call, const char *collection, const char *key)
{
    const QString companyId = taxCompanyOfQuery(call);
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &document : taxCollection(call.store, collection).list(companyId)) {
        if (withInactive || document.value("active", true))
            list.push_back(std::move(document));
    }
    return {{key, std::move(list)}};
}

// Creates or updates depending on the flag, with one validation for both. The fields are checked
// before the id is looked up, so a bad record is reported ahead of an unknown tax_rate_id.
Json saveRate(const ApiCall &call, bool creating)
{
    const QString companyId = taxCompanyOfBody(call);
    const Json fields = rateFields(taxRecordIn(call, "tax_rate"));
    Json document;
    QString id;
    if (creating) {
        id = newId();
        document = {{"id", str(id)}, {"company_id", str(companyId)}, {"created_at", str(taxNow())}};
    } else {
        id = requiredText(call.body, "tax_rate_id");
        document = taxStored(call.store, "tax-rates", companyId, id);
    }
    // The fields hold no id, company_id or created_at, so those three survive from the new or the
    // stored document underneath.
    document.update(fields);
    taxCollection(call.store, "tax-rates").put(companyId, id, document);
    // Saving a rate as default takes the flag from the others. Saving it with the flag off changes
    // this rate alone and picks no new default, so a company can end up with none.
    if (document.value("is_default", false))
        clearOtherDefaultRates(call.store, companyId, id);
    return {{"tax_rate", document}};
}

// Switches a record on or off without touching its other fields. The idKey is the name under which
// the body carries the id, and the recordKey names the record in the answer.
Json setActiveIn(const ApiCall &call, const char *collection, const char *idKey, const char *recordKey)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, idKey);
    // Called for its 404: the result of the update below is dereferenced untested and relies on
    // the record being there.
    taxStored(call.store, collection, companyId, id);
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    return {{recordKey, *taxCollection(call.store, collection).update(companyId, id, {{"active", active->get<bool>()}})}};
}

Json setDefaultRate(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "tax_rate_id");
    taxStored(call.store, "tax-rates", companyId, id);
    // The flag is set here before it is taken from the other rates, so the company is not left
    // without a default between the two steps.
    const Json document = *taxCollection(call.store, "tax-rates").update(companyId, id, {{"is_default", true}});
    clearOtherDefaultRates(call.store, companyId, id);
    return {{"tax_rate", document}};
}

// Tax codes point to a rate by id, so a rate in use is refused with 409 instead of leaving codes
// that name nothing. The loop does not look at the active flag, so a switched-off code holds its
// rate as well.
Json deleteRate(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "tax_rate_id");
    taxStored(call.store, "tax-rates", companyId, id);
    for (const Json &code : taxCollection(call.store, "tax-codes").list(companyId)) {
        if (textOf(code, "tax_rate_id") == id)
            throw ApiFailure(409, "The tax rate is used by a tax code");
    }
    taxCollection(call.store, "tax-rates").remove(companyId, id);
    return {{"ok", true}};
}

// ---- tax codes

Json codeFields(Store &store, const QString &companyId, const Json &record)
{
    // The rate is looked up within the same company, so a code cannot point to another company's
    // rate. This check and the one in deleteRate together keep the reference whole.
    const QString rateId = taxRequiredTrimmed(record, "tax_rate_id");
    if (!taxCollection(store, "tax-rates").get(companyId, rateId))
        throw ApiFailure(400, "tax_rate_id must name a tax rate of the company");
    // An account number left out or blank is stored as null, so readers of a code have one form of
    // "no account" to handle, not an empty text as well.
    const auto account = [&record](const char *key) -> Json {
        const QString text = optionalText(record, key).value_or(QString()).trimmed();
        return text.isEmpty() ? Json(nullptr) : Json(str(text));
    };
    return {{"code", str(taxRequiredTrimmed(record, "code"))},
            {"name", str(taxRequiredTrimmed(record, "name"))},
            {"tax_rate_id", str(rateId)},
            {"output_tax_account_no", account("output_tax_account_no")},
            {"input_tax_account_no", account("input_tax_account_no")},
            {"active", taxFlag(record, "active", true)}};
}

// Follows saveRate step by step: validate, take a new or the stored document, lay the fields over
// it and put it back. An update therefore needs the whole tax code, too.
Json saveCode(const ApiCall &call, bool creating)
{
    const QString companyId = taxCompanyOfBody(call);
    const Json fields = codeFields(call.store, companyId, taxRecordIn(call, "tax_code"));
    Json document;
    QString id;
    if (creating) {
        id = newId();
        document = {{"id", str(id)}, {"company_id", str(companyId)}, {"created_at", str(taxNow())}};
    } else {
        id = requiredText(call.body, "tax_code_id");
        document = taxStored(call.store, "tax-codes", companyId, id);
    }
    document.update(fields);
    taxCollection(call.store, "tax-codes").put(companyId, id, document);
    return {{"tax_code", document}};
}

// Needs no lookup beforehand, because the remove itself tells whether there was a record, and
// false becomes the 404.
Json deleteCode(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "tax_code_id");
    if (!taxCollection(call.store, "tax-codes").remove(companyId, id))
        throw ApiFailure(404, "Record not found");
    return {{"ok", true}};
}

// ---- tax periods

bool isPeriodStatus(const QString &status)
{
    // The comparison is exact, so "Open" or "closed " is not accepted. Both ways of setting a
    // status go through this list, so a new status is added here.
    return status == QLatin1String("open") || status == QLatin1String("closed") || status == QLatin1String("submitted");
}

Json periodFields(const Json &record)
{
    const QString type = taxRequiredTrimmed(record, "period_type");
    // Fetches a required whole number; 2.5 or the text "2" is refused. The period number is not
    // checked against the period type.
    const auto whole = [&record](const char *key) {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer())
            badRequest(key, "must be a whole number");
        return it->get<qint64>();
    };
    const Json from = taxDate(record, "date_from", true);
    const Json to = taxDate(record, "date_to", true);
    // Comparing the texts gives the order of the dates because taxDate returns both as yyyy-MM-dd.
    // From 2024-04-01 to 2024-03-31 is refused, while equal dates pass as a period of one day.
    if (to.get<std::string>() < from.get<std::string>())
        badRequest("date_to", "must not precede date_from");
    // A status left out means open, and this holds for updates too: to keep a closed period
    // closed, the client has to send its status again. A blank status is refused.
    const QString status = optionalText(record, "status").value_or(QStringLiteral("open")).trimmed();
    if (!isPeriodStatus(status))
        badRequest("status", "must be open, closed or submitted");
    return {{"period_type", str(type)},
            {"period_year", whole("period_year")},
            {"period_no", whole("period_no")},
            {"date_from", from},
            {"date_to", to},
            {"status", str(status)}};
}

Json savePeriod(const ApiCall &call, bool creating)
{
    const QString companyId = taxCompanyOfBody(call);
    const Json fields = periodFields(taxRecordIn(call, "tax_period"));
    Json document;
    QString id;
    if (creating) {
        id = newId();
        document = {{"id", str(id)}, {"company_id", str(companyId)}, {"created_at", str(taxNow())}};
    } else {
        id = requiredText(call.body, "tax_period_id");
        document = taxStored(call.store, "tax-periods", companyId, id);
    }
    document.update(fields);
    taxCollection(call.store, "tax-periods").put(companyId, id, document);
    return {{"tax_period", document}};
}

// Changes the status alone. The new value is checked against the list but not against the stored
// one, so a closed period can be opened again.
Json setPeriodStatus(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "tax_period_id");
    taxStored(call.store, "tax-periods", companyId, id);
    const QString status = requiredText(call.body, "status");
    if (!isPeriodStatus(status))
        badRequest("status", "must be open, closed or submitted");
    return {{"tax_period", *taxCollection(call.store, "tax-periods").update(companyId, id, {{"status", str(status)}})}};
}

Json deletePeriod(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "tax_period_id");
    taxStored(call.store, "tax-periods", companyId, id);
    // A return finds its period through tax_period_id, and generateReturn and refreshReturns read
    // the dates from there. A draft blocks the delete just as a submitted return does; it has to
    // be deleted first.
    for (const Json &vatReturn : taxCollection(call.store, "vat-returns").list(companyId)) {
        if (textOf(vatReturn, "tax_period_id") == id)
            throw ApiFailure(409, "A VAT return uses the tax period");
    }
    taxCollection(call.store, "tax-periods").remove(companyId, id);
    return {{"ok", true}};
}

// ---- VAT returns

QDate periodDay(const Json &period, const char *key)
{
    // The first ten characters are enough for the date, so a stored value with a time behind it,
    // such as 2024-03-31T00:00:00, still reads as 2024-03-31.
    return QDate::fromString(textOf(period, key).left(10), Qt::ISODate);
}

// The state that locks a return: generateReturn, submit and deleteReturn all refuse with 409 once
// it is reached.
bool isSubmittedReturn(const Json &vatReturn)
{
    return textOf(vatReturn, "status") == QLatin1String("submitted");
}

/// The return of the period (a new draft, or the draft it replaces) with figures computed now.
Json generateReturn(Store &store, const QString &companyId, const Json &period, const QString &currency, bool withOss)
{
    const QString periodId = textOf(period, "id");
    DocumentStore returns = taxCollection(store, "vat-returns");
    QString id;
    for (const Json &vatReturn : returns.list(companyId)) {
        if (textOf(vatReturn, "tax_period_id") != periodId)
            continue;
        if (isSubmittedReturn(vatReturn))
            throw ApiFailure(409, "The VAT return of the period is submitted");
        // The first draft found lends its id to the new return, so links to it stay valid, and
        // further drafts are removed. With drafts A and B for the period, A is overwritten and B
        // goes, which leaves one return per period.
        if (id.isEmpty())
            id = textOf(vatReturn, "id");
        else
            returns.remove(companyId, textOf(vatReturn, "id"));
    }
    if (id.isEmpty())
        id = newId();
    // Replaces the draft as a whole, so created_at is the time of the latest generation, not of
    // the first.
    const Json document = {
        {"id", str(id)},
        {"company_id", str(companyId)},
        {"tax_period_id", str(periodId)},
        {"status", "draft"},
        {"totals", accounting_store::vatFigures(store, companyId, periodDay(period, "date_from"),
                                                periodDay(period, "date_to"), currency, withOss)},
        {"submitted_at", nullptr},
        {"reference", nullptr},
        {"created_at", str(taxNow())}};
    returns.put(companyId, id, document);
    return document;
}

Json generate(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const Json period = taxStored(call.store, "tax-periods", companyId, requiredText(call.body, "tax_period_id"));
    // The currency is a label: vatFigures copies it into the totals and converts nothing. A
    // missing or blank one becomes EUR.
    const QString currency = optionalText(call.body, "currency").value_or(QStringLiteral("EUR")).trimmed();
    const auto oss = call.body.find("include_oss");
    if (oss != call.body.end() && !oss->is_boolean() && !oss->is_null())
        badRequest("include_oss", "must be true or false");
    // Missing and null both mean no OSS breakdown; the test above has already turned away other
    // values that are not true or false.
    const bool withOss = oss != call.body.end() && oss->is_boolean() && oss->get<bool>();
    return {{"vat_return", generateReturn(call.store, companyId, period, currency.isEmpty() ? QStringLiteral("EUR") : currency,
                                          withOss)}};
}

// Marks a draft as submitted and stamps the time. It leaves the totals as they were last computed,
// so figures that should include later postings need a new generate before this call.
Json submit(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "vat_return_id");
    const Json vatReturn = taxStored(call.store, "vat-returns", companyId, id);
    if (isSubmittedReturn(vatReturn))
        throw ApiFailure(409, "The VAT return is submitted already");
    Json changes = {{"status", "submitted"}, {"submitted_at", str(taxNow())}};
    // Written just when it holds text, so without one the reference keeps the null that
    // generateReturn gave it.
    const QString reference = optionalText(call.body, "reference").value_or(QString()).trimmed();
    if (!reference.isEmpty())
        changes["reference"] = str(reference);
    return {{"vat_return", *taxCollection(call.store, "vat-returns").update(companyId, id, changes)}};
}

Json deleteReturn(const ApiCall &call)
{
    const QString companyId = taxCompanyOfBody(call);
    const QString id = requiredText(call.body, "vat_return_id");
    // An unknown id fails inside taxStored with 404 before the status is looked at, so 409 always
    // means that the return exists.
    if (isSubmittedReturn(taxStored(call.store, "vat-returns", companyId, id)))
        throw ApiFailure(409, "A submitted VAT return cannot be deleted");
    taxCollection(call.store, "vat-returns").remove(companyId, id);
    return {{"ok", true}};
}

// Computes the report on the spot and stores nothing. Unlike the other handlers here it asks for
// an accounting key, not just for membership.
Json ossReport(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    accounting::requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.reports.read"});
    const QDate start = QDate::fromString(requiredText(call.body, "period_start"), Qt::ISODate);
    const QDate end = QDate::fromString(requiredText(call.body, "period_end"), Qt::ISODate);
    if (!start.isValid() || !end.isValid())
        badRequest("period_start", "and period_end must be dates yyyy-MM-dd");
    const QString currency = optionalText(call.body, "currency").value_or(QStringLiteral("EUR")).trimmed();
    // The ossOnly scope restricts table, header and document count to OSS sales and leaves out
    // input_tax and net_tax. The dates are added to the result afterwards, in the normalized form.
    Json figures = accounting_store::vatFigures(call.store, companyId, start, end, currency, true,
                                                accounting_store::VatScope::ossOnly);
    figures["period_start"] = str(start.toString(Qt::ISODate));
    figures["period_end"] = str(end.toString(Qt::ISODate));
    return figures;
}

// ---- demo data

void putTax(Store &store, const char *collection, const QString &companyId, Json document)
{
    // An id already in the document is kept, so a caller that needs it for references can make it
    // first, as seedRate and seedForeignSale do. Otherwise a new one is made.
    const QString id = textOf(document, "id").isEmpty() ? newId() : textOf(document, "id");
    document["id"] = str(id);
    document["company_id"] = str(companyId);
    if (!document.contains("created_at"))
        document["created_at"] = str(taxNow());
    taxCollection(store, collection).put(companyId, id, document);
}

// Returns the new id because the tax codes seeded afterwards have to name their rate.
QString seedRate(Store &store, const QString &companyId, const char *code, const char *name, double rate, int country,
                 bool active, bool isDefault)
{
    const QString id = newId();
    putTax(store, "tax-rates", companyId,
           {{"id", str(id)}, {"code", code}, {"name", name}, {"rate", rate}, {"country_id", country},
            {"valid_from", "2007-01-01"}, {"valid_to", nullptr}, {"active", active}, {"is_default", isDefault}});
    return id;
}

// Stores a customer and one final invoice to them. The customer is private and has no vat_id, and
// the country is another member state, which is what ossCountryOfSale needs to count the sale as
// OSS.
void seedForeignSale(Store &store, const QString &companyId, const QDate &today, int number, const char *first,
                     const char *last, const char *country, const char *item, double price)
{
    const QString customerId = newId();
    putTax(store, "customers", companyId,
           {{"id", str(customerId)}, {"customer_no", 10100 + number}, {"customer_type", "private"},
            {"first_name", first}, {"last_name", last}, {"country", country}, {"active", true},
            {"document_template_assignments", Json::array()}});
    // The literal holds "no" and "number" side by side, and both must agree: for number 1 that is
    // 901 and a text ending in 000901, padded to six digits.
    Json invoice = {{"id", str(newId())},
                    {"customer_id", str(customerId)},
                    {"buyer_name", str(QStringLiteral("%1 %2").arg(QString::fromUtf8(first), QString::fromUtf8(last)))},
                    {"buyer_country", country},
                    {"status", "final"},
                    {"locked", true},
                    {"currency", "EUR"},
                    {"language", "de-DE"},
                    {"payment_terms_days", 14},
                    {"issued_date", str(today.toString(Qt::ISODate))},
                    {"due_date", str(today.addDays(14).toString(Qt::ISODate))},
                    {"title", "Rechnung"},
                    {"series", "RE"},
                    {"year", today.year()},
                    {"no", 900 + number},
                    {"number", str(QStringLiteral("RE-%1-%2").arg(today.year()).arg(900 + number, 6, 10, QLatin1Char('0')))},
                    {"items", Json::array({{{"name", item}, {"quantity", 1}, {"unit", "Stk"},
                                            {"unit_price_net", price}, {"discount_percent", 0}, {"vat_rate", 20}}})}};
    // The literal has no totals or tax_breakdown, and vatFigures adds up the breakdown, so the
    // totals are computed before the invoice is stored. A price of 240 at 20 percent means 48 tax
    // and 288 gross.
    accounting_store::computeTotals(invoice);
    putTax(store, "invoices", companyId, invoice);
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString company = demo.companyId;
    const QDate today = QDate::currentDate();
    // Rates come before codes, since the codes need the two returned ids. DE19 is the one rate
    // seeded as default, so no flag has to be cleared afterwards.
    const QString de19 = seedRate(store, company, "DE19", "Umsatzsteuer 19 %", 19, 276, true, true);
    const QString de7 = seedRate(store, company, "DE7", "Umsatzsteuer 7 %", 7, 276, true, false);
    seedRate(store, company, "DE0", "Steuerfrei 0 %", 0, 276, false, false);
    seedRate(store, company, "AT20", "Österreich 20 %", 20, 40, true, false);
    seedRate(store, company, "FR20", "Frankreich 20 %", 20, 250, true, false);
    // The account numbers are among those isOutputTaxAccount and isInputTaxAccount know in
    // vat_basis.cpp; postings to a number outside those lists would not reach a VAT return.
    putTax(store, "tax-codes", company,
           {{"code", "USt19"}, {"name", "Umsatzsteuer 19 %"}, {"tax_rate_id", str(de19)},
            {"output_tax_account_no", "1776"}, {"input_tax_account_no", "1576"}, {"active", true}});
    putTax(store, "tax-codes", company,
           {{"code", "USt7"}, {"name", "Umsatzsteuer 7 %"}, {"tax_rate_id", str(de7)},
            {"output_tax_account_no", "1771"}, {"input_tax_account_no", "1571"}, {"active", true}});

    const int lastYear = today.year() - 1;
    for (int quarter = 1; quarter <= 4; ++quarter) {
        // The first month is 3 * quarter - 2, which gives 1, 4, 7 and 10. Three months on and one
        // day back is the last day whatever the month's length: quarter 2 runs from April 1 to
        // June 30.
        const QDate from(lastYear, 3 * quarter - 2, 1);
        putTax(store, "tax-periods", company,
               {{"period_type", "quarterly"}, {"period_year", lastYear}, {"period_no", quarter},
                {"date_from", str(from.toString(Qt::ISODate))},
                {"date_to", str(from.addMonths(3).addDays(-1).toString(Qt::ISODate))}, {"status", "closed"}});
    }

    // Dated today, so they fall into the current month. This seeding writes no ledger lines for
    // them; they appear in the OSS figures, which are read from the invoices.
    seedForeignSale(store, company, today, 1, "Katharina", "Gruber", "AT", "Ersatzteilset Kaffeemaschine", 240);
    seedForeignSale(store, company, today, 2, "Julien", "Moreau", "FR", "Wartungspaket Backofen", 415.5);
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// Initializing this constant registers the module at program start. The lambdas fix what differs
// between routes, the collection and key names or the creating flag, so that one handler can serve
// several of them.
const bool registered = registerDevModule({
    "accounting_taxes",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/tax-rates/list",
         [](const ApiCall &call) { return listActiveOrAll(call, "tax-rates", "tax_rates"); }},
        {"POST", "accounting/tax-rates/create", [](const ApiCall &call) { return saveRate(call, true); }},
        {"PUT", "accounting/tax-rates/update", [](const ApiCall &call) { return saveRate(call, false); }},
        {"POST", "accounting/tax-rates/set-active",
         [](const ApiCall &call) { return setActiveIn(call, "tax-rates", "tax_rate_id", "tax_rate"); }},
        {"POST", "accounting/tax-rates/set-default", &setDefaultRate},
        {"DELETE", "accounting/tax-rates/delete", &deleteRate},
        {"GET", "accounting/tax-codes/list",
         [](const ApiCall &call) { return listActiveOrAll(call, "tax-codes", "tax_codes"); }},
        {"POST", "accounting/tax-codes/create", [](const ApiCall &call) { return saveCode(call, true); }},
        {"PUT", "accounting/tax-codes/update", [](const ApiCall &call) { return saveCode(call, false); }},
        {"POST", "accounting/tax-codes/set-active",
         [](const ApiCall &call) { return setActiveIn(call, "tax-codes", "tax_code_id", "tax_code"); }},
        {"DELETE", "accounting/tax-codes/delete", &deleteCode},
        {"POST", "accounting/tax-periods/create", [](const ApiCall &call) { return savePeriod(call, true); }},
        {"PUT", "accounting/tax-periods/update", [](const ApiCall &call) { return savePeriod(call, false); }},
        {"POST", "accounting/tax-periods/set-status", &setPeriodStatus},
        {"DELETE", "accounting/tax-periods/delete", &deletePeriod},
        {"POST", "accounting/vat-returns/generate", &generate},
        {"POST", "accounting/vat-returns/submit", &submit},
        {"DELETE", "accounting/vat-returns/delete", &deleteReturn},
        {"POST", "accounting/oss/report", &ossReport},
    },
});

} // namespace

} // namespace devserver::accounting_taxes
