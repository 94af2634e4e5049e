/*
 * Holds the checks that request handlers share: reading query and body values, judging fields by
 * their name, and testing a caller's role. A failed check throws ApiFailure, with 400 for bad
 * input and 403 for a missing right, so a handler can use the returned value without testing it
 * again. The field rules all start from `ruleOf`, which maps a key to a rule. Incoming bodies are
 * tested for type and range and refused on the first breach, while stored records are tested for
 * type only and lose the offending fields.
 */
#include "devserver/api_kit.h"

#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace devserver {

QString ApiCall::query(const char *key) const
{
    return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

QString ApiCall::requiredQuery(const char *key) const
{
    const QString value = query(key);
    // A key without a value, as in "?company_id=", is refused just like a missing key.
    if (value.isEmpty())
        badRequest(key, "must be given in the query");
    return value;
}

void badRequest(const char *key, const char *what)
{
    // The key is put in quotes before the text, giving for example: "name" must be a text. Callers
    // go on to dereference iterators after their checks, so this must never return.
    throw ApiFailure(400, std::string("\"") + key + "\" " + what);
}

Json errorBody(const std::string &message)
{
    return {{"error", message}};
}

std::string str(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const std::optional<QString> &text)
{
    // Only a missing value becomes null; an empty text stays an empty JSON string.
    return text ? Json(str(*text)) : Json(nullptr);
}

QString requiredText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // The type test must precede `get_ref`, which throws on a value that is not a string. Text is
    // not trimmed, so a single space counts as non-empty.
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        badRequest(key, "must be a non-empty text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badRequest(key, "must be a text");
    // An empty text comes back as an empty string, not as none; callers that treat both alike must
    // test for it, as `mimeType` does.
    return QString::fromStdString(it->get<std::string>());
}

bool flag(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return false;
    // There is no conversion: 1 and "true" are refused, not read as true.
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

QString timestamp(const Json &body, const char *key)
{
    const QString text = requiredText(body, key);
    if (!QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        badRequest(key, "must be an ISO-8601 timestamp");
    // The text is returned as it was sent; the parsed date serves only as the check.
    return text;
}

bool isMimeType(const QString &text)
{
    // Built once and reused. "text/plain; charset=utf-8" matches, while "text" fails for lack of a
    // subtype. Inside a quoted parameter value, a quote or backslash must itself follow a
    // backslash.
    static const QRegularExpression grammar(QStringLiteral(
        R"(^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+)"
        R"((?:[ \t]*;[ \t]*[A-Za-z0-9!#$&^_.+-]+=(?:[A-Za-z0-9!#$&^_.+-]+|"(?:[\x20\x21\x23-\x5B\x5D-\x7E]|\\[\x20-\x7E])*"))*$)"));
    return text.size() <= 255 && grammar.match(text).hasMatch();
}

QString mimeType(const Json &body, const char *key, const QString &fallback)
{
    const QString text = optionalText(body, key).value_or(QString());
    if (text.isEmpty())
        return fallback;
    // `fallback` is returned above without this check, so the caller must pass a value fit for
    // use.
    if (!isMimeType(text))
        badRequest(key, "must be a MIME type such as \"image/png\"");
    return text;
}

QByteArray contentTypeHeader(const QString &stored, const QByteArray &fallback)
{
    // The grammar admits ASCII characters only, so the conversion to Latin-1 loses nothing.
    return isMimeType(stored) ? stored.toLatin1() : fallback;
}

namespace {

enum class FieldRule { None, Flag, Date, Amount, NonNegative, Quantity, Percent, Days, Text };

bool endsWith(const std::string &text, const char *suffix)
{
    const std::string tail(suffix);
    // The size test keeps the unsigned subtraction from wrapping when the key is shorter than the
    // suffix, as with "id" and "_id".
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool oneOf(const std::string &key, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (key == name)
            return true;
    return false;
}

// The first matching test wins, so the order matters. "fee_amount" is listed among the
// non-negative keys ahead of the "_amount" suffix test, which would otherwise allow it to be
// negative. "discount_amount" reaches that suffix test and may be negative. Keys that match
// nothing get None and accept any value.
FieldRule ruleOf(const std::string &key)
{
    if (oneOf(key, {"active", "is_default", "is_done", "locked", "enabled", "has_storno", "is_configured"}))
        return FieldRule::Flag;
    if (endsWith(key, "_date"))
        return FieldRule::Date;
    // Prices, costs, fees and hours.
    if (oneOf(key, {"unit_price", "unit_price_net", "unit_price_gross", "acquisition_cost", "salvage_value",
                    "residual_value", "fee_amount", "min_quantity", "estimate_hours", "monthly_work_hours"}))
        return FieldRule::NonNegative;
    if (key == "quantity")
        return FieldRule::Quantity;
    if (oneOf(key, {"vat_rate", "rate", "discount_percent"}))
        return FieldRule::Percent;
    // Signed: a bank line or a ledger balance may be negative.
    if (oneOf(key, {"amount", "debit", "credit"}) || endsWith(key, "_amount"))
        return FieldRule::Amount;
    if (key == "days_net" || key == "discount_days" || key == "payment_terms_days")
        return FieldRule::Days;
    // Ids are texts; the country is the one numbered by ISO 3166.
    if (endsWith(key, "_id") && key != "country_id")
        return FieldRule::Text;
    if (oneOf(key, {"name", "email", "phone", "note", "description", "title", "subject", "company_name",
                    "first_name", "last_name", "vat_id", "tax_number", "doc_type", "language"}))
        return FieldRule::Text;
    return FieldRule::None;
}

bool isFiniteNumber(const Json &value)
{
    // The bound is exclusive: 999999999999 passes and 1000000000000 does not. Sign is left to
    // `fitsFieldRange`.
    return value.is_number() && std::isfinite(value.get<double>()) && std::fabs(value.get<double>()) < 1e12;
}

// Arrays use up a level as well as objects. In {"items":[{"quantity":2}]} the body is level 0, the
// array 1 and the line object 2.
constexpr int kFieldRuleDepth = 4;

template <typename Visit>
void eachField(const Json &value, int depth, const Visit &visit)
{
    if (depth > kFieldRuleDepth)
        return;
    if (value.is_object()) {
        for (const auto &[key, inner] : value.items()) {
            // The field itself is visited before its contents, so a container is judged under its
            // own key first.
            visit(key, inner);
            eachField(inner, depth + 1, visit);
        }
    } else if (value.is_array()) {
        for (const Json &inner : value)
            eachField(inner, depth + 1, visit);
    }
}

} // namespace

bool fitsFieldType(const std::string &key, const Json &value)
{
    const FieldRule rule = ruleOf(key);
    // None stands for "not set", but a flag is true or false.
    if (value.is_null())
        return rule != FieldRule::Flag;
    switch (rule) {
    case FieldRule::None:
        return true;
    case FieldRule::Flag:
        return value.is_boolean();
    case FieldRule::Text:
        return value.is_string();
    case FieldRule::Date: {
        if (!value.is_string())
            return false;
        const QString text = QString::fromStdString(value.get<std::string>());
        if (text.isEmpty())
            return true;
        // Ten characters are a plain date; a longer text needs "T" or a space right after them.
        // Only those ten are parsed, so "2024-02-30" fails because the day does not exist.
        const bool shaped = text.size() == 10 || (text.size() > 10 && (text[10] == QLatin1Char('T') || text[10] == QLatin1Char(' ')));
        return shaped && QDate::fromString(text.left(10), Qt::ISODate).isValid();
    }
    case FieldRule::Amount:
    case FieldRule::NonNegative:
    case FieldRule::Quantity:
    case FieldRule::Percent:
        return isFiniteNumber(value);
    case FieldRule::Days:
        // A number written as 30.0 is stored as floating point and is refused, though 30 passes.
        return value.is_number_integer() && value.get<qint64>() >= 0 && value.get<qint64>() <= 36500;
    }
    return true;
}

namespace {

// Ranges hold for what is sent, not for what is stored: a reversal the server wrote may carry a
// negative quantity that no client may send.
bool fitsFieldRange(const std::string &key, const Json &value)
{
    // A null that passed the type check gets through here too, as it has no range to keep.
    if (!value.is_number())
        return true;
    const double number = value.get<double>();
    switch (ruleOf(key)) {
    case FieldRule::NonNegative:
        return number >= 0;
    case FieldRule::Quantity:
        // Signed, as a storno negates the lines it cancels; a line of nothing is no line.
        return number != 0;
    case FieldRule::Percent:
        return number >= 0 && number <= 100;
    default:
        return true;
    }
}

} // namespace

void requireFieldTypes(const Json &body)
{
    eachField(body, 0, [](const std::string &key, const Json &value) {
        // Both checks must pass. A quantity of 0 is a finite number and keeps its type rule, but
        // fails the range rule and is answered with the quantity message.
        if (fitsFieldType(key, value) && fitsFieldRange(key, value))
            return;
        // The cases need no break because `badRequest` does not return. The default serves Days,
        // since a key without a rule cannot fail either check.
        switch (ruleOf(key)) {
        case FieldRule::Flag:
            badRequest(key.c_str(), "must be true or false");
        case FieldRule::Text:
            badRequest(key.c_str(), "must be a text");
        case FieldRule::Date:
            badRequest(key.c_str(), "must be a date (YYYY-MM-DD)");
        case FieldRule::Amount:
            badRequest(key.c_str(), "must be a number below 10^12 in size");
        case FieldRule::NonNegative:
            badRequest(key.c_str(), "must be a number from 0 and below 10^12");
        case FieldRule::Quantity:
            badRequest(key.c_str(), "must be a number other than 0, below 10^12 in size");
        case FieldRule::Percent:
            badRequest(key.c_str(), "must be a number from 0 to 100");
        default:
            badRequest(key.c_str(), "must be a whole number of days from 0 to 36500");
        }
    });
}

void dropMistypedFields(Json &record)
{
    if (!record.is_object())
        return;
    for (auto it = record.begin(); it != record.end();) {
        if (!fitsFieldType(it.key(), it.value())) {
            // `erase` returns the next element, so the loop must not advance again or it would
            // skip a field.
            it = record.erase(it);
            continue;
        }
        if (it->is_object())
            dropMistypedFields(*it);
        else if (it->is_array())
            for (Json &inner : *it)
                dropMistypedFields(inner);
        ++it;
    }
}

void requireAtLeast(const Json &record, const char *key, double min, bool above)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return;
    const double value = it->get<double>();
    // The negated comparisons make a NaN fail as well. With a minimum of 0, the value 0 passes
    // unless `above` is set.
    if (above ? !(value > min) : !(value >= min))
        badRequest(key, above ? "must be more than zero" : "must not be negative");
}

bool has(const Json &body, const char *key)
{
    return body.is_object() && body.contains(key);
}

Json parseStoredObject(const QByteArray &text)
{
    // The last argument turns parse exceptions off; broken text gives a discarded value, which is
    // no object and so ends as {}.
    Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

QString requireMembership(Store &store, const QString &callerId, const QString &companyId)
{
    const auto role = store.roleIn(callerId, companyId);
    if (!role)
        throw ApiFailure(403, "Not a member of this company");
    return *role;
}

bool isManagerRole(const QString &role)
{
    // The comparison is exact and case-sensitive; an unknown or empty role has no manager rights.
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

QString requireManager(Store &store, const QString &callerId, const QString &companyId)
{
    // Membership is tested first, so an outsider gets the membership message and not the one about
    // roles.
    const QString role = requireMembership(store, callerId, companyId);
    if (!isManagerRole(role))
        throw ApiFailure(403, "Only owners and admins may do this");
    return role;
}

void requireRightOver(Store &store, const QString &callerId, const QString &companyId, const QString &userId)
{
    const QString role = requireMembership(store, callerId, companyId);
    // This follows the membership check, so even changes to one's own entries require belonging to
    // the company.
    if (userId == callerId)
        return;
    if (!isManagerRole(role))
        throw ApiFailure(403, "Not allowed to change the entries of other users");
    // Being a manager counts only within this company, so the target user must belong to it too.
    if (!store.roleIn(userId, companyId))
        throw ApiFailure(403, "The user is not a member of this company");
}

} // namespace devserver
