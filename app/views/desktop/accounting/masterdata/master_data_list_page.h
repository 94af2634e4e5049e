#pragma once

#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/masterdata/master_data_params.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class EngineContext;
class LedgerTableModel;

/// What a master-data page adds to the list pattern: its texts, its dialog and its question
/// before a delete.
struct MasterDataPageTraits {
    MasterDataPage page;
    /// Prefix of the widgets' object names.
    QString name;
    LedgerListTexts texts;
    std::function<QString()> deleteTitle;
    /// The question naming `record`.
    std::function<QString(const Json &record)> deleteQuestion;
    /// The first load waits for the first frame instead of starting with the state.
    bool loadAfterFirstFrame = false;
};

/**
 * A master-data page on the ledger list pattern: the state, table model and layout of its
 * parameter set, bound together, with New, Edit and Delete opening the page's dialog and
 * question. The object name is the page's class name; the embedded flag is kept, not read.
 */
class MasterDataListPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    using RecordDialog = LedgerListState::RecordDialog;
    /// The page's dialog over `anchor`, its transient messages through `ui`.
    using DialogOpener =
        std::function<QCoro::Task<std::optional<Json>>(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing)>;

    MasterDataListPage(EngineContext &context, const QString &className, bool embedded, MasterDataPageTraits traits,
                       DialogOpener dialog, QWidget *parent = nullptr);
    ~MasterDataListPage() override;

    bool embedded() const { return _embedded; }
    LedgerListState &state() const { return *_state; }
    LedgerListLayout &listLayout() const { return *_layout; }
    LedgerTableModel &model() const { return *_model; }
    const RecordLanguage &language() const { return _state->language(); }

    /// Test seams: the questions and transient messages, and the dialog in place of the real one.
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setRecordDialog(RecordDialog dialog) { _testDialog = std::move(dialog); }

    /// The dialog for the record at `row`, or for a new one.
    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTexts();
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing);

    EngineContext &_context;
    bool _embedded;
    MasterDataPageTraits _traits;
    DialogOpener _dialog;
    RecordDialog _testDialog;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    LedgerListState *_state;
    LedgerTableModel *_model;
    LedgerListLayout *_layout;
    bool _started = false;
};

} // namespace palvero
