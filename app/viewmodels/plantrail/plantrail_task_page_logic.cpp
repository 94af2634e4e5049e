/*
 * Holds the text and list rules behind a task page: members, dates, tags, estimates, mentions,
 * attachments and subtask order. Member maps pass through normalisedMembers before they are sorted
 * or offered. A mention goes from mentionQueryAt, which finds the part being typed, to
 * mentionCandidates, mentionToken and insertMention; extractMentionUserIds later reads the
 * finished text back into user ids. Functions that edit text return the new text with a new caret
 * position and leave their input unchanged. Apart from constant patterns, nothing is kept between
 * calls.
 */
#include "viewmodels/plantrail/plantrail_task_page_logic.h"

#include "mervane_shared/models/json_readers.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace palvero::plantrail_page {

namespace {

QString textOf(const PlantrailMap &map, std::string_view key, std::string_view fallback)
{
    const Json &value = map.value(key, fallback);
    return value.is_null() ? QString() : mervane_shared::textForm(value).trimmed();
}

// The second key is tried when the first lookup gives blank text, not just when it gives null, so
// a "user_id" of spaces still falls through to "id".
QString textOf(const PlantrailMap &map, std::string_view key, std::string_view fallback,
               std::string_view second)
{
    const QString first = textOf(map, key, fallback);
    return first.isEmpty() ? textOf(map, second, second) : first;
}

QString sortKey(const Member &member)
{
    // The names are joined without a space, so Ann Berg sorts as "annberg".
    return (member.firstname + member.lastname).toLower();
}

// Lower-casing has to come before the removal, because the pattern keeps nothing but a-z and 0-9.
// Other letters are dropped, not transliterated: "Jörg-Max" becomes "jrgmax".
QString lettersAndDigits(QString text)
{
    static const QRegularExpression kOther(QStringLiteral("[^a-z0-9]+"));
    return text.trimmed().toLower().remove(kOther);
}

} // namespace

QString Member::name() const
{
    QStringList parts;
    if (!firstname.isEmpty())
        parts << firstname;
    if (!lastname.isEmpty())
        parts << lastname;
    return parts.join(QLatin1Char(' '));
}

QList<Member> normalisedMembers(const PlantrailMaps &members)
{
    QList<Member> result;
    for (const PlantrailMap &map : members) {
        Member member{textOf(map, "user_id", "id_users", "id"), textOf(map, "email", "user_email"),
                      textOf(map, "firstname", "user_firstname"),
                      textOf(map, "lastname", "user_lastname")};
        // Members without an id are dropped here, so callers can compare ids without meeting an
        // empty one.
        if (!member.id.isEmpty())
            result.append(member);
    }
    return result;
}

void sortByName(QList<Member> &members)
{
    // The stable sort leaves members with equal names in the order they came in.
    std::stable_sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
        return sortKey(a) < sortKey(b);
    });
}

// Lists the space's members and adds the user from the details' "assigned_to_user" when that user
// is not among them, so an assignee from outside the space can still be shown.
QList<Member> assigneeList(const PlantrailMaps &spaceMembers,
                           const std::optional<PlantrailMap> &details)
{
    QList<Member> members = normalisedMembers(spaceMembers);
    if (details) {
        const Json &outside = details->value("assigned_to_user");
        if (outside.is_object()) {
            const PlantrailMap user(outside);
            Member member{textOf(user, "id", "id"), textOf(user, "email", "email"),
                          textOf(user, "firstname", "firstname"),
                          textOf(user, "lastname", "lastname")};
            const bool known = std::any_of(members.cbegin(), members.cend(),
                                           [&](const Member &m) { return m.id == member.id; });
            if (!member.id.isEmpty() && !known)
                members.append(member);
        }
    }
    // Sorting comes after the possible append, so the added user lands in name order and not at
    // the end.
    sortByName(members);
    return members;
}

// Keeps the time as parsed, without a zone conversion; formatDateTime does that when the text is
// made.
std::optional<QDateTime> tryParseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

