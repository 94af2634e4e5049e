/*
 * Runs the state of the chat launcher panel: whether it is open, which direct or group
 * conversation it shows, each company's conversation lists and who is online. Calls from outside
 * and bus events change the fields, and notifyListeners then tells the observers. Server replies
 * arrive through coroutines that can outlast a sign-out or a newer request, so each compares a
 * counter taken at its start before it writes. init must run for bus events to arrive,
 * updateSessionSnapshot supplies the companies that refreshes and open requests look through, and
 * resetSession empties the session's data while the listeners stay registered.
 */
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include "mervane_shared/models/json_readers.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_json.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QMetaObject>

#include <algorithm>

namespace palvero {

namespace {

// Conversations of a company handled in the turn that received them; a longer list waits a turn.
constexpr qsizetype kConversationsTakenAtOnce = 500;

using mervane_shared::Company;
using mervane_shared::User;
using mervane_shared::field;
using mervane_shared::textForm;

// A missing id and a blank one both give an empty string, which callers treat as "no company".
QString launcherIdOf(const Company &company)
{
    return company.companyId.value_or(QString()).trimmed();
}

QString launcherIdOf(const User &user)
{
    return user.id.value_or(QString()).trimmed();
}

// Sorting makes the joined ids independent of the order the companies arrive in, so a mere
// reordering does not look like a change. Blank ids are dropped, repeated ones stay.
QStringList sortedCompanyIds(const QList<Company> &companies)
{
    QStringList ids;
    for (const Company &company : companies)
        if (const QString id = launcherIdOf(company); !id.isEmpty())
            ids.append(id);
    std::sort(ids.begin(), ids.end()); // by character codes
    return ids;
}

} // namespace

// The services, the dispatcher and the log are used again by later events, timers and coroutines,
// so they have to outlive this object.
GlobalChatLauncherViewModel::GlobalChatLauncherViewModel(ChatService &chat, MessengerService &messenger,
                                                         EventDispatcher &events, const Clock &clock,
                                                         SessionLog &log, Timing timing, QObject *parent)
    : ChangeNotifier(parent),
      _chat(chat),
      _messenger(messenger),
      _events(events),
      _log(log),
      _timing(timing),
      _snapshotRefreshTimer(clock.createTimer()),
      _messageRefreshTimer(clock.createTimer())
{
}

GlobalChatLauncherViewModel::~GlobalChatLauncherViewModel()
{
    dispose();
}

// Takes effect once, and not at all after dispose. Each registration's handle is kept with its
// event id because dispose needs both to unregister.
void GlobalChatLauncherViewModel::init()
{
    if (_initialized || _disposed)
        return;
    _initialized = true;
    const std::pair<const char *, void (GlobalChatLauncherViewModel::*)(const Json &)> listeners[] = {
        {"ui.messenger.open_dm", &GlobalChatLauncherViewModel::_onOpenDmRequest},
        {"ui.messenger.open_group", &GlobalChatLauncherViewModel::_onOpenGroupRequest},
        {"messenger.message.new", &GlobalChatLauncherViewModel::_onMessengerMessage},
        {"chat.presence.update", &GlobalChatLauncherViewModel::_handlePresenceUpdate},
        {"chat.presence.settings.updated", &GlobalChatLauncherViewModel::_handlePresenceSettingsUpdated},
    };
    for (const auto &[id, handler] : listeners) {
        const QString requestId = QString::fromLatin1(id);
        // The callback holds a bare `this`, so the registration must be gone before the object is;
        // the destructor sees to that through dispose.
        _listeners.append({requestId, _events.registerListener(requestId, [this, handler](const Json &event) {
                               (this->*handler)(event);
                           })});
    }
}

// Ends the object's work ahead of destruction or as part of it; a second call returns at once. The
// flag is set first, and queued work and resumed coroutines check it before they touch any state.
void GlobalChatLauncherViewModel::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    for (const auto &[id, handle] : _listeners)
        _events.unregisterListener(id, handle);
    _listeners.clear();
    _snapshotRefreshTimer->cancel();
    _messageRefreshTimer->cancel();
}

// Queues the work for a later turn of the event loop, so it does not run inside the caller. Qt
// drops the call if this object is destroyed first, and the flag covers an object that is disposed
// but still exists.
void GlobalChatLauncherViewModel::afterFrame(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            if (!_disposed)
                work();
        },
        Qt::QueuedConnection);
}

