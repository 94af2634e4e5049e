#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <exception>
#include <utility>

class QLabel;

namespace palvero {

/// The waiting dialog of the time-tracking screen: the message as its title, a small spinner
/// and "Bitte warten …". Neither Escape nor a click beside it closes it; only `finish()`.
class TimetrackingLoadingDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TimetrackingLoadingDialog(const QString &message, QWidget *parent = nullptr);

    /// Opens it over the window of `anchor`, without waiting for it.
    static QPointer<TimetrackingLoadingDialog> openOver(QWidget *anchor, const QString &message);
    /// Closes a dialog that is still open.
    static void close(const QPointer<TimetrackingLoadingDialog> &dialog);

    QString title() const;
    void finish();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *_title;
    bool _finishing = false;
};

/// Runs `task` under the waiting dialog opened over the window of `screen` and hands on its
/// result or its failure. The dialog closes when the task ends or fails, also when the screen
/// has gone meanwhile (the dialog lies over the whole window and would block it). Without the
/// screen the task runs alone.
template <typename T>
QCoro::Task<T> runWithLoadingDialog(QPointer<QWidget> screen, QCoro::Task<T> task, QString message)
{
    if (!screen)
        co_return co_await std::move(task);
    const QPointer<TimetrackingLoadingDialog> dialog = TimetrackingLoadingDialog::openOver(screen, message);
    try {
        T result = co_await std::move(task);
        TimetrackingLoadingDialog::close(dialog);
        co_return result;
    } catch (...) {
        TimetrackingLoadingDialog::close(dialog);
        throw;
    }
}

QCoro::Task<> runWithLoadingDialog(QPointer<QWidget> screen, QCoro::Task<> task, QString message);

} // namespace palvero
