/*
 * Shows a drag label as a tooltip placed from the style's handle rectangle, and hands wheel events
 * on instead of changing the value.
 */
#include "views/desktop/accounting/templates/template_slider.h"

#include "toolkit/wheel_guard.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QToolTip>

namespace palvero {

TemplateSlider::TemplateSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { showValueLabel(); });
    connect(this, &QAbstractSlider::sliderMoved, this, [this] { showValueLabel(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { hideValueLabel(); });
}

QRect TemplateSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void TemplateSlider::wheelEvent(QWheelEvent *event)
{
    // The base handler isn't called, so the wheel can't move the value.
    WheelGuard::passOn(this, event);
    event->accept();
}

void TemplateSlider::showValueLabel()
{
    if (!_label)
        return;
    // sliderPosition() follows the handle during a drag even with tracking off, when value() stays
    // behind.
    _shown = _label(sliderPosition());
    const QRect handle = handleRect();
    QToolTip::showText(mapToGlobal(QPoint(handle.center().x(), handle.top() - 8)), _shown, this);
}

void TemplateSlider::hideValueLabel()
{
    _shown.clear();
    QToolTip::hideText();
}

} // namespace palvero
