/*
 * Runs the requests behind an accounting record page and holds what they fill: records, lookups,
 * selection, details, one error text and a count of running operations. Requests note the company
 * and the epoch before they wait, and afterwards change state only if the controller still exists
 * and the epoch is the same. Loads also take a generation number, so of two overlapping loads of
 * one kind the later one counts. The first showing loads the lookups and then the list, and a
 * successful change ends in a fresh load of the list or of the details.
 */
#include "viewmodels/accounting/records/record_page_controller.h"

#include "api/accounting/accounting_request.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

RecordPageController::RecordPageController(SessionState &session, Api &api, SessionLog &log, RecordPageParams params,
                                           QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _log(log), _params(std::move(params))
{
    // Gives each configured lookup an empty list from the start, so its index is valid before
    // anything has loaded.
    _lookups.resize(_params.lookups.size());
    connect(&_session, &ChangeNotifier::changed, this, &RecordPageController::onSessionChanged);
}

RecordPageController::~RecordPageController() = default;

const QList<Json> &RecordPageController::lookup(int index) const
{
    return _lookups.at(index);
}

QString RecordPageController::idOf(const Json &record)
{
    const auto id = record.find("id");
    if (id == record.end() || id->is_null())
        return {};
    // Ids are compared and sent as text whichever JSON type they arrive in: the string " 7 " and
    // the number 7 both become "7".
    return id->is_string() ? QString::fromStdString(id->get<std::string>()).trimmed()
                           : QString::fromStdString(id->dump());
}

std::optional<Json> RecordPageController::selectedRecord() const
{
    if (!_selectedId)
        return std::nullopt;
    // Searched anew on each call and returned as a copy, so the result outlives a replacement of
    // the list. A selected id that is not in the list gives none.
    for (const Json &record : _records) {
        if (idOf(record) == *_selectedId)
            return record;
    }
    return std::nullopt;
}

std::optional<QString> RecordPageController::companyId() const
{
    return selectedCompanyIdOf(_session);
}

void RecordPageController::setRecords(QList<Json> records)
{
    Q_EMIT recordsAboutToReset();
    _records = std::move(records);
    Q_EMIT recordsReset();
}

void RecordPageController::setDetails(QList<Json> details)
{
    Q_EMIT detailsAboutToReset();
    _details = std::move(details);
    Q_EMIT detailsReset();
}

void RecordPageController::onSessionChanged()
{
    // No company is no other company: nothing is sent without one, and what was loaded stays
    // until a load or another company replaces it.
    const std::optional<QString> company = companyId();
    // Until a load has bound a company there is nothing to drop. Going from company A to none and
    // back to A keeps everything, while A, none, B clears it, because the binding survives the
    // gap. Session changes that leave the company alone end here too.
    if (!_boundCompany || !company || company == _boundCompany)
        return;
    // Rows, ids and replies of the old company must not meet the new company's id in a request.
    ++_epoch;
    _boundCompany.reset();
    // Operations of the old epoch return without lowering the count, so it must be zeroed here, or
    // loading() would stay true for good.
    _running = 0;
    _error.reset();
    _selectedId.reset();
    setRecords({});
    setDetails({});
    for (QList<Json> &list : _lookups)
        list.clear();
    _needsBootstrap = true;
    notifyListeners();
    // A page already on screen starts over at once; a hidden one keeps the flag set and loads at
    // its next showing.
    if (_shown)
        setShown(true);
}

void RecordPageController::setShown(bool shown)
{
    _shown = shown;
    if (!shown || !_needsBootstrap)
        return;
    // Cleared before the load starts, so hiding and showing the page during the load does not
    // start a second one.
    _needsBootstrap = false;
    fireAndForget(bootstrap(), _log, QStringLiteral("Record page load"));
}

QCoro::Task<> RecordPageController::bootstrap()
{
    Mounted mounted(this);
    co_await loadLookups();
    // Failed lookups do not throw out of loadLookups, so the list is loaded in that case as well.
    // The check comes first because reload() uses members right away.
    if (mounted)
        co_await reload();
}

QCoro::Task<> RecordPageController::reload()
{
    const std::optional<QString> company = companyId();
    if (!company) {
        setRecords({});
        if (_params.detail && !_params.noCompanyKeepsSelection) {
            _selectedId.reset();
            // A detail reply still on its way now fails the generation check in reloadDetails()
            // and cannot refill the emptied list.
            ++_detailGeneration;
            setDetails({});
        }
        _error = _params.language.noCompany();
        notifyListeners();
        co_return;
    }
    _boundCompany = company;
    const int epoch = _epoch;
    const int generation = ++_listGeneration;
    ++_running;
    _error.reset();
    notifyListeners();

    QueryEncoder::Params query{{QStringLiteral("company_id"), *company}};
    if (_params.listQuery)
        query.append(_params.listQuery());
    const QString path = QueryEncoder::withQuery(_params.endpoints.listPath, query);
    Mounted mounted(this);
    std::exception_ptr failure;
    QList<Json> rows;
    std::optional<ApiReply> reply;
    try {
        auto request = _api.get(path);
        reply = co_await expectStatus(std::move(request));
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // The parameters die with the page: read them only once it is known to be alive.
    if (!mounted || epoch != _epoch)
        co_return;
    if (reply) {
        // Decoding, the record check and the narrowing share one error path: a throw from one of
        // them becomes the page's error, and the records loaded earlier stay.
        try {
            rows = decodeRecordList(*reply, _params.endpoints.listKey, _params.checkRecord);
            if (_params.keepRecords)
                rows = _params.keepRecords(std::move(rows));
        } catch (...) { // becomes the page's error text below
            failure = std::current_exception();
        }
    }
    // If load 2 starts while load 1 is waiting, the generation is 2, so load 1 applies neither its
    // rows nor its error, whichever reply comes first. It still lowers the running count below,
    // since it raised it.
    if (generation == _listGeneration) {
        if (failure) {
            _error = accountingFailureText(failure);
        } else {
            setRecords(std::move(rows));
            if (_params.detail) {
                // A selection survives a reload only while its record is in the new list;
                // otherwise the id would point at nothing.
                if (_selectedId && !selectedRecord())
                    _selectedId.reset();
                if (_selectedId) {
                    // Awaited while this load still counts as running, so loading() stays true
                    // until the details are in too.
                    co_await reloadDetails();
                    if (!mounted || epoch != _epoch)
                        co_return;
                } else {
                    setDetails({});
                }
            }
        }
    }
    --_running;
    notifyListeners();
}

// Lookups touch neither the running count nor the error text, so their progress and failures do
// not show in loading() or error().
QCoro::Task<> RecordPageController::loadLookups()
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    _boundCompany = company;
    const int epoch = _epoch;
    const int generation = ++_lookupGeneration;
    Mounted mounted(this);
    for (int i = 0; i < _params.lookups.size(); ++i) {
        const RecordLookupEndpoint &lookup = _params.lookups.at(i);
        QueryEncoder::Params query{{QStringLiteral("company_id"), *company}};
        query.append(lookup.query);
        const QString path = QueryEncoder::withQuery(lookup.listPath, query);
        // Copied because the key is used right after the wait, before the check that the page is
        // alive; the reference into the parameters could be dangling by then.
        const QString key = lookup.listKey;
        std::optional<QList<Json>> rows;
        bool failed = false;
        try {
            auto request = _api.get(path);
            const ApiReply reply = co_await expectStatus(std::move(request));
            rows = decodeRecordList(reply, key);
        } catch (const AccountingRequestError &) { // no reply or another status: the list stays, the next one loads
        } catch (...) { // a lookup that fails keeps its list; cells then show raw ids
            failed = true;
        }
        // The parameters die with the page: read them only once it is known to be alive.
        if (!mounted || epoch != _epoch || generation != _lookupGeneration
            || (failed && _params.lookupFailureStops))
            co_return;
        if (rows)
            _lookups[i] = std::move(*rows);
        // The last list is left to the notice after the loop. With three lookups and the flag set,
        // notices follow lists 0 and 1 here and list 2 below, so none is sent twice.
        if (_params.notifyEachLookup && i + 1 < _params.lookups.size())
            notifyListeners();
    }
    notifyListeners();
}

QCoro::Task<> RecordPageController::createOrUpdate(std::optional<Json> existing, RecordDialog dialog)
{
    const std::optional<QString> company = companyId();
    if (!company || !dialog)
        co_return;
    // Taken before the dialog opens: if the company changes while the user is typing, the epochs
    // differ and the record is not sent under the old company.
    const int epoch = _epoch;
    Mounted mounted(this);
    // Kept in this frame until the task has ended, because a lambda coroutine reaches its captures
    // through the function object it was started from.
    const RecordDialog open = std::move(dialog);
    auto opening = open(existing);
    const std::optional<Json> result = co_await std::move(opening);
    if (!mounted || !result || epoch != _epoch)
        co_return;
    const RecordEndpoints &endpoints = _params.endpoints;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    // An existing record decides three things together: the id in the body, PUT instead of POST,
    // and the update path. The id goes out as text, so a numeric 7 is sent as "7".
    if (existing)
        body[endpoints.idKey.toStdString()] = idOf(*existing).toStdString();
    body[endpoints.recordKey.toStdString()] = *result;
    co_await sendChange(epoch, existing ? HttpVerb::Put : HttpVerb::Post,
                        existing ? endpoints.updatePath : endpoints.createPath, std::move(body));
}

QCoro::Task<> RecordPageController::remove(Json record, AccountingUi &ui, QString title, QString question)
{
    const std::optional<QString> company = companyId();
    const QString id = idOf(record);
    // A record without an id cannot be named in the delete request, so the user is not even asked.
    if (!company || id.isEmpty())
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const RecordLanguage &language = _params.language;
    auto asking = ui.confirm(title, question, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")),
                             language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    const bool yes = co_await std::move(asking);
    if (!mounted || !yes || epoch != _epoch)
        co_return;
    const QString path = QueryEncoder::withQuery(
        _params.endpoints.deletePath, {{QStringLiteral("company_id"), *company}, {_params.endpoints.idKey, id}});
    // The id goes along so that sendChange() can clear the selection if the deleted record was the
    // selected one.
    co_await sendChange(epoch, HttpVerb::Delete, path, Json::object(), id);
}

QCoro::Task<> RecordPageController::directChange(QString path, QString id, Json values)
{
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    body[_params.endpoints.idKey.toStdString()] = id.toStdString();
    // Copied in last, so a value whose key is "company_id" or the id key replaces the one set
    // above.
    for (auto it = values.begin(); it != values.end(); ++it)
        body[it.key()] = it.value();
    // Nothing was awaited before this point, so the current epoch is the one the company was read
    // in.
    co_await sendChange(_epoch, HttpVerb::Post, std::move(path), std::move(body));
}

QCoro::Task<> RecordPageController::sendChange(int epoch, HttpVerb verb, QString path, Json body,
                                               std::optional<QString> removedId)
{
    ++_running;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto request = _api.send(verb, path, std::move(body));
        co_await expectStatus(std::move(request));
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // No lowering of the count on this path: a new epoch has already set it to zero, and a
    // destroyed controller has none.
    if (!mounted || epoch != _epoch)
        co_return;
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        // Cleared ahead of the reload, so the selection and its details go even when the list load
        // that follows fails.
        if (removedId && _selectedId == removedId) {
            _selectedId.reset();
            setDetails({});
        }
        // The reload counts itself on top of this change. Starting from zero the count runs 1, 2,
        // 1, 0, so loading() does not flicker between the change and the new list. A failure of
        // the reload sets the error text itself.
        co_await reload();
        if (!mounted || epoch != _epoch)
            co_return;
    }
    --_running;
    notifyListeners();
}

void RecordPageController::select(std::optional<QString> id)
{
    _selectedId = std::move(id);
    if (_params.selectionClearsError)
        _error.reset();
    // With no id, reloadDetails() returns before it raises the number, so it is raised here to
    // outdate a reply still on its way for the former selection.
    ++_detailGeneration;
    setDetails({});
    notifyListeners();
    fireAndForget(reloadDetails(), _log, QStringLiteral("Record details load"));
}

// Does not count as running by itself: loading() covers it only when a list load or a detail
// change awaits it, not when select() starts it.
QCoro::Task<> RecordPageController::reloadDetails()
{
    if (!_params.detail)
        co_return;
    const std::optional<QString> company = companyId();
    const std::optional<QString> master = _selectedId;
    if (!company || !master)
        co_return;
    const int epoch = _epoch;
    const int generation = ++_detailGeneration;
    const RecordDetailEndpoints &detail = *_params.detail;
    const QString path = QueryEncoder::withQuery(
        detail.listPath, {{QStringLiteral("company_id"), *company}, {detail.masterIdKey, *master}});
    // Copied for use after the wait, when the parameters behind the reference may be gone.
    const QString key = detail.listKey;
    Mounted mounted(this);
    std::exception_ptr failure;
    QList<Json> rows;
    try {
        auto request = _api.get(path);
        const ApiReply reply = co_await expectStatus(std::move(request));
        rows = decodeRecordList(reply, key);
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    // From a generation of 0, selecting record 7 raises it to 1 and its load to 2; selecting
    // record 9 then makes it 3 and 4. The reply for 7 still holds 2 and is dropped, so the rows of
    // 7 cannot appear under 9.
    if (!mounted || epoch != _epoch || generation != _detailGeneration || _selectedId != master)
        co_return;
    // On failure the details are left as they are; after select() that means empty, after a plain
    // reload the former rows.
    if (failure)
        _error = accountingFailureText(failure);
    else
        setDetails(std::move(rows));
    notifyListeners();
}

QCoro::Task<> RecordPageController::createOrUpdateDetail(std::optional<Json> existing, RecordDialog dialog)
{
    const std::optional<QString> company = companyId();
    const std::optional<QString> master = _selectedId;
    // Details hang on a master, so without a selected one with a usable id the dialog is not
    // opened.
    if (!_params.detail || !company || !master || master->isEmpty() || !dialog)
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const RecordDialog open = std::move(dialog);
    auto opening = open(existing);
    const std::optional<Json> result = co_await std::move(opening);
    if (!mounted || !result || epoch != _epoch)
        co_return;
    const RecordDetailEndpoints &detail = *_params.detail;
    Json body = Json::object();
    body["company_id"] = company->toStdString();
    // The master id was taken before the dialog opened, so the change belongs to the record
    // selected then, even if another one is selected by now.
    if (detail.changesNameMaster)
        body[detail.masterIdKey.toStdString()] = master->toStdString();
    if (existing)
        body[detail.idKey.toStdString()] = idOf(*existing).toStdString();
    body[detail.recordKey.toStdString()] = *result;
    co_await sendDetailChange(epoch, existing ? HttpVerb::Put : HttpVerb::Post,
                              existing ? detail.updatePath : detail.createPath, std::move(body));
}

QCoro::Task<> RecordPageController::removeDetail(Json record, AccountingUi &ui, QString title, QString question)
{
    const std::optional<QString> company = companyId();
    const std::optional<QString> master = _selectedId;
    const QString id = idOf(record);
    if (!_params.detail || !company || !master || master->isEmpty() || id.isEmpty())
        co_return;
    const int epoch = _epoch;
    Mounted mounted(this);
    const RecordLanguage &language = _params.language;
    auto asking = ui.confirm(title, question, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")),
                             language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    const bool yes = co_await std::move(asking);
    if (!mounted || !yes || epoch != _epoch)
        co_return;
    const RecordDetailEndpoints &detail = *_params.detail;
    QueryEncoder::Params query{{QStringLiteral("company_id"), *company}};
    // The master id goes between the company and the detail id, and only for endpoints that ask
    // for it; the others find the detail by its own id.
    if (detail.changesNameMaster)
        query.append({detail.masterIdKey, *master});
    query.append({detail.idKey, id});
    const QString path = QueryEncoder::withQuery(detail.deletePath, query);
    co_await sendDetailChange(epoch, HttpVerb::Delete, path, Json::object());
}

QCoro::Task<> RecordPageController::sendDetailChange(int epoch, HttpVerb verb, QString path, Json body)
{
    ++_running;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto request = _api.send(verb, path, std::move(body));
        co_await expectStatus(std::move(request));
    } catch (...) { // becomes the page's error text below
        failure = std::current_exception();
    }
    if (!mounted || epoch != _epoch)
        co_return;
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        // Only the details are read again, for the record selected at this moment; the master list
        // stays as it is. If a newer detail load overtakes this one, it returns without applying
        // its rows, and the count is still lowered below.
        co_await reloadDetails();
        if (!mounted || epoch != _epoch)
            co_return;
    }
    --_running;
    notifyListeners();
}

} // namespace palvero