// Starts a refresh nobody waits for; a failure ends up in the log under this text. Without a
// company id the refresh covers the whole snapshot.
void GlobalChatLauncherViewModel::startConversationRefresh(std::optional<QString> companyId)
{
    fireAndForget(refreshConversations(std::move(companyId)), _log,
                  QStringLiteral("Messenger conversations could not be loaded"));
}

void GlobalChatLauncherViewModel::toggleOpen()
{
    _isOpen = !_isOpen;
    notifyListeners();
    // Only opening loads. Changes that came while the panel was closed started no refresh, so the
    // lists may be behind by now.
    if (_isOpen)
        startConversationRefresh(std::nullopt);
}

void GlobalChatLauncherViewModel::close()
{
    _isOpen = false;
    _dmPartner.reset();
    _dmCompanyId.reset();
    _groupConversationId.reset();
    _groupTitle.reset();
    _groupCompanyId.reset();
    notifyListeners();
}

// Leaves the open conversation but keeps the panel open, unlike close.
void GlobalChatLauncherViewModel::backToTeam()
{
    // The company id is checked as well as the partner because a direct-message request whose
    // partner was not found sets only the company.
    if (!_dmPartner && !_dmCompanyId && !_groupConversationId)
        return;
    _dmPartner.reset();
    _dmCompanyId.reset();
    _groupConversationId.reset();
    _groupTitle.reset();
    _groupCompanyId.reset();
    notifyListeners();
}

void GlobalChatLauncherViewModel::openStatusMenu()
{
    if (_isStatusMenuOpen)
        return;
    _isStatusMenuOpen = true;
    notifyListeners();
}

void GlobalChatLauncherViewModel::closeStatusMenu()
{
    if (!_isStatusMenuOpen)
        return;
    _isStatusMenuOpen = false;
    notifyListeners();
}

// The choice shows at once, before the service has answered. If sending fails, that is logged and
// the shown status stays.
void GlobalChatLauncherViewModel::selectStatus(UiStatus status)
{
    _myStatus = status;
    _isStatusMenuOpen = false;
    notifyListeners();
    // The lambda captures nothing and takes its values as parameters: those are kept in the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    fireAndForget(
        [](ChatService &chat, UiStatus chosen) -> QCoro::Task<> { co_await chat.updatePresenceSettings(std::nullopt, chosen); }(
            _chat, status),
        _log, QStringLiteral("Presence status could not be sent"));
}

// A positive dx narrows the panel: at width 400 a dx of 30 gives 370, as long as that lies within
// the limits. At a limit, further dragging the same way changes nothing and notifies nobody.
void GlobalChatLauncherViewModel::resizeBy(double dx)
{
    const double width = std::clamp(_panelWidth - dx, kMinPanelWidth, kMaxPanelWidth);
    if (width == _panelWidth)
        return;
    _panelWidth = width;
    notifyListeners();
}

// A direct conversation and a group exclude each other, so choosing one clears the fields of the
// other. The same holds in openGroupFromSelection and _onOpenDmRequest.
void GlobalChatLauncherViewModel::openDmFromSelection(const QString &companyId, const User &user)
{
    _isOpen = true;
    _dmPartner = user;
    _dmCompanyId = messenger::trimmedId(companyId);
    _groupConversationId.reset();
    _groupTitle.reset();
    _groupCompanyId.reset();
    notifyListeners();
}

void GlobalChatLauncherViewModel::openGroupFromSelection(const QString &companyId, const QString &conversationId,
                                                         const QString &title)
{
    // Both ids are checked before anything is changed, so a blank one leaves the panel and its
    // current conversation as they were.
    const QString company = companyId.trimmed();
    const QString conversation = conversationId.trimmed();
    if (company.isEmpty() || conversation.isEmpty())
        return;
    _isOpen = true;
    _dmPartner.reset();
    _dmCompanyId.reset();
    _groupConversationId = conversation;
    const QString trimmedTitle = title.trimmed();
    _groupTitle = trimmedTitle.isEmpty() ? QStringLiteral("Group chat") : trimmedTitle;
    _groupCompanyId = company;
    notifyListeners();
}

