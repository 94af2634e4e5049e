#pragma once

#include "services/timetracking/timetracking_closing_service.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// A company's closing settings and closed months for the screens. Its operations never raise:
/// they report through `busy()` and `errorText()` (a failure's text form) and keep the data
/// they had when they fail. Nothing is retried.
class TimetrackingClosingViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingClosingViewModel(TimetrackingClosingService &service, QObject *parent = nullptr);

    bool busy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    /// None until loaded.
    const std::optional<TimetrackingClosingSettingsDto> &settings() const { return _settings; }
    const QList<TimetrackingClosedMonthDto> &closedMonths() const { return _closedMonths; }

    QCoro::Task<> refresh(QString companyId);
    /// Closes the month, then refreshes; a failed close reloads nothing.
    QCoro::Task<> closeMonth(QString companyId, qint64 year, qint64 month, std::optional<QString> note);
    /// Reopens the month, then refreshes; a failed reopen reloads nothing.
    QCoro::Task<> reopenMonth(QString companyId, qint64 year, qint64 month);
    /// Saves the settings; the answer's "settings" replace the held ones when it has them.
    QCoro::Task<> saveSettings(QString companyId, QString mode, std::optional<qint64> autoDay,
                               std::optional<qint64> autoHour, std::optional<qint64> autoMinute);
    /// Back to the initial state.
    void clear();

private:
    void begin();
    void fail(std::exception_ptr failure);
    QCoro::Task<> changeMonth(QCoro::Task<Json> call, QString companyId);

    TimetrackingClosingService &_service;
    bool _busy = false;
    std::optional<QString> _errorText;
    std::optional<TimetrackingClosingSettingsDto> _settings;
    QList<TimetrackingClosedMonthDto> _closedMonths;
};

} // namespace palvero
