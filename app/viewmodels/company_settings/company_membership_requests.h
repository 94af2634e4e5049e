#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero {

class Api;
class EventDispatcher;

/// Invites a user into a company and removes one. The backend accepts each request with 202 and
/// reports the outcome later as an event {"request_id", "payload": {"ok"[, "error"]}} on the
/// caller's socket.
///
/// Each call answers none once the event says ok, else the message to show: the event's error, a
/// refusal's error, or `noReplyText()` when no event came within the time limit. The event's
/// handler is dropped from the bus on every way out, and when this object goes.
class CompanyMembershipRequests final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReplyTimeout{30000};

    CompanyMembershipRequests(Api &api, EventDispatcher &events, std::chrono::milliseconds replyTimeout = kReplyTimeout,
                              QObject *parent = nullptr);
    ~CompanyMembershipRequests() override;

    /// POST "company/users/invite" {"company_id", "email", "request_id"}.
    QCoro::Task<std::optional<QString>> invite(QString companyId, QString email);
    /// POST "company/users/remove" {"company_id", "target_user_id", "request_id"}.
    QCoro::Task<std::optional<QString>> remove(QString companyId, QString targetUserId);

    /// Request ids whose handler waits on the bus.
    const QSet<QString> &pending() const { return _pending; }

    static QString noReplyText();

private:
    QCoro::Task<std::optional<QString>> send(QString path, QString idKey, QString companyId, QString value);

    Api &_api;
    EventDispatcher &_events;
    std::chrono::milliseconds _replyTimeout;
    QSet<QString> _pending;
};

/// Settles once, from the event handler; what a waiting request resumes on.
class MembershipReplyWait final : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    std::optional<QString> error;

    void settle(std::optional<QString> failure)
    {
        if (settled)
            return;
        settled = true;
        error = std::move(failure);
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

} // namespace palvero
