/*
 * Builds a two-pane page: payment batches on the left, the items of the selected batch on the
 * right, with fixed English texts. A `RecordPageController` holds batches, items, accounts and the
 * selection. Its reset signals rebuild the rows of one table, and its `changed` signal runs
 * `sync`, which updates buttons, pages, tick marks and the header's check box. Adding, editing and
 * deleting run as coroutines that take a table row, where -1 stands for a new record. The selected
 * batch is also the ticked one, so the check boxes show the selection and hold no state of their
 * own.
 */
#include "views/desktop/accounting/banking/desktop_sepa_batches_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/clock.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/banking/banking_table_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/banking_page_parts.h"
#include "views/desktop/accounting/banking/check_header_view.h"
#include "views/desktop/accounting/banking/sepa_dialogs.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingSepaBatch;
using mervane_shared::AccountingSepaBatchItem;
using mervane_shared::PaymentAccount;
using Action = RowActionsDelegate::Action;

namespace sepa_page_local {

// Adapts the typed dialog to the Json result the controller's dialog type asks for; a dialog that
// yields nothing stays an empty result. The task is taken by value, so this coroutine owns it
// while it waits.
QCoro::Task<std::optional<Json>> batchAsJson(QCoro::Task<std::optional<AccountingSepaBatch>> opening)
{
    const std::optional<AccountingSepaBatch> batch = co_await std::move(opening);
    if (!batch)
        co_return std::nullopt;
    co_return batch->toJson();
}

// The same adapter for items, whose dialog yields another type.
QCoro::Task<std::optional<Json>> itemAsJson(QCoro::Task<std::optional<AccountingSepaBatchItem>> opening)
{
    const std::optional<AccountingSepaBatchItem> item = co_await std::move(opening);
    if (!item)
        co_return std::nullopt;
    co_return item->toJson();
}

// Wraps a text that does not change in the function form the table model takes for its titles.
// Only the pointer is captured, so the argument has to be a string literal or live as long as the
// model.
std::function<QString()> fixed(const char *text)
{
    return [text] { return QString::fromUtf8(text); };
}

// The label has no parent until the caller puts it into a layout, which hands it to the page.
QLabel *largeTitle(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setProperty("styleRole", QStringLiteral("titleLarge"));
    return label;
}

} // namespace sepa_page_local

