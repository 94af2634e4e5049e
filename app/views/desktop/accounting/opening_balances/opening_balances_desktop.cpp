/*
 * Shows opening balances in the shared list layout, with a state of its own behind it. The state
 * reports new balances and other changes through two signals: one refills the table, the other
 * updates the busy display and the error. New, Edit and Delete come from the layout as row numbers
 * and are resolved against the state's balances, so table rows and balances must keep the same
 * order. Dialog and question are held in replaceable members that are read when an action runs.
 */
#include "views/desktop/accounting/opening_balances/opening_balances_desktop.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"
#include "views/desktop/accounting/ledger/ledger_table_delegate.h"
#include "views/desktop/accounting/opening_balances/opening_balance_dialog.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingOpeningBalance;

namespace opening_balances_page_local {

// A missing key and a null both give an empty cell. Strings are returned as they are, because
// `dump()` would put quotes around them; other values appear as their JSON text, so the number
// 2024 becomes "2024".
QString balanceText(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

QList<LedgerColumn> balanceColumns()
{
    using Kind = LedgerColumn::Kind;
    // Captures only the pointer to the key, so a key must outlive the columns, as the literals
    // below do.
    const auto cell = [](const char *key) {
        return [key](const Json &record) { return balanceText(record, key); };
    };
    // The actions column has no text function; its predicate returns true for every record.
    return {
        {[] { return QStringLiteral("Fiscal year"); }, Kind::text, cell("fiscal_year")},
        {[] { return QStringLiteral("As of"); }, Kind::text, cell("as_of")},
        {[] { return QStringLiteral("Note"); }, Kind::text, cell("note")},
        {[] { return QStringLiteral("Actions"); }, Kind::actions, {}, [](const Json &) { return true; }},
    };
}

// Serves the layout alone: no endpoints are set, as the page loads through its own state. The
// `true` makes the language English only.
LedgerListParams balancesLayoutParams(EngineContext &context)
{
    LedgerListParams params;
    params.layout = LedgerListParams::Layout::compact;
    params.language = RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    return params;
}

} // namespace opening_balances_page_local

DesktopOpeningBalancesContent::DesktopOpeningBalancesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    using namespace opening_balances_page_local;
    setObjectName(QStringLiteral("DesktopOpeningBalancesContent"));
    _state = new DesktopOpeningBalancesContentState(context.session(), context.api(), context.clock(), this);
    _model = new LedgerTableModel(balanceColumns(), this);
    // The default opener uses this page as the dialog's anchor; `setDialog` replaces it.
    _dialog = [this](OpeningBalanceDialogInput input) { return showOpeningBalanceDialog(this, std::move(input)); };

    LedgerListTexts texts{[] { return QStringLiteral("Opening Balances"); },
                          [] { return QStringLiteral("New / Update by year"); }};
    _layout = new LedgerListLayout(QStringLiteral("openingBalances"), balancesLayoutParams(context), std::move(texts));
    _layout->setModel(_model);
    _layout->delegate()->setDeleteIcon(LineIcon::deleteOutline);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The layout was created without a parent; adding it here makes it a child of the page, which
    // then owns it.
    root->addWidget(_layout);

    // `std::nullopt` stands for a new balance, while Edit passes its row to the same coroutine.
    connect(_layout, &LedgerListLayout::newRequested, this, [this] {
        fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New opening balance"));
    });
    connect(_layout, &LedgerListLayout::editRequested, this, [this](int row) {
        fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit opening balance"));
    });
    connect(_layout, &LedgerListLayout::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete opening balance")); });
    // Kept apart from `changed`, so that a mere change of the busy flag or error does not replace
    // the table's records.
    connect(_state, &DesktopOpeningBalancesContentState::balancesChanged, this,
            &DesktopOpeningBalancesContent::showBalances);
    connect(_state, &ChangeNotifier::changed, this, &DesktopOpeningBalancesContent::sync);
    // The signals report changes only, so the initial busy flag and error are taken over here.
    sync();
    // Started after the connections are made, so the load's signals reach the table and the
    // layout.
    fireAndForget(_state->reloadAll(), _context.log(), QStringLiteral("Load opening balances"));
}

// Defined here because destroying the `unique_ptr` needs the complete type of what it holds.
DesktopOpeningBalancesContent::~DesktopOpeningBalancesContent() = default;

QTableView *DesktopOpeningBalancesContent::table() const
{
    return _layout->table();
}

void DesktopOpeningBalancesContent::showBalances()
{
    QList<Json> records;
    records.reserve(_state->balances().size());
    // The model and the column functions read JSON by key, so each balance is converted. Going
    // through the list in order keeps table row n equal to `balances().at(n)`, on which Edit and
    // Delete rely.
    for (const AccountingOpeningBalance &balance : _state->balances())
        records.append(balance.toJson());
    _model->setRecords(records);
}

void DesktopOpeningBalancesContent::sync()
{
    _layout->setBusy(_state->busy());
    _layout->setError(_state->error());
}

QCoro::Task<> DesktopOpeningBalancesContent::createOrUpdate(std::optional<int> row)
{
    std::optional<AccountingOpeningBalance> existing;
    if (row) {
        // With two balances, rows 0 and 1 are accepted; others end the coroutine without a dialog.
        if (*row < 0 || *row >= _state->balances().size())
            co_return;
        existing = _state->balances().at(*row);
    }
    // While the state is busy, a further New or Edit is dropped silently, not queued.
    if (_state->busy())
        co_return;
    auto running = _state->createOrUpdate(std::move(existing), _dialog);
    co_await std::move(running);
}

QCoro::Task<> DesktopOpeningBalancesContent::remove(int row)
{
    // Applies the same row and busy checks as `createOrUpdate`, before a question is asked.
    if (row < 0 || row >= _state->balances().size() || _state->busy())
        co_return;
    // A copy, because the state may replace its list while the question is open.
    const AccountingOpeningBalance balance = _state->balances().at(row);
    auto running = _state->remove(balance, *_ui);
    co_await std::move(running);
}

} // namespace palvero
