/*
 * Chooses document templates and prepares the rows of the template and customer pickers. Template
 * choice narrows the list to active templates that fit the doc type, then takes the first hit of
 * successively looser rules; a customer's own assignment comes before all of them. Because the
 * first hit wins, the order of the list passed in affects the result, and sortDocumentTemplates
 * gives it a defined one. The filters share one text match, and sorting by name goes through
 * lessByCodePoint.
 */
#include "viewmodels/accounting/invoices/invoice_template_choice.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace palvero {

using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;

namespace {

// Makes a missing text and one of blanks only look the same, so callers need just one isEmpty
// test.
QString trimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Expects a query already trimmed and lower-cased, as only the parts are lowered here. Joining
// with a space lets a query span neighbouring fields: "acme 17" finds the customer ACME with
// number 17. An empty query matches everything.
bool matches(const QStringList &parts, const QString &query)
{
    return query.isEmpty() || parts.join(u' ').toLower().contains(query);
}

} // namespace

bool lessByCodePoint(const QString &a, const QString &b)
{
    // UTF-16 order differs from code point order above the surrogates.
    const QList<uint> left = a.toLower().toUcs4();
    // For example, U+1F600 starts with the unit D83D and would sort before U+FF5E in UTF-16, but
    // comes after it here.
    const QList<uint> right = b.toLower().toUcs4();
    // A text that is a prefix of the other sorts first, and equal texts give false, which
    // std::stable_sort requires of its comparison.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

void sortDocumentTemplates(QList<DocumentTemplate> &templates)
{
    // Stable, so templates with the same default flag and lower-cased name keep their incoming
    // order.
    std::stable_sort(templates.begin(), templates.end(), [](const DocumentTemplate &a, const DocumentTemplate &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        return lessByCodePoint(a.name, b.name);
    });
}

QList<DocumentTemplate> templatesForDocType(const QList<DocumentTemplate> &templates, const QString &docType)
{
    const QString type = docType.trimmed();
    QList<DocumentTemplate> fitting;
    for (const DocumentTemplate &entry : templates) {
        // A template without a doc type fits every type.
        const QString entryType = trimmed(entry.docType);
        if (entry.active && (entryType.isEmpty() || entryType == type))
            fitting.append(entry);
    }
    return fitting;
}

std::optional<DocumentTemplate> companyDefaultTemplate(const QList<DocumentTemplate> &templates, const QString &docType,
                                                       const QString &language)
{
    const QString type = docType.trimmed();
    const QString lang = language.trimmed();
    // Every step below searches this narrowed list, so an inactive template or one of another type
    // is never returned, even if it is marked as default.
    const QList<DocumentTemplate> fitting = templatesForDocType(templates, type);
    // The loops run from strictest to loosest and must stay in that order. For "invoice" and "de",
    // with a default lacking a doc type listed before an English invoice default, this loop finds
    // nothing and the next returns the English one; the third would have taken the untyped one.
    for (const DocumentTemplate &entry : fitting) {
        if (entry.isDefault && trimmed(entry.docType) == type && trimmed(entry.language) == lang)
            return entry;
    }
    for (const DocumentTemplate &entry : fitting) {
        if (entry.isDefault && trimmed(entry.docType) == type)
            return entry;
    }
    for (const DocumentTemplate &entry : fitting) {
        if (entry.isDefault)
            return entry;
    }
    // Without a fitting default, the first fitting template is used; in a list from
    // sortDocumentTemplates that is the one lowest by name.
    if (!fitting.isEmpty())
        return fitting.first();
    return std::nullopt;
}

std::optional<QString> autoTemplateIdForCustomer(const QList<DocumentTemplate> &templates,
                                                 const std::optional<Customer> &customer, const QString &docType,
                                                 const QString &language)
{
    if (customer && customer->documentTemplateAssignments) {
        // The first assignment of this type with a usable id wins. One with a blank id is passed
        // over, so a later assignment or the company default can still apply.
        for (const auto &assignment : *customer->documentTemplateAssignments) {
            const QString id = trimmed(assignment.documentTemplateId);
            if (assignment.docType.trimmed() == docType.trimmed() && !id.isEmpty())
                return id;
        }
    }
    const std::optional<DocumentTemplate> fallback = companyDefaultTemplate(templates, docType, language);
    // A chosen template whose id is blank counts as no choice; the search does not go on to
    // another one.
    const QString id = fallback ? trimmed(fallback->id) : QString();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

// The result points into `templates`, so it is valid only while that list lives unchanged; null
// means no match.
const DocumentTemplate *findTemplate(const QList<DocumentTemplate> &templates, const QString &id)
{
    const QString wanted = id.trimmed();
    for (const DocumentTemplate &entry : templates) {
        if (trimmed(entry.id) == wanted)
            return &entry;
    }
    return nullptr;
}

QList<DocumentTemplate> filterTemplates(const QList<DocumentTemplate> &templates, const QString &docType,
                                        const QString &query)
{
    const QString q = query.trimmed().toLower();
    QList<DocumentTemplate> rows;
    for (const DocumentTemplate &entry : templatesForDocType(templates, docType)) {
        // The word "default" is part of the search text, so typing it lists the default templates.
        const QStringList parts{entry.name,
                                entry.title.value_or(QString()),
                                entry.subject.value_or(QString()),
                                entry.docType.value_or(QString()),
                                entry.language.value_or(QString()),
                                entry.isDefault ? QStringLiteral("default") : QString()};
        if (matches(parts, q))
            rows.append(entry);
    }
    return rows;
}

QString templateSubtitle(const DocumentTemplate &entry)
{
    QStringList parts;
    if (!trimmed(entry.language).isEmpty())
        parts << trimmed(entry.language);
    if (entry.isDefault)
        parts << QStringLiteral("default");
    if (!trimmed(entry.docType).isEmpty())
        parts << trimmed(entry.docType);
    return parts.join(QStringLiteral(" • "));
}

QList<Customer> customersMatching(const QList<Customer> &customers, const QString &query)
{
    const QString q = query.trimmed().toLower();
    QList<Customer> rows;
    for (const Customer &customer : customers) {
        // The number is searched as plain digits: "17" also finds 170 and 2017.
        const QStringList parts{customer.displayName(),
                                customer.customerNo ? QString::number(*customer.customerNo) : QString(),
                                customer.email.value_or(QString()),
                                customer.phone.value_or(QString()),
                                customer.vatId.value_or(QString()),
                                customer.taxNumber.value_or(QString())};
        if (matches(parts, q))
            rows.append(customer);
    }
    return rows;
}

QList<Customer> customersForPicker(const QList<Customer> &customers, const QString &query)
{
    // Filtering comes first, so only the matching rows are sorted; equal names keep their incoming
    // order.
    QList<Customer> rows = customersMatching(customers, query);
    std::stable_sort(rows.begin(), rows.end(), [](const Customer &a, const Customer &b) {
        return lessByCodePoint(a.displayName(), b.displayName());
    });
    return rows;
}

QString customerPickerTitle(const Customer &customer)
{
    if (customer.customerNo)
        return customer.displayName() + QStringLiteral(" (No. ") + QString::number(*customer.customerNo) + u')';
    return customer.displayName();
}

QString customerPickerSubtitle(const Customer &customer)
{
    QStringList parts;
    if (!trimmed(customer.email).isEmpty())
        parts << trimmed(customer.email);
    if (!trimmed(customer.phone).isEmpty())
        parts << trimmed(customer.phone);
    return parts.join(QStringLiteral(" • "));
}

// The customer number goes here in the subtitle, whereas customerPickerTitle puts it in the title.
QString documentCustomerPickerSubtitle(const Customer &customer)
{
    QStringList parts;
    if (customer.customerNo)
        parts << QStringLiteral("No. ") + QString::number(*customer.customerNo);
    if (!trimmed(customer.email).isEmpty())
        parts << trimmed(customer.email);
    return parts.join(QStringLiteral(" · "));
}

} // namespace palvero
