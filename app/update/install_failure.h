#pragma once

#include <QtCore/QString>

#include <optional>

namespace palvero {

/**
 * Why the updater refused a staged package, kept beside it in the version's staging folder
 * ("install-failed.json") so that the next start of the application can say so instead of
 * handing the same package to the updater again. A package of other content (another digest)
 * is not covered by it.
 */
struct InstallFailure {
    static constexpr auto kFileName = "install-failed.json";

    QString version;
    /// The digest of the refused package file, lower-case hexadecimal; empty when unreadable.
    QString packageSha256;
    QString reason;

    /// Whether it is about this very package.
    bool covers(const QString &offeredVersion, const QString &offeredSha256) const;

    /// The record in `folder`; none when there is none or it does not read as one.
    static std::optional<InstallFailure> read(const QString &folder);
    /// Writes the record into `folder` (temporary file and rename); throws
    /// `UpdateError` when it cannot.
    void write(const QString &folder) const;
    static void remove(const QString &folder);
};

} // namespace palvero
