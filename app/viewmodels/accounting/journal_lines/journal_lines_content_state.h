#pragma once

#include "api/accounting/accounting_request.h"
#include "api/accounting/journal_entries_api.h"
#include "api/accounting/journal_lines/journal_lines_api.h"
#include "api/accounting/ledger/ledger_list_api.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_journal.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/ledger/journal_entry_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class Clock;
class SessionState;

/// What the read-only entry dialog shows: the entry with its lines and its journal's label.
struct JournalEntryView {
    EntryWithLines entry;
    QString journalLabel;
};

/// Opens the read-only entry dialog and completes when it is closed.
using JournalEntryViewer = std::function<QCoro::Task<>(JournalEntryView view)>;
/// Asks for a day, starting on `initial`; none when cancelled.
using JournalLinesDatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate initial)>;

/**
 * The journal lines browser without its widgets: every journal of the company (inactive ones
 * too) as labels and filter choices, and at most 500 booked lines for the filters, kept as the
 * reply's objects. Each lines load sets the busy flag; when loads overlap (a text field
 * submitted during a load) only the newest applies its reply and clears the flag. Opening a
 * line's entry leaves the busy flag and the error text alone. Nothing is applied after the
 * state is gone.
 */
class DesktopJournalLinesContentState final : public ChangeNotifier {
    Q_OBJECT
public:
    DesktopJournalLinesContentState(SessionState &session, Api &api, const Clock &clock, QObject *parent = nullptr);
    ~DesktopJournalLinesContentState() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const JournalLinesFilter &filter() const { return _filter; }
    const QList<mervane_shared::AccountingJournal> &journals() const { return _journals; }
    const QList<Json> &lines() const { return _lines; }

    /// The three text filters follow what is typed; they take effect with the next load.
    void setAccountNo(const QString &text) { _filter.accountNo = text; }
    void setCostCenter(const QString &text) { _filter.costCenter = text; }
    void setCostUnit(const QString &text) { _filter.costUnit = text; }

    /// The first load: the journals, then the lines unless the journals failed.
    QCoro::Task<> init();
    QCoro::Task<> reloadLines();
    QCoro::Task<> chooseJournal(std::optional<QString> journalId);
    QCoro::Task<> setIncludeExported(bool include);
    /// Asks `picker` for the from (to) date, starting on it or today; a picked day loads.
    QCoro::Task<> pickFromDate(JournalLinesDatePicker picker);
    QCoro::Task<> pickToDate(JournalLinesDatePicker picker);
    QCoro::Task<> clearDates();
    /// Fetches the entry and opens it through `viewer`; "Entry not found" or "Failed to load
    /// entry: …" as a transient message through `ui` otherwise.
    QCoro::Task<> showEntry(QString entryId, AccountingUi &ui, JournalEntryViewer viewer);

    /// The "Journal" cell of a journal id value of a line (any JSON value).
    QString journalLabelOf(const Json &journalId) const;
    /// The line's "entry_id" as text; empty when it has none.
    static QString entryIdOf(const Json &line);

Q_SIGNALS:
    /// Around replacing the lines or the journals that label them (a model resets between).
    void rowsAboutToReset();
    void rowsReset();

private:
    std::optional<QString> companyId() const;
    void setBusy(bool busy, bool clearError = false);
    QCoro::Task<> pickDate(bool from, JournalLinesDatePicker picker);

    SessionState &_session;
    Api &_api;
    JournalEntriesApi _entriesApi;
    LedgerListApi _journalsApi;
    const Clock &_clock;
    bool _busy = false;
    std::optional<QString> _error;
    JournalLinesFilter _filter;
    QList<mervane_shared::AccountingJournal> _journals;
    QList<Json> _lines;
    LoadGeneration _linesGeneration;
    /// Whether the newest lines load is still on its way.
    bool _linesLoading = false;
};

} // namespace palvero
