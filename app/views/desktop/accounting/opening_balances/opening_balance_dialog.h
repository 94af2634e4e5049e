#pragma once

#include "viewmodels/accounting/opening_balances/opening_balances_content_state.h"

#include "views/desktop/accounting/ledger/ledger_lines_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace palvero {

/**
 * Enters a new opening balance or edits one with all its lines. The totals line is drawn again
 * when a line is added or removed, an account or the date is chosen, not while amounts are
 * typed; "Save" checks the current texts. Only its "Cancel" and "Save" close it.
 */
class OpeningBalanceDialog final : public QDialog {
    Q_OBJECT
public:
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *anchor, QDate initial)>;
    static constexpr int kContentWidth = 960;

    explicit OpeningBalanceDialog(OpeningBalanceDialogInput input, QWidget *parent = nullptr);

    const OpeningBalanceForm &form() const { return _form; }
    /// What was typed when "Save" passed the checks; none before and when cancelled.
    const std::optional<OpeningBalanceForm> &result() const { return _result; }
    QString totalsText() const;
    /// The picker behind "Pick date" (the toolkit's date picker unless a test gives another).
    void setDatePicker(DatePicker picker) { _datePicker = std::move(picker); }

    void addLine();
    void removeLine(int index);
    void save();

private:
    void rebuildLines();
    QWidget *lineEditor(int index);
    void redrawTotals();
    void showDate();
    void pickDate();

    OpeningBalanceDialogInput _input;
    OpeningBalanceForm _form;
    std::optional<OpeningBalanceForm> _result;
    DatePicker _datePicker;
    QLineEdit *_fiscalYear = nullptr;
    QLineEdit *_asOf = nullptr;
    QPlainTextEdit *_note = nullptr;
    LedgerLinesDialogFrame _frame;
};

/// Opens the dialog over the window of `anchor`; a click beside it does not close it.
QCoro::Task<std::optional<OpeningBalanceForm>> showOpeningBalanceDialog(QWidget *anchor, OpeningBalanceDialogInput input);

} // namespace palvero
