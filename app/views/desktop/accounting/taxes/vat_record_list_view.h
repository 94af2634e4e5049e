#pragma once

#include "mervane_shared/json.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace palvero {

class AccountingUi;
class EngineContext;
class ToggleSwitch;
class VatListFrame;

/// What a tax list page calls itself: its widget names and its texts.
struct VatRecordListNames {
    QString list;            ///< "taxRates": the frame and "<list>View", "<list>New", "<list><filter>"
    QString record;          ///< "taxRate": the row controls "<record>Edit", "<record>Delete"
    QString filter;          ///< "IncludeInactive"
    QString filterGerman;    ///< the filter box's text
    QString filterEnglish;
    QString removeGerman;    ///< the delete question's title
    QString removeEnglish;
    QString logNoun;         ///< "tax rate", in the log's "New tax rate", "Edit tax rate"...
    QString logList;         ///< "tax rates", in the log's "Load tax rates"
    LineIcon deleteIcon = LineIcon::deleteOutline;
};

/// A tax list page (rates, codes, periods): the list state, the toolbar's filter box and "New"
/// button, and the edit and delete flows every row shares. A subclass fills the table in
/// `rebuild` and opens its own dialog.
class VatRecordListView : public QWidget {
    Q_OBJECT
public:
    ~VatRecordListView() override;

    LedgerListState &state() const { return *_state; }
    /// Questions go through `ui` (tests hand in a recorder).
    void setUi(AccountingUi *ui) { _ui = ui; }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

protected:
    VatRecordListView(EngineContext &context, LedgerListParams params, VatRecordListNames names,
                      QWidget *parent);

    /// Shows the first state and loads; the last step of a subclass's constructor.
    void start();
    /// The state's busy flag and error, the filter box, and an empty table with `headers` and
    /// one row per record.
    QTableWidget *resetTable(const QStringList &headers);
    /// The row's edit button, then `extra`, then its delete button, all disabled while busy.
    QWidget *actionCell(int row, const QList<QToolButton *> &extra = {});
    /// The row's active switch; it shows the stored value until the reload brings the new one.
    ToggleSwitch *activeSwitch(const Json &record, bool stored);
    bool enabled() const;
    std::optional<Json> recordAt(int row) const;
    QString logText(const char *verb) const;

    EngineContext &_context;

private:
    virtual void rebuild() = 0;
    virtual QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing) = 0;
    /// How the delete question names the record.
    virtual QString removeName(const Json &record) const = 0;
    /// Stores what the dialog answered; codes check their rate first.
    virtual QCoro::Task<> save(std::optional<Json> existing, LedgerListState::RecordDialog dialog);

    VatRecordListNames _names;
    LedgerListState *_state;
    VatListFrame *_frame;
    QCheckBox *_filter;
    QPushButton *_new;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
};

} // namespace palvero
