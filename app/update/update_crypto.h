#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace palvero {

struct UpdateManifest;

/// The 32 bytes of an Ed25519 public key given as standard Base64; none when the text is empty,
/// not Base64, or of another length.
std::optional<QByteArray> ed25519PublicKeyFromBase64(const QByteArray &base64);

/// Returns when the manifest's signature verifies over the canonical bytes of its payload with
/// `publicKey`; throws `UpdateError` otherwise. A blank signature and a missing key are refused
/// like a signature that does not verify.
void verifyManifestSignature(const UpdateManifest &manifest, const std::optional<QByteArray> &publicKey);

/// SHA-256 over bytes given piece by piece, such as a download as it arrives.
class Sha256Stream final {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    /// The digest of everything added, as 64 lower-case hexadecimal digits; call it once.
    QString hexDigest();

private:
    struct State;
    std::unique_ptr<State> _state;
};

/// The SHA-256 digest of the file as 64 lower-case hexadecimal digits, read as a stream; throws
/// `UpdateError` when the file cannot be read. Blocking: run it off the GUI thread.
QString sha256FileHex(const QString &path);

} // namespace palvero
