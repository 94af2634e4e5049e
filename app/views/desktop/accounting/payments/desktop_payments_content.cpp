/*
 * Lists payments of one direction, with an account filter in the header and buttons that a
 * delegate paints into each row. The controller delivers the payments plus two lookup lists,
 * accounts and suppliers, from which name indexes are built for the cell texts. Its change notice
 * leads through followLookups() to syncFilter(), which rebuilds the filter and repaints the
 * buttons. Choosing an account stores the filter and reloads, and the controller's parameters read
 * the stored value back. Add, edit, delete and allocations run as coroutines that take the payment
 * by its row.
 */
#include "views/desktop/accounting/payments/desktop_payments_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/row_actions.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/account_filter_header.h"
#include "views/desktop/accounting/payments/payment_dialog.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"
#include "views/desktop/accounting/payments/supplier_payment_allocations_dialog.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PaymentAccount;
using mervane_shared::Supplier;

namespace payments_page_local {

// Turns the dialog's typed answer into the JSON the controller works with. The task is a by-value
// parameter, so this coroutine keeps it alive while waiting.
QCoro::Task<std::optional<Json>> paymentAsJson(QCoro::Task<std::optional<AccountingPayment>> opening)
{
    const std::optional<AccountingPayment> payment = co_await std::move(opening);
    if (!payment)
        co_return std::nullopt;
    co_return payment->toJson();
}

} // namespace payments_page_local

DesktopPaymentsContent::DesktopPaymentsContent(EngineContext &context, bool embedded, const QString &title,
                                               AccountingPaymentDirection direction, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _title(title),
      _direction(direction),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopPaymentsContent"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // The filter is read through the callback when asked for, so storing a new `_filter` before a
    // reload is enough.
    _controller = new RecordPageController(context.session(), context.api(), context.log(),
                                           paymentPageParams(language, direction, [this] { return _filter; }), this);
    QList<RecordColumn> columns;
    const std::pair<const char *, const char *> headers[] = {
        {"Bezahlt am", "Paid at"}, {"Betrag", "Amount"},          {"Währung", "Currency"},   {"Konto", "Account"},
        {"Methode", "Method"},     {"Gegenpartei", "Counterparty"}, {"Referenz", "Reference"}, {"Gebühr", "Fee"}};
    // The number of the header is also the number of the cell: entry 3, Konto or Account, shows
    // value 3 of paymentCells(). Reordering the headers alone would put texts under the wrong
    // heading. The name indexes are members, so cells asked for later use their current content.
    for (int i = 0; i < int(std::size(headers)); ++i) {
        const QString german = QString::fromUtf8(headers[i].first);
        const QString english = QString::fromUtf8(headers[i].second);
        columns.append({[language, german, english] { return language.pick(german, english); },
                        [this, i](const Json &payment) { return paymentCells(payment, _accountNames, _supplierNames).value(i); }});
    }
    _model = new RecordTableModel(*_controller, std::move(columns), {}, this);
    RecordTableTexts texts{[this] { return _title; },
                           {},
                           [language] { return language.pick(QStringLiteral("Keine Zahlungen"), QStringLiteral("No payments")); }};
    _frame = new RecordTablePage(QStringLiteral("payments"), *_controller, *_model, context.log(), std::move(texts));
    _header = new AccountFilterHeader(QStringLiteral("payments"), _frame->refreshButton(), _frame->addButton());
    _frame->replaceHeader(_header);
    _actions = new RowActionsDelegate(
        actionsColumn,
        [this](int row) {
            // Edit and delete are offered on each row, with allocations in front of them where
            // showsAllocations() agrees. The bounds are checked before the record is touched.
            QList<RowActionsDelegate::Action> actions;
            const QList<Json> &records = _controller->records();
            if (row >= 0 && row < records.size() && showsAllocations(_direction, records.at(row)))
                actions.append(RowActionsDelegate::Action::allocations);
            actions.append({RowActionsDelegate::Action::edit, RowActionsDelegate::Action::remove});
            return actions;
        },
        [this] { return !_controller->loading(); }, _frame->table());
    _frame->table()->setItemDelegate(_actions);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_frame->table(), {}, [this](const QModelIndex &index) { return _actions->rowActions(index); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    // The date is asked of the clock when the dialog opens, not when the page is built, so a page
    // left open overnight offers the new day.
    _dialog = [this, language](QString dialogTitle, std::optional<AccountingPayment> existing,
                               QList<PaymentAccount> accounts, QList<Supplier> suppliers) {
        return showPaymentDialog(this, language, std::move(dialogTitle), _direction, std::move(existing),
                                 std::move(accounts), std::move(suppliers), _context.clock().today());
    };
    _allocations = [this, language](QString companyId, QString paymentId, QString supplierId) {
        return showSupplierPaymentAllocationsDialog(this, _context.api(), _context.log(), language, std::move(companyId),
                                                    std::move(paymentId), std::move(supplierId));
    };
    connect(_frame, &RecordTablePage::addRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("Add payment")); });
    connect(_actions, &RowActionsDelegate::clicked, this, [this](RowActionsDelegate::Action action, int row) {
        switch (action) {
        case RowActionsDelegate::Action::allocations:
            fireAndForget(manageAllocations(row), _context.log(), QStringLiteral("Payment allocations"));
            break;
        case RowActionsDelegate::Action::edit:
            fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit payment"));
            break;
        case RowActionsDelegate::Action::remove:
            fireAndForget(remove(row), _context.log(), QStringLiteral("Delete payment"));
            break;
        case RowActionsDelegate::Action::lock: // not among a payment's buttons
            break;
        }
    });
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex(). Entry 0 is
    // the one for all accounts and becomes no filter; entry 2, say, becomes the id stored with the
    // second account.
    connect(_header->filter(), &QComboBox::activated, this, [this](int index) {
        const QString id = _header->filter()->itemData(index).toString();
        chooseAccountFilter(index <= 0 ? std::nullopt : std::optional<QString>(id));
    });
    connect(_controller, &ChangeNotifier::changed, this, &DesktopPaymentsContent::followLookups);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopPaymentsContent::applyTexts);
    // Sets the first texts and fills the filter, so it needs the header and the delegate in place.
    applyTexts();
}

