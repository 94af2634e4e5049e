/*
 * Paints names in fixed-height rows and, when the list is removable, a remove control at the right
 * end of each. The rows have no widgets of their own: `removeRect` turns a row into a rectangle
 * and `rowAt` turns a point into a row, and painting, hover, clicks and tooltips rely on them.
 * Clicks and keys both end in `request`, which emits `removeRequested` unless the list is locked.
 * The rows stay as they were given at construction, so a removal shows only once a list with other
 * rows takes this one's place.
 */
#include "views/desktop/timetracking/shift_member_list.h"

#include "toolkit/line_icon.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>
#include <QtWidgets/QToolTip>

namespace palvero {

ShiftMemberList::ShiftMemberList(QList<Row> rows, bool removable, bool locked, QString removeTip, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows)), _removable(removable), _locked(locked), _removeTip(std::move(removeTip))
{
    setObjectName(QStringLiteral("shiftMembers"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hover needs move events without a pressed button, hence the tracking. A locked list still
    // tracks the mouse but takes no keyboard focus, as its controls do nothing.
    if (_removable) {
        setMouseTracking(true);
        if (!_locked)
            setFocusPolicy(Qt::StrongFocus);
    }
}

QStringList ShiftMemberList::names() const
{
    QStringList names;
    for (const Row &row : _rows)
        names << row.name;
    return names;
}

// A square at the right edge, worked out from the current width. Row 2 in a list 200 wide gives x
// 176, y 52 and a side of 24. An empty rectangle contains no point, so callers need no separate
// test for a list without controls.
QRect ShiftMemberList::removeRect(int row) const
{
    if (!_removable || row < 0 || row >= _rows.size())
        return {};
    return QRect(width() - kRowHeight, row * (kRowHeight + kSpacing), kRowHeight, kRowHeight);
}

QSize ShiftMemberList::sizeHint() const
{
    // Spacing lies only between rows: three rows take 3 * 24 + 2 * 2 = 76. An empty list must
    // answer 0, as the formula would give -2.
    const int rows = int(_rows.size());
    return {fontMetrics().averageCharWidth() * 24, rows == 0 ? 0 : rows * kRowHeight + (rows - 1) * kSpacing};
}

QSize ShiftMemberList::minimumSizeHint() const
{
    return {kRowHeight * 2, sizeHint().height()};
}

int ShiftMemberList::rowAt(const QPoint &point) const
{
    // Each row covers 24 pixels plus a gap of 2. For y = 25 the division gives row 0, but the
    // offset 25 lies in the gap, so the answer is -1. The test for a negative y is needed because
    // -5 / 26 rounds to 0 and would pass for row 0.
    const int row = point.y() / (kRowHeight + kSpacing);
    if (point.y() < 0 || row >= _rows.size() || point.y() - row * (kRowHeight + kSpacing) >= kRowHeight)
        return -1;
    return row;
}

void ShiftMemberList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const QRect dirty = event->rect();
    const int textRight = width() - (_removable ? kRowHeight + 6 : 0);
    for (int row = 0; row < _rows.size(); ++row) {
        const QRect line(0, row * (kRowHeight + kSpacing), width(), kRowHeight);
        if (!line.intersects(dirty))
            continue;
        painter.setPen(colours.color(QPalette::WindowText));
        const QRect text(line.left(), line.top(), std::max(0, textRight), line.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(_rows.at(row).name, Qt::ElideRight, text.width()));
        if (!_removable)
            continue;
        const QRect control = removeRect(row);
        if (removeEnabled() && row == _hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.color(QPalette::Midlight));
            painter.drawRoundedRect(control, 4, 4);
        }
        paintLineIcon(painter, LineIcon::deleteOutline, QRectF(control).adjusted(3, 3, -3, -3),
                      colours.color(removeEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        if (hasFocus() && row == _current) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = control;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void ShiftMemberList::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Only the control lights up, not the whole row, and a repaint is asked for only when the
    // hovered row changes.
    const int hovered = row >= 0 && removeRect(row).contains(event->position().toPoint()) ? row : -1;
    if (hovered != _hovered) {
        _hovered = hovered;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ShiftMemberList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    if (event->button() == Qt::LeftButton && row >= 0 && removeRect(row).contains(at)) {
        _current = row;
        request(row);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ShiftMemberList::leaveEvent(QEvent *event)
{
    if (_hovered != -1) {
        _hovered = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void ShiftMemberList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // At either end the index stays put and the key goes on to `QWidget`, which leaves it for
        // the parent to handle.
        const int next = _current + (event->key() == Qt::Key_Up ? -1 : 1);
        if (next >= 0 && next < _rows.size()) {
            _current = next;
            update();
            return;
        }
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
        request(_current);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool ShiftMemberList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The tip shows over locked controls too, where it can tell why they are disabled.
        const int row = rowAt(help->pos());
        if (row >= 0 && removeRect(row).contains(help->pos()))
            QToolTip::showText(help->globalPos(), _removeTip, this, removeRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void ShiftMemberList::request(int row)
{
    // The bounds test also covers an empty list, where `_current` is 0 though there is no row 0.
    if (removeEnabled() && row >= 0 && row < _rows.size())
        Q_EMIT removeRequested(_rows.at(row).appointmentId);
}

} // namespace palvero
