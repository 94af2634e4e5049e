#pragma once

#include "viewmodels/accounting/invoices/invoice_row_actions.h"

#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QTableView;

namespace palvero {

class AccountingUi;
class ChipButton;
class EngineContext;
class InvoiceActionFlows;
class InvoiceListViewModel;
class InvoiceTableModel;

/// The accounting page listing the company's invoices: search, status filter, server-side
/// sorting, paging by cursor on scroll, and the row actions that fit each invoice's state.
class DesktopInvoicesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QVariant initialSearch READ initialSearchValue)
public:
    DesktopInvoicesContent(EngineContext &context, bool embedded, std::optional<QString> initialSearch = std::nullopt,
                           QWidget *parent = nullptr);
    ~DesktopInvoicesContent() override;

    bool embedded() const { return _embedded; }
    QVariant initialSearchValue() const { return _initialSearch ? QVariant(*_initialSearch) : QVariant(); }
    /// A changed, non-blank text replaces the search and reloads after the next frame.
    void setInitialSearch(std::optional<QString> search);

    InvoiceListViewModel &viewModel() const { return *_list; }
    /// Dialogs and pushed pages go through `ui` (tests hand in a recorder that outlives the page).
    void setUi(AccountingUi *ui);
    QTableView *table() const { return _frame.table; }

    /// Opens the editor (none: a new invoice) and reloads when an invoice comes back.
    QCoro::Task<> openEditor(std::optional<QString> invoiceId);
    /// What a click on a row's enabled button does.
    QCoro::Task<> runRowAction(int row, InvoiceRowAction action, QPoint anchor);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void applyTexts();
    void applyPermission();

    EngineContext &_context;
    bool _embedded;
    std::optional<QString> _initialSearch;
    InvoiceListViewModel *_list;
    InvoiceTableModel *_model;
    std::shared_ptr<AccountingUi> _sharedUi;
    AccountingUi *_ui;
    /// Shared with the flows under way, which may outlast the page.
    std::shared_ptr<InvoiceActionFlows> _actions;
    bool _shownOnce = false;

    SalesListFrame _frame{};
    QList<ChipButton *> _chips;
};

} // namespace palvero
