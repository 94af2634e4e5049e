/*
 * Shows bank transactions in a table with an account filter, a refresh button and ways to add and
 * delete. A `RecordPageController` holds the records, the account list and the loading state; the
 * page starts work on it and updates itself in `sync()` whenever it reports a change.
 * `applyTexts()` sets the translated texts and ends in `sync()` too, so the visible state is
 * derived in one place. The filter choice lives in `_filter`, which the controller's page
 * parameters read through a function, and the slots start the coroutines through
 * `fireAndForget()`.
 */
#include "views/desktop/accounting/payments/desktop_bank_transactions_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/payments/bank_transaction_rules.h"
#include "viewmodels/accounting/payments/bank_transaction_table_model.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/banking_page_parts.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/account_filter_header.h"
#include "views/desktop/accounting/payments/bank_transaction_dialog.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingBankTransaction;
using mervane_shared::PaymentAccount;

namespace bank_page_local {

// Adapts the typed dialog result to the JSON the controller expects. The task is taken by value,
// so it lives in the coroutine frame while the dialog is open; a dialog closed without a result
// passes on as an empty value.
QCoro::Task<std::optional<Json>> transactionAsJson(QCoro::Task<std::optional<AccountingBankTransaction>> opening)
{
    const std::optional<AccountingBankTransaction> transaction = co_await std::move(opening);
    if (!transaction)
        co_return std::nullopt;
    co_return transaction->toJson();
}

} // namespace bank_page_local

DesktopBankTransactionsContent::DesktopBankTransactionsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _refresh(new QPushButton),
      _add(new QPushButton),
      _errorCard(new RecordErrorCard),
      _content(new QStackedWidget),
      _spinner(new Spinner),
      _empty(new QLabel),
      _table(new QTableView),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopBankTransactionsContent"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // The filter is passed as a function: the parameters are built once, yet each call of it sees
    // the account chosen last.
    _controller = new RecordPageController(context.session(), context.api(), context.log(),
                                           bankTransactionPageParams(language, [this] { return _filter; }), this);
    _model = new BankTransactionTableModel(*_controller, _accountNames, this);

    _refresh->setObjectName(QStringLiteral("bankTransactionsRefreshButton"));
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    setBankingButtonIcon(_refresh, LineIcon::refresh, false);
    setBankingButtonIcon(_add, LineIcon::add, true);
    _add->setObjectName(QStringLiteral("bankTransactionsAddButton"));
    _errorCard->setObjectName(QStringLiteral("bankTransactionsErrorCard"));
    _empty->setObjectName(QStringLiteral("bankTransactionsEmpty"));
    _spinner->setObjectName(QStringLiteral("bankTransactionsLoading"));
    _table->setObjectName(QStringLiteral("bankTransactionsTable"));
    _header = new AccountFilterHeader(QStringLiteral("bankTransactions"), _refresh, _add);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    root->addWidget(_header);
    root->addWidget(_errorCard);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _content->addWidget(spinnerPage);
    _empty->setAlignment(Qt::AlignCenter);
    _content->addWidget(_empty);
    // Each row offers just the remove action. The last function is false while the controller
    // loads, and the table as parent owns the delegate, since `setItemDelegate()` does not take it
    // over.
    _actions = new RowActionsDelegate(
        BankTransactionTableModel::actionsColumn, [](int) { return QList{RowActionsDelegate::Action::remove}; },
        [this] { return !_controller->loading(); }, _table);
    _table->setModel(_model);
    _table->setItemDelegate(_actions);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_table, {}, [this](const QModelIndex &index) { return _actions->rowActions(index); });
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, a view gets mouse moves only while a button is held down.
    _table->setMouseTracking(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    // Rows all have one height: the view need not measure a long list to lay it out.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(RowActionsDelegate::kButtonSize + 12);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit the rows on screen, not every row of a long list.
    _table->horizontalHeader()->setResizeContentsPrecision(0);
    _table->horizontalHeader()->setStretchLastSection(true);
    _content->addWidget(_table);
    root->addWidget(_content, 1);

    _dialog = [this, language](QList<PaymentAccount> accounts) {
        // The date is read when the dialog opens, so a page left open past midnight still passes
        // on the new day.
        return showBankTransactionDialog(this, language, std::move(accounts), _context.clock().today());
    };
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Bank transactions load")); });
    connect(_add, &QPushButton::clicked, this,
            [this] { fireAndForget(create(), _context.log(), QStringLiteral("Add bank transaction")); });
    connect(_actions, &RowActionsDelegate::clicked, this, [this](RowActionsDelegate::Action, int row) {
        fireAndForget(remove(row), _context.log(), QStringLiteral("Delete bank transaction"));
    });
    connect(_header->filter(), &QComboBox::activated, this, [this](int index) {
        const QString id = _header->filter()->itemData(index).toString();
        // Row 0 is "All accounts" and -1 means no row; both clear the filter.
        chooseAccountFilter(index <= 0 ? std::nullopt : std::optional<QString>(id));
    });
    connect(_controller, &ChangeNotifier::changed, this, &DesktopBankTransactionsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopBankTransactionsContent::applyTexts);
    applyTexts();
}

