#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

namespace palvero {

/// The one way query strings are built. Every key and value is percent-encoded as UTF-8, all
/// but the unreserved characters (letters, digits, "-", ".", "_", "~"), so a UUID comes out as
/// it went in. The form style writes a blank as "+" (a "+" itself is always "%2B").
class QueryEncoder final {
public:
    enum class Style { Percent, Form };
    using Params = QList<std::pair<QString, QString>>;

    QueryEncoder() = delete;

    static QString encode(const QString &value, Style style = Style::Percent);
    /// "k1=v1&k2=v2" in the given order; "" for no parameters.
    static QString query(const Params &params, Style style = Style::Percent);
    /// `path` followed by "?" and the query, or `path` alone for no parameters.
    static QString withQuery(const QString &path, const Params &params, Style style = Style::Percent);
};

} // namespace palvero
