#pragma once

#include "global/event_dispatcher.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace palvero {

class GlobalChatLauncherViewModel;
class MessengerService;
class MessengerState;

enum class ShareChatTargetKind { dmUser, groupConversation };

/// One row of the share dialog: a member for a direct conversation, or a group conversation.
struct ShareChatTarget {
    ShareChatTargetKind kind = ShareChatTargetKind::dmUser;
    QString companyId;
    std::optional<mervane_shared::User> user;
    QString conversationId;
    QString conversationTitle;

    static ShareChatTarget dm(const QString &companyId, const mervane_shared::User &user)
    {
        return {ShareChatTargetKind::dmUser, companyId, user, {}, {}};
    }
};

/**
 * The share dialog's state: the company's groups, then its other members, and the hand-over of
 * an in-app link to the composer of the chosen conversation. Nothing is sent from here. One
 * insertion at a time; the conversation opens in the launcher and the link waits as a draft
 * until a pane takes it.
 */
class ShareToChatViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    ShareToChatViewModel(GlobalChatLauncherViewModel &launcher, QUrl shareUrl, QUrl inAppUri,
                         std::optional<mervane_shared::User> user, MessengerService &messenger,
                         MessengerState &state, EventDispatcher &events,
                         std::optional<mervane_shared::Company> company, QObject *parent = nullptr);
    ~ShareToChatViewModel() override;

    bool loading() const { return _loading; }
    bool inserting() const { return _inserting; }
    const std::optional<QString> &error() const { return _error; }
    const QList<ShareChatTarget> &targets() const { return _targets; }
    const QUrl &inAppUri() const { return _inAppUri; }

    /// Refreshes once, at creation.
    QCoro::Task<> init();
    QCoro::Task<> refresh();
    static QString titleForTarget(const ShareChatTarget &target);
    /// True when the conversation was opened and the link handed to its composer.
    QCoro::Task<bool> insertLinkIntoComposer(QString label, ShareChatTarget target);

private:
    QPointer<GlobalChatLauncherViewModel> _launcher;
    QUrl _shareUrl;
    QUrl _inAppUri;
    std::optional<mervane_shared::User> _user;
    MessengerService &_messenger;
    QPointer<MessengerState> _state;
    EventDispatcher &_events;
    std::optional<mervane_shared::Company> _company;

    bool _loading = true;
    bool _inserting = false;
    std::optional<QString> _error;
    QList<ShareChatTarget> _targets;
};

} // namespace palvero
