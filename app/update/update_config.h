#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace palvero {

struct BackendEndpoints;

/// The manifest keys a build pins, as the source rule reads them.
struct PinnedUpdateKeys {
    QByteArray release;
    /// Empty unless the build has the test channel (`PALVERO_UPDATE_TEST_CHANNEL`).
    QByteArray test;

    /// The keys of this build (`UpdateKeys`).
    static PinnedUpdateKeys ofBuild();
};

/// Where manifests of a build come from and the key their signatures must verify with.
struct UpdateSource {
    /// "<origin>/download", without a trailing slash.
    QString downloadBase;
    /// Standard Base64 of the pinned Ed25519 public key; empty when none is configured.
    QByteArray publicKey;

    /// The production server's "/download" with the release key.
    static UpdateSource production();
    /// The production source; in a build with the test channel and the development environment
    /// selected, the development server's "/download" with the test key instead.
    static UpdateSource forEnvironment(bool isProd, const BackendEndpoints &endpoints);
    /// The same rule for the given keys, `production` standing for the production source.
    static UpdateSource forEnvironment(bool isProd, const BackendEndpoints &endpoints, const PinnedUpdateKeys &keys,
                                       const UpdateSource &production);
};

/// "beta" stays "beta"; every other value (trimmed, lower-cased), the empty one included, is "stable".
QString normalizeUpdateChannel(const QString &channel);

/// "<download base>/<channel>/linux-x64/manifest.json" for the normalised channel.
QUrl manifestUrlForChannel(const QString &channel, const QString &downloadBase = UpdateSource::production().downloadBase);

} // namespace palvero
