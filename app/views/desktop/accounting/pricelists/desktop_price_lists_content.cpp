/*
 * Shows the price lists as tiles beside an items table for the selected list, and passes the
 * user's actions to a RecordPageController. The controller holds the records, the details, the
 * selection, the loading flag and the error; its recordsReset signal rebuilds the tiles and its
 * changed signal runs sync(), which copies that state into the widgets. In the other direction,
 * clicks and menu entries start coroutines that ask the controller for a change, and the widgets
 * follow from its signals. The two edit dialogs are replaceable functions, wrapped so that the
 * controller deals only in JSON and an empty result means cancelled. showEvent() and hideEvent()
 * tell the controller whether the page is on screen.
 */
#include "views/desktop/accounting/pricelists/desktop_price_lists_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/line_icon_button.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/pricelists/price_list_items_model.h"
#include "viewmodels/accounting/pricelists/price_list_page_rules.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/pricelists/price_list_dialog.h"
#include "views/desktop/accounting/pricelists/price_list_item_dialog.h"
#include "views/desktop/accounting/records/record_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

using mervane_shared::AccountingPriceList;
using mervane_shared::AccountingPriceListItem;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;

namespace {

constexpr int kPriceListsPanelWidth = 360;
constexpr int kPriceListsProgressHeight = 2;
// The width the name column must be able to get before the other columns keep their designed
// widths. It is no floor: below that threshold the name shrinks in the same proportion as the
// others.
constexpr int kPriceListNameMinWidth = 180;

// The name column takes what the fixed columns leave, but never less than a readable width: a
// narrow panel scrolls the table sideways rather than squeezing the names away.
// The items table scrolls vertically only: its columns always share the viewport's width. The
// name takes what the others leave; on a narrow page every column but the actions gives way in
// proportion, so the buttons stay in sight.
class PriceListNameColumnFit final : public QObject {
public:
    // Takes the present section sizes as the designed ones, so it must be created after the model
    // is set and the columns have been sized. The table is its parent and owns it.
    explicit PriceListNameColumnFit(QTableView *table) : QObject(table), _table(table)
    {
        QHeaderView *columns = table->horizontalHeader();
        // Starts at 1 because column 0 is the name, whose width is computed and never remembered.
        // Entry i of _designed therefore belongs to column i + 1.
        for (int column = 1; column < columns->count(); ++column)
            _designed.append(columns->sectionSize(column));
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The viewport already has its new size when the event arrives, so fit() can read the
        // width from it directly.
        if (event->type() == QEvent::Resize)
            fit();
        // The event is only observed; returning true would keep the resize from the viewport
        // itself.
        return false;
    }

private:
    // Sets every column from the viewport width. Take designed widths 80, 90, 90, 70 and 190
    // (others = 520) and actions of 100: from 180 + 520 + 100 = 800 pixels on, the columns keep
    // these widths and the name gets the rest. At 450, shared is 350 and wanted is 700, so each of
    // them is halved, 80 becoming 40, and the name is left with 350 - 260 = 90.
    void fit()
    {
        QHeaderView *columns = _table->horizontalHeader();
        // If the model's column count no longer matches the remembered widths, they cannot be
        // assigned to columns, so the sizes stay as they are.
        if (_designed.size() != columns->count() - 1)
            return;
        const int width = _table->viewport()->width();
        const int actions = _designed.last();
        int others = 0;
        for (qsizetype i = 0; i + 1 < _designed.size(); ++i)
            others += _designed[i];
        const bool roomy = width >= kPriceListNameMinWidth + others + actions;
        // What is left once the actions column has its full width. On a viewport narrower than
        // that column this is 0, and all the other columns collapse to nothing.
        const int shared = std::max(0, width - actions);
        const int wanted = kPriceListNameMinWidth + others;
        int used = 0;
        for (qsizetype i = 0; i + 1 < _designed.size(); ++i) {
            // The product is formed in 64 bits so that it cannot overflow int before the division.
            // The division rounds down, so the columns together never exceed their part.
            const int size = roomy ? _designed[i] : int(qint64(_designed[i]) * shared / std::max(1, wanted));
            columns->resizeSection(int(i) + 1, size);
            used += size;
        }
        columns->resizeSection(columns->count() - 1, actions);
        // The name is computed last, from what was really handed out, so it also absorbs the
        // pixels lost to rounding and the columns fill the viewport exactly.
        columns->resizeSection(0, std::max(0, shared - used));
    }