// The controller is made first in the body because the delegates' callbacks read it. The header
// with the check box already exists by then, as the batches table takes it when it is built.
DesktopSepaBatchesContent::DesktopSepaBatchesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _refresh(new QPushButton(QStringLiteral("Refresh"))),
      _add(new QPushButton(QStringLiteral("Add batch"))),
      _errorCard(new RecordErrorCard),
      _left(new QStackedWidget),
      _right(new QStackedWidget),
      _spinner(new Spinner),
      _checkHeader(new CheckHeaderView),
      _selectHint(new QLabel(QStringLiteral("Select a batch to see items"))),
      _itemsPanel(new QWidget),
      _addItem(new QPushButton(QStringLiteral("Add item"))),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    using namespace sepa_page_local;
    setObjectName(QStringLiteral("DesktopSepaBatchesContent"));
    _controller = new RecordPageController(context.session(), context.api(), context.log(),
                                           sepaBatchPageParams(RecordLanguage({}, true)), this);
    // The titles must keep the order in which `sepaBatchCells` fills a row; the item titles below
    // depend on `sepaItemCells` in the same way.
    _batchRows = new BankingTableModel({fixed("Type"), fixed("Status"), fixed("Execution date"), fixed("Account"),
                                        fixed("Message ID"), fixed("Actions")},
                                       true, this);
    _itemRows = new BankingTableModel({fixed("Amount"), fixed("Currency"), fixed("Payment ID"), fixed("Customer ID"),
                                       fixed("Counterparty"), fixed("End-to-end ID"), fixed("Status"), fixed("Actions")},
                                      false, this);

    _refresh->setObjectName(QStringLiteral("sepaBatchesRefreshButton"));
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    setBankingButtonIcon(_refresh, LineIcon::refresh, false);
    setBankingButtonIcon(_add, LineIcon::add, true);
    setBankingButtonIcon(_addItem, LineIcon::add, true);
    _add->setObjectName(QStringLiteral("sepaBatchesAddButton"));
    _errorCard->setObjectName(QStringLiteral("sepaBatchesErrorCard"));
    _spinner->setObjectName(QStringLiteral("sepaBatchesLoading"));
    _selectHint->setObjectName(QStringLiteral("sepaBatchesSelectHint"));
    _selectHint->setAlignment(Qt::AlignCenter);
    _addItem->setObjectName(QStringLiteral("sepaBatchesAddItemButton"));

    // Asked anew by the delegates at each use, so the row buttons go dead during loading without a
    // separate update.
    const auto enabled = [this] { return !_controller->loading(); };
    // The row is ignored: each batch and each item offers both actions, whatever its status.
    const auto editAndDelete = [](int) { return QList{Action::edit, Action::remove}; };
    _batchActions = new RowActionsDelegate(_batchRows->actionsColumn(), editAndDelete, enabled, this);
    _itemActions = new RowActionsDelegate(_itemRows->actionsColumn(), editAndDelete, enabled, this);
    for (RowActionsDelegate *actions : {_batchActions, _itemActions}) {
        actions->setToolTip(Action::edit, QStringLiteral("Edit"));
        actions->setToolTip(Action::remove, QStringLiteral("Delete"));
    }
    _batchesTable = bankingTable(QStringLiteral("sepaBatchesTable"), _batchRows, _batchActions, _checkHeader);
    _itemsTable = bankingTable(QStringLiteral("sepaBatchItemsTable"), _itemRows, _itemActions);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_batchesTable, {}, [this](const QModelIndex &index) { return _batchActions->rowActions(index); });
    new ItemViewRowActions(_itemsTable, {}, [this](const QModelIndex &index) { return _itemActions->rowActions(index); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("SEPA / Payment Batches"));
    title->setObjectName(QStringLiteral("sepaBatchesTitle"));
    // Works on a copy, since a label takes a font only through `setFont`. The size is relative to
    // the label's own: 10 points become 15.
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    title->setFont(headline);
    header->addWidget(title, 1);
    header->addWidget(_refresh);
    header->addSpacing(8);
    header->addWidget(_add);
    root->addLayout(header);
    root->addWidget(_errorCard);
    // Index 0 in both stacks is what shows during loading, the spinner here and an empty page on
    // the right. `sync` selects it by number, so the order of these calls matters.
    _left->addWidget(bankingCentred(_spinner));
    _left->addWidget(_batchesTable);
    _right->addWidget(new QWidget);
    _right->addWidget(_selectHint);
    auto *panel = new QVBoxLayout(_itemsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    auto *panelHeader = new QHBoxLayout;
    panelHeader->addWidget(largeTitle(QStringLiteral("sepaBatchItemsTitle"), QStringLiteral("Items")), 1);
    panelHeader->addWidget(_addItem);
    panel->addLayout(panelHeader);
    panel->addWidget(_itemsTable, 1);
    _right->addWidget(_itemsPanel);
    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(_left, 1);
    body->addWidget(bankingDivider());
    body->addWidget(_right, 1);
    root->addLayout(body, 1);

    // The default dialogs, replaceable because they are kept as members. The clock is read when
    // the batch dialog opens, not when the page is built.
    _batchDialog = [this](std::optional<AccountingSepaBatch> existing, QList<PaymentAccount> accounts) {
        return showSepaBatchDialog(this, std::move(existing), std::move(accounts), _context.clock().now());
    };
    _itemDialog = [this](std::optional<AccountingSepaBatchItem> existing, QString batchId) {
        return showSepaItemDialog(this, std::move(existing), std::move(batchId));
    };
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Payment batches load")); });
    // -1 lies outside every list, so the coroutine finds no existing record and opens the dialog
    // for a new one. The button for items does the same.
    connect(_add, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdateBatch(-1), _context.log(), QStringLiteral("Add payment batch")); });
    connect(_addItem, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdateItem(-1), _context.log(), QStringLiteral("Add payment batch item")); });
    // The delegates offer just edit and remove, so the else branch means remove. A third action
    // would need its own branch here and in the item handler.
    connect(_batchActions, &RowActionsDelegate::clicked, this, [this](Action action, int row) {
        if (action == Action::edit)
            fireAndForget(createOrUpdateBatch(row), _context.log(), QStringLiteral("Edit payment batch"));
        else
            fireAndForget(deleteBatch(row), _context.log(), QStringLiteral("Delete payment batch"));
    });
    connect(_itemActions, &RowActionsDelegate::clicked, this, [this](Action action, int row) {
        if (action == Action::edit)
            fireAndForget(createOrUpdateItem(row), _context.log(), QStringLiteral("Edit payment batch item"));
        else
            fireAndForget(deleteItem(row), _context.log(), QStringLiteral("Delete payment batch item"));
    });
    // The whole actions column is left to the delegate: a click there, even beside a button, does
    // not change the selection.
    connect(_batchesTable, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() != _batchRows->actionsColumn())
            selectRow(index.row());
    });
    connect(_checkHeader, &CheckHeaderView::toggled, this, &DesktopSepaBatchesContent::selectAllRows);
    // The rows are rebuilt only when a list is reset; loading, errors and selection arrive through
    // `changed` and leave the cells as they are.
    connect(_controller, &RecordPageController::recordsReset, this, &DesktopSepaBatchesContent::rebuildBatches);
    connect(_controller, &RecordPageController::detailsReset, this, &DesktopSepaBatchesContent::rebuildItems);
    connect(_controller, &ChangeNotifier::changed, this, &DesktopSepaBatchesContent::sync);
    // Sets the first state of buttons, pages and header box, before the controller has sent any
    // signal.
    sync();
}

