#pragma once

#include "api/accounting/ledger/ledger_list_api.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <utility>

namespace palvero {

class AccountingUi;
class Api;
class SessionLog;
class SessionState;

/// What one ledger list page is: its endpoints, which changes it offers, its layout and language.
struct LedgerListParams {
    enum class Layout {
        /// Heading, show-inactive, new button; a thin bar while busy over the (disabled) table.
        compact,
        /// The compact layout without its heading (a tab of a page).
        compactWithoutHeading,
        /// Heading, show-inactive, Refresh and Add; an error card; a spinner in the table's place;
        /// the table on a card of `minimumTableWidth` that scrolls sideways.
        framed,
    };

    LedgerListEndpoints endpoints;
    bool setActive = true;
    bool setDefault = false;
    Layout layout = Layout::compact;
    int minimumTableWidth = 0;
    /// English only, or German and English by the active localisation.
    RecordLanguage language;
    /// The dialog or deletion question opens before the selected company is read (it is read
    /// once it has been answered).
    bool asksBeforeCompanyCheck = false;
    /// A list loaded before the records on every load, its filter always on (the rates a tax
    /// code names). Both replies are awaited before either is checked; both lists or neither
    /// change.
    std::optional<LedgerListEndpoints> companion = std::nullopt;
    /// The filter flag when the page opens.
    bool showInactiveAtStart = false;
    /// The no-company text when it is one language only; none: the language's own.
    std::optional<QString> noCompanyText = std::nullopt;
};

/**
 * The state of a ledger list page without its widgets: busy flag, error text, show-inactive
 * flag and the records as the JSON objects received, in the server's order.
 *
 * Only status 200 counts as success; a failure becomes the error text and keeps the records.
 * A change that succeeds waits for its reload before it ends; the records change only through
 * loads, so an active switch shows the stored value until the reload brings the new one. The
 * selected company is read when an operation starts. Of overlapping loads only the newest
 * applies, and nothing applies once the state is gone.
 */
class LedgerListState final : public ChangeNotifier {
    Q_OBJECT
public:
    /// The page's dialog: the record being edited (none for a new one) in, the record written by
    /// its model writer out, or none when cancelled or dismissed.
    using RecordDialog = std::function<QCoro::Task<std::optional<Json>>(std::optional<Json> existing)>;

    LedgerListState(SessionState &session, Api &api, SessionLog &log, LedgerListParams params,
                    QObject *parent = nullptr);
    ~LedgerListState() override;

    const LedgerListParams &params() const { return _params; }
    const RecordLanguage &language() const { return _params.language; }

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    bool showInactive() const { return _showInactive; }
    const QList<Json> &records() const { return _records; }
    /// Whether a company with an id is selected now.
    bool hasCompany() const { return companyId().has_value(); }
    /// The companion list's records (empty without one).
    const QList<Json> &companionRecords() const { return _companionRecords; }

    /// The first load, started without waiting (the page calls it once its state exists).
    void start();
    QCoro::Task<> reload();
    /// Stores the flag and starts a load without waiting.
    void setShowInactive(bool value);
    QCoro::Task<> createOrUpdate(std::optional<Json> existing, RecordDialog dialog);
    QCoro::Task<> setActive(Json record, bool active);
    QCoro::Task<> setDefault(Json record);
    /// Asks `ui` (title, question, "Delete"/"Cancel" in the page's language) before deleting.
    QCoro::Task<> remove(Json record, AccountingUi &ui, QString title, QString question);

    /// A page's own step on a record (POST ".../<operation>" with the id and `extra`), run as a
    /// change: busy until its reload has finished. Records without an id are left alone.
    QCoro::Task<> recordStep(Json record, QString operation, Json extra);
    /// POST ".../<operation>" with {"company_id", then the keys of `extra`}, run as a change.
    QCoro::Task<> post(QString operation, Json extra);
    /// A page's own check that stops an operation before it sends: the error text, and nothing
    /// else, changes.
    void showError(const QString &message);

    /// The record's id as sent: a text as it is, any other value's JSON text, empty for none.
    static QString idOf(const Json &record);

Q_SIGNALS:
    /// Around replacing the records (a model resets between the two).
    void recordsAboutToReset();
    void recordsReset();

private:
    std::optional<QString> companyId() const;
    void setRecords(QList<Json> records, QList<Json> companionRecords = {});
    /// The companion's reply and then the records' reply, both checked once both came.
    QCoro::Task<std::pair<ApiReply, ApiReply>> loadBoth(QString companyId);
    /// Sets the busy flag and clears the error text as a change begins.
    void beginChange();
    /// Awaits the change begun; when it succeeds, reloads before it ends.
    QCoro::Task<> runChange(QCoro::Task<ApiReply> request);

    SessionState &_session;
    SessionLog &_log;
    LedgerListParams _params;
    LedgerListApi _api;

    bool _busy = false;
    std::optional<QString> _error;
    bool _showInactive = false;
    QList<Json> _records;
    QList<Json> _companionRecords;
    std::optional<LedgerListApi> _companionApi;
    int _loadGeneration = 0;
};

} // namespace palvero
