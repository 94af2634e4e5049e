#pragma once

#include "viewmodels/accounting/accounting_nav.h"
#include "views/desktop/accounting/pages/dashboard_page.h"

#include <QtCore/QString>

#include <optional>

class QWidget;

namespace palvero {

class DocumentTemplatesController;
class EngineContext;

/// What a page of the map may be built with: the engine, the screen's templates controller and
/// the dashboard's links back into the screen.
struct AccountingPageContext {
    EngineContext &context;
    DocumentTemplatesController &templates;
    AccountingDashboardLinks links;
};

/// The page of `item` as the page map builds it, every page `embedded`. Titles are looked up in
/// the active language now; a page that carries a title gets a changed one through its "title"
/// property.
QWidget *createAccountingPage(const AccountingPageContext &pages, AccountingNavItem item);
/// Whether the page of `item` takes the item's title (so the screen re-titles it on a language change).
bool accountingPageTakesTitle(AccountingNavItem item);
/// The item's title in the active language, as the page map passes it.
QString accountingPageTitle(EngineContext &context, AccountingNavItem item);

/// The invoice list with its search filled in.
QWidget *createInvoicesWithSearch(const AccountingPageContext &pages, const QString &search);
/// `supplierInvoices`, `supplierCreditNotes` or `expenses` for the purchase doc type; supplier
/// invoices for any other text.
AccountingNavItem purchaseItemForDocType(const QString &docType);
/// The doc type the page map gives the purchase list of `item`.
QString purchaseDocTypeOf(AccountingNavItem item);
QWidget *createPurchaseDocsWithSearch(const AccountingPageContext &pages, AccountingNavItem item, const QString &search);

} // namespace palvero
