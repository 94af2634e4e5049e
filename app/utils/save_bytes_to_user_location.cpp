/*
 * Lets the user pick a target file and writes bytes to it without blocking the calling thread.
 * Choosing and writing are separate coroutines, and saveBytesToUserLocation awaits one after the
 * other. A cancelled dialog travels back as an empty optional, failures as SaveFileError.
 */
#include "utils/save_bytes_to_user_location.h"

#include "engine/plugin_registrar.h"
#include "global/engine_context.h"

#include <QCoro/QCoroFuture>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

namespace palvero {

namespace {

// Runs on a worker thread; answers the error text, empty on success.
QString writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file that replaces the target only in commit(). The checks
    // stop at the first failure, and leaving without a commit discards the temporary file, so an
    // existing target keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace

QCoro::Task<std::optional<QString>>
chooseUserSaveLocation(EngineContext &context, QString suggestedName, QList<engine::FileTypeGroup> acceptedTypeGroups)
{
    auto *registrar = context.registrar();
    auto *dialogs = registrar ? registrar->plugin<engine::FileDialogs>(engine::FileDialogs::pluginName())
                              : nullptr;
    if (!dialogs)
        throw SaveFileError(QStringLiteral("No file dialog is available"));

    // Named locals, not temporaries, in the co_await expressions: GCC 12 destroys some
    // temporaries of a suspended full-expression twice.
    engine::SaveFileRequest request{QFileInfo(suggestedName).fileName(), std::move(acceptedTypeGroups)};
    auto dialog = dialogs->getSavePath(std::move(request));
    const std::optional<QString> path = co_await dialog;
    // An empty path counts as a cancelled dialog.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<> writeBytesToUserLocation(QString path, QByteArray bytes)
{
    // The worker gets its own copies of path and bytes; path is still needed here for the error
    // text. The worker returns its error as a string, and the exception is raised only after the
    // co_await.
    QFuture<QString> writing = QtConcurrent::run(writeWhole, path, bytes);
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw SaveFileError(QStringLiteral("Could not write %1: %2").arg(path, error));
}

QCoro::Task<std::optional<QString>>
saveBytesToUserLocation(EngineContext &context, QByteArray bytes, QString suggestedName,
                        QList<engine::FileTypeGroup> acceptedTypeGroups)
{
    auto choosing = chooseUserSaveLocation(context, std::move(suggestedName), std::move(acceptedTypeGroups));
    const std::optional<QString> path = co_await choosing;
    if (!path)
        co_return std::nullopt;
    auto writing = writeBytesToUserLocation(*path, std::move(bytes));
    co_await writing;
    co_return path;
}

} // namespace palvero
