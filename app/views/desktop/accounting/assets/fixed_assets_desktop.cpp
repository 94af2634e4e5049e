/*
 * Builds the desktop page of the asset register and ties it to a `LedgerListState`, which holds
 * the records and carries out loads and changes. The state's `changed` signal runs `sync`, which
 * copies busy, error and filter onto the widgets. The delegate's signals carry only a row number:
 * `recordAt` turns it into a copy of the record, and a coroutine takes that copy through a dialog,
 * a date picker or a question and back to the state. The button and delegate handlers start these
 * coroutines with `fireAndForget`, so a click returns without waiting.
 */
#include "views/desktop/accounting/assets/fixed_assets_desktop.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "viewmodels/accounting/assets/fixed_assets_table_model.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/assets/fixed_asset_dialog.h"
#include "views/desktop/accounting/assets/fixed_assets_table_delegate.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingFixedAsset;

namespace {

const QString kAssetsPrefix = QStringLiteral("fixedAssets");
constexpr int kAssetRowHeight = 42;

// The language getter keeps a reference to `context` and asks it for the localizations when it is
// called, so the context has to outlive the state built from these params.
LedgerListParams fixedAssetsParams(EngineContext &context)
{
    LedgerListParams params;
    params.endpoints = fixedAssetsEndpoints();
    params.setActive = false;
    params.language = RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    params.asksBeforeCompanyCheck = true;
    return params;
}

// A record that `fromJson` cannot read becomes a default asset instead of stopping the caller. A
// missing record therefore has to be told apart before this call, as the callers here do.
AccountingFixedAsset fixedAssetOf(const Json &record)
{
    return AccountingFixedAsset::fromJson(record).value_or(AccountingFixedAsset{});
}

} // namespace

// Members are initialised in the order the header declares them, so `_ownUi` exists when `_ui`
// takes its pointer. State and model are Qt children of the page and are deleted with it. `_ui`
// owns nothing: an object handed to `setUi` must live as long as the page may use it.
DesktopFixedAssetsContent::DesktopFixedAssetsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _state(new LedgerListState(context.session(), context.api(), context.log(), fixedAssetsParams(context), this)),
      _model(new FixedAssetsTableModel(this)),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopFixedAssetsContent"));
    _model->bind(*_state);

    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Fixed Assets"));
    title->setObjectName(kAssetsPrefix + QStringLiteral("Heading"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    _includeInactive = new QCheckBox(QStringLiteral("Include inactive"));
    _includeInactive->setObjectName(kAssetsPrefix + QStringLiteral("IncludeInactive"));
    header->addWidget(_includeInactive);
    _new = new QPushButton(QStringLiteral("New"));
    setRecordButtonIcon(_new, LineIcon::add);
    _new->setObjectName(kAssetsPrefix + QStringLiteral("NewButton"));
    // A plain button is the theme's raised one.
    header->addWidget(_new);
    _refresh = new QPushButton(QStringLiteral("Refresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    _refresh->setObjectName(kAssetsPrefix + QStringLiteral("RefreshButton"));
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    header->addWidget(_refresh);
    root->addLayout(header);

    _error = new QLabel;
    _error->setObjectName(kAssetsPrefix + QStringLiteral("Error"));
    _error->setWordWrap(true);
    paintAsError(_error);
    _error->hide();
    root->addWidget(_error);

    _body = new QStackedWidget;
    _table = new QTableView;
    _table->setObjectName(kAssetsPrefix + QStringLiteral("Table"));
    _table->setModel(_model);
    // `setItemDelegate` takes no ownership; the delegate is deleted by its parent, the table.
    _delegate = new FixedAssetsTableDelegate(_table);
    _table->setItemDelegate(_delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_table, {}, [this](const QModelIndex &index) { return _delegate->rowActions(index); });
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setMouseTracking(true);
    _table->verticalHeader()->hide();
    // Fixed heights and widths: laying out a long register never measures every cell.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kAssetRowHeight);
    QHeaderView *columns = _table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // A mode for a single column needs that column to exist, so the table must have its model
    // before this line. The name column then takes whatever width the others leave.
    columns->setSectionResizeMode(FixedAssetsTableModel::name, QHeaderView::Stretch);
    columns->resizeSection(FixedAssetsTableModel::assetNo, 100);
    columns->resizeSection(FixedAssetsTableModel::acquired, 100);
    columns->resizeSection(FixedAssetsTableModel::cost, 100);
    columns->resizeSection(FixedAssetsTableModel::life, 80);
    columns->resizeSection(FixedAssetsTableModel::monthly, 100);
    columns->resizeSection(FixedAssetsTableModel::active, 64);
    columns->resizeSection(FixedAssetsTableModel::disposed, 100);
    // Three 30 px buttons plus 24 px make 114 px. `actionRect` starts 6 px in and leaves 4 px
    // between buttons, so the third ends at 6 + 2 * 34 + 30 = 104 px and 10 px stay free. Wider
    // spacing there needs more room here.
    columns->resizeSection(FixedAssetsTableModel::actions, 3 * FixedAssetsTableDelegate::kButtonSize + 24);
    auto *loading = new Spinner;
    loading->setObjectName(kAssetsPrefix + QStringLiteral("Loading"));
    // The order counts: the table becomes page 0 of the stack and the spinner page 1, the numbers
    // `sync` selects by.
    _body->addWidget(_table);
    _body->addWidget(loading);
    root->addWidget(_body, 1);

    connect(_includeInactive, &QCheckBox::toggled, _state, &LedgerListState::setShowInactive);
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("Fixed assets load")); });
    connect(_new, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrEdit(std::nullopt), _context.log(), QStringLiteral("New fixed asset")); });
    connect(_delegate, &FixedAssetsTableDelegate::editRequested, this,
            [this](int row) { fireAndForget(createOrEdit(row), _context.log(), QStringLiteral("Edit fixed asset")); });
    connect(_delegate, &FixedAssetsTableDelegate::disposeRequested, this,
            [this](int row) { fireAndForget(dispose(row), _context.log(), QStringLiteral("Dispose fixed asset")); });
    connect(_delegate, &FixedAssetsTableDelegate::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete fixed asset")); });
    // Connected before `start`, so that a change reported while the state starts is not missed.
    // The direct `sync` gives the widgets the state's present values without waiting for a signal.
    connect(_state, &LedgerListState::changed, this, &DesktopFixedAssetsContent::sync);
    sync();
    _state->start();
}