    QTableView *_table;
    // Designed widths of columns 1 and up, the actions column last. They are never overwritten by
    // fit(), so widening the page again restores the original sizes instead of scaling the
    // shrunken ones.
    QList<int> _designed;
};

// A record that cannot be read yields a default list instead of an error, so a tile is still built
// for it and tile rows keep matching record rows.
AccountingPriceList priceListOf(const Json &record)
{
    return AccountingPriceList::fromJson(record).value_or(AccountingPriceList{});
}


QFrame *priceListDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

// Scales relative to the label's current font and returns the label so that the call can sit
// inside addWidget(). A second call on the same label would multiply again: 1.5 twice gives 2.25.
QLabel *priceListHeadline(QLabel *label, qreal scale)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// Adapts a typed dialog to the JSON form the controller works with. A missing dialog counts as
// cancelled, like one closed without a result. The dialog function and the list are taken by
// value, so they live in the coroutine until the user has answered, even if setListDialog()
// replaces the member meanwhile.
QCoro::Task<std::optional<Json>> priceListDialogJson(DesktopPriceListsContent::ListDialog dialog,
                                                     std::optional<AccountingPriceList> list)
{
    if (!dialog)
        co_return std::nullopt;
    auto opening = dialog(std::move(list));
    const std::optional<AccountingPriceList> saved = co_await std::move(opening);
    if (!saved)
        co_return std::nullopt;
    co_return saved->toJson();
}

// The item counterpart of priceListDialogJson(), with the products and units the dialog offers.
// They too are owned by the coroutine, so a reload while the dialog is open does not change the
// choices under it.
QCoro::Task<std::optional<Json>> priceListItemDialogJson(DesktopPriceListsContent::ItemDialog dialog,
                                                         std::optional<AccountingPriceListItem> item,
                                                         QList<AccountingProduct> products, QList<AccountingUnit> units)
{
    if (!dialog)
        co_return std::nullopt;
    auto opening = dialog(std::move(item), std::move(products), std::move(units));
    const std::optional<AccountingPriceListItem> saved = co_await std::move(opening);
    if (!saved)
        co_return std::nullopt;
    co_return saved->toJson();
}

} // namespace

