#pragma once

#include "engine/sqlite_library.h"

#include <QtCore/QObject>

namespace palvero::host {

/// The SQLite library linked into the process.
class SqliteLibraryInfo final : public QObject, public engine::SqliteLibrary {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::SqliteLibrary)
public:
    using QObject::QObject;

    QString libraryVersion() const override;
    bool isThreadSafe() const override;
};

} // namespace palvero::host
