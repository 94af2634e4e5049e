/*
 * Draws a checkable button as a rounded chip and reserves a fixed size for it. The size hint and
 * the painting share the constants below, so a change to the padding or the tick's width has to
 * suit both. Checked state picks the fill, the ink and the text's offset; the focus ring is
 * painted last, over the rest.
 */
#include "toolkit/chip_button.h"

#include "toolkit/theme_colors_of.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace palvero {

namespace {
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kChipTickWidth = 18;
constexpr double kChipDisabledOpacity = 0.38;
} // namespace

ChipButton::ChipButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click, so clicking a chip does not bring up the
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    // The tick's room is kept in both states, so a chip does not change its width when chosen.
    return {fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 2 * kChipPadding + kChipTickWidth, kChipHeight};
}

void ChipButton::paintEvent(QPaintEvent *)
{
    const ThemeColors c = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kChipDisabledOpacity);
    // A 1 px pen is centred on its path, so the half-pixel inset makes the outline cover whole
    // pixels and stay inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(c.outline, 1));
    painter.setBrush(on ? c.secondaryContainer : (underMouse() ? c.surfaceContainerHigh : Qt::transparent));
    painter.drawRoundedRect(box, 8, 8);
    const QColor ink = on ? c.onSecondaryContainer : c.onSurfaceVariant;
    int x = kChipPadding;
    if (on) {
        QPainterPath tick;
        const double mid = height() / 2.0;
        tick.moveTo(x, mid);
        tick.lineTo(x + 4.5, mid + 4.5);
        tick.lineTo(x + 12, mid - 4);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    // Unchecked, the text moves in by half the tick's room, which spreads the spare space over
    // both sides: it starts at 12 + 9 = 21, against 12 + 18 = 30 when checked. The hint is text
    // width + 42, so even the checked chip has text width + 6 left for drawing.
    x += on ? kChipTickWidth : kChipTickWidth / 2;
    painter.setPen(ink);
    // As every button: "&&" shows one "&" (see withoutMnemonic).
    painter.drawText(QRect(x, 0, width() - x - kChipPadding / 2, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c.primary, 1));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
}

} // namespace palvero
