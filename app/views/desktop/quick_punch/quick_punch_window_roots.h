#pragma once

#include "multi_window_entry.h"

#include <QtCore/QtGlobal>

namespace palvero {

/// `base` with the quick-punch window in place of its root: the engine's tray menu is set up
/// first, then `QuickPunchWindowApp` runs with the window's argument text. Other kinds keep
/// what `base` starts.
SecondaryWindowRoots withQuickPunchWindow(SecondaryWindowRoots base, quint16 singleInstancePort);

} // namespace palvero
