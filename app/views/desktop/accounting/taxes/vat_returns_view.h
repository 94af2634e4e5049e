#pragma once

#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QDialog;
class QPushButton;

namespace palvero {

class AccountingUi;
class EngineContext;
class LedgerListState;
class VatListFrame;

/// The company's VAT returns with their periods and figures; generate from a period, submit
/// with a reference, delete, and a details dialog with the breakdowns.
class VatReturnsView final : public QWidget {
    Q_OBJECT
public:
    explicit VatReturnsView(EngineContext &context, QWidget *parent = nullptr);
    ~VatReturnsView() override;

    LedgerListState &state() const { return *_state; }
    void setUi(AccountingUi *ui) { _ui = ui; }

    QCoro::Task<> generate();
    QCoro::Task<> submit(int row);
    QCoro::Task<> remove(int row);
    /// Opens the details of the row's return without waiting for the dialog; none for no row.
    QDialog *showDetails(int row);

private:
    void rebuild();

    EngineContext &_context;
    LedgerListState *_state;
    VatListFrame *_frame;
    QPushButton *_generate;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
};

} // namespace palvero
