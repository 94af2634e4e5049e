/*
 * Loads a list in batches and keeps its search, sort, status filter, cursor and error in step with
 * the rows a subclass stores. Changes to the query end in reload(), scrolling near the end asks
 * for the next batch, and both run through loadBatch(). Each reset raises _resetGeneration, and a
 * reply that comes back under an older number is discarded without touching any state. Rows change
 * only between the paired signals, so that an attached model can follow. Nothing reacts to a
 * company change until start() has been called.
 */
#include "viewmodels/accounting/invoices/cursor_list_controller.h"

#include "api/accounting/accounting_request.h"
#include "global/session_state.h"
#include "mervane_shared/json_text.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

// The later initializers read _options because the parameter has been moved from; this needs
// _options to stay declared before them in the class.
CursorListController::CursorListController(SessionState &session, const Clock &clock, SessionLog &log, Fetch fetch,
                                           Options options, QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _log(log),
      _fetch(std::move(fetch)),
      _options(std::move(options)),
      _debounce(clock.createTimer()),
      _sortField(_options.sortField),
      _sortDirection(_options.sortDirection),
      _sortColumn(_options.sortColumn),
      _ascending(_options.sortDirection == u"asc"),
      _selected(_options.allStatuses)
{
    // The session signals other changes too, so the company is compared with that of the latest
    // load.
    connect(&_session, &ChangeNotifier::changed, this, [this] {
        if (_started && _session.selectedCompanyId() != _loadedCompany)
            reload();
    });
}

CursorListController::~CursorListController() = default;

void CursorListController::start()
{
    if (_started)
        return;
    _started = true;
    reload();
}

void CursorListController::setSearchText(const QString &text)
{
    if (text == _search)
        return;
    _search = text;
    _debounce->start(_options.debounce, [this] { reload(); });
}

void CursorListController::reload()
{
    // A reload for another reason already carries the current search text, so the waiting timer
    // would only load the same thing again.
    _debounce->cancel();
    startLoad(true);
}

void CursorListController::setSort(const QString &field, bool ascending)
{
    _sortField = field;
    _sortDirection = ascending ? QStringLiteral("asc") : QStringLiteral("desc");
    reload();
}

void CursorListController::sortByColumn(int column)
{
    const QString field = column >= 0 && column < _options.sortFields.size() ? _options.sortFields.at(column) : QString();
    if (field.isEmpty())
        return;
    // With column 2 sorted descending, a click on 2 turns it ascending, while a click on 3 sorts
    // that one ascending.
    const bool ascending = column == _sortColumn ? !_ascending : true;
    _sortColumn = column;
    _ascending = ascending;
    setSort(field, ascending);
}

void CursorListController::resetQuery()
{
    _debounce->cancel();
    _search.clear();
    _selected = _options.allStatuses;
    _sortField = _options.sortField;
    _sortDirection = _options.sortDirection;
    _sortColumn = _options.sortColumn;
    _ascending = _options.sortDirection == u"asc";
}

void CursorListController::setStatusSelected(const QString &status, bool selected)
{
    // Removing first keeps a status from appearing twice; selecting one again moves it to the end.
    _selected.removeAll(status);
    if (selected)
        _selected.append(status);
    reload();
}

bool CursorListController::allStatusesSelected() const
{
    for (const QString &status : _options.allStatuses) {
        if (!_selected.contains(status))
            return false;
    }
    return true;
}

void CursorListController::toggleAllStatuses()
{
    _selected = allStatusesSelected() ? QStringList() : _options.allStatuses;
    reload();
}

void CursorListController::onScrolled(int value, int maximum)
{
    // Without a cursor there is no further batch, and the loading flags keep one cursor from being
    // fetched twice.
    if (_loading || _loadingMore || !_cursor)
        return;
    // With a maximum of 1000 this starts at 750; a maximum of 250 or less qualifies at any
    // position from 0 on.
    if (value >= maximum - kEndZone)
        startLoad(false);
}

QueryEncoder::Params CursorListController::query(const QString &companyId, bool nextBatch) const
{
    QueryEncoder::Params params{{QStringLiteral("company_id"), companyId},
                                {QStringLiteral("limit"), kBatchSize},
                                {QStringLiteral("sort_by"), _sortField},
                                {QStringLiteral("sort_dir"), _sortDirection}};
    const QString q = _search.trimmed();
    if (!q.isEmpty())
        params.append({QStringLiteral("q"), q});
    if (nextBatch && _cursor)
        params.append({QStringLiteral("cursor"), *_cursor});
    // A full selection is sent as no filter at all; a partial one is joined in the order of
    // selection.
    if (!_selected.isEmpty() && !allStatusesSelected())
        params.append({QStringLiteral("status"), _selected.join(u',')});
    return params;
}

void CursorListController::startLoad(bool reset)
{
    fireAndForget(loadBatch(reset), _log, QStringLiteral("List load"));
}

void CursorListController::emptyRows()
{
    Q_EMIT rowsAboutToReset();
    clearRows();
    Q_EMIT rowsReset();
}

void CursorListController::showEmpty(bool noCompany)
{
    // Whatever still runs belongs to a state the list has left.
    ++_resetGeneration;
    emptyRows();
    _cursor.reset();
    // Outdated loads return without clearing these flags, so it has to happen here.
    _loading = false;
    _loadingMore = false;
    _noCompany = noCompany;
    _error = noCompany ? std::optional(QStringLiteral("No company selected")) : std::nullopt;
    notifyListeners();
}

QCoro::Task<> CursorListController::loadBatch(bool reset)
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    _loadedCompany = company ? std::optional(*company) : std::nullopt;
    if (!company) {
        showEmpty(true);
        co_return;
    }
    // query() leaves out an empty selection, which would ask for an unfiltered list, so no request
    // is sent.
    if (_selected.isEmpty()) {
        showEmpty(false);
        co_return;
    }
    if (reset) {
        ++_resetGeneration;
        _loading = true;
        _loadingMore = false;
        _cursor.reset();
        emptyRows();
    } else {
        _loadingMore = true;
    }
    _error.reset();
    _noCompany = false;
    notifyListeners();

    // A next batch shares the number of its reset. If a reset under 4 is still running when
    // another raises it to 5, the reply to 4 is dropped.
    const int generation = _resetGeneration;
    const QueryEncoder::Params params = query(*company, !reset);
    Mounted mounted(this);
    std::exception_ptr failure;
    std::optional<ApiReply> reply;
    try {
        auto request = _fetch(params);
        reply = co_await expectStatus(std::move(request));
    } catch (...) { // shown in place of the table below
        failure = std::current_exception();
    }
    // The guard is tested first, since reading _resetGeneration needs a living object.
    if (!mounted || generation != _resetGeneration)
        co_return;
    if (!failure) {
        try {
            Json body = reply->decodedJson();
            if (!body.is_object())
                body = Json::object();
            const int first = rowCount();
            const int added = readRows(body);
            const auto next = body.find("next_cursor");
            // A missing, non-text or blank next_cursor leaves none, which ends the paging.
            _cursor.reset();
            if (next != body.end() && next->is_string()) {
                const QString text = QString::fromStdString(next->get<std::string>()).trimmed();
                if (!text.isEmpty())
                    _cursor = text;
            }
            // An empty batch has no row range to announce, though its cursor still counts.
            if (added > 0) {
                Q_EMIT rowsAboutToAppend(first, added);
                commitRows();
                Q_EMIT rowsAppended(first, added);
            }
        } catch (...) { // a body the list cannot read is its error text
            failure = std::current_exception();
        }
    }
    // A next batch whose request failed keeps the rows and the cursor, so more scrolling tries it
    // again.
    if (failure)
        _error = accountingFailureText(failure);
    _loading = false;
    _loadingMore = false;
    notifyListeners();
}

} // namespace palvero
