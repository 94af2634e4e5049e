#pragma once

#include "api/messenger/presence_types.h"
#include "global/event_dispatcher.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace palvero {

class ChatService;
class Clock;
class MessengerService;
class MessengerState;
class OneShotTimer;
class SessionLog;

/// The launcher's debounce times; tests shorten them.
struct ChatLauncherTiming {
    /// Conversations reload this long after the last change of the session's companies.
    std::chrono::milliseconds snapshotRefresh{150};
    /// A company's conversations reload this long after the last new message of a burst.
    std::chrono::milliseconds messageRefresh{250};
};

/**
 * The state behind the messenger panel above every page of the main window: open or closed and
 * its width, the conversation it shows (a direct one, a group, or the member overview), the
 * conversations of each company, the other users' presence and the user's own status.
 *
 * It turns "ui.messenger.open_dm" / "ui.messenger.open_group" into panel state, reloads a
 * company's conversations 250 ms after a burst of "messenger.message.new" while open, and
 * follows the presence events. The panel calls the snapshot and sync operations on every
 * rebuild: their keys make repeats free, and their side effects run after the frame.
 */
class GlobalChatLauncherViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr double kDefaultPanelWidth = 420;
    static constexpr double kMinPanelWidth = 320;
    static constexpr double kMaxPanelWidth = 760;
    using Timing = ChatLauncherTiming;

    GlobalChatLauncherViewModel(ChatService &chat, MessengerService &messenger, EventDispatcher &events,
                                const Clock &clock, SessionLog &log, Timing timing = {}, QObject *parent = nullptr);
    ~GlobalChatLauncherViewModel() override;

    /// Once per object: the five bus listeners, in their order.
    void init();
    bool isInitialized() const { return _initialized; }
    void dispose();

    ChatService &chatService() const { return _chat; }
    MessengerService &messengerService() const { return _messenger; }

    bool isOpen() const { return _isOpen; }
    double panelWidth() const { return _panelWidth; }
    bool isPresenceLoading() const { return _isPresenceLoading; }
    /// Whether the last presence load failed: the panel no longer waits for it, but everybody's
    /// presence stays unknown until a presence event or the next load.
    bool presenceFailed() const { return _presenceFailed; }
    /// Whether the company's last conversation load failed; its lists are what they were.
    bool conversationsFailed(const QString &companyId) const { return _conversationsFailed.contains(companyId); }
    bool isStatusMenuOpen() const { return _isStatusMenuOpen; }
    UiStatus myStatus() const { return _myStatus; }
    const std::optional<mervane_shared::User> &dmPartner() const { return _dmPartner; }
    const std::optional<QString> &dmCompanyId() const { return _dmCompanyId; }
    const std::optional<QString> &groupConversationId() const { return _groupConversationId; }
    const std::optional<QString> &groupTitle() const { return _groupTitle; }
    const std::optional<QString> &groupCompanyId() const { return _groupCompanyId; }
    const QHash<QString, QHash<QString, Json>> &dmConversationsByCompany() const { return _dmConversationsByCompany; }
    const QSet<QString> &onlineUserIds() const { return _onlineUserIds; }
    const QList<mervane_shared::Company> &snapshotCompanies() const { return _snapshotCompanies; }
    const std::optional<mervane_shared::Company> &snapshotSelectedCompany() const { return _snapshotSelectedCompany; }
    MessengerState *messengerState() const { return _messengerState; }

    void toggleOpen();
    /// Closes the panel and forgets the selection.
    void close();
    void backToTeam();
    void openStatusMenu();
    void closeStatusMenu();
    /// Kept even when the server refuses it.
    void selectStatus(UiStatus status);
    /// The handle is on the left edge: moving it left widens the panel.
    void resizeBy(double dx);
    void openDmFromSelection(const QString &companyId, const mervane_shared::User &user);
    void openGroupFromSelection(const QString &companyId, const QString &conversationId, const QString &title);
    QCoro::Task<std::optional<QString>> createGroupAndOpen(QString companyId, QStringList participantUserIds,
                                                           QString title);
    QList<Json> groupConversationsForCompany(const QString &companyId) const;
    /// One company, or every company of the snapshot; per company only the newest load applies.
    QCoro::Task<> refreshConversations(std::optional<QString> companyId = std::nullopt);

    void updateSessionSnapshot(const QList<mervane_shared::Company> &companies,
                               const std::optional<mervane_shared::Company> &selectedCompany);
    void syncMessengerState(MessengerState *state, const QList<mervane_shared::Company> &companies,
                            const std::optional<QString> &selectedCompanyId);
    void ensurePresenceLoadedFor(const QString &userId);

    PresenceState presenceFor(const mervane_shared::User &user, const QString &companyId) const;
    UiStatus effectiveUiStatusFor(const mervane_shared::User &user, const QString &companyId) const;
    /// First and last name when not blank, else the e-mail, else "Unknown".
    static QString displayName(const mervane_shared::User &user);

    /// Another user signed in, or nobody: the panel closes and forgets its selection, lists,
    /// presence and keys; replies under way are dropped.
    void resetSession();

