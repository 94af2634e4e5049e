#pragma once

#include "viewmodels/accounting/invoices/invoice_actions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPoint>

#include <memory>
#include <optional>

class QWidget;

namespace palvero {

class AccountingUi;
class AppLocalizations;
class EngineContext;
class InvoiceActionFlows;

/// The finalize menu of the editor's button and the list's row: "Finalize", "Finalize and
/// download", "Finalize and email"; none when it closed without a choice.
QCoro::Task<std::optional<InvoiceFinalizeAction>> chooseFinalizeAction(QWidget *parent, const AppLocalizations &texts,
                                                                       QPoint at);

/// The invoice actions of `page`, with its dialogs through `ui`, the preview over its window and
/// the sales document editor pushed above it.
std::shared_ptr<InvoiceActionFlows> makeInvoiceActionFlows(EngineContext &context, std::shared_ptr<AccountingUi> ui,
                                                           QWidget *page);

} // namespace palvero
