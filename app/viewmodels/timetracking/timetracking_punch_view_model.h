#pragma once

#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;

/// What a clock-out may carry besides the user and company.
struct TimetrackingClockOut {
    std::optional<QString> entryId;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> description;
    std::optional<bool> billable;
    /// Sends project, task, description and billable, none as null.
    bool updateFields = false;
};

/// The user's running entry and the punch clock. Starts idle with no running entry.
class TimetrackingPunchViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingPunchViewModel(Api &api, QObject *parent = nullptr);

    bool busy() const { return _busy; }
    /// The running entry as the server sent it, keys of a list entry.
    const std::optional<Json> &runningEntry() const { return _runningEntry; }

    /// Reloads the running entry. No reply or a status outside 2xx changes nothing and tells
    /// nobody; a 2xx body that is no JSON object fails the call.
    QCoro::Task<> refreshRunning(QString companyId, QString userId);
    /// Clocks in; the answer becomes the running entry. Fails with `TimetrackingFailure`
    /// ("No response", the answer's "error", else "Clock-in failed"). After a clock-in of the
    /// same user and company that got no answer, the key of that one goes again, so the backend
    /// answers the entry it may have started instead of starting another.
    QCoro::Task<Json> clockIn(bool billable, QString companyId, QString description, std::optional<QString> projectId,
                              std::optional<QString> taskId, QString userId);
    /// Clocks out; the running entry is cleared. Fails like `clockIn` ("Clock-out failed").
    QCoro::Task<Json> clockOut(QString companyId, QString userId, TimetrackingClockOut fields = {});
    /// Forgets the running entry; tells the listeners only when there was one.
    void clearRunning();

private:
    using Send = QCoro::Task<Json> (TimetrackingPunchViewModel::*)(Json body);
    /// Busy while `send` runs with `body`; a plain flag, so the first of overlapping calls to end
    /// clears it.
    QCoro::Task<Json> _runBusy(Send send, Json body);
    QCoro::Task<Json> sendClockIn(Json body);
    QCoro::Task<Json> sendClockOut(Json body);
    void setBusy(bool busy);

    /// The key for a clock-in of the user in the company: the one of an unanswered clock-in of
    /// theirs, else a new one.
    QString clockInKey(const QString &userId, const QString &companyId) const;

    /// A clock-in whose answer has not come. Whatever tells the running state (an answer to a
    /// clock call, a refresh) ends it, so that a later clock-in cannot get a finished entry back.
    struct UnansweredClockIn {
        QString userId;
        QString companyId;
        QString key;
    };

    Api &_api;
    bool _busy = false;
    std::optional<Json> _runningEntry;
    std::optional<UnansweredClockIn> _unansweredClockIn;
};

} // namespace palvero
