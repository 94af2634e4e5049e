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

UpdateSource UpdateSource::forEnvironment(bool isProd, const BackendEndpoints &endpoints)
{
    if (isProd || UpdateKeys::testKey().isEmpty())
        return production();
    QUrl origin = endpoints.developmentApi;
    origin.setPath(QStringLiteral("/download"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    return {origin.toString(), UpdateKeys::testKey()};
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
