/*
 * Joins the customer records' controller, list model and list page with the customer dialog.
 * Requests from the list page start newCustomer() or editCustomer(), and both end in openDialog(),
 * which waits for the dialog, reloads the list after a save and then shows a message. Showing and
 * hiding the page tells the controller whether it is on screen.
 */
#include "views/desktop/accounting/customers/desktop_customers_content.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/customers/customer_list_entry.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/customers/customer_create_dialog.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_list_page.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Customer;

// Messages go to the page's own UI until setUi() replaces `_ui`. `_ownUi` is declared before
// `_ui`, so it already exists when `_ui` takes its pointer.
DesktopCustomersContent::DesktopCustomersContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopCustomersContent"));
    // The localizations are fetched through a function instead of being stored, so texts picked
    // later follow a language change.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    _controller = new RecordPageController(context.session(), context.api(), context.log(), customerPageParams(language),
                                           this);
    // A record that cannot be parsed is listed as an empty customer instead of being left out.
    _model = new RecordListModel(
        *_controller,
        [language](const Json &record) {
            return customerListEntry(Customer::fromJson(record).value_or(Customer{}), language);
        },
        this);
    RecordListTexts texts{
        [&context] { return context.localizations().accountingItemTitle(QStringLiteral("customers")); },
        [language] { return language.pick(QStringLiteral("Neuer Kunde"), QStringLiteral("New customer")); },
        [language] { return language.pick(QStringLiteral("Kunden suchen"), QStringLiteral("Search customers")); }};
    _frame = new RecordListPage(QStringLiteral("customers"), *_controller, *_model, context.log(), std::move(texts));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    // The default dialog: a given customer means edit, none means create, where the id is not
    // used.
    _dialog = [&context, this](QString companyId, std::optional<Customer> customer, QString customerId) {
        if (customer)
            return showCustomerEditDialog(context, this, std::move(companyId), std::move(*customer), std::move(customerId));
        return showCustomerCreateDialog(context, this, std::move(companyId));
    };
    connect(_frame, &RecordListPage::newRequested, this,
            [this] { fireAndForget(newCustomer(), _context.log(), QStringLiteral("New customer")); });
    connect(_frame, &RecordListPage::editRequested, this,
            [this](int row) { fireAndForget(editCustomer(row), _context.log(), QStringLiteral("Edit customer")); });
    // The texts are functions, so applying them again after a language change reads the new
    // wording.
    connect(&context.localizationScope(), &ChangeNotifier::changed, _frame, &RecordListPage::applyTexts);
}

// Defined here because the unique_ptr member needs the complete AccountingUi type, which the
// header only forward-declares.
DesktopCustomersContent::~DesktopCustomersContent() = default;

void DesktopCustomersContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load starts after the first frame, and only while the page still exists.
    QTimer::singleShot(0, this, [this] {
        // The page may have been hidden again before the timer fires; without this check the late
        // call would undo the setShown(false) from hideEvent().
        if (isVisible())
            _controller->setShown(true);
    });
}

void DesktopCustomersContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

QCoro::Task<> DesktopCustomersContent::newCustomer()
{
    co_await openDialog(std::nullopt, QString());
}

QCoro::Task<> DesktopCustomersContent::editCustomer(int row)
{
    // The row comes from outside, so one that is out of range opens nothing.
    if (row < 0 || row >= _controller->records().size())
        co_return;
    const Json record = _controller->records().at(row);
    const Customer customer = Customer::fromJson(record).value_or(Customer{});
    const QString id = customer.id.value_or(QString());
    // An edit needs an id to save under; a record without one opens no dialog.
    if (id.isEmpty())
        co_return;
    co_await openDialog(customer, id);
}

// The parameters are taken by value so that they live in the coroutine across its suspensions.
// Without a selected company or a dialog it ends silently.
QCoro::Task<> DesktopCustomersContent::openDialog(std::optional<Customer> customer, QString customerId)
{
    const std::optional<QString> company = selectedCompanyIdOf(_context.session());
    if (!company || !_dialog)
        co_return;
    const bool editing = customer.has_value();
    // The message speaks the language the dialog was opened in.
    const RecordLanguage &language = _controller->language();
    const QString prefix = editing ? language.pick(QStringLiteral("Kunde aktualisiert: "), QStringLiteral("Customer updated: "))
                                   : language.pick(QStringLiteral("Kunde erstellt: "), QStringLiteral("Customer created: "));
    // The page can be destroyed during either wait, so this guard is tested after each one before
    // any member is touched.
    Mounted mounted(this);
    // The copy keeps the callable and its captures alive while its task runs, even if
    // setCustomerDialog() swaps the member meanwhile.
    const CustomerDialog open = _dialog;
    auto opening = open(*company, std::move(customer), std::move(customerId));
    const std::optional<Customer> saved = co_await std::move(opening);
    // No customer means nothing was saved, so neither reload nor message follows.
    if (!mounted || !saved)
        co_return;
    // Reloading comes first, so the message appears once the reload has finished.
    co_await _controller->reload();
    if (!mounted)
        co_return;
    _ui->snack(prefix + saved->displayName());
}

} // namespace palvero
