/*
 * Builds the invoice list page and runs what its buttons, table rows and menus start. The view
 * model holds the rows; its change signal leads to `sync`, which brings the frame up to date,
 * while language and session changes lead to `applyTexts` and `applyPermission`. Loading waits for
 * the first show. Row actions and the editor run as coroutines that may still be waiting when the
 * page is destroyed, so each one checks `Mounted` before it touches the page again. The list is
 * reloaded only after an action or editor reports a change.
 */
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "utils/permissions/accounting_permissions.h"
#include "viewmodels/accounting/invoices/invoice_action_flows.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"
#include "views/desktop/accounting/invoices/invoice_page_actions.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"
#include "views/desktop/accounting/invoices/invoice_table_delegate.h"
#include "views/desktop/accounting/invoices/invoice_table_model.h"
#include "views/desktop/accounting/invoices/menu_choice.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Invoice;
using Column = InvoiceListViewModel::Column;

namespace {

// An invoice without an id yields an empty string, so the flows below take a plain QString and
// need no optional.
QString wireId(const Invoice &invoice)
{
    return invoice.id.value_or(QString());
}

} // namespace

// `_ui` is a plain pointer into the object `_sharedUi` owns, which works because `_sharedUi` is
// declared, and so initialised, before it. The same holds for `_model`, which is built from the
// finished `_list`. Keep that member order in the header.
DesktopInvoicesContent::DesktopInvoicesContent(EngineContext &context, bool embedded,
                                               std::optional<QString> initialSearch, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _list(new InvoiceListViewModel(context.session(), context.clock(), context.log(), context.api(),
                                     InvoiceListViewModel::kSearchDebounce, this)),
      _model(new InvoiceTableModel(context, *_list, this)),
      _sharedUi(std::make_shared<DesktopAccountingUi>(context, this)),
      _ui(_sharedUi.get())
{
    setObjectName(QStringLiteral("DesktopInvoicesContent"));
    // Has to come before the flows are built: `makeInvoiceActionFlows` reads the `documentEditor`
    // hook while it runs and does not look it up again later.
    installDocumentEditorPage(context);
    _actions = makeInvoiceActionFlows(context, _sharedUi, this);
    // A blank search counts as none, and outer spaces are dropped: "  4711 " is kept as "4711".
    if (initialSearch && !initialSearch->trimmed().isEmpty())
        _initialSearch = initialSearch->trimmed();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    // One width per column, in column order. The last leaves room for five buttons of the
    // delegate's size plus 8 pixels, so a sixth button in a row needs a larger factor here.
    const int widths[] = {150, 220, 110, 110, 110, 130, 5 * InvoiceTableDelegate::kButtonSize + 8};
    _frame =
        addSalesListFrame(this, root, QStringLiteral("invoice"), QStringLiteral("newInvoiceButton"), *_list, _chips,
                          _model, InvoiceTableDelegate::kButtonSize + 8, QList<int>(std::begin(widths), std::end(widths)),
                          Column::customer);
    auto *delegate = new InvoiceTableDelegate(context, *_list, _frame.table);
    _frame.table->setItemDelegate(delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_frame.table, {}, [table = _frame.table, delegate](const QModelIndex &index) {
        return delegate->rowActions(table, index);
    });

    // A click handler cannot await, so the coroutine is handed to `fireAndForget` together with
    // the log and a label naming the task.
    connect(_frame.newButton, &QPushButton::clicked, this,
            [this] { fireAndForget(openEditor(std::nullopt), _context.log(), QStringLiteral("New invoice")); });
    connect(delegate, &InvoiceTableDelegate::actionTriggered, this, [this](int row, InvoiceRowAction action, QPoint at) {
        fireAndForget(runRowAction(row, action, at), _context.log(), QStringLiteral("Invoice row action"));
    });
    connect(_list, &ChangeNotifier::changed, this, &DesktopInvoicesContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopInvoicesContent::applyTexts);
    connect(&context.session(), &ChangeNotifier::changed, this, &DesktopInvoicesContent::applyPermission);

    // The text goes to the field and to the list separately. Blocking the field's signals keeps
    // `setText` from also acting as typed input; the list already has the search when `showEvent`
    // starts it.
    if (_initialSearch) {
        const QSignalBlocker quiet(_frame.search);
        _frame.search->setText(*_initialSearch);
        _list->setSearchText(*_initialSearch);
    }
    applyTexts();
    applyPermission();
    sync();
}

DesktopInvoicesContent::~DesktopInvoicesContent() = default;

// Wraps `ui` in a shared pointer with an empty deleter, so the page never deletes it and the
// caller must keep it alive as long as the page or a running flow uses it. The flows are rebuilt
// because they hold the UI they were made with; a flow already under way goes on with the former
// one.
void DesktopInvoicesContent::setUi(AccountingUi *ui)
{
    _ui = ui;
    _sharedUi = std::shared_ptr<AccountingUi>(ui, [](AccountingUi *) {});
    _actions = makeInvoiceActionFlows(_context, _sharedUi, this);
}

// A widget gets a show event every time it becomes visible again, so `_shownOnce` limits the first
// load to a single run. Later shows keep the rows as they are.
void DesktopInvoicesContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    // After the first frame, and only while the page still exists.
    QTimer::singleShot(0, this, [this] { _list->start(); });
}

