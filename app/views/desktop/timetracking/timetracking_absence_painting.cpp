/*
 * Chooses three colours for an absence marker and paints them as a hatched day background, a small
 * pill or a full-width bar. absenceColors() makes the choice, and the painting functions take its
 * result and set their own opacity for each layer. Changes to the painter's state are wrapped in
 * save and restore, so later drawing by the caller is unaffected.
 */
#include "views/desktop/timetracking/timetracking_absence_painting.h"

#include "toolkit/hatch_lines.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace palvero {

namespace {

QColor orElse(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

} // namespace

QColor withOpacity(QColor color, double opacity)
{
    // The new alpha replaces the old one and is not multiplied with it: a line colour of 0.35
    // comes out of the hatch at 0.18, not at 0.06.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

AbsenceColors absenceColors(const timetracking::AbsenceMarker &marker, const ThemeColors &theme)
{
    // Sick is tested first, so a marker with both flags set takes the error colours; with neither
    // flag it falls through to the neutral surface.
    if (marker.sick)
        return {withOpacity(theme.error, 0.35), orElse(theme.errorContainer, theme.error),
                orElse(theme.onErrorContainer, theme.onError)};
    if (marker.vacation)
        return {withOpacity(theme.secondary, 0.35), orElse(theme.secondaryContainer, theme.secondary),
                orElse(theme.onSecondaryContainer, theme.onSecondary)};
    return {withOpacity(orElse(theme.onSurfaceVariant, theme.onSurface), 0.2), theme.surface, theme.onSurface};
}

void paintHatch(QPainter &painter, const QRectF &area, const HatchStyle &style)
{
    if (style.spacing <= 0 || area.isEmpty())
        return;
    painter.save();
    // IntersectClip keeps a clip the caller has already set; the default operation would replace
    // it and let lines run outside.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(withOpacity(style.color, style.opacity), style.strokeWidth));
    drawFallingHatch(painter, area, style.spacing);
    painter.restore();
}

void paintAbsenceBackground(QPainter &painter, const QRectF &area, const AbsenceColors &colors, double fillOpacity)
{
    painter.fillRect(area, withOpacity(colors.fill, fillOpacity));
    // Drawn after the fill so that the lines lie on top. Only the colour is given; width 1.6,
    // spacing 16 and opacity 0.18 come from HatchStyle's defaults.
    paintHatch(painter, area, {colors.line});
}

double paintAbsenceChip(QPainter &painter, const QRectF &area, const timetracking::AbsenceMarker &marker,
                        const AbsenceColors &colors, const QFont &base)
{
    const QString label = marker.label();
    if (label.isEmpty() || area.width() <= 8)
        return 0;
    QFont font = base;
    font.setPixelSize(10);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const double padding = 6;
    // A 40 px label in a 100 px area gives a pill of 40 + 2 * 6 = 52 px, starting 48 px from the
    // left edge. A longer label stops at the area's width and is elided below.
    const double width = std::min(area.width(), metrics.horizontalAdvance(label) + 2 * padding);
    const double height = std::min(area.height(), metrics.height() + 2);
    const QRectF pill(area.right() - width, area.top() + (area.height() - height) / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(withOpacity(colors.line, 0.55), 1));
    painter.setBrush(withOpacity(colors.fill, 0.9));
    // The 1 px outline is centred on its path, so half a pixel of inset keeps it inside the pill.
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(colors.text);
    const QRectF text = pill.adjusted(padding, 0, -padding, 0);
    painter.drawText(text, Qt::AlignCenter, metrics.elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
    return width;
}

void paintAbsenceBar(QPainter &painter, const QRectF &area, const timetracking::AbsenceMarker &marker,
                     const AbsenceColors &colors, const QFont &base)
{
    const QString label = marker.label();
    if (label.isEmpty() || area.isEmpty())
        return;
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Black);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(withOpacity(colors.line, 0.65), 1));
    painter.setBrush(withOpacity(colors.fill, 0.95));
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.setFont(font);
    painter.setPen(colors.text);
    const QRectF text = area.adjusted(6, 0, -6, 0);
    // Measured with the same font that was just set on the painter, so the elided text fits what
    // is drawn.
    painter.drawText(text, Qt::AlignCenter, QFontMetricsF(font).elidedText(label, Qt::ElideRight, text.width()));
    painter.restore();
}

} // namespace palvero
