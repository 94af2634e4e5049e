#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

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

/// The SHA-256 digest of the file as 64 lower-case hexadecimal digits, read as a stream; throws
/// `UpdateError` when the file cannot be read. Blocking: run it off the GUI thread.
QString sha256FileHex(const QString &path);

} // namespace palvero
