#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace palvero {

/// The release facts of a manifest, read leniently: every field has its default, members not
/// listed here are ignored and not covered by the signature.
struct ManifestPayload {
    qint64 schema = 1;
    QString appId;
    QString channel = QStringLiteral("stable");
    QString version;
    bool forced = false;
    QString publishedAt;
    QString packageUrl;
    /// Lower-cased when read.
    QString packageSha256;
    QString packageFormat = QStringLiteral("zip");
    QString launchTarget;

    /// Throws `UpdateError` when "schema" is present but no number.
    static ManifestPayload fromJson(const Json &map);
    /// The ten members the signature covers, with the values as read (defaults applied).
    Json signedObject() const;
};

/// The signed manifest of a release channel: {"payload": {...}, "signature": "<Base64>"}.
struct UpdateManifest {
    using Payload = ManifestPayload;

    Payload payload;
    QString signature;

    /// Decodes the JSON text; a document that is not an object reads as an empty one. Throws
    /// `UpdateError` with the reader's message on invalid JSON, and for a missing payload.
    static UpdateManifest parse(const QByteArray &utf8Text);
    static UpdateManifest parse(const QString &text) { return parse(text.toUtf8()); }
    static UpdateManifest fromJson(const Json &map);
};

} // namespace palvero
