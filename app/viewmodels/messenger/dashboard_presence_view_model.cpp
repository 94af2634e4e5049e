/*
 * Tracks which users are online and in what state, and decides per company how a user is shown.
 * One cache per engine holds the latest snapshot, and a view model works on its own copy of it.
 * init() registers for live events and then takes the cached snapshot, or waits for the first load
 * if there is none; a stale snapshot is shown first and refreshed afterwards. Refreshes and live
 * events are written back to the cache, so a view model opened later starts from them. After a
 * wait the coroutines check that their object still exists before they touch its members.
 */
#include "viewmodels/messenger/dashboard_presence_view_model.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"
#include "utils/fire_and_forget.h"


namespace palvero {

namespace {

using mervane_shared::field;
using mervane_shared::textForm;

DashboardVisibilityScope dashboardScopeOf(const Json &value)
{
    // Text other than "selected_company" falls back to global, so an unknown scope does not hide
    // the user.
    return textForm(value).trimmed() == QLatin1String("selected_company") ? DashboardVisibilityScope::selectedCompany
                                                                         : DashboardVisibilityScope::global;
}

std::optional<QString> dashboardCompanyOf(const Json &value)
{
    // Blank ids become nullopt: " 7 " gives "7", while "  " gives no company, which presenceFor()
    // shows as offline when the scope is selectedCompany.
    const QString id = textForm(value).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

DashboardPresenceCache::DashboardPresenceCache(ChatApi api, const Clock &clock, SessionLog &log, QObject *parent)
    : QObject(parent), _api(api), _clock(clock), _log(log)
{
}

DashboardPresenceCache &DashboardPresenceCache::of(EngineContext &context)
{
    return context.engineObject<DashboardPresenceCache>([&context] {
        return std::make_unique<DashboardPresenceCache>(ChatApi(context.api(), context.settings()), context.clock(),
                                                        context.log());
    });
}

DashboardPresenceState DashboardPresenceCache::stateOf(const QString &uiStatus, bool afk)
{
    // An explicit away, dnd or offline wins over the afk flag: "dnd" with afk stays dnd. Any other
    // text, blank included, leaves the choice to afk.
    const QString status = uiStatus.trimmed();
    if (status == QLatin1String("away"))
        return DashboardPresenceState::away;
    if (status == QLatin1String("dnd"))
        return DashboardPresenceState::dnd;
    if (status == QLatin1String("offline"))
        return DashboardPresenceState::offline;
    return afk ? DashboardPresenceState::away : DashboardPresenceState::online;
}

DashboardPresenceSnapshot DashboardPresenceCache::snapshotOf(const QHash<QString, Json> &presence)
{
    DashboardPresenceSnapshot snapshot;
    for (auto it = presence.cbegin(); it != presence.cend(); ++it) {
        // The key alone puts a user into the online set. An entry whose "ui_status" is "offline"
        // is in there too and gets its offline from the state map.
        snapshot.onlineUserIds.insert(it.key());
        snapshot.presenceStateByUserId.insert(it.key(),
                                              stateOf(textForm(field(*it, "ui_status")), mervane_shared::isTrue(field(*it, "afk"))));
        snapshot.visibilityScopeByUserId.insert(it.key(), dashboardScopeOf(field(*it, "visibility_scope")));
        snapshot.selectedCompanyIdByUserId.insert(it.key(), dashboardCompanyOf(field(*it, "selected_company_id")));
    }
    return snapshot;
}

void DashboardPresenceCache::store(DashboardPresenceSnapshot snapshot)
{
    _snapshot = std::move(snapshot);
    // The age restarts with live changes as well, not just with full loads: with an update every
    // 10 s the snapshot does not reach the 15 s limit.
    _loadedAt = _clock.now();
    _loaded = true;
}

bool DashboardPresenceCache::isStale() const
{
    // Exactly 15000 ms still counts as fresh, 15001 ms as stale.
    return !_loadedAt || _loadedAt->msecsTo(_clock.now()) > kMaxAge.count();
}

QCoro::Task<> DashboardPresenceCache::ensureLoaded()
{
    if (_loaded)
        co_return;
    Mounted mounted(this);
    if (_loading) {
        // Resumes too when the cache goes away before the first load ended.
        co_await NextSignal(this, &DashboardPresenceCache::firstLoadEnded);
        co_return;
    }
    // Raised before the first wait, so a call that comes in while the request runs takes the
    // branch above and sends no second one.
    _loading = true;
    DashboardPresenceSnapshot snapshot;
    try {
        // The copy lives in the coroutine's frame, so the request does not lean on a member of a
        // cache that may be destroyed meanwhile.
        const ChatApi api = _api;
        snapshot = snapshotOf(co_await api.fetchOnlineUserPresence());
    } catch (...) { // a failed first load shows everybody offline until the next snapshot
        snapshot = {};
    }
    if (!mounted)
        co_return;
    // Flag and snapshot are settled before the signal, because whoever resumes on it reads the
    // snapshot next.
    _loading = false;
    store(std::move(snapshot));
    Q_EMIT firstLoadEnded();
}

DashboardPresenceViewModel::DashboardPresenceViewModel(EventDispatcher &events, DashboardPresenceCache &cache,
                                                       QObject *parent)
    : ChangeNotifier(parent), _events(events), _cache(cache)
{
}

DashboardPresenceViewModel::~DashboardPresenceViewModel()
{
    // The registered listener captures this, so it has to be gone before the object is.
    dispose();
}

void DashboardPresenceViewModel::init()
{
    // A second call, or one after dispose(), does nothing; otherwise the handle of the first
    // registration would be overwritten and could no longer be unregistered.
    if (_listener.isValid() || _disposed)
        return;
    _listener = _events.registerListener(QString::fromLatin1(kPresenceUpdate),
                                         [this](const Json &event) { handlePresenceUpdate(event); });
    fireAndForget(_bootstrapPresence(), _cache.log(), QStringLiteral("Dashboard presence failed"));
}

void DashboardPresenceViewModel::dispose()
{
    // Set even if init() never ran, which keeps a later init() from registering.
    _disposed = true;
    if (!_listener.isValid())
        return;
    _events.unregisterListener(QString::fromLatin1(kPresenceUpdate), _listener);
    _listener = {};
}

void DashboardPresenceViewModel::takeSnapshot(const DashboardPresenceSnapshot &snapshot)
{
    // The data is taken over even after dispose(); only the notification is held back.
    _presence = snapshot;
    _isLoading = false;
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> DashboardPresenceViewModel::_bootstrapPresence()
{
    Mounted mounted(this);
    if (_cache.isLoaded()) {
        // Even a stale snapshot is shown at once, so the loading state ends before the refresh has
        // an answer.
        takeSnapshot(_cache.snapshot());
        if (_cache.isStale())
            co_await refreshPresenceSnapshot();
        co_return;
    }
    // The wait also ends when the cache is destroyed, and the reference member cannot tell. The
    // guarded pointer can, so it is checked before the snapshot is read.
    QPointer<DashboardPresenceCache> cache(&_cache);
    co_await _cache.ensureLoaded();
    if (!mounted || !cache)
        co_return;
    takeSnapshot(_cache.snapshot());
}

QCoro::Task<> DashboardPresenceViewModel::refreshPresenceSnapshot()
{
    Mounted mounted(this);
    if (_refreshInFlight) {
        // The second caller shares the running request and returns once its result has been
        // applied.
        co_await NextSignal(this, &DashboardPresenceViewModel::refreshEnded);
        co_return;
    }
    _refreshInFlight = true;
    QPointer<DashboardPresenceCache> cache(&_cache);
    std::optional<DashboardPresenceSnapshot> snapshot;
    try {
        const ChatApi api = _cache.api();
        snapshot = DashboardPresenceCache::snapshotOf(co_await api.fetchOnlineUserPresence());
    } catch (...) { // a failed refresh keeps what is shown
    }
    // Stored before the check for this view model: a finished reply still serves the others when
    // this one has gone. Only locals are used up to there.
    if (snapshot && cache)
        cache->store(*snapshot);
    if (!mounted)
        co_return;
    // The new data is in place before the flag drops and the signal wakes the waiting callers.
    if (snapshot)
        takeSnapshot(*snapshot);
    _refreshInFlight = false;
    Q_EMIT refreshEnded();
}

DashboardPresenceState DashboardPresenceViewModel::presenceFor(const QString &companyId, const QString &userId) const
{
    // Before the first snapshot nobody can be called offline, so the answer is unknown.
    if (_isLoading)
        return DashboardPresenceState::unknown;
    const QString id = userId.trimmed();
    if (id.isEmpty() || !_presence.onlineUserIds.contains(id))
        return DashboardPresenceState::offline;
    if (_presence.visibilityScopeByUserId.value(id, DashboardVisibilityScope::global)
        == DashboardVisibilityScope::selectedCompany) {
        // A user limited to company "7" keeps their state for "7" and is offline for "8". A blank
        // id on either side never matches, so two blanks do not count as equal.
        const QString wanted = companyId.trimmed();
        const QString theirs = _presence.selectedCompanyIdByUserId.value(id).value_or(QString()).trimmed();
        if (wanted.isEmpty() || theirs.isEmpty() || wanted != theirs)
            return DashboardPresenceState::offline;
    }
    return _presence.presenceStateByUserId.value(id, DashboardPresenceState::online);
}

void DashboardPresenceViewModel::handlePresenceUpdate(const Json &event)
{
    const Json &payload = field(event, "payload");
    // The conditional yields a temporary, and binding it to the reference keeps it alive to the
    // end of the function. A payload that is no object is read as an empty one and ends at the
    // user id check.
    const Json &fields = payload.is_object() ? payload : Json::object();
    const QString userId = textForm(field(fields, "user_id")).trimmed();
    if (userId.isEmpty())
        return;
    const bool online = mervane_shared::isTrue(field(fields, "online"));
    // The change is made on a full copy, because both the cache and takeSnapshot() replace their
    // snapshot as a whole.
    DashboardPresenceSnapshot next = _presence;
    if (online)
        next.onlineUserIds.insert(userId);
    else
        next.onlineUserIds.remove(userId);
    // When the user goes offline, "ui_status" and "afk" in the event are ignored.
    next.presenceStateByUserId.insert(userId, online ? DashboardPresenceCache::stateOf(textForm(field(fields, "ui_status")),
                                                                                       mervane_shared::isTrue(field(fields, "afk")))
                                                     : DashboardPresenceState::offline);
    next.visibilityScopeByUserId.insert(userId, dashboardScopeOf(field(fields, "visibility_scope")));
    next.selectedCompanyIdByUserId.insert(userId, dashboardCompanyOf(field(fields, "selected_company_id")));
    _cache.store(next);
    takeSnapshot(next);
}

} // namespace palvero
