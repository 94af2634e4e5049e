#pragma once

#include "api/accounting/accounting_request.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "viewmodels/accounting/reports/report_params.h"
#include "viewmodels/accounting/reports/report_rows.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class Api;
class Clock;
class SessionState;
/// Asks for a day, starting on `initial`; none when cancelled or dismissed.
using ReportDatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate initial)>;

/**
 * One report page without its widgets: its dates (from and to, or the reference day), the
 * account filter, the busy flag, the error text, the rows of the reply in its order (as their
 * cells read, `ReportRows`), and the totals in the order of the params' chips. A reply is read
 * into rows beside the event loop, and its decoded body is freed there as well.
 *
 * A failure keeps the rows and totals of the last success, also beside other dates. Of
 * overlapping loads (the account filter submitted during a load) only the
 * newest applies its reply and clears the busy flag; nothing applies once the state is gone.
 */
class ReportPageState final : public ChangeNotifier {
    Q_OBJECT
public:
    enum class DateSlot { from, to, asOf };

    ReportPageState(SessionState &session, Api &api, const Clock &clock, RecordLanguage language, ReportParams params,
                    QObject *parent = nullptr);
    ~ReportPageState() override;

    const ReportParams &params() const { return _params; }
    const RecordLanguage &language() const { return _language; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const ReportRows &rows() const { return _rows; }
    const QList<double> &totals() const { return _totals; }
    std::optional<QDate> date(DateSlot slot) const;
    const QString &accountFilter() const { return _accountFilter; }

    /// A date chip's value: the day as the reports write it, "—" for none.
    QString dateText(DateSlot slot) const;
    /// A metric chip's value: the total of the last successful load with two decimals.
    QString totalText(int index) const;
    /// The chip's label, ": " and `totalText`.
    QString metricText(int index) const;

    /// Follows what is typed; it takes effect with the next load.
    void setAccountFilter(const QString &text) { _accountFilter = text; }

    QCoro::Task<> reload();
    /// Asks `picker` for the slot's day, starting on it (or today); a picked day is stored and
    /// loaded.
    QCoro::Task<> pick(DateSlot slot, ReportDatePicker picker);

Q_SIGNALS:
    /// Around replacing the rows (a model resets between the two).
    void rowsAboutToReset();
    void rowsReset();

private:
    struct Dates {
        std::optional<QDate> from;
        std::optional<QDate> to;
        QDate asOf;
    };
    struct Loaded {
        ReportRows rows;
        QList<double> totals;
    };

    Dates shownDates() const;
    static Loaded decode(const ReportParams &params, const ApiReply &reply);
    void replace(Loaded loaded);

    SessionState &_session;
    Api &_api;
    const Clock &_clock;
    RecordLanguage _language;
    ReportParams _params;

    bool _busy = false;
    std::optional<QString> _error;
    ReportRows _rows;
    QList<double> _totals;
    std::optional<QDate> _from;
    std::optional<QDate> _to;
    QDate _asOf;
    QString _accountFilter;
    LoadGeneration _generation;
    /// Whether the newest load is still on its way.
    bool _loading = false;
};

} // namespace palvero
