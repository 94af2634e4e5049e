#pragma once

#include "toolkit/input_barrier.h"

class QLabel;

namespace palvero {

class Spinner;

/// A veil over a busy widget: a translucent scrim with a spinner and an optional text that
/// keeps input from the widget while shown. Hidden until `setBusy(true)`.
class BusyVeil final : public InputBarrier {
    Q_OBJECT
public:
    static constexpr qreal kDefaultOpacity = 0.7;

    /// `opacity` is the scrim's share of the surface colour; `spinnerDiameter` in px (0: the
    /// spinner's default).
    explicit BusyVeil(QWidget *target, const QString &text = {}, qreal opacity = kDefaultOpacity,
                      int spinnerDiameter = 0);

    void setBusy(bool busy) { setVisible(busy); }
    bool isBusy() const { return isVisible(); }
    void setText(const QString &text);
    qreal opacity() const { return _opacity; }
    Spinner *spinner() const { return _spinner; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _opacity;
    Spinner *_spinner;
    QLabel *_label;
};

} // namespace palvero
