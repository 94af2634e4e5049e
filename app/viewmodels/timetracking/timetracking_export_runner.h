#pragma once

#include "engine/file_dialogs.h"
#include "viewmodels/timetracking/timetracking_export.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace palvero {

class SessionLog;
class SessionState;
class TimetrackingEntriesService;
class TimetrackingVacationViewModel;

/// Runs one bookings export: loads the chosen users' server entries at once, filters, clips
/// and sorts them into rows, adds absence days on request, asks for the target file, builds
/// the file off the GUI thread and writes it. It reports every outcome itself.
class TimetrackingExportRunner final : public QObject {
    Q_OBJECT
public:
    struct Services {
        SessionState &session;
        TimetrackingEntriesService &entries;
        TimetrackingVacationViewModel &vacation;
        SessionLog &log;
    };

    struct Hooks {
        /// Runs the task under the waiting dialog titled with the text; empty: the task alone.
        std::function<QCoro::Task<>(QCoro::Task<>, QString)> underLoading;
        /// The save dialog: the chosen path, none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QString suggestedName, QList<engine::FileTypeGroup>)>
            chooseSavePath;
        /// Writes the whole file; a failure's text becomes the message.
        std::function<QCoro::Task<>(QString path, QByteArray bytes)> writeFile;
        std::function<void(const QString &)> showError;
        /// The success message (shown for 3 seconds).
        std::function<void(const QString &)> showSaved;
    };

    struct Request {
        TimetrackingExportDialogResult choices;
        /// The user whose bookings the calendar shows; empty: the signed-in user.
        QString calendarUserId;
        QList<TimetrackingProjectOption> projects;
    };

    TimetrackingExportRunner(Services services, Hooks hooks, QObject *parent = nullptr);

    QCoro::Task<> performExport(Request request);

private:
    QCoro::Task<> fetchAll(QString companyId, QDateTime from, QDateTime to, QStringList userIds, TimeEntries *out);
    QCoro::Task<TimeEntries> fetchUser(QString companyId, QDateTime from, QDateTime to, QString userId);
    QCoro::Task<> refreshAbsences(QString companyId, bool manager);
    QCoro::Task<> underLoading(QCoro::Task<> task, const QString &message);
    void showError(const QString &message);

    Services _services;
    Hooks _hooks;
    quint64 _nextKey = 0;
};

} // namespace palvero
