#include "viewmodels/messenger/dashboard_presence_view_model.h"

#include <QtCore/QTimer>

namespace palvero {

namespace {

QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

DashboardPresenceState stateOf(const QString &uiStatus, bool afk)
{
    const QString status = uiStatus.trimmed();
    if (status == QLatin1String("away"))
        return DashboardPresenceState::away;
    if (status == QLatin1String("dnd"))
        return DashboardPresenceState::dnd;
    if (status == QLatin1String("offline"))
        return DashboardPresenceState::offline;
    return afk ? DashboardPresenceState::away : DashboardPresenceState::online;
}

} // namespace

DashboardPresenceViewModel::DashboardPresenceViewModel(EventDispatcher &events, QObject *parent)
    : ChangeNotifier(parent), _events(events)
{
}

DashboardPresenceViewModel::~DashboardPresenceViewModel()
{
    dispose();
}

void DashboardPresenceViewModel::init()
{
    if (_listener.isValid())
        return;
    _listener = _events.registerListener(QString::fromLatin1(kPresenceUpdate),
                                         [this](const Json &event) { handlePresenceUpdate(event); });
    QTimer::singleShot(0, this, [this] {
        if (!_isLoading)
            return;
        _isLoading = false;
        notifyListeners();
    });
}

void DashboardPresenceViewModel::dispose()
{
    if (!_listener.isValid())
        return;
    _events.unregisterListener(QString::fromLatin1(kPresenceUpdate), _listener);
    _listener = {};
}

DashboardPresenceState DashboardPresenceViewModel::presenceFor(const QString &companyId, const QString &userId) const
{
    if (_isLoading)
        return DashboardPresenceState::unknown;
    const QString id = userId.trimmed();
    if (id.isEmpty() || !_onlineUserIds.contains(id))
        return DashboardPresenceState::offline;
    if (_visibilityScopeByUserId.value(id, DashboardVisibilityScope::global) == DashboardVisibilityScope::selectedCompany) {
        const QString wanted = companyId.trimmed();
        const QString theirs = _selectedCompanyIdByUserId.value(id).value_or(QString()).trimmed();
        if (wanted.isEmpty() || theirs.isEmpty() || wanted != theirs)
            return DashboardPresenceState::offline;
    }
    return _presenceStateByUserId.value(id, DashboardPresenceState::online);
}

void DashboardPresenceViewModel::handlePresenceUpdate(const Json &event)
{
    const auto payloadIt = event.find("payload");
    const Json payload = payloadIt != event.end() && payloadIt->is_object() ? *payloadIt : Json::object();
    const QString userId = textOf(payload, "user_id").trimmed();
    if (userId.isEmpty())
        return;
    const auto onlineIt = payload.find("online");
    const bool online = onlineIt != payload.end() && onlineIt->is_boolean() && onlineIt->get<bool>();
    const auto afkIt = payload.find("afk");
    const bool afk = afkIt != payload.end() && afkIt->is_boolean() && afkIt->get<bool>();
    if (online)
        _onlineUserIds.insert(userId);
    else
        _onlineUserIds.remove(userId);
    _presenceStateByUserId.insert(userId, online ? stateOf(textOf(payload, "ui_status"), afk)
                                                 : DashboardPresenceState::offline);
    _visibilityScopeByUserId.insert(userId, textOf(payload, "visibility_scope").trimmed() == QLatin1String("selected_company")
                                                ? DashboardVisibilityScope::selectedCompany
                                                : DashboardVisibilityScope::global);
    const QString selected = textOf(payload, "selected_company_id").trimmed();
    _selectedCompanyIdByUserId.insert(userId, selected.isEmpty() ? std::nullopt : std::optional(selected));
    _isLoading = false;
    notifyListeners();
}

} // namespace palvero
