/*
 * Paints an outlined chip and turns input on its delete mark into a removal request; the chip
 * never removes itself. `deleteRect` is the one source for painting, hovering and clicking, so
 * what is seen and what reacts stay together. A click counts when the left button goes down and
 * comes up on the mark.
 */
#include "toolkit/input_chip.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace palvero {

namespace {
constexpr int kInputChipHeight = 32;
constexpr int kInputChipPadding = 12;
constexpr int kInputChipMark = 18;
constexpr int kInputChipGap = 8;
constexpr double kInputChipDisabledOpacity = 0.38;
} // namespace

InputChip::InputChip(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
{
    // Tab reaches the chip, so its keys work without a mouse, while a click leaves the focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves arrive only while a button is held and the mark could not light up
    // on hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text);
}

QRect InputChip::deleteRect() const
{
    // The target is 22 wide, two more on either side than the 18 of the mark, and ends 4 before
    // the chip's right edge.
    return QRect(width() - kInputChipPadding / 2 - kInputChipMark - 2, (height() - kInputChipMark) / 2, kInputChipMark + 4, kInputChipMark);
}

QSize InputChip::sizeHint() const
{
    // Comes to the text's width plus 44. The text box in `paintEvent` then gets 6 more than the
    // text needs, so nothing is elided at this size.
    return {kInputChipPadding + fontMetrics().horizontalAdvance(_text) + kInputChipGap + kInputChipMark + kInputChipPadding / 2, kInputChipHeight};
}

void InputChip::paintEvent(QPaintEvent *)
{
    const ThemeColors c = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(kInputChipDisabledOpacity);
    // Half a pixel inwards, a one-pixel pen covers whole pixels instead of blurring over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 8, 8);
    const QRect mark = deleteRect();
    if (_overMark && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.surfaceContainerHigh);
        // The 22 by 18 target becomes a 20 by 20 circle.
        painter.drawEllipse(QRectF(mark).adjusted(1, -1, -1, 1));
    }
    painter.setPen(c.onSurfaceVariant);
    const QRect textBox(kInputChipPadding, 0, std::max(0, mark.left() - kInputChipPadding), height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(_text, Qt::ElideRight, textBox.width()));
    paintLineIcon(painter, LineIcon::close, QRectF(mark).adjusted(4, 2, -4, -2), c.onSurfaceVariant);
    if (hasFocus()) {
        painter.setPen(QPen(c.primary, 1));
        painter.setBrush(Qt::NoBrush);
        // One pixel further in, the radius drops from 8 to 7 to keep the corners concentric.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
}

void InputChip::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = deleteRect().contains(event->position().toPoint());
    if (over != _overMark) {
        _overMark = over;
        setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void InputChip::mousePressEvent(QMouseEvent *event)
{
    _pressedOnMark = event->button() == Qt::LeftButton && deleteRect().contains(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void InputChip::mouseReleaseEvent(QMouseEvent *event)
{
    const bool onMark = _pressedOnMark && event->button() == Qt::LeftButton &&
                        deleteRect().contains(event->position().toPoint());
    _pressedOnMark = false;
    if (onMark && isEnabled()) {
        // The receiver may drop the chip in response, so nothing of it is used after the signal.
        Q_EMIT deleteRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void InputChip::leaveEvent(QEvent *event)
{
    if (_overMark) {
        _overMark = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void InputChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Space) {
        Q_EMIT deleteRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace palvero
