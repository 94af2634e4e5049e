#pragma once

#include "api/accounting/accounting_request.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_data.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_values.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace palvero {

class Api;
class Clock;
class SessionLog;
class SessionState;

/// The figures of the accounting dashboard for the selected company and range. A reload sends
/// the seven report and list requests side by side and applies all their results together, or
/// none of them with the first failure's text. Only the newest reload applies: an older one
/// that ends after a company switch or a range change is dropped.
class AccountingDashboardViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using LanguageIsGerman = std::function<bool()>;

    AccountingDashboardViewModel(Api &api, SessionState &session, const Clock &clock, SessionLog &log,
                                 LanguageIsGerman german, QObject *parent = nullptr);

    /// Reads the selected company; a company other than the last one schedules a reload after
    /// the current event. Runs once at construction and on every session change.
    void companyMaybeChanged();
    /// Stores the preset and reloads at once.
    void setPreset(DashboardRangePreset preset);
    QCoro::Task<> reload();
    /// `reload` started from a click or a timer, failures logged.
    void reloadLater();

    std::pair<QDate, QDate> effectiveRange() const;

    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    /// Whether the figures below are the selected company's, read by a reload that succeeded.
    /// Until then they are placeholders (zero) that must not be shown as amounts.
    bool hasFigures() const;
    DashboardRangePreset preset() const { return _preset; }
    double revenue() const { return _profitLoss.revenue; }
    double expense() const { return _profitLoss.expense; }
    double netProfit() const { return _profitLoss.netProfit; }
    const QList<Json> &plRows() const { return _profitLoss.rows; }
    double cashIn() const { return _cashFlow.inflow; }
    double cashOut() const { return _cashFlow.outflow; }
    double cashNet() const { return _cashFlow.net; }
    const QList<DashboardCashFlowPoint> &cashPoints() const { return _cashFlow.points; }
    const DashboardAging &receivables() const { return _receivables; }
    const DashboardAging &payables() const { return _payables; }
    const QList<DashboardCashAccount> &cashAccounts() const { return _cashAccounts; }
    int openReconciliations() const { return _openReconciliations; }
    const std::optional<DashboardVatSnapshot> &vat() const { return _vat; }

private:
    Api &_api;
    SessionState &_session;
    const Clock &_clock;
    SessionLog &_log;
    LanguageIsGerman _german;
    LoadGeneration _generation;

    bool _loading = false;
    std::optional<QString> _error;
    DashboardRangePreset _preset = DashboardRangePreset::last30Days;
    std::optional<QString> _lastCompanyId;
    DashboardProfitLoss _profitLoss;
    DashboardCashFlow _cashFlow;
    DashboardAging _receivables;
    DashboardAging _payables;
    QList<DashboardCashAccount> _cashAccounts;
    int _openReconciliations = 0;
    std::optional<DashboardVatSnapshot> _vat;
    std::optional<QString> _figuresCompanyId;
};

} // namespace palvero
