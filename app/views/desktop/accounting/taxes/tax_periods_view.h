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

/// The company's tax periods: type, year, number, days, status, and edit, open/closed toggle
/// and delete; German or English by the localisation.
class TaxPeriodsView final : public QWidget {
    Q_OBJECT
public:
    explicit TaxPeriodsView(EngineContext &context, QWidget *parent = nullptr);
    ~TaxPeriodsView() override;

    LedgerListState &state() const { return *_state; }
    void setUi(AccountingUi *ui) { _ui = ui; }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> toggle(int row);
    QCoro::Task<> remove(int row);

private:
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing);
    void rebuild();

    EngineContext &_context;
    LedgerListState *_state;
    VatListFrame *_frame;
    QCheckBox *_includeClosed;
    QPushButton *_new;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
};

} // namespace palvero
