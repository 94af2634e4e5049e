#include "views/desktop/accounting/ledger/journal_entries_desktop.h"

#include "global/engine_context.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/journal_entries_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/entry_dialog.h"
#include "views/desktop/accounting/records/record_actions_delegate.h"
#include "views/desktop/accounting/records/record_glyphs.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingJournal;

DesktopJournalEntriesContent::DesktopJournalEntriesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopJournalEntriesContent"));
    _state = new DesktopJournalEntriesContentState(context.session(), context.api(), context.clock(), this);
    _model = new JournalEntriesTableModel(*_state, this);
    _dialog = [this](EntryDialogInput input) { return showEntryDialog(this, std::move(input)); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(8);
    auto *header = new QHBoxLayout;
    _heading = new QLabel(QStringLiteral("Journal Entries"));
    _heading->setObjectName(QStringLiteral("journalEntriesHeading"));
    _heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(_heading);
    header->addStretch();
    auto *filterLabel = new QLabel(QStringLiteral("Filter"));
    filterLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    header->addWidget(filterLabel);
    _filter = new QComboBox;
    _filter->setObjectName(QStringLiteral("journalEntriesFilter"));
    _filter->setMinimumWidth(220);
    header->addWidget(_filter);
    _add = new QPushButton(record_glyphs::plus + QStringLiteral("  New entry"));
    _add->setObjectName(QStringLiteral("journalEntriesNewButton"));
    _add->setProperty("styleRole", QStringLiteral("filled"));
    header->addWidget(_add);
    root->addLayout(header);

    _bar = new QProgressBar;
    _bar->setObjectName(QStringLiteral("journalEntriesBusy"));
    _bar->setRange(0, 0);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(2);
    root->addWidget(_bar);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("journalEntriesError"));
    _error->setProperty("styleRole", QStringLiteral("error"));
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(_error);

    _table = new QTableView;
    _table->setObjectName(QStringLiteral("journalEntriesTable"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(RecordActionsDelegate::kButtonSize + 12);
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    QHeaderView *columns = _table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionResizeMode(JournalEntriesTableModel::descriptionColumn, QHeaderView::Stretch);
    columns->resizeSection(JournalEntriesTableModel::dateColumn, 120);
    columns->resizeSection(JournalEntriesTableModel::journalColumn, 220);
    columns->resizeSection(JournalEntriesTableModel::exportedColumn, 100);
    columns->resizeSection(JournalEntriesTableModel::actionsColumn, 2 * RecordActionsDelegate::kButtonSize + 24);
    _delegate = new RecordActionsDelegate(JournalEntriesTableModel::actionsColumn, _table);
    _delegate->setToolTips(QStringLiteral("Edit"), QStringLiteral("Delete"));
    _delegate->setRowEnabledRole(JournalEntriesTableModel::kRowEnabledRole);
    _table->setItemDelegate(_delegate);
    _table->setMouseTracking(true);
    root->addWidget(_table, 1);

    connect(_add, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New journal entry")); });
    connect(_delegate, &RecordActionsDelegate::editClicked, this, [this](const QModelIndex &index) {
        fireAndForget(createOrUpdate(index.row()), _context.log(), QStringLiteral("Edit journal entry"));
    });
    connect(_delegate, &RecordActionsDelegate::deleteClicked, this, [this](const QModelIndex &index) {
        fireAndForget(remove(index.row()), _context.log(), QStringLiteral("Delete journal entry"));
    });
    connect(_filter, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _filter->itemData(index);
        std::optional<QString> journalId;
        if (!id.isNull())
            journalId = id.toString();
        fireAndForget(_state->chooseJournalFilter(std::move(journalId)), _context.log(),
                      QStringLiteral("Filter journal entries"));
    });
    connect(_state, &ChangeNotifier::changed, this, &DesktopJournalEntriesContent::sync);
    sync();
    fireAndForget(_state->reloadAll(), _context.log(), QStringLiteral("Load journal entries"));
}

DesktopJournalEntriesContent::~DesktopJournalEntriesContent() = default;

void DesktopJournalEntriesContent::fillFilter()
{
    const QList<AccountingJournal> &journals = _state->journals();
    if (_filter->count() == 0 || journals.constData() != _filterJournals.constData() ||
        journals.size() != _filterJournals.size()) {
        _filterJournals = journals;
        const QSignalBlocker quiet(_filter);
        _filter->clear();
        _filter->addItem(QStringLiteral("All journals"), QVariant());
        for (const AccountingJournal &journal : journals)
            _filter->addItem(journalChoiceLabel(journal), journal.id.value_or(QString()));
    }
    const std::optional<QString> &chosen = _state->journalFilter();
    _filter->setCurrentIndex(chosen ? _filter->findData(*chosen) : 0);
}

void DesktopJournalEntriesContent::sync()
{
    const bool busy = _state->busy();
    fillFilter();
    _filter->setEnabled(!busy);
    _add->setEnabled(!busy);
    _bar->setVisible(busy);
    const std::optional<QString> &error = _state->error();
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    _delegate->setButtonsEnabled(!busy);
    _table->viewport()->update();
}

QCoro::Task<> DesktopJournalEntriesContent::createOrUpdate(std::optional<int> row)
{
    std::optional<mervane_shared::AccountingJournalEntry> existing;
    if (row) {
        if (*row < 0 || *row >= _state->entries().size())
            co_return;
        existing = _state->entries().at(*row);
    }
    if (_state->busy() || (existing && !_state->canChange(*existing)))
        co_return;
    auto running = _state->createOrUpdate(std::move(existing), _dialog);
    co_await std::move(running);
}

QCoro::Task<> DesktopJournalEntriesContent::remove(int row)
{
    if (row < 0 || row >= _state->entries().size())
        co_return;
    const mervane_shared::AccountingJournalEntry entry = _state->entries().at(row);
    if (!_state->canChange(entry))
        co_return;
    auto running = _state->remove(entry, *_ui);
    co_await std::move(running);
}

} // namespace palvero
