#pragma once

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace palvero::engine {

/// What an engine is started from: the data folder beside the executable (assets and the
/// application library) and the entry-point arguments.
struct EngineProject {
    QString dataFolder;
    QStringList entrypointArguments;

    QString assetsPath() const { return QDir(dataFolder).filePath(QStringLiteral("assets")); }
    QString appLibraryPath() const { return QDir(dataFolder).filePath(QStringLiteral("app.so")); }

    static EngineProject besideExecutable(const QString &executableDir, QStringList arguments)
    {
        return {QDir(executableDir).filePath(QStringLiteral("data")), std::move(arguments)};
    }
};

} // namespace palvero::engine
