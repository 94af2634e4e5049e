#pragma once

#include <QtWidgets/QAbstractButton>

namespace palvero {

/// An on/off switch: a checkable button drawn as a rounded track with a thumb, in the theme's
/// primary colour while on. `toggled(bool)` follows every change by the user or the program.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 40;
    static constexpr int kTrackHeight = 22;

    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {kTrackWidth, kTrackHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace palvero
