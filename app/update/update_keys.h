#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace palvero {

/// The public halves of the keys that sign update manifests, as standard Base64, fixed when the
/// application is built. Shared by the application and the updater.
struct UpdateKeys final {
    /// The release signing key of the production server; empty when the build names none, and
    /// then no production manifest is ever accepted.
    static QByteArray releaseKey();
    /// The repository's test key, only in builds with the test channel; empty otherwise.
    static QByteArray testKey();
    /// Every key the build pins, the release key first.
    static QList<QByteArray> pinned();
};

} // namespace palvero
