#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QUrl;

namespace palvero {

/// Trims the text and removes one pair of matching double or single quotes around it
/// (trimming again inside them).
QString stripArgQuotes(const QString &text);

/// The application route of an address: its path (with its query when it has one), or, for
/// an address whose path is empty or "/" and whose fragment begins with "/", the route of that
/// fragment. None for "/login", "/register" and paths that do not begin with "/". The host never
/// takes part.
std::optional<QString> appRouteFromExternalUri(const QUrl &uri);

/// The route of the first argument that is a deep link ("palvero-hub:", "palverohub:",
/// "palvero_hub:", whose "url" or else "href" query member wins when it yields a route) or a web
/// address ("http:", "https:"). None when no argument yields one.
std::optional<QString> tryExtractStartupRoute(const QStringList &arguments);

} // namespace palvero
