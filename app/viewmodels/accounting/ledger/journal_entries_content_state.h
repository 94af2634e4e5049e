#pragma once

#include "api/accounting/accounting_request.h"
#include "api/accounting/journal_entries_api.h"
#include "api/accounting/ledger/ledger_list_api.h"
#include "mervane_shared/models/accounting_journal.h"
#include "mervane_shared/models/accounting_journal_entry.h"
#include "mervane_shared/models/accounting_ledger_account.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/ledger/journal_entry_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class Clock;
class SessionState;

/**
 * One listed entry, kept small: a company's list holds tens of thousands. What the table shows
 * is read when the list arrives; the rest of the entry stays in the compact JSON text it came
 * in and is read into the whole record only for the entry that is edited or deleted.
 */
struct JournalEntryRow {
    std::optional<QString> id;
    QDate entryDate;
    std::optional<QString> journalId;
    std::optional<QString> description;
    bool exported = false;
    /// The entry's other keys as received.
    QByteArray rest;

    /// Reads the object as `AccountingJournalEntry::fromJson` does.
    static JournalEntryRow fromJson(const Json &object);
    /// The whole record, the same as `AccountingJournalEntry::fromJson` of the object received.
    mervane_shared::AccountingJournalEntry entry() const;
};

/// What the entry dialog holds while it is open: the form as typed and whether its advanced
/// section is open.
struct EntryDialogState {
    EntryForm form;
    bool advancedOpen = false;
};

/// What the page hands the entry dialog when it opens it.
struct EntryDialogInput {
    /// Opened from a row ("Edit journal entry") rather than by "New entry".
    bool editing = false;
    QList<mervane_shared::AccountingJournal> journals;
    QList<mervane_shared::AccountingLedgerAccount> accounts;
    EntryDialogState state;
};

/// Opens the entry dialog; answers what was typed when "Save" passed the checks, none on "Cancel".
using EntryDialogOpener = std::function<QCoro::Task<std::optional<EntryDialogState>>(EntryDialogInput input)>;

/**
 * The journal entries page without its widgets: the entries of the selected company with the
 * active journals and all ledger accounts as lookups, the journal filter, and the edit, save and
 * delete cycle. The list is read beside the event loop. The busy flag covers the first load, the
 * fetch for editing, a save and a delete until their reload ends; a reload after a filter change runs without it, and only the newest
 * entries reply applies. A refused save reopens the dialog on what was typed. Nothing is applied
 * after the state is gone.
 */
class DesktopJournalEntriesContentState final : public ChangeNotifier {
    Q_OBJECT
public:
    DesktopJournalEntriesContentState(SessionState &session, Api &api, const Clock &clock, QObject *parent = nullptr);
    ~DesktopJournalEntriesContentState() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const QList<JournalEntryRow> &rows() const { return _rows; }
    /// The whole entry of a listed row.
    mervane_shared::AccountingJournalEntry entryAt(qsizetype row) const { return _rows.at(row).entry(); }
    const QList<mervane_shared::AccountingJournal> &journals() const { return _journals; }
    const QList<mervane_shared::AccountingLedgerAccount> &accounts() const { return _accounts; }
    const std::optional<QString> &journalFilter() const { return _journalFilter; }

    /// The "Journal" cell of a journal id.
    QString journalLabelOf(const std::optional<QString> &journalId) const;
    /// An exported entry can be neither edited nor deleted.
    static bool isExported(const mervane_shared::AccountingJournalEntry &entry);
    /// Whether a row's "Edit" and "Delete" are enabled.
    bool canChange(const mervane_shared::AccountingJournalEntry &entry) const;

    /// The first load: journals and accounts together, then the entries unless a lookup failed.
    QCoro::Task<> reloadAll();
    QCoro::Task<> reloadEntries();
    /// Sets the filter (none: all journals) and answers its reload, which sets no busy flag.
    QCoro::Task<> chooseJournalFilter(std::optional<QString> journalId);
    /// "New entry" without `existing`, "Edit" with the row's entry: fetch, dialog, save, reload.
    QCoro::Task<> createOrUpdate(std::optional<mervane_shared::AccountingJournalEntry> existing, EntryDialogOpener dialog);
    /// Asks through `ui`, then deletes the entry and reloads the entries.
    QCoro::Task<> remove(mervane_shared::AccountingJournalEntry entry, AccountingUi &ui);

Q_SIGNALS:
    /// Around replacing the entries or the journals that label them (a model resets between).
    void rowsAboutToReset();
    void rowsReset();

private:
    std::optional<QString> companyId() const;
    void setBusy(bool busy, bool clearError = false);
    void setError(std::optional<QString> error);
    void setRows(QList<JournalEntryRow> rows);
    QCoro::Task<QList<mervane_shared::AccountingJournal>> fetchJournals(QString companyId);
    QCoro::Task<QList<mervane_shared::AccountingLedgerAccount>> fetchAccounts(QString companyId);

    SessionState &_session;
    JournalEntriesApi _api;
    LedgerListApi _journalsApi;
    LedgerListApi _accountsApi;
    const Clock &_clock;
    bool _busy = false;
    std::optional<QString> _error;
    QList<JournalEntryRow> _rows;
    QList<mervane_shared::AccountingJournal> _journals;
    QList<mervane_shared::AccountingLedgerAccount> _accounts;
    std::optional<QString> _journalFilter;
    LoadGeneration _entriesGeneration;
};

} // namespace palvero
