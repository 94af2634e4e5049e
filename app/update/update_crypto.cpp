#include "update/update_crypto.h"

#include "update/canonical_json.h"
#include "update/update_error.h"
#include "update/update_manifest.h"
#include "utils/library_function.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QLibrary>

// Types and signatures only: the library itself is opened at the first digest.
#include <openssl/evp.h>
#include <sodium.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace palvero {

namespace {

constexpr qint64 kReadChunk = 1 << 20;

/// OpenSSL's digest rather than libsodium's or the toolkit's: it uses the processor's SHA
/// instructions, several times faster on packages of hundreds of megabytes. The library is opened
/// at the first digest, not linked: loaded with the program it cost more memory than anything the
/// login screen uses, and most runs never hash a file.
struct OpenSslDigest {
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;

    /// None when the library or one of its functions is missing. It stays loaded once opened.
    static std::optional<OpenSslDigest> open()
    {
        QLibrary library(QStringLiteral("crypto"), 3);
        OpenSslDigest made;
        const auto resolve = [&library](auto &function, const char *name) {
            return resolveLibraryFunction(library, function, name);
        };
        if (resolve(made.ctxNew, "EVP_MD_CTX_new") && resolve(made.ctxFree, "EVP_MD_CTX_free")
            && resolve(made.sha256, "EVP_sha256") && resolve(made.init, "EVP_DigestInit_ex")
            && resolve(made.update, "EVP_DigestUpdate") && resolve(made.final, "EVP_DigestFinal_ex"))
            return made;
        return std::nullopt;
    }
};

void ensureSodium()
{
    if (sodium_init() < 0)
        throw UpdateError(QStringLiteral("libsodium could not be initialised"));
}

QString invalidSignature()
{
    return QStringLiteral("Manifest signature invalid");
}

} // namespace

std::optional<QByteArray> ed25519PublicKeyFromBase64(const QByteArray &base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    return decoded.decoded;
}

void verifyManifestSignature(const UpdateManifest &manifest, const std::optional<QByteArray> &publicKey)
{
    const QByteArray signatureText = manifest.signature.trimmed().toLatin1();
    if (signatureText.isEmpty() || !publicKey || publicKey->size() != crypto_sign_PUBLICKEYBYTES)
        throw UpdateError(invalidSignature());
    const auto decoded = QByteArray::fromBase64Encoding(signatureText, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw UpdateError(QStringLiteral("Manifest signature is not valid Base64"));
    if (decoded.decoded.size() != crypto_sign_BYTES)
        throw UpdateError(invalidSignature());
    ensureSodium();
    const QByteArray message = canonicalJsonBytes(manifest.payload.signedObject());
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
        reinterpret_cast<const unsigned char *>(message.constData()), std::size_t(message.size()),
        reinterpret_cast<const unsigned char *>(publicKey->constData()));
    if (result != 0)
        throw UpdateError(invalidSignature());
}

struct Sha256Stream::State {
    std::optional<OpenSslDigest> openSsl = OpenSslDigest::open();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> context{nullptr, nullptr};
    std::optional<QCryptographicHash> fallback;
};

Sha256Stream::Sha256Stream() : _state(std::make_unique<State>())
{
    if (_state->openSsl) {
        const OpenSslDigest &ssl = *_state->openSsl;
        _state->context = {ssl.ctxNew(), ssl.ctxFree};
        if (_state->context && ssl.init(_state->context.get(), ssl.sha256(), nullptr) == 1)
            return;
        _state->context.reset();
    }
    _state->fallback.emplace(QCryptographicHash::Sha256);
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(const char *data, qsizetype size)
{
    if (_state->context)
        _state->openSsl->update(_state->context.get(), data, std::size_t(size));
    else
        _state->fallback->addData(QByteArrayView(data, size));
}

QString Sha256Stream::hexDigest()
{
    if (!_state->context)
        return QString::fromLatin1(_state->fallback->result().toHex());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (_state->openSsl->final(_state->context.get(), digest, &length) != 1)
        throw UpdateError(QStringLiteral("SHA-256 failed"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString sha256FileHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    Sha256Stream digest;
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const qint64 read = file.read(buffer.data(), kReadChunk);
        if (read < 0)
            throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (read == 0)
            break;
        digest.add(buffer.data(), read);
    }
    return digest.hexDigest();
}

} // namespace palvero
