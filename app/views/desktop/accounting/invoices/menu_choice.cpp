/*
 * Opens a menu as one step of a coroutine and can make its entries taller. `chooseFromMenu` waits
 * for the menu to hide, lets the event loop turn once and then reads the choice that its
 * `triggered` handler stored.
 */
#include "views/desktop/accounting/invoices/menu_choice.h"
#include "toolkit/next_signal.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>
#include <chrono>
#include <memory>

namespace palvero {

namespace {

class MenuEntryStyle final : public QProxyStyle {
public:
    explicit MenuEntryStyle(int entryHeight) : _entryHeight(entryHeight) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return 18;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // Separators keep the style's height. An entry of 28 with `_entryHeight` 40 becomes 40;
        // with 0 it stays 28.
        if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(std::max(result.height(), _entryHeight));
        return result;
    }

private:
    int _entryHeight;
};

} // namespace

void sizeMenuEntries(QMenu *menu, int entryHeight)
{
    auto *style = new MenuEntryStyle(entryHeight);
    // `setStyle` does not take ownership, so the menu as parent frees the style.
    style->setParent(menu);
    menu->setStyle(style);
}

QCoro::Task<QAction *> chooseFromMenu(QMenu *menu, QPoint at)
{
    QPointer<QMenu> guard(menu);
    auto chosen = std::make_shared<QPointer<QAction>>();
    QObject::connect(menu, &QMenu::triggered, menu, [chosen](QAction *action) { *chosen = action; });
    menu->popup(at);
    co_await NextSignal(menu, &QMenu::aboutToHide);
    // A chosen entry is reported right after the menu hid, in the same turn of the loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The menu may have been destroyed during the wait, for instance with its parent.
    if (!guard)
        co_return nullptr;
    // Deletion waits for the event loop. An action the menu owns goes with it, so the caller must
    // use the answer before it suspends again.
    guard->deleteLater();
    co_return chosen->data();
}

} // namespace palvero
