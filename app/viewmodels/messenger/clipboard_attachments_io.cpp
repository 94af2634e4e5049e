/*
 * Turns the clipboard's content into attachments: an image becomes one PNG, and only without a
 * usable image are the copied files read. Encoding and file reading run on worker threads while
 * the coroutine waits, and the helpers report failure by value, as empty bytes or an outcome.
 */
#include "viewmodels/messenger/clipboard_attachments_io.h"

#include "engine/clipboard.h"
#include "toolkit/clock.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <optional>

namespace palvero {

namespace {

QByteArray encodeClipboardPng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// The outcome steers the loop below: `Missing` skips the file, `Unreadable` ends the loop, and
// `TooLarge` still yields an entry.
enum class ClipboardFileRead { Missing, Unreadable, Read, TooLarge };

struct ClipboardFileContent {
    ClipboardFileRead outcome = ClipboardFileRead::Missing;
    QByteArray bytes;
};

ClipboardFileContent readClipboardFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {ClipboardFileRead::Missing, {}};
    // Checked before reading, so an oversized file is not loaded; exactly `maxBytes` is still
    // accepted.
    if (info.isFile() && info.size() > maxBytes)
        return {ClipboardFileRead::TooLarge, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ClipboardFileRead::Unreadable, {}};
    QByteArray bytes = file.readAll();
    // `readAll` cannot signal an error itself, so a partial read shows only here.
    if (file.error() != QFileDevice::NoError)
        return {ClipboardFileRead::Unreadable, {}};
    return {ClipboardFileRead::Read, std::move(bytes)};
}

} // namespace

QString clipboardImageName(const Clock &clock)
{
    return QStringLiteral("clipboard_") + clock.now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".png");
}

QCoro::Task<QList<ClipboardAttachment>> getClipboardAttachments(engine::Clipboard *clipboard, const Clock &clock,
                                                                qint64 maxFileBytes)
{
    QList<ClipboardAttachment> attachments;
    if (!clipboard)
        co_return attachments;
    // Named before the encoding, so the time is that of the call.
    const QString imageName = clipboardImageName(clock);
    const QImage image = clipboard->image();
    if (!image.isNull()) {
        const QByteArray png = co_await QtConcurrent::run(&encodeClipboardPng, image);
        if (!png.isEmpty()) {
            attachments.append({png, imageName, QStringLiteral("image/png")});
            co_return attachments;
        }
    }
    const QStringList paths = clipboard->files();
    for (const QString &path : paths) {
        const ClipboardFileContent content = co_await QtConcurrent::run(&readClipboardFile, path, maxFileBytes);
        // Attachments gathered so far are kept; later paths are not tried.
        if (content.outcome == ClipboardFileRead::Unreadable)
            break;
        const QString part = QFileInfo(path).fileName();
        const QString name = part.isEmpty() ? QStringLiteral("file") : part;
        if (content.outcome == ClipboardFileRead::TooLarge) {
            // Listed without bytes and with the flag set, so the caller can tell it from a skipped
            // file.
            attachments.append({{}, name, DmChatPaneViewModel::guessMimeType(part), true});
            continue;
        }
        if (content.outcome == ClipboardFileRead::Missing || content.bytes.isEmpty())
            continue;
        attachments.append({content.bytes, name, DmChatPaneViewModel::guessMimeType(part)});
    }
    co_return attachments;
}

} // namespace palvero
