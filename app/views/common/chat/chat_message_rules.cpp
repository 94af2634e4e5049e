/*
 * Turns the loosely shaped JSON of messages and attachments into plain values: sender, time, link
 * card, file name, preview kind. Most readers go through firstPresent, which takes the first
 * spelling of a key that holds a value, and then through textForm and a trim, so a missing field
 * ends as a fallback or an empty optional. linkCardOf combines the helpers: it decodes the
 * structured body with parseBodyJson and fills the card that showsBodyText later compares with the
 * plain body. The functions keep no state between calls.
 */
#include "views/common/chat/chat_message_rules.h"

#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/shell/app_shell_rules.h"

#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <cmath>
#include <initializer_list>

namespace palvero::chat {

namespace {

using mervane_shared::field;
using mervane_shared::isNone;
using mervane_shared::textForm;

// The order of `keys` is the order of preference. The shared `none` gives the function something
// to refer to when no key matches; otherwise the result belongs to `object` and must not be kept
// longer than it.
const Json &firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    static const Json none;
    for (const char *key : keys) {
        const Json &value = field(object, key);
        if (!isNone(value))
            return value;
    }
    return none;
}

// Text that parses to something other than an object, such as "[1, 2]", gives none just as broken
// JSON does, so callers need not handle parse errors.
std::optional<Json> objectFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    try {
        Json decoded = mervane_shared::parseJson(trimmed);
        if (decoded.is_object())
            return decoded;
    } catch (const std::exception &) { // not JSON: no structured body
    }
    return std::nullopt;
}

// A relative reference such as "/projects/7" counts as valid here; absoluteHref makes it absolute
// later. Blank or malformed text gives none.
std::optional<QUrl> uriReference(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    const QUrl url(textForm(value), QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

} // namespace

QString messageSender(const Json &message)
{
    return textForm(firstPresent(message, {"from", "from_user_id", "fromUserId", "sender_user_id"})).trimmed();
}

bool isOwnMessage(const QString &senderId, const QString &myUserId)
{
    return !senderId.isEmpty() && !myUserId.isEmpty() && senderId == myUserId;
}

std::optional<QDateTime> extractMessageTimestamp(const Json &message)
{
    // The first key with a value decides alone: if its text does not parse, the result is none and
    // the later keys are not tried.
    const Json &value =
        firstPresent(message, {"created_at", "createdAt", "sent_at", "sentAt", "timestamp", "time", "date"});
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return std::nullopt;
        // Rounding comes before the unit is chosen, so 1700000000.6 becomes 1700000001 and then
        // counts as seconds.
        const qint64 whole = value.is_number_float() ? qint64(std::llround(number)) : value.get<qint64>();
        // 1'700'000'000 lies under the limit and is multiplied to 1'700'000'000'000; that larger
        // number, given directly, is kept as it is.
        const qint64 ms = whole <= qint64(100'000'000'000LL) ? whole * 1000 : whole;
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
    }
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            return std::nullopt;
        return parsed.toLocalTime();
    }
    return std::nullopt;
}

QString formatMessageTimestamp(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

std::optional<Json> parseBodyJson(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string())
        return objectFromText(QString::fromStdString(value.get<std::string>()));
    if (value.is_array()) {
        QByteArray bytes;
        for (const Json &element : value) {
            if (!element.is_number_integer())
                return std::nullopt;
            // The mask accepts signed and unsigned bytes alike: -61 and 195 both become 0xC3.
            // Decoding waits until the list is complete, because one character may span several
            // bytes.
            bytes.append(char(element.get<qint64>() & 0xff));
        }
        return objectFromText(QString::fromUtf8(bytes));
    }
    return std::nullopt;
}

QString compactBreadcrumbLabel(const QString &label)
{
    QStringList parts;
    for (const QString &part : label.split(QChar(0x2192))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    // Empty parts are not counted: "a → → b" has two, so it comes back as written, trimmed at the
    // ends only.
    if (parts.size() < 3)
        return label.trimmed();
    return parts.first() + QStringLiteral(" \u2192 ") + parts.last();
}

LinkCard linkCardOf(const Json &message)
{
    LinkCard card;
    const std::optional<Json> body = parseBodyJson(firstPresent(message, {"body_json", "bodyJson"}));
    if (!body || textForm(field(*body, "type")) != QLatin1String("palvero_link"))
        return card;
    card.isLink = true;
    card.location = uriReference(firstPresent(*body, {"location", "path"}));
    card.label = textForm(firstPresent(*body, {"label"})).trimmed();
    // Without a label of its own the card takes the message body, and showsBodyText then finds
    // both equal and leaves the body out, so the text appears once.
    if (isNone(field(*body, "label")))
        card.label = textForm(field(message, "body")).trimmed();
    card.href = uriReference(field(*body, "href"));
    return card;
}

bool showsBodyText(const Json &message, const LinkCard &card)
{
    const QString body = textForm(field(message, "body")).trimmed();
    if (body.isEmpty())
        return false;
    return !(card.showsCard() && body == card.label);
}

QUrl absoluteHref(const std::optional<QUrl> &href, const QUrl &location, const QUrl &shareBase)
{
    if (href)
        return *href;
    // Both scheme and host are required; a location with only a scheme goes on to the share base.
    if (!location.scheme().isEmpty() && !location.host().isEmpty())
        return location;
    return shell::buildShareUrl(shareBase, location);
}

bool isSafeExternalUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

QString attachmentId(const Json &attachment)
{
    return textForm(field(attachment, "id")).trimmed();
}

QString attachmentMimeType(const Json &attachment)
{
    return textForm(firstPresent(attachment, {"mime_type", "mimeType"})).trimmed();
}

QString attachmentFilename(const Json &attachment)
{
    const QString name = textForm(firstPresent(attachment, {"filename", "file_name", "name"})).trimmed();
    return name.isEmpty() ? QStringLiteral("file") : name;
}

QString safeSaveName(const QString &suggested)
{
    QString name = suggested;
    // Backslashes are folded first so one split serves both path styles: "..\docs\plan.pdf" gives
    // "plan.pdf", and "docs/" leaves nothing and becomes "file".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name.isEmpty() ? QStringLiteral("file") : name;
}

// Judges by the type the message declares, before anything is downloaded; previewKindFor judges by
// the type that came with the download.
bool canPreviewAttachment(const Json &attachment)
{
    const QString mime = attachmentMimeType(attachment).toLower();
    return mime.startsWith(QLatin1String("image/")) || mime == QLatin1String("application/pdf");
}

PreviewKind previewKindFor(const QString &contentType)
{
    const QString type = contentType.toLower();
    if (type.startsWith(QLatin1String("image/")))
        return PreviewKind::image;
    if (type == QLatin1String("application/pdf"))
        return PreviewKind::pdf;
    return PreviewKind::none;
}

} // namespace palvero::chat
