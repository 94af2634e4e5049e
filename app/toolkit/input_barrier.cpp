#include "toolkit/input_barrier.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace palvero {

namespace {

bool canTakeFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

} // namespace

InputBarrier::InputBarrier(QWidget *parent, Blocks blocks) : QWidget(parent), _blocks(blocks)
{
    setFocusPolicy(blocks == Blocks::allInput ? Qt::StrongFocus : Qt::NoFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    if (blocks == Blocks::allInput)
        _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                              [this](QWidget *, QWidget *now) { keepFocus(now); });
}

// ~QWidget clears the focus, and the focus change it announces must not reach a barrier that
// is already half gone.
InputBarrier::~InputBarrier()
{
    disconnect(_focusWatch);
    if (!isVisible() || !holdsFocus() || !_returnFocus)
        return;
    // Not now: the widget to return to may belong to a parent that is being destroyed with us.
    // Once our children have gone (and with them the focus), it takes the focus if it still can.
    QPointer<QWidget> target = _returnFocus;
    QMetaObject::invokeMethod(
        target.data(),
        [target] {
            if (canTakeFocus(target) && !target->window()->focusWidget())
                target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool InputBarrier::isTopmostBarrier() const
{
    const QObjectList &siblings = parentWidget()->children();
    for (qsizetype i = siblings.indexOf(const_cast<InputBarrier *>(this)) + 1; i < siblings.size(); ++i) {
        auto *other = qobject_cast<InputBarrier *>(siblings.at(i));
        if (other && other->isVisible())
            return false;
    }
    return true;
}

bool InputBarrier::holdsFocus() const
{
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool InputBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void InputBarrier::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setGeometry(parentWidget()->rect());
    raise();
    if (_blocks == Blocks::allInput)
        takeFocus();
}

void InputBarrier::takeFocus()
{
    QWidget *current = window()->focusWidget();
    // A veil over a list leaves a field elsewhere in the window alone.
    if (current && current != parentWidget() && !parentWidget()->isAncestorOf(current))
        return;
    if (current && current != this && !isAncestorOf(current))
        _returnFocus = current;
    if (QWidget *target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

void InputBarrier::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    const QPointer<QWidget> target = std::exchange(_returnFocus, nullptr);
    if (_blocks != Blocks::allInput || !canTakeFocus(target) || isAncestorOf(target))
        return;
    // Before Qt moves a focus left inside us to the next widget in the window's chain.
    if (!window()->focusWidget() || holdsFocus())
        target->setFocus(Qt::OtherFocusReason);
}

void InputBarrier::keepFocus(QWidget *now)
{
    // Tab or a click must not reach the widgets beneath; focus inside us (or in a barrier
    // above us) is fine, and so is focus outside the parent we cover: pulling it back from a
    // barrier over a larger part of the window (a dialog over a busy veil) would never end.
    if (!now || !isVisible() || !isTopmostBarrier() || now->window() != window())
        return;
    if (now != parentWidget() && !parentWidget()->isAncestorOf(now))
        return;
    if (now == this || isAncestorOf(now))
        return;
    // Focus sent beneath us while we are up (a dialog closing over a busy list) is where it
    // goes back to once we are gone.
    if (!_returnFocus)
        _returnFocus = now;
    if (QWidget *target = focusTarget(); target && target != now)
        target->setFocus(Qt::OtherFocusReason);
}

void InputBarrier::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    barrierPressed(event->position().toPoint());
}

void InputBarrier::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void InputBarrier::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void InputBarrier::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void InputBarrier::keyPressEvent(QKeyEvent *event)
{
    if (_blocks == Blocks::allInput)
        event->accept();
    else
        event->ignore();
}

} // namespace palvero