// Gives the new group's id, or none when the input is unusable or the service returned no id. The
// arguments are taken by value because the coroutine still needs them after it has suspended.
QCoro::Task<std::optional<QString>> GlobalChatLauncherViewModel::createGroupAndOpen(QString companyId,
                                                                                    QStringList participantUserIds,
                                                                                    QString title)
{
    const QString company = companyId.trimmed();
    const QString groupTitle = title.trimmed();
    if (company.isEmpty() || groupTitle.isEmpty())
        co_return std::nullopt;
    // Trims, drops blanks and keeps the first of equal ids in the given order: "a", " a ", "" and
    // "b" become "a" and "b".
    QStringList participants;
    for (const QString &id : participantUserIds)
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty() && !participants.contains(trimmed))
            participants.append(trimmed);
    if (participants.isEmpty())
        co_return std::nullopt;

    // Must exist before the first co_await: afterwards it tells whether this object is still
    // there, and it has to be asked before any member is read.
    Mounted mounted(this);
    const MessengerApi api = _messenger.api();
    const std::optional<QString> created = co_await api.createGroup(company, participants, groupTitle);
    const QString id = created.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    // The group exists on the server by now, so the caller still gets its id even though there is
    // no panel left to show it.
    if (!mounted || _disposed)
        co_return id;
    // Refreshed before opening, so that the company's group list can already contain the new group
    // when the panel turns to it.
    co_await refreshConversations(company);
    if (!mounted || _disposed)
        co_return id;
    openGroupFromSelection(company, id, groupTitle);
    co_return id;
}

// Returns a copy; a blank company, or one whose list has not been loaded, gives an empty list.
QList<Json> GlobalChatLauncherViewModel::groupConversationsForCompany(const QString &companyId) const
{
    const QString company = companyId.trimmed();
    if (company.isEmpty())
        return {};
    return _groupConversationsByCompany.value(company);
}

// Loads the conversation lists of one company, or of the whole snapshot when the id is missing or
// blank, one company after another. Each reply replaces that company's direct and group lists as a
// whole.
QCoro::Task<> GlobalChatLauncherViewModel::refreshConversations(std::optional<QString> companyId)
{
    QStringList companies;
    if (companyId && !companyId->trimmed().isEmpty()) {
        companies.append(companyId->trimmed());
    } else {
        for (const Company &company : std::as_const(_snapshotCompanies))
            if (const QString id = launcherIdOf(company); !id.isEmpty())
                companies.append(id);
        // The selected company need not be among the snapshot's companies; it is added only if its
        // id is not there yet.
        if (_snapshotSelectedCompany)
            if (const QString id = launcherIdOf(*_snapshotSelectedCompany); !id.isEmpty() && !companies.contains(id))
                companies.append(id);
    }
    if (companies.isEmpty())
        co_return;

    Mounted mounted(this);
    // resetSession raises the epoch, so a difference after a suspension means that the reply
    // belongs to a session that has ended.
    const quint64 epoch = _sessionEpoch;
    const MessengerApi api = _messenger.api();
    for (const QString &company : std::as_const(companies)) {
        // Each load gets a fresh number, noted as the company's latest. If loads 4 and 5 run for
        // the same company, the reply to 4 finds 5 noted and is skipped, whichever arrives first.
        const quint64 load = ++_nextLoad;
        _conversationLoad.insert(company, load);
        std::optional<QList<Json>> loaded;
        try {
            auto loading = api.loadConversations(company);
            loaded = co_await loading;
        } catch (...) { // shown on the panel, then handed on
            // An outdated load must not mark the company as failed, since a newer one may have
            // succeeded or still be running.
            if (mounted && !_disposed && _sessionEpoch == epoch && _conversationLoad.value(company) == load) {
                _conversationsFailed.insert(company);
                notifyListeners();
            }
            // Rethrowing ends the whole refresh, so the companies after this one are not loaded in
            // this run.
            throw;
        }
        // A long list is taken in on a turn of its own, not in the one that received it.
        if (loaded && loaded->size() > kConversationsTakenAtOnce)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // Stands after both suspensions, the load and the extra turn, because the object or
        // session may have ended during either. Unlike the check below it ends the whole run, as
        // no further company matters then.
        if (!mounted || _disposed || _sessionEpoch != epoch)
            co_return;
        // A newer load of the company has been started meanwhile: its reply decides.
        if (_conversationLoad.value(company) != load)
            continue;
        // A failed list is no company without conversations: what was shown stays, with a word.
        if (!loaded) {
            _conversationsFailed.insert(company);
            continue;
        }
        _conversationsFailed.remove(company);
        QList<Json> &conversations = *loaded;
        // Has to come before the loop below, which moves the conversations out of the list and
        // leaves emptied entries behind.
        if (_messengerState)
            _messengerState->updateUnreadCountsFromConversations(company, conversations);
        QHash<QString, Json> direct;
        QList<Json> groups;
        // Moved, not copied: a list of thousands is taken over, not duplicated.
        for (Json &conversation : conversations) {
            // Type, id and partner are read into strings of their own before the entry is moved
            // from. An entry without type or id is left out, as is one of another type.
            const QString type = textForm(field(conversation, "type")).trimmed();
            const QString id = textForm(field(conversation, "id")).trimmed();
            if (type.isEmpty() || id.isEmpty())
                continue;
            if (type == QLatin1String("dm")) {
                const QString other = textForm(field(conversation, "other_user_id")).trimmed();
                // Keyed by partner: should two direct conversations name the same user, the later
                // one in the list replaces the earlier.
                if (!other.isEmpty())
                    direct.insert(other, std::move(conversation));
            } else if (type == QLatin1String("group")) {
                groups.append(std::move(conversation));
            }
        }
        _dmConversationsByCompany.insert(company, direct);
        _groupConversationsByCompany.insert(company, groups);
    }
    // One notification covers all companies of the run, including those just marked as failed.
    notifyListeners();
}

