#pragma once

// The search dialogs of the sales editors: their customer pickers, the reference picker of
// credit notes and storno documents, and the template picker. Each asks its model on every
// search, so a load that ends while it is open shows at the next keystroke.

#include <QtCore/QPointer>
#include <QtCore/QString>

namespace palvero {

class AppLocalizations;
class DocumentEditorViewModel;
class InvoiceEditorViewModel;
class SalesPickerDialog;

/// "—" (no customer) first, then the customers by display name, with loading and empty texts.
SalesPickerDialog *invoiceCustomerPicker(const AppLocalizations &texts, QPointer<InvoiceEditorViewModel> model);
/// The customers as loaded, dense, in a bordered box; the value is the trimmed id.
SalesPickerDialog *documentCustomerPicker(const AppLocalizations &texts, QPointer<DocumentEditorViewModel> model);
/// The chosen customer's invoices, dense, in a bordered box; "—" when none matches.
SalesPickerDialog *documentReferencePicker(const AppLocalizations &texts, QPointer<DocumentEditorViewModel> model);
/// "Auto" first, then the templates of `docType` that match the search. `Model` is either editor.
template <typename Model>
SalesPickerDialog *salesTemplatePicker(const AppLocalizations &texts, const QString &docType, QPointer<Model> model);

} // namespace palvero
