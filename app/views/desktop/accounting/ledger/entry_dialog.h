#pragma once

#include "viewmodels/accounting/ledger/journal_entries_content_state.h"

#include "views/desktop/accounting/ledger/ledger_lines_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QToolButton;

namespace palvero {

/**
 * Enters a new journal entry or edits one with all its lines. The totals line is drawn again
 * when a line is added or removed, an account, the journal or the date is chosen, or the
 * advanced section opens or closes, not while amounts are typed; "Save" checks the current
 * texts. Only its "Cancel" and "Save" close it.
 */
class EntryDialog final : public QDialog {
    Q_OBJECT
public:
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *anchor, QDate initial)>;

    explicit EntryDialog(EntryDialogInput input, QWidget *parent = nullptr);

    const EntryDialogState &state() const { return _state; }
    /// What was typed when "Save" passed the checks; none before and when cancelled.
    const std::optional<EntryDialogState> &result() const { return _result; }
    QString totalsText() const;
    /// The picker behind "Pick date" (the toolkit's date picker unless a test gives another).
    void setDatePicker(DatePicker picker) { _datePicker = std::move(picker); }

    void addLine();
    void removeLine(int index);
    void setAdvancedOpen(bool open);
    void save();

private:
    void rebuildLines();
    QWidget *lineEditor(int index);
    void redrawTotals();
    void showDate();
    void pickDate();

    EntryDialogInput _input;
    EntryDialogState _state;
    std::optional<EntryDialogState> _result;
    DatePicker _datePicker;
    QLineEdit *_date = nullptr;
    QComboBox *_journal = nullptr;
    QPlainTextEdit *_description = nullptr;
    QToolButton *_advancedToggle = nullptr;
    QWidget *_advanced = nullptr;
    QPropertyAnimation *_advancedAnimation = nullptr;
    QLineEdit *_sourceType = nullptr;
    QLineEdit *_sourceId = nullptr;
    LedgerLinesDialogFrame _frame;
};

/// Opens the dialog over the window of `anchor`; a click beside it does not close it.
QCoro::Task<std::optional<EntryDialogState>> showEntryDialog(QWidget *anchor, EntryDialogInput input);

} // namespace palvero
