#pragma once

// Reading the development backend's answers and the amounts pages show, as the walk-throughs
// that check the books do.

#include "tests/e2e/e2e_rig.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace palvero::test {

/// An amount as a page shows it, with either decimal mark.
inline QRegularExpression amount(const char *dotted)
{
    return QRegularExpression(QStringLiteral("(^|[^0-9])") + QString::fromLatin1(dotted).replace(QLatin1Char('.'), QStringLiteral("[.,]"))
                              + QStringLiteral("($|[^0-9])"));
}

/// The text under `key` of a backend record; empty when there is none.
inline QString textOf(const E2eJson &record, const char *key)
{
    return record.is_object() && record.value(key, E2eJson()).is_string()
               ? QString::fromStdString(record[key].get<std::string>())
               : QString();
}

/// The list under `key` of a backend answer; empty when there is none (a failed call).
inline E2eJson listOf(const E2eJson &answer, const char *key)
{
    return answer.is_object() && answer.value(key, E2eJson()).is_array() ? answer[key] : E2eJson::array();
}

/// The first record of `list` whose `key` is `value`; null when there is none.
inline E2eJson recordWhere(const E2eJson &list, const char *key, const QString &value)
{
    for (const E2eJson &record : list)
        if (textOf(record, key) == value)
            return record;
    return nullptr;
}

/// The ids of the records of `list`.
inline QStringList idsOf(const E2eJson &list)
{
    QStringList ids;
    for (const E2eJson &record : list)
        ids << textOf(record, "id");
    return ids;
}

/// The last record of `list` whose id is not among `known`; null when there is none.
inline E2eJson recordNotIn(const E2eJson &list, const QStringList &known)
{
    E2eJson found;
    for (const E2eJson &record : list)
        if (!known.contains(textOf(record, "id")))
            found = record;
    return found;
}

/// The amount under `key` in cents, whether the backend wrote a number or a decimal text.
inline qint64 centsOf(const E2eJson &record, const char *key)
{
    if (!record.is_object() || !record.contains(key))
        return -1;
    const E2eJson &value = record[key];
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                         : value.is_number() ? QString::fromStdString(value.dump())
                                             : QString();
    bool ok = false;
    const double amount = text.toDouble(&ok);
    return ok ? qRound64(amount * 100) : -1;
}

/// Cents as the pages write them: two decimals, a point, no grouping.
inline QString centsText(qint64 cents)
{
    const qint64 whole = qAbs(cents);
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? QStringLiteral("-") : QString()).arg(whole / 100).arg(whole % 100, 2, 10,
                                                                                                          QLatin1Char('0'));
}

/// The cents of the one amount in a text such as "€1234.56" or "Aktiva: 1234.56"; -1 without one.
inline qint64 centsIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("(-?)€?(\\d+)\\.(\\d{2})(?!\\d)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return -1;
    const qint64 cents = match.captured(2).toLongLong() * 100 + match.captured(3).toLongLong();
    return match.captured(1).isEmpty() ? cents : -cents;
}

} // namespace palvero::test
