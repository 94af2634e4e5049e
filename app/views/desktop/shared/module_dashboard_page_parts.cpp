/*
 * Holds the pieces that dashboard pages share: building cards and panels, sizing them in a flow,
 * and handling presses and drops. A panel takes two steps: `moduleDashboardPanelFrame` makes its
 * parts, the caller fills the content layout, and `finishModuleDashboardPanel` lays them into the
 * panel. While an item is pressed, a `ModuleDashboardHold` owned by the caller keeps rebuilds
 * back, and `holdModuleDashboardItem` runs a waiting one after the release.
 * `moduleDashboardDropMove` just reports a move; applying it is up to the caller.
 */
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include "toolkit/flow_layout.h"
#include "toolkit/elided_label.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palvero {

// With a font 16 pixels high, the label is at least 20 high.
QLabel *moduleDashboardCutLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setFullText(text);
    // Room above the ascent, so the accents of capitals ("Ü") are not cut off.
    label->setMinimumHeight(label->fontMetrics().height() + 4);
    return label;
}

// Deleting an item does not delete the widget it holds, so both are deleted. The flow itself stays
// and can be filled again.
void clearModuleDashboardFlow(FlowLayout *flow)
{
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Each item of the flow must hold a widget. A width of 333.3 becomes 333, so three panels take 999
// of 1000 pixels; rounding up would push the third into the next row. A negative width counts as 0
// and hides the panels.
void layoutModuleDashboardPanels(FlowLayout *flow, QWidget *area, double width, int height)
{
    for (int i = 0; i < flow->count(); ++i) {
        QWidget *panel = flow->itemAt(i)->widget();
        // Half pixels go to the whole pixel below, so a row never overflows.
        panel->setFixedSize(std::max(0, int(std::floor(width))), height);
        panel->setVisible(width > 0);
    }
    // Asked last, once the panels have their new sizes.
    area->setMinimumHeight(flow->heightForWidth(area->width()));
}

// `from` and `to` are both places in the flow before the move: dropping the first of three items
// on the last gives (0, 2).
std::optional<std::pair<int, int>> moduleDashboardDropMove(FlowLayout *flow, QWidget *area,
                                                           QWidget *item, const QPoint &globalPos)
{
    int from = -1;
    int to = -1;
    const QPoint at = area->mapFromGlobal(globalPos);
    // The item's own geometry tells where it was dragged to. It is compared with the other slots
    // and the mapped pointer, so the items must be direct children of `area`.
    const QPoint centre = item->geometry().center();
    for (int i = 0; i < flow->count(); ++i)
        if (flow->itemAt(i)->widget() == item)
            from = i;
    for (int i = 0; i < flow->count(); ++i) {
        QWidget *other = flow->itemAt(i)->widget();
        // The dragged item always contains its own centre and would otherwise be found as its own
        // target.
        if (other == item)
            continue;
        const QRect slot = other->geometry();
        // The first slot in flow order that holds either point wins. With the pointer over place 1
        // and the centre over place 3, the result is 1.
        if (slot.contains(centre) || slot.contains(at)) {
            to = i;
            break;
        }
    }
    // Done before the return, so a drop that hits nothing also gets a new layout.
    flow->invalidate();
    area->updateGeometry();
    if (from < 0 || to < 0)
        return std::nullopt;
    return std::pair(from, to);
}

// `hold` is captured by reference and must live as long as the connections, which end with `page`
// or `item`.
void holdModuleDashboardItem(PlantrailDashboardItem *item, QWidget *page, ModuleDashboardHold &hold,
                             std::function<void()> rebuild)
{
    QObject::connect(item, &PlantrailDashboardItem::pressStarted, page,
                     [&hold] { hold.holding = true; });
    QObject::connect(item, &PlantrailDashboardItem::pressEnded, page,
                     [&hold, page, rebuild = std::move(rebuild)] {
                         hold.holding = false;
                         // The rebuild may delete the very item that is reporting its release, so
                         // it waits for the next turn of the event loop. With `page` as context it
                         // is dropped if the page goes first. `pending` stays set until the next
                         // `admit` overwrites it.
                         if (hold.pending)
                             QTimer::singleShot(0, page, rebuild);
                     });
}

namespace {

QWidget *cardTitleRow(PlantrailDashboardItem *card, PlantrailPressSink *titleRow, QLabel *icon, const QString &title,
                      const QString &dragTip);

} // namespace

QWidget *moduleDashboardCardTitleRow(PlantrailDashboardItem *card, const QPixmap &picture,
                                     const QString &title, const QString &dragTip)
{
    auto *titleRow = new PlantrailPressSink(card);
    auto *icon = new QLabel(titleRow);
    icon->setObjectName(QStringLiteral("cardIcon"));
    icon->setPixmap(picture);
    return cardTitleRow(card, titleRow, icon, title, dragTip);
}

namespace {

// The title takes all spare width, which keeps the handle at the right edge and makes a long title
// the part that gets cut.
QWidget *cardTitleRow(PlantrailDashboardItem *card, PlantrailPressSink *titleRow, QLabel *icon, const QString &title,
                      const QString &dragTip)
{
    auto *titleLabel = moduleDashboardCutLabel(title, titleRow);
    titleLabel->setObjectName(QStringLiteral("cardTitle"));
    auto *handle = new PlantrailDashboardHandle(card, dragTip, titleRow);
    auto *rowLayout = new QHBoxLayout(titleRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(icon);
    rowLayout->addWidget(titleLabel, 1);
    rowLayout->addWidget(handle);
    return titleRow;
}

} // namespace

// The returned widgets already belong to `panel` but have no place in it until
// `finishModuleDashboardPanel` runs. `contentLayout` comes back empty for the caller to fill.
ModuleDashboardPanelFrame moduleDashboardPanelFrame(PlantrailDashboardItem *panel,
                                                    const QString &title, const QString &dragTip)
{
    auto *titleRow = new QWidget(panel);
    auto *titleSink = new PlantrailPressSink(titleRow);
    auto *titleLabel = moduleDashboardCutLabel(title, titleSink);
    titleLabel->setObjectName(QStringLiteral("panelTitle"));
    QFont semi = titleLabel->font();
    semi.setPointSizeF(semi.pointSizeF() * 1.1);
    semi.setWeight(QFont::DemiBold);
    titleLabel->setFont(semi);
    auto *sinkLayout = new QHBoxLayout(titleSink);
    sinkLayout->setContentsMargins(0, 0, 0, 0);
    sinkLayout->addWidget(titleLabel);
    auto *handle = new PlantrailDashboardHandle(panel, dragTip, titleRow);
    auto *rowLayout = new QHBoxLayout(titleRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // Only the title sits in the press sink; the handle stands beside it in the row.
    rowLayout->addWidget(titleSink, 1);
    rowLayout->addWidget(handle);
    auto *content = new PlantrailPressSink(panel);
    content->setObjectName(QStringLiteral("panelContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    return {titleRow, content, contentLayout};
}

// Call it once per panel, since a widget takes just one layout.
void finishModuleDashboardPanel(PlantrailDashboardItem *panel,
                                const ModuleDashboardPanelFrame &frame, bool loading)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(frame.titleRow);
    layout->addWidget(frame.content, 1);
    // Made after the frame's parts, because Qt stacks a later child above earlier ones.
    if (loading)
        new PlantrailLoadingLayer(panel);
}

} // namespace palvero
