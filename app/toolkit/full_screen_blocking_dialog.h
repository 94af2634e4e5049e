#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <any>

namespace palvero {

/// A modal page over the whole window: `DialogHost`'s full-screen barrier, opaque black, which
/// no click dismisses and Escape does not close, with the content filling it. Only the content
/// closes it, through `closeWith`, and the result is what it closed with. It goes away with its
/// host after `finished()`.
class FullScreenBlockingDialog final : public QDialog {
    Q_OBJECT
public:
    /// Takes ownership of `content`; `barrierLabel` is the page's accessible name.
    FullScreenBlockingDialog(QWidget *content, const QString &barrierLabel);

    /// Opens `dialog` (taking ownership) over the window of `anchor`, without waiting.
    static FullScreenBlockingDialog *open(QWidget *anchor, FullScreenBlockingDialog *dialog);
    /// Opens `dialog` like `open` and completes with what it closed with; empty when it went
    /// away without a result.
    static QCoro::Task<std::any> openAndWait(QWidget *anchor, FullScreenBlockingDialog *dialog);

    QWidget *content() const { return _content; }
    const std::any &result() const { return _result; }
    bool isFinished() const { return _finished; }

    void closeWith(std::any result);

public Q_SLOTS:
    /// Refused: back navigation and Escape do not close the page.
    void reject() override {}

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _content;
    std::any _result;
    bool _finished = false;
};

} // namespace palvero
