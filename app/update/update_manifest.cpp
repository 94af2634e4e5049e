#include "update/update_manifest.h"

#include "mervane_shared/json_text.h"
#include "update/update_error.h"

#include <cmath>

namespace palvero {

namespace {

// A non-text value is taken in its text form: a number or a flag as it reads.
QString textOr(const Json &map, const char *key, const QString &fallback)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

qint64 schemaOf(const Json &map)
{
    const auto it = map.find("schema");
    if (it == map.end() || it->is_null())
        return 1;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float())
        return static_cast<qint64>(std::trunc(it->get<double>()));
    throw UpdateError(QStringLiteral("manifest.payload.schema must be a number"));
}

QString readerError(const QByteArray &text)
{
    if (!mervane_shared::jsonDepthWithin(std::string_view(text.constData(), std::size_t(text.size()))))
        return QStringLiteral("Manifest JSON nests too deep");
    try {
        const Json parsed = Json::parse(text.constData(), text.constData() + text.size());
        Q_UNUSED(parsed);
    } catch (const Json::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("Manifest is not valid JSON");
}

} // namespace

ManifestPayload ManifestPayload::fromJson(const Json &map)
{
    ManifestPayload payload;
    payload.schema = schemaOf(map);
    payload.appId = textOr(map, "app_id", {});
    payload.channel = textOr(map, "channel", payload.channel);
    payload.version = textOr(map, "version", {});
    const auto forced = map.find("forced");
    payload.forced = forced != map.end() && forced->is_boolean() && forced->get<bool>();
    payload.publishedAt = textOr(map, "published_at", {});
    payload.packageUrl = textOr(map, "package_url", {});
    payload.packageSha256 = textOr(map, "package_sha256", {}).toLower();
    payload.packageFormat = textOr(map, "package_format", payload.packageFormat);
    payload.launchTarget = textOr(map, "launch_target", {});
    return payload;
}

Json ManifestPayload::signedObject() const
{
    return Json{
        {"schema", schema},
        {"app_id", appId.toStdString()},
        {"channel", channel.toStdString()},
        {"version", version.toStdString()},
        {"forced", forced},
        {"published_at", publishedAt.toStdString()},
        {"package_url", packageUrl.toStdString()},
        {"package_sha256", packageSha256.toStdString()},
        {"package_format", packageFormat.toStdString()},
        {"launch_target", launchTarget.toStdString()},
    };
}

UpdateManifest UpdateManifest::parse(const QByteArray &utf8Text)
{
    const Json document = mervane_shared::parseJson(utf8Text);
    if (document.is_discarded())
        throw UpdateError(readerError(utf8Text));
    return fromJson(document.is_object() ? document : Json::object());
}

UpdateManifest UpdateManifest::fromJson(const Json &map)
{
    const auto payload = map.find("payload");
    if (payload == map.end() || !payload->is_object())
        throw UpdateError(QStringLiteral("manifest.payload must be an object"));
    UpdateManifest manifest;
    manifest.payload = ManifestPayload::fromJson(*payload);
    manifest.signature = textOr(map, "signature", {});
    return manifest;
}

} // namespace palvero
