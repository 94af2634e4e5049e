/*
 * Notes each requested hotkey under its id, replacing an earlier entry, then refuses it.
 */
#include "host/plugins/qt_global_hotkeys.h"

namespace palvero::host {

bool QtGlobalHotkeys::registerHotkey(const QString &id, const QKeySequence &keys)
{
    _refused.insert(id, keys);
    return false;
}

} // namespace palvero::host