// Defined here because the header only forward-declares `AccountingUi`, and destroying the
// `unique_ptr` needs the complete type.
DesktopBankTransactionsContent::~DesktopBankTransactionsContent() = default;

void DesktopBankTransactionsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _controller->setShown(true);
}

void DesktopBankTransactionsContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

void DesktopBankTransactionsContent::applyTexts()
{
    const RecordLanguage &language = _controller->language();
    _header->title()->setText(_context.localizations().accountingItemTitle(QStringLiteral("bankTransactions")));
    _header->filterCaption()->setText(language.pick(QStringLiteral("Konto filtern"), QStringLiteral("Filter account")));
    _refresh->setText(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    _add->setText(language.pick(QStringLiteral("Hinzufügen"), QStringLiteral("Add")));
    _empty->setText(language.pick(QStringLiteral("Keine Banktransaktionen"), QStringLiteral("No bank transactions")));
    _actions->setToolTip(RowActionsDelegate::Action::remove, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    _model->retranslate();
    // If accounts are loaded, the emptied copy no longer matches them in `sync()`, so the filter
    // box is refilled and its "All accounts" entry appears in the new language.
    _indexedAccounts.clear();
    sync();
}

void DesktopBankTransactionsContent::sync()
{
    const bool loading = _controller->loading();
    const QList<Json> &accounts = _controller->lookup(0);
    // Compares address and size instead of the contents, which is cheap on every change signal.
    // `_indexedAccounts` shares the list's data, so that block stays allocated and its address
    // cannot be reused for a newer list; a list changed while shared gets its own block and is
    // noticed.
    if (accounts.constData() != _indexedAccounts.constData() || accounts.size() != _indexedAccounts.size()) {
        _indexedAccounts = accounts;
        _accountNames.rebuild(accounts);
        QComboBox *filter = _header->filter();
        const QSignalBlocker blocker(filter);
        filter->clear();
        filter->addItem(_controller->language().pick(QStringLiteral("Alle Konten"), QStringLiteral("All accounts")),
                        QString());
        for (const Json &json : accounts) {
            // Accounts that cannot be decoded are left out of the box.
            if (const std::optional<PaymentAccount> account = PaymentAccount::fromJson(json))
                filter->addItem(account->displayName(), account->id.value_or(QString()));
        }
        _model->retranslate();
    }
    QComboBox *filter = _header->filter();
    {
        const QSignalBlocker blocker(filter);
        // `findData()` gives -1 for an id not in the box, for example while the accounts are not
        // loaded; `qMax` turns that into row 0. `_filter` keeps the id, so a later `sync()` can
        // select it.
        filter->setCurrentIndex(_filter ? qMax(0, filter->findData(*_filter)) : 0);
    }
    filter->setEnabled(!loading);
    _refresh->setEnabled(!loading);
    _add->setEnabled(!loading);
    _errorCard->setVisible(_controller->error().has_value());
    _errorCard->setMessage(_controller->error().value_or(QString()));
    // Loading wins over empty, so the empty text does not show while records are still on their
    // way. Page 0 is the spinner because the constructor adds it first; a page inserted before it
    // would break this.
    if (loading)
        _content->setCurrentIndex(0);
    else if (_controller->records().isEmpty())
        _content->setCurrentWidget(_empty);
    else
        _content->setCurrentWidget(_table);
    // The delegate's function depends on `loading()`, and a change there is no change of the
    // model's data, so the repaint is asked for by hand.
    _table->viewport()->update();
}

void DesktopBankTransactionsContent::chooseAccountFilter(std::optional<QString> accountId)
{
    // Must be set before `reload()`, because the page parameters read the filter from here. An
    // empty value stands for all accounts; `sync()` then moves the box even if the call did not
    // come from it.
    _filter = std::move(accountId);
    sync();
    fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Bank transactions load"));
}

QCoro::Task<> DesktopBankTransactionsContent::create()
{
    using namespace bank_page_local;
    const QList<PaymentAccount> accounts = readableRecords<PaymentAccount>(_controller->lookup(0));
    // A copy, so the opener stays valid for this call even if `setTransactionDialog()` replaces
    // the member meanwhile.
    const TransactionDialogOpener open = _dialog;
    RecordPageController::RecordDialog dialog = [open, accounts](std::optional<Json>) {
        return transactionAsJson(open(accounts));
    };
    // No existing record is passed, as this is a creation; the lambda above ignores its argument
    // for the same reason.
    auto sending = _controller->createOrUpdate(std::nullopt, std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopBankTransactionsContent::remove(int row)
{
    // The method is public and the list can shrink after a reload, so a row outside the present
    // records is ignored.
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // A copy, since the controller's list may be replaced while the question is open.
    const Json record = _controller->records().at(row);
    const RecordLanguage &language = _controller->language();
    const QString id = RecordPageController::idOf(record);
    const QString title = language.pick(QStringLiteral("Banktransaktion löschen?"), QStringLiteral("Delete bank transaction?"));
    // An id of 42, for example, gives the question "Delete transaction 42?".
    const QString question = language.pick(QStringLiteral("Transaktion ") + id + QStringLiteral(" löschen?"),
                                           QStringLiteral("Delete transaction ") + id + QStringLiteral("?"));
    auto removing = _controller->remove(record, *_ui, title, question);
    co_await std::move(removing);
}

} // namespace palvero
