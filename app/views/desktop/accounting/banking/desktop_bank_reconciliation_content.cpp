/*
 * Builds a two-pane page: reconciliations on the left, the matches of the selected one on the
 * right. The view model holds the lists, the selection, the filter and the loading state, and the
 * widgets only mirror them. User input goes to the model, directly or through a coroutine; the
 * model's signals then rebuild the table rows, and `sync` brings buttons, pages and the marked row
 * in line. Table rows follow the order of the model's lists, so a row number is also a list index,
 * valid until the list changes. A language change runs through `applyTexts`, which ends in the
 * same rebuild and `sync`.
 */
#include "views/desktop/accounting/banking/desktop_bank_reconciliation_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/banking/banking_table_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/banking_page_parts.h"
#include "views/desktop/accounting/banking/reconciliation_dialogs.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/account_filter_header.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace palvero {

using mervane_shared::PaymentAccount;
using Action = RowActionsDelegate::Action;

namespace reconciliation_page_local {

/// Marks `row` as the table's selected row (none for -1) without taking the user's clicks.
void showSelectedRow(QTableView *table, int row)
{
    // Going through the selection model works whatever selection mode the view has, and it emits
    // no `clicked`, so showing a row does not lead back into `selectRow`.
    QItemSelectionModel *selection = table->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    // One index in column 0 is enough: the `Rows` flag widens it to the whole row, and
    // `ClearAndSelect` drops the row marked before.
    const QModelIndex index = table->model()->index(row, 0);
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace reconciliation_page_local

// The widgets made in the initializer list have no parent yet; the layouts and stacks below adopt
// them. The view model comes first in the body because the delegates' callbacks read it, and the
// texts come last because they need the header, the delegates and both row models.
DesktopBankReconciliationContent::DesktopBankReconciliationContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _refresh(new QPushButton),
      _add(new QPushButton),
      _errorCard(new RecordErrorCard),
      _left(new QStackedWidget),
      _right(new QStackedWidget),
      _spinner(new Spinner),
      _selectHint(new QLabel),
      _matchesPanel(new QWidget),
      _matchesTitle(new QLabel),
      _addMatch(new QPushButton),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopBankReconciliationContent"));
    // The localizations are fetched through the callback instead of being stored, so a later
    // language change is seen. The context must outlive this page.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    _model = new BankReconciliationViewModel(context.session(), context.api(), context.log(), language, this);
    // Yields a function, not a text: the title is picked anew at each call, which lets
    // `retranslate` show another language. The pointers are kept as they are, so only string
    // literals may be passed.
    const auto header = [language](const char *german, const char *english) {
        return [language, german, english] { return language.pick(QString::fromUtf8(german), QString::fromUtf8(english)); };
    };
    // The titles must stand in the order in which `reconciliationCells` fills a row. The account
    // is index 3, the column that is stretched further down.
    _reconciliationRows = new BankingTableModel(
        {header("Status", "Status"), header("Start", "Start"), header("Ende", "End"), header("Konto", "Account"),
         header("Aktionen", "Actions")},
        false, this);
    // Indexes 0 and 1 hold the two long ids, which share the stretching below; the order has to
    // match `matchCells`.
    _matchRows = new BankingTableModel({header("Banktransaktion", "Bank transaction"), header("Zahlung", "Payment"),
                                        header("Zugeordneter Betrag", "Matched amount"), header("Erstellt", "Created"),
                                        header("Aktionen", "Actions")},
                                       false, this);

    _refresh->setObjectName(QStringLiteral("bankReconciliationRefreshButton"));
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    setBankingButtonIcon(_refresh, LineIcon::refresh, false);
    setBankingButtonIcon(_add, LineIcon::add, true);
    setBankingButtonIcon(_addMatch, LineIcon::add, true);
    _add->setObjectName(QStringLiteral("bankReconciliationAddButton"));
    _errorCard->setObjectName(QStringLiteral("bankReconciliationErrorCard"));
    _spinner->setObjectName(QStringLiteral("bankReconciliationLoading"));
    _selectHint->setObjectName(QStringLiteral("bankReconciliationSelectHint"));
    _selectHint->setAlignment(Qt::AlignCenter);
    _selectHint->setWordWrap(true);
    _addMatch->setObjectName(QStringLiteral("bankReconciliationAddMatchButton"));
    _matchesTitle->setObjectName(QStringLiteral("bankReconciliationMatchesTitle"));
    _matchesTitle->setProperty("styleRole", QStringLiteral("titleLarge"));
    _header = new AccountFilterHeader(QStringLiteral("bankReconciliation"), _refresh, _add);
    _header->setWideLayout(kWideFrom, kFilterWidth);

    // Evaluated whenever a delegate asks, so the row buttons follow the loading state without
    // being told.
    const auto enabled = [this] { return !_model->loading(); };
    _reconciliationActions = new RowActionsDelegate(
        _reconciliationRows->actionsColumn(), [](int) { return QList{Action::lock}; }, enabled, this);
    // The size check covers a table row that the model's list no longer has: its button counts as
    // disabled instead of reading past the end.
    _reconciliationActions->setButtonEnabled([this](int row, Action) {
        return row < _model->reconciliations().size() && !reconciliationClosed(_model->reconciliations().at(row));
    });
    _matchActions = new RowActionsDelegate(
        _matchRows->actionsColumn(), [](int) { return QList{Action::remove}; }, enabled, this);
    // All matches shown belong to the one selected reconciliation, so a single answer holds for
    // each row.
    _matchActions->setButtonEnabled([this](int, Action) { return !_model->selectionClosed(); });
    _reconciliationsTable = bankingTable(QStringLiteral("bankReconciliationTable"), _reconciliationRows, _reconciliationActions);
    _matchesTable = bankingTable(QStringLiteral("bankReconciliationMatchesTable"), _matchRows, _matchActions);
    // From the keyboard Enter selects the reconciliation, as a click on the row does; the menu
    // key offers the row's button. No click follows the menu's choice to clear its mark.
    new ItemViewRowActions(
        _reconciliationsTable, [this](const QModelIndex &index) { selectRow(index.row()); },
        [this](const QModelIndex &index) {
            // The delegate's actions are changed in this list before the menu gets them, so the
            // mouse path through the delegate keeps its own behaviour.
            QList<RowAction> actions = _reconciliationActions->rowActions(index);
            for (RowAction &action : actions) {
                // The capture moves the old callback into the new closure before the assignment
                // replaces it. The mark is reset after `run()` because the delegate's click
                // handler sets it; left standing, it would swallow the next real click on a row.
                action.run = [this, run = std::move(action.run)] {
                    run();
                    _closePressed = false;
                };
            }
            return actions;
        });
    new ItemViewRowActions(_matchesTable, {}, [this](const QModelIndex &index) { return _matchActions->rowActions(index); });
    // On half a page the account name and the two long ids give way, so that the dates, the
    // amount, the time and the buttons stay in view; an id is cut in the middle, where it says
    // least, and a cut text shows whole as a tooltip.
    bankingStretchColumns(_reconciliationsTable, {3}, kCutColumnMinWidth);
    bankingStretchColumns(_matchesTable, {0, 1}, kCutColumnMinWidth);
    _matchesTable->setTextElideMode(Qt::ElideMiddle);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    root->addWidget(_header);
    root->addWidget(_errorCard);
    // Index 0 of both stacks is the page for loading, the spinner here and an empty widget on the
    // right. `sync` picks it by number, so these pages have to be added first.
    _left->addWidget(bankingCentred(_spinner));
    _left->addWidget(_reconciliationsTable);
    _right->addWidget(new QWidget);
    _right->addWidget(_selectHint);
    auto *panel = new QVBoxLayout(_matchesPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    auto *panelHeader = new QHBoxLayout;
    panelHeader->addWidget(_matchesTitle, 1);
    panelHeader->addWidget(_addMatch);
    panel->addLayout(panelHeader);
    panel->addWidget(_matchesTable, 1);
    _right->addWidget(_matchesPanel);
    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    // Both sides get stretch 1 and thus share the width equally; the divider keeps its own size.
    body->addWidget(_left, 1);
    body->addWidget(bankingDivider());
    body->addWidget(_right, 1);
    root->addLayout(body, 1);

    // The default dialogs, which the setters can replace. Language and date are read when a dialog
    // opens, not now, so a page left open past midnight still offers the current day.
    _reconciliationDialog = [this](std::optional<QString> initial, QList<PaymentAccount> accounts) {
        return showReconciliationDialog(this, _model->language(), _context.localizations(), std::move(initial),
                                        std::move(accounts), _context.clock().today());
    };
    _matchDialog = [this](QList<Json> transactions) {
        return showMatchDialog(this, _model->language(), std::move(transactions));
    };
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_model->reload(), _context.log(), QStringLiteral("Bank reconciliation load")); });
    connect(_add, &QPushButton::clicked, this,
            [this] { fireAndForget(createReconciliation(), _context.log(), QStringLiteral("Add reconciliation")); });
    connect(_addMatch, &QPushButton::clicked, this,
            [this] { fireAndForget(createMatch(), _context.log(), QStringLiteral("Add reconciliation match")); });
    // The mark is set before the coroutine starts, since the table reports the same click right
    // afterwards and must find it.
    connect(_reconciliationActions, &RowActionsDelegate::clicked, this, [this](Action, int row) {
        _closePressed = true;
        fireAndForget(closeReconciliation(row), _context.log(), QStringLiteral("Close reconciliation"));
    });
    connect(_matchActions, &RowActionsDelegate::clicked, this, [this](Action, int row) {
        fireAndForget(deleteMatch(row), _context.log(), QStringLiteral("Delete reconciliation match"));
    });
    // The view reports a click after its delegate saw it: one on the row's own button stays
    // the button's, one anywhere else on the row (a faint button included) selects it.
    connect(_reconciliationsTable, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // Reading and clearing happen in one step, so a mark stops exactly one click. A press on
        // the close button of row 2 sets it, the table's report consumes it and selects nothing,
        // and the next click on row 2 finds false and selects the row.
        if (!std::exchange(_closePressed, false))
            selectRow(index.row());
    });
    // `activated` comes from a choice by the user and not from `setCurrentIndex`, so `sync` can
    // set the box without triggering a new filter. Index 0 is the entry for all accounts and
    // becomes no filter.
    connect(_header->filter(), &QComboBox::activated, this, [this](int index) {
        const QString id = _header->filter()->itemData(index).toString();
        _model->chooseAccountFilter(index <= 0 ? std::nullopt : std::optional<QString>(id));
    });
    // New accounts rebuild the reconciliations too, as their rows show account names. The plain
    // `changed` signal leaves the rows alone and refreshes just the state around them.
    connect(_model, &BankReconciliationViewModel::accountsChanged, this, &DesktopBankReconciliationContent::rebuildAccounts);
    connect(_model, &BankReconciliationViewModel::reconciliationsChanged, this,
            &DesktopBankReconciliationContent::rebuildReconciliations);
    connect(_model, &BankReconciliationViewModel::matchesChanged, this, &DesktopBankReconciliationContent::rebuildMatches);
    connect(_model, &ChangeNotifier::changed, this, &DesktopBankReconciliationContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopBankReconciliationContent::applyTexts);
    // Also sets the first state of the controls, since its chain of rebuilds ends in `sync`.
    applyTexts();
}

