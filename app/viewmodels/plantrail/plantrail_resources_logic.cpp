/*
 * Turns attachment maps into display rows for a resource list and filters those rows by a search
 * query. rowOf does the reading: it picks the kind, title and subtitle, using formatSize and the
 * parseDateTime to formatDateTime chain for the subtitle, and builds the lower-cased haystack.
 * matches then tests a query against that haystack, so rowOf has to run first. The functions keep
 * no state between calls.
 */
#include "viewmodels/plantrail/plantrail_resources_logic.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"

#include <QtCore/QStringList>

namespace palvero::plantrail_resources {

namespace {

QString textOf(const PlantrailMap &map, std::string_view key, std::string_view fallback = {})
{
    // An empty fallback means that the key has no second spelling, so the one-key lookup is used.
    const Json &value = fallback.empty() ? map.value(key) : map.value(key, fallback);
    return value.is_null() ? QString() : mervane_shared::textForm(value);
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QString formatSize(qint64 bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    if (bytes <= 0)
        return QStringLiteral("0 B");
    // The largest unit is tested first: 1536 falls through to KB and gives "1.5 KB", while 1572864
    // gives "1.50 MB".
    if (bytes >= gb)
        return QString::number(double(bytes) / double(gb), 'f', 2) + QStringLiteral(" GB");
    if (bytes >= mb)
        return QString::number(double(bytes) / double(mb), 'f', 2) + QStringLiteral(" MB");
    if (bytes >= kb)
        return QString::number(double(bytes) / double(kb), 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

std::optional<QDateTime> parseDateTime(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = mervane_shared::textForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // A zoned time is shown in UTC; a time without a zone stays as written.
    if (time.timeSpec() != Qt::LocalTime)
        time = time.toUTC();
    return time;
}

QString formatDateTime(const std::optional<QDateTime> &time)
{
    if (!time)
        return QStringLiteral("—");
    // Reads the stored fields directly, so the clock time from parseDateTime is kept.
    // plantrail_page::formatDateTime converts to local time instead.
    const QDate date = time->date();
    const QTime clock = time->time();
    return QString::number(date.year()) + u'-' + twoDigits(date.month()) + u'-' +
           twoDigits(date.day()) + u' ' + twoDigits(clock.hour()) + u':' +
           twoDigits(clock.minute());
}

Row rowOf(const PlantrailMap &attachment)
{
    Row row;
    row.id = attachment.trimmedId();
    row.fileName = textOf(attachment, "filename", "file_name").trimmed();
    const QString contentType = textOf(attachment, "content_type", "mime_type");
    // The PDF test comes first, so an entry that passes both tests, such as type "image/png" with
    // a name ending in ".pdf", becomes "pdf".
    row.kind = plantrail_page::isPdf(contentType, row.fileName)     ? QStringLiteral("pdf")
               : plantrail_page::isImage(contentType, row.fileName) ? QStringLiteral("image")
                                                                     : QStringLiteral("file");
    row.title = row.fileName.isEmpty() ? row.id : row.fileName;
    row.taskId = textOf(attachment, "task_id").trimmed();
    row.taskName = textOf(attachment, "task_name").trimmed();
    bool whole = false;
    // The flag is false for text that is not a whole number, and the size then counts as 0 and
    // shows as "0 B".
    const qint64 size = textOf(attachment, "size_bytes").trimmed().toLongLong(&whole);
    QStringList parts = {formatSize(whole ? size : 0),
                         formatDateTime(parseDateTime(attachment.value("created_at", "createdAt")))};
    if (!row.taskName.isEmpty())
        parts.append(QStringLiteral("Ticket: ") + row.taskName);
    else if (!row.taskId.isEmpty())
        parts.append(QStringLiteral("Ticket: ") + row.taskId);
    row.subtitle = parts.join(QStringLiteral(" • "));
    // A separator no query typed into one line holds, so a match never spans two texts.
    const QChar apart(0x1);
    row.haystack = textOf(attachment, "filename", "file_name").toLower() + apart +
                   textOf(attachment, "task_name").toLower() + apart +
                   textOf(attachment, "task_id").toLower();
    return row;
}

bool matches(const Row &row, const QString &query)
{
    // Lower-cased like the haystack, because contains is case-sensitive by default.
    const QString needle = query.trimmed().toLower();
    return needle.isEmpty() || row.haystack.contains(needle);
}

} // namespace palvero::plantrail_resources
