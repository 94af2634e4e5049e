#pragma once

#include <QtCore/QString>

namespace palvero {

/// A one-shot message from a view model to its screen; the screen shows each id once.
struct SnackEvent {
    int id = 0;
    QString message;
};

} // namespace palvero
