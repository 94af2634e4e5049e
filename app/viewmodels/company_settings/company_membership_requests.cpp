#include "viewmodels/company_settings/company_membership_requests.h"

#include "api/api.h"
#include "global/event_dispatcher.h"
#include "toolkit/mounted.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QUuid>

namespace palvero {

namespace {

QString textOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
}

/// The event's outcome: none for {"payload": {"ok": true}}, else the text to show.
std::optional<QString> outcomeOf(const Json &event)
{
    const auto payload = event.find("payload");
    if (payload != event.end() && payload->is_object()) {
        const auto ok = payload->find("ok");
        if (ok != payload->end() && ok->is_boolean() && ok->get<bool>())
            return std::nullopt;
        const QString error = textOf(*payload, "error");
        if (!error.isEmpty())
            return error;
    }
    return QStringLiteral("Anfrage fehlgeschlagen.");
}

} // namespace

CompanyMembershipRequests::CompanyMembershipRequests(Api &api, EventDispatcher &events,
                                                     std::chrono::milliseconds replyTimeout, QObject *parent)
    : QObject(parent), _api(api), _events(events), _replyTimeout(replyTimeout)
{
}

CompanyMembershipRequests::~CompanyMembershipRequests()
{
    // A handler outliving its screen would act on a screen that is gone.
    for (const QString &id : std::as_const(_pending))
        _events.removeEvent(id);
}

QString CompanyMembershipRequests::noReplyText()
{
    return QStringLiteral("Keine Antwort vom Server.");
}

QCoro::Task<std::optional<QString>> CompanyMembershipRequests::invite(QString companyId, QString email)
{
    return send(QStringLiteral("company/users/invite"), QStringLiteral("email"), std::move(companyId), std::move(email));
}

QCoro::Task<std::optional<QString>> CompanyMembershipRequests::remove(QString companyId, QString targetUserId)
{
    return send(QStringLiteral("company/users/remove"), QStringLiteral("target_user_id"), std::move(companyId),
                std::move(targetUserId));
}

QCoro::Task<std::optional<QString>> CompanyMembershipRequests::send(QString path, QString idKey, QString companyId,
                                                                     QString value)
{
    Mounted self(this);
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    MembershipReplyWait wait;
    QPointer<MembershipReplyWait> waiting(&wait);
    // Registered before the request goes out: the event may overtake the HTTP answer.
    _events.registerEvent(requestId, [waiting](const Json &event) {
        if (waiting)
            waiting->settle(outcomeOf(event));
    });
    _pending.insert(requestId);
    auto drop = [&self, &requestId] {
        if (!self)
            return;
        self->_pending.remove(requestId);
        self->_events.removeEvent(requestId);
    };

    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body[idKey.toStdString()] = value.toStdString();
    body["request_id"] = requestId.toStdString();
    std::optional<ApiReply> reply;
    try {
        reply = co_await _api.post(path, std::move(body));
    } catch (...) { // the handler must not stay behind a request that never left
        drop();
        if (!self)
            co_return noReplyText();
        throw;
    }
    if (!self)
        co_return noReplyText();
    if (!reply) {
        drop();
        co_return QStringLiteral("Server nicht erreichbar.");
    }
    if (reply->statusCode != 202) {
        drop();
        const QString error = textOf(reply->json(), "error");
        co_return error.isEmpty() ? QStringLiteral("Anfrage fehlgeschlagen (%1).").arg(reply->statusCode) : error;
    }
    if (!wait.settled) {
        // With its owner gone nobody is left to hear the answer: stop waiting for it.
        QObject::connect(this, &QObject::destroyed, &wait, &MembershipReplyWait::done);
        const auto settledInTime = co_await qCoro(&wait, &MembershipReplyWait::done, _replyTimeout);
        if (!self)
            co_return noReplyText();
        if (!settledInTime && !wait.settled) {
            drop();
            co_return noReplyText();
        }
    }
    // The bus removes a one-shot handler once it ran; only our own bookkeeping is left.
    _pending.remove(requestId);
    co_return wait.error;
}

} // namespace palvero
