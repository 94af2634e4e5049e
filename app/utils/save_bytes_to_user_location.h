#pragma once

#include "engine/file_dialogs.h"

#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace palvero {

class EngineContext;

/// A save that failed: no file-dialog plug-in, or the chosen file could not be written.
class SaveFileError : public std::runtime_error {
public:
    explicit SaveFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

/// Asks for a target path with the save dialog of the context's file-dialog plug-in and writes
/// the bytes there (created or replaced whole, never left half-written). Answers the path, or
/// none when the user cancelled (nothing written). Throws `SaveFileError` on a failed write.
/// Only the last component of `suggestedName` is offered, so a name from outside cannot point
/// the dialog into another folder.
QCoro::Task<std::optional<QString>>
saveBytesToUserLocation(EngineContext &context, QByteArray bytes, QString suggestedName,
                        QList<engine::FileTypeGroup> acceptedTypeGroups = {});

/// The first half of `saveBytesToUserLocation`, for callers that build the bytes only once a
/// path was chosen: the save dialog alone. None when the user cancelled.
QCoro::Task<std::optional<QString>>
chooseUserSaveLocation(EngineContext &context, QString suggestedName,
                       QList<engine::FileTypeGroup> acceptedTypeGroups = {});

/// The second half: writes the bytes to `path` off the GUI thread (created or replaced whole).
/// Throws `SaveFileError` on a failed write.
QCoro::Task<> writeBytesToUserLocation(QString path, QByteArray bytes);

} // namespace palvero