// Defined in the source file, where the type behind the owned UI pointer is complete and can be
// deleted.
DesktopSepaBatchesContent::~DesktopSepaBatchesContent() = default;

// Follows the real visibility: Qt sends show and hide events also when a parent widget is shown or
// hidden.
void DesktopSepaBatchesContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _controller->setShown(true);
}

void DesktopSepaBatchesContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

// Keeps the order of the records, so that a table row can serve as an index into them. The
// selected row goes in together with the cells, so the new rows carry their tick from the start.
void DesktopSepaBatchesContent::rebuildBatches()
{
    QList<QStringList> rows;
    rows.reserve(_controller->records().size());
    for (const Json &batch : _controller->records())
        rows.append(sepaBatchCells(batch, _accountNames));
    _batchRows->setRows(std::move(rows), selectedRow());
}

// Items also keep the list's order, on which editing and deleting by row rely. They have no ticked
// row to pass on.
void DesktopSepaBatchesContent::rebuildItems()
{
    QList<QStringList> rows;
    rows.reserve(_controller->details().size());
    for (const Json &item : _controller->details())
        rows.append(sepaItemCells(item));
    _itemRows->setRows(std::move(rows));
}

// Searches by id because the controller stores no row, and a reload may move the batch. The result
// is -1 both when nothing is selected and when the selected batch is not in the list.
int DesktopSepaBatchesContent::selectedRow() const
{
    const std::optional<QString> &selected = _controller->selectedId();
    if (!selected)
        return -1;
    const QList<Json> &batches = _controller->records();
    for (int row = 0; row < batches.size(); ++row) {
        if (RecordPageController::idOf(batches.at(row)) == *selected)
            return row;
    }
    return -1;
}

