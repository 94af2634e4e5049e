#include "toolkit/input_barrier.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace palvero {

InputBarrier::InputBarrier(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget *, QWidget *now) { keepFocus(now); });
}

// ~QWidget clears the focus, and the focus change it announces must not reach a barrier that
// is already half gone.
InputBarrier::~InputBarrier()
{
    disconnect(_focusWatch);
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
    if (QWidget *target = focusTarget())
        target->setFocus(Qt::OtherFocusReason);
}

void InputBarrier::keepFocus(QWidget *now)
{
    // Tab or a click must not reach the widgets beneath; focus inside us (or in a barrier
    // above us) is fine, and so is focus outside the parent we cover: pulling it back from a
    // barrier over a larger part of the window (a dialog over a busy veil) would never end.
    if (!now || !isVisible() || !isTopmostBarrier() || now->window() != window())
        return;
    if (!parentWidget()->isAncestorOf(now))
        return;
    if (now == this || isAncestorOf(now))
        return;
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
    event->accept();
}

} // namespace palvero
