/*
 * Asks the user for one path to save to or open, without blocking the event loop. Both requests
 * build a dialog over the engine's window, set its mode and filters, and hand it to runDialog(),
 * whose coroutine owns it until the user has decided. No path comes back when the dialog is
 * cancelled.
 */
#include "host/plugins/qt_file_dialogs.h"

#include "host/engine_view_controller.h"
#include "host/plugins/later_deleter.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QFileDialog>

#include <memory>

namespace palvero::host {

namespace {

// Takes the dialog by value, so the coroutine's frame keeps it alive while it waits for the
// finished signal.
QCoro::Task<std::optional<QString>> runDialog(std::unique_ptr<QFileDialog, LaterDeleter> dialog)
{
    dialog->open();
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    const int result = co_await finished;
    // An accepted dialog without a selection counts as cancelled, which also keeps constFirst()
    // from reading an empty list.
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace

QtFileDialogs::QtFileDialogs(EngineViewController &controller) : QObject(&controller), _controller(controller)
{
}

QStringList QtFileDialogs::nameFilters(const QList<engine::FileTypeGroup> &groups)
{
    QStringList filters;
    for (const engine::FileTypeGroup &group : groups) {
        QStringList patterns;
        for (const QString &extension : group.extensions)
            patterns.append(QStringLiteral("*.") + extension);
        // The label "Images" with png and jpg gives "Images (*.png *.jpg)"; a group without
        // extensions adds no line.
        if (!patterns.isEmpty())
            filters.append(QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' '))));
    }
    return filters;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::getSavePath(engine::SaveFileRequest request)
{
    std::unique_ptr<QFileDialog, LaterDeleter> dialog(new QFileDialog(_controller.hostWindow()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(request.suggestedName);
    if (const QStringList filters = nameFilters(request.acceptedTypeGroups); !filters.isEmpty())
        dialog->setNameFilters(filters);
    return runDialog(std::move(dialog));
}

QCoro::Task<std::optional<QString>> QtFileDialogs::getOpenPath(engine::OpenFileRequest request)
{
    std::unique_ptr<QFileDialog, LaterDeleter> dialog(new QFileDialog(_controller.hostWindow()));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (const QStringList filters = nameFilters(request.acceptedTypeGroups); !filters.isEmpty())
        dialog->setNameFilters(filters);
    return runDialog(std::move(dialog));
}

} // namespace palvero::host
