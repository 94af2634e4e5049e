#pragma once

#include "global/session_state.h"
#include "toolkit/change_notifier.h"

#include <QtCore/QPointer>

namespace palvero {

/// The appointment reminder scheduler of the main application; follows the session state.
/// The reminders themselves come with the appointments module.
class TimetrackingAppointmentReminderState final : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    /// Another session object than the current one moves the scheduler over to it; the same
    /// object again does nothing.
    void setSession(SessionState *session)
    {
        if (session == _session)
            return;
        _session = session;
        ++_sessionChanges;
    }
    SessionState *session() const { return _session; }
    int sessionChanges() const { return _sessionChanges; }

private:
    QPointer<SessionState> _session;
    int _sessionChanges = 0;
};

} // namespace palvero