// Defined here because the header only forward-declares `AccountingUi`, and the `unique_ptr` needs
// the complete type to delete it.
DesktopBankReconciliationContent::~DesktopBankReconciliationContent() = default;

// Qt also sends this when a parent, such as a tab page, becomes visible, so the model learns
// whether the page is on view and not merely that it exists.
void DesktopBankReconciliationContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _model->setShown(true);
}

void DesktopBankReconciliationContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _model->setShown(false);
}

// The reconciliations are rebuilt as well because their cells are made with the localizations.
// Match cells take no texts, so new column titles are enough for that table.
void DesktopBankReconciliationContent::applyTexts()
{
    const RecordLanguage &language = _model->language();
    _header->title()->setText(_context.localizations().accountingItemTitle(QStringLiteral("bankReconciliation")));
    _header->filterCaption()->setText(language.pick(QStringLiteral("Konto filtern"), QStringLiteral("Filter account")));
    _refresh->setText(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    _add->setText(language.pick(QStringLiteral("Abstimmung hinzufügen"), QStringLiteral("Add reconciliation")));
    _addMatch->setText(language.pick(QStringLiteral("Zuordnung hinzufügen"), QStringLiteral("Add match")));
    _matchesTitle->setText(language.pick(QStringLiteral("Zuordnungen"), QStringLiteral("Matches")));
    _selectHint->setText(language.pick(QStringLiteral("Wähle eine Abstimmung aus, um Zuordnungen zu sehen"),
                                       QStringLiteral("Select a reconciliation to see matches")));
    _reconciliationActions->setToolTip(Action::lock, language.pick(QStringLiteral("Schließen"), QStringLiteral("Close")));
    _matchActions->setToolTip(Action::remove, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    _reconciliationRows->retranslate();
    _matchRows->retranslate();
    rebuildAccounts();
}

// The name index has to be renewed before the reconciliations, whose account cells look names up
// in it.
void DesktopBankReconciliationContent::rebuildAccounts()
{
    _accountNames.rebuild(_model->accounts());
    QComboBox *filter = _header->filter();
    {
        // Clearing and refilling moves the current index; the blocker hides these steps from
        // listeners. The user's choice is lost here and put back by `sync` at the end of the
        // chain.
        const QSignalBlocker blocker(filter);
        filter->clear();
        // Must stay the first entry: both the `activated` handler and `sync` take index 0 for no
        // filter.
        filter->addItem(_model->language().pick(QStringLiteral("Alle Konten"), QStringLiteral("All accounts")), QString());
        for (const Json &json : _model->accounts()) {
            // Accounts that cannot be read are left out, so a position in the box does not match
            // one in the account list. That is why each entry carries its id as data.
            if (const std::optional<PaymentAccount> account = PaymentAccount::fromJson(json))
                filter->addItem(account->displayName(), account->id.value_or(QString()));
        }
    }
    rebuildReconciliations();
}

// Makes one row per reconciliation in list order. `sync` follows because the selected
// reconciliation may now stand in another row, or in none.
void DesktopBankReconciliationContent::rebuildReconciliations()
{
    QList<QStringList> rows;
    rows.reserve(_model->reconciliations().size());
    const AppLocalizations &texts = _context.localizations();
    for (const Json &reconciliation : _model->reconciliations())
        rows.append(reconciliationCells(reconciliation, _accountNames, texts));
    _reconciliationRows->setRows(std::move(rows));
    sync();
}

// No `sync` is needed here, as nothing it sets depends on the list of matches.
void DesktopBankReconciliationContent::rebuildMatches()
{
    QList<QStringList> rows;
    rows.reserve(_model->matches().size());
    for (const Json &match : _model->matches())
        rows.append(matchCells(match));
    _matchRows->setRows(std::move(rows));
}

// Copies the model's state into the widgets and changes nothing in the model, so it can run as
// often as signals arrive.
void DesktopBankReconciliationContent::sync()
{
    using namespace reconciliation_page_local;
    const bool loading = _model->loading();
    QComboBox *filter = _header->filter();
    {
        const QSignalBlocker blocker(filter);
        const std::optional<QString> &chosen = _model->accountFilter();
        // With the entries all, A and B, a filter on B is found at index 2. An id missing from the
        // box gives -1, which `qMax` turns into 0, so the first entry shows while the model keeps
        // its filter.
        filter->setCurrentIndex(chosen ? qMax(0, filter->findData(*chosen)) : 0);
    }
    filter->setEnabled(!loading);
    _refresh->setEnabled(!loading);
    _add->setEnabled(!loading);
    _addMatch->setEnabled(!loading && !_model->selectionClosed());
    _errorCard->setVisible(_model->error().has_value());
    _errorCard->setMessage(_model->error().value_or(QString()));

    // Stays -1 when nothing is selected or the selected id is not in the list, which clears the
    // marked row. Otherwise the loop ends at the first row with that id.
    int selectedRow = -1;
    if (const std::optional<QString> &selected = _model->selectedId()) {
        const QList<Json> &rows = _model->reconciliations();
        for (int row = 0; row < rows.size() && selectedRow < 0; ++row) {
            if (RecordPageController::idOf(rows.at(row)) == *selected)
                selectedRow = row;
        }
    }
    showSelectedRow(_reconciliationsTable, selectedRow);
    if (loading) {
        _left->setCurrentIndex(0);
        _right->setCurrentIndex(0);
    } else {
        _left->setCurrentWidget(_reconciliationsTable);
        // Goes by the selected id and not by the row found above, so the matches panel stays up
        // even if the list does not contain that reconciliation.
        _right->setCurrentWidget(_model->selectedId() ? _matchesPanel : static_cast<QWidget *>(_selectHint));
    }
    // The delegates ask for the buttons' enabled state through callbacks, and no model signal
    // announces a change of it, so a repaint is requested. Item views draw on their viewport,
    // hence the call there.
    _reconciliationsTable->viewport()->update();
    _matchesTable->viewport()->update();
}

// Passes the id on to the model and marks nothing itself; the row lights up when the model reports
// the change and `sync` runs. Rows out of range or without an id are ignored.
void DesktopBankReconciliationContent::selectRow(int row)
{
    if (row < 0 || row >= _model->reconciliations().size())
        return;
    const QString id = RecordPageController::idOf(_model->reconciliations().at(row));
    if (!id.isEmpty())
        _model->select(id);
}

// Runs with the dialog opener set at the time of the call, either the default or one given through
// `setReconciliationDialog`.
QCoro::Task<> DesktopBankReconciliationContent::createReconciliation()
{
    auto creating = _model->createReconciliation(_reconciliationDialog);
    co_await std::move(creating);
}

QCoro::Task<> DesktopBankReconciliationContent::closeReconciliation(int row)
{
    if (row < 0 || row >= _model->reconciliations().size())
        co_return;
    // The row is turned into an id before the first suspension. The list may be reloaded while the
    // coroutine waits, and the row number could then mean another reconciliation.
    const QString id = RecordPageController::idOf(_model->reconciliations().at(row));
    auto closing = _model->closeReconciliation(id, *_ui);
    co_await std::move(closing);
}

// Takes no row, since a new match belongs to the reconciliation the model has selected.
QCoro::Task<> DesktopBankReconciliationContent::createMatch()
{
    auto creating = _model->createMatch(_matchDialog);
    co_await std::move(creating);
}

QCoro::Task<> DesktopBankReconciliationContent::deleteMatch(int row)
{
    if (row < 0 || row >= _model->matches().size())
        co_return;
    // As with closing, the id is kept in the coroutine and the row is not used again after the
    // wait begins.
    const QString id = RecordPageController::idOf(_model->matches().at(row));
    auto deleting = _model->deleteMatch(id, *_ui);
    co_await std::move(deleting);
}

} // namespace palvero
