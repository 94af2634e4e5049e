/*
 * Turns command-line arguments into a route inside the application. tryExtractStartupRoute strips
 * the quotes from each argument, has parseArgument sort it by scheme, and passes deep links and
 * web addresses to appRouteFromExternalUri, which reduces an address to path and query. The first
 * argument that gives a route wins, and arguments that do not parse are skipped. Nothing here
 * keeps state between calls.
 */
#include "utils/start_route.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace palvero {

namespace {

enum class SchemeKind { DeepLink, Web, Other };

// "palvero_hub" is no valid URI scheme (the underscore), so the deep-link prefixes are matched
// by hand and the underscore form is parsed under its hyphenated twin.
std::optional<QUrl> parseArgument(const QString &text, SchemeKind &kind)
{
    static constexpr const char *kDeepLinkSchemes[] = {"palvero-hub", "palverohub", "palvero_hub"};
    const int colon = text.indexOf(QLatin1Char(':'));
    // The scheme is lowercased, so "HTTPS:" counts as a web address. Text without a colon, or with
    // one at the very start, has no scheme and stays Other.
    const QString scheme = colon > 0 ? text.left(colon).toLower() : QString();
    kind = SchemeKind::Other;
    QString parsable = text;
    for (const char *deepLink : kDeepLinkSchemes) {
        if (scheme == QLatin1String(deepLink)) {
            kind = SchemeKind::DeepLink;
            parsable = QStringLiteral("palvero-hub") + text.mid(colon);
        }
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        kind = SchemeKind::Web;
    const QUrl url(parsable, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

QString stripArgQuotes(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A lone quote character would otherwise match itself as both the first and the last one.
    if (trimmed.size() <= 1)
        return trimmed;
    const QChar first = trimmed.front();
    const QChar last = trimmed.back();
    if ((first == QLatin1Char('"') && last == QLatin1Char('"'))
        || (first == QLatin1Char('\'') && last == QLatin1Char('\'')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

std::optional<QString> appRouteFromExternalUri(const QUrl &uri)
{
    QUrl address = uri;
    const QString originalPath = uri.path(QUrl::FullyEncoded);
    const QString fragment = uri.fragment(QUrl::FullyEncoded);
    if ((originalPath.isEmpty() || originalPath == QLatin1String("/"))
        && fragment.startsWith(QLatin1Char('/'))) {
        const QUrl inner(fragment, QUrl::StrictMode);
        if (inner.isValid())
            address = inner;
    }
    // The path stays percent-encoded, so an encoded "?" or "#" in it cannot be taken for a
    // separator when the route is parsed again.
    QString path = address.path(QUrl::FullyEncoded).trimmed();
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/login")
        || path == QLatin1String("/register"))
        return std::nullopt;
    if (address.hasQuery())
        return path + QLatin1Char('?') + address.query(QUrl::FullyEncoded);
    return path;
}

std::optional<QString> tryExtractStartupRoute(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString text = stripArgQuotes(argument);
        if (text.isEmpty())
            continue;
        SchemeKind kind = SchemeKind::Other;
        const std::optional<QUrl> url = parseArgument(text, kind);
        if (!url)
            continue;
        if (kind == SchemeKind::DeepLink) {
            const QUrlQuery query(*url);
            QString inner;
            if (query.hasQueryItem(QStringLiteral("url")))
                inner = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
            else if (query.hasQueryItem(QStringLiteral("href")))
                inner = query.queryItemValue(QStringLiteral("href"), QUrl::FullyDecoded);
            inner = inner.trimmed();
            if (!inner.isEmpty()) {
                const QUrl innerUrl(inner, QUrl::StrictMode);
                if (innerUrl.isValid()) {
                    if (auto route = appRouteFromExternalUri(innerUrl))
                        return route;
                }
            }
            // Reached when the link carries no inner address or one without a route; the link's
            // own path is then tried.
            if (auto route = appRouteFromExternalUri(*url))
                return route;
        } else if (kind == SchemeKind::Web) {
            if (auto route = appRouteFromExternalUri(*url))
                return route;
        }
    }
    return std::nullopt;
}

} // namespace palvero
