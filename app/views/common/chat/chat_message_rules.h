#pragma once

// What the chat pane reads of a message and its attachments, apart from any widget.

#include "mervane_shared/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace palvero::chat {

/// The sender's user id, trimmed ("" when none).
QString messageSender(const Json &message);
/// Own only when both ids are known and equal.
bool isOwnMessage(const QString &senderId, const QString &myUserId);

/// The message's time in local time: whole numbers up to 10^11 are seconds since 1970 (UTC),
/// larger ones milliseconds (fractions rounded); texts are ISO-8601 (local without a zone).
std::optional<QDateTime> extractMessageTimestamp(const Json &message);
QString formatMessageTimestamp(const QDateTime &time);

/// A structured body: an object, the JSON text of one, or the UTF-8 bytes of that text as a
/// list of whole numbers; none for anything else.
std::optional<Json> parseBodyJson(const Json &value);
/// "a → b → c" becomes "a → c"; shorter labels stay whole.
QString compactBreadcrumbLabel(const QString &label);

/// The in-app link a message carries, and what of the bubble it decides.
struct LinkCard {
    bool isLink = false;
    std::optional<QUrl> location;
    QString label;
    std::optional<QUrl> href;

    bool showsCard() const { return isLink && location && !label.isEmpty(); }
};
LinkCard linkCardOf(const Json &message);
/// The body text is shown unless blank or, under a card, the card's label again.
bool showsBodyText(const Json &message, const LinkCard &card);

/// The link's web address: the href, else a location that is itself absolute, else the location
/// on the share base (path and query, no fragment).
QUrl absoluteHref(const std::optional<QUrl> &href, const QUrl &location, const QUrl &shareBase);
/// Only these are handed to the system: a colleague's link must not start a local file or an
/// arbitrary registered handler.
bool isSafeExternalUrl(const QUrl &url);

QString attachmentId(const Json &attachment);
QString attachmentMimeType(const Json &attachment);
/// The entry's file name, trimmed; "file" when none.
QString attachmentFilename(const Json &attachment);
/// The file name as a save suggestion: its last path part only ("file" when nothing is left).
QString safeSaveName(const QString &suggested);
bool canPreviewAttachment(const Json &attachment);

enum class PreviewKind { image, pdf, none };
/// By the download's content type, lower-cased: "image/..." or exactly "application/pdf".
PreviewKind previewKindFor(const QString &contentType);

} // namespace palvero::chat
