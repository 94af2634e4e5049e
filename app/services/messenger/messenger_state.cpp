#include "services/messenger/messenger_state.h"

#include "engine/audio_player.h"
#include "engine/plugin_registrar.h"
#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_json.h"
#include "services/messenger/messenger_service.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QPointer>

#include <limits>

namespace palvero {

namespace {

using mervane_shared::field;
using mervane_shared::textForm;

constexpr const char *kStateNewMessageEvent = "messenger.message.new";

int unreadCountOf(const Json &conversation)
{
    const Json &raw = field(conversation, "unread_count", "unreadCount");
    const qint64 count = mervane_shared::readWholeInt(raw).value_or(0);
    return int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

} // namespace

MessengerState::MessengerState(EventDispatcher &events, SessionLog &log, engine::PluginRegistrar *registrar,
                               QObject *parent)
    : ChangeNotifier(parent), _events(events), _log(log), _registrar(registrar)
{
    _listener = _events.registerListener(QString::fromLatin1(kStateNewMessageEvent), [this](const Json &event) { _onNewMessage(event); });
}

MessengerState::~MessengerState()
{
    _events.unregisterListener(QString::fromLatin1(kStateNewMessageEvent), _listener);
}

int MessengerState::totalUnread() const
{
    int total = 0;
    for (const auto *byCompany : {&_dmUnreadByCompany, &_groupUnreadByCompany})
        for (const QHash<QString, int> &counts : *byCompany)
            for (const int count : counts)
                total += count;
    return total;
}

int MessengerState::unreadCountForUser(const QString &companyId, const QString &userId) const
{
    const QString company = companyId.trimmed();
    const QString user = userId.trimmed();
    if (company.isEmpty() || user.isEmpty())
        return 0;
    return _dmUnreadByCompany.value(company).value(user, 0);
}

int MessengerState::unreadCountForConversation(const QString &companyId, const QString &conversationId) const
{
    const QString company = companyId.trimmed();
    const QString conversation = conversationId.trimmed();
    if (company.isEmpty() || conversation.isEmpty())
        return 0;
    return _groupUnreadByCompany.value(company).value(conversation, 0);
}

void MessengerState::setKnownCompanies(const QStringList &companyIds)
{
    QSet<QString> known;
    for (const QString &id : companyIds)
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty())
            known.insert(trimmed);
    if (known == _knownCompanyIds)
        return;
    _knownCompanyIds = known;
    // Counts of a company the user no longer belongs to would stay in the total for ever.
    bool dropped = false;
    for (auto *byCompany : {&_dmUnreadByCompany, &_groupUnreadByCompany}) {
        for (auto it = byCompany->begin(); it != byCompany->end();) {
            if (known.contains(it.key())) {
                ++it;
                continue;
            }
            _loadGeneration.remove(it.key());
            it = byCompany->erase(it);
            dropped = true;
        }
    }
    if (dropped)
        notifyListeners();
    fireAndForget(refreshAllUnreadCounts(), _log, QStringLiteral("Messenger unread counts failed"));
}

QCoro::Task<> MessengerState::refreshAllUnreadCounts()
{
    Mounted mounted(this);
    const quint64 epoch = _sessionEpoch;
    const QList<QString> companies(_knownCompanyIds.cbegin(), _knownCompanyIds.cend());
    for (const QString &company : companies) {
        co_await refreshUnreadCounts(company);
        if (!mounted || _sessionEpoch != epoch)
            co_return;
    }
}

QCoro::Task<> MessengerState::refreshUnreadCounts(std::optional<QString> companyId)
{
    const QString id = (companyId ? *companyId : _activeCompanyId.value_or(QString())).trimmed();
    if (id.isEmpty() || !_messenger)
        co_return;
    Mounted mounted(this);
    const quint64 generation = ++_nextGeneration;
    _loadGeneration.insert(id, generation);
    const MessengerApi api = _messenger->api();
    const QList<Json> conversations = co_await api.listConversations(id);
    if (!mounted || _loadGeneration.value(id) != generation)
        co_return;
    updateUnreadCountsFromConversations(id, conversations);
}

void MessengerState::updateUnreadCountsFromConversations(const QString &companyId, const QList<Json> &conversations)
{
    const QString company = companyId.trimmed();
    if (company.isEmpty())
        return;
    // A load still under way started before this list: it must not overwrite it.
    _loadGeneration.insert(company, ++_nextGeneration);
    QHash<QString, int> direct;
    QHash<QString, int> groups;
    for (const Json &conversation : conversations) {
        const QString type = textForm(field(conversation, "type")).trimmed();
        const QString id = textForm(field(conversation, "id")).trimmed();
        if (type.isEmpty() || id.isEmpty())
            continue;
        const int count = unreadCountOf(conversation);
        if (count < 1)
            continue;
        if (type == QLatin1String("dm")) {
            const QString other = textForm(field(conversation, "other_user_id", "otherUserId")).trimmed();
            if (other.isEmpty())
                continue;
            direct.insert(other, count);
        } else {
            groups.insert(id, count);
        }
    }
    _dmUnreadByCompany.insert(company, direct);
    _groupUnreadByCompany.insert(company, groups);
    notifyListeners();
}

void MessengerState::setActiveCompany(const std::optional<QString> &companyId)
{
    const std::optional<QString> next = messenger::trimmedId(companyId);
    if (next == _activeCompanyId)
        return;
    _activeCompanyId = next;
    notifyListeners();
    startRefresh(_activeCompanyId);
}

void MessengerState::startRefresh(std::optional<QString> companyId)
{
    if (!companyId)
        return;
    fireAndForget(refreshUnreadCounts(std::move(companyId)), _log, QStringLiteral("Messenger unread counts failed"));
}

void MessengerState::setOpenConversation(const QString &companyId, const QString &conversationId,
                                         const QString &otherUserId)
{
    _openCompanyId = messenger::trimmedId(companyId);
    _openConversationId = messenger::trimmedId(conversationId);
    _openOtherUserId = messenger::trimmedId(otherUserId);
    if (!_openCompanyId || !_openConversationId)
        return;
    if (_openOtherUserId) {
        auto it = _dmUnreadByCompany.find(*_openCompanyId);
        if (it != _dmUnreadByCompany.end())
            it->remove(*_openOtherUserId);
    } else {
        auto it = _groupUnreadByCompany.find(*_openCompanyId);
        if (it != _groupUnreadByCompany.end())
            it->remove(*_openConversationId);
    }
    notifyListeners();
}

void MessengerState::clearOpenConversation()
{
    _openCompanyId.reset();
    _openConversationId.reset();
    _openOtherUserId.reset();
}

QString MessengerState::_draftKey(const QString &companyId, const QString &conversationId)
{
    return companyId.trimmed() + QStringLiteral("::") + conversationId.trimmed();
}

QString MessengerState::_draftDmKey(const QString &companyId, const QString &otherUserId)
{
    return companyId.trimmed() + QStringLiteral("::dm::") + otherUserId.trimmed();
}

void MessengerState::setPendingPalveroLinkDraft(const Json &link, const QString &companyId, const QString &conversationId)
{
    if (companyId.trimmed().isEmpty() || conversationId.trimmed().isEmpty())
        return;
    _pendingLinkDrafts.insert(_draftKey(companyId, conversationId), link);
}

void MessengerState::setPendingPalveroLinkDraftForDm(const Json &link, const QString &companyId,
                                                     const QString &otherUserId)
{
    if (companyId.trimmed().isEmpty() || otherUserId.trimmed().isEmpty())
        return;
    _pendingDmLinkDrafts.insert(_draftDmKey(companyId, otherUserId), link);
}

std::optional<Json> MessengerState::takePendingPalveroLinkDraft(const QString &companyId, const QString &conversationId)
{
    if (companyId.trimmed().isEmpty() || conversationId.trimmed().isEmpty())
        return std::nullopt;
    const auto it = _pendingLinkDrafts.constFind(_draftKey(companyId, conversationId));
    if (it == _pendingLinkDrafts.constEnd())
        return std::nullopt;
    Json draft = *it;
    _pendingLinkDrafts.erase(it);
    return draft;
}

std::optional<Json> MessengerState::takePendingPalveroLinkDraftForDm(const QString &companyId,
                                                                     const QString &otherUserId)
{
    if (companyId.trimmed().isEmpty() || otherUserId.trimmed().isEmpty())
        return std::nullopt;
    const auto it = _pendingDmLinkDrafts.constFind(_draftDmKey(companyId, otherUserId));
    if (it == _pendingDmLinkDrafts.constEnd())
        return std::nullopt;
    Json draft = *it;
    _pendingDmLinkDrafts.erase(it);
    return draft;
}

void MessengerState::resetSession()
{
    ++_sessionEpoch;
    _loadGeneration.clear();
    _activeCompanyId.reset();
    _knownCompanyIds.clear();
    _dmUnreadByCompany.clear();
    _groupUnreadByCompany.clear();
    clearOpenConversation();
    _pendingLinkDrafts.clear();
    _pendingDmLinkDrafts.clear();
    notifyListeners();
}

void MessengerState::_onNewMessage(const Json &event)
{
    const Json &fields = messenger::payloadOrEvent(event);
    const QString companyId = textForm(field(fields, "company_id")).trimmed();
    if (companyId.isEmpty())
        return;
    const QString conversationId = textForm(field(fields, "conversation_id")).trimmed();
    const QString otherUserId = textForm(field(fields, "other_user_id")).trimmed();
    const Json &message = field(fields, "message");
    const QString messageId = message.is_object() ? textForm(field(message, "id")) : QString();

    const bool isOpen = _openConversationId && *_openConversationId == conversationId && _openCompanyId
                        && *_openCompanyId == companyId;
    if (!isOpen) {
        if (!otherUserId.isEmpty())
            _dmUnreadByCompany[companyId][otherUserId] += 1;
        else if (!conversationId.isEmpty())
            _groupUnreadByCompany[companyId][conversationId] += 1;
        notifyListeners();
        _playMessageSound();
    } else if (_messenger) {
        fireAndForget(
            [](MessengerApi api, QString company, QString conversation, std::optional<QString> last) -> QCoro::Task<> {
                co_await api.markRead(company, conversation, last);
            }(_messenger->api(), companyId, conversationId,
              messageId.isEmpty() ? std::nullopt : std::optional<QString>(messageId)),
            _log, QStringLiteral("Messenger mark-read failed"));
    }

    // A copy: a hook may dispatch further events.
    const Json copy = fields;
    if (_attention.flashOnNewMessage)
        _attention.flashOnNewMessage(copy);
    if (_attention.showPopup)
        _attention.showPopup(copy);
}

void MessengerState::_playMessageSound()
{
    auto *player = _registrar ? _registrar->plugin<engine::AudioPlayer>(engine::AudioPlayer::pluginName()) : nullptr;
    if (!player)
        return;
    const QString asset = QString::fromLatin1(kMessageSoundAsset);
    try {
        player->stopAll();
        const QByteArray bytes = player->assetBytes(asset);
        if (!bytes.isEmpty() && player->playBytes(bytes, 1.0))
            return;
    } catch (...) { // the fallbacks below take over
    }
    try {
        player->stopAll();
        if (player->play(asset, 1.0))
            return;
    } catch (...) { // the system's alert is the last resort
    }
    try {
        player->playSystemAlert();
    } catch (...) { // a missing alert sound is not worth a message
    }
}

} // namespace palvero