// Runs at each change of the controller and writes the whole state again, so it does not matter
// what changed or how many changes came before it.
void DesktopSepaBatchesContent::sync()
{
    const QList<Json> &accounts = _controller->lookup(0);
    // A cheap test for a new account list, comparing the shared data pointer and the size instead
    // of the contents. The stored copy keeps the old data alive, so a new list cannot appear at
    // the same address, and a change in place would first detach to another one.
    if (accounts.constData() != _indexedAccounts.constData() || accounts.size() != _indexedAccounts.size()) {
        _indexedAccounts = accounts;
        _accountNames.rebuild(accounts);
        // The batch rows show account names, so batches that arrived before their accounts get
        // their names filled in here.
        rebuildBatches();
    }
    const bool loading = _controller->loading();
    _refresh->setEnabled(!loading);
    _add->setEnabled(!loading);
    _addItem->setEnabled(!loading);
    _errorCard->setVisible(_controller->error().has_value());
    _errorCard->setMessage(_controller->error().value_or(QString()));

    // Looked up after the possible rebuild above, so the tick, the header box and the marked row
    // all use one and the same row.
    const int row = selectedRow();
    _batchRows->setCheckedRow(row);
    const int rows = _batchRows->rowCount();
    // At most one batch is ticked, so the box is full only if that batch is the sole row. One row
    // that is selected gives checked, row 2 of 5 gives partially checked, and an empty table or no
    // selection gives unchecked.
    _checkHeader->setCheckState(rows > 0 && row >= 0 ? (rows == 1 ? Qt::Checked : Qt::PartiallyChecked) : Qt::Unchecked);
    // Marking through the selection model emits no `clicked`, so this does not run `selectRow`
    // again.
    QItemSelectionModel *selection = _batchesTable->selectionModel();
    if (row < 0)
        selection->clearSelection();
    else
        selection->select(_batchRows->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (loading) {
        _left->setCurrentIndex(0);
        _right->setCurrentIndex(0);
    } else {
        _left->setCurrentWidget(_batchesTable);
        // Decided by the selected id, not by the row: the items panel stays even when the batch is
        // not among the rows.
        _right->setCurrentWidget(_controller->selectedId() ? _itemsPanel : static_cast<QWidget *>(_selectHint));
    }
    // The enabled state of the painted buttons reaches the delegates through a callback that the
    // views do not watch, so both viewports are told to repaint.
    _batchesTable->viewport()->update();
    _itemsTable->viewport()->update();
}

// Hands the id to the controller and leaves the display to `sync`. The range check covers a row
// that the list no longer has.
void DesktopSepaBatchesContent::selectRow(int row)
{
    if (row < 0 || row >= _controller->records().size())
        return;
    _controller->select(RecordPageController::idOf(_controller->records().at(row)));
}

void DesktopSepaBatchesContent::selectAllRows()
{
    // The ids are collected before the first `select`, because `selected` refers to the
    // controller's live value and would shift the comparison midway. With A, B and C and B
    // selected, the calls are for A and C. Without a selection each id differs from the empty
    // optional, so all are taken; if the single batch is already selected, nothing happens.
    QList<QString> pending;
    const std::optional<QString> &selected = _controller->selectedId();
    for (const Json &batch : _controller->records()) {
        const QString id = RecordPageController::idOf(batch);
        if (id != selected)
            pending.append(id);
    }
    for (const QString &id : std::as_const(pending))
        _controller->select(id);
}

QCoro::Task<> DesktopSepaBatchesContent::createOrUpdateBatch(int row)
{
    using namespace sepa_page_local;
    // Stays empty for -1 or a row past the end, and an empty value asks for a new batch.
    std::optional<Json> existing;
    if (row >= 0 && row < _controller->records().size())
        existing = _controller->records().at(row);
    // A list taken at the start for the dialog to choose from; accounts that cannot be read are
    // left out.
    QList<PaymentAccount> accounts;
    for (const Json &account : _controller->lookup(0)) {
        if (std::optional<PaymentAccount> read = PaymentAccount::fromJson(account))
            accounts.append(std::move(*read));
    }
    // Opener and accounts are copied into the callback, so it does not depend on this function's
    // locals or on the member being replaced later.
    const BatchDialogOpener open = _batchDialog;
    RecordPageController::RecordDialog dialog = [open, accounts](std::optional<Json> record) {
        std::optional<AccountingSepaBatch> batch = record ? AccountingSepaBatch::fromJson(*record) : std::nullopt;
        return batchAsJson(open(std::move(batch), accounts));
    };
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopSepaBatchesContent::deleteBatch(int row)
{
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // A copy, not a reference: the controller's list may be replaced while the question is open,
    // and the record asked about must remain the one removed.
    const Json record = _controller->records().at(row);
    const QString question = QStringLiteral("Delete batch ") + RecordPageController::idOf(record) + QStringLiteral("?");
    auto removing = _controller->remove(record, *_ui, QStringLiteral("Delete batch?"), question);
    co_await std::move(removing);
}

QCoro::Task<> DesktopSepaBatchesContent::createOrUpdateItem(int row)
{
    using namespace sepa_page_local;
    std::optional<Json> existing;
    if (row >= 0 && row < _controller->details().size())
        existing = _controller->details().at(row);
    // Fixed before the dialog opens, so the item goes with the batch selected at that moment even
    // if the selection moves while the dialog is up.
    const QString batchId = _controller->selectedId().value_or(QString());
    const ItemDialogOpener open = _itemDialog;
    // Converts the record to the typed item for the dialog and the answer back to Json, with the
    // opener and batch id held by value.
    RecordPageController::RecordDialog dialog = [open, batchId](std::optional<Json> record) {
        std::optional<AccountingSepaBatchItem> item = record ? AccountingSepaBatchItem::fromJson(*record) : std::nullopt;
        return itemAsJson(open(std::move(item), batchId));
    };
    auto sending = _controller->createOrUpdateDetail(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopSepaBatchesContent::deleteItem(int row)
{
    if (row < 0 || row >= _controller->details().size())
        co_return;
    // Copied for the same reason as in `deleteBatch`: the row is read once, before the wait, and
    // the question and the removal concern the same item.
    const Json record = _controller->details().at(row);
    const QString question = QStringLiteral("Delete item ") + RecordPageController::idOf(record) + QStringLiteral("?");
    auto removing = _controller->removeDetail(record, *_ui, QStringLiteral("Delete batch item?"), question);
    co_await std::move(removing);
}

} // namespace palvero
