/*
 * Builds the sales editors' search dialogs by giving SalesPickerDialog a fill function that turns
 * view model records into rows. The fill functions outlive the calls that create them, so they
 * hold copies of the strings they need and a QPointer to the model, which they test on every run.
 * Record ids pass through choosable(), which decides whether a row can be picked, and come back to
 * the caller as the dialog's chosen string. The pickers differ in their fixed rows, their empty
 * texts and whether ids are trimmed.
 */
#include "views/desktop/accounting/invoices/sales_pickers.h"

#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"

#include <QtCore/QStringList>

namespace palvero {

using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;
using Row = SalesPickerDialog::Row;
using Content = SalesPickerDialog::Content;

namespace {

// Tests `id` but returns `value` as given: an id of "  " yields none, so the row is shown
// disabled, while " c7 " with itself as value yields " c7 " with its spaces.
std::optional<QString> choosable(const QString &id, const QString &value)
{
    return id.trimmed().isEmpty() ? std::nullopt : std::optional(value);
}

} // namespace

SalesPickerDialog *invoiceCustomerPicker(const AppLocalizations &texts, QPointer<InvoiceEditorViewModel> model)
{
    // Captures `texts` by reference, which is fine only because it is used before this function
    // returns; the fill function below takes the finished strings instead.
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    const QString loadingText = tr("Kunden werden geladen…", "Loading customers…");
    const QString emptyText = tr("Keine Kunden gefunden", "No customers found");
    const QString noSelection = tr("Keine Auswahl", "No selection");
    return new SalesPickerDialog(
        tr("Kunde", "Customer"), tr("Kunden suchen", "Search customers"), tr("Abbrechen", "Cancel"),
        [model, loadingText, emptyText, noSelection](const QString &query) {
            Content content;
            // A fixed row, so it stays in place whatever is searched. Its value is an empty string
            // rather than none, which keeps it choosable and lets the caller tell "no customer"
            // from a cancelled dialog.
            content.fixedRows.append({QStringLiteral("—"), noSelection, LineIcon::close, QString()});
            if (!model)
                return content;
            // Returns before reading the customers, so while they load the list shows the fixed
            // row, the divider and the loading text, even if the model already holds some.
            if (model->loadingCustomers()) {
                content.emptyText = loadingText;
                return content;
            }
            content.emptyText = emptyText;
            for (const Customer &customer : customersForPicker(model->customers(), query)) {
                // The id is passed on untrimmed here. A customer without an id becomes an empty
                // string and so a row that cannot be chosen.
                const QString id = customer.id.value_or(QString());
                content.rows.append({customerPickerTitle(customer), customerPickerSubtitle(customer), LineIcon::person,
                                     choosable(id, id)});
            }
            return content;
        });
}

// Has no fixed row and no empty text: the list is blank when nothing matches or the model is gone,
// and no row stands for "no customer".
SalesPickerDialog *documentCustomerPicker(const AppLocalizations &texts, QPointer<DocumentEditorViewModel> model)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    return new SalesPickerDialog(
        tr("Kunde", "Customer"), tr("Suche", "Search"), tr("Abbrechen", "Cancel"),
        [model](const QString &query) {
            Content content;
            if (!model)
                return content;
            for (const Customer &customer : customersMatching(model->customers(), query)) {
                // Trimmed before use, so " c7 " is returned as "c7", unlike in
                // invoiceCustomerPicker().
                const QString id = customer.id.value_or(QString()).trimmed();
                content.rows.append(
                    {customer.displayName(), documentCustomerPickerSubtitle(customer), std::nullopt, choosable(id, id)});
            }
            return content;
        },
        SalesPickerDialog::Look::boxed);
}

// Rows are read from the model at each refill, but the note above the search field is read just
// once, when the dialog is created.
SalesPickerDialog *documentReferencePicker(const AppLocalizations &texts, QPointer<DocumentEditorViewModel> model)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    auto *dialog = new SalesPickerDialog(
        tr("Referenz", "Reference"), tr("Suche", "Search"), tr("Abbrechen", "Cancel"),
        [model](const QString &query) {
            Content content;
            if (!model)
                return content;
            // Without a chosen customer the empty text is itself empty, so refill() adds no
            // placeholder and the list stays blank; "—" therefore means that a customer is chosen
            // but no invoice matched.
            content.emptyText = model->customerId() ? QStringLiteral("—") : QString();
            for (const Invoice &invoice : model->invoicesForPicker(query)) {
                const QString id = invoice.id.value_or(QString()).trimmed();
                // A present number is used even if it is empty. Otherwise the id stands in,
                // untrimmed unlike the row's value, and "—" when there is no id either.
                const QString title = invoice.number ? *invoice.number : invoice.id.value_or(QStringLiteral("—"));
                QStringList subtitle;
                // A blank buyer name is left out together with its separator, so the subtitle is
                // then the status alone. The dereference relies on this test: a missing name reads
                // as empty and never gets there.
                if (!invoice.buyerName.value_or(QString()).trimmed().isEmpty())
                    subtitle << invoice.buyerName->trimmed();
                subtitle << mervane_shared::toDbString(invoice.status);
                content.rows.append({title, subtitle.join(QStringLiteral(" · ")), std::nullopt, choosable(id, id)});
            }
            return content;
        },
        SalesPickerDialog::Look::boxed);
    if (model)
        dialog->setNote(model->referencePickerNote());
    return dialog;
}

// `docType` is copied into the fill function because searches come after this call has returned.
// When the model is gone, the automatic row and the empty text remain, and the automatic choice
// can still be made.
template <typename Model>
SalesPickerDialog *salesTemplatePicker(const AppLocalizations &texts, const QString &docType, QPointer<Model> model)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    return new SalesPickerDialog(
        tr("Vorlage", "Template"), tr("Suche", "Search"), tr("Abbrechen", "Cancel"),
        [docType, model](const QString &query) {
            Content content;
            // Loading only changes the label of the automatic row. Unlike the invoice customer
            // picker, this one goes on to list the templates the model already holds.
            const bool loading = model && model->loadingTemplates();
            content.fixedRows.append({loading ? QStringLiteral("Auto…") : QStringLiteral("Auto"),
                                      QStringLiteral("Use customer / company default"), LineIcon::autoAwesome,
                                      kAutoTemplateId});
            content.emptyText = QStringLiteral("No templates found");
            if (!model)
                return content;
            for (const DocumentTemplate &entry : filterTemplates(model->templates(), docType, query)) {
                const QString id = entry.id.value_or(QString());
                // The default template is marked twice: by the star and by the last field, the
                // accent, which paints the icon in the primary colour. A template with an empty
                // name shows "—" but can be chosen as long as its id is not blank.
                content.rows.append({entry.name.isEmpty() ? QStringLiteral("—") : entry.name, templateSubtitle(entry),
                                     entry.isDefault ? LineIcon::star : LineIcon::description, choosable(id, id),
                                     entry.isDefault});
            }
            return content;
        });
}

// The template's body is in this source file, so code that sees only the header links against
// these two instantiations. Using the picker with another model type needs a further line here.
template SalesPickerDialog *salesTemplatePicker(const AppLocalizations &, const QString &,
                                                QPointer<InvoiceEditorViewModel>);
template SalesPickerDialog *salesTemplatePicker(const AppLocalizations &, const QString &,
                                                QPointer<DocumentEditorViewModel>);

} // namespace palvero
