#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace palvero {

class AccountingUi;
class EngineContext;
class PriceListItemsModel;
class RecordActionsDelegate;
class RecordPageController;
class ToggleSwitch;

/// The company's price lists beside the items of the one selected. Lists are tiles with a menu
/// (edit, activate or deactivate, delete) that stays usable while loading; items are a table.
/// A thin bar stands above both panels while a load or change runs.
class DesktopPriceListsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    using ListDialog = std::function<QCoro::Task<std::optional<mervane_shared::AccountingPriceList>>(
        std::optional<mervane_shared::AccountingPriceList> existing)>;
    using ItemDialog = std::function<QCoro::Task<std::optional<mervane_shared::AccountingPriceListItem>>(
        std::optional<mervane_shared::AccountingPriceListItem> existing, QList<mervane_shared::AccountingProduct> products,
        QList<mervane_shared::AccountingUnit> units)>;

    DesktopPriceListsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopPriceListsContent() override;

    bool embedded() const { return _embedded; }
    RecordPageController &controller() const { return *_controller; }
    PriceListItemsModel &itemsModel() const { return *_items; }
    QTableView *itemsTable() const { return _table; }
    bool includeInactive() const { return _includeInactive; }

    /// Tests hand in recorders for the questions and the dialogs.
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setListDialog(ListDialog dialog) { _listDialog = std::move(dialog); }
    void setItemDialog(ItemDialog dialog) { _itemDialog = std::move(dialog); }

    void setIncludeInactive(bool include);
    /// The list of record `row` becomes the selected one (ignored while loading).
    void selectRow(int row);
    QCoro::Task<> createOrUpdateList(std::optional<Json> existing);
    QCoro::Task<> createOrUpdateItem(std::optional<Json> existing);
    QCoro::Task<> setActive(Json list, bool active);
    QCoro::Task<> deleteList(Json list);
    QCoro::Task<> deleteItem(Json item);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTexts();
    void sync();
    void rebuildTiles();
    void runTileAction(int row, const QString &action);

    EngineContext &_context;
    bool _embedded;
    bool _includeInactive = false;
    RecordPageController *_controller;
    PriceListItemsModel *_items;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    ListDialog _listDialog;
    ItemDialog _itemDialog;

    QLabel *_title;
    QLabel *_inactiveLabel;
    ToggleSwitch *_inactive;
    QPushButton *_new;
    QLabel *_error;
    QProgressBar *_progress;
    QLabel *_listsHeading;
    QLabel *_listsHint;
    QWidget *_tiles;
    QVBoxLayout *_tilesLayout;
    QStackedWidget *_detail;
    QLabel *_detailHint;
    QLabel *_detailTitle;
    QLabel *_detailSubtitle;
    QLabel *_detailState;
    ToggleSwitch *_detailActive;
    QPushButton *_addItem;
    QTableView *_table;
    RecordActionsDelegate *_delegate;
};

} // namespace palvero
