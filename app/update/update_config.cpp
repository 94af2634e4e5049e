#include "update/update_config.h"

#include "api/backend_endpoints.h"
#include "update/update_keys.h"

#ifndef PALVERO_PRODUCTION_HOST
#define PALVERO_PRODUCTION_HOST "localhost"
#endif

namespace palvero {

namespace {

// The build for this platform; the server keeps one manifest per channel and platform.
constexpr auto kPlatformSegment = "linux-x64";

} // namespace

UpdateSource UpdateSource::production()
{
    return {QStringLiteral("https://") + QLatin1String(PALVERO_PRODUCTION_HOST) + QStringLiteral("/download"),
            UpdateKeys::releaseKey()};
}

PinnedUpdateKeys PinnedUpdateKeys::ofBuild()
{
    return {UpdateKeys::releaseKey(), UpdateKeys::testKey()};
}

UpdateSource UpdateSource::forEnvironment(bool isProd, const BackendEndpoints &endpoints)
{
    return forEnvironment(isProd, endpoints, PinnedUpdateKeys::ofBuild(), production());
}

UpdateSource UpdateSource::forEnvironment(bool isProd, const BackendEndpoints &endpoints, const PinnedUpdateKeys &keys,
                                          const UpdateSource &production)
{
    // Without the test channel the development server is never asked: its key's secret half is
    // no secret, so whatever answers on its port could offer an update.
    if (isProd || keys.test.trimmed().isEmpty())
        return {production.downloadBase, keys.release.trimmed()};
    QUrl origin = endpoints.developmentApi;
    origin.setPath(QStringLiteral("/download"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    return {origin.toString(), keys.test.trimmed()};
}

QString normalizeUpdateChannel(const QString &channel)
{
    return channel.trimmed().toLower() == u"beta" ? QStringLiteral("beta") : QStringLiteral("stable");
}

QUrl manifestUrlForChannel(const QString &channel, const QString &downloadBase)
{
    return QUrl(downloadBase + QLatin1Char('/') + normalizeUpdateChannel(channel) + QLatin1Char('/')
                + QLatin1String(kPlatformSegment) + QStringLiteral("/manifest.json"));
}

} // namespace palvero
