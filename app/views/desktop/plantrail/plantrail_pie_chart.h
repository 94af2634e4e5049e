#pragma once

#include "viewmodels/plantrail/plantrail_screen_logic.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>


namespace palvero {

struct ThemeColors;

/// A pie of slices, from twelve o'clock clockwise, without gaps; a disc of the background
/// colour when there is nothing to show. Repaints only when its inputs change.
class PlantrailPieChart final : public QWidget {
    Q_OBJECT
public:
    struct Slice {
        QString label;
        double value = 0;
        QColor color;
        bool operator==(const Slice &) const = default;
    };

    explicit PlantrailPieChart(QWidget *parent = nullptr);

    void setSlices(const QList<Slice> &slices, const QColor &background);
    const QList<Slice> &slices() const { return _slices; }
    /// How many times the inputs changed (a repaint was asked for).
    int repaintRequests() const { return _repaintRequests; }
    /// Paints into `painter` over a `size` box, as on screen.
    void paintChart(QPainter &painter, const QSize &size) const;

    /// The colour of a workload slice in the theme.
    static QColor sliceColor(const plantrail_screen::PieSlice &slice, const ThemeColors &colors);
    static QColor backgroundColor(const ThemeColors &colors);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Slice> _slices;
    QColor _background;
    int _repaintRequests = 0;
};

} // namespace palvero
