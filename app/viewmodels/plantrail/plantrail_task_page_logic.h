#pragma once

#include "api/plantrail/plantrail_map.h"
#include "mervane_shared/models/plantrail_task_subtask.h"
#include "toolkit/number_rule.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

/// The task page's text and list arithmetic, kept apart from its widgets so it is tested alone.
namespace palvero::plantrail_page {

inline const QString kUnassignedColumn = QStringLiteral("__unassigned__");

/// A space member (or an outside assignee) with the four texts trimmed.
struct Member {
    QString id;
    QString email;
    QString firstname;
    QString lastname;

    /// First and last name, the non-empty ones joined by a blank.
    QString name() const;
};

/// The members with an id, read with their fallback keys.
QList<Member> normalisedMembers(const PlantrailMaps &members);
/// Ascending by the lower-cased first name followed by the last name.
void sortByName(QList<Member> &members);
/// The members, plus the details' outside assignee from "assigned_to_user", sorted by name.
QList<Member> assigneeList(const PlantrailMaps &spaceMembers,
                           const std::optional<PlantrailMap> &details);

std::optional<QDateTime> tryParseDate(const QString &text);
/// "yyyy-MM-dd HH:mm" in local time; "" for none.
QString formatDateTime(const std::optional<QDateTime> &value);
/// The column's name, the id itself when unknown, `unassignedLabel` for none.
QString columnName(const QString &columnId, const PlantrailMaps &columns,
                   const QString &unassignedLabel);

/// The caret from a selection's base: the text's end when negative, else clamped to the text.
int caretOf(int selectionBase, int length);
/// The tag being typed before the caret: what follows the last ",", trimmed.
QString tagToken(const QString &text, int caret);

struct TextEdit {
    QString text;
    int caret = 0;
};
/// The field after putting `name` in place of the tag at the caret; none for a blank name.
std::optional<TextEdit> insertTagSuggestion(const QString &text, int caret, const QString &name);

/// The most hours an estimate takes.
inline constexpr double kEstimateMaxHours = 100000;
/// How the estimate field writes and reads its hours.
NumberRule estimateRule();
/// The estimate field: none for empty, a number by `estimateRule`, or a refusal.
struct EstimateInput {
    bool valid = true;
    std::optional<double> hours;
};
EstimateInput parseEstimate(const QString &text);
/// Split at ",", trimmed, empty pieces dropped, order and repeats kept.
QStringList parseTags(const QString &text);

// --- mentions -------------------------------------------------------------------------------

/// "@" followed by at least two mention characters.
const QRegularExpression &mentionPattern();
/// The token a member is mentioned by: "first.last" of letters and digits, else the e-mail,
/// else "user". Works on raw and normalised members.
QString mentionToken(const Json &member);
QString mentionToken(const Member &member);

struct MentionQuery {
    QString query;
    int start = 0;
    int end = 0;
};
/// The mention typed right before the caret ("@" and up to 32 characters), none without one.
std::optional<MentionQuery> mentionQueryAt(const QString &text, int caret);
/// At most eight members in name order that the query names.
QList<Member> mentionCandidates(const PlantrailMaps &spaceMembers, const QString &query);
/// The text with the query from start to end replaced by "@token "; none when the span is off.
std::optional<TextEdit> insertMention(const QString &text, int start, int end,
                                      const QString &token);
/// The ids of the members the text's mentions name, each once, in the order found.
QStringList extractMentionUserIds(const QString &text, const PlantrailMaps &spaceMembers);
/// The [start, length) spans of the mentions to highlight.
QList<QPair<int, int>> mentionSpans(const QString &text);

// --- attachments ----------------------------------------------------------------------------

bool isPdf(const QString &contentType, const QString &fileName);
bool isImage(const QString &contentType, const QString &fileName);
QString formatSize(qint64 bytes);
/// "size_bytes" as a whole number; a text is parsed, anything else gives 0.
qint64 sizeOf(const PlantrailMap &attachment);
QString attachmentFileName(const PlantrailMap &attachment);
std::optional<QString> attachmentContentType(const PlantrailMap &attachment);
/// The lower-cased part after the last "." of a download's name; empty without a dot.
QString downloadExtension(const QString &fileName);

// --- subtasks -------------------------------------------------------------------------------

using Subtasks = QList<mervane_shared::PlantrailTaskSubtask>;
/// The held list in the pending order while one is set and names exactly the held subtasks.
Subtasks effectiveSubtasks(const Subtasks &held, const std::optional<QStringList> &pendingOrder);
/// The ids after a drag from `oldIndex` to `newIndex` (counted with the row still in place);
/// none when the drag changes nothing.
std::optional<QStringList> reorderedIds(const Subtasks &shown, int oldIndex, int newIndex);

} // namespace palvero::plantrail_page