DesktopPaymentsContent::~DesktopPaymentsContent() = default;

void DesktopPaymentsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _controller->setShown(true);
}

void DesktopPaymentsContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

// The title is display text and no part of the query, so nothing is reloaded.
void DesktopPaymentsContent::setTitle(const QString &title)
{
    _title = title;
    _header->title()->setText(_title);
}

// Runs once at the end of construction and again when the language changes. The filter is rebuilt
// as well, because its first entry is a translated text.
void DesktopPaymentsContent::applyTexts()
{
    const RecordLanguage &language = _controller->language();
    _frame->applyTexts();
    _header->title()->setText(_title);
    _header->filterCaption()->setText(language.pick(QStringLiteral("Konto filtern"), QStringLiteral("Filter account")));
    _actions->setToolTip(RowActionsDelegate::Action::allocations,
                         language.pick(QStringLiteral("Zuordnungen"), QStringLiteral("Allocations")));
    _actions->setToolTip(RowActionsDelegate::Action::edit, language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
    _actions->setToolTip(RowActionsDelegate::Action::remove, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    syncFilter();
}

void DesktopPaymentsContent::followLookups()
{
    const QList<Json> &accounts = _controller->lookup(0);
    const QList<Json> &suppliers = _controller->lookup(1);
    // Compares the buffers, not the contents. QList shares its data between copies, so an
    // unchanged lookup still has the address of the copy kept here. Holding that copy also keeps
    // the buffer from being freed and its address used again, and a write to the controller's list
    // would detach it to a new one. A reloaded list with equal contents counts as new, which costs
    // one needless rebuild.
    const bool sameAccounts = accounts.constData() == _indexedAccounts.constData() && accounts.size() == _indexedAccounts.size();
    const bool sameSuppliers =
        suppliers.constData() == _indexedSuppliers.constData() && suppliers.size() == _indexedSuppliers.size();
    if (!sameAccounts) {
        _indexedAccounts = accounts;
        _accountNames.rebuild(accounts);
    }
    if (!sameSuppliers) {
        _indexedSuppliers = suppliers;
        _supplierNames.rebuild(suppliers);
    }
    // The cells draw on both name indexes, so either one changing outdates texts the model has
    // already given out.
    if (!sameAccounts || !sameSuppliers)
        _model->retranslate();
    syncFilter();
}

void DesktopPaymentsContent::syncFilter()
{
    QComboBox *filter = _header->filter();
    // Clearing and filling the box moves its current index; the blocker keeps those steps from
    // being signalled as changes.
    const QSignalBlocker blocker(filter);
    filter->clear();
    filter->addItem(_controller->language().pick(QStringLiteral("Alle Konten"), QStringLiteral("All accounts")), QString());
    for (const Json &json : _controller->lookup(0)) {
        if (const std::optional<PaymentAccount> account = PaymentAccount::fromJson(json))
            filter->addItem(account->displayName(), account->id.value_or(QString()));
    }
    // The choice is found again by id, since positions may shift with a new account list. An id
    // not in the list gives -1: the box shows no choice, but `_filter` is kept and can be matched
    // by a later call.
    filter->setCurrentIndex(_filter ? filter->findData(*_filter) : 0);
    filter->setEnabled(!_controller->loading());
    // The row buttons are painted, not widgets, and ask for the loading state through a callback,
    // so a change of that state needs a repaint.
    _frame->table()->viewport()->update();
}

void DesktopPaymentsContent::chooseAccountFilter(std::optional<QString> accountId)
{
    // Must be stored before the next two calls, which select the entry and load the list by it.
    _filter = std::move(accountId);
    syncFilter();
    fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Payments load"));
}

// A row outside the records ends the call without a dialog. The presence of a record decides the
// title, so it is tested before `existing` is moved to the controller.
QCoro::Task<> DesktopPaymentsContent::createOrUpdate(std::optional<int> row)
{
    using namespace payments_page_local;
    std::optional<Json> existing;
    if (row) {
        if (*row < 0 || *row >= _controller->records().size())
            co_return;
        existing = _controller->records().at(*row);
    }
    const RecordLanguage &language = _controller->language();
    const QString title = existing ? language.pick(QStringLiteral("Zahlung bearbeiten"), QStringLiteral("Edit payment"))
                                   : language.pick(QStringLiteral("Zahlung hinzufügen"), QStringLiteral("Add payment"));
    // Decoded into lists of their own, so the choices in an open dialog do not change when the
    // controller's lookups do.
    const QList<PaymentAccount> accounts = readableRecords<PaymentAccount>(_controller->lookup(0));
    const QList<Supplier> suppliers = readableRecords<Supplier>(_controller->lookup(1));
    const PaymentDialogOpener open = _dialog;
    RecordPageController::RecordDialog dialog = [open, title, accounts, suppliers](std::optional<Json> record) {
        std::optional<AccountingPayment> payment;
        if (record)
            payment = AccountingPayment::fromJson(*record);
        return paymentAsJson(open(title, std::move(payment), accounts, suppliers));
    };
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPaymentsContent::remove(int row)
{
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // Copied, because the list may be replaced while the removal is awaited.
    const Json record = _controller->records().at(row);
    const RecordLanguage &language = _controller->language();
    const QString id = RecordPageController::idOf(record);
    const QString title = language.pick(QStringLiteral("Zahlung löschen?"), QStringLiteral("Delete payment?"));
    // The payment is named by its id: P-17 gives "Zahlung P-17 löschen?" or "Delete payment
    // P-17?".
    const QString question = language.pick(QStringLiteral("Zahlung ") + id + QStringLiteral(" löschen?"),
                                           QStringLiteral("Delete payment ") + id + QStringLiteral("?"));
    auto removing = _controller->remove(record, *_ui, title, question);
    co_await std::move(removing);
}

// Does nothing without a selected company, for a row outside the records, for a payment that
// allocationTargetOf() gives no target, or when no opener is set.
QCoro::Task<> DesktopPaymentsContent::manageAllocations(int row)
{
    const std::optional<QString> company = selectedCompanyIdOf(_context.session());
    if (!company || row < 0 || row >= _controller->records().size())
        co_return;
    const std::optional<AllocationTarget> target = allocationTargetOf(_direction, _controller->records().at(row));
    if (!target || !_allocations)
        co_return;
    // The copy lives in the coroutine's frame, so the opener and what it captured outlast the wait
    // even if `_allocations` is replaced meanwhile.
    const AllocationsOpener open = _allocations;
    auto waiting = open(*company, target->paymentId, target->supplierId);
    co_await std::move(waiting);
}

} // namespace palvero
