#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPoint>

class QAction;
class QMenu;

namespace palvero {

/// Pops `menu` up at `at` (global) without a nested event loop and completes with the chosen
/// action, or none when it closed without a choice. The menu deletes itself afterwards.
QCoro::Task<QAction *> chooseFromMenu(QMenu *menu, QPoint at);

/// Entries of `menu` show 18-pixel icons and are at least `entryHeight` high (0: the style's).
void sizeMenuEntries(QMenu *menu, int entryHeight = 0);

} // namespace palvero
