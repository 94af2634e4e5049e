/*
 * Paints a checkable button as a track with a round thumb, asking for the theme's colours at each
 * paint. Clicks, keys and the checked state come from QAbstractButton; paintEvent() only reads
 * that state.
 */
#include "toolkit/toggle_switch.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QPainter>

namespace palvero {

namespace {
constexpr int kThumbInset = 3;
constexpr double kDisabledOpacity = 0.38;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab; a click toggles without moving the focus here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);

    const QRectF track = QRectF(0, 0, kTrackWidth, kTrackHeight).translated(0, (height() - kTrackHeight) / 2.0);
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(colors.outline, 1.5));
    painter.setBrush(on ? colors.primary : colors.surfaceContainerHighest);
    // Half the 1.5 pen width is taken off each side, so the outline stays inside the track.
    painter.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), kTrackHeight / 2.0, kTrackHeight / 2.0);

    const double diameter = kTrackHeight - 2 * kThumbInset;
    // With a diameter of 22 - 6 = 16, the thumb starts at x = 40 - 3 - 16 = 21 when on and at 3
    // when off.
    const double x = on ? track.right() - kThumbInset - diameter : track.left() + kThumbInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? colors.onPrimary : colors.outline);
    painter.drawEllipse(QRectF(x, track.top() + kThumbInset, diameter, diameter));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.primary, 1));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackHeight / 2.0 + 1.5,
                                kTrackHeight / 2.0 + 1.5);
    }
}

} // namespace palvero
