#pragma once

#include <QtWidgets/QSlider>

#include <functional>

namespace palvero {

/// A horizontal slider moved by dragging, clicks and keys only: the wheel over it goes on to
/// the widgets around it (the form scrolls, the preview zooms with Ctrl held). While it is
/// dragged, its value label floats above the handle.
class TemplateSlider final : public QSlider {
public:
    using ValueLabel = std::function<QString(int value)>;

    explicit TemplateSlider(QWidget *parent = nullptr);

    void setValueLabel(ValueLabel label) { _label = std::move(label); }
    /// The label shown above the handle while it is dragged; empty otherwise.
    QString shownValueLabel() const { return _shown; }
    /// Where the handle is drawn, in the slider's coordinates.
    QRect handleRect() const;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void showValueLabel();
    void hideValueLabel();

    ValueLabel _label;
    QString _shown;
};

} // namespace palvero
