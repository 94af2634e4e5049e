#pragma once

#include "viewmodels/accounting/opening_balances/opening_balances_content_state.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QTableView;

namespace palvero {

class AccountingUi;
class EngineContext;
class LedgerListLayout;
class LedgerTableModel;

/// The company's opening balances, one per fiscal year, each entered and edited with all its
/// lines and deleted after a question. Loads once when it is created.
class DesktopOpeningBalancesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopOpeningBalancesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopOpeningBalancesContent() override;

    bool embedded() const { return _embedded; }
    DesktopOpeningBalancesContentState &state() const { return *_state; }
    LedgerTableModel &model() const { return *_model; }
    QTableView *table() const;
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setDialog(OpeningBalanceDialogOpener dialog) { _dialog = std::move(dialog); }

    /// "New / Update by year" without a row, "Edit" with one.
    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

private:
    void sync();
    void showBalances();

    EngineContext &_context;
    bool _embedded;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    OpeningBalanceDialogOpener _dialog;
    DesktopOpeningBalancesContentState *_state;
    LedgerTableModel *_model;
    LedgerListLayout *_layout;
};

} // namespace palvero
