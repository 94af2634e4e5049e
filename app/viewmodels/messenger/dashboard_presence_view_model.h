#pragma once

#include "global/event_dispatcher.h"
#include "toolkit/change_notifier.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace palvero {

enum class DashboardPresenceState { online, away, dnd, offline, unknown };
enum class DashboardVisibilityScope { global, selectedCompany };

/// The home dashboard's presence of company members: follows "chat.presence.update" on the
/// event bus and answers `presenceFor` per member.
///
/// Stand-in until the messenger's presence snapshot exists: the bootstrap takes an empty
/// snapshot (nobody online), as after a failed first load, and presence events fill it in.
class DashboardPresenceViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kPresenceUpdate = "chat.presence.update";

    explicit DashboardPresenceViewModel(EventDispatcher &events, QObject *parent = nullptr);
    ~DashboardPresenceViewModel() override;

    void init();
    void dispose();

    bool isLoading() const { return _isLoading; }
    DashboardPresenceState presenceFor(const QString &companyId, const QString &userId) const;

private:
    void handlePresenceUpdate(const Json &event);

    EventDispatcher &_events;
    EventDispatcher::ListenerHandle _listener;
    bool _isLoading = true;
    QSet<QString> _onlineUserIds;
    QHash<QString, DashboardPresenceState> _presenceStateByUserId;
    QHash<QString, DashboardVisibilityScope> _visibilityScopeByUserId;
    QHash<QString, std::optional<QString>> _selectedCompanyIdByUserId;
};

} // namespace palvero
