#pragma once

// The file-dialog plug-in: the platform's open and save dialogs, shown without blocking the
// event loop. Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::FileDialogs) and register under `FileDialogs::pluginName()`.

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero::engine {

/// One entry of a dialog's type filter, for example "PDF" with "pdf" and "application/pdf".
struct FileTypeGroup {
    QString label;
    QStringList extensions; ///< without the dot
    QStringList mimeTypes;
};

struct SaveFileRequest {
    QString suggestedName;
    /// Empty: no filter.
    QList<FileTypeGroup> acceptedTypeGroups;
};

struct OpenFileRequest {
    /// Empty: files of any type.
    QList<FileTypeGroup> acceptedTypeGroups;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    static QString pluginName() { return QStringLiteral("file_dialogs"); }

    /// The path the user chose, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> getSavePath(SaveFileRequest request) = 0;
    /// The one existing file the user chose, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> getOpenPath(OpenFileRequest request) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::FileDialogs, "org.palvero.engine.FileDialogs/1")
