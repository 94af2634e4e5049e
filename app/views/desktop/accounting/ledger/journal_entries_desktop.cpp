/*
 * Shows the journal entries page and joins its widgets to the content state. User actions start
 * coroutines through `fireAndForget`, which call the state; the state answers with `changed`, and
 * `sync` then copies its filter, busy flag and error into the widgets. The table reads its rows
 * through a model built on the same state. Editing and deleting check the row number and whether
 * the entry may be changed before they call the state.
 */
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/journal_entries_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/entry_dialog.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingJournal;

namespace journal_entries_page_local {

LedgerListParams journalEntriesLayoutParams(EngineContext &context)
{
    LedgerListParams params;
    params.layout = LedgerListParams::Layout::compact;
    // The lambda holds `context` by reference and asks for the localizations at each call, so the
    // context must outlive the layout that gets these parameters.
    params.language = RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    return params;
}

} // namespace journal_entries_page_local

// `_ui` starts out pointing at the page's own object, which needs `_ownUi` to be declared before
// it. `setUi` swaps only the pointer; the page does not own the replacement.
DesktopJournalEntriesContent::DesktopJournalEntriesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopJournalEntriesContent"));
    // Created before the model, which is built on a reference to it.
    _state = new DesktopJournalEntriesContentState(context.session(), context.api(), context.clock(), this);
    _model = new JournalEntriesTableModel(*_state, this);
    // The default way to open the dialog, anchored at this page; `setEntryDialog` can replace it
    // before an entry is opened.
    _dialog = [this](EntryDialogInput input) { return showEntryDialog(this, std::move(input)); };

    LedgerListTexts texts{[] { return QStringLiteral("Journal Entries"); }, [] { return QStringLiteral("New entry"); }};
    _layout = new LedgerListLayout(QStringLiteral("journalEntries"),
                                   journal_entries_page_local::journalEntriesLayoutParams(context), std::move(texts));
    // Must come before the column setup below, because the header has no sections to size until
    // the table has a model.
    _layout->setModel(_model);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_layout);

    // The journal filter stands where the list pattern has its show-inactive switch.
    auto *extras = qobject_cast<QHBoxLayout *>(_layout->headerExtras()->layout());
    auto *filterLabel = new QLabel(QStringLiteral("Filter"));
    filterLabel->setObjectName(QStringLiteral("journalEntriesFilterLabel"));
    _filter = new QComboBox;
    _filter->setObjectName(QStringLiteral("journalEntriesFilter"));
    _filter->setMinimumWidth(220);
    extras->addWidget(filterLabel);
    extras->addWidget(_filter);

    // Fixed widths: sizing columns to their contents would measure every row of a long list.
    QHeaderView *columns = table()->horizontalHeader();
    columns->setStretchLastSection(false);
    // Applies to all columns, so it must precede the call for the description column, whose
    // stretch mode it would otherwise overwrite. The description then takes the width the other
    // columns leave.
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionResizeMode(JournalEntriesTableModel::descriptionColumn, QHeaderView::Stretch);
    columns->resizeSection(JournalEntriesTableModel::dateColumn, 120);
    columns->resizeSection(JournalEntriesTableModel::journalColumn, 220);
    columns->resizeSection(JournalEntriesTableModel::exportedColumn, 100);
    columns->resizeSection(JournalEntriesTableModel::actionsColumn, 100);

    connect(_layout, &LedgerListLayout::newRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New journal entry")); });
    connect(_layout, &LedgerListLayout::editRequested, this, [this](int row) {
        fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit journal entry"));
    });
    connect(_layout, &LedgerListLayout::deleteRequested, this, [this](int row) {
        fireAndForget(remove(row), _context.log(), QStringLiteral("Delete journal entry"));
    });
    // `activated` fires only for the user's choice. The index that `fillFilter` sets after each
    // state change therefore does not start another load.
    connect(_filter, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _filter->itemData(index);
        std::optional<QString> journalId;
        // Null data belongs to "All journals" and leaves `journalId` empty, meaning no filter.
        if (!id.isNull())
            journalId = id.toString();
        fireAndForget(_state->chooseJournalFilter(std::move(journalId)), _context.log(),
                      QStringLiteral("Filter journal entries"));
    });
    connect(_state, &ChangeNotifier::changed, this, &DesktopJournalEntriesContent::sync);
    // No change has been signalled yet, so the first fill is done by hand. Loading starts after
    // the connection above, so that its changes reach `sync`.
    sync();
    fireAndForget(_state->reloadAll(), _context.log(), QStringLiteral("Load journal entries"));
}

// Defined here because the header only forward-declares `AccountingUi`, and `std::unique_ptr`
// needs the complete type to delete it.
DesktopJournalEntriesContent::~DesktopJournalEntriesContent() = default;

QTableView *DesktopJournalEntriesContent::table() const
{
    return _layout->table();
}

void DesktopJournalEntriesContent::fillFilter()
{
    const QList<AccountingJournal> &journals = _state->journals();
    // Compares buffer addresses and sizes instead of journals, which keeps frequent calls cheap.
    // `_filterJournals` shares the list's buffer, so that buffer cannot be freed and reused, and a
    // change to the state's list detaches to a new address. The count check covers the first call,
    // when both lists may be empty and "All journals" is still to be added.
    if (_filter->count() == 0 || journals.constData() != _filterJournals.constData() ||
        journals.size() != _filterJournals.size()) {
        _filterJournals = journals;
        // Keeps `clear` and `addItem` from signalling the passing index changes of the refill.
        const QSignalBlocker quiet(_filter);
        _filter->clear();
        _filter->addItem(QStringLiteral("All journals"), QVariant());
        for (const AccountingJournal &journal : journals)
            _filter->addItem(journalChoiceLabel(journal), journal.id.value_or(QString()));
    }
    const std::optional<QString> &chosen = _state->journalFilter();
    // Done on each call, since the filter can change while the journals stay the same. No filter
    // selects index 0; an id missing from the list gives -1 and a blank box.
    _filter->setCurrentIndex(chosen ? _filter->findData(*chosen) : 0);
}

void DesktopJournalEntriesContent::sync()
{
    fillFilter();
    _filter->setEnabled(!_state->busy());
    _layout->setBusy(_state->busy());
    _layout->setError(_state->error());
}

QCoro::Task<> DesktopJournalEntriesContent::createOrUpdate(std::optional<int> row)
{
    std::optional<mervane_shared::AccountingJournalEntry> existing;
    if (row) {
        // The row is checked against the current rows, as they may have changed since the view was
        // drawn.
        if (*row < 0 || *row >= _state->rows().size())
            co_return;
        existing = _state->entryAt(*row);
    }
    // Returns without a message while the state is busy or when the entry may not be changed. A
    // new entry has no `existing` and needs only the first test.
    if (_state->busy() || (existing && !_state->canChange(*existing)))
        co_return;
    auto running = _state->createOrUpdate(std::move(existing), _dialog);
    co_await std::move(running);
}

QCoro::Task<> DesktopJournalEntriesContent::remove(int row)
{
    if (row < 0 || row >= _state->rows().size())
        co_return;
    // A copy kept in the coroutine's frame, so it stays valid across the wait below even if the
    // rows are reloaded meanwhile.
    const mervane_shared::AccountingJournalEntry entry = _state->entryAt(row);
    if (!_state->canChange(entry))
        co_return;
    // `_ui` is dereferenced here, so a pointer given to `setUi` must not be null and must live
    // until the removal ends.
    auto running = _state->remove(entry, *_ui);
    co_await std::move(running);
}

} // namespace palvero
