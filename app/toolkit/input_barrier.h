#pragma once

#include <QtWidgets/QWidget>

namespace palvero {

/// An overlay that covers its parent completely, follows its size, and keeps mouse, wheel and
/// keyboard input from the widgets beneath while shown. Of several barriers on one parent only
/// the topmost keeps the focus. Subclasses paint and hold their content.
class InputBarrier : public QWidget {
    Q_OBJECT
public:
    explicit InputBarrier(QWidget *parent);
    ~InputBarrier() override;

    /// Whether no other shown barrier lies above this one on the same parent.
    bool isTopmostBarrier() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    /// Where the focus goes while this barrier is on top; the barrier itself by default.
    virtual QWidget *focusTarget() { return this; }
    /// Called for a press on the barrier itself (not on a child).
    virtual void barrierPressed(const QPoint &) {}

private:
    void keepFocus(QWidget *now);

    QMetaObject::Connection _focusWatch;
};

} // namespace palvero
