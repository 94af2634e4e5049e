#pragma once

#include "toolkit/input_barrier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <type_traits>

class QPushButton;

namespace palvero {

/// A modal barrier over a window that holds one dialog in its middle. The dialog becomes a
/// child widget of the barrier, is opened with `open()`, and the barrier goes away with it once
/// it finished. A click beside the dialog rejects it when the barrier is dismissible; a
/// barrier that is not dismissible also ignores Escape.
///
/// The keyboard: the dialog opens with the focus on the widget it gave the focus to before it
/// was opened (`setFocus` on a field in its constructor), else on its first enabled input
/// field, else on its default button, else on its first focusable widget. Tab and Shift+Tab
/// go through its enabled inputs and buttons in reading order (rows top to bottom, each left
/// to right) and wrap around inside it. Enter in a single-line field presses the default
/// button, or when the dialog has none, its last auto-default push button; nothing when that
/// is disabled. Once the dialog finished, the focus goes back to where it was before.
///
/// The dialog gets the property `styleRole` = "dialogPanel"; the barrier paints its panel.
///
/// Full screen (`openFullScreen`), the barrier is opaque black, the dialog fills the window on a
/// surface of its own painting, and neither a click nor Escape dismisses it: only the dialog
/// itself closes.
class DialogHost final : public InputBarrier {
    Q_OBJECT
public:
    static constexpr int kPanelRadius = 28;
    static constexpr int kWindowMargin = 24;

    /// Opens `dialog` (taking ownership) over the window of `anchor`.
    static DialogHost *open(QWidget *anchor, QDialog *dialog, bool barrierDismissible = true);
    /// Opens `dialog` like `open` and completes with its result once it finished (Rejected when
    /// it went away without finishing).
    static QCoro::Task<int> openAndWait(QWidget *anchor, QDialog *dialog, bool barrierDismissible = true);
    /// Opens `dialog` (taking ownership) full screen over the window of `anchor`.
    static DialogHost *openFullScreen(QWidget *anchor, QDialog *dialog);
    /// Opens `dialog` like `openFullScreen` and completes with its result once it finished.
    static QCoro::Task<int> openFullScreenAndWait(QWidget *anchor, QDialog *dialog);

    QDialog *dialog() const { return _dialog; }
    bool isBarrierDismissible() const { return _dismissible; }
    bool isFullScreen() const { return _fullScreen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QWidget *focusTarget() override;
    void barrierPressed(const QPoint &pos) override;
    bool focusNextPrevChild(bool next) override;

private:
    DialogHost(QWidget *window, QDialog *dialog, bool barrierDismissible, bool fullScreen);
    static DialogHost *present(DialogHost *host, QDialog *dialog);
    static QCoro::Task<int> finishedOf(QPointer<QDialog> dialog);
    void placeDialog();
    /// The dialog's enabled, shown widgets that Tab stops at, in reading order.
    QList<QWidget *> tabOrder() const;
    QPushButton *findDefaultButton() const;
    bool pressDefault();

    QPointer<QDialog> _dialog;
    QPointer<QWidget> _chosenFocus;
    QPointer<QPushButton> _defaultButton;
    bool _dismissible;
    bool _fullScreen;
};

/// Opens `dialog` like `DialogHost::openAndWait` and completes with what `read` gave when the
/// dialog was accepted, or an empty value when it went away otherwise.
template <typename Dialog, typename Read>
auto openDialogForValue(QWidget *anchor, Dialog *dialog, Read read, bool barrierDismissible = true)
    -> QCoro::Task<std::decay_t<std::invoke_result_t<Read, Dialog &>>>
{
    auto value = std::make_shared<std::decay_t<std::invoke_result_t<Read, Dialog &>>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, value, read] { *value = std::invoke(read, *dialog); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, barrierDismissible);
    co_await std::move(waiting);
    co_return *value;
}

} // namespace palvero
