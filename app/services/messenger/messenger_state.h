#pragma once

#include "global/event_dispatcher.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class MessengerService;
class SessionLog;

/// What draws the desktop's attention to a new message: the taskbar flash, then the pop-up.
/// Each gets the event's fields and decides for itself whether to act; empty ones do nothing.
struct MessengerAttentionHook {
    std::function<void(const Json &fields)> flashOnNewMessage;
    std::function<void(const Json &fields)> showPopup;
};

/**
 * The main window's messenger state: unread counts per company (direct conversations per other
 * user, the others per conversation), the active company, the conversation open in the chat
 * pane and link drafts waiting for a pane. The one receiver of "messenger.message.new" that
 * counts, sounds and raises the attention.
 *
 * Ids are trimmed; counts are at least 1 (nothing unread is no entry). Per company only the
 * newest conversation load applies; `resetSession` forgets everything of the signed-in user.
 */
class MessengerState final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kMessageSoundAsset = "resources/Messenger_Alert_01.wav";

    /// `registrar` gives the audio plug-in; none plays nothing.
    MessengerState(EventDispatcher &events, SessionLog &log, engine::PluginRegistrar *registrar,
                   QObject *parent = nullptr);
    ~MessengerState() override;

    void setMessengerService(MessengerService *service) { _messenger = service; }
    MessengerService *messengerService() const { return _messenger; }
    void setAttentionHook(MessengerAttentionHook hook) { _attention = std::move(hook); }

    const std::optional<QString> &activeCompanyId() const { return _activeCompanyId; }
    const QSet<QString> &knownCompanyIds() const { return _knownCompanyIds; }
    const QHash<QString, QHash<QString, int>> &dmUnreadByCompany() const { return _dmUnreadByCompany; }
    const QHash<QString, QHash<QString, int>> &groupUnreadByCompany() const { return _groupUnreadByCompany; }
    const std::optional<QString> &openCompanyId() const { return _openCompanyId; }
    const std::optional<QString> &openConversationId() const { return _openConversationId; }
    const std::optional<QString> &openOtherUserId() const { return _openOtherUserId; }

    int totalUnread() const;
    int unreadCountForUser(const QString &companyId, const QString &userId) const;
    int unreadCountForConversation(const QString &companyId, const QString &conversationId) const;

    /// Replaces the known companies when the trimmed set differs, drops the counts of companies
    /// no longer among them and reloads every company's counts.
    void setKnownCompanies(const QStringList &companyIds);
    /// Each known company's counts, one after another; stops at a failed load.
    QCoro::Task<> refreshAllUnreadCounts();
    /// The company's counts from its conversations (none: the active company).
    QCoro::Task<> refreshUnreadCounts(std::optional<QString> companyId = std::nullopt);
    /// Replaces one company's counts; the server's list is authoritative.
    void updateUnreadCountsFromConversations(const QString &companyId, const QList<Json> &conversations);
    void setActiveCompany(const std::optional<QString> &companyId);
    void setOpenConversation(const QString &companyId, const QString &conversationId, const QString &otherUserId);
    void clearOpenConversation();

    void setPendingPalveroLinkDraft(const Json &link, const QString &companyId, const QString &conversationId);
    void setPendingPalveroLinkDraftForDm(const Json &link, const QString &companyId, const QString &otherUserId);
    std::optional<Json> takePendingPalveroLinkDraft(const QString &companyId, const QString &conversationId);
    std::optional<Json> takePendingPalveroLinkDraftForDm(const QString &companyId, const QString &otherUserId);

    /// Another user signed in, or nobody: counts, companies, the open conversation and the
    /// drafts go, and loads under way are dropped.
    void resetSession();

private:
    void _onNewMessage(const Json &event);
    void _playMessageSound();
    void startRefresh(std::optional<QString> companyId);
    static QString _draftKey(const QString &companyId, const QString &conversationId);
    static QString _draftDmKey(const QString &companyId, const QString &otherUserId);

    EventDispatcher &_events;
    SessionLog &_log;
    engine::PluginRegistrar *_registrar;
    EventDispatcher::ListenerHandle _listener;
    MessengerService *_messenger = nullptr;
    MessengerAttentionHook _attention;

    std::optional<QString> _activeCompanyId;
    QSet<QString> _knownCompanyIds;
    QHash<QString, QHash<QString, int>> _dmUnreadByCompany;
    QHash<QString, QHash<QString, int>> _groupUnreadByCompany;
    std::optional<QString> _openCompanyId;
    std::optional<QString> _openConversationId;
    std::optional<QString> _openOtherUserId;
    QHash<QString, Json> _pendingLinkDrafts;
    QHash<QString, Json> _pendingDmLinkDrafts;

    /// The load of each company whose reply may still apply; a reset forgets them all.
    QHash<QString, quint64> _loadGeneration;
    quint64 _nextGeneration = 0;
    quint64 _sessionEpoch = 0;
};

} // namespace palvero
