/*
 * Keeps a waiting dialog over a window while a coroutine task runs. runWithLoadingDialog() opens
 * it, awaits the task and closes it on success and on failure. The dialog ignores reject() and
 * refuses close events until finish() has set _finishing, so the code that opened it has to end
 * it.
 */
#include "views/desktop/timetracking/timetracking_loading_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/spinner.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

TimetrackingLoadingDialog::TimetrackingLoadingDialog(const QString &message, QWidget *parent)
    : QDialog(parent), _title(new QLabel(message, this))
{
    setObjectName(QStringLiteral("timetrackingLoadingDialog"));
    setWindowTitle(message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    _title->setObjectName(QStringLiteral("timetrackingLoadingTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    _title->setWordWrap(true);
    _title->setMinimumWidth(220);
    layout->addWidget(_title);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *spinner = new Spinner(this, 18);
    spinner->setObjectName(QStringLiteral("timetrackingLoadingSpinner"));
    row->addWidget(spinner);
    auto *wait = new QLabel(QStringLiteral("Bitte warten …"), this);
    wait->setObjectName(QStringLiteral("timetrackingLoadingWait"));
    row->addWidget(wait, 1);
    layout->addLayout(row);
}

QPointer<TimetrackingLoadingDialog> TimetrackingLoadingDialog::openOver(QWidget *anchor, const QString &message)
{
    auto *dialog = new TimetrackingLoadingDialog(message);
    DialogHost::open(anchor, dialog, false);
    return dialog;
}

void TimetrackingLoadingDialog::close(const QPointer<TimetrackingLoadingDialog> &dialog)
{
    // The pointer is null once the dialog has been deleted, and closing is then a no-op.
    if (dialog)
        dialog->finish();
}

QString TimetrackingLoadingDialog::title() const
{
    return _title->text();
}

void TimetrackingLoadingDialog::finish()
{
    // Set before accept(), so that a close event arriving from then on is let through.
    _finishing = true;
    accept();
}

void TimetrackingLoadingDialog::reject()
{
    // Escape lands here; only finish() ends the dialog.
}

void TimetrackingLoadingDialog::closeEvent(QCloseEvent *event)
{
    if (!_finishing)
        event->ignore();
}

QCoro::Task<> runWithLoadingDialog(QPointer<QWidget> screen, QCoro::Task<> task, QString message)
{
    // With no window to cover, the task still has to run, and its exceptions reach the caller
    // directly.
    if (!screen) {
        co_await std::move(task);
        co_return;
    }
    const QPointer<TimetrackingLoadingDialog> dialog = TimetrackingLoadingDialog::openOver(screen, message);
    try {
        co_await std::move(task);
    } catch (...) {
        // Closed before rethrowing, otherwise the dialog would stay over the window after a
        // failure.
        TimetrackingLoadingDialog::close(dialog);
        throw;
    }
    TimetrackingLoadingDialog::close(dialog);
}

} // namespace palvero
