#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace palvero {

class Api;

/// An attachment as downloaded: the body, the file name from the reply's disposition and the
/// reply's content type.
struct DownloadedFile {
    QByteArray bytes;
    QString fileName;
    QString contentType;
};

/**
 * The messenger calls of the backend: conversations, messages, groups, direct conversations
 * and attachments. A handle on the engine's `Api`, cheap to copy.
 *
 * Only status 200 succeeds; any other status, and JSON of another shape than expected, gives the
 * empty value of the operation. A 200 whose body is no JSON at all raises `ReplyDecodeError`
 * (the mark-read success aside), as `ApiError` (no reply at all) reaches the caller.
 * Conversations, messages, participants and attachments travel as JSON objects as the server
 * sent them.
 */
class MessengerApi final {
public:
    /// Messages per page, always sent.
    static constexpr int kPageLimit = 30;

    explicit MessengerApi(Api &api) : _api(&api) {}

    /// GET "messenger/conversations/list": the object elements of "conversations".
    QCoro::Task<QList<Json>> listConversations(QString companyId) const;
    /// The same, but none when the reply is no list of conversations (another status than 200,
    /// a body that is no JSON object, "conversations" of another kind), so that a screen can
    /// tell a failed load from a company without conversations.
    QCoro::Task<std::optional<QList<Json>>> loadConversations(QString companyId) const;
    /// GET "messenger/messages/list", newest first; "before" only when given, with its
    /// microseconds and its "Z" when it is UTC.
    QCoro::Task<QList<Json>> listMessages(QString companyId, QString conversationId,
                                          std::optional<mervane_shared::Timestamp> before = std::nullopt) const;
    /// GET "messenger/conversations/participants/list": the object elements of "participants".
    QCoro::Task<QList<Json>> listConversationParticipants(QString companyId, QString conversationId) const;
    /// PUT "messenger/conversations/mark-read". On 200: "ok" being true, or true when the body is
    /// no JSON object; false for any other status.
    QCoro::Task<bool> markRead(QString companyId, QString conversationId,
                               std::optional<QString> lastMessageId = std::nullopt) const;
    /// POST "messenger/groups/create": the new conversation's id ("" when the reply has none).
    QCoro::Task<std::optional<QString>> createGroup(QString companyId, QStringList participantUserIds,
                                                    QString title) const;
    /// POST "messenger/dm/open": the direct conversation with that user ("" when the reply has none).
    QCoro::Task<std::optional<QString>> openDm(QString companyId, QString otherUserId) const;
    /// POST "messenger/messages/send": the stored message. "body_json" only when given,
    /// "attachments" only when not empty.
    QCoro::Task<std::optional<Json>> sendMessage(QString companyId, QString conversationId, QString text,
                                                 std::optional<Json> bodyJson = std::nullopt,
                                                 QList<Json> attachments = {}) const;
    /// POST "messenger/attachments/upload" with the bytes in Base64: the stored attachment record.
    QCoro::Task<std::optional<Json>> uploadAttachment(QByteArray bytes, QString companyId, QString conversationId,
                                                      QString fileName, QString contentType) const;

    /// The attachment's bytes, fetched outside `Api` with nothing but the "Authorization" header
    /// over `network`. None for any status but 200, and without a request for an id that is not
    /// exactly one path segment (see `downloadUrl`).
    QCoro::Task<std::optional<DownloadedFile>> downloadAttachment(std::shared_ptr<QNetworkAccessManager> network,
                                                                  QString attachmentId) const;
    /// The API base joined with "messenger/attachments/", the id percent-encoded as one path
    /// segment, and "/download". None for an empty id, one holding "/" or "\", and "." or "..":
    /// the id comes from other users' messages and must not move the path.
    std::optional<QUrl> downloadUrl(const QString &attachmentId) const;
    /// The file name of a "Content-Disposition" value: the extended "filename*" (percent-decoded
    /// UTF-8) before the plain "filename"; "file" when neither is there.
    static QString fileNameFromDisposition(const QByteArray &disposition);

private:
    Api *_api;
};

} // namespace palvero
