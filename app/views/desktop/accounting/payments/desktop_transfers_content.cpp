/*
 * Shows transfers in a table and runs their add, edit and delete actions. The constructor builds a
 * controller, a model on top of it and a page on top of both, then connects the page's requests to
 * coroutines that work through the controller. Records travel as Json between controller and
 * table, while the dialog works with typed transfers, so createOrUpdate converts in both
 * directions. Account names come from an index that followLookups rebuilds when the controller's
 * account list is replaced.
 */
#include "views/desktop/accounting/payments/desktop_transfers_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/transfer_dialog.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;

namespace transfers_local {

// Adapts the typed dialog task to the Json result the controller's dialog type asks for. The task
// is taken by value so that this coroutine's frame owns it while suspended; an empty result is
// passed on as empty.
QCoro::Task<std::optional<Json>> transferAsJson(QCoro::Task<std::optional<AccountingTransfer>> opening)
{
    const std::optional<AccountingTransfer> transfer = co_await std::move(opening);
    if (!transfer)
        co_return std::nullopt;
    co_return transfer->toJson();
}

} // namespace transfers_local

// _ui points at the widget's own implementation until setUi replaces it. Controller, model and
// page are created in that order because each takes a reference to the ones before it.
DesktopTransfersContent::DesktopTransfersContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopTransfersContent"));
    // A local that the lambdas below copy, because they run long after the constructor has
    // returned.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    _controller = new RecordPageController(context.session(), context.api(), context.log(), transferPageParams(language),
                                           this);
    QList<RecordColumn> columns;
    // German comes first, English second. The position in this array is also the cell index: entry
    // 2, "Currency", shows cell 2 of transferCells, so both orders have to change together.
    const std::pair<const char *, const char *> headers[] = {{"Valutadatum", "Value date"}, {"Betrag", "Amount"},
                                                             {"Währung", "Currency"},       {"Von", "From"},
                                                             {"Bis", "To"},                 {"Referenz", "Reference"}};
    for (int i = 0; i < int(std::size(headers)); ++i) {
        const QString german = QString::fromUtf8(headers[i].first);
        const QString english = QString::fromUtf8(headers[i].second);
        // The index i is captured by value, but _accountNames is read through this on each call,
        // so a rebuilt index takes effect without new columns.
        columns.append({[language, german, english] { return language.pick(german, english); },
                        [this, i](const Json &transfer) { return transferCells(transfer, _accountNames).value(i); }});
    }
    _model = new RecordTableModel(*_controller, std::move(columns), {}, this);
    RecordTableTexts texts{[&context] { return context.localizations().accountingItemTitle(QStringLiteral("transfers")); },
                           {},
                           [language] { return language.pick(QStringLiteral("Keine Umbuchungen"), QStringLiteral("No transfers")); }};
    _frame = new RecordTablePage(QStringLiteral("transfers"), *_controller, *_model, context.log(), std::move(texts));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The page was created without a parent; adding it to this widget's layout makes the widget
    // its parent and owner.
    root->addWidget(_frame);

    // Default opener. It asks the clock when the dialog opens, not when the page is built, so a
    // page left open past midnight passes the new day.
    _dialog = [this, language](QString title, std::optional<AccountingTransfer> existing, QList<PaymentAccount> accounts) {
        return showTransferDialog(this, language, std::move(title), std::move(existing), std::move(accounts),
                                  _context.clock().today());
    };
    // A signal handler cannot await, so the task goes to fireAndForget with the log and a label.
    // No row means a new transfer.
    connect(_frame, &RecordTablePage::addRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("Add transfer")); });
    connect(_frame, &RecordTablePage::editRequested, this,
            [this](int row) { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit transfer")); });
    connect(_frame, &RecordTablePage::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete transfer")); });
    connect(_controller, &ChangeNotifier::changed, this, &DesktopTransfersContent::followLookups);
    connect(&context.localizationScope(), &ChangeNotifier::changed, _frame, &RecordTablePage::applyTexts);
}

// Defaulted here, where the full type behind _ownUi is known; the header only forward-declares it.
DesktopTransfersContent::~DesktopTransfersContent() = default;

void DesktopTransfersContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _controller->setShown(true);
}

void DesktopTransfersContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

void DesktopTransfersContent::followLookups()
{
    const QList<Json> &accounts = _controller->lookup(0);
    // Same buffer and same size mean the list was not replaced. Holding a copy in _indexedAccounts
    // keeps that buffer alive, so its address cannot be reused for other data, and a change to the
    // controller's list would detach it to a new buffer. An equal list in another buffer merely
    // costs a rebuild.
    if (accounts.constData() == _indexedAccounts.constData() && accounts.size() == _indexedAccounts.size())
        return;
    _indexedAccounts = accounts;
    _accountNames.rebuild(accounts);
    // Must follow the rebuild, or cells read again at this point would still get the old names.
    _model->retranslate();
}

QCoro::Task<> DesktopTransfersContent::createOrUpdate(std::optional<int> row)
{
    using namespace transfers_local;
    std::optional<Json> existing;
    if (row) {
        // With three records, rows 0 to 2 pass, while -1 and 3 end the call without a dialog.
        if (*row < 0 || *row >= _controller->records().size())
            co_return;
        // Copied, because a load may replace the controller's list while the dialog is open.
        existing = _controller->records().at(*row);
    }
    const RecordLanguage &language = _controller->language();
    const QString title = existing ? language.pick(QStringLiteral("Umbuchung bearbeiten"), QStringLiteral("Edit transfer"))
                                   : language.pick(QStringLiteral("Umbuchung hinzufügen"), QStringLiteral("Add transfer"));
    const QList<PaymentAccount> accounts = readableRecords<PaymentAccount>(_controller->lookup(0));
    // The opener, title and accounts are copied into the lambda, so a later setTransferDialog or
    // account load does not alter a dialog already under way.
    const TransferDialogOpener open = _dialog;
    RecordPageController::RecordDialog dialog = [open, title, accounts](std::optional<Json> record) {
        std::optional<AccountingTransfer> transfer;
        if (record)
            transfer = AccountingTransfer::fromJson(*record);
        return transferAsJson(open(title, std::move(transfer), accounts));
    };
    // existing is moved away here, so the title, which depends on it, has to be chosen earlier.
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopTransfersContent::remove(int row)
{
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // A copy again: the row number may point at another record by the time the deletion is
    // confirmed.
    const Json record = _controller->records().at(row);
    const RecordLanguage &language = _controller->language();
    const QString id = RecordPageController::idOf(record);
    const QString title = language.pick(QStringLiteral("Umbuchung löschen?"), QStringLiteral("Delete transfer?"));
    const QString question = language.pick(QStringLiteral("Umbuchung ") + id + QStringLiteral(" löschen?"),
                                           QStringLiteral("Delete transfer ") + id + QStringLiteral("?"));
    // _ui is dereferenced, so setUi must not have been given null. The title and question live in
    // this coroutine's frame and stay valid until the awaited task ends.
    auto removing = _controller->remove(record, *_ui, title, question);
    co_await std::move(removing);
}

} // namespace palvero
