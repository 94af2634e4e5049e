#pragma once

#include "api/accounting/record_endpoints.h"
#include "api/api.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class SessionLog;
class SessionState;

/// What one accounting record page is, as far as its request cycle goes.
struct RecordPageParams {
    RecordEndpoints endpoints;
    RecordLanguage language;
    /// The list query's keys after "company_id", read at each load (filters, limits).
    std::function<QueryEncoder::Params()> listQuery;
    /// The record type's reader (see `RecordCheck`).
    RecordCheck checkRecord;
    /// Loaded one after the other by `loadLookups`, in this order.
    QList<RecordLookupEndpoint> lookups;
    /// Master-detail pages: the detail list of the selected record.
    std::optional<RecordDetailEndpoints> detail;
    /// Lookups: a failure raised on the way (transport, decoding) ends the whole lookup load
    /// without a change notice, where otherwise only a reply without status 200 is passed over.
    bool lookupFailureStops = false;
    /// Lookups: the page rebuilds after each lookup list, not only after the last.
    bool notifyEachLookup = false;
    /// Selecting a master record also clears the error text.
    bool selectionClearsError = false;
    /// Master-detail pages: a load without a company keeps the selection and its details.
    bool noCompanyKeepsSelection = false;
    /// Narrows a list just read before it is stored (none keeps every record).
    std::function<QList<Json>(QList<Json>)> keepRecords;
};

/**
 * The request cycle every accounting record page shares: the list load, the lookups, create or
 * update through the page's dialog, delete after a confirmation, direct changes, and for
 * master-detail pages the selection and its detail list. Records are kept as the JSON objects
 * received; pages read them with their record type.
 *
 * The loading flag is set while any list load or change runs and clears when the last one has
 * ended; a change that succeeds reloads the list before it ends. Each load kind applies only its
 * newest reply. When the selected company turns into another one (not into none), everything
 * loaded for the old one is dropped (records, selection, details, lookups, replies still on their way) and the page
 * bootstraps again when it is next shown. Nothing is applied after the controller is gone.
 */
class RecordPageController final : public ChangeNotifier {
    Q_OBJECT
public:
    /// The page's record dialog: the record being edited (none for a new one) in, the record to
    /// send out, or none when cancelled.
    using RecordDialog = std::function<QCoro::Task<std::optional<Json>>(std::optional<Json> existing)>;

    RecordPageController(SessionState &session, Api &api, SessionLog &log, RecordPageParams params,
                         QObject *parent = nullptr);
    ~RecordPageController() override;

    const RecordPageParams &params() const { return _params; }
    const RecordLanguage &language() const { return _params.language; }

    bool loading() const { return _running > 0; }
    const std::optional<QString> &error() const { return _error; }
    const QList<Json> &records() const { return _records; }
    /// The lookup list of `params().lookups[index]`.
    const QList<Json> &lookup(int index) const;
    const std::optional<QString> &selectedId() const { return _selectedId; }
    /// The selected record of the current list, if any.
    std::optional<Json> selectedRecord() const;
    const QList<Json> &details() const { return _details; }

    /// The page became visible or hidden. The first showing, and the first after a company
    /// switch, start `bootstrap` (lookups, then the list) without waiting.
    void setShown(bool shown);

    QCoro::Task<> reload();
    QCoro::Task<> loadLookups();
    QCoro::Task<> bootstrap();
    /// Opens `dialog` and sends its record: POST to the create path, PUT with the id to the update path.
    QCoro::Task<> createOrUpdate(std::optional<Json> existing, RecordDialog dialog);
    /// Asks `ui` with the title and question, then DELETE "<delete path>?company_id=…&<id key>=…" with {}.
    QCoro::Task<> remove(Json record, AccountingUi &ui, QString title, QString question);
    /// POST `path` with {"company_id", <id key>: id} and `values` after them.
    QCoro::Task<> directChange(QString path, QString id, Json values = Json::object());

    /// Selects the master record with `id` (none: no selection), empties the details and starts
    /// their load without waiting.
    void select(std::optional<QString> id);
    QCoro::Task<> reloadDetails();
    /// The detail form of `createOrUpdate`: the body carries "company_id", the master's id, for an
    /// edit the detail id, and the record; success reloads the details only.
    QCoro::Task<> createOrUpdateDetail(std::optional<Json> existing, RecordDialog dialog);
    /// The detail form of `remove`: DELETE "<path>?company_id=…&<master id key>=…&<id key>=…" with {}.
    QCoro::Task<> removeDetail(Json record, AccountingUi &ui, QString title, QString question);

    /// The id of a record, trimmed; empty when it has none.
    static QString idOf(const Json &record);

Q_SIGNALS:
    /// Around replacing the records (a model resets between the two).
    void recordsAboutToReset();
    void recordsReset();
    void detailsAboutToReset();
    void detailsReset();

private:
    std::optional<QString> companyId() const;
    void setRecords(QList<Json> records);
    void setDetails(QList<Json> details);
    void onSessionChanged();
    /// Sends one change and, when it succeeds, reloads; `removedId` is the id a delete removes.
    QCoro::Task<> sendChange(int epoch, HttpVerb verb, QString path, Json body, std::optional<QString> removedId = {});
    /// Sends one detail change and, when it succeeds, reloads the details.
    QCoro::Task<> sendDetailChange(int epoch, HttpVerb verb, QString path, Json body);

    SessionState &_session;
    Api &_api;
    SessionLog &_log;
    RecordPageParams _params;

    int _running = 0;
    /// Grows on every company switch: operations of an older epoch apply nothing.
    int _epoch = 0;
    int _listGeneration = 0;
    int _lookupGeneration = 0;
    int _detailGeneration = 0;
    std::optional<QString> _error;
    QList<Json> _records;
    QList<QList<Json>> _lookups;
    std::optional<QString> _selectedId;
    QList<Json> _details;
    /// The company the loaded state belongs to.
    std::optional<QString> _boundCompany;
    bool _shown = false;
    bool _needsBootstrap = true;
};

} // namespace palvero
