#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPoint>

class QAction;
class QMenu;

namespace palvero {

/// Pops `menu` up at `at` (global) without a nested event loop and completes with the chosen
/// action, or none when it closed without a choice. The menu deletes itself afterwards.
QCoro::Task<QAction *> chooseFromMenu(QMenu *menu, QPoint at);

} // namespace palvero
