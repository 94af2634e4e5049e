/*
 * Connects the shared record list page to suppliers and runs the supplier dialog. The controller
 * holds the records, the list model turns each into a row, and the frame reports clicks as
 * requests that start newSupplier() or editSupplier(). Both end in openDialog(), which reloads the
 * list and shows a message after a save. Showing and hiding the page is passed to the controller.
 */
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/purchasing/supplier_page.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/purchasing/supplier_create_dialog.h"
#include "views/desktop/accounting/records/record_list_page.h"

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Supplier;

DesktopSuppliersContent::DesktopSuppliersContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopSuppliersContent"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    _controller = new RecordPageController(context.session(), context.api(), context.log(), supplierPageParams(language),
                                           this);
    // A record that cannot be parsed still yields a row, made from an empty supplier. Rows thus
    // stay in step with the controller's records, which editSupplier() indexes by row number.
    _model = new RecordListModel(
        *_controller,
        [language](const Json &record) {
            return supplierListEntry(Supplier::fromJson(record).value_or(Supplier{}), language);
        },
        this);
    // The texts are functions, not strings, so applyTexts() can fetch them again after a language
    // change.
    RecordListTexts texts{
        [&context] { return context.localizations().accountingItemTitle(QStringLiteral("suppliers")); },
        [language] { return language.pick(QStringLiteral("Neu"), QStringLiteral("New")); },
        [language] { return language.pick(QStringLiteral("Suche"), QStringLiteral("Search")); }};
    _frame = new RecordListPage(QStringLiteral("suppliers"), *_controller, *_model, context.log(), std::move(texts));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    // The presence of a supplier decides between editing and creating; the supplier id is unused
    // when creating.
    _dialog = [&context, this](QString companyId, std::optional<Supplier> supplier, QString supplierId) {
        if (supplier)
            return showSupplierEditDialog(context, this, std::move(companyId), std::move(*supplier), std::move(supplierId));
        return showSupplierCreateDialog(context, this, std::move(companyId));
    };
    connect(_frame, &RecordListPage::newRequested, this,
            [this] { fireAndForget(newSupplier(), _context.log(), QStringLiteral("New supplier")); });
    connect(_frame, &RecordListPage::editRequested, this,
            [this](int row) { fireAndForget(editSupplier(row), _context.log(), QStringLiteral("Edit supplier")); });
    connect(&context.localizationScope(), &ChangeNotifier::changed, _frame, &RecordListPage::applyTexts);
}

// Defined here because deleting _ownUi needs the complete AccountingUi type.
DesktopSuppliersContent::~DesktopSuppliersContent() = default;

void DesktopSuppliersContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first load starts after the first frame, and only while the page still exists.
    QTimer::singleShot(0, this, [this] {
        // If the page was hidden again before the timer fired, hideEvent() has already reported
        // that, and this must not mark it as shown.
        if (isVisible())
            _controller->setShown(true);
    });
}

void DesktopSuppliersContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

QCoro::Task<> DesktopSuppliersContent::newSupplier()
{
    co_await openDialog(std::nullopt, QString());
}

QCoro::Task<> DesktopSuppliersContent::editSupplier(int row)
{
    // The valid rows are 0 to size - 1; with three records, -1 and 3 both open nothing.
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // An unreadable record becomes an empty supplier, which has no id and so stops at the check
    // below.
    const Supplier supplier = Supplier::fromJson(_controller->records().at(row)).value_or(Supplier{});
    const QString id = supplier.id.value_or(QString());
    if (id.trimmed().isEmpty())
        co_return;
    co_await openDialog(supplier, id);
}

QCoro::Task<> DesktopSuppliersContent::openDialog(std::optional<Supplier> supplier, QString supplierId)
{
    // Without a selected company there is nothing to attach a supplier to, so no dialog opens.
    const std::optional<QString> company = selectedCompanyIdOf(_context.session());
    if (!company || !_dialog)
        co_return;
    const RecordLanguage &language = _controller->language();
    // Picked before the wait, so the message keeps the language in which the dialog was opened.
    const QString message = language.pick(QStringLiteral("Gespeichert"), QStringLiteral("Saved"));
    Mounted mounted(this);
    // The local copy keeps the callable alive if the page is destroyed or setSupplierDialog()
    // replaces the member during the wait.
    const SupplierDialog open = _dialog;
    auto opening = open(*company, std::move(supplier), std::move(supplierId));
    const std::optional<Supplier> saved = co_await std::move(opening);
    // No returned supplier means nothing was saved, so neither reload nor message follows.
    if (!mounted || !saved)
        co_return;
    // The message follows a failed reload too: the save itself went through.
    co_await _controller->reload();
    // The reload is a second wait in which the page may go away, so the check is repeated before
    // _ui is used.
    if (!mounted)
        co_return;
    _ui->snack(message);
}

} // namespace palvero
