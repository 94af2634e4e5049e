#pragma once

#include <QtCore/QString>

namespace palvero {

/// `text` for a widget that reads "&" as the mark of a keyboard shortcut (buttons, check boxes,
/// radio buttons, group box titles, tabs, menu entries, labels with a buddy): every "&" doubled,
/// so that it shows as typed and makes no shortcut. For texts that come from data; fixed texts
/// keep their marks.
QString withoutMnemonic(QString text);

} // namespace palvero
