// The release server's "/download" paths: a signed manifest per channel and its package. They
// lie outside "/api/" and need no token. Nothing is offered unless a version and the signing key
// are given on the command line.

#include "devserver/dev_module.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace devserver::update {

namespace {

// Serves an update manifest and its package from one Release kept in memory. configure fills it
// from the command line and the handlers only read it, so configure has to run first; without a
// version both answer 404. manifest builds the payload for the channel in the path, has
// signedBytes turn it into a fixed text and signs that. package sends the bytes whose SHA-256 the
// manifest states, and they are the same for both channels.
constexpr const char *kPlatform = "linux-x64";

struct Release {
    // Unset means that no release is offered; the handlers test this field, not the key or the
    // package.
    std::optional<QString> version;
    bool forced = false;
    QByteArray secretKey; ///< 64 bytes, libsodium's form
    QByteArray package;
    QString publishedAt;
};

// A function-local static is built at first use, so it does not depend on the order in which
// globals are initialised.
Release &release()
{
    static Release current;
    return current;
}

const QCommandLineOption kKeyOption(QStringLiteral("update-signing-key"),
                                    QStringLiteral("File with the Base64 Ed25519 secret key that signs update manifests."),
                                    QStringLiteral("file"));
const QCommandLineOption kVersionOption(QStringLiteral("update-version"),
                                        QStringLiteral("Version the update manifests offer (none: no release)."),
                                        QStringLiteral("version"));
const QCommandLineOption kForcedOption(QStringLiteral("update-forced"), QStringLiteral("Mark the offered update mandatory."));
const QCommandLineOption kPackageOption(QStringLiteral("update-package"),
                                        QStringLiteral("The package file to offer (default: a small generated archive)."),
                                        QStringLiteral("file"));

// The server's own writer of the signed bytes: members sorted, compact, texts escaped as JSON
// requires and nothing more.
std::string canonicalText(const QString &text)
{
    std::string out = "\"";
    static constexpr char kHex[] = "0123456789abcdef";
    // Walks UTF-8 bytes, not characters. Where char is signed, a byte such as 0xC3 would be
    // negative without the cast and be taken for a control character; as it is, it is copied
    // unchanged.
    for (const char c : text.toStdString()) {
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Builds the text itself, so that the signature does not hang on how a JSON library orders or
// spaces members. It suits a flat payload: a nested object would go through dump() and not through
// canonicalText.
QByteArray signedBytes(const Json &payload)
{
    std::vector<std::string> keys;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    std::string out = "{";
    for (const std::string &key : keys) {
        // Before the first member, out holds just the opening brace, so its size is 1 and no comma
        // is written.
        if (out.size() > 1)
            out += ',';
        out += canonicalText(QString::fromStdString(key)) + ':';
        const Json &value = payload.at(key);
        out += value.is_string() ? canonicalText(QString::fromStdString(value.get<std::string>())) : value.dump();
    }
    return QByteArray::fromStdString(out + "}");
}

QByteArray sha256Hex(const QByteArray &data)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(data.constData()), std::size_t(data.size()));
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

QByteArray generatedPackage(const QString &version)
{
    const QByteArray content = "Palvero Hub " + version.toUtf8() + " test package of the development server\n";
    std::vector<char> buffer(64 * 1024);
    size_t used = 0;
    struct archive *out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    if (archive_write_open_memory(out, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
        archive_write_free(out);
        throw std::runtime_error("cannot build the demo package");
    }
    struct archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, "README.txt");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The tar header carries the size and comes before the data, so the size must be set before
    // archive_write_header and match the bytes written after it.
    archive_entry_set_size(entry, content.size());
    archive_write_header(out, entry);
    archive_write_data(out, content.constData(), std::size_t(content.size()));
    archive_entry_free(entry);
    // Closing flushes the rest of the gzip stream into the buffer, so used holds the final length
    // only after this call.
    archive_write_close(out);
    archive_write_free(out);
    return QByteArray(buffer.data(), qsizetype(used));
}

void configure(const QCommandLineParser &parser)
{
    Release &current = release();
    // Without a version the other update options have no effect.
    if (!parser.isSet(kVersionOption))
        return;
    current.version = parser.value(kVersionOption).trimmed();
    if (current.version->isEmpty())
        throw std::invalid_argument("--update-version must not be empty");
    current.forced = parser.isSet(kForcedOption);
    if (!parser.isSet(kKeyOption))
        throw std::invalid_argument("--update-version needs --update-signing-key");
    QFile keyFile(parser.value(kKeyOption));
    if (!keyFile.open(QIODevice::ReadOnly))
        throw std::invalid_argument("cannot read the update signing key");
    // Trimming drops the line break a text file tends to end with; the strict option would refuse
    // it instead of skipping it.
    const auto key = QByteArray::fromBase64Encoding(keyFile.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // libsodium's secret key is the 32-byte seed followed by the 32-byte public key. A bare seed
    // is refused here, as crypto_sign_detached reads 64 bytes.
    if (!key || key.decoded.size() != crypto_sign_SECRETKEYBYTES)
        throw std::invalid_argument("the update signing key must be the Base64 of a 64-byte Ed25519 secret key");
    current.secretKey = key.decoded;
    if (parser.isSet(kPackageOption)) {
        QFile package(parser.value(kPackageOption));
        if (!package.open(QIODevice::ReadOnly))
            throw std::invalid_argument("cannot read the update package");
        // Read once, so a file replaced on disk later changes neither the hash nor the download.
        current.package = package.readAll();
    } else {
        current.package = generatedPackage(*current.version);
    }
    current.publishedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// "/download/<channel>/linux-x64/<file>" with a known channel; the channel, else none.
std::optional<QString> channelOf(const QString &path, const char *file)
{
    // The file name is matched loosely and compared below, so one expression serves the manifest
    // and the package. The platform stands here and in kPlatform; if the two differed, the
    // manifest would name a path that this function refuses.
    static const QRegularExpression kPath(QStringLiteral("^/download/(beta|stable)/linux-x64/([a-z.]+)$"));
    const auto match = kPath.match(path);
    if (!match.hasMatch() || match.captured(2) != QLatin1String(file))
        return std::nullopt;
    return match.captured(1);
}

RawAnswer jsonAnswer(int status, const Json &body)
{
    return {status, QByteArrayLiteral("application/json"), QByteArray::fromStdString(body.dump())};
}

RawAnswer manifest(const RawRequest &request)
{
    const std::optional<QString> channel = channelOf(request.path, "manifest.json");
    if (!channel)
        return jsonAnswer(404, errorBody("Unknown path"));
    const Release &current = release();
    if (!current.version)
        return jsonAnswer(404, errorBody("No release on this channel"));
    // The package URL names this server as the client reached it, on loopback only.
    static const QRegularExpression kLoopbackHost(QStringLiteral("^(127\\.0\\.0\\.1|localhost|\\[::1\\]):[0-9]{1,5}$"));
    const QString host = QString::fromLatin1(request.host);
    // The host becomes part of the signed package_url, so it is checked before the payload is
    // built: localhost:8080 passes, localhost without a port gets a 400.
    if (!kLoopbackHost.match(host).hasMatch())
        return jsonAnswer(400, errorBody("Host must be a loopback address with its port"));
    const Json payload = {
        {"schema", 1},
        {"app_id", "palvero-hub"},
        {"channel", str(*channel)},
        {"version", str(*current.version)},
        {"forced", current.forced},
        {"published_at", str(current.publishedAt)},
        {"package_url", str(QStringLiteral("http://%1/download/%2/%3/package.tar.gz").arg(host, *channel, QLatin1String(kPlatform)))},
        {"package_sha256", sha256Hex(current.package).toStdString()},
        {"package_format", "tar.gz"},
        {"launch_target", "palvero-hub"},
    };
    // The answer carries the payload through dump(), which need not give these same bytes. Whoever
    // checks the signature has to rebuild the text by the rules of signedBytes.
    const QByteArray message = signedBytes(payload);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                         std::size_t(message.size()), reinterpret_cast<const unsigned char *>(current.secretKey.constData()));
    const QByteArray encoded = QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
    return jsonAnswer(200, Json{{"payload", payload}, {"signature", encoded.toStdString()}});
}

RawAnswer package(const RawRequest &request)
{
    // An unknown path and an absent release get the same 404 here, while manifest tells them
    // apart.
    if (!channelOf(request.path, "package.tar.gz") || !release().version)
        return jsonAnswer(404, errorBody("Unknown path"));
    return {200, QByteArrayLiteral("application/gzip"), release().package};
}

// Stands below the option constants because globals of one file are initialised in order and these
// must exist by now. The route is registered only if registerDevOptions returned true.
const bool registered = registerDevOptions({{kKeyOption, kVersionOption, kForcedOption, kPackageOption}, &configure})
                        && registerDevRawRoute({"GET", "/download/", [](const RawRequest &request) {
                               // Only the ending is looked at here. manifest and package check the
                               // full path themselves, so an unknown file name ends in the 404 of
                               // package.
                               return request.path.endsWith(QLatin1String("/manifest.json")) ? manifest(request)
                                                                                             : package(request);
                           }});

} // namespace

} // namespace devserver::update
