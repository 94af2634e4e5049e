#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The journal entries with an exported row, empty and failed, and the entry dialog balanced
/// and not.
QList<Screen> journalEntriesScreens();

} // namespace palvero::screenshot
