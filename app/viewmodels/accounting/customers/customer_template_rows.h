#pragma once

// The customer's document template per document type, as rows of the customer dialog.

#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// One row: a doc type and the template chosen for it; either may be unset.
struct DocTemplateRow {
    std::optional<QString> docType;
    std::optional<QString> templateId;

    bool operator==(const DocTemplateRow &) const = default;
};

/// A dropdown entry: its value (none: "Default template") and its label.
struct TemplateChoice {
    std::optional<QString> value;
    QString label;

    bool operator==(const TemplateChoice &) const = default;
};

/// The document types a row can name, in order, with their labels (English in both languages).
struct DocTypeLabel {
    const char *key;
    const char *label;
};
const QList<DocTypeLabel> &customerDocTypes();

/// The rows a dialog opens with: one per stored assignment, in order.
QList<DocTemplateRow> templateRowsOf(const std::optional<mervane_shared::Customer> &customer);
/// The four keys in order, less those the other rows name (trimmed), the row's own always kept.
QStringList availableDocTypesForRow(const QList<DocTemplateRow> &rows, int row);
/// The templates whose trimmed doc type is `docType`, in loaded order.
QList<mervane_shared::DocumentTemplate> customerTemplatesOfType(const QList<mervane_shared::DocumentTemplate> &templates,
                                                            const QString &docType);
/// The "Doc type" entries of a row: its own unknown type first, then the available types.
QList<TemplateChoice> docTypeChoices(const QList<DocTemplateRow> &rows, int row);
/// The "Template" entries of a row: "Default template", an "Unknown template" for a chosen id
/// no template of its type has, then the type's templates (" (inactive)" after inactive ones).
QList<TemplateChoice> templateChoices(const DocTemplateRow &row, const QList<mervane_shared::DocumentTemplate> &templates);
/// The row the default template gives a customer without rows, if that template is loaded and
/// names a doc type.
std::optional<DocTemplateRow> rowOfDefaultTemplate(const QList<mervane_shared::DocumentTemplate> &templates,
                                                   const std::optional<QString> &defaultTemplateId);
/// What a save sends: rows with a doc type and a template, trimmed, in row order.
QList<mervane_shared::CustomerDocumentTemplateAssignment> assignmentsToSave(const QList<DocTemplateRow> &rows);

} // namespace palvero
