#pragma once

#include "toolkit/theme_roles.h"
#include "viewmodels/plantrail/plantrail_gantt_rules.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>

#include <functional>

class QPainter;
class QRectF;
class QWidget;

namespace palvero::plantrail_gantt_ui {

/// The colour at `opacity` (of its own alpha).
QColor withOpacity(const QColor &color, double opacity);
/// Tertiary, else secondary.
QColor tertiaryOf(const ThemeColors &theme);
QColor mutedOf(const ThemeColors &theme);
QColor highestSurfaceOf(const ThemeColors &theme);

struct BarColors {
    QColor fill;
    QColor border;
};
/// Pending before critical, critical before the baseline deviation.
BarColors barColors(const ThemeColors &theme, const plantrail_gantt::Deviation &deviation,
                    bool pending, bool critical);

/// A ring segment turned by `angle` degrees.
void paintSpinner(QPainter &painter, const QPointF &centre, double diameter, double stroke,
                  const QColor &color, int angle);
void paintLinkGlyph(QPainter &painter, const QRectF &box, const QColor &color);
/// A chevron pointing up or down.
void paintChevron(QPainter &painter, const QRectF &box, bool up, const QColor &color);

/// Shows a painted view's tooltip once the pointer has rested for the delay; the view answers the
/// text for a point (empty for none).
class DelayedTip final : public QObject {
public:
    static constexpr int kDelayMs = 250;

    DelayedTip(QWidget *view, std::function<QString(const QPoint &)> textAt);
    void setDelay(int ms) { _timer.setInterval(ms); }
    /// The pointer moved to `pos` (view coordinates).
    void moved(const QPoint &pos);
    void hide();

private:
    void show();

    QPointer<QWidget> _view;
    std::function<QString(const QPoint &)> _textAt;
    QTimer _timer;
    QPoint _pos;
};

} // namespace palvero::plantrail_gantt_ui
