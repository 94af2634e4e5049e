/*
 * Lists conversations, messages and participants, sends messages and attachments, and downloads
 * attachment files. The JSON calls go through `Api`, and most pass the reply to `messengerOkBody`,
 * which lets only a 200 through to the small readers that copy out the wanted list, object or id.
 * Downloads use a network manager of the caller's and take just the base address and authorization
 * header from `Api`. A wrong status or shape ends as an empty value, a 200 without valid JSON
 * raises in all JSON calls but `markRead`, and a broken download raises `ApiError`.
 */
#include "api/messenger/messenger_api.h"

#include "api/api.h"
#include "api/api_error.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

namespace palvero {

namespace {

// Conversations copied out of a reply on the event loop's thread; more are copied on a worker.
constexpr std::size_t kConversationsCopiedAtOnce = 500;

using mervane_shared::field;
using mervane_shared::textForm;

// `toStdString` gives UTF-8, the encoding the JSON library expects in its strings.
std::string messengerUtf8(const QString &text)
{
    return text.toStdString();
}

// The body of a 200 reply, or a discarded value for any other reply; a 200 whose text is no JSON
// raises `ReplyDecodeError`.
Json messengerOkBody(const std::optional<ApiReply> &reply)
{
    // A discarded value is neither object nor array, so the readers below find nothing in it.
    if (!reply || reply->statusCode != 200)
        return Json(Json::value_t::discarded);
    return reply->decodedJson();
}

// Callers pass a temporary body, so the elements are copied and nothing returned refers into it.
// [{"a": 1}, 3, {"b": 2}] gives the two objects in their order.
QList<Json> messengerObjectsUnder(const Json &body, const char *key)
{
    QList<Json> objects;
    const Json &list = field(body, key);
    if (!list.is_array())
        return objects;
    for (const Json &element : list)
        if (element.is_object())
            objects.append(element);
    return objects;
}

std::optional<Json> messengerObjectUnder(const Json &body, const char *key)
{
    const Json &value = field(body, key);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

// The reply's "conversation_id" as text; none unless the reply is a 200 JSON object.
std::optional<QString> conversationIdOf(const std::optional<ApiReply> &reply)
{
    const Json body = messengerOkBody(reply);
    if (!body.is_object())
        return std::nullopt;
    // Any 200 object gives a value here, namely the text form of whatever the member holds, so a
    // caller should not take a present result for a non-empty id.
    return textForm(field(body, "conversation_id"));
}

// Codes below 200 are the network and proxy layers: the reply is incomplete.
bool downloadBroke(QNetworkReply::NetworkError code)
{
    // Qt's `TimeoutError` (4) and `ProxyNotFoundError` (103) count as broken;
    // `ContentNotFoundError` (203), which a 404 sets, does not.
    return code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
}

// The awaiting coroutine resumes inside the reply's own `finished()`.
struct DeleteDownloadLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<QList<Json>> MessengerApi::listConversations(QString companyId) const
{
    auto loading = loadConversations(std::move(companyId));
    const std::optional<QList<Json>> conversations = co_await loading;
    // From here on a failed load looks like a company without conversations; `loadConversations`
    // keeps the two apart.
    co_return conversations.value_or(QList<Json>());
}

QCoro::Task<std::optional<QList<Json>>> MessengerApi::loadConversations(QString companyId) const
{
    const QString path = QueryEncoder::withQuery(QStringLiteral("messenger/conversations/list"),
                                                 {{QStringLiteral("company_id"), companyId}});
    // Not const, because a long list moves the reply into the worker below.
    auto reply = co_await _api->get(path);
    if (!reply || reply->statusCode != 200)
        co_return std::nullopt;
    const Json &body = reply->decodedJson();
    if (!body.is_object())
        co_return std::nullopt;
    const Json &list = field(body, "conversations");
    // A list that is none passes as no conversations and gives an empty list, while a value of
    // another type, such as a text, makes the load fail.
    if (!mervane_shared::isNone(list) && !list.is_array())
        co_return std::nullopt;
    // 500 elements are still copied here, 501 go to the worker.
    if (list.size() <= kConversationsCopiedAtOnce)
        co_return messengerObjectsUnder(body, "conversations");
    // Thousands of conversations are copied out, and the decoded body let go, beside the event
    // loop: the worker holds the only reference to the reply.
    auto copying = QtConcurrent::run([kept = std::move(*reply)] { return messengerObjectsUnder(kept.json(), "conversations"); });
    // `body` and `list` refer into the reply that was moved away, so neither may be read after
    // this point.
    reply.reset();
    co_return co_await copying;
}

QCoro::Task<QList<Json>> MessengerApi::listMessages(QString companyId, QString conversationId,
                                                    std::optional<mervane_shared::Timestamp> before) const
{
    QueryEncoder::Params params{{QStringLiteral("company_id"), companyId},
                                {QStringLiteral("conversation_id"), conversationId},
                                {QStringLiteral("limit"), QString::number(kPageLimit)}};
    // Without a time the parameter is left out, not sent empty.
    if (before)
        params.append({QStringLiteral("before"), mervane_shared::formatTimestamp(*before)});
    const QString path = QueryEncoder::withQuery(QStringLiteral("messenger/messages/list"), params);
    const auto reply = co_await _api->get(path);
    co_return messengerObjectsUnder(messengerOkBody(reply), "messages");
}

QCoro::Task<QList<Json>> MessengerApi::listConversationParticipants(QString companyId, QString conversationId) const
{
    const QString path = QueryEncoder::withQuery(
        QStringLiteral("messenger/conversations/participants/list"),
        {{QStringLiteral("company_id"), companyId}, {QStringLiteral("conversation_id"), conversationId}});
    const auto reply = co_await _api->get(path);
    co_return messengerObjectsUnder(messengerOkBody(reply), "participants");
}

QCoro::Task<bool> MessengerApi::markRead(QString companyId, QString conversationId,
                                         std::optional<QString> lastMessageId) const
{
    Json body = {{"company_id", messengerUtf8(companyId)}, {"conversation_id", messengerUtf8(conversationId)}};
    if (lastMessageId)
        body["last_message_id"] = messengerUtf8(*lastMessageId);
    const auto reply = co_await _api->put(QStringLiteral("messenger/conversations/mark-read"), std::move(body));
    if (!reply || reply->statusCode != 200)
        co_return false;
    // `json()` does not raise as `decodedJson()` does: a 200 whose text is no JSON is no object
    // either and so counts as success.
    const Json &decoded = reply->json();
    // The server may answer a bare success without a JSON object.
    if (!decoded.is_object())
        co_return true;
    const Json &ok = field(decoded, "ok");
    // Once the reply is an object, only the boolean true confirms; {} and {"ok": 1} give false.
    co_return ok.is_boolean() && ok.get<bool>();
}

QCoro::Task<std::optional<QString>> MessengerApi::createGroup(QString companyId, QStringList participantUserIds,
                                                              QString title) const
{
    // An explicit array, so that an empty list of participants is sent as [] and not as null.
    Json ids = Json::array();
    for (const QString &id : participantUserIds)
        ids.push_back(messengerUtf8(id));
    Json body = {{"company_id", messengerUtf8(companyId)}, {"title", messengerUtf8(title)},
                 {"participant_user_ids", std::move(ids)}};
    const auto reply = co_await _api->post(QStringLiteral("messenger/groups/create"), std::move(body));
    co_return conversationIdOf(reply);
}

QCoro::Task<std::optional<QString>> MessengerApi::openDm(QString companyId, QString otherUserId) const
{
    Json body = {{"company_id", messengerUtf8(companyId)}, {"other_user_id", messengerUtf8(otherUserId)}};
    const auto reply = co_await _api->post(QStringLiteral("messenger/dm/open"), std::move(body));
    co_return conversationIdOf(reply);
}

QCoro::Task<std::optional<Json>> MessengerApi::sendMessage(QString companyId, QString conversationId, QString text,
                                                           std::optional<Json> bodyJson, QList<Json> attachments) const
{
    Json body = {{"company_id", messengerUtf8(companyId)}, {"conversation_id", messengerUtf8(conversationId)}, {"body", messengerUtf8(text)}};
    if (bodyJson)
        body["body_json"] = std::move(*bodyJson);
    // No attachments means no "attachments" key, just as "body_json" is missing when not given.
    if (!attachments.isEmpty()) {
        Json list = Json::array();
        // The list is the coroutine's own parameter, so its elements can be moved out.
        for (Json &attachment : attachments)
            list.push_back(std::move(attachment));
        body["attachments"] = std::move(list);
    }
    const auto reply = co_await _api->post(QStringLiteral("messenger/messages/send"), std::move(body));
    co_return messengerObjectUnder(messengerOkBody(reply), "message");
}

QCoro::Task<std::optional<Json>> MessengerApi::uploadAttachment(QByteArray bytes, QString companyId,
                                                                QString conversationId, QString fileName,
                                                                QString contentType) const
{
    // The file travels inside the JSON as Base64, four characters for every three bytes begun: 10
    // bytes become 16 characters.
    Json body = {{"company_id", messengerUtf8(companyId)},
                 {"conversation_id", messengerUtf8(conversationId)},
                 {"filename", messengerUtf8(fileName)},
                 {"content_type", messengerUtf8(contentType)},
                 {"bytes_base64", bytes.toBase64().toStdString()}};
    bytes = QByteArray(); // the encoded copy is enough from here on
    const auto reply = co_await _api->post(QStringLiteral("messenger/attachments/upload"), std::move(body));
    co_return messengerObjectUnder(messengerOkBody(reply), "attachment");
}

std::optional<QUrl> MessengerApi::downloadUrl(const QString &attachmentId) const
{
    // The id has to stay a single path segment. Percent-encoding leaves "." and ".." as they are,
    // and as path segments they would change the address, so they are refused by name.
    if (attachmentId.isEmpty() || attachmentId.contains(QLatin1Char('/')) || attachmentId.contains(QLatin1Char('\\'))
        || attachmentId == QLatin1String(".") || attachmentId == QLatin1String(".."))
        return std::nullopt;
    // Working on the encoded form keeps escapes already in the base from being encoded again. A
    // base ending in "/api" and one ending in "/api/" lead to the same address.
    QByteArray base = _api->apiUri().toEncoded();
    if (!base.endsWith('/'))
        base += '/';
    // The id "a b" becomes "a%20b". Strict parsing yields an invalid URL instead of a corrected
    // one, which `downloadAttachment` checks for.
    return QUrl::fromEncoded(base + "messenger/attachments/" + QUrl::toPercentEncoding(attachmentId) + "/download",
                             QUrl::StrictMode);
}

QString MessengerApi::fileNameFromDisposition(const QByteArray &disposition)
{
    // Latin-1 maps each byte to one character, so `toLatin1()` below gets the original bytes back.
    const QString header = QString::fromLatin1(disposition);
    static const QRegularExpression extended(QStringLiteral("filename\\*=(?:UTF-8'')?([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The extended form is tried first, wherever it stands: filename="a.pdf";
    // filename*=UTF-8''b%20c.pdf gives "b c.pdf".
    if (const auto match = extended.match(header); match.hasMatch())
        return QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toLatin1()));
    // This cannot match the extended form, where "*" stands before "=". The capture ends at a
    // closing quote or a semicolon.
    static const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto match = plain.match(header); match.hasMatch())
        return match.captured(1);
    return QStringLiteral("file");
}

// The shared pointer is held in the coroutine frame because a manager that is destroyed takes its
// replies with it.
QCoro::Task<std::optional<DownloadedFile>> MessengerApi::downloadAttachment(
    std::shared_ptr<QNetworkAccessManager> network, QString attachmentId) const
{
    const std::optional<QUrl> url = downloadUrl(attachmentId);
    if (!url || !url->isValid())
        co_return std::nullopt;
    QNetworkRequest request(*url);
    // The request does not pass through `Api`, so the header is set by hand, and left out when
    // there is none.
    if (const QByteArray authorization = _api->authorizationHeader(); !authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    std::unique_ptr<QNetworkReply, DeleteDownloadLater> reply(network->get(request));
    // After `finished()` the status, headers and body can be read without further waiting.
    co_await reply.get();

    const auto code = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A network or proxy failure raises even if a status had already arrived, since the bytes may
    // be cut short. Other errors raise only without a status: a 404 has one and goes on to the
    // next test.
    if (downloadBroke(code) || (!status.isValid() && code != QNetworkReply::NoError))
        throw ApiError(ApiError::Kind::Transport, code, reply->errorString());
    // A missing status converts to 0 and so gives none as well.
    if (status.toInt() != 200)
        co_return std::nullopt;
    DownloadedFile file;
    file.bytes = reply->readAll();
    file.fileName = fileNameFromDisposition(reply->rawHeader("Content-Disposition"));
    const QByteArray type = reply->rawHeader("Content-Type");
    file.contentType = type.isEmpty() ? QStringLiteral("application/octet-stream") : QString::fromLatin1(type);
    co_return file;
}

} // namespace palvero
