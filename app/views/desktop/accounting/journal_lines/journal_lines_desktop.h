#pragma once

#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class AccountingUi;
class EngineContext;
class JournalLinesTableModel;
class ToggleSwitch;

/// The company's booked journal lines across all entries, filtered by journal, account, cost
/// center, cost unit, dates and exported entries; a line opens its entry read only. Loads once
/// when it is created.
class DesktopJournalLinesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    /// The widest the table's columns make it; narrower pages scroll it sideways.
    static constexpr int kMinimumTableWidth = 1100;

    DesktopJournalLinesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopJournalLinesContent() override;

    bool embedded() const { return _embedded; }
    DesktopJournalLinesContentState &state() const { return *_state; }
    JournalLinesTableModel &model() const { return *_model; }
    QTableView *table() const { return _table; }
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setEntryViewer(JournalEntryViewer viewer) { _viewer = std::move(viewer); }
    void setDatePicker(JournalLinesDatePicker picker) { _datePicker = std::move(picker); }

    /// "View entry" of a row; nothing for a line without an entry id.
    QCoro::Task<> showEntry(int row);

private:
    void sync();
    void fillJournals();

    EngineContext &_context;
    bool _embedded;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    JournalEntryViewer _viewer;
    JournalLinesDatePicker _datePicker;
    DesktopJournalLinesContentState *_state;
    JournalLinesTableModel *_model;
    QComboBox *_journal;
    QPushButton *_refresh;
    QLineEdit *_accountNo;
    QLineEdit *_costCenter;
    QLineEdit *_costUnit;
    QPushButton *_fromDate;
    QPushButton *_toDate;
    QPushButton *_clearDates;
    ToggleSwitch *_includeExported;
    QProgressBar *_progress;
    QLabel *_error;
    QStackedWidget *_content;
    QTableView *_table;
    /// The journals the drop-down's choices were made from.
    QList<mervane_shared::AccountingJournal> _shownJournals;
};

} // namespace palvero
