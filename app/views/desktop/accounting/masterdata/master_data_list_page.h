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

/// What a page lists: its parameter set and table columns, made for the page's language.
struct MasterDataList {
    std::function<LedgerListParams(RecordLanguage language)> params;
    std::function<QList<LedgerColumn>(const RecordLanguage &language)> columns;
    /// German and English by the active localisation; otherwise English only.
    bool bilingual = false;
};

/// The list of one of the master-data parameter sets.
MasterDataList masterDataList(MasterDataPage page);
/// An English-only list of `endpoints` in the compact layout.
MasterDataList compactEnglishList(LedgerListEndpoints endpoints, QList<LedgerColumn> columns);

/// What a page adds to the list pattern: its list, texts, dialog and question before a delete.
struct MasterDataPageTraits {
    MasterDataList list;
    /// Prefix of the widgets' object names.
    QString name;
    LedgerListTexts texts;
    std::function<QString()> deleteTitle;
    /// The question naming `record`.
    std::function<QString(const Json &record)> deleteQuestion;
    /// The first load waits for the first frame instead of starting with the state.
    bool loadAfterFirstFrame = false;
    /// What the log names when the dialog or a delete fails.
    QString newWhat = QStringLiteral("Master data dialog");
    QString editWhat = QStringLiteral("Master data dialog");
    QString deleteWhat = QStringLiteral("Master data delete");
};

/**
 * A page on the ledger list pattern (master data, journals, the chart of accounts): the state,
 * table model and layout of its parameter set, bound together, with New, Edit and Delete opening the page's dialog and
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
