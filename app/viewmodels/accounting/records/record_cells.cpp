/*
 * Turns JSON values of records into the texts of table cells. The formatters build on each other:
 * a value of an unexpected type falls back to its plain text, and a missing or blank one ends as
 * the shared dash. They take whatever JSON type arrives, so a caller can pass a looked-up field on
 * without testing it first.
 */
#include "viewmodels/accounting/records/record_cells.h"

#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/payment_account.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

namespace palvero {

QString emptyCell()
{
    return QStringLiteral("—");
}

// Returns a reference, either into the object or to a static null that outlives the call. The
// object must therefore live as long as the result is used.
const Json &field(const Json &object, const char *key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString textCell(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return emptyCell();
    const QString text = mervane_shared::textForm(value).trimmed();
    return text.isEmpty() ? emptyCell() : text;
}

QString dateCell(const Json &value)
{
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
    if (text.isEmpty())
        return emptyCell();
    // Matches only an offset at the end of a text with a time part. "2024-03-01T00:30:00+02:00" is
    // 22:30 UTC on the day before and gives "2024-02-29".
    static const QRegularExpression offset(QStringLiteral("T.*[+-]\\d{2}:?\\d{2}$"));
    if (offset.match(text).hasMatch()) {
        const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (at.isValid())
            return at.toUTC().date().toString(Qt::ISODate);
    }
    // Also reached when a text with an offset is no valid date. Without a "T" the whole text is
    // returned.
    return text.section(QLatin1Char('T'), 0, 0);
}

QString numberCell(const Json &value)
{
    if (!value.is_number())
        return textCell(value);
    return QString::fromStdString(value.dump());
}

QString fixedCell(const Json &value, int places)
{
    if (!value.is_number())
        return textCell(value);
    // Integers skip the double, which cannot hold every whole number above 2^53 exactly.
    if (value.is_number_integer())
        return mervane_shared::Decimal(value.get<qint64>()).toFixed(places);
    try {
        return mervane_shared::Decimal::fromDouble(value.get<double>()).toFixed(places);
    } catch (const mervane_shared::DecimalError &) { // beyond any amount a page shows
        return numberCell(value);
    }
}

QString accountNameCell(const QList<Json> &accounts, const Json &id)
{
    const QString wanted = id.is_null() ? QString() : mervane_shared::textForm(id).trimmed();
    if (wanted.isEmpty())
        return emptyCell();
    // Ids are compared as text. Accounts that do not read are passed over.
    for (const Json &account : accounts) {
        const std::optional<mervane_shared::PaymentAccount> read = mervane_shared::PaymentAccount::fromJson(account);
        if (read && read->id == wanted)
            return read->displayName();
    }
    return wanted;
}

} // namespace palvero
