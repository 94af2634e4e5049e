#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QAbstractScrollArea;

namespace palvero {

class PlantrailGanttState;
struct ThemeColors;

/// The dependency arrows over the timeline's rows: one transparent layer on the viewport, above
/// the bars and blind to the pointer, painting only the arrows whose rows are near the visible
/// area. Repaints on either scroll and whenever the tab syncs.
class PlantrailGanttDependencyPainter final : public QWidget {
    Q_OBJECT
public:
    PlantrailGanttDependencyPainter(PlantrailGanttState &state, QAbstractScrollArea &timeline);

    /// The line colour of a type code (critical arrows take the error colour instead).
    static QColor colorForType(const ThemeColors &theme, const QString &type);
    static QColor criticalColor(const ThemeColors &theme);

    /// Shown while the chart draws dependencies.
    void sync();
    /// How many arrows the last paint drew.
    int paintedArrows() const { return _painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /// A dependency read once per dependency list.
    struct Record {
        QString id;
        QString successor;
        QString predecessor;
        QString type;
        qint64 lag = 0;
        QString label;
    };
    const QList<Record> &records();
    double labelWidth(const QString &label);

    PlantrailGanttState &_state;
    QAbstractScrollArea &_timeline;
    /// The list the records were read from: held so that its identity stays unique.
    PlantrailMaps _recordsOf;
    QList<Record> _records;
    QHash<QString, double> _labelWidths;
    int _painted = 0;
};

} // namespace palvero
