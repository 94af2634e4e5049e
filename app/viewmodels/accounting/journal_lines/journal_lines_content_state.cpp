/*
 * Loads the journals and the filtered booked lines of the selected company and keeps them for
 * listening views. A journal, export or date choice is stored and announced first, and the lines
 * load that follows builds its request from the stored filter. After an await, code that goes on
 * to use members first checks that the object still exists. A lines load also checks its
 * generation, so an older reply cannot replace a newer one. Replacing journals or lines is
 * bracketed by the two reset signals, because a table model builds its cells from both.
 */
#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"

#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include <exception>

namespace palvero {

using mervane_shared::AccountingJournal;

DesktopJournalLinesContentState::DesktopJournalLinesContentState(SessionState &session, Api &api, const Clock &clock,
                                                                 QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _entriesApi(api),
      _journalsApi(api, journalsEndpoints()),
      _clock(clock)
{
}

DesktopJournalLinesContentState::~DesktopJournalLinesContentState() = default;

std::optional<QString> DesktopJournalLinesContentState::companyId() const
{
    return selectedCompanyIdOf(_session);
}

void DesktopJournalLinesContentState::setBusy(bool busy, bool clearError)
{
    // Listeners hear nothing when nothing would change; a standing error still lets the call
    // through when it is to be cleared, even if the busy flag already matches.
    if (_busy == busy && (!clearError || !_error))
        return;
    _busy = busy;
    if (clearError)
        _error.reset();
    notifyListeners();
}

QString DesktopJournalLinesContentState::journalLabelOf(const Json &journalId) const
{
    if (journalId.is_null())
        return journalLabel(_journals, std::nullopt);
    return journalLabel(_journals, mervane_shared::textForm(journalId));
}

QString DesktopJournalLinesContentState::entryIdOf(const Json &line)
{
    const auto it = line.find("entry_id");
    if (it == line.end())
        return {};
    return mervane_shared::textForm(*it);
}

QCoro::Task<> DesktopJournalLinesContentState::init()
{
    Mounted self(this);
    setBusy(true, true);
    // Without a company the journals are skipped and reloadLines() below reports the missing
    // selection.
    if (const std::optional<QString> company = companyId()) {
        std::exception_ptr failure;
        QList<AccountingJournal> journals;
        try {
            auto request = _journalsApi.list(*company, true);
            const ApiReply reply = co_await std::move(request);
            for (const Json &object : decodeRecordList(reply, QStringLiteral("journals"))) {
                if (std::optional<AccountingJournal> journal = AccountingJournal::fromJson(object))
                    journals.append(std::move(*journal));
            }
        } catch (...) { // shown as the page's error text below; the lines are not asked for
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            _error = accountingFailureText(failure);
            // A lines load started while the journals were on their way owns the busy flag; it
            // stays set until that load ends.
            if (!_linesLoading)
                _busy = false;
            notifyListeners();
            co_return;
        }
        Q_EMIT rowsAboutToReset();
        _journals = std::move(journals);
        Q_EMIT rowsReset();
        notifyListeners();
    }
    auto lines = reloadLines();
    co_await std::move(lines);
    // While this load was awaited a newer one may have started, and that one clears the flag
    // itself.
    if (self && !_linesLoading)
        setBusy(false);
}

QCoro::Task<> DesktopJournalLinesContentState::reloadLines()
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company) {
        // A load still on its way would clear the busy flag: it no longer will.
        _linesGeneration.invalidate();
        if (_linesLoading)
            _busy = false;
        _linesLoading = false;
        _error = QStringLiteral("No company selected");
        Q_EMIT rowsAboutToReset();
        _lines.clear();
        Q_EMIT rowsReset();
        notifyListeners();
        co_return;
    }
    // A new generation makes earlier loads stale: with loads 1 and 2 under way, only load 2 passes
    // the check after the await, whichever reply comes first.
    const int generation = _linesGeneration.begin();
    _linesLoading = true;
    setBusy(true, true);
    std::exception_ptr failure;
    QList<Json> lines;
    try {
        auto request = expectStatus(listJournalLines(_api, *company, _filter));
        const ApiReply reply = co_await std::move(request);
        lines = decodeRecordList(reply, QStringLiteral("lines"));
    } catch (...) { // shown as the page's error text below
        failure = std::current_exception();
    }
    // A superseded load leaves the busy flag, the loading flag and the error alone, since they now
    // belong to the newer load.
    if (!self || !_linesGeneration.isCurrent(generation))
        co_return;
    _linesLoading = false;
    // After a failure the previous lines stay listed beside the error text.
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        Q_EMIT rowsAboutToReset();
        _lines = std::move(lines);
        Q_EMIT rowsReset();
    }
    _busy = false;
    notifyListeners();
}

QCoro::Task<> DesktopJournalLinesContentState::chooseJournal(std::optional<QString> journalId)
{
    // This is no coroutine: the filter is changed before reloadLines() starts, and the caller gets
    // that load's own task to await.
    _filter.journalId = std::move(journalId);
    notifyListeners();
    return reloadLines();
}

QCoro::Task<> DesktopJournalLinesContentState::setIncludeExported(bool include)
{
    _filter.includeExported = include;
    notifyListeners();
    return reloadLines();
}

QCoro::Task<> DesktopJournalLinesContentState::pickFromDate(JournalLinesDatePicker picker)
{
    return pickDate(true, std::move(picker));
}

QCoro::Task<> DesktopJournalLinesContentState::pickToDate(JournalLinesDatePicker picker)
{
    return pickDate(false, std::move(picker));
}

QCoro::Task<> DesktopJournalLinesContentState::pickDate(bool from, JournalLinesDatePicker picker)
{
    Mounted self(this);
    const std::optional<QDate> current = from ? _filter.fromDate : _filter.toDate;
    // The picker starts on the stored day, or on today while that end of the range is open.
    auto picking = picker(current.value_or(_clock.today()));
    const std::optional<QDate> picked = co_await std::move(picking);
    // A cancelled picker changes neither filter nor lines, so no load follows.
    if (!self || !picked)
        co_return;
    (from ? _filter.fromDate : _filter.toDate) = *picked;
    notifyListeners();
    auto loading = reloadLines();
    co_await std::move(loading);
}

QCoro::Task<> DesktopJournalLinesContentState::clearDates()
{
    _filter.fromDate.reset();
    _filter.toDate.reset();
    notifyListeners();
    return reloadLines();
}

QCoro::Task<> DesktopJournalLinesContentState::showEntry(QString entryId, AccountingUi &ui, JournalEntryViewer viewer)
{
    Mounted self(this);
    std::optional<EntryWithLines> fetched;
    std::exception_ptr failure;
    // Without a company nothing is fetched, and the empty result ends in the "Entry not found"
    // message.
    if (const std::optional<QString> company = companyId()) {
        try {
            auto request = expectStatus(_entriesApi.getEntry(*company, entryId));
            const ApiReply reply = co_await std::move(request);
            fetched = entryWithLinesOf(replyJson(reply));
        } catch (...) { // shown as a transient message below
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    // `ui` is a reference used after the await, so it has to outlive the fetch.
    if (failure) {
        ui.snack(QStringLiteral("Failed to load entry: ") + accountingFailureText(failure));
        co_return;
    }
    if (!fetched) {
        ui.snack(QStringLiteral("Entry not found"));
        co_return;
    }
    JournalEntryView view{std::move(*fetched), {}};
    // The journal id is read from the view because `fetched` has already been moved from.
    view.journalLabel = journalLabel(_journals, view.entry.entry.journalId);
    auto showing = viewer(std::move(view));
    co_await std::move(showing);
}

} // namespace palvero
