#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace palvero {

/// An overlay that covers its parent completely, follows its size, and keeps input from the
/// widgets beneath while shown. Of several barriers on one parent only the topmost keeps the
/// focus. Subclasses paint and hold their content.
///
/// A barrier that blocks the keyboard takes the focus when it shows only if the focus lies
/// beneath it (in the parent it covers); when it goes (hidden or destroyed) holding the focus,
/// it gives the focus back to where it was, if that widget is still there, shown and enabled.
/// A pointer-only barrier never takes the focus: keys reach the widgets beneath.
class InputBarrier : public QWidget {
    Q_OBJECT
public:
    enum class Blocks { allInput, pointerOnly };

    explicit InputBarrier(QWidget *parent, Blocks blocks = Blocks::allInput);
    ~InputBarrier() override;

    /// Whether no other shown barrier lies above this one on the same parent.
    bool isTopmostBarrier() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    /// Where the focus goes while this barrier is on top; the barrier itself by default.
    virtual QWidget *focusTarget() { return this; }
    /// Called for a press on the barrier itself (not on a child).
    virtual void barrierPressed(const QPoint &) {}
    /// Where the focus returns when the barrier goes, for a barrier whose content may take the
    /// focus before the barrier shows; by default where the focus was when it showed.
    void setReturnFocus(QWidget *widget) { _returnFocus = widget; }

private:
    void keepFocus(QWidget *now);
    void takeFocus();
    bool holdsFocus() const;

    Blocks _blocks;
    QPointer<QWidget> _returnFocus;
    QMetaObject::Connection _focusWatch;
};

} // namespace palvero