// Takes over the session's companies. They are stored even if the key is unchanged, since members
// or other details may differ while the ids are the same.
void GlobalChatLauncherViewModel::updateSessionSnapshot(const QList<Company> &companies,
                                                        const std::optional<Company> &selectedCompany)
{
    _snapshotCompanies = companies;
    _snapshotSelectedCompany = selectedCompany;
    // The selected id comes first, then the sorted ones: with "b" selected out of "b" and "a" the
    // key is "b|a|b", with none selected "|a|b". Changing only the selection therefore counts as a
    // change too.
    const QString key = (selectedCompany ? launcherIdOf(*selectedCompany) : QString()) + QLatin1Char('|')
                        + sortedCompanyIds(companies).join(QLatin1Char('|'));
    if (_snapshotKey == key)
        return;
    _snapshotKey = key;
    // The new key is already kept, so a change seen while closed is not made up for by a later
    // identical snapshot; toggleOpen loads when it opens the panel.
    if (!_isOpen)
        return;
    _snapshotRefreshTimer->start(_timing.snapshotRefresh, [this] { startConversationRefresh(std::nullopt); });
}

// Passes the active company and the known companies on to the messenger state, each only when it
// differs from what was passed last. The calls are queued, so the state is not changed within the
// caller's turn.
void GlobalChatLauncherViewModel::syncMessengerState(MessengerState *state, const QList<Company> &companies,
                                                     const std::optional<QString> &selectedCompanyId)
{
    _messengerState = state;
    const std::optional<QString> active = selectedCompanyId ? messenger::trimmedId(*selectedCompanyId) : std::nullopt;
    if (active != _syncedActiveCompanyId) {
        _syncedActiveCompanyId = active;
        // The state is read from the member when the work runs, not captured, so a state replaced
        // or cleared in between is respected.
        afterFrame([this, active] {
            if (_messengerState)
                _messengerState->setActiveCompany(active);
            if (!active)
                return;
            fireAndForget(
                [](ChatService &chat, QString company) -> QCoro::Task<> {
                    co_await chat.updatePresenceSettings(company, std::nullopt);
                }(_chat, *active),
                _log, QStringLiteral("Presence company could not be sent"));
        });
    }
    const QStringList ids = sortedCompanyIds(companies);
    const QString key = ids.join(QLatin1Char('|'));
    // After resetSession no key is stored, which differs even from the empty key of an empty list,
    // so the next call passes the companies on again.
    if (key != _syncedCompaniesKey) {
        _syncedCompaniesKey = key;
        afterFrame([this, ids] {
            if (_messengerState)
                _messengerState->setKnownCompanies(ids);
        });
    }
}

// Loads presence once per user: the same id does nothing more until another id or resetSession
// replaces it.
void GlobalChatLauncherViewModel::ensurePresenceLoadedFor(const QString &userId)
{
    if (userId.isEmpty() || _presenceUserId == userId)
        return;
    _presenceUserId = userId;
    afterFrame([this, userId] {
        // Another user or a reset may have come before this turn; the queued work for the earlier
        // user then starts nothing.
        if (_presenceUserId != userId)
            return;
        // Both loads share this number, so raising it again makes the replies of both outdated
        // together.
        const quint64 load = ++_presenceLoad;
        _isPresenceLoading = true;
        notifyListeners();
        fireAndForget(loadPresenceOrFail(load), _log, QStringLiteral("Presence could not be loaded"));
        fireAndForget(loadOwnSettings(load), _log, QStringLiteral("Presence settings could not be loaded"));
    });
}

