#pragma once

#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;

namespace palvero {

class AccountingUi;
class EngineContext;
class LedgerListState;
class VatListFrame;

/// The company's tax codes: code, name, the rate, the two tax accounts, the active switch,
/// edit and delete; German or English by the localisation. It loads the rates itself.
class TaxCodesView final : public QWidget {
    Q_OBJECT
public:
    explicit TaxCodesView(EngineContext &context, QWidget *parent = nullptr);
    ~TaxCodesView() override;

    LedgerListState &state() const { return *_state; }
    /// Questions go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

private:
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing);
    void rebuild();

    EngineContext &_context;
    LedgerListState *_state;
    VatListFrame *_frame;
    QCheckBox *_includeInactive;
    QPushButton *_new;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
};

} // namespace palvero
