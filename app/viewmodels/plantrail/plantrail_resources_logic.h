#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

/// The project resources view's reading of attachment rows, kept apart from its widgets.
namespace palvero::plantrail_resources {

/// What a row shows of one attachment map.
struct Row {
    QString id;
    QString fileName;
    /// "pdf", "image" or "file".
    QString kind;
    QString title;
    QString subtitle;
    QString taskId;
    QString taskName;
    /// File name, task name and task id, lower-cased, for the search.
    QString haystack;
};

Row rowOf(const PlantrailMap &attachment);
/// Keeps the row when the trimmed, lower-cased query is empty or in its file name, task name or
/// task id.
bool matches(const Row &row, const QString &query);
/// Two decimals for MB and GB, one for KB, the point as separator in every language.
QString formatSize(qint64 bytes);
/// A text with a zone designator or an offset is taken in UTC, one without as written.
std::optional<QDateTime> parseDateTime(const Json &value);
/// "yyyy-MM-dd HH:mm" as parsed, without a conversion; "—" for none.
QString formatDateTime(const std::optional<QDateTime> &time);

} // namespace palvero::plantrail_resources
