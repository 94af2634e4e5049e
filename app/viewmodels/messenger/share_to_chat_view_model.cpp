/*
 * Builds the list of chats a link can be shared to and hands the link to the composer of the
 * chosen one. Loading goes through the launcher: its conversations are refreshed first, then
 * groups and members are turned into rows. Insertion finds the conversation id, stores the link as
 * a draft in the messenger state, opens the conversation in the launcher and finally announces the
 * draft on the event bus. Both operations suspend while others answer, so what they touch
 * afterwards is checked again or held in local copies.
 */
#include "viewmodels/messenger/share_to_chat_view_model.h"

#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/palvero_link_label.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include <stdexcept>

namespace palvero {

namespace {

const QString kGroupChat = QStringLiteral("Group chat");

// A missing value and a blank one both come out empty, so callers need a single isEmpty() test.
QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

QString groupTitle(const QString &title)
{
    const QString t = title.trimmed();
    return t.isEmpty() ? kGroupChat : t;
}

} // namespace

ShareToChatViewModel::ShareToChatViewModel(GlobalChatLauncherViewModel &launcher, QUrl shareUrl, QUrl inAppUri,
                                           std::optional<mervane_shared::User> user, MessengerService &messenger,
                                           MessengerState &state, EventDispatcher &events,
                                           std::optional<mervane_shared::Company> company, QObject *parent)
    : ChangeNotifier(parent), _launcher(&launcher), _shareUrl(std::move(shareUrl)), _inAppUri(std::move(inAppUri)),
      _user(std::move(user)), _messenger(messenger), _state(&state), _events(events), _company(std::move(company))
{
}

ShareToChatViewModel::~ShareToChatViewModel() = default;

QCoro::Task<> ShareToChatViewModel::init()
{
    // The flag starts out true and falls when a refresh ends, so a call after a finished refresh
    // does nothing.
    if (_loading)
        co_await refresh();
}

QCoro::Task<> ShareToChatViewModel::refresh()
{
    const QString companyId = _company ? trimmed(_company->companyId) : QString();
    if (companyId.isEmpty()) {
        _targets.clear();
        _loading = false;
        notifyListeners();
        co_return;
    }
    _loading = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    try {
        if (!_launcher)
            throw std::runtime_error("the chat launcher is gone");
        co_await _launcher->refreshConversations(companyId);
        // Checked before anything else after the wait, because even reading _launcher needs this
        // object to be alive.
        if (!mounted)
            co_return;
        // The launcher can be destroyed during the wait, so the earlier test no longer counts.
        if (!_launcher)
            throw std::runtime_error("the chat launcher is gone");
        QList<ShareChatTarget> targets;
        for (const Json &conversation : _launcher->groupConversationsForCompany(companyId)) {
            // A group without an id could not be opened later, so it gets no row.
            const QString id = mervane_shared::textForm(mervane_shared::field(conversation, "id")).trimmed();
            if (id.isEmpty())
                continue;
            const QString title = mervane_shared::textForm(mervane_shared::field(conversation, "title"));
            targets.append({ShareChatTargetKind::groupConversation, companyId, std::nullopt, id, groupTitle(title)});
        }
        // Without a known user this is empty and excludes nobody, since members without an id are
        // dropped anyway.
        const QString self = _user ? trimmed(_user->id) : QString();
        for (const mervane_shared::User &member : _company->member.value_or(QList<mervane_shared::User>{})) {
            const QString id = trimmed(member.id);
            if (!id.isEmpty() && id != self)
                targets.append(ShareChatTarget::dm(companyId, member));
        }
        // Assigned only once complete, so a failure halfway never shows a partial list.
        _targets = targets;
    } catch (const std::exception &error) {
        if (!mounted)
            co_return;
        _error = QString::fromUtf8(error.what());
        _targets.clear();
    }
    _loading = false;
    notifyListeners();
}

QString ShareToChatViewModel::titleForTarget(const ShareChatTarget &target)
{
    if (target.kind == ShareChatTargetKind::groupConversation)
        return groupTitle(target.conversationTitle);
    const mervane_shared::User user = target.user.value_or(mervane_shared::User{});
    // The outer trim removes the joining space when one part is missing: no first name and "Meyer"
    // gives "Meyer", and two blank names give an empty string, which falls through to the e-mail.
    const QString name = (trimmed(user.firstname) + QLatin1Char(' ') + trimmed(user.lastname)).trimmed();
    if (!name.isEmpty())
        return name;
    const QString email = trimmed(user.email);
    return email.isEmpty() ? QStringLiteral("User") : email;
}

QCoro::Task<bool> ShareToChatViewModel::insertLinkIntoComposer(QString label, ShareChatTarget target)
{
    if (_inserting)
        co_return false;
    const QString companyId = target.companyId.trimmed();
    if (companyId.isEmpty())
        co_return false;
    // Set before the first suspension, so a second call arriving during the wait is turned away
    // above. Each later exit goes through finish, which clears it.
    _inserting = true;
    _error.reset();
    notifyListeners();
    // The dialog may close while the server answers; the insertion still completes in the
    // launcher and the state, which outlive it.
    Mounted mounted(this);
    // Copied into the coroutine's own frame, because the members are gone if the dialog is
    // destroyed during the wait.
    QPointer<GlobalChatLauncherViewModel> launcher = _launcher;
    QPointer<MessengerState> state = _state;
    EventDispatcher &events = _events;
    const QUrl shareUrl = _shareUrl;
    const QUrl inAppUri = _inAppUri;
    const auto finish = [&](std::optional<QString> error) {
        if (!mounted)
            return;
        _error = std::move(error);
        _inserting = false;
        notifyListeners();
    };
    try {
        QString conversationId;
        QString memberId;
        if (target.kind == ShareChatTargetKind::groupConversation) {
            conversationId = target.conversationId.trimmed();
        } else {
            memberId = target.user ? trimmed(target.user->id) : QString();
            if (memberId.isEmpty()) {
                finish(std::nullopt);
                co_return false;
            }
            // A direct conversation is known only by its member until the server returns its id; a
            // group already carries one.
            const std::optional<QString> opened = co_await _messenger.api().openDm(companyId, memberId);
            conversationId = opened.value_or(QString()).trimmed();
        }
        if (conversationId.isEmpty()) {
            finish(QStringLiteral("Konnte Chat nicht öffnen."));
            co_return false;
        }
        // Tested before any draft is stored, so this failure leaves nothing half done.
        if (!launcher || !state)
            throw std::runtime_error("the messenger is gone");
        const Json link = buildPalveroLinkBodyJson(shareUrl, label, inAppUri);
        // The draft is stored before the panel opens or changes selection, so a pane created by
        // those steps can already find it. A direct chat gets a second entry by member, as it is
        // opened below with the user and not the conversation id.
        state->setPendingPalveroLinkDraft(link, companyId, conversationId);
        if (!memberId.isEmpty())
            state->setPendingPalveroLinkDraftForDm(link, companyId, memberId);
        // Toggling an open panel would close it.
        if (!launcher->isOpen())
            launcher->toggleOpen();
        state->setActiveCompany(companyId);
        // In the direct case the user is certainly present, since memberId was read from it and is
        // not empty.
        if (target.kind == ShareChatTargetKind::groupConversation)
            launcher->openGroupFromSelection(companyId, conversationId, groupTitle(target.conversationTitle));
        else
            launcher->openDmFromSelection(companyId, *target.user);
        // Carries only the ids, not the link; the receiver has to take that from the draft, so
        // this goes out last.
        Json prefill = {{"request_id", "ui.messenger.composer.prefill_palvero_link"},
                        {"payload", {{"company_id", companyId.toStdString()}, {"conversation_id", conversationId.toStdString()}}}};
        events.dispatchEvent(prefill);
        finish(std::nullopt);
        co_return true;
    } catch (const std::exception &error) {
        finish(QString::fromUtf8(error.what()));
        co_return false;
    }
}

} // namespace palvero
