#pragma once

#include "api/api_reply.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class Clock;
class OneShotTimer;
class SessionLog;
class SessionState;

/// The loading logic of a server-sorted, server-filtered list paged by cursor (invoices and the
/// other sales documents): query order and encoding, the status filter in insertion order, the
/// search debounce, the next-batch trigger and overlapping loads.
///
/// Loads apply in the order they finish, but only the newest reset counts: a reset that was
/// superseded, and a next batch begun under a superseded reset, are dropped. A change of the
/// selected company starts a reset. Subclasses read the rows out of each reply.
class CursorListController : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{350};
    /// The next batch is fetched when the scroll position comes this close to its end.
    static constexpr int kEndZone = 250;
    static inline const QString kBatchSize = QStringLiteral("50");

    using Fetch = std::function<QCoro::Task<std::optional<ApiReply>>(QueryEncoder::Params)>;

    struct Options {
        /// Every status's wire text, in declaration order.
        QStringList allStatuses;
        QString sortField;
        QString sortDirection = QStringLiteral("desc");
        std::chrono::milliseconds debounce = kSearchDebounce;
        /// The table column `sortField` belongs to.
        int sortColumn = 0;
        /// Each table column's sort field, in column order; empty for a column that does not sort.
        QStringList sortFields = {};
    };

    CursorListController(SessionState &session, const Clock &clock, SessionLog &log, Fetch fetch, Options options,
                         QObject *parent = nullptr);
    ~CursorListController() override;

    /// The first reset load; from then on a change of the selected company reloads.
    void start();
    bool started() const { return _started; }

    /// Every change (re)starts the debounce; its end is a reset load.
    void setSearchText(const QString &text);
    const QString &searchText() const { return _search; }
    void reload();
    void setSort(const QString &field, bool ascending);
    /// A header click on `column`: another column sorts ascending by its field, the sorted one
    /// flips; then a reset load. A column without a field does not sort.
    void sortByColumn(int column);
    const QString &sortField() const { return _sortField; }
    const QString &sortDirection() const { return _sortDirection; }
    int sortColumn() const { return _sortColumn; }
    bool ascending() const { return _ascending; }
    /// Back to no search, every status and the first sort, without a load.
    void resetQuery();

    /// Adds the status at the end of the selection, or removes it; then a reset load.
    void setStatusSelected(const QString &status, bool selected);
    /// Empties the selection when all are selected, else selects all in declaration order.
    void toggleAllStatuses();
    const QStringList &selectedStatuses() const { return _selected; }
    bool allStatusesSelected() const;
    const QStringList &allStatuses() const { return _options.allStatuses; }

    /// The vertical scroll position changed: loads the next batch inside the end zone.
    void onScrolled(int value, int maximum);

    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    const std::optional<QString> &error() const { return _error; }
    /// The error is the missing company (the page words it in its language).
    bool noCompany() const { return _noCompany; }
    const std::optional<QString> &cursor() const { return _cursor; }

    /// The query of a batch, in wire order.
    QueryEncoder::Params query(const QString &companyId, bool nextBatch) const;

Q_SIGNALS:
    /// Around emptying the rows (a model resets between the two).
    void rowsAboutToReset();
    void rowsReset();
    /// Around adding `count` rows from `first` on (a model inserts between the two).
    void rowsAboutToAppend(int first, int count);
    void rowsAppended(int first, int count);

protected:
    SessionState &session() const { return _session; }

    virtual void clearRows() = 0;
    /// Takes the rows of a decoded reply body (an object) aside; answers how many.
    virtual int readRows(Json &body) = 0;
    /// Appends the rows read aside.
    virtual void commitRows() = 0;
    virtual int rowCount() const = 0;

private:
    void startLoad(bool reset);
    QCoro::Task<> loadBatch(bool reset);
    void showEmpty(bool noCompany);
    void emptyRows();

    SessionState &_session;
    SessionLog &_log;
    Fetch _fetch;
    Options _options;
    std::unique_ptr<OneShotTimer> _debounce;
    bool _started = false;
    QString _search;
    QString _sortField;
    QString _sortDirection;
    int _sortColumn = 0;
    bool _ascending = false;
    QStringList _selected;
    bool _loading = false;
    bool _loadingMore = false;
    std::optional<QString> _error;
    bool _noCompany = false;
    std::optional<QString> _cursor;
    /// The company of the latest load, to see a switch.
    std::optional<QString> _loadedCompany;
    int _resetGeneration = 0;
};

} // namespace palvero
