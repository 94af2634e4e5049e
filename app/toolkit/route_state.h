#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <stdexcept>
#include <string>

namespace palvero {

/// A location as the router sees it: the whole location, its path and query, and the
/// parameters of the matched route pattern (decoded).
struct RouteState {
    QString location;
    QString path;
    /// Without "?"; empty when there is none.
    QString query;
    QHash<QString, QString> params;
    QString pattern;

    QString param(const QString &name) const { return params.value(name); }
};

/// Raised by `Router::go` for a location no route matches and for a redirect chain that is
/// too long or loops.
class RouterError : public std::runtime_error {
public:
    explicit RouterError(const std::string &what) : std::runtime_error(what) {}
};

/// What a named route is pushed with.
struct RouteSettings {
    QString name;
    QVariant arguments;
};

} // namespace palvero
