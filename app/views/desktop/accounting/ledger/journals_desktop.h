#pragma once

#include "mervane_shared/models/accounting_journal.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class EngineContext;
class LedgerListLayout;
class LedgerListState;
class LedgerTableModel;

/// The company's journals, in the compact ledger list layout: code, name, the default mark
/// (a star, not a button), the active switch, edit and delete. English only.
class DesktopJournalsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopJournalsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopJournalsContent() override;

    bool embedded() const { return _embedded; }
    LedgerListState &state() const { return *_state; }
    LedgerListLayout &layout() const { return *_layout; }
    /// Questions and messages go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

private:
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing);

    EngineContext &_context;
    bool _embedded;
    LedgerListState *_state;
    LedgerTableModel *_model;
    LedgerListLayout *_layout;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
};

} // namespace palvero
