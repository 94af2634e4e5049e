/*
 * Stacks a spinner and a text in a host widget, and runs the life of a window-wide blocking page.
 * `open()` creates and shows the page, `closeWith()` stores a result, hides it, signals
 * `finished()` and schedules its deletion. Callers must therefore read the result before that
 * deletion runs.
 */
#include "views/desktop/login/full_screen_blocking_dialog.h"

#include "toolkit/spinner.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

QLabel *centerSpinnerAndText(QWidget *host, const QString &textObjectName, const QString &text)
{
    auto *label = new QLabel(text, host);
    label->setObjectName(textObjectName);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(host);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(new Spinner(host), 0, Qt::AlignHCenter);
    layout->addWidget(label);
    layout->addStretch();
    return label;
}

FullScreenBlockingDialog *FullScreenBlockingDialog::open(QWidget *anchor, QWidget *content)
{
    auto *dialog = new FullScreenBlockingDialog(anchor->window(), content);
    dialog->show();
    return dialog;
}

FullScreenBlockingDialog::FullScreenBlockingDialog(QWidget *window, QWidget *content)
    : InputBarrier(window), _content(content)
{
    setObjectName(QStringLiteral("fullScreenBlockingDialog"));
    setAccessibleName(QStringLiteral("blocking"));
    content->setParent(this);
    content->setGeometry(rect());
    // Qt hides a widget when its parent changes, so the content has to be shown again explicitly.
    content->show();
}

void FullScreenBlockingDialog::closeWith(std::any result)
{
    if (_finished)
        return;
    // Set before the signal, so a slot that calls `closeWith()` again returns at once and the
    // first result stands.
    _finished = true;
    _result = std::move(result);
    hide();
    Q_EMIT finished();
    // Awaiters of `finished` resume through a queued call; deleting one hop later lets it arrive.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

QWidget *FullScreenBlockingDialog::focusTarget()
{
    if (!_content)
        return this;
    for (QWidget *child : _content->findChildren<QWidget *>()) {
        // Visibility is tested relative to the content, which also works before the window itself
        // is shown. A child that takes focus by click alone is skipped; without a match the dialog
        // takes the focus.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(_content) && child->isEnabled())
            return child;
    }
    return this;
}

void FullScreenBlockingDialog::resizeEvent(QResizeEvent *event)
{
    InputBarrier::resizeEvent(event);
    if (_content)
        _content->setGeometry(rect());
}

void FullScreenBlockingDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

} // namespace palvero
