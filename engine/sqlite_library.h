#pragma once

// The SQLite plug-in: the SQLite library the process uses.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::SqliteLibrary) and register under `SqliteLibrary::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class SqliteLibrary {
public:
    virtual ~SqliteLibrary() = default;

    static QString pluginName() { return QStringLiteral("sqlite_library"); }

    /// "3.40.1" and the like.
    virtual QString libraryVersion() const = 0;
    /// Whether the library was built thread-safe, as the per-database workers need.
    virtual bool isThreadSafe() const = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::SqliteLibrary, "org.palvero.engine.SqliteLibrary/1")
