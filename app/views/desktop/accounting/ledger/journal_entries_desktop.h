#pragma once

#include "viewmodels/accounting/ledger/journal_entries_content_state.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QTableView;

namespace palvero {

class AccountingUi;
class EngineContext;
class JournalEntriesTableModel;
class LedgerListLayout;

/// The company's journal entries, filtered by journal; created, edited with their lines and
/// deleted unless exported. Loads once when it is created.
class DesktopJournalEntriesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopJournalEntriesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopJournalEntriesContent() override;

    bool embedded() const { return _embedded; }
    DesktopJournalEntriesContentState &state() const { return *_state; }
    JournalEntriesTableModel &model() const { return *_model; }
    QTableView *table() const;
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setEntryDialog(EntryDialogOpener dialog) { _dialog = std::move(dialog); }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

private:
    void sync();
    void fillFilter();

    EngineContext &_context;
    bool _embedded;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    EntryDialogOpener _dialog;
    DesktopJournalEntriesContentState *_state;
    JournalEntriesTableModel *_model;
    LedgerListLayout *_layout;
    QComboBox *_filter;
    /// The journals the filter's choices were made from.
    QList<mervane_shared::AccountingJournal> _filterJournals;
};

} // namespace palvero
