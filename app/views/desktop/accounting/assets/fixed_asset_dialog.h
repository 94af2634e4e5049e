#pragma once

#include "mervane_shared/models/accounting_fixed_asset.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"

#include <QtCore/QDate>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class AccountingUi;
class SessionLog;
class ToggleSwitch;

/**
 * The dialog that registers or edits a fixed asset, 680 px wide: number and name, description,
 * acquisition day (a date picker), cost and salvage value, useful life, an optional depreciation
 * start (a date picker and Clear), the two optional account numbers and the active switch.
 * "Save" refuses a form its checks reject with a 4 s message through `ui` and keeps the input;
 * otherwise it closes with the asset as `AccountingFixedAsset::toJson` writes it.
 *
 * Children: "fixedAssetDialog" with "...No", "...Name", "...Description", "...AcquisitionDate",
 * "...Cost", "...Salvage", "...Life", "...StartDate", "...ClearStart", "...ExpenseAccount",
 * "...AccumulatedAccount", "...Active" (prefix "fixedAsset"), and the frame's "fixedAssetDialogSave".
 */
class FixedAssetDialog final : public LedgerRecordDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 680;

    FixedAssetDialog(std::optional<mervane_shared::AccountingFixedAsset> existing, const QDate &today,
                     const RecordLanguage &language, AccountingUi &ui, SessionLog &log, QWidget *parent = nullptr);
    ~FixedAssetDialog() override;

    QCoro::Task<> pickAcquisitionDate();
    QCoro::Task<> pickDepreciationStart();
    void clearDepreciationStart();

private:
    void save();
    void showDates();

    std::optional<mervane_shared::AccountingFixedAsset> _existing;
    AccountingUi &_ui;
    SessionLog &_log;
    QDate _acquisitionDate;
    std::optional<QDate> _depreciationStart;
    QLineEdit *_assetNo;
    QLineEdit *_name;
    QPlainTextEdit *_description;
    QPushButton *_acquisitionButton;
    QLineEdit *_acquisitionCost;
    QLineEdit *_salvageValue;
    QLineEdit *_usefulLifeMonths;
    QPushButton *_startButton;
    QPushButton *_clearStart;
    QLineEdit *_expenseAccount;
    QLineEdit *_accumulatedAccount;
    ToggleSwitch *_active;
};

} // namespace palvero