QString formatDateTime(const std::optional<QDateTime> &value)
{
    if (!value)
        return {};
    // A time parsed with a zone moves to the local clock here, while one without a zone is already
    // local and stays the same.
    return value->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString columnName(const QString &columnId, const PlantrailMaps &columns,
                   const QString &unassignedLabel)
{
    const QString id = columnId.trimmed();
    // A blank id counts as unassigned, just like kUnassignedColumn.
    if (id.isEmpty() || id == kUnassignedColumn)
        return unassignedLabel;
    for (const PlantrailMap &column : columns) {
        if (column.trimmedId() == id) {
            const QString name = column.text("name").trimmed();
            return name.isEmpty() ? id : name;
        }
    }
    // An id that no column carries is shown itself, as is the id of a column with a blank name.
    return id;
}

// A negative base, meaning no selection, puts the caret at the end. With length 5, both -1 and 9
// give 5.
int caretOf(int selectionBase, int length)
{
    if (selectionBase < 0)
        return length;
    return std::clamp(selectionBase, 0, length);
}

QString tagToken(const QString &text, int caret)
{
    const QString before = text.left(caret);
    // Without a comma lastIndexOf returns -1, and adding 1 starts at the beginning. In "red, blue"
    // with the caret at 7 the token is "bl".
    return before.mid(before.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
}

// Replaces the comma-separated piece around the caret with the chosen tag. "red, bl, green" with
// caret 7 and "blue" has start 5 and end 7, and gives "red, blue, green" with caret 9. As the last
// piece, "red, bl" becomes "red, blue, " with caret 11, ready for the next tag.
std::optional<TextEdit> insertTagSuggestion(const QString &text, int caret, const QString &name)
{
    const QString tag = name.trimmed();
    if (tag.isEmpty())
        return std::nullopt;
    caret = caretOf(caret, int(text.size()));
    int start = int(text.left(caret).lastIndexOf(QLatin1Char(','))) + 1;
    // Skipping the spaces after the comma leaves them outside the replaced range.
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    int end = int(text.indexOf(QLatin1Char(','), caret));
    if (end < 0)
        end = int(text.size());
    static const QRegularExpression kCommaRun(QStringLiteral(",\\s*"));
    const QString rest = text.mid(end);
    QString result = text.left(start) + tag + rest;
    // Evens out the spacing after commas in the whole text, not just around the new tag.
    result.replace(kCommaRun, QStringLiteral(", "));
    // A blank rest means the tag is the last one, so a separator is added and the caret goes to
    // the end.
    if (rest.trimmed().isEmpty()) {
        QString stripped = result;
        while (!stripped.isEmpty() && stripped.back().isSpace())
            stripped.chop(1);
        if (!stripped.endsWith(QLatin1Char(',')))
            result = stripped + QStringLiteral(", ");
        if (!result.endsWith(QLatin1Char(' ')))
            result += QLatin1Char(' ');
        return TextEdit{result, int(result.size())};
    }
    return TextEdit{result, std::min(start + int(tag.size()), int(result.size()))};
}

NumberRule estimateRule()
{
    // Hours of work: "," read as ".", none below zero, and no more than a task could plausibly
    // take (a hundred thousand hours is fifty working years of one person).
    return NumberRule::shortest().notNegative().atMost(kEstimateMaxHours);
}

EstimateInput parseEstimate(const QString &text)
{
    const NumberReading read = readNumber(text, estimateRule());
    // Empty input is told apart from faulty input: it returns a default EstimateInput, while
    // unreadable or out-of-range text returns false and no value.
    if (read.fault == NumberFault::empty)
        return {};
    if (!read.ok())
        return {false, std::nullopt};
    return {true, read.value};
}

// Blank pieces vanish but duplicates stay: "a,, b, a" gives "a", "b" and "a".
QStringList parseTags(const QString &text)
{
    QStringList tags;
    for (const QString &piece : text.trimmed().split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            tags << tag;
    }
    return tags;
}

// extractMentionUserIds and mentionSpans share this pattern, so they agree on what a mention is.
// At least two characters must follow the "@". The returned reference stays valid because the
// pattern is static.
const QRegularExpression &mentionPattern()
{
    static const QRegularExpression kPattern(QStringLiteral("@([A-Za-z0-9_.-]{2,})"));
    return kPattern;
}

QString mentionToken(const Json &member)
{
    const PlantrailMap map(member);
    const QString first = lettersAndDigits(textOf(map, "firstname", "user_firstname"));
    const QString last = lettersAndDigits(textOf(map, "lastname", "user_lastname"));
    // Both names must still have characters after the reduction; otherwise the email is used if it
    // has at least two characters, and "user" if not. Ann Berg gives "ann.berg".
    if (!first.isEmpty() && !last.isEmpty())
        return first + QLatin1Char('.') + last;
    const QString email = textOf(map, "email", "user_email").toLower();
    if (email.size() >= 2)
        return email;
    return QStringLiteral("user");
}

QString mentionToken(const Member &member)
{
    // Goes through the Json overload under the same keys, so both overloads follow one rule.
    return mentionToken(Json{{"firstname", member.firstname.toStdString()},
                             {"lastname", member.lastname.toStdString()},
                             {"email", member.email.toStdString()}});
}

std::optional<MentionQuery> mentionQueryAt(const QString &text, int caret)
{
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    // "\z", not "$": "$" also matches before a final newline, which would keep the query open
    // after Enter and let the chosen name replace the newline.
    static const QRegularExpression kTyping(QStringLiteral("@([A-Za-z0-9_.-]{0,32})\\z"));
    // Looks at the text before the caret alone. "Hi @An" with caret 6 gives the query "an" from 3
    // to 6. A bare "@" gives an empty query, which mentionCandidates takes as a match for each
    // member, and more than 32 characters after the "@" give no query.
    const QRegularExpressionMatch match = kTyping.match(text.left(caret));
    if (!match.hasMatch())
        return std::nullopt;
    return MentionQuery{match.captured(1).trimmed().toLower(), int(match.capturedStart(0)), caret};
}

QList<Member> mentionCandidates(const PlantrailMaps &spaceMembers, const QString &query)
{
    const QString q = query.trimmed().toLower();
    QList<Member> members = normalisedMembers(spaceMembers);
    // Sorting precedes the limit of eight, so the cut keeps the first matches by name.
    sortByName(members);
    QList<Member> result;
    for (const Member &member : std::as_const(members)) {
        const bool matches = q.isEmpty() || member.email.toLower().contains(q) ||
                             member.firstname.toLower().contains(q) ||
                             member.lastname.toLower().contains(q) ||
                             mentionToken(member).contains(q);
        if (matches)
            result.append(member);
        if (result.size() == 8)
            break;
    }
    return result;
}

std::optional<TextEdit> insertMention(const QString &text, int start, int end,
                                      const QString &token)
{
    if (start < 0 || end < start || end > text.size())
        return std::nullopt;
    // The trailing space ends the mention, so mentionQueryAt finds no open query at the new caret.
    // Replacing 3 to 6 in "Hi @An" with "ann.berg" gives "Hi @ann.berg " and caret 13.
    const QString inserted = QLatin1Char('@') + token + QLatin1Char(' ');
    return TextEdit{text.left(start) + inserted + text.mid(end), start + int(inserted.size())};
}

// Collects the ids of members whose token, first name, last name or email starts with a mentioned
// text. One mention can name several people: "@an" picks both Ann and Andrew. Ids come out once
// each, ordered by mention and then by member.
QStringList extractMentionUserIds(const QString &text, const PlantrailMaps &spaceMembers)
{
    QStringList tokens;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString token = it.next().captured(1).trimmed().toLower();
        if (!tokens.contains(token))
            tokens << token;
    }
    QStringList ids;
    for (const QString &token : std::as_const(tokens)) {
        for (const PlantrailMap &map : spaceMembers) {
            const QString id = textOf(map, "user_id", "id_users", "id");
            if (id.isEmpty())
                continue;
            const QString email = textOf(map, "email", "user_email").toLower();
            const QString first = textOf(map, "firstname", "user_firstname").toLower();
            const QString last = textOf(map, "lastname", "user_lastname").toLower();
            const QString mention = mentionToken(map.json());
            const bool named = mention.startsWith(token) || first.startsWith(token) ||
                               last.startsWith(token) || email.startsWith(token);
            if (named && !ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

QList<QPair<int, int>> mentionSpans(const QString &text)
{
    QList<QPair<int, int>> spans;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Each pair is a start and a length, with the "@" included: "Hi @ann.berg" gives 3 and 9.
        spans.append({int(match.capturedStart(0)), int(match.capturedLength(0))});
    }
    return spans;
}

bool isPdf(const QString &contentType, const QString &fileName)
{
    // Either sign is enough, so a PDF sent with a general content type is still recognised by its
    // ending.
    return contentType.trimmed().toLower() == QLatin1String("application/pdf") ||
           fileName.toLower().endsWith(QLatin1String(".pdf"));
}

bool isImage(const QString &contentType, const QString &fileName)
{
    if (contentType.trimmed().toLower().startsWith(QLatin1String("image/")))
        return true;
    static const char *const kEndings[] = {".png", ".jpg", ".jpeg", ".gif",
                                           ".webp", ".bmp", ".tif", ".tiff"};
    const QString lower = fileName.toLower();
    return std::any_of(std::begin(kEndings), std::end(kEndings),
                       [&](const char *ending) { return lower.endsWith(QLatin1String(ending)); });
}

QString formatSize(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 B");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

qint64 sizeOf(const PlantrailMap &attachment)
{
    const Json &value = attachment.value("size_bytes");
    // An integer is taken directly; other values go through text, so the string "2048" also
    // counts. Text that is not a whole number gives 0.
    if (value.is_number_integer())
        return value.get<qint64>();
    bool ok = false;
    const QString text = value.is_null() ? QStringLiteral("0") : mervane_shared::textForm(value);
    const qint64 size = text.trimmed().toLongLong(&ok);
    return ok ? size : 0;
}

QString attachmentFileName(const PlantrailMap &attachment)
{
    const Json &value = attachment.value("filename", "file_name");
    // The word "file" stands in for a null value alone; a blank name comes back as an empty
    // string.
    return value.is_null() ? QStringLiteral("file") : mervane_shared::textForm(value).trimmed();
}

std::optional<QString> attachmentContentType(const PlantrailMap &attachment)
{
    const Json &value = attachment.value("content_type", "mime_type");
    if (value.is_null())
        return std::nullopt;
    return mervane_shared::textForm(value);
}

QString downloadExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // Takes what follows the last dot: "a.tar.GZ" gives "gz", and a name ending in a dot gives an
    // empty text.
    return fileName.mid(dot + 1).toLower().trimmed();
}

// Shows the held subtasks in a pending order as long as the two fit. With a, b and c held, the
// order c, a, b is applied, while c, a or an order naming an unknown id returns the held list
// unchanged.
Subtasks effectiveSubtasks(const Subtasks &held, const std::optional<QStringList> &pendingOrder)
{
    if (!pendingOrder || pendingOrder->isEmpty())
        return held;
    QHash<QString, mervane_shared::PlantrailTaskSubtask> byId;
    for (const auto &subtask : held)
        byId.insert(subtask.id, subtask);
    if (byId.size() != pendingOrder->size())
        return held;
    Subtasks ordered;
    for (const QString &id : *pendingOrder) {
        const auto it = byId.constFind(id);
        if (it == byId.cend())
            return held;
        ordered.append(*it);
    }
    return ordered;
}

std::optional<QStringList> reorderedIds(const Subtasks &shown, int oldIndex, int newIndex)
{
    const int length = int(shown.size());
    if (oldIndex < 0 || oldIndex >= length)
        return std::nullopt;
    // newIndex counts positions before the item is taken out, so moving down needs one less. With
    // a, b, c, moving 0 to 3 becomes 2 and gives b, c, a; moving 0 to 1 becomes 0, which is no
    // move.
    if (oldIndex < newIndex)
        --newIndex;
    // Checked after the adjustment, because QList::move needs both indexes inside the list.
    if (newIndex < 0 || newIndex >= length || newIndex == oldIndex)
        return std::nullopt;
    QStringList ids;
    for (const auto &subtask : shown)
        ids << subtask.id;
    ids.move(oldIndex, newIndex);
    return ids;
}

} // namespace palvero::plantrail_page