// Defined here because deleting through `std::unique_ptr<AccountingUi>` needs the complete class,
// which the header only forward declares.
DesktopFixedAssetsContent::~DesktopFixedAssetsContent() = default;

void DesktopFixedAssetsContent::sync()
{
    const bool busy = _state->busy();
    _new->setEnabled(!busy);
    _refresh->setEnabled(!busy);
    _delegate->setControlsEnabled(!busy);
    {
        // `setChecked` emits `toggled` when the value changes, and that signal is connected to
        // `setShowInactive`. The blocker keeps a value that came from the state from being sent
        // back to it as a user's choice.
        const QSignalBlocker blocker(_includeInactive);
        _includeInactive->setChecked(_state->showInactive());
    }
    _error->setVisible(_state->error().has_value());
    _error->setText(_state->error().value_or(QString()));
    _body->setCurrentIndex(busy ? 1 : 0);
    // The delegate's enabled flag is not model data, so changing it causes no repaint by itself.
    // This update makes the action buttons dim or light up with the busy state.
    _table->viewport()->update();
}

std::optional<Json> DesktopFixedAssetsContent::recordAt(int row) const
{
    // The row comes from a view or a caller and may no longer match the list. With 3 records, rows
    // 0 to 2 pass, while -1 and 3 give nothing.
    if (row < 0 || row >= _state->records().size())
        return std::nullopt;
    return _state->records().at(row);
}

// The record is taken by value because a coroutine's reference parameter could dangle once it
// suspends. Without a record the dialog gets an empty optional and registers a new asset.
QCoro::Task<std::optional<Json>> DesktopFixedAssetsContent::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingFixedAsset> asset;
    if (existing)
        asset = fixedAssetOf(*existing);
    auto *dialog = new FixedAssetDialog(std::move(asset), _context.clock().today(), _state->language(), *_ui,
                                        _context.log());
    co_return co_await openLedgerRecordDialog(this, dialog);
}

QCoro::Task<> DesktopFixedAssetsContent::createOrEdit(std::optional<int> row)
{
    std::optional<Json> existing;
    if (row) {
        existing = recordAt(*row);
        // A given row whose record is gone must stop here. Passed on, the empty optional would
        // look the same as the one "New" uses, and an edit would turn into a new asset.
        if (!existing)
            co_return;
    }
    // Kept as a local of the coroutine, so it lives in the frame until `createOrUpdate` has
    // finished with it.
    const LedgerListState::RecordDialog dialog = [this](std::optional<Json> record) {
        return openDialog(std::move(record));
    };
    co_await _state->createOrUpdate(std::move(existing), dialog);
}

QCoro::Task<> DesktopFixedAssetsContent::dispose(int row)
{
    // Copied before the picker opens: if the list reloads meanwhile and the row holds another
    // asset, the disposal still goes to the one that was clicked.
    const std::optional<Json> record = recordAt(row);
    if (!record || LedgerListState::idOf(*record).isEmpty())
        co_return;
    Mounted mounted(this);
    const QDate today = _context.clock().today();
    auto picking = DatePickerDialog::pick(this, today, QDate(2000, 1, 1), QDate(2100, 1, 1), QStringLiteral("OK"),
                                          QStringLiteral("Cancel"));
    const std::optional<QDate> day = co_await std::move(picking);
    // The page may be destroyed while the picker is open, so `mounted` is tested before any member
    // is touched again. An empty `day` means no date was chosen, and nothing is sent.
    if (!mounted || !day)
        co_return;
    const QString operation = QStringLiteral("dispose");
    Json disposal = fixedAssetDisposal(*day);
    co_await _state->recordStep(*record, operation, std::move(disposal));
}

QCoro::Task<> DesktopFixedAssetsContent::remove(int row)
{
    const std::optional<Json> record = recordAt(row);
    if (!record)
        co_return;
    const AccountingFixedAsset asset = fixedAssetOf(*record);
    const QString question =
        QStringLiteral("Delete \"%1 – %2\"?").arg(asset.assetNo, asset.name);
    const QString title = QStringLiteral("Delete fixed asset?");
    co_await _state->remove(*record, *_ui, title, question);
}

} // namespace palvero