// Wraps loadPresence so that an exception also ends the waiting state on the panel. An outdated
// load changes nothing here, but its failure is still rethrown.
QCoro::Task<> GlobalChatLauncherViewModel::loadPresenceOrFail(quint64 load)
{
    Mounted mounted(this);
    try {
        auto loading = loadPresence(load);
        co_await loading;
    } catch (...) { // the panel stops waiting and says so, presence stays unknown; the failure goes on to the log
        if (mounted && !_disposed && _presenceLoad == load) {
            _isPresenceLoading = false;
            _presenceFailed = true;
            notifyListeners();
        }
        throw;
    }
}

// Asks for the richest answer first and falls back when it is empty: full presence, then statuses
// by user, then bare ids. The results are gathered in local containers and stored together at the
// end, so an outdated reply leaves no half-updated state.
QCoro::Task<> GlobalChatLauncherViewModel::loadPresence(quint64 load)
{
    Mounted mounted(this);
    // Refers to locals of this coroutine, which live as long as it does. It has to be asked again
    // after each co_await.
    const ChatApi api = _chat.api();
    // A reply asked for another user (or before a sign-out) must not show.
    auto current = [&] { return mounted && !_disposed && _presenceLoad == load; };
    QSet<QString> online;
    QHash<QString, UiStatus> statuses;
    QHash<QString, VisibilityScope> scopes;
    QHash<QString, std::optional<QString>> companies;
    QHash<QString, bool> afk;

    const QHash<QString, Json> presence = co_await api.fetchOnlineUserPresence();
    if (!current())
        co_return;
    if (!presence.isEmpty()) {
        for (auto it = presence.cbegin(); it != presence.cend(); ++it) {
            online.insert(it.key());
            statuses.insert(it.key(), readUiStatus(textForm(field(*it, "ui_status"))));
            afk.insert(it.key(), mervane_shared::isTrue(field(*it, "afk")));
            scopes.insert(it.key(), readVisibilityScope(textForm(field(*it, "visibility_scope"))));
            companies.insert(it.key(), messenger::trimmedId(textForm(field(*it, "selected_company_id"))));
        }
    } else {
        const QHash<QString, QString> details = co_await api.fetchOnlineUserStatuses();
        if (!current())
            co_return;
        if (!details.isEmpty()) {
            online = QSet<QString>(details.keyBegin(), details.keyEnd());
        } else {
            online = co_await api.fetchOnlineUserIds();
            if (!current())
                co_return;
        }
        // When only bare ids were fetched, details is empty and this adds nothing, so the statuses
        // known from before are kept below.
        for (auto it = details.cbegin(); it != details.cend(); ++it)
            statuses.insert(it.key(), readUiStatus(*it));
    }

    // Replaced even when empty, unlike the maps below: an empty set means that nobody is online.
    _onlineUserIds = online;
    // An empty map keeps what earlier loads and events brought.
    if (!statuses.isEmpty())
        _uiStatusByUserId = statuses;
    if (!scopes.isEmpty())
        _visibilityScopeByUserId = scopes;
    if (!companies.isEmpty())
        _selectedCompanyIdByUserId = companies;
    if (!afk.isEmpty())
        _afkByUserId = afk;
    _isPresenceLoading = false;
    _presenceFailed = false;
    notifyListeners();
}

// Runs beside loadPresence and touches only the user's own status. Missing settings leave that
// status as it is.
QCoro::Task<> GlobalChatLauncherViewModel::loadOwnSettings(quint64 load)
{
    Mounted mounted(this);
    const ChatApi api = _chat.api();
    const std::optional<Json> settings = co_await api.fetchPresenceSettings();
    if (!mounted || _disposed || _presenceLoad != load || !settings)
        co_return;
    _myStatus = readUiStatus(textForm(field(*settings, "ui_status")));
    notifyListeners();
}

