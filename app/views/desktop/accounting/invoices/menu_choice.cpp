#include "views/desktop/accounting/invoices/menu_choice.h"
#include "toolkit/next_signal.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include <chrono>
#include <memory>

namespace palvero {

QCoro::Task<QAction *> chooseFromMenu(QMenu *menu, QPoint at)
{
    QPointer<QMenu> guard(menu);
    auto chosen = std::make_shared<QPointer<QAction>>();
    QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction *action) { *chosen = action; });
    menu->popup(at);
    co_await NextSignal(menu, &QMenu::aboutToHide);
    // A chosen entry is reported right after the menu hid, in the same turn of the loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!guard)
        co_return nullptr;
    guard->deleteLater();
    co_return chosen->data();
}

} // namespace palvero