// The initialisers lean on the declaration order in the class: _ui takes its pointer from _ownUi,
// and _tilesLayout is built on _tiles. Widgets created without a parent here get one when they are
// added to a layout below.
DesktopPriceListsContent::DesktopPriceListsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get()),
      _title(new QLabel),
      _inactiveLabel(new QLabel),
      _inactive(new ToggleSwitch),
      _new(new QPushButton),
      _error(new QLabel),
      _progress(new QProgressBar),
      _listsHeading(new QLabel),
      _listsHint(new QLabel),
      _tiles(new QWidget),
      _tilesLayout(new QVBoxLayout(_tiles)),
      _detail(new QStackedWidget),
      _detailHint(new QLabel),
      _detailTitle(new QLabel),
      _detailSubtitle(new QLabel),
      _detailState(new QLabel),
      _detailActive(new ToggleSwitch),
      _addItem(new QPushButton),
      _table(new QTableView)
{
    setObjectName(QStringLiteral("DesktopPriceListsContent"));
    // The language holds a function that fetches the localizations, not a copy of them, so the
    // context must outlive this page.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // The switch state is passed as a function, so whoever calls it reads _includeInactive as it
    // is at that moment. This is why setIncludeInactive() only has to set the field before it
    // reloads.
    _controller = new RecordPageController(context.session(), context.api(), context.log(),
                                           priceListPageParams(language, [this] { return _includeInactive; }), this);
    _items = new PriceListItemsModel(*_controller, language, this);
    _delegate = new RecordActionsDelegate(PriceListItemsModel::kActionsColumn, this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(8);
    auto *header = new QHBoxLayout;
    _title->setObjectName(QStringLiteral("priceListsTitle"));
    header->addWidget(priceListHeadline(_title, 1.5), 1);
    _inactiveLabel->setObjectName(QStringLiteral("priceListsIncludeInactiveLabel"));
    header->addWidget(_inactiveLabel);
    _inactive->setObjectName(QStringLiteral("priceListsIncludeInactive"));
    _inactive->setCheckable(true);
    header->addWidget(_inactive);
    header->addSpacing(12);
    _new->setObjectName(QStringLiteral("priceListsNewButton"));
    _new->setDefault(true);
    setRecordButtonIcon(_new, LineIcon::add);
    header->addWidget(_new);
    root->addLayout(header);
    _error->setObjectName(QStringLiteral("priceListsErrorLine"));
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paintAsError(_error);
    root->addWidget(_error);
    _progress->setObjectName(QStringLiteral("priceListsProgress"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage; sync() only shows or
    // hides it.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(kPriceListsProgressHeight);
    root->addWidget(_progress);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(12);
    auto *lists = new QFrame;
    lists->setObjectName(QStringLiteral("priceListsPanel"));
    lists->setFrameShape(QFrame::StyledPanel);
    lists->setFixedWidth(kPriceListsPanelWidth);
    auto *listsColumn = new QVBoxLayout(lists);
    listsColumn->setContentsMargins(0, 8, 0, 0);
    listsColumn->setSpacing(2);
    _listsHeading->setProperty("styleRole", QStringLiteral("listTileTitle"));
    _listsHeading->setContentsMargins(12, 0, 12, 0);
    listsColumn->addWidget(priceListHeadline(_listsHeading, 1.15));
    _listsHint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _listsHint->setWordWrap(true);
    _listsHint->setContentsMargins(12, 0, 12, 6);
    listsColumn->addWidget(_listsHint);
    listsColumn->addWidget(priceListDivider());
    auto *tileScroll = new QScrollArea;
    tileScroll->setObjectName(QStringLiteral("priceListsTiles"));
    tileScroll->setWidgetResizable(true);
    tileScroll->setFrameShape(QFrame::NoFrame);
    tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tilesLayout->setContentsMargins(4, 4, 4, 4);
    _tilesLayout->setSpacing(2);
    // This stretch keeps the tiles at the top and must stay the last entry of the layout:
    // rebuildTiles() removes everything before it and inserts new tiles ahead of it.
    _tilesLayout->addStretch();
    tileScroll->setWidget(_tiles);
    listsColumn->addWidget(tileScroll, 1);
    panels->addWidget(lists);

    auto *detailFrame = new QFrame;
    detailFrame->setObjectName(QStringLiteral("priceListDetailPanel"));
    detailFrame->setFrameShape(QFrame::StyledPanel);
    auto *detailColumn = new QVBoxLayout(detailFrame);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->addWidget(_detail);
    _detailHint->setObjectName(QStringLiteral("priceListDetailHint"));
    _detailHint->setAlignment(Qt::AlignCenter);
    _detailHint->setWordWrap(true);
    // The hint has to be added first and the page with the header and table second, because sync()
    // switches to the latter by index 1.
    _detail->addWidget(_detailHint);
    auto *selected = new QWidget;
    auto *selectedColumn = new QVBoxLayout(selected);
    selectedColumn->setContentsMargins(0, 8, 0, 0);
    auto *detailHeader = new QHBoxLayout;
    detailHeader->setContentsMargins(12, 0, 12, 0);
    auto *detailTexts = new QVBoxLayout;
    detailTexts->setSpacing(0);
    _detailTitle->setObjectName(QStringLiteral("priceListDetailTitle"));
    _detailTitle->setProperty("styleRole", QStringLiteral("listTileTitle"));
    detailTexts->addWidget(priceListHeadline(_detailTitle, 1.15));
    _detailSubtitle->setObjectName(QStringLiteral("priceListDetailSubtitle"));
    _detailSubtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    detailTexts->addWidget(_detailSubtitle);
    detailHeader->addLayout(detailTexts, 1);
    _detailState->setObjectName(QStringLiteral("priceListDetailState"));
    detailHeader->addWidget(_detailState);
    _detailActive->setObjectName(QStringLiteral("priceListDetailActive"));
    _detailActive->setCheckable(true);
    detailHeader->addWidget(_detailActive);
    detailHeader->addSpacing(12);
    _addItem->setObjectName(QStringLiteral("priceListAddItemButton"));
    _addItem->setDefault(true);
    setRecordButtonIcon(_addItem, LineIcon::add);
    detailHeader->addWidget(_addItem);
    selectedColumn->addLayout(detailHeader);
    selectedColumn->addWidget(priceListDivider());
    _table->setObjectName(QStringLiteral("priceListItemsTable"));
    // The header has no sections until the model is set, so this must come before the column sizes
    // below.
    _table->setModel(_items);
    _table->setItemDelegate(_delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_table, {}, [this](const QModelIndex &index) { return _delegate->rowActions(index); });
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setMouseTracking(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setFrameShape(QFrame::NoFrame);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    // Fixed sizes: a table of thousands of items must not measure every row.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for all rows, 12 pixels more than a painted button so that it has some space
    // around it.
    _table->verticalHeader()->setDefaultSectionSize(RecordActionsDelegate::kButtonSize + 12);
    QHeaderView *columns = _table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->resizeSection(1, 80);
    columns->resizeSection(2, 90);
    columns->resizeSection(3, 90);
    columns->resizeSection(4, 70);
    columns->resizeSection(5, 190);
    // Room for the two painted buttons, edit and delete, plus 24 pixels of spacing.
    columns->resizeSection(PriceListItemsModel::kActionsColumn, 2 * RecordActionsDelegate::kButtonSize + 24);
    // Comes after the last resizeSection(), since it reads the widths set above as the designed
    // ones.
    new PriceListNameColumnFit(_table);
    selectedColumn->addWidget(_table, 1);
    _detail->addWidget(selected);
    panels->addWidget(detailFrame, 1);
    root->addLayout(panels, 1);

    // The default dialogs ask the controller for the language, and the item dialog asks the clock
    // for today, each time they open, so a page left open overnight does not offer yesterday's
    // date.
    _listDialog = [this](std::optional<AccountingPriceList> existing) {
        return PriceListDialog::ask(this, std::move(existing), _controller->language());
    };
    _itemDialog = [this](std::optional<AccountingPriceListItem> existing, QList<AccountingProduct> products,
                         QList<AccountingUnit> units) {
        return PriceListItemDialog::ask(this, std::move(existing), std::move(products), std::move(units),
                                        _controller->language(), _context.clock().today());
    };

    SessionLog &log = context.log();
    // The switches are connected to clicked, which setChecked() does not emit. With toggled,
    // sync() would set off a reload or a change request whenever it updates a switch.
    connect(_inactive, &QAbstractButton::clicked, this, [this](bool checked) { setIncludeInactive(checked); });
    connect(_new, &QPushButton::clicked, this,
            [this, &log] { fireAndForget(createOrUpdateList(std::nullopt), log, QStringLiteral("New price list")); });
    connect(_addItem, &QPushButton::clicked, this,
            [this, &log] { fireAndForget(createOrUpdateItem(std::nullopt), log, QStringLiteral("New price list item")); });
    // The click has already flipped the switch. sync() sets it back to what the record says, so it
    // shows the new state only once the controller has it, and a failed change leaves no wrong
    // position behind.
    connect(_detailActive, &QAbstractButton::clicked, this, [this, &log](bool checked) {
        if (const std::optional<Json> list = _controller->selectedRecord())
            fireAndForget(setActive(*list, checked), log, QStringLiteral("Price list state"));
        sync();
    });
    // The row is looked up in the details as they are at the click, and a click on a row beyond
    // their end is dropped. The record is copied into the task, so later reloads do not affect it.
    connect(_delegate, &RecordActionsDelegate::editClicked, this, [this, &log](const QModelIndex &index) {
        if (index.row() < _controller->details().size())
            fireAndForget(createOrUpdateItem(_controller->details().at(index.row())), log, QStringLiteral("Edit price list item"));
    });
    connect(_delegate, &RecordActionsDelegate::deleteClicked, this, [this, &log](const QModelIndex &index) {
        if (index.row() < _controller->details().size())
            fireAndForget(deleteItem(_controller->details().at(index.row())), log, QStringLiteral("Delete price list item"));
    });
    // A reset needs new tiles, because rows and records may no longer match; other changes need
    // only sync(), which keeps the existing tiles and therefore also an open tile menu.
    connect(_controller, &RecordPageController::recordsReset, this, &DesktopPriceListsContent::rebuildTiles);
    connect(_controller, &ChangeNotifier::changed, this, &DesktopPriceListsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopPriceListsContent::applyTexts);
    // Also does the first build of the tiles and the first sync(), so the controller, the model,
    // the delegate and the stretch in the tile layout must exist by now.
    applyTexts();
}

// Defined here because the header only declares AccountingUi, and the unique_ptr needs the
// complete type to delete it.
DesktopPriceListsContent::~DesktopPriceListsContent() = default;

void DesktopPriceListsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load starts after the first frame, and only while the page still exists.
    QTimer::singleShot(0, this, [this] {
        // The page may have been hidden again before the timer fires. hideEvent() has then already
        // reported false, and a late true would leave the controller treating a hidden page as
        // shown.
        if (isVisible())
            _controller->setShown(true);
    });
}

void DesktopPriceListsContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

// Sets the texts that do not depend on the selection. The tiles are rebuilt because their
// subtitles and menu entries are fixed when they are created, and the sync() at the end of that
// rebuild renews the texts of the detail panel.
void DesktopPriceListsContent::applyTexts()
{
    const RecordLanguage &language = _controller->language();
    _title->setText(_context.localizations().accountingItemTitle(QStringLiteral("priceLists")));
    _inactiveLabel->setText(language.pick(QStringLiteral("Inaktive anzeigen"), QStringLiteral("Include inactive")));
    _new->setText(language.pick(QStringLiteral("Neue Preisliste"), QStringLiteral("New price list")));
    _listsHeading->setText(language.pick(QStringLiteral("Listen"), QStringLiteral("Lists")));
    _listsHint->setText(language.pick(QStringLiteral("Wähle eine Preisliste, um ihre Positionen zu bearbeiten"),
                                      QStringLiteral("Select a price list to edit its items")));
    _detailHint->setText(language.pick(QStringLiteral("Wähle eine Preisliste, um ihre Positionen zu verwalten"),
                                       QStringLiteral("Select a price list to manage its items")));
    _addItem->setText(language.pick(QStringLiteral("Position hinzufügen"), QStringLiteral("Add item")));
    _delegate->setToolTips(language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")),
                           language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    _items->retranslate();
    rebuildTiles();
}

void DesktopPriceListsContent::rebuildTiles()
{
    // Stops at one entry, the stretch. takeAt() hands over the layout item, which is deleted here,
    // while the tile goes through deleteLater() so that one whose own click or menu is still being
    // handled is not destroyed under its handler.
    while (_tilesLayout->count() > 1) {
        QLayoutItem *item = _tilesLayout->takeAt(0);
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const RecordLanguage &language = _controller->language();
    const QList<Json> &records = _controller->records();
    for (int row = 0; row < records.size(); ++row) {
        const AccountingPriceList list = priceListOf(records.at(row));
        auto *tile = new QFrame;
        tile->setObjectName(QStringLiteral("priceListTile_%1").arg(row));
        // The row marks the frame as a tile for eventFilter() and gives its position in records().
        // It holds until the next reset, which builds new tiles.
        tile->setProperty("row", row);
        // sync() finds the selected tile by this id rather than by row, since the controller keeps
        // its selection as an id.
        tile->setProperty("listId", RecordPageController::idOf(records.at(row)));
        tile->setCursor(Qt::PointingHandCursor);
        // A plain frame has no click signal, so eventFilter() turns mouse releases on it into a
        // selection.
        tile->installEventFilter(this);
        auto *layout = new QHBoxLayout(tile);
        layout->setContentsMargins(12, 6, 4, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(list.name);
        title->setObjectName(QStringLiteral("priceListTileTitle_%1").arg(row));
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        texts->addWidget(title);
        auto *subtitle = new QLabel(priceListTileSubtitle(list, language));
        subtitle->setObjectName(QStringLiteral("priceListTileSubtitle_%1").arg(row));
        subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        auto *menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("priceListTileMenu_%1").arg(row));
        setLineIcon(menuButton, LineIcon::moreVertical);
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("priceListTileMenuItems_%1").arg(row));
        // The value is a fixed key that runTileAction() compares, independent of the translated
        // text. Row and value are copied into the connection, because the loop variable is gone
        // when the entry is chosen.
        const auto addEntry = [this, menu, row](const QString &value, const QString &text) {
            QAction *action = menu->addAction(text);
            action->setObjectName(value);
            connect(action, &QAction::triggered, this, [this, row, value] { runTileAction(row, value); });
        };
        addEntry(QStringLiteral("edit"), language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
        addEntry(QStringLiteral("toggle"), list.active ? language.pick(QStringLiteral("Deaktivieren"), QStringLiteral("Deactivate"))
                                                       : language.pick(QStringLiteral("Aktivieren"), QStringLiteral("Activate")));
        addEntry(QStringLiteral("delete"), language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        menuButton->setMenu(menu);
        layout->addWidget(menuButton);
        _tilesLayout->insertWidget(row, tile);
    }
    sync();
}

// Selects a tile when the left button is released inside it; dragging off the tile before letting
// go selects nothing. The event is passed on either way.
bool DesktopPriceListsContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("row").isValid()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *tile = qobject_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && tile && tile->rect().contains(mouse->position().toPoint()))
            selectRow(watched->property("row").toInt());
    }
    return QWidget::eventFilter(watched, event);
}

// The menus can be used while loading, so the row is checked against the current records and
// ignored if it is out of range. The record is copied before a task starts, since the task may
// cause records() to be replaced. An unknown key does nothing.
void DesktopPriceListsContent::runTileAction(int row, const QString &action)
{
    if (row < 0 || row >= _controller->records().size())
        return;
    const Json record = _controller->records().at(row);
    SessionLog &log = _context.log();
    if (action == u"edit")
        fireAndForget(createOrUpdateList(record), log, QStringLiteral("Edit price list"));
    else if (action == u"toggle")
        fireAndForget(setActive(record, !priceListOf(record).active), log, QStringLiteral("Price list state"));
    else if (action == u"delete")
        fireAndForget(deleteList(record), log, QStringLiteral("Delete price list"));
}

// Copies the controller's state into the widgets and starts nothing itself, so it can be called at
// any time and as often as needed.
void DesktopPriceListsContent::sync()
{
    const bool loading = _controller->loading();
    const RecordLanguage &language = _controller->language();
    _inactive->setChecked(_includeInactive);
    _inactive->setEnabled(!loading);
    _new->setEnabled(!loading);
    _error->setVisible(_controller->error().has_value());
    _error->setText(_controller->error().value_or(QString()));
    _progress->setVisible(loading);

    const std::optional<QString> &selectedId = _controller->selectedId();
    for (int i = 0; i < _tilesLayout->count(); ++i) {
        QWidget *tile = _tilesLayout->itemAt(i)->widget();
        if (!tile)
            continue;
        const bool selected = selectedId && tile->property("listId").toString() == *selectedId;
        // Skips tiles whose mark is already right. The isValid() test is for new tiles: an unset
        // property reads as false, so an unselected one would otherwise pass as already done and
        // never get the property.
        if (tile->property("selected").toBool() == selected && tile->property("selected").isValid())
            continue;
        tile->setProperty("selected", selected);
        QPalette palette = tile->palette();
        QColor mark = palette.color(QPalette::Highlight);
        // An alpha of 48 out of 255 tints the tile with about 19 percent of the highlight colour,
        // so the text stays readable. The colour shows only where autoFillBackground is on, which
        // is the selected tile alone.
        mark.setAlpha(48);
        palette.setColor(QPalette::Window, mark);
        tile->setPalette(palette);
        tile->setAutoFillBackground(selected);
    }

    const std::optional<Json> record = _controller->selectedRecord();
    if (!record) {
        _detail->setCurrentWidget(_detailHint);
    } else {
        const AccountingPriceList list = priceListOf(*record);
        _detail->setCurrentIndex(1);
        _detailTitle->setText(list.name);
        _detailSubtitle->setText(language.pick(QStringLiteral("Währung"), QStringLiteral("Currency")) + QStringLiteral(": ") +
                                 list.currency);
        _detailState->setText(list.active ? language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active"))
                                          : language.pick(QStringLiteral("Inaktiv"), QStringLiteral("Inactive")));
        _detailActive->setChecked(list.active);
    }
    _detailActive->setEnabled(!loading);
    _addItem->setEnabled(!loading);
    _delegate->setButtonsEnabled(!loading);
    // The row buttons are painted by the delegate and are not widgets, so a change in their
    // enabled state becomes visible only with a repaint.
    _table->viewport()->update();
}

// Ignored while a load or change runs, when the switch is disabled as well. The field is set
// before reload() so that the request can see the new value, and sync() shows the switch position
// without waiting for the answer.
void DesktopPriceListsContent::setIncludeInactive(bool include)
{
    if (_controller->loading())
        return;
    _includeInactive = include;
    sync();
    fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Price lists load"));
}

void DesktopPriceListsContent::selectRow(int row)
{
    if (_controller->loading() || row < 0 || row >= _controller->records().size())
        return;
    _controller->select(RecordPageController::idOf(_controller->records().at(row)));
}

// Without a record this creates a list, with one it edits that list. The lambda is no coroutine
// itself: it moves everything into the task it returns, so that task does not depend on the
// lambda's captures staying alive.
QCoro::Task<> DesktopPriceListsContent::createOrUpdateList(std::optional<Json> existing)
{
    const ListDialog dialog = _listDialog;
    RecordPageController::RecordDialog open = [dialog](std::optional<Json> record) -> QCoro::Task<std::optional<Json>> {
        std::optional<AccountingPriceList> list;
        if (record)
            list = priceListOf(*record);
        return priceListDialogJson(dialog, std::move(list));
    };
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(open));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPriceListsContent::createOrUpdateItem(std::optional<Json> existing)
{
    const ItemDialog dialog = _itemDialog;
    // Products and units are read once, when the action starts, and the lambda carries its own
    // copies until the dialog opens.
    const QList<AccountingProduct> products = readableRecords<AccountingProduct>(_controller->lookup(kPriceListProducts));
    const QList<AccountingUnit> units = readableRecords<AccountingUnit>(_controller->lookup(kPriceListUnits));
    RecordPageController::RecordDialog open = [dialog, products, units](std::optional<Json> record) -> QCoro::Task<std::optional<Json>> {
        std::optional<AccountingPriceListItem> item;
        if (record)
            item = AccountingPriceListItem::fromJson(*record);
        return priceListItemDialogJson(dialog, std::move(item), products, units);
    };
    auto sending = _controller->createOrUpdateDetail(std::move(existing), std::move(open));
    co_await std::move(sending);
}

// Sends only the active flag, with the id beside it, so the other fields of a possibly outdated
// copy are not written back. A record without an id is skipped because there is nothing to
// address.
QCoro::Task<> DesktopPriceListsContent::setActive(Json list, bool active)
{
    const QString id = RecordPageController::idOf(list);
    if (id.isEmpty())
        co_return;
    Json values = Json::object();
    values["active"] = active;
    const QString path = QStringLiteral("accounting/price-lists/set-active");
    co_await _controller->directChange(path, id, std::move(values));
}

QCoro::Task<> DesktopPriceListsContent::deleteList(Json list)
{
    const RecordLanguage &language = _controller->language();
    const QString title = language.pick(QStringLiteral("Preisliste löschen?"), QStringLiteral("Delete price list?"));
    // The question is built in its own statement because the record is moved into remove() below.
    // Inside that call the order of the arguments is unspecified, and the text could be made from
    // an emptied record.
    const QString question = priceListDeleteQuestion(priceListOf(list), language);
    co_await _controller->remove(std::move(list), *_ui, title, question);
}

// An item that cannot be read is described by a default one in the question, but the record handed
// to the controller is still the original JSON. As in deleteList(), no member is used after the
// co_await.
QCoro::Task<> DesktopPriceListsContent::deleteItem(Json item)
{
    const RecordLanguage &language = _controller->language();
    const QString title = language.pick(QStringLiteral("Position löschen?"), QStringLiteral("Delete item?"));
    const QString question = priceListItemDeleteQuestion(
        AccountingPriceListItem::fromJson(item).value_or(AccountingPriceListItem{}), language);
    co_await _controller->removeDetail(std::move(item), *_ui, title, question);
}

} // namespace palvero
