/*
 * Loads the journals, ledger accounts and entries of the selected company and lets entries be
 * created, changed and deleted. Entries are held as light rows: a few fields are read out, the
 * others stay serialized in `rest` until entry() rebuilds the full record. A large entries reply
 * is parsed on a worker thread, while members change and signals fire on the page's own thread.
 * Code that uses members after an await first checks that the object still exists. A successful
 * save or delete ends in reloadEntries(), which leaves the busy flag to its caller.
 */
#include "viewmodels/accounting/ledger/journal_entries_content_state.h"

#include "global/session_state.h"
#include "mervane_shared/json_text.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include "mervane_shared/models/json_readers.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>

#include <exception>

namespace palvero {

using mervane_shared::AccountingJournal;
using mervane_shared::AccountingJournalEntry;
using mervane_shared::AccountingLedgerAccount;

namespace journal_entries_state_local {

// Objects that the record type refuses are skipped, so the result can be shorter than the reply's
// list.
template <typename Record>
QList<Record> readList(const ApiReply &reply, const QString &key)
{
    QList<Record> records;
    for (const Json &object : decodeRecordList(reply, key)) {
        if (std::optional<Record> record = Record::fromJson(object))
            records.append(std::move(*record));
    }
    return records;
}

/// The fetched entry with its lines; a body that is not JSON counts as an empty object.
std::optional<EntryWithLines> fetchedEntryOf(const ApiReply &reply)
{
    return entryWithLinesOf(replyJson(reply));
}

QString entryDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

/// The keys a row reads itself; the others stay in its rest.
bool isRowKey(const std::string &key)
{
    // "exported_at" is not among these keys although a row derives its flag from it: the timestamp
    // stays in the rest, and entry() can restore it.
    return key == "id" || key == "entry_date" || key == "journal_id" || key == "description";
}

/// "entry_date" as the record reads it; a plain day is read without the timestamp reader, which
/// costs a time-zone lookup per entry.
QDate entryDateOf(const Json &value)
{
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
        // The length is tested first, which keeps the fixed indexes within the string.
        if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
            digit(5) && digit(6) && digit(8) && digit(9)) {
            // Digits are weighted by position: "2024-03-05" gives 2 * 1000 + 0 * 100 + 2 * 10 + 4
            // = 2024, then 3 and 5.
            const QDate day((text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0'),
                            (text[5] - '0') * 10 + (text[6] - '0'), (text[8] - '0') * 10 + (text[9] - '0'));
            // "2024-02-30" has the right shape but is no calendar day, so it goes on to the
            // general reader below.
            if (day.isValid())
                return day;
        }
    }
    return mervane_shared::readDateOrToday(value);
}

/// The rows of an entries reply, read in place (the reply is not copied), in its order.
QList<JournalEntryRow> readRows(const ApiReply &reply)
{
    const Json &body = reply.decodedJson();
    QList<JournalEntryRow> rows;
    // A body that is no object, like an absent or null "entries", gives an empty list; only an
    // "entries" of another type is an error.
    if (!body.is_object())
        return rows;
    const auto list = body.find("entries");
    if (list == body.end() || list->is_null())
        return rows;
    if (!list->is_array())
        throw AccountingJsonError(QStringLiteral("\"entries\" is not a list"));
    rows.reserve(qsizetype(list->size()));
    // A company has a handful of journals: their ids are shared by the rows, not copied.
    QSet<QString> journals;
    for (const Json &object : *list) {
        if (!object.is_object())
            continue;
        JournalEntryRow row = JournalEntryRow::fromJson(object);
        if (row.journalId) {
            auto known = journals.constFind(*row.journalId);
            if (known == journals.cend())
                known = journals.insert(*row.journalId);
            // QString shares its buffer on assignment, so rows with equal ids end up on the one
            // held by the set and the row's own copy is released.
            row.journalId = *known;
        }
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace journal_entries_state_local

JournalEntryRow JournalEntryRow::fromJson(const Json &object)
{
    using namespace mervane_shared;
    JournalEntryRow row;
    row.id = readText(field(object, "id"));
    row.entryDate = journal_entries_state_local::entryDateOf(field(object, "entry_date"));
    row.journalId = readText(field(object, "journal_id"));
    row.description = readText(field(object, "description"));
    row.exported = readTimestamp(field(object, "exported_at")).has_value();
    Json rest = Json::object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys not read into the row are carried along as they came, so entry() can hand them back
        // to the record reader.
        if (!journal_entries_state_local::isRowKey(it.key()))
            rest.emplace(it.key(), Json(it.value()));
    }
    row.rest = QByteArray::fromStdString(rest.dump());
    return row;
}

AccountingJournalEntry JournalEntryRow::entry() const
{
    // With exceptions switched off, unreadable text gives a discarded value instead of a throw.
    // That is no object, so the empty object below takes its place, as it does for a row whose
    // rest was never filled.
    Json object = Json::parse(rest.constBegin(), rest.constEnd(), nullptr, false);
    if (!object.is_object())
        object = Json::object();
    // An absent value is written as JSON null, which keeps it distinct from empty text.
    const auto text = [](const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(); };
    object["id"] = text(id);
    object["entry_date"] = journal_entries_state_local::entryDateText(entryDate).toStdString();
    object["journal_id"] = text(journalId);
    object["description"] = text(description);
    // Should the record reader refuse the object, the caller gets a default entry and no error.
    return AccountingJournalEntry::fromJson(object).value_or(AccountingJournalEntry());
}

DesktopJournalEntriesContentState::DesktopJournalEntriesContentState(SessionState &session, Api &api, const Clock &clock,
                                                                     QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _journalsApi(api, journalsEndpoints()),
      _accountsApi(api, ledgerAccountsEndpoints()),
      _clock(clock)
{
}

DesktopJournalEntriesContentState::~DesktopJournalEntriesContentState() = default;

std::optional<QString> DesktopJournalEntriesContentState::companyId() const
{
    return selectedCompanyIdOf(_session);
}

QString DesktopJournalEntriesContentState::journalLabelOf(const std::optional<QString> &journalId) const
{
    return journalLabel(_journals, journalId);
}

bool DesktopJournalEntriesContentState::isExported(const AccountingJournalEntry &entry)
{
    return entry.exportedAt.has_value();
}

bool DesktopJournalEntriesContentState::canChange(const AccountingJournalEntry &entry) const
{
    // Exported entries are locked for good, the others only while an operation runs.
    return !_busy && !isExported(entry);
}

void DesktopJournalEntriesContentState::setBusy(bool busy, bool clearError)
{
    // Repeated calls stay silent unless the flag changes or a standing error is to be cleared.
    if (_busy == busy && (!clearError || !_error))
        return;
    _busy = busy;
    if (clearError)
        _error.reset();
    notifyListeners();
}

void DesktopJournalEntriesContentState::setError(std::optional<QString> error)
{
    _error = std::move(error);
    notifyListeners();
}

void DesktopJournalEntriesContentState::setRows(QList<JournalEntryRow> rows)
{
    // Listeners that cache rows must hear the first signal while the old list is still in place
    // and the second once the new one is.
    Q_EMIT rowsAboutToReset();
    _rows = std::move(rows);
    Q_EMIT rowsReset();
    notifyListeners();
}

// The id is taken by value so that it lives in the coroutine's frame for as long as the request
// runs.
QCoro::Task<QList<AccountingJournal>> DesktopJournalEntriesContentState::fetchJournals(QString companyId)
{
    auto request = _journalsApi.list(companyId, false);
    const ApiReply reply = co_await std::move(request);
    co_return journal_entries_state_local::readList<AccountingJournal>(reply, QStringLiteral("journals"));
}

QCoro::Task<QList<AccountingLedgerAccount>> DesktopJournalEntriesContentState::fetchAccounts(QString companyId)
{
    auto request = _accountsApi.list(companyId, true);
    const ApiReply reply = co_await std::move(request);
    co_return journal_entries_state_local::readList<AccountingLedgerAccount>(reply, QStringLiteral("ledger_accounts"));
}

QCoro::Task<> DesktopJournalEntriesContentState::reloadAll()
{
    Mounted self(this);
    setBusy(true, true);
    bool lookupsLoaded = true;
    if (const std::optional<QString> company = companyId()) {
        // Both requests are on their way before either is awaited.
        auto journals = fetchJournals(*company);
        auto accounts = fetchAccounts(*company);
        std::exception_ptr failure;
        std::optional<QList<AccountingJournal>> readJournals;
        std::optional<QList<AccountingLedgerAccount>> readAccounts;
        // Each lookup has its own try block, so a failure of the journals does not keep the
        // accounts from being awaited and used.
        try {
            readJournals = co_await std::move(journals);
        } catch (...) { // kept to be shown once the other lookup has ended too
            failure = std::current_exception();
        }
        try {
            readAccounts = co_await std::move(accounts);
        } catch (...) { // shown unless the journals failed first
            if (!failure)
                failure = std::current_exception();
        }
        if (!self)
            co_return;
        // A lookup that succeeded is kept even when the other failed; the failed one leaves its
        // previous list in place.
        if (readJournals || readAccounts) {
            Q_EMIT rowsAboutToReset();
            if (readJournals)
                _journals = std::move(*readJournals);
            if (readAccounts)
                _accounts = std::move(*readAccounts);
            Q_EMIT rowsReset();
            notifyListeners();
        }
        if (failure) {
            lookupsLoaded = false;
            setError(accountingFailureText(failure));
        }
    }
    // Entries are not requested after a failed lookup, so the lookup's error stays on display.
    // Without a company the flag is still true, and reloadEntries() then clears the rows and sets
    // the error.
    if (lookupsLoaded) {
        auto entries = reloadEntries();
        co_await std::move(entries);
        if (!self)
            co_return;
    }
    // The error is not cleared here, so whatever the load reported remains visible once the page
    // is idle.
    setBusy(false);
}

QCoro::Task<> DesktopJournalEntriesContentState::reloadEntries()
{
    Mounted self(this);
    // The generation starts before the company check, so that a load still on its way cannot
    // refill the rows after they were emptied for a missing company.
    const int generation = _entriesGeneration.begin();
    const std::optional<QString> company = companyId();
    if (!company) {
        // Set without a notification of its own, since setRows() sends one for both changes.
        _error = QStringLiteral("No company selected");
        setRows({});
        co_return;
    }
    struct Read {
        QList<JournalEntryRow> rows;
        std::exception_ptr failure;
    };
    Read read;
    try {
        auto request = expectStatus(_api.listEntries(*company, _journalFilter));
        // Not const, because the reply is moved into the worker's lambda; a const one would be
        // copied.
        ApiReply reply = co_await std::move(request);
        // Tens of thousands of entries are read, and their decoded reply freed, beside the event
        // loop.
        auto reading = QtConcurrent::run([kept = std::move(reply)]() mutable {
            Read result;
            try {
                result.rows = journal_entries_state_local::readRows(kept);
            } catch (...) { // handed back to the page on its own thread
                result.failure = std::current_exception();
            }
            // Freeing the decoded tree takes about as long as reading it: another thread does
            // that while the rows go to the page.
            QThreadPool::globalInstance()->start([dropped = std::move(kept)] {});
            return result;
        });
        read = co_await reading;
    } catch (...) { // shown as the page's error text below
        read.failure = std::current_exception();
    }
    const std::exception_ptr failure = read.failure;
    // Between the first await and this point only locals are used, so one check covers both the
    // request and the parsing.
    if (!self || !_entriesGeneration.isCurrent(generation))
        co_return;
    // A failed load keeps the rows already listed and only shows the error.
    if (failure)
        setError(accountingFailureText(failure));
    else
        setRows(std::move(read.rows));
}

QCoro::Task<> DesktopJournalEntriesContentState::chooseJournalFilter(std::optional<QString> journalId)
{
    _journalFilter = std::move(journalId);
    notifyListeners();
    // The filter is part of the request, so a change needs a new load; the rows in memory are not
    // filtered.
    return reloadEntries();
}

QCoro::Task<> DesktopJournalEntriesContentState::createOrUpdate(std::optional<AccountingJournalEntry> existing,
                                                               EntryDialogOpener dialog)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    // An exported entry is turned away here without a message, before any dialog opens.
    if (!company || (existing && isExported(*existing)))
        co_return;
    AccountingJournalEntry working;
    if (existing)
        working = *existing;
    else
        working.entryDate = _clock.today();
    QList<mervane_shared::AccountingJournalLine> lines;
    // Only an entry with an id has stored lines to fetch; a new one goes straight to the dialog
    // with an empty list.
    if (existing && existing->id && !existing->id->isEmpty()) {
        setBusy(true, true);
        std::exception_ptr failure;
        std::optional<EntryWithLines> fetched;
        try {
            auto request = expectStatus(_api.getEntry(*company, *existing->id));
            const ApiReply reply = co_await std::move(request);
            fetched = journal_entries_state_local::fetchedEntryOf(reply);
        } catch (...) { // shown as the page's error text below
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure || !fetched) {
            // Without the stored lines a save would replace them with blank ones.
            _error = failure ? accountingFailureText(failure) : QStringLiteral("Entry not found");
            _busy = false;
            notifyListeners();
            co_return;
        }
        // The fetched record replaces the one passed in, so the dialog starts from what the server
        // holds now.
        working = std::move(fetched->entry);
        lines = std::move(fetched->lines);
        // The page is idle while the dialog is open; the flag is set again for each save attempt.
        setBusy(false);
    }

    EntryDialogInput input{existing.has_value(), _journals, _accounts, {entryFormFor(working, lines), false}};
    const std::optional<QString> id = existing ? existing->id : std::nullopt;
    // One round is one showing of the dialog. If the first save fails, the error is shown and
    // round two opens on the same typing; the loop ends on a cancelled dialog, a successful save
    // or the end of this object.
    for (;;) {
        auto opening = dialog(input);
        const std::optional<EntryDialogState> typed = co_await std::move(opening);
        if (!self || !typed)
            co_return;
        // The body is built anew in each round from the loaded entry and the latest typing, so a
        // failed attempt leaves nothing behind in `working`.
        const Json body = entrySaveBody(*company, entryToSave(id, working, typed->form));
        setBusy(true, true);
        std::exception_ptr failure;
        try {
            auto request = expectStatus(_api.upsertEntry(body));
            co_await std::move(request);
        } catch (...) { // shown as the page's error text, with the dialog back on the typing
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            // The busy flag stays set from the save through this reload. If the reload fails, its
            // error remains, because the flag is then reset without clearing it.
            auto reloading = reloadEntries();
            co_await std::move(reloading);
            if (self)
                setBusy(false);
            co_return;
        }
        _error = accountingFailureText(failure);
        _busy = false;
        notifyListeners();
        input.state = *typed;
    }
}

// The entry is taken by value because its id and date are needed across the awaits, during which
// the rows it came from may be replaced.
QCoro::Task<> DesktopJournalEntriesContentState::remove(AccountingJournalEntry entry, AccountingUi &ui)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    // Without a company or an id, or for an exported entry, nothing is asked and nothing is sent.
    if (!company || !entry.id || entry.id->isEmpty() || isExported(entry))
        co_return;
    const QString title = QStringLiteral("Delete journal entry?");
    const QString message = QStringLiteral("Delete entry ") + journal_entries_state_local::entryDateText(entry.entryDate) + QStringLiteral("?");
    const QString confirmText = QStringLiteral("Delete");
    const QString cancelText = QStringLiteral("Cancel");
    auto asking = ui.confirm(title, message, confirmText, cancelText);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    // Busy starts only after the confirmation, so a declined question changes no state.
    setBusy(true, true);
    std::exception_ptr failure;
    try {
        auto request = expectStatus(_api.deleteEntry(*company, *entry.id));
        co_await std::move(request);
    } catch (...) { // shown as the page's error text below
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed delete leaves the list as it was; after a successful one the entries are fetched
    // again and the row is not removed locally.
    if (failure) {
        setError(accountingFailureText(failure));
    } else {
        auto reloading = reloadEntries();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    setBusy(false);
}

} // namespace palvero