// Someone online counts for every company unless their scope limits them to the selected one; a
// user without a known scope is treated as global. With the limit and "a" selected, they are
// online in "a" and not in "b".
bool GlobalChatLauncherViewModel::_isOnlineInCompany(const QString &companyId, const QString &userId) const
{
    const QString company = companyId.trimmed();
    const QString user = userId.trimmed();
    if (company.isEmpty() || user.isEmpty() || !_onlineUserIds.contains(user))
        return false;
    if (_visibilityScopeByUserId.value(user, VisibilityScope::global) != VisibilityScope::selectedCompany)
        return true;
    const QString selected = _selectedCompanyIdByUserId.value(user).value_or(QString()).trimmed();
    return !selected.isEmpty() && selected == company;
}

// While presence is loading or has failed the answer is unknown rather than offline, so that
// missing data is not shown as absence.
PresenceState GlobalChatLauncherViewModel::presenceFor(const User &user, const QString &companyId) const
{
    if (_isPresenceLoading || _presenceFailed)
        return PresenceState::unknown;
    if (!user.id || user.id->isEmpty())
        return PresenceState::offline;
    return _isOnlineInCompany(companyId, *user.id) ? PresenceState::online : PresenceState::offline;
}

// Has no unknown: loading and failure give offline here, unlike presenceFor. Being afk turns only
// online into away; any other status stands as chosen.
UiStatus GlobalChatLauncherViewModel::effectiveUiStatusFor(const User &user, const QString &companyId) const
{
    const QString id = launcherIdOf(user);
    if (id.isEmpty() || _isPresenceLoading || _presenceFailed || !_isOnlineInCompany(companyId, id))
        return UiStatus::offline;
    // A user known to be online but without a stored status, as after a load of bare ids, counts
    // as online.
    const UiStatus status = _uiStatusByUserId.value(id, UiStatus::online);
    if (status == UiStatus::online && _afkByUserId.value(id, false))
        return UiStatus::away;
    return status;
}

// Blank names are skipped, so "Ana" with a last name of spaces gives "Ana" without a trailing
// space. The email is used only when both names are missing or blank.
QString GlobalChatLauncherViewModel::displayName(const User &user)
{
    QStringList parts;
    for (const auto *name : {&user.firstname, &user.lastname})
        if (*name && !(*name)->trimmed().isEmpty())
            parts.append(**name);
    const QString joined = parts.join(QLatin1Char(' '));
    if (!joined.isEmpty())
        return joined;
    if (user.email)
        return *user.email;
    return QStringLiteral("Unknown");
}

// Falls back to the selected company both when no id is given and when the id is not in the
// snapshot; null when there is no selected company either. The pointer leads into the snapshot
// fields, so it must not be kept beyond the next updateSessionSnapshot or resetSession.
const Company *GlobalChatLauncherViewModel::companyForRequest(const QString &companyId) const
{
    const QString wanted = companyId.trimmed();
    if (!wanted.isEmpty())
        for (const Company &company : _snapshotCompanies)
            if (launcherIdOf(company) == wanted)
                return &company;
    return _snapshotSelectedCompany ? &*_snapshotSelectedCompany : nullptr;
}

void GlobalChatLauncherViewModel::_onOpenDmRequest(const Json &event)
{
    const Json &payload = messenger::payloadOrEmpty(event);
    const QString otherUserId = textForm(field(payload, "other_user_id")).trimmed();
    if (otherUserId.isEmpty())
        return;
    const Company *company = companyForRequest(textForm(field(payload, "company_id")));
    // The partner is looked up among the company's members. If it is not found the panel opens all
    // the same, with the company set and no partner.
    std::optional<User> partner;
    if (company && company->member)
        for (const User &member : *company->member)
            if (launcherIdOf(member) == otherUserId) {
                partner = member;
                break;
            }
    _isOpen = true;
    _dmPartner = partner;
    _dmCompanyId = company ? messenger::trimmedId(launcherIdOf(*company)) : std::nullopt;
    _groupConversationId.reset();
    _groupTitle.reset();
    _groupCompanyId.reset();
    notifyListeners();
}

void GlobalChatLauncherViewModel::_onOpenGroupRequest(const Json &event)
{
    const Json &payload = messenger::payloadOrEmpty(event);
    const QString conversationId = textForm(field(payload, "conversation_id")).trimmed();
    if (conversationId.isEmpty())
        return;
    const Company *company = companyForRequest(textForm(field(payload, "company_id")));
    const QString companyId = company ? launcherIdOf(*company) : QString();
    // A group cannot be opened without a company, so the request is dropped here; a direct-message
    // request goes ahead even then.
    if (companyId.isEmpty())
        return;
    const QString title = textForm(field(payload, "title")).trimmed();
    openGroupFromSelection(companyId, conversationId, title.isEmpty() ? QStringLiteral("Group chat") : title);
}