private:
    void _onOpenDmRequest(const Json &event);
    void _onOpenGroupRequest(const Json &event);
    void _onMessengerMessage(const Json &event);
    void _handlePresenceUpdate(const Json &event);
    void _handlePresenceSettingsUpdated(const Json &event);
    bool _isOnlineInCompany(const QString &companyId, const QString &userId) const;
    QCoro::Task<> loadPresence(quint64 load);
    /// `loadPresence`; a failure ends the waiting before it is handed on.
    QCoro::Task<> loadPresenceOrFail(quint64 load);
    QCoro::Task<> loadOwnSettings(quint64 load);
    void startConversationRefresh(std::optional<QString> companyId);
    const mervane_shared::Company *companyForRequest(const QString &companyId) const;
    void afterFrame(std::function<void()> work);

    ChatService &_chat;
    MessengerService &_messenger;
    EventDispatcher &_events;
    SessionLog &_log;
    Timing _timing;
    QList<std::pair<QString, EventDispatcher::ListenerHandle>> _listeners;

    bool _isOpen = false;
    double _panelWidth = kDefaultPanelWidth;
    bool _isPresenceLoading = true;
    bool _presenceFailed = false;
    bool _isStatusMenuOpen = false;
    UiStatus _myStatus = UiStatus::online;
    std::optional<mervane_shared::User> _dmPartner;
    std::optional<QString> _dmCompanyId;
    std::optional<QString> _groupConversationId;
    std::optional<QString> _groupTitle;
    std::optional<QString> _groupCompanyId;
    QHash<QString, QHash<QString, Json>> _dmConversationsByCompany;
    QHash<QString, QList<Json>> _groupConversationsByCompany;
    QSet<QString> _conversationsFailed;
    QSet<QString> _onlineUserIds;
    QHash<QString, UiStatus> _uiStatusByUserId;
    QHash<QString, bool> _afkByUserId;
    QHash<QString, VisibilityScope> _visibilityScopeByUserId;
    QHash<QString, std::optional<QString>> _selectedCompanyIdByUserId;
    QList<mervane_shared::Company> _snapshotCompanies;
    std::optional<mervane_shared::Company> _snapshotSelectedCompany;
    QPointer<MessengerState> _messengerState;
    bool _initialized = false;
    bool _disposed = false;
    std::optional<QString> _presenceUserId;
    std::optional<QString> _syncedActiveCompanyId;
    std::optional<QString> _syncedCompaniesKey;
    std::optional<QString> _snapshotKey;
    std::unique_ptr<OneShotTimer> _snapshotRefreshTimer;
    std::unique_ptr<OneShotTimer> _messageRefreshTimer;

    QHash<QString, quint64> _conversationLoad;
    quint64 _nextLoad = 0;
    quint64 _sessionEpoch = 0;
    /// The presence load whose replies may apply: the one asked for `_presenceUserId`.
    quint64 _presenceLoad = 0;
};

} // namespace palvero
