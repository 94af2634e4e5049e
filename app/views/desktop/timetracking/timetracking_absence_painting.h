#pragma once

#include "toolkit/theme_roles.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"

#include <QtGui/QColor>

class QFont;
class QPainter;
class QRectF;

namespace palvero {

/// The colour of `color` with its opacity replaced.
QColor withOpacity(QColor color, double opacity);

/// A marker's colours: sick in the error colours, else vacation in the secondary ones.
struct AbsenceColors {
    QColor line;
    QColor fill;
    QColor text;
};
AbsenceColors absenceColors(const timetracking::AbsenceMarker &marker, const ThemeColors &theme);

/// Lines falling to the right at 45° across `area`, clipped to it.
struct HatchStyle {
    QColor color;
    double strokeWidth = 1.6;
    double spacing = 16;
    double opacity = 0.18;
};
void paintHatch(QPainter &painter, const QRectF &area, const HatchStyle &style);

/// The marker's tint and hatch over a whole day.
void paintAbsenceBackground(QPainter &painter, const QRectF &area, const AbsenceColors &colors, double fillOpacity);
/// The small pill label right-aligned in `area`; the width it took (0 without a label).
double paintAbsenceChip(QPainter &painter, const QRectF &area, const timetracking::AbsenceMarker &marker,
                        const AbsenceColors &colors, const QFont &base);
/// The full-width label bar.
void paintAbsenceBar(QPainter &painter, const QRectF &area, const timetracking::AbsenceMarker &marker,
                     const AbsenceColors &colors, const QFont &base);

} // namespace palvero
