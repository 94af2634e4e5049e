/*
 * Shows task counts per column as a pie with a total and a legend, or a short label when there is
 * nothing to count. The constructor builds the fixed parts once, and setData() can then be called
 * again and again. It turns columns and counts into one list of slices that feeds both the pie and
 * the legend. The pie also serves as the memory of the last data: the legend is rebuilt only when
 * the new slices differ from those it holds.
 */
#include "views/desktop/plantrail/plantrail_workload_card.h"

#include "global/engine_context.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "views/desktop/plantrail/plantrail_pie_chart.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace workload_card_parts {

// Paints a filled circle on a transparent pixmap. The painter is ended before the label gets the
// pixmap, so that no painting is still open on it.
QLabel *dot(const QColor &color, QWidget *parent)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(10, 10);
    return label;
}

} // namespace workload_card_parts

using namespace workload_card_parts;

// _chart and _total are children of _chartRow, so hiding that one widget hides the pie, the total
// and the legend together. It has to be declared before them, as they are built with it.
PlantrailWorkloadCard::PlantrailWorkloadCard(EngineContext &context, QWidget *parent)
    : QFrame(parent), _context(context), _title(new QLabel(this)), _spinner(new Spinner(this, 18)),
      _empty(new QLabel(plantrail_ui::text(context, "plantrail.screen.noTasks"), this)),
      _chartRow(new QWidget(this)), _chart(new PlantrailPieChart(_chartRow)),
      _total(new QLabel(_chartRow)), _legend(new QVBoxLayout)
{
    setObjectName(QStringLiteral("plantrailWorkloadCard"));
    setProperty("styleRole", QStringLiteral("card"));
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    auto *header = new QHBoxLayout;
    _title->setObjectName(QStringLiteral("plantrailWorkloadTitle"));
    plantrail_ui::setBold(_title);
    header->addWidget(_title, 1);
    header->addWidget(_spinner);
    layout->addLayout(header);
    _empty->setObjectName(QStringLiteral("plantrailWorkloadEmpty"));
    plantrail_ui::setMuted(_empty);
    layout->addWidget(_empty);
    auto *row = new QHBoxLayout(_chartRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(_chart, 0, Qt::AlignTop);
    auto *legendBox = new QVBoxLayout;
    _total->setObjectName(QStringLiteral("plantrailWorkloadTotal"));
    plantrail_ui::setBold(_total);
    legendBox->addWidget(_total);
    legendBox->addLayout(_legend);
    legendBox->addStretch();
    row->addLayout(legendBox, 1);
    layout->addWidget(_chartRow);
}

void PlantrailWorkloadCard::setData(const QString &title, const PlantrailMaps &columns,
                                    const PlantrailWorkload &counts, bool loading)
{
    _title->setText(title.trimmed().isEmpty()
                        ? plantrail_ui::text(_context, "plantrail.screen.workload")
                        : title.trimmed());
    _spinner->setVisible(loading);
    const auto summary = plantrail_screen::workloadSlices(
        columns, counts, plantrail_ui::text(_context, "plantrail.unassigned"));
    // While loading with a total of 0, neither the label nor the pie is shown, only the spinner. A
    // total of 5 shows the pie even during a load.
    _empty->setVisible(!loading && summary.total == 0);
    _chartRow->setVisible(summary.total > 0);
    const ThemeColors colors = themeColorsOf(this);
    QList<PlantrailPieChart::Slice> slices;
    for (const auto &slice : summary.slices)
        slices.append({slice.label, slice.value, PlantrailPieChart::sliceColor(slice, colors)});
    // The comparison has to come before setSlices(), which replaces the old slices.
    const bool changed = slices != _chart->slices();
    _chart->setSlices(slices, PlantrailPieChart::backgroundColor(colors));
    _total->setText(plantrail_ui::text(_context, "plantrail.screen.total") +
                    QString::number(summary.total));
    // Returns if the slices are the same and rows and slices are both empty or both present. The
    // second test still builds the rows if the pie already held these slices but no row exists
    // yet.
    if (!changed && !_legendRows.isEmpty() == !slices.isEmpty())
        return;
    // Deleting a widget also takes it out of its layout, so _legend needs no clearing of its own.
    // The list does, or it would keep dangling pointers.
    qDeleteAll(_legendRows);
    _legendRows.clear();
    for (const auto &slice : slices) {
        auto *line = new QWidget(_chartRow);
        line->setObjectName(QStringLiteral("plantrailLegendRow"));
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(8);
        lineLayout->addWidget(dot(slice.color, line));
        auto *label = new ElidedLabel(line);
        label->setObjectName(QStringLiteral("plantrailLegendLabel"));
        label->setFullText(slice.label);
        lineLayout->addWidget(label, 1);
        // The cast makes the count print as a whole number.
        auto *count = new QLabel(QString::number(qint64(slice.value)), line);
        count->setObjectName(QStringLiteral("plantrailLegendCount"));
        plantrail_ui::setBold(count);
        lineLayout->addWidget(count);
        _legend->addWidget(line);
        _legendRows.append(line);
    }
}

} // namespace palvero