void GlobalChatLauncherViewModel::_onMessengerMessage(const Json &event)
{
    // A closed panel needs no fresh lists, as toggleOpen loads them when it opens.
    if (!_isOpen)
        return;
    const Json &fields = messenger::payloadOrEvent(event);
    const QString companyId = textForm(field(fields, "company_id")).trimmed();
    if (companyId.isEmpty())
        return;
    // The refresh is limited to the message's company and put off by the configured delay. The id
    // is captured by value because the event is gone by the time the timer fires.
    _messageRefreshTimer->start(_timing.messageRefresh, [this, companyId] { startConversationRefresh(companyId); });
}

void GlobalChatLauncherViewModel::_handlePresenceUpdate(const Json &event)
{
    const Json &payload = messenger::payloadOrEmpty(event);
    const QString userId = textForm(field(payload, "user_id")).trimmed();
    if (userId.isEmpty())
        return;
    const bool online = mervane_shared::isTrue(field(payload, "online"));
    const bool afk = mervane_shared::isTrue(field(payload, "afk"));
    const VisibilityScope scope = readVisibilityScope(textForm(field(payload, "visibility_scope")));
    const std::optional<QString> selected = messenger::trimmedId(textForm(field(payload, "selected_company_id")));
    const UiStatus status = readUiStatus(textForm(field(payload, "ui_status")));
    if (online)
        _onlineUserIds.insert(userId);
    else
        _onlineUserIds.remove(userId);
    // For a user who went offline the event's own status and afk are ignored, so no old "away" is
    // left behind for them.
    _uiStatusByUserId.insert(userId, online ? status : UiStatus::offline);
    _afkByUserId.insert(userId, online && afk);
    _visibilityScopeByUserId.insert(userId, scope);
    _selectedCompanyIdByUserId.insert(userId, selected);
    // A single event is enough to end the waiting or failed state, even if the full load has not
    // answered.
    _isPresenceLoading = false;
    _presenceFailed = false;
    notifyListeners();
}

void GlobalChatLauncherViewModel::_handlePresenceSettingsUpdated(const Json &event)
{
    // Missing or empty settings are ignored; otherwise they would be read as a status and could
    // overwrite the user's choice.
    const Json &settings = field(messenger::payloadOrEmpty(event), "settings");
    if (!settings.is_object() || settings.empty())
        return;
    const UiStatus status = readUiStatus(textForm(field(settings, "ui_status")).trimmed());
    if (status == _myStatus)
        return;
    _myStatus = status;
    notifyListeners();
}

// Returns the launcher to its signed-out state. The listeners, the messenger state pointer and the
// panel width are left alone.
void GlobalChatLauncherViewModel::resetSession()
{
    // Outdates the conversation loads still under way; raising _presenceLoad further down does the
    // same for presence. The load counter itself is not set back, so an old number is not handed
    // out again.
    ++_sessionEpoch;
    _conversationLoad.clear();
    _snapshotRefreshTimer->cancel();
    _messageRefreshTimer->cancel();
    _isOpen = false;
    _isStatusMenuOpen = false;
    _myStatus = UiStatus::online;
    _dmPartner.reset();
    _dmCompanyId.reset();
    _groupConversationId.reset();
    _groupTitle.reset();
    _groupCompanyId.reset();
    _dmConversationsByCompany.clear();
    _groupConversationsByCompany.clear();
    _conversationsFailed.clear();
    _presenceFailed = false;
    _onlineUserIds.clear();
    _uiStatusByUserId.clear();
    _afkByUserId.clear();
    _visibilityScopeByUserId.clear();
    _selectedCompanyIdByUserId.clear();
    // Presence counts as loading again, so presenceFor answers unknown until the next load or
    // event.
    _isPresenceLoading = true;
    _snapshotCompanies.clear();
    _snapshotSelectedCompany.reset();
    _presenceUserId.reset();
    ++_presenceLoad;
    // Forgetting what was passed on last lets the next syncMessengerState and
    // updateSessionSnapshot act again, even if the same companies come back.
    _syncedActiveCompanyId.reset();
    _syncedCompaniesKey.reset();
    _snapshotKey.reset();
    notifyListeners();
}

} // namespace palvero
