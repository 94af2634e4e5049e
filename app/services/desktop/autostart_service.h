#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace palvero {

class SessionLog;

/// Starts the application at sign-in through the desktop's autostart entry
/// ("palvero-hub.desktop" in the "autostart" folder of the user's configuration).
class AutostartService final {
public:
    static constexpr const char *kEntryName = "palvero-hub.desktop";

    /// `autostartDir` and `programPath` are test seams; empty means the real ones.
    explicit AutostartService(SessionLog &log, QString autostartDir = {}, QString programPath = {});

    /// Writes the entry; fails with "Failed to enable autostart: " and the reason.
    QCoro::Task<> enable();
    /// Removes the entry (an absent one counts as removed); fails with
    /// "Failed to disable autostart: " and the reason.
    QCoro::Task<> disable();
    /// `enable` or `disable`; a failure is logged as WARN and not passed on.
    QCoro::Task<> ensureMatchesSetting(bool enabled);

    QString entryPath() const;
    /// The entry's text for a program.
    static QString entryText(const QString &programPath);
    /// One argument of an Exec line, quoted by the desktop-entry rules and escaped for the file.
    static QString quoteExecArgument(const QString &argument);

    /// The program the entry starts: "<root>/current/<name>" when the running program is
    /// installed, so that the entry follows every update; the running program otherwise.
    static QString launchPath();

private:
    SessionLog &_log;
    QString _dir;
    QString _program;
};

} // namespace palvero
