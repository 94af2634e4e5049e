#pragma once

#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class AccountingUi;
class EngineContext;
class FixedAssetsTableDelegate;
class FixedAssetsTableModel;
class LedgerListState;

/**
 * The company's fixed asset register: each asset with its monthly straight-line amount, created
 * and edited in `FixedAssetDialog`, disposed of on a day picked in a date picker, and deleted
 * after a question. English only.
 *
 * The "Include inactive" check box stays enabled while busy, so loads may overlap: the state
 * applies only the newest. The dialog and the questions open before the selected company is
 * read. Widgets: "fixedAssetsHeading", "...IncludeInactive", "...NewButton", "...RefreshButton",
 * "...Error", "...Loading", "...Table" (prefix "fixedAssets").
 */
class DesktopFixedAssetsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopFixedAssetsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopFixedAssetsContent() override;

    bool embedded() const { return _embedded; }
    LedgerListState &state() const { return *_state; }
    QTableView *table() const { return _table; }
    /// Questions and messages go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }

    /// Opens the dialog on the asset of `row` (none: a new asset) and saves its result.
    QCoro::Task<> createOrEdit(std::optional<int> row);
    /// Asks the disposal day (opening on today) and sends it.
    QCoro::Task<> dispose(int row);
    QCoro::Task<> remove(int row);

private:
    void sync();
    std::optional<Json> recordAt(int row) const;
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing);

    EngineContext &_context;
    bool _embedded;
    LedgerListState *_state;
    FixedAssetsTableModel *_model;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    QCheckBox *_includeInactive;
    QPushButton *_new;
    QPushButton *_refresh;
    QLabel *_error;
    QStackedWidget *_body;
    QTableView *_table;
    FixedAssetsTableDelegate *_delegate;
};

} // namespace palvero
