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
    explicit BusyVeil(QWidget *target, const QString &text = {});

    void setBusy(bool busy) { setVisible(busy); }
    bool isBusy() const { return isVisible(); }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Spinner *_spinner;
    QLabel *_label;
};

} // namespace palvero
