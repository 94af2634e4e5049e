#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <limits>

namespace palvero::engine {
class Clipboard;
}

namespace palvero {

class Clock;

/// A picture or file from the clipboard, ready to become a pending attachment.
struct ClipboardAttachment {
    QByteArray bytes;
    QString name;
    QString mimeType;
    /// A file larger than the reader's limit: named but not read (empty bytes).
    bool tooLarge = false;
};

/**
 * What the user copied, as chat attachments: the clipboard's picture as one PNG named by
 * `clipboardImageName`, else the copied files in their order. Missing and empty files are
 * skipped; a file that cannot be read ends the walk with what was collected before it. Files
 * over `maxFileBytes` are not read and come back marked `tooLarge`. Never fails; the reading
 * and encoding run off the GUI thread. Without a clipboard the list is empty.
 */
QCoro::Task<QList<ClipboardAttachment>> getClipboardAttachments(engine::Clipboard *clipboard, const Clock &clock,
                                                                qint64 maxFileBytes = std::numeric_limits<qint64>::max());

/// "clipboard_" with the local date and time as yyyyMMdd_HHmmss, and ".png".
QString clipboardImageName(const Clock &clock);

} // namespace palvero
