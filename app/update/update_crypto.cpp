#include "update/update_crypto.h"

#include "update/canonical_json.h"
#include "update/update_error.h"
#include "update/update_manifest.h"

#include <QtCore/QFile>

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

#include <vector>

namespace palvero {

namespace {

constexpr qint64 kReadChunk = 1 << 20;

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

QString sha256FileHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    // OpenSSL rather than libsodium here: it uses the processor's SHA instructions, several times
    // faster on packages of hundreds of megabytes.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw UpdateError(QStringLiteral("SHA-256 is not available"));
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const qint64 read = file.read(buffer.data(), kReadChunk);
        if (read < 0)
            throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (read == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), std::size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw UpdateError(QStringLiteral("SHA-256 failed"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace palvero
