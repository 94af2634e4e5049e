#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtWidgets/QFrame>

class QLabel;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailPieChart;
class Spinner;

/// One project's open tasks per column: a pie with a legend, "Keine Tasks" when there are none.
class PlantrailWorkloadCard final : public QFrame {
    Q_OBJECT
public:
    explicit PlantrailWorkloadCard(EngineContext &context, QWidget *parent = nullptr);

    void setData(const QString &title, const PlantrailMaps &columns, const PlantrailWorkload &counts,
                 bool loading);
    PlantrailPieChart *chart() const { return _chart; }

private:
    EngineContext &_context;
    QLabel *_title;
    Spinner *_spinner;
    QLabel *_empty;
    QWidget *_chartRow;
    PlantrailPieChart *_chart;
    QLabel *_total;
    QVBoxLayout *_legend;
    QList<QWidget *> _legendRows;
};

} // namespace palvero
