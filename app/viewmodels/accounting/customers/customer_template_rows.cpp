/*
 * Turns a customer's stored template assignments into editable rows, supplies the dropdown entries
 * for each row and turns the rows back into assignments for saving. The functions share no state:
 * each works from the rows and loaded templates it is given. Rows may be incomplete or hold values
 * that are no longer known, which the choices keep visible; only the save drops unfinished rows.
 */
#include "viewmodels/accounting/customers/customer_template_rows.h"

namespace palvero {

using mervane_shared::CustomerDocumentTemplateAssignment;
using mervane_shared::DocumentTemplate;

namespace {

// Makes an unset text and a blank one look the same, so callers need just one isEmpty check.
QString docTemplateTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

} // namespace

const QList<DocTypeLabel> &customerDocTypes()
{
    static const QList<DocTypeLabel> types{
        {"invoice", "Invoice"}, {"offer", "Offer"}, {"credit_note", "Credit note"}, {"storno", "Storno"}};
    return types;
}

QList<DocTemplateRow> templateRowsOf(const std::optional<mervane_shared::Customer> &customer)
{
    QList<DocTemplateRow> rows;
    // A new customer and one without an assignment list both open with no rows.
    if (!customer || !customer->documentTemplateAssignments)
        return rows;
    for (const CustomerDocumentTemplateAssignment &assignment : *customer->documentTemplateAssignments)
        rows.append({assignment.docType, assignment.documentTemplateId});
    return rows;
}

QStringList availableDocTypesForRow(const QList<DocTemplateRow> &rows, int row)
{
    QStringList taken;
    for (int i = 0; i < rows.size(); ++i) {
        const QString type = docTemplateTrimmed(rows.at(i).docType);
        // Only the other rows block a type. With rows invoice and offer, row 1 finds invoice taken
        // and is left with offer, credit_note and storno.
        if (i != row && !type.isEmpty())
            taken.append(type);
    }
    // An index outside the rows has no own type, so every type not yet used is returned.
    const QString own = row >= 0 && row < rows.size() ? rows.at(row).docType.value_or(QString()) : QString();
    QStringList available;
    for (const DocTypeLabel &type : customerDocTypes()) {
        const QString key = QLatin1String(type.key);
        if (key == own || !taken.contains(key))
            available.append(key);
    }
    return available;
}

QList<DocumentTemplate> customerTemplatesOfType(const QList<DocumentTemplate> &templates, const QString &docType)
{
    QList<DocumentTemplate> matching;
    for (const DocumentTemplate &candidate : templates) {
        if (docTemplateTrimmed(candidate.docType) == docType)
            matching.append(candidate);
    }
    return matching;
}

QList<TemplateChoice> docTypeChoices(const QList<DocTemplateRow> &rows, int row)
{
    QList<TemplateChoice> choices;
    // Here the index must be valid, unlike in availableDocTypesForRow, which checks it.
    const std::optional<QString> own = rows.at(row).docType;
    bool known = false;
    for (const DocTypeLabel &type : customerDocTypes())
        known = known || (own && *own == QLatin1String(type.key));
    // A stored type outside the four keys is listed under its raw text, so the dropdown still has
    // an entry for the row's current value.
    if (own && !known)
        choices.append({own, *own});
    for (const QString &key : availableDocTypesForRow(rows, row)) {
        for (const DocTypeLabel &type : customerDocTypes()) {
            if (key == QLatin1String(type.key))
                choices.append({key, QString::fromLatin1(type.label)});
        }
    }
    return choices;
}

QList<TemplateChoice> templateChoices(const DocTemplateRow &row, const QList<DocumentTemplate> &templates)
{
    QList<TemplateChoice> choices{{std::nullopt, QStringLiteral("Default template")}};
    const QString docType = docTemplateTrimmed(row.docType);
    // Without a type there is nothing to match templates against, so only the default entry
    // remains.
    if (docType.isEmpty())
        return choices;
    const QList<DocumentTemplate> ofType = customerTemplatesOfType(templates, docType);
    // The chosen id is looked up among templates of the row's type only. One that was deleted or
    // belongs to another type keeps an entry of its own, so the selection does not silently become
    // the default.
    if (row.templateId) {
        bool found = false;
        for (const DocumentTemplate &candidate : ofType)
            found = found || candidate.id == row.templateId;
        if (!found)
            choices.append({row.templateId, QStringLiteral("Unknown template")});
    }
    for (const DocumentTemplate &candidate : ofType) {
        // A blank id could not be saved, since assignmentsToSave drops such a row.
        if (docTemplateTrimmed(candidate.id).isEmpty())
            continue;
        choices.append({candidate.id, candidate.name + (candidate.active ? QString() : QStringLiteral(" (inactive)"))});
    }
    return choices;
}

std::optional<DocTemplateRow> rowOfDefaultTemplate(const QList<DocumentTemplate> &templates,
                                                   const std::optional<QString> &defaultTemplateId)
{
    if (!defaultTemplateId)
        return std::nullopt;
    for (const DocumentTemplate &candidate : templates) {
        // The first template with the id decides. If its type is blank the result is none, and
        // later templates are not tried.
        if (candidate.id != defaultTemplateId)
            continue;
        const QString type = docTemplateTrimmed(candidate.docType);
        const QString id = docTemplateTrimmed(candidate.id);
        if (type.isEmpty() || id.isEmpty())
            return std::nullopt;
        return DocTemplateRow{type, id};
    }
    return std::nullopt;
}

QList<CustomerDocumentTemplateAssignment> assignmentsToSave(const QList<DocTemplateRow> &rows)
{
    QList<CustomerDocumentTemplateAssignment> assignments;
    for (const DocTemplateRow &row : rows) {
        const QString type = docTemplateTrimmed(row.docType);
        const QString id = docTemplateTrimmed(row.templateId);
        // A row left on the default template has no id, so nothing is sent for its type. Rows
        // still missing a type are dropped the same way.
        if (type.isEmpty() || id.isEmpty())
            continue;
        assignments.append({type, id});
    }
    return assignments;
}

} // namespace palvero
