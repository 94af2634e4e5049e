#pragma once

#include "mervane_shared/models/accounting_depreciation_schedule_row.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;
class SessionLog;
class SessionState;

/**
 * The depreciation schedule page without its widgets: one month's rows from the backend, the
 * include-inactive flag, busy flag and error text.
 *
 * Of overlapping loads only the newest applies and clears the busy flag. A failed load keeps
 * the rows of the last load, also when the label already names a newly picked month.
 */
class DepreciationScheduleState final : public ChangeNotifier {
    Q_OBJECT
public:
    DepreciationScheduleState(SessionState &session, Api &api, SessionLog &log, const QDate &today,
                              QObject *parent = nullptr);
    ~DepreciationScheduleState() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool includeInactive() const { return _includeInactive; }
    /// Always the first day of a month.
    const QDate &month() const { return _month; }
    const QList<mervane_shared::AccountingDepreciationScheduleRow> &rows() const { return _rows; }

    /// The first load, started without waiting.
    void start();
    QCoro::Task<> reload();
    /// Stores the flag and starts a load without waiting.
    void setIncludeInactive(bool value);
    /// Selects the month of `day` and loads it.
    QCoro::Task<> pickMonth(QDate day);

Q_SIGNALS:
    void rowsAboutToReset();
    void rowsReset();

private:
    void setRows(QList<mervane_shared::AccountingDepreciationScheduleRow> rows);

    SessionState &_session;
    Api &_api;
    SessionLog &_log;
    bool _busy = false;
    std::optional<QString> _error;
    bool _includeInactive = false;
    QDate _month;
    QList<mervane_shared::AccountingDepreciationScheduleRow> _rows;
    int _loadGeneration = 0;
};

} // namespace palvero
