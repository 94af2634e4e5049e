#pragma once

#include <QtCore/QSize>
#include <QtCore/QtGlobal>

class QWidget;

namespace palvero::engine {
class MultiWindow;
}

namespace palvero {

/// Makes the secondary window that `root` fills a compact pop-up of `size`: in the bottom right
/// corner of its screen, above the other windows, never taking the focus. A root that is its own
/// window (shown alone, as in a test) is left as it is.
void placeCornerPopupWindow(QWidget &root, engine::MultiWindow *windows, qint64 windowId, QSize size);

} // namespace palvero
