#include "toolkit/wheel_guard.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace palvero {

namespace {

/// The drop-down, spin box or date/time field `object` is, or none.
QWidget *valueControl(QObject *object)
{
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return combo;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(object))
        return spin;
    return nullptr;
}

bool isOpenDropDown(QWidget *control)
{
    auto *combo = qobject_cast<QComboBox *>(control);
    return combo && combo->view() && combo->view()->isVisible();
}

} // namespace

void WheelGuard::install(QApplication &app)
{
    if (app.findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new WheelGuard(&app));
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel)
        return false;
    QWidget *control = valueControl(watched);
    if (!control)
        return false;
    if (type == QEvent::Polish) {
        // The toolkit gives a wheel-focus widget under the pointer the focus before any filter
        // sees the wheel, so these controls take the focus from clicks and keys only.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus() || !control->isEnabled() || isOpenDropDown(control))
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    passOn(control, wheel);
    // Taken here even when nothing around scrolled: the toolkit would otherwise hand the same
    // wheel to the same widgets a second time.
    wheel->accept();
    return true;
}

void WheelGuard::passOn(QWidget *control, QWheelEvent *event)
{
    QPointF position = event->position();
    for (QWidget *widget = control; !widget->isWindow() && !widget->testAttribute(Qt::WA_NoMousePropagation);) {
        position = widget->mapToParent(position);
        widget = widget->parentWidget();
        if (!widget)
            return;
        QWheelEvent handed(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                           event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                           event->source(), event->pointingDevice());
        handed.setTimestamp(event->timestamp());
        // As the toolkit's own hand-over: a widget that did not handle it or ignored it passes on.
        if (QCoreApplication::sendEvent(widget, &handed) && handed.isAccepted())
            return;
    }
}

} // namespace palvero
