#pragma once

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPixmap;
class QVBoxLayout;
class QWidget;

namespace palvero {

class FlowLayout;
class PlantrailDashboardItem;

/// A one-line label that ends in an ellipsis when cut, with its text as tooltip and room above the
/// ascent for the accents of capitals.
QLabel *moduleDashboardCutLabel(const QString &text, QWidget *parent);

/// Deletes every item of the flow and its widget.
void clearModuleDashboardFlow(FlowLayout *flow);

/// Gives every panel of the flow `width` (cut to whole pixels, hidden at 0) and `height`, and the
/// area the height the flow needs.
void layoutModuleDashboardPanels(FlowLayout *flow, QWidget *area, double width, int height);

/// The places (from, to) of a drop of `item` in the flow: onto the item under its centre, or
/// under the pointer where the centre lies outside. None when it lands on no other item. The
/// item goes back into its slot either way.
std::optional<std::pair<int, int>> moduleDashboardDropMove(FlowLayout *flow, QWidget *area,
                                                           QWidget *item, const QPoint &globalPos);

/// A press or drag holds a dashboard's items still: a rebuild meanwhile waits for its end.
struct ModuleDashboardHold {
    bool holding = false;
    bool pending = false;

    /// True when a rebuild may run now; otherwise it is kept for the release.
    bool admit()
    {
        pending = holding;
        return !holding;
    }
};

/// Follows the item's presses in `hold`; a rebuild kept back meanwhile runs after the release.
void holdModuleDashboardItem(PlantrailDashboardItem *item, QWidget *page, ModuleDashboardHold &hold,
                             std::function<void()> rebuild);

/// A card's top row: its drawn icon, already in its colour, the title ("cardTitle") and the drag
/// handle.
QWidget *moduleDashboardCardTitleRow(PlantrailDashboardItem *card, const QPixmap &icon,
                                     const QString &title, const QString &dragTip);

/// A panel's title row ("panelTitle" and the drag handle) and its content ("panelContent").
struct ModuleDashboardPanelFrame {
    QWidget *titleRow;
    QWidget *content;
    QVBoxLayout *contentLayout;
};
ModuleDashboardPanelFrame moduleDashboardPanelFrame(PlantrailDashboardItem *panel,
                                                    const QString &title, const QString &dragTip);
/// Lays the frame into the panel, veiled while `loading`.
void finishModuleDashboardPanel(PlantrailDashboardItem *panel,
                                const ModuleDashboardPanelFrame &frame, bool loading);

} // namespace palvero
