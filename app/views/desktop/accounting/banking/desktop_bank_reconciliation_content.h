#pragma once

#include "viewmodels/accounting/banking/bank_reconciliation_view_model.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class AccountFilterHeader;
class AccountingUi;
class BankingTableModel;
class EngineContext;
class RecordErrorCard;
class RowActionsDelegate;
class Spinner;

/// The bank reconciliations of the company beside the matches of the selected one. New
/// reconciliations come from a dialog, an open one is closed after a question, and matches of
/// an open one are added and deleted; a closed one is read-only.
class DesktopBankReconciliationContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    static constexpr int kWideFrom = 1100;
    static constexpr int kFilterWidth = 320;
    /// The narrowest the account and id columns become before a table scrolls sideways.
    static constexpr int kCutColumnMinWidth = 80;

    DesktopBankReconciliationContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopBankReconciliationContent() override;

    bool embedded() const { return _embedded; }
    BankReconciliationViewModel &viewModel() const { return *_model; }
    AccountFilterHeader &header() const { return *_header; }
    QTableView *reconciliationsTable() const { return _reconciliationsTable; }
    QTableView *matchesTable() const { return _matchesTable; }
    BankingTableModel &reconciliationRows() const { return *_reconciliationRows; }
    BankingTableModel &matchRows() const { return *_matchRows; }
    RowActionsDelegate &reconciliationActions() const { return *_reconciliationActions; }
    RowActionsDelegate &matchActions() const { return *_matchActions; }
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setReconciliationDialog(BankReconciliationViewModel::ReconciliationDialog dialog) { _reconciliationDialog = std::move(dialog); }
    void setMatchDialog(BankReconciliationViewModel::MatchDialog dialog) { _matchDialog = std::move(dialog); }

    /// A click on the row of the reconciliations table.
    void selectRow(int row);
    QCoro::Task<> createReconciliation();
    QCoro::Task<> closeReconciliation(int row);
    QCoro::Task<> createMatch();
    QCoro::Task<> deleteMatch(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTexts();
    void rebuildAccounts();
    void rebuildReconciliations();
    void rebuildMatches();
    void sync();

    EngineContext &_context;
    bool _embedded;
    BankReconciliationViewModel *_model;
    AccountNameIndex _accountNames;
    BankingTableModel *_reconciliationRows;
    BankingTableModel *_matchRows;
    QPushButton *_refresh;
    QPushButton *_add;
    AccountFilterHeader *_header;
    RecordErrorCard *_errorCard;
    QStackedWidget *_left;
    QStackedWidget *_right;
    Spinner *_spinner;
    QTableView *_reconciliationsTable;
    QLabel *_selectHint;
    QWidget *_matchesPanel;
    QLabel *_matchesTitle;
    QPushButton *_addMatch;
    QTableView *_matchesTable;
    RowActionsDelegate *_reconciliationActions;
    RowActionsDelegate *_matchActions;
    /// A row's close button took the click that the table reports next: it selects nothing.
    bool _closePressed = false;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    BankReconciliationViewModel::ReconciliationDialog _reconciliationDialog;
    BankReconciliationViewModel::MatchDialog _matchDialog;
};

} // namespace palvero
