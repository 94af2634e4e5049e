#include "toolkit/dialog_host.h"

#include "toolkit/next_signal.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

namespace palvero {

namespace {
constexpr double kBarrierOpacity = 0.54;
} // namespace

QCoro::Task<int> DialogHost::finishedOf(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    // A dialog taken down with its window never finishes; its awaiter must still resume.
    const std::optional<int> result = co_await NextSignal(dialog.data(), &QDialog::finished);
    co_return result.value_or(QDialog::Rejected);
}

QCoro::Task<int> DialogHost::openAndWait(QWidget *anchor, QDialog *dialog, bool barrierDismissible)
{
    QPointer<QDialog> guard(dialog);
    open(anchor, dialog, barrierDismissible);
    return finishedOf(guard);
}

QCoro::Task<int> DialogHost::openFullScreenAndWait(QWidget *anchor, QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    openFullScreen(anchor, dialog);
    return finishedOf(guard);
}

DialogHost *DialogHost::open(QWidget *anchor, QDialog *dialog, bool barrierDismissible)
{
    return present(new DialogHost(anchor->window(), dialog, barrierDismissible, false), dialog);
}

DialogHost *DialogHost::openFullScreen(QWidget *anchor, QDialog *dialog)
{
    return present(new DialogHost(anchor->window(), dialog, false, true), dialog);
}

DialogHost *DialogHost::present(DialogHost *host, QDialog *dialog)
{
    host->show();
    // Not QDialog::open(): window modality on an embedded child would block its own window;
    // the barrier is the modality here.
    dialog->setResult(0);
    dialog->show();
    host->placeDialog();
    if (QWidget *target = host->focusTarget())
        target->setFocus(Qt::OtherFocusReason);
    return host;
}

DialogHost::DialogHost(QWidget *window, QDialog *dialog, bool barrierDismissible, bool fullScreen)
    : InputBarrier(window), _dialog(dialog), _dismissible(barrierDismissible), _fullScreen(fullScreen)
{
    setObjectName(QStringLiteral("dialogHost"));
    dialog->setParent(this, Qt::Widget);
    // Full screen it paints every pixel opaque: the page beneath counts as covered, so neither
    // it nor its animations repaint behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, fullScreen);
    if (!fullScreen)
        dialog->setProperty("styleRole", QStringLiteral("dialogPanel"));
    dialog->installEventFilter(this);
    // Awaiters of `finished` (QCoro) resume through a queued call on the dialog, posted after
    // this slot ran; deleting only after one more hop lets that call arrive first.
    connect(dialog, &QDialog::finished, this, [this] {
        hide();
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    });
}

QWidget *DialogHost::focusTarget()
{
    if (!_dialog)
        return this;
    for (QWidget *child : _dialog->findChildren<QWidget *>()) {
        if (auto *button = qobject_cast<QAbstractButton *>(child); button && button->isVisibleTo(_dialog)) {
            if (auto *push = qobject_cast<QPushButton *>(button); push && push->isDefault())
                return push;
        }
    }
    for (QWidget *child : _dialog->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(_dialog) && child->isEnabled())
            return child;
    }
    return _dialog;
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    // The event type comes first: a dialog being destroyed still sends events (its children
    // leaving) while it is no longer a QDialog, and `_dialog` must not be read then.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::LayoutRequest) && watched == _dialog) {
        if (type == QEvent::KeyPress && !_dismissible &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        if (type == QEvent::LayoutRequest)
            placeDialog();
    }
    return InputBarrier::eventFilter(watched, event);
}

void DialogHost::barrierPressed(const QPoint &pos)
{
    if (_dismissible && _dialog && !_dialog->geometry().contains(pos))
        _dialog->reject();
}

void DialogHost::resizeEvent(QResizeEvent *event)
{
    InputBarrier::resizeEvent(event);
    placeDialog();
}

void DialogHost::placeDialog()
{
    if (!_dialog)
        return;
    if (_fullScreen) {
        _dialog->setGeometry(rect());
        return;
    }
    const QRect area = rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    // A dialog of a set size (setFixedSize, a minimum) is centred at that size, not at its hint.
    QSize size = _dialog->sizeHint()
                     .expandedTo(_dialog->minimumSizeHint())
                     .expandedTo(_dialog->minimumSize())
                     .boundedTo(_dialog->maximumSize())
                     .boundedTo(area.size());
    if (_dialog->hasHeightForWidth())
        size.setHeight(qMin(area.height(), qMax(size.height(), _dialog->heightForWidth(size.width()))));
    QRect geometry(QPoint(), size);
    geometry.moveCenter(rect().center());
    if (geometry == _dialog->geometry())
        return;
    // The panel painted around the dialog moves with it.
    update(_dialog->geometry().united(geometry));
    _dialog->setGeometry(geometry);
}

void DialogHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_fullScreen) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const ThemeColors colors = themeColorsOf(this);
    QColor barrier = colors.scrim;
    barrier.setAlphaF(float(kBarrierOpacity));
    painter.fillRect(rect(), barrier);
    if (!_dialog || !_dialog->isVisible())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(_dialog->geometry()), kPanelRadius, kPanelRadius);
    painter.fillPath(panel, colors.surfaceContainerHigh);
}

} // namespace palvero
