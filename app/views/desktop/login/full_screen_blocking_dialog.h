#pragma once

#include "toolkit/input_barrier.h"

#include <QtCore/QPointer>

#include <any>

class QLabel;

namespace palvero {

/// Lays out a centred spinner with a text below it in `host`, the waiting face of the login
/// page's overlays; answers the text label.
QLabel *centerSpinnerAndText(QWidget *host, const QString &textObjectName, const QString &text = {});

/// A modal page over the whole window: an opaque black barrier that no click dismisses and
/// Escape does not close, with the content filling it. Only the content closes it, through
/// `closeWith`, and the result is what it closed with. It goes away after `finished()`.
class FullScreenBlockingDialog final : public InputBarrier {
    Q_OBJECT
public:
    /// Opens `content` (taking ownership) over the window of `anchor`.
    static FullScreenBlockingDialog *open(QWidget *anchor, QWidget *content);

    QWidget *content() const { return _content; }
    const std::any &result() const { return _result; }
    bool isFinished() const { return _finished; }

    void closeWith(std::any result);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QWidget *focusTarget() override;

private:
    FullScreenBlockingDialog(QWidget *window, QWidget *content);

    QPointer<QWidget> _content;
    std::any _result;
    bool _finished = false;
};

} // namespace palvero
