/*
 * Supplies what invoice pages need to act on an invoice: the finalize menu and the bundle of
 * action flows. The menu coroutine shows its entries, waits and turns the chosen one back into an
 * enum value. The factory gathers services, UI, language test, preview and document editor into
 * one environment, from which the flows are made for a page.
 */
#include "views/desktop/accounting/invoices/invoice_page_actions.h"

#include "global/engine_context.h"
#include "toolkit/line_icon.h"
#include "viewmodels/accounting/invoices/invoice_action_flows.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"
#include "views/desktop/accounting/invoices/menu_choice.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

namespace palvero {

// The entries are a local table, so a further choice takes one more row with its icon and both
// texts.
QCoro::Task<std::optional<InvoiceFinalizeAction>> chooseFinalizeAction(QWidget *parent, const AppLocalizations &texts,
                                                                       QPoint at)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("invoiceFinalizeMenu"));
    sizeMenuEntries(menu);
    const struct {
        InvoiceFinalizeAction action;
        LineIcon icon;
        QString german;
        QString english;
    } entries[] = {
        {InvoiceFinalizeAction::confirmClose, LineIcon::checkCircle, QStringLiteral("Finalisieren"),
         QStringLiteral("Finalize")},
        {InvoiceFinalizeAction::download, LineIcon::download, QStringLiteral("Finalisieren und herunterladen"),
         QStringLiteral("Finalize and download")},
        {InvoiceFinalizeAction::email, LineIcon::mail, QStringLiteral("Finalisieren und per Mail verschicken"),
         QStringLiteral("Finalize and email")},
    };
    for (const auto &entry : entries) {
        QAction *item = menu->addAction(lineIcon(entry.icon, menu->palette().color(QPalette::WindowText), 18),
                                        salesText(texts, entry.german, entry.english));
        // The enum value travels with the menu entry and is read back below, so the entries can be
        // reordered freely.
        item->setData(int(entry.action));
    }
    QAction *chosen = co_await chooseFromMenu(menu, at);
    // Closing the menu gives a null action, which has to be caught before `data` is read.
    if (!chosen)
        co_return std::nullopt;
    co_return InvoiceFinalizeAction(chosen->data().toInt());
}

// `context` is captured by reference in the callbacks, so it must outlive the flows returned here.
// `ui` is shared and stays alive with them.
std::shared_ptr<InvoiceActionFlows> makeInvoiceActionFlows(EngineContext &context, std::shared_ptr<AccountingUi> ui,
                                                           QWidget *page)
{
    // Turns null when the page is destroyed. A preview asked for after that reaches `openFor` with
    // a null anchor, which returns without opening a dialog.
    QPointer<QWidget> anchor(page);
    auto openPreview = [&context, ui, anchor](QString invoiceId, mervane_shared::Company company,
                                              std::optional<QString> number) {
        return InvoicePreviewDialog::openFor(context, ui, anchor, std::move(invoiceId), std::move(company),
                                             std::move(number));
    };
    // The language is asked for at each call and so follows a switch, whereas the document editor
    // hook is read once, now, and must already be installed.
    InvoiceFlowEnvironment environment{context.session(),
                                       context.api(),
                                       context.clock(),
                                       context.log(),
                                       ui,
                                       [&context] { return salesIsGerman(context.localizations()); },
                                       std::move(openPreview),
                                       invoicePageHooks(context).documentEditor};
    return std::make_shared<InvoiceActionFlows>(std::move(environment), page);
}

} // namespace palvero
