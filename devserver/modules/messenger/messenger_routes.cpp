// Conversations, messages and attachments of the messenger.
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <chrono>

namespace devserver::messenger {

namespace {

// The limit counts decoded bytes, 26,214,400 of them; uploadAttachment compares it after Base64
// decoding, so the request text itself may be about a third longer.
constexpr qint64 kMaxAttachmentBytes = 25 * 1024 * 1024;
constexpr int kDefaultPage = 30;
// A larger limit in the query is cut down to this value by listMessages, not refused.
constexpr int kMaxPage = 100;

// Runs harmlessly on a database that already has the tables, since each statement carries IF NOT
// EXISTS. A message has two orders: seq, which AUTOINCREMENT never hands out twice, carries the
// read marks in last_read_seq, while created_us carries the paging. The created_at text is derived
// from created_us and must be written together with it. The composite key of the participants is
// what lets newConversation ignore a user named twice.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS messenger_conversations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  type TEXT NOT NULL,
  title TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS messenger_participants (
  conversation_id TEXT NOT NULL REFERENCES messenger_conversations(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  last_read_seq INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (conversation_id, user_id)
);
CREATE TABLE IF NOT EXISTS messenger_messages (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  conversation_id TEXT NOT NULL REFERENCES messenger_conversations(id),
  from_user_id TEXT NOT NULL REFERENCES users(id),
  body TEXT NOT NULL,
  body_json TEXT,
  attachments_json TEXT NOT NULL,
  created_us INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS messenger_messages_by_time ON messenger_messages (conversation_id, created_us);
CREATE TABLE IF NOT EXISTS messenger_attachments (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES messenger_conversations(id),
  uploaded_by TEXT NOT NULL REFERENCES users(id),
  filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  bytes_base64 TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql");
}

// --- times ---------------------------------------------------------------------------------

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Splits the value into whole seconds and a remainder that is padded to six digits, so
// 1'000'000'000'000'042 becomes 2001-09-09T01:46:40.000042Z. Without the padding the fraction
// would read as .42. No microsecond is lost, so parseMicros turns the text back into the same
// number, which paging with "before" depends on. The split expects times from 1970 on; a negative
// remainder would put a minus sign into the fraction.
QString microsText(qint64 micros)
{
    const QDateTime second = QDateTime::fromMSecsSinceEpoch((micros / 1'000'000) * 1000, Qt::UTC);
    return second.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
        + QStringLiteral("%1").arg(micros % 1'000'000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

// ISO-8601 with up to six fraction digits; no zone reads as UTC.
std::optional<qint64> parseMicros(const QString &text)
{
    // The pattern checks the shape only and is compiled once, on the first call. A seventh
    // fraction digit or an offset without a colon makes the whole text fail.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,6}))?(Z|[+-]\\d{2}:\\d{2})?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Catches what the pattern lets through, such as month 13. The fraction and the zone are left
    // out here and added by hand below, because QDateTime holds milliseconds only.
    QDateTime base = QDateTime::fromString(match.captured(1), Qt::ISODate);
    if (!base.isValid())
        return std::nullopt;
    // Text without a zone is parsed as local time. This keeps the clock reading and declares it
    // UTC; without it the result would shift with the time zone of the machine.
    base.setTimeSpec(Qt::UTC);
    qint64 micros = base.toMSecsSinceEpoch() * 1000;
    // Fills up on the right, because the digits are a fraction: "5" becomes 500000 microseconds,
    // half a second, and not 5.
    if (const QString fraction = match.captured(2); !fraction.isEmpty())
        micros += fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
    const QString zone = match.captured(3);
    // Six characters means a form like +02:00; "Z" and a missing zone are shorter and need no
    // correction. The offset is taken away for a plus sign: +02:00 gives 120 minutes or
    // 7'200'000'000 microseconds, so 12:00:00+02:00 is stored as 10:00:00 UTC.
    if (zone.size() == 6) {
        const qint64 offset = (zone.mid(1, 2).toLongLong() * 60 + zone.mid(4, 2).toLongLong()) * 60'000'000;
        micros += zone.startsWith(QLatin1Char('+')) ? -offset : offset;
    }
    return micros;
}

// --- rows ----------------------------------------------------------------------------------

struct Conversation {
    QString id;
    QString companyId;
    // This module writes "dm" or "group"; code that tests the type compares with "dm" and treats
    // everything else as a group.
    QString type;
    // Empty for a direct conversation, whose title is worked out for each reader from the name of
    // the other participant.
    std::optional<QString> title;
    // Set at creation and then overwritten by insertMessage with the time of the newest message,
    // which is what sorts the conversation list.
    QString updatedAt;
};

// Looks up by id alone and checks no rights. Routes acting for a caller go through
// requireParticipant instead.
std::optional<Conversation> conversation(Database &db, const QString &id)
{
    auto row = db.prepare("SELECT id, company_id, type, title, updated_at FROM messenger_conversations WHERE id = ?");
    row.bind(1, id);
    if (!row.step())
        return std::nullopt;
    return Conversation{row.text(0), row.text(1), row.text(2), row.optionalText(3), row.text(4)};
}

bool isParticipant(Database &db, const QString &conversationId, const QString &userId)
{
    auto row = db.prepare("SELECT 1 FROM messenger_participants WHERE conversation_id = ? AND user_id = ?");
    row.bind(1, conversationId).bind(2, userId);
    return row.step();
}

// Sorting by rowid returns the users in the order in which newConversation inserted them, so the
// user who opened a conversation comes first.
QStringList participantsOf(Database &db, const QString &conversationId)
{
    auto row = db.prepare("SELECT user_id FROM messenger_participants WHERE conversation_id = ? ORDER BY rowid");
    row.bind(1, conversationId);
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    return ids;
}

// Joins first and last name and trims, so a user with only one of the two gets no stray space.
// With both blank the email address stands in, and an unknown user id yields an empty string
// instead of an error.
QString displayName(Store &store, const QString &userId)
{
    const auto user = store.user(userId);
    if (!user)
        return {};
    const QString name = (user->firstname + QLatin1Char(' ') + user->lastname).trimmed();
    return name.isEmpty() ? user->email : name;
}

// The caller's conversation in the company: 403 for no member, 404 for no participant.
Conversation requireParticipant(const ApiCall &call, const QString &companyId, const QString &conversationId)
{
    // Must come before the lookup: someone outside the company gets the same refusal whether or
    // not the conversation exists.
    requireMembership(call.store, call.callerId, companyId);
    const auto found = conversation(call.store.db(), conversationId);
    // A missing conversation, one of another company and one the caller does not take part in all
    // give the same answer, so a member cannot find out which ids exist. The test for a result has
    // to stay first, because the other two read from it.
    if (!found || found->companyId != companyId || !isParticipant(call.store.db(), found->id, call.callerId))
        throw ApiFailure(404, "Conversation not found");
    return *found;
}

// Writes several rows without opening a transaction of its own. The routes wrap the call in one,
// so that a failure halfway leaves no conversation without its participants. Participants start
// with last_read_seq 0, the column's default, which lies below every message.
QString newConversation(Database &db, const QString &companyId, const QString &type, const std::optional<QString> &title,
                        const QStringList &userIds)
{
    const QString id = newId();
    db.prepare("INSERT INTO messenger_conversations (id, company_id, type, title, updated_at) VALUES (?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, companyId)
        .bind(3, type)
        .bind(4, title)
        .bind(5, nowText())
        .run();
    // OR IGNORE drops a user who appears twice in the list, where a plain INSERT would fail on the
    // primary key.
    for (const QString &user : userIds)
        db.prepare("INSERT OR IGNORE INTO messenger_participants (conversation_id, user_id) VALUES (?, ?)")
            .bind(1, id)
            .bind(2, user)
            .run();
    return id;
}

// Reads the columns by position, so the row must come from a SELECT with kMessageColumns. The
// sender's name is looked up at each call and not stored with the message, so a changed name also
// shows on old messages.
Json messageJson(Store &store, const Statement &row)
{
    // seq, id, conversation_id, from_user_id, body, body_json, attachments_json, created_at
    const std::optional<QString> bodyJson = row.optionalText(5);
    // Parsing runs with exceptions turned off: broken text gives a discarded value, which is no
    // array and therefore ends up as an empty list below. One damaged row thus cannot make a whole
    // page of messages fail.
    Json attachments = Json::parse(row.text(6).toStdString(), nullptr, false);
    return {{"id", str(row.text(1))},
            {"conversation_id", str(row.text(2))},
            {"from_user_id", str(row.text(3))},
            {"sender_name", str(displayName(store, row.text(3)))},
            {"body", str(row.text(4))},
            {"body_json", bodyJson ? parseStoredObject(bodyJson->toUtf8()) : Json()},
            {"attachments", attachments.is_array() ? attachments : Json::array()},
            {"created_at", str(row.text(7))}};
}

// The order is a contract with messageJson, which reads column 4 as the body and column 7 as the
// time. A new column belongs at the end, or the indexes there must change too.
constexpr const char *kMessageColumns =
    "seq, id, conversation_id, from_user_id, body, body_json, attachments_json, created_at";

// Stores a message a microsecond after the newest one at the latest, so that times never repeat.
Json insertMessage(Store &store, const QString &conversationId, const QString &fromUserId, const QString &body,
                   const std::optional<Json> &bodyJson, const Json &attachments, std::optional<qint64> at = std::nullopt)
{
    // Several statements depend on each other here, and no transaction is opened; sendMessage
    // supplies one. The sender should be a participant, otherwise the update of the read mark
    // matches no row.
    Database &db = store.db();
    // Takes the newest time over all conversations, not just this one, and 0 for an empty table.
    auto newest = db.prepare("SELECT COALESCE(MAX(created_us), 0) FROM messenger_messages");
    newest.step();
    // A requested time is kept only if it is later than everything stored. With 1000 as the newest
    // time, 5000 stays 5000, but 900 becomes 1001. The same step covers a system clock that was
    // set back. Distinct times matter because listMessages pages with a strict "earlier than",
    // which would skip a second message with the same time at a page border.
    const qint64 micros = std::max(at.value_or(nowMicros()), newest.integer(0) + 1);
    const QString id = newId();
    db.prepare("INSERT INTO messenger_messages (id, conversation_id, from_user_id, body, body_json, attachments_json, "
               "created_us, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, conversationId)
        .bind(3, fromUserId)
        .bind(4, body)
        .bind(5, bodyJson ? std::optional<QString>(QString::fromStdString(bodyJson->dump())) : std::nullopt)
        .bind(6, QString::fromStdString(attachments.dump()))
        .bind(7, micros)
        .bind(8, microsText(micros))
        .run();
    // Uses the same text as the message's created_at, so sorting conversations by updated_at means
    // sorting by their newest message.
    db.prepare("UPDATE messenger_conversations SET updated_at = ? WHERE id = ?")
        .bind(1, microsText(micros))
        .bind(2, conversationId)
        .run();
    // The sender has read what he wrote.
    auto seq = db.prepare("SELECT seq FROM messenger_messages WHERE id = ?");
    // SQLite assigns seq during the insert, so it has to be read back through the unique id.
    seq.bind(1, id);
    seq.step();
    const qint64 sequence = seq.integer(0);
    // MAX with two arguments picks the larger value within the row, so the mark can only move
    // forward. Moving it to the sender's own message also marks everything earlier in the
    // conversation as read for him.
    db.prepare("UPDATE messenger_participants SET last_read_seq = MAX(last_read_seq, ?) WHERE conversation_id = ? AND user_id = ?")
        .bind(1, sequence)
        .bind(2, conversationId)
        .bind(3, fromUserId)
        .run();
    // The answer is built from the stored row, so a freshly sent message has exactly the form that
    // listMessages returns later.
    auto row = db.prepare((QByteArray("SELECT ") + kMessageColumns + " FROM messenger_messages WHERE id = ?").constData());
    row.bind(1, id);
    row.step();
    return messageJson(store, row);
}

// Upload answers, stored messages and demo data share this one form. Messages keep a copy of it in
// attachments_json, so a change here affects new messages but not those already stored.
Json attachmentJson(const QString &id, const QString &filename, const QString &mimeType, qint64 size)
{
    return {{"id", str(id)}, {"filename", str(filename)}, {"mime_type", str(mimeType)}, {"size", size}};
}

// Checks neither size nor type; uploadAttachment does that beforehand. The size column holds the
// decoded byte count, not the length of the Base64 text beside it.
QString storeAttachment(Database &db, const QString &conversationId, const QString &uploader, const QString &filename,
                        const QString &mimeType, const QByteArray &bytes)
{
    const QString id = newId();
    db.prepare("INSERT INTO messenger_attachments (id, conversation_id, uploaded_by, filename, mime_type, size, "
               "bytes_base64, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, conversationId)
        .bind(3, uploader)
        .bind(4, filename)
        .bind(5, mimeType)
        .bind(6, qint64(bytes.size()))
        .bind(7, QString::fromLatin1(bytes.toBase64()))
        .bind(8, nowText())
        .run();
    return id;
}

// --- routes --------------------------------------------------------------------------------

Json listConversations(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    Database &db = call.store.db();
    // The join on the caller's own participant row does two jobs: it limits the list to
    // conversations he takes part in, and it brings along his last_read_seq for the unread count.
    auto row = db.prepare("SELECT c.id, c.type, c.title, c.updated_at, p.last_read_seq FROM messenger_conversations c "
                          "JOIN messenger_participants p ON p.conversation_id = c.id AND p.user_id = ? "
                          "WHERE c.company_id = ? ORDER BY c.updated_at DESC");
    row.bind(1, call.callerId).bind(2, companyId);
    Json conversations = Json::array();
    while (row.step()) {
        const QString id = row.text(0);
        const QString type = row.text(1);
        // Counts messages after the read mark that others wrote. With a mark of 5 and messages 6
        // from a colleague, 7 from the caller and 8 from a colleague, the result would be 2.
        auto unread = db.prepare("SELECT COUNT(*) FROM messenger_messages WHERE conversation_id = ? AND seq > ? "
                                 "AND from_user_id <> ?");
        unread.bind(1, id).bind(2, row.integer(4)).bind(3, call.callerId);
        unread.step();
        Json json = {{"id", str(id)}, {"type", str(type)}};
        // Both participants share one stored conversation, so the title depends on who asks: each
        // sees the name of the other.
        if (type == QLatin1String("dm")) {
            QString other;
            for (const QString &user : participantsOf(db, id))
                if (user != call.callerId)
                    other = user;
            json["other_user_id"] = str(other);
            json["title"] = str(displayName(call.store, other));
        } else {
            // The key is present for groups as well, with null, so that entries have the same keys
            // whatever their type.
            json["other_user_id"] = nullptr;
            json["title"] = textOrNull(row.optionalText(2));
        }
        json["unread_count"] = unread.integer(0);
        json["updated_at"] = str(row.text(3));
        conversations.push_back(std::move(json));
    }
    return {{"conversations", std::move(conversations)}};
}

Json listMessages(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const Conversation found = requireParticipant(call, companyId, call.requiredQuery("conversation_id"));
    int limit = kDefaultPage;
    // A missing or empty limit leaves the default of 30. "500" is lowered to 100, while "0", "-3"
    // and "abc" are refused.
    if (const QString given = call.query("limit"); !given.isEmpty()) {
        bool ok = false;
        limit = given.toInt(&ok);
        if (!ok || limit < 1)
            badRequest("limit", "must be a positive whole number");
        limit = std::min(limit, kMaxPage);
    }
    // The largest possible value stands for "no bound", so the same query serves the first page
    // and all later ones.
    qint64 before = std::numeric_limits<qint64>::max();
    if (const QString given = call.query("before"); !given.isEmpty()) {
        const auto parsed = parseMicros(given);
        if (!parsed)
            badRequest("before", "must be an ISO-8601 time");
        // Relies on badRequest not returning; otherwise an empty optional would be read here.
        before = *parsed;
    }
    // Returns the newest messages first. To get the next page, a client passes the created_at of
    // the last message it received as "before"; the strict comparison then leaves that message
    // out.
    auto row = call.store.db().prepare(
        (QByteArray("SELECT ") + kMessageColumns
         + " FROM messenger_messages WHERE conversation_id = ? AND created_us < ? ORDER BY created_us DESC, seq DESC LIMIT ?")
            .constData());
    row.bind(1, found.id).bind(2, before).bind(3, qint64(limit));
    Json messages = Json::array();
    while (row.step())
        messages.push_back(messageJson(call.store, row));
    return {{"messages", std::move(messages)}};
}

Json listParticipants(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const Conversation found = requireParticipant(call, companyId, call.requiredQuery("conversation_id"));
    Json participants = Json::array();
    // Users the store no longer finds are left out instead of failing the whole list.
    for (const QString &userId : participantsOf(call.store.db(), found.id))
        if (const auto user = call.store.user(userId))
            participants.push_back({{"id", str(user->id)},
                                    {"firstname", str(user->firstname)},
                                    {"lastname", str(user->lastname)},
                                    {"email", str(user->email)}});
    return {{"participants", std::move(participants)}};
}

Json markRead(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const Conversation found = requireParticipant(call, companyId, requiredText(call.body, "conversation_id"));
    Database &db = call.store.db();
    qint64 seq = 0;
    // With a message id the caller has read up to that message; without one, up to the newest in
    // the conversation.
    if (const auto last = optionalText(call.body, "last_message_id")) {
        // The conversation is part of the condition because seq runs across all conversations. The
        // id of a newer message from elsewhere would otherwise push the mark past messages the
        // caller has not seen.
        auto row = db.prepare("SELECT seq FROM messenger_messages WHERE id = ? AND conversation_id = ?");
        row.bind(1, *last).bind(2, found.id);
        if (!row.step())
            throw ApiFailure(404, "Message not found");
        seq = row.integer(0);
    } else {
        // A conversation without messages yields 0, which leaves the mark as it is.
        auto row = db.prepare("SELECT COALESCE(MAX(seq), 0) FROM messenger_messages WHERE conversation_id = ?");
        row.bind(1, found.id);
        row.step();
        seq = row.integer(0);
    }
    // A late request for an older message cannot make read messages unread again: MAX(9, 4) stays
    // 9.
    db.prepare("UPDATE messenger_participants SET last_read_seq = MAX(last_read_seq, ?) WHERE conversation_id = ? AND user_id = ?")
        .bind(1, seq)
        .bind(2, found.id)
        .bind(3, call.callerId)
        .run();
    return {{"ok", true}};
}

Json openDm(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString other = requiredText(call.body, "other_user_id");
    requireMembership(call.store, call.callerId, companyId);
    if (other == call.callerId)
        badRequest("other_user_id", "must name another member");
    // The other user must belong to the same company, not merely exist.
    if (!call.store.roleIn(other, companyId))
        throw ApiFailure(404, "User not found in this company");
    Database &db = call.store.db();
    // Joins the participants twice, once for each user, so the conversation is found no matter
    // which of the two opened it. This makes the route repeatable: a second call returns the
    // existing id instead of a second conversation.
    auto existing = db.prepare("SELECT c.id FROM messenger_conversations c "
                               "JOIN messenger_participants a ON a.conversation_id = c.id AND a.user_id = ? "
                               "JOIN messenger_participants b ON b.conversation_id = c.id AND b.user_id = ? "
                               "WHERE c.company_id = ? AND c.type = 'dm'");
    existing.bind(1, call.callerId).bind(2, other).bind(3, companyId);
    if (existing.step())
        return {{"conversation_id", str(existing.text(0))}};
    QString id;
    db.transaction([&] { id = newConversation(db, companyId, QStringLiteral("dm"), std::nullopt, {call.callerId, other}); });
    return {{"conversation_id", str(id)}};
}

Json createGroup(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    // Trimmed before the blank check, so a title made of spaces is refused, and the stored title
    // has no outer spaces.
    const QString title = requiredText(call.body, "title").trimmed();
    requireMembership(call.store, call.callerId, companyId);
    if (title.isEmpty())
        badRequest("title", "must not be blank");
    const auto ids = call.body.find("participant_user_ids");
    if (ids == call.body.end() || !ids->is_array())
        badRequest("participant_user_ids", "must be a list of user ids");
    // The caller is always a member and comes first, even if the request does not name him. An
    // empty list is accepted and gives a group with him alone.
    QStringList members{call.callerId};
    for (const Json &id : *ids) {
        if (!id.is_string())
            badRequest("participant_user_ids", "must be a list of user ids");
        const QString user = QString::fromStdString(id.get<std::string>()).trimmed();
        // All ids are checked before anything is written, so a single wrong one refuses the whole
        // request and leaves no half-filled group.
        if (!call.store.roleIn(user, companyId))
            badRequest("participant_user_ids", "must name members of the company");
        if (!members.contains(user))
            members.append(user);
    }
    Database &db = call.store.db();
    QString id;
    db.transaction([&] { id = newConversation(db, companyId, QStringLiteral("group"), title, members); });
    return {{"conversation_id", str(id)}};
}

Json uploadAttachment(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    // An attachment belongs to a conversation from the start, even before a message uses it;
    // sendMessage later accepts it only there.
    const Conversation found = requireParticipant(call, companyId, requiredText(call.body, "conversation_id"));
    const QString filename = requiredText(call.body, "filename").trimmed();
    const QString contentType = mimeType(call.body, "content_type", QString());
    const QByteArray encoded = requiredText(call.body, "bytes_base64").toLatin1();
    if (filename.isEmpty())
        badRequest("filename", "must not be blank");
    // With this option a foreign character makes decoding fail. By default Qt would skip it and
    // return damaged content without notice.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        badRequest("bytes_base64", "must be Base64");
    // Exactly 25 MiB still passes. The check needs the decoded size, so it can only come after
    // decoding.
    if (decoded.decoded.size() > kMaxAttachmentBytes)
        throw ApiFailure(413, "Attachments may not exceed 25 MiB");
    const QString mimeType = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    const QString id = storeAttachment(call.store.db(), found.id, call.callerId, filename, mimeType, decoded.decoded);
    return {{"attachment", attachmentJson(id, filename, mimeType, decoded.decoded.size())}};
}

Json sendMessage(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const Conversation found = requireParticipant(call, companyId, requiredText(call.body, "conversation_id"));
    const QString body = optionalText(call.body, "body").value_or(QString());
    std::optional<Json> bodyJson;
    // A missing body_json and an explicit null count as the same: no structured body.
    if (const auto it = call.body.find("body_json"); it != call.body.end() && !it->is_null()) {
        if (!it->is_object())
            badRequest("body_json", "must be an object");
        bodyJson = *it;
    }
    // The stored records, not what the client says about them.
    Json attachments = Json::array();
    if (const auto it = call.body.find("attachments"); it != call.body.end() && !it->is_null()) {
        if (!it->is_array())
            badRequest("attachments", "must be a list");
        for (const Json &given : *it) {
            // An entry that is no object, or has no id, is looked up with an empty id and so ends
            // in the same refusal as an unknown one.
            const QString id = given.is_object() ? optionalText(given, "id").value_or(QString()) : QString();
            // Matching the conversation as well stops a caller from attaching a file uploaded to
            // some other conversation. Name, type and size then come from the table.
            auto row = call.store.db().prepare(
                "SELECT id, filename, mime_type, size FROM messenger_attachments WHERE id = ? AND conversation_id = ?");
            row.bind(1, id).bind(2, found.id);
            if (!row.step())
                badRequest("attachments", "must be attachments uploaded to this conversation");
            attachments.push_back(attachmentJson(row.text(0), row.text(1), row.text(2), row.integer(3)));
        }
    }
    // Any one of text, attachment or structured body is enough; text of spaces alone counts as
    // none.
    if (body.trimmed().isEmpty() && attachments.empty() && !bodyJson)
        badRequest("body", "must not be blank without attachments");

    Json message;
    // Keeps the message, the conversation's time and the sender's read mark together. Events go
    // out only after this has finished, so nobody is told of a message that was rolled back.
    call.store.db().transaction([&] { message = insertMessage(call.store, found.id, call.callerId, body, bodyJson, attachments); });

    // Without an event channel the message is still stored and returned, and recipients see it
    // when they next load the list.
    if (call.events) {
        const bool direct = found.type == QLatin1String("dm");
        const QString senderName = displayName(call.store, call.callerId);
        for (const QString &recipient : participantsOf(call.store.db(), found.id)) {
            if (recipient == call.callerId)
                continue;
            // Written from the recipient's point of view: in a direct conversation the other user
            // and the title are the sender. For a group other_user_id is an empty string here,
            // while listConversations gives null.
            const Json payload = {{"company_id", str(found.companyId)},
                                  {"conversation_id", str(found.id)},
                                  {"other_user_id", direct ? str(call.callerId) : std::string()},
                                  {"message", message},
                                  {"conversation_type", str(found.type)},
                                  {"conversation_title", direct ? str(senderName) : str(found.title.value_or(QString()))},
                                  {"sender_name", str(senderName)}};
            call.events->push(recipient, {{"request_id", "messenger.message.new"}, {"payload", payload}});
        }
    }
    // The move has to wait until after the loop, which copies the message into the payload of each
    // recipient.
    return {{"message", std::move(message)}};
}

// Only letters, digits and a few marks survive in the plain name; the extended one keeps it all.
QByteArray plainFileName(const QString &name)
{
    // Keeps printable ASCII, spaces included, except for the double quote, backslash and
    // semicolon, which have meaning in the header. Each other UTF-16 unit becomes one underscore,
    // line breaks too, so the name cannot end the header line early. "Maß;1.png" turns into
    // "Ma__1.png".
    QByteArray plain;
    for (const QChar c : name)
        plain += (c.unicode() < 0x80 && c.isPrint() && c != QLatin1Char('"') && c != QLatin1Char('\\')
                  && c != QLatin1Char(';'))
                     ? char(c.unicode())
                     : '_';
    return plain;
}

ApiAnswer downloadAttachment(const ApiCall &call)
{
    // The path holds only the attachment id, so the join supplies the company and conversation
    // needed for the access check.
    auto row = call.store.db().prepare("SELECT a.filename, a.mime_type, a.bytes_base64, c.company_id, c.id "
                                       "FROM messenger_attachments a JOIN messenger_conversations c ON c.id = a.conversation_id "
                                       "WHERE a.id = ?");
    row.bind(1, call.pathParam);
    // The row must be fetched first, since the other two tests read its columns. A caller who has
    // left the company is turned away even if his participant row still exists, and every case
    // gives the same 404.
    if (!row.step() || !call.store.roleIn(call.callerId, row.text(3))
        || !isParticipant(call.store.db(), row.text(4), call.callerId))
        throw ApiFailure(404, "Attachment not found");
    const QString filename = row.text(0);
    ApiAnswer answer;
    answer.raw = QByteArray::fromBase64(row.text(2).toLatin1());
    // Sends the name twice: the reduced form for clients that know only filename, and filename*
    // with percent-encoded UTF-8, which carries umlauts intact.
    answer.headers = {{"Content-Type", contentTypeHeader(row.text(1))},
                      {"Content-Disposition", "attachment; filename=\"" + plainFileName(filename)
                                                  + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(filename)}};
    return answer;
}

// --- demo data -----------------------------------------------------------------------------

// A one-page PDF with a line of text; the offsets of its objects are counted as it is built.
QByteArray demoPdf()
{
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td (Angebot Kueche Schulz) Tj ET";
    // An object's number is its position in this list plus one, and references such as "4 0 R" are
    // written out by hand. Reordering or inserting entries means changing those references too.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number. The first
        // offset is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list: five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes long, as readers jump to them by calculation: ten
    // digits, padded with zeros, plus ten more characters including the space before the line
    // break.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A small colour gradient, 32 by 24 pixels.
QByteArray demoPng()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAACAAAAAYCAIAAAAUMWhjAAAFiUlEQVR42g3NocqzUACA4f9yvrKyYllZsaysWA6IgiIckAmKcEAU"
        "HMIBUXAIB2SCb1lZWVmxWLyxf88NPP/+BAfBUWAJToKzwBZcBFeBIxACTxAKpOAmyARKUAruAi3oBA+BETwFCF6Ct+Aj+ApWwSbY"
        "Bf/+XA4uRxfL5eRydrFdLi5XF8dFuHguoYt0ublkLsqldLm7aJfO5eFiXJ4uuLxc3i4fl6/L6rK57O4v8Dn4HH0sn5PP2cf2ufhc"
        "fRwf4eP5hD7S5+aT+Sif0ufuo306n4eP8Xn64PPyeft8fL4+q8/ms/u/IOAQcAywAk4B5wA74BJwDXACRIAXEAbIgFtAFqACyoB7"
        "gA7oAh4BJuAZQMAr4B3wCfgGrAFbwB78gohDxDHCijhFnCPsiEvENcKJEBFeRBghI24RWYSKKCPuETqii3hEmIhnBBGviHfEJ+Ib"
        "sUZsEXv0CyQHyVFiSU6Ss8SWXCRXiSMREk8SSqTkJskkSlJK7hIt6SQPiZE8JUhekrfkI/lKVskm2eUviDnEHGOsmFPMOcaOucRc"
        "Y5wYEePFhDEy5haTxaiYMuYeo2O6mEeMiXnGEPOKecd8Yr4xa8wWs8e/IOGQcEywEk4J5wQ74ZJwTXASRIKXECbIhFtClqASyoR7"
        "gk7oEh4JJuGZQMIr4Z3wSfgmrAlbwp78gpRDyjHFSjmlnFPslEvKNcVJESleSpgiU24pWYpKKVPuKTqlS3mkmJRnCimvlHfKJ+Wb"
        "sqZsKXv6C3IOOcccK+eUc86xcy451xwnR+R4OWGOzLnlZDkqp8y55+icLueRY3KeOeS8ct45n5xvzpqz5ez5L1AcFEeFpTgpzgpb"
        "cVFcFY5CKDxFqJCKmyJTKEWpuCu0olM8FEbxVKB4Kd6Kj+KrWBWbYle/oOBQcCywCk4F5wK74FJwLXAKRIFXEBbIgltBVqAKyoJ7"
        "gS7oCh4FpuBZQMGr4F3wKfgWrAVbwV78gopDxbHCqjhVnCvsikvFtcKpEBVeRVghK24VWYWqKCvuFbqiq3hUmIpnBRWvinfFp+Jb"
        "sVZsFXv1C2oONccaq+ZUc66xay411xqnRtR4NWGNrLnVZDWqpqy51+iaruZRY2qeNdS8at41n5pvzVqz1ez1L2g4NBwbrIZTw7nB"
        "brg0XBucBtHgNYQNsuHWkDWohrLh3qAbuoZHg2l4NtDwang3fBq+DWvD1rA3v0Bz0Bw1luakOWtszUVz1TgaofE0oUZqbppMozSl"
        "5q7Rmk7z0BjNU4PmpXlrPpqvZtVsml3/gpZDy7HFajm1nFvslkvLtcVpES1eS9giW24tWYtqKVvuLbqla3m0mJZnCy2vlnfLp+Xb"
        "srZsLXv7C3oOPcceq+fUc+6xey491x6nR/R4PWGP7Ln1ZD2qp+y59+ierufRY3qePfS8et49n55vz9qz9ez9Lxg4DBwHrIHTwHnA"
        "HrgMXAecATHgDYQDcuA2kA2ogXLgPqAHuoHHgBl4DjDwGngPfAa+A+vANrAPv2DkMHIcsUZOI+cRe+Qych1xRsSINxKOyJHbSDai"
        "RsqR+4ge6UYeI2bkOcLIa+Q98hn5jqwj28g+/gLDwXA0WIaT4WywDRfD1eAYhMEzhAZpuBkygzKUhrtBGzrDw2AMTwOGl+Ft+Bi+"
        "htWwGXbzCyYOE8cJa+I0cZ6wJy4T1wlnQkx4E+GEnLhNZBNqopy4T+iJbuIxYSaeE0y8Jt4Tn4nvxDqxTezTL5g5zBxnrJnTzHnG"
        "nrnMXGecGTHjzYQzcuY2k82omXLmPqNnupnHjJl5zjDzmnnPfGa+M+vMNrPPv2DhsHBcsBZOC+cFe+GycF1wFsSCtxAuyIXbQrag"
        "FsqF+4Je6BYeC2bhucDCa+G98Fn4LqwL28K+8B/k77Y9CENVWQAAAABJRU5ErkJggg==");
}

void seed(Store &store, const DemoCompany &demo)
{
    Database &db = store.db();
    // Starts 90 minutes back, so that the latest demo message, at minute 40, still lies 50 minutes
    // in the past and newly sent ones sort after it.
    const qint64 start = nowMicros() - qint64(90) * 60 * 1'000'000;
    auto minutes = [start](int m) { return start + qint64(m) * 60 * 1'000'000; };

    // Anna writes to Miriam; Miriam has not read it yet.
    const QString dm = newConversation(db, demo.companyId, QStringLiteral("dm"), std::nullopt, {demo.ownerId, demo.firstMemberId});
    // The demo messages must be inserted in rising order of time, across both conversations,
    // because insertMessage would move an earlier one to just after the newest.
    insertMessage(store, dm, demo.firstMemberId, QStringLiteral("Hallo Miriam, die Rechnung für Schulz ist raus."),
                  std::nullopt, Json::array(), minutes(10));
    insertMessage(store, dm, demo.firstMemberId, QStringLiteral("Kannst du bitte noch kurz über das Angebot schauen?"),
                  std::nullopt, Json::array(), minutes(11));

    const QString team = newConversation(db, demo.companyId, QStringLiteral("group"), QStringLiteral("Werkstatt-Team"),
                                         {demo.ownerId, demo.firstMemberId, demo.secondMemberId});
    // The file is stored first, since the message needs its id. The name and type given here must
    // match those in the message, which holds its own copy of them.
    const QString photo = storeAttachment(db, team, demo.secondMemberId, QStringLiteral("aufmass_kueche.png"),
                                          QStringLiteral("image/png"), demoPng());
    insertMessage(store, team, demo.secondMemberId, QStringLiteral("Foto vom Aufmaß bei Schulz"), std::nullopt,
                  Json::array({attachmentJson(photo, QStringLiteral("aufmass_kueche.png"), QStringLiteral("image/png"),
                                              demoPng().size())}),
                  minutes(20));
    const QByteArray pdf = demoPdf();
    const QString offer = storeAttachment(db, team, demo.firstMemberId, QStringLiteral("angebot_schulz.pdf"),
                                          QStringLiteral("application/pdf"), pdf);
    insertMessage(store, team, demo.firstMemberId, QStringLiteral("Das Angebot als PDF"), std::nullopt,
                  Json::array({attachmentJson(offer, QStringLiteral("angebot_schulz.pdf"), QStringLiteral("application/pdf"),
                                              pdf.size())}),
                  minutes(30));
    const Json link = {{"type", "palvero_link"},
                       {"v", 1},
                       {"label", "Aktivität → Kalender"},
                       {"location", "/activity/appointments"},
                       {"href", "https://app.palvero.example/activity/appointments"}};
    // The link object goes into body_json, while the body repeats its label as plain text.
    insertMessage(store, team, demo.ownerId, QStringLiteral("Aktivität → Kalender"), link, Json::array(), minutes(40));
    // Everybody has seen the team's messages; only Anna's two lines wait for Miriam.
    db.prepare("UPDATE messenger_participants SET last_read_seq = (SELECT MAX(seq) FROM messenger_messages "
               "WHERE conversation_id = ?) WHERE conversation_id = ?")
        .bind(1, team)
        .bind(2, team)
        .run();
}

// The constant exists for the call's side effect: it runs during static initialisation and hands
// over the schema, the demo data and the routes. The download route has no JSON handler but one
// that returns an ApiAnswer, because it sends raw bytes with its own headers; the part of the path
// at the asterisk is the attachment id it reads from pathParam.
const bool registered = registerDevModule({
    "messenger",
    &createSchema,
    &seed,
    {
        {"GET", "messenger/conversations/list", &listConversations},
        {"GET", "messenger/messages/list", &listMessages},
        {"GET", "messenger/conversations/participants/list", &listParticipants},
        {"PUT", "messenger/conversations/mark-read", &markRead},
        {"POST", "messenger/dm/open", &openDm},
        {"POST", "messenger/groups/create", &createGroup},
        {"POST", "messenger/attachments/upload", &uploadAttachment},
        {"POST", "messenger/messages/send", &sendMessage},
        {"GET", "messenger/attachments/*/download", nullptr, &downloadAttachment},
    },
});

} // namespace

} // namespace devserver::messenger
