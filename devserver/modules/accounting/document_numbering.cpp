/*
 * Works out the next number of a sales document and records it. A stored range supplies series,
 * format, padding, start and reset rule, with built-in defaults and the caller's series filling
 * the gaps. The new counter follows the largest of the saved counter, the range's start and the
 * highest counter found in numbers already stored, and is then written back per company, series
 * and year. Reading, searching and writing are separate statements, so they form one step only
 * inside the caller's transaction.
 */
#include "devserver/modules/accounting/document_numbering.h"
#include "devserver/modules/accounting/document_totals.h"

#include "devserver/modules/accounting/document_store.h"
#include "devserver/sql.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace devserver::accounting_numbering {

using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

const QString kNumberingDefaultFormat = QStringLiteral("{SERIES}-{YYYY}-{NNNNNN}");
constexpr qint64 kNumberingDefaultPadding = 6;
// Counters of ranges that never reset are kept under this year.
constexpr qint64 kNumberingNeverYear = 0;

// As it stands this is the range of a type without a stored one; the empty series tells
// nextDocumentNumber to use the caller's.
struct NumberingRange {
    QString series;
    QString format = kNumberingDefaultFormat;
    qint64 padding = kNumberingDefaultPadding;
    qint64 start = 1;
    bool yearly = true;
};

// Accepts only a JSON integer above zero: a missing key, 0, -3 or the text "6" all give the
// fallback.
qint64 numberingWhole(const Json &document, const char *key, qint64 fallback)
{
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number_integer() || it->get<qint64>() <= 0)
        return fallback;
    return it->get<qint64>();
}

std::optional<NumberingRange> storedRange(Database &db, const QString &companyId, const QString &docType)
{
    std::optional<Json> chosen;
    for (const Json &range : DocumentStore(db, QStringLiteral("number-ranges")).list(companyId)) {
        // A range without an "active" key counts as active. One with a blank series is skipped
        // even if it is the default, so a returned range has a series.
        if (textOf(range, "doc_type").trimmed() != docType || !range.value("active", true) ||
            textOf(range, "series").trimmed().isEmpty())
            continue;
        if (range.value("is_default", false)) {
            chosen = range;
            break;
        }
        // The first match is only held back, as a default may still follow in the list.
        if (!chosen)
            chosen = range;
    }
    if (!chosen)
        return std::nullopt;
    NumberingRange range;
    range.series = textOf(*chosen, "series").trimmed();
    const QString format = textOf(*chosen, "format").trimmed();
    if (!format.isEmpty())
        range.format = format;
    range.padding = numberingWhole(*chosen, "padding", kNumberingDefaultPadding);
    range.start = numberingWhole(*chosen, "start_value", 1);
    // Only "never", in whatever case, turns the yearly reset off; a blank or unknown policy keeps
    // it.
    range.yearly = textOf(*chosen, "reset_policy").trimmed().toLower() != QLatin1String("never");
    return range;
}

/// The numbers the company's invoices and sales documents carry.
QSet<QString> numbersInUse(Database &db, const QString &companyId)
{
    QSet<QString> numbers;
    for (const char *collection : {"invoices", "documents"}) {
        // Invoices live in a collection of their own, so both are read for a number taken in
        // either to count.
        for (const Json &document : DocumentStore(db, QString::fromLatin1(collection)).list(companyId)) {
            const QString number = textOf(document, "number");
            if (!number.isEmpty())
                numbers.insert(number);
        }
    }
    return numbers;
}

/// The highest counter among `numbers` that the range's format gives for the series and year; 0 for none.
qint64 highestCounter(const QSet<QString> &numbers, const NumberingRange &range, int year)
{
    static const QRegularExpression counter(QStringLiteral("\\{N+\\}"));
    // The format is escaped as a whole first, so the placeholders must be looked for in their
    // escaped form. For series AN and 2025 the default format matches "AN-2025-000041" and
    // captures 41.
    QString pattern = QRegularExpression::escape(range.format);
    const auto escaped = [](const char *placeholder) { return QRegularExpression::escape(QLatin1String(placeholder)); };
    pattern.replace(escaped("{SERIES}"), QRegularExpression::escape(range.series));
    pattern.replace(escaped("{YYYY}"), QString::number(year));
    pattern.replace(escaped("{YY}"), QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    const QRegularExpressionMatch run = counter.match(range.format);
    if (!run.hasMatch())
        return 0;
    // The width is left open so that numbers written with another padding still count; 18 digits
    // always fit a qint64.
    pattern.replace(QRegularExpression::escape(run.captured(0)), QStringLiteral("([0-9]{1,18})"));
    const QRegularExpression shape(QLatin1Char('^') + pattern + QLatin1Char('$'));
    qint64 highest = 0;
    for (const QString &number : numbers) {
        const QRegularExpressionMatch match = shape.match(number);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toLongLong());
    }
    return highest;
}

} // namespace

QString formatDocumentNumber(const QString &format, const QString &series, int year, qint64 no, int padding)
{
    static const QRegularExpression counter(QStringLiteral("\\{N+\\}"));
    QString number = format;
    number.replace(QLatin1String("{SERIES}"), series);
    number.replace(QLatin1String("{YYYY}"), QString::number(year));
    number.replace(QLatin1String("{YY}"), QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    // The padding sets the width, not the count of N: {NNN} with padding 6 writes 42 as 000042. A
    // longer counter is not cut.
    number.replace(counter, QStringLiteral("%1").arg(no, padding, 10, QLatin1Char('0')));
    return number;
}

DocumentNumber nextDocumentNumber(Database &db, const QString &companyId, const QString &docType,
                                  const QString &fallbackSeries, int year)
{
    NumberingRange range = storedRange(db, companyId, docType).value_or(NumberingRange{});
    if (range.series.isEmpty())
        range.series = fallbackSeries;
    // A range that never resets keeps a single row, so its counter runs on across the years.
    const qint64 counterYear = range.yearly ? qint64(year) : kNumberingNeverYear;
    qint64 last = 0;
    {
        Statement row =
            db.prepare("SELECT last_no FROM accounting_document_ranges WHERE company_id = ? AND series = ? AND year = ?");
        row.bind(1, companyId).bind(2, range.series).bind(3, counterYear);
        if (row.step())
            last = row.integer(0);
    }
    // Numbers given before the counter knew of them (imported, seeded) are never given again.
    const QSet<QString> inUse = numbersInUse(db, companyId);
    // With a saved counter of 7, a start of 100 and 41 as the highest in use, this is max(8, 100,
    // 42) = 100.
    qint64 no = std::max({last + 1, range.start, highestCounter(inUse, range, year) + 1});
    while (inUse.contains(formatDocumentNumber(range.format, range.series, year, no, int(range.padding))))
        ++no;
    // The first number of a series and year creates the row, later ones overwrite it; jumps past
    // imported numbers are saved too.
    db.prepare("INSERT INTO accounting_document_ranges (company_id, series, year, last_no) VALUES (?, ?, ?, ?) "
               "ON CONFLICT (company_id, series, year) DO UPDATE SET last_no = excluded.last_no")
        .bind(1, companyId)
        .bind(2, range.series)
        .bind(3, counterYear)
        .bind(4, no)
        .run();
    return {range.series, no, formatDocumentNumber(range.format, range.series, year, no, int(range.padding))};
}

} // namespace devserver::accounting_numbering