// Compares with the last initial search, not with what the field holds now. After "4711", a call
// with " 4711 " or with a blank text changes nothing, so this method cannot clear a search. Unlike
// in the constructor, the field's signals stay on, and `setText` reaches the listeners of the
// search field.
void DesktopInvoicesContent::setInitialSearch(std::optional<QString> search)
{
    const QString next = search.value_or(QString()).trimmed();
    if (next.isEmpty() || next == _initialSearch.value_or(QString()))
        return;
    _initialSearch = next;
    _frame.search->setText(next);
    // Bound to `this` as its context object, so the queued call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { _list->reload(); });
}

// Runs once at construction and again on each change of the localization scope, so every text set
// here must be safe to set repeatedly. The status column is measured anew because chip labels
// differ in length: a minimum chip width of 120 gives 120 + 24 = 144, while 90 gives 114 and is
// raised to 130.
void DesktopInvoicesContent::applyTexts()
{
    const AppLocalizations &texts = _context.localizations();
    _frame.title->setText(texts.accountingItemTitle(QStringLiteral("invoices")));
    _frame.newButton->setText(salesText(texts, QStringLiteral("Neue Rechnung"), QStringLiteral("New invoice")));
    applySalesListTexts(_frame, _chips, texts);
    _model->retranslate();
    // The status column fits the widest chip of the language.
    _frame.table->horizontalHeader()->resizeSection(
        Column::status, std::max(130, invoiceChipMinWidth(_context, invoiceChipLabelStyle(_frame.table->font())) + 24));
    sync();
}

// Hides the button instead of disabling it, and follows the session, so a changed permission shows
// without reopening the page. The row buttons are not handled here.
void DesktopInvoicesContent::applyPermission()
{
    _frame.newButton->setVisible(hasAccountingPermission(_context.session(), QStringLiteral("accounting.invoices.write")));
}

void DesktopInvoicesContent::sync()
{
    syncSalesListFrame(_frame, _chips, *_list, _context.localizations());
}

// The factory captures the context and the id but not `this`, so creating the editor does not
// depend on the page. A missing result or an invalid QVariant means nothing was saved to show, and
// the list stays as it is.
QCoro::Task<> DesktopInvoicesContent::openEditor(std::optional<QString> invoiceId)
{
    Mounted mounted(this);
    EngineContext &context = _context;
    auto pushing = _ui->push([&context, invoiceId] { return new DesktopInvoiceEditor(context, invoiceId); });
    const std::optional<QVariant> result = co_await std::move(pushing);
    if (mounted && result && result->isValid())
        _list->reload();
}

