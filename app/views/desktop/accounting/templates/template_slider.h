#pragma once

#include "toolkit/wheel_guard.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QSlider>

namespace palvero {

/// A horizontal slider moved by dragging, clicks and keys only: the wheel over it goes on to
/// the widgets around it (the form scrolls, the preview zooms with Ctrl held).
class TemplateSlider final : public QSlider {
public:
    explicit TemplateSlider(QWidget *parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        WheelGuard::passOn(this, event);
        event->accept();
    }
};

} // namespace palvero
