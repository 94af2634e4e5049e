#pragma once

#include "api/messenger/chat_api.h"
#include "global/event_dispatcher.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero {

class Clock;
class EngineContext;
class SessionLog;

/// The order is part of the interface: the member list maps these by position.
enum class DashboardPresenceState { online, away, dnd, offline, unknown };
enum class DashboardVisibilityScope { global, selectedCompany };

/// One presence snapshot of the users who are online.
struct DashboardPresenceSnapshot {
    QSet<QString> onlineUserIds;
    QHash<QString, DashboardPresenceState> presenceStateByUserId;
    QHash<QString, DashboardVisibilityScope> visibilityScopeByUserId;
    QHash<QString, std::optional<QString>> selectedCompanyIdByUserId;
};

/**
 * The engine's presence snapshot shared by every dashboard presence view model: it outlives the
 * dashboards, so one opened again within `kMaxAge` of the last snapshot asks nobody. The first
 * load is shared by all that start while it runs; a failed one counts as an empty snapshot.
 */
class DashboardPresenceCache final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMaxAge{15'000};

    /// The clock and the log must outlive the cache.
    DashboardPresenceCache(ChatApi api, const Clock &clock, SessionLog &log, QObject *parent = nullptr);

    /// The engine's cache, made on first use.
    static DashboardPresenceCache &of(EngineContext &context);

    const ChatApi &api() const { return _api; }
    const Clock &clock() const { return _clock; }
    SessionLog &log() const { return _log; }

    bool isLoaded() const { return _loaded; }
    const std::optional<QDateTime> &loadedAt() const { return _loadedAt; }
    const DashboardPresenceSnapshot &snapshot() const { return _snapshot; }
    /// Stores a snapshot taken or changed now.
    void store(DashboardPresenceSnapshot snapshot);
    /// Whether the snapshot is missing or older than `kMaxAge`.
    bool isStale() const;

    /// Completes once the first load has ended; starts it unless it runs or has run.
    QCoro::Task<> ensureLoaded();

    /// The snapshot of a "chat/online/presence" reply.
    static DashboardPresenceSnapshot snapshotOf(const QHash<QString, Json> &presence);
    /// The state of one presence entry (trimmed "ui_status", then "afk").
    static DashboardPresenceState stateOf(const QString &uiStatus, bool afk);

Q_SIGNALS:
    void firstLoadEnded();

private:
    ChatApi _api;
    const Clock &_clock;
    SessionLog &_log;
    DashboardPresenceSnapshot _snapshot;
    bool _loaded = false;
    std::optional<QDateTime> _loadedAt;
    bool _loading = false;
};

/// The home dashboard's presence of company members: the engine's shared snapshot, refreshed
/// in the background when older than 15 s, and "chat.presence.update" on the event bus.
class DashboardPresenceViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kPresenceUpdate = "chat.presence.update";

    DashboardPresenceViewModel(EventDispatcher &events, DashboardPresenceCache &cache, QObject *parent = nullptr);
    ~DashboardPresenceViewModel() override;

    void init();
    void dispose();

    bool isLoading() const { return _isLoading; }
    DashboardPresenceState presenceFor(const QString &companyId, const QString &userId) const;

    /// Reloads the snapshot; while one runs, a second call waits for it. Failures change nothing.
    QCoro::Task<> refreshPresenceSnapshot();

Q_SIGNALS:
    void refreshEnded();

private:
    QCoro::Task<> _bootstrapPresence();
    void takeSnapshot(const DashboardPresenceSnapshot &snapshot);
    void handlePresenceUpdate(const Json &event);

    EventDispatcher &_events;
    DashboardPresenceCache &_cache;
    EventDispatcher::ListenerHandle _listener;
    bool _disposed = false;
    bool _isLoading = true;
    bool _refreshInFlight = false;
    DashboardPresenceSnapshot _presence;
};

} // namespace palvero