// A row number is only good for the moment of the click, so it is checked against the current
// count: with 3 rows, 0 to 2 pass and 3 returns at once. Everything needed later is read from the
// row before the first wait.
QCoro::Task<> DesktopInvoicesContent::runRowAction(int row, InvoiceRowAction action, QPoint anchor)
{
    if (row < 0 || row >= _list->count())
        co_return;
    // A copy, since the list can reload and shift its rows while a flow waits.
    const Invoice invoice = _list->at(row);
    const QString id = wireId(invoice);
    const QString number = invoice.number.value_or(QString());
    // Kept here: the flow may outlast the page, and a new `setUi` replaces the member.
    const std::shared_ptr<InvoiceActionFlows> flows = _actions;
    InvoiceActions &actions = *flows;
    const AppLocalizations &texts = _context.localizations();
    Mounted mounted(this);
    // Set by those flows that report whether they changed something; preview and download leave it
    // false.
    bool reload = false;
    switch (action) {
    case InvoiceRowAction::preview:
        co_await actions.previewPdf(id, number);
        break;
    case InvoiceRowAction::save:
        co_await actions.downloadPdf(id, number);
        break;
    // Does nothing when no document editor is installed. The lambda takes its own copy of the
    // hook, and a missing storno id is passed on as an empty string.
    case InvoiceRowAction::openStorno: {
        const auto &makeEditor = invoicePageHooks(_context).documentEditor;
        if (!makeEditor)
            break;
        const QString stornoId = invoice.stornoDocumentId.value_or(QString()).trimmed();
        auto pushing = _ui->push([makeEditor, stornoId] {
            return makeEditor(QStringLiteral("Storno"), QStringLiteral("storno"), stornoId);
        });
        co_await std::move(pushing);
        break;
    }
    case InvoiceRowAction::markPaid:
        reload = co_await actions.markPaid(id, number);
        break;
    case InvoiceRowAction::remove:
        reload = co_await actions.deleteInvoice(id, number);
        break;
    // `openEditor` reloads the list itself when an invoice comes back, so `reload` stays false and
    // the list is not fetched twice.
    case InvoiceRowAction::edit:
        co_await openEditor(id);
        break;
    // The page may be gone by the time the menu closes, so `mounted` is tested before the choice
    // is acted on. No choice ends the action without a change.
    case InvoiceRowAction::finalizeMenu: {
        auto choosing = chooseFinalizeAction(this, texts, anchor);
        const std::optional<InvoiceFinalizeAction> what = co_await std::move(choosing);
        if (!mounted || !what)
            break;
        reload = co_await actions.finalizeFromList(id, *what);
        break;
    }
    // The two entries are told apart by comparing pointers: the first means a plain storno,
    // anything else the variant with a new draft. A third entry would need a test of its own.
    case InvoiceRowAction::stornoMenu: {
        auto *menu = new QMenu(this);
        sizeMenuEntries(menu, 48);
        const QColor ink = menu->palette().color(QPalette::WindowText);
        QAction *storno = menu->addAction(lineIcon(LineIcon::undo, ink, 18),
                                          salesText(texts, QStringLiteral("Stornieren"), QStringLiteral("Storno")));
        menu->addAction(lineIcon(LineIcon::contentCopy, ink, 18),
                        salesText(texts, QStringLiteral("Stornieren und als Draft duplizieren"),
                                  QStringLiteral("Storno + duplicate as draft")));
        QAction *chosen = co_await chooseFromMenu(menu, anchor);
        if (!mounted || !chosen)
            break;
        reload = co_await actions.storno(id, chosen == storno ? InvoiceStornoAction::storno
                                                               : InvoiceStornoAction::stornoAndDuplicateDraft);
        break;
    }
    }
    // The one place where changed rows are fetched again, reached by each case that breaks out of
    // the switch.
    if (mounted && reload)
        _list->reload();
}

} // namespace palvero
