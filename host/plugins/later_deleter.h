#pragma once

#include <QtCore/QObject>

namespace palvero::host {

/// For unique_ptr to QObjects that may still have queued events (dialogs, keychain jobs): the
/// object goes at the next event-loop turn, not in the middle of its own signal.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace palvero::host
