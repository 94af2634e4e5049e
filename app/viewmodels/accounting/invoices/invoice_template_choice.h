#pragma once

#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The editor's template choice for the automatic template.
inline const QString kAutoTemplateId = QStringLiteral("__AUTO__");

/// Default templates first, then by lower-cased name compared code point by code point.
void sortDocumentTemplates(QList<mervane_shared::DocumentTemplate> &templates);
/// Active templates whose trimmed doc type is empty or `docType` (trimmed), in list order.
QList<mervane_shared::DocumentTemplate> templatesForDocType(const QList<mervane_shared::DocumentTemplate> &templates,
                                                            const QString &docType);
/// The company's default among the fitting templates: default of the type and language, default
/// of the type, any default, the first fitting one; none when nothing fits.
std::optional<mervane_shared::DocumentTemplate>
companyDefaultTemplate(const QList<mervane_shared::DocumentTemplate> &templates, const QString &docType,
                       const QString &language);
/// The customer's assignment for the type (used even when no loaded template has that id),
/// else the company default's id; none without either.
std::optional<QString> autoTemplateIdForCustomer(const QList<mervane_shared::DocumentTemplate> &templates,
                                                 const std::optional<mervane_shared::Customer> &customer,
                                                 const QString &docType, const QString &language);
/// The first template whose trimmed id equals the trimmed `id`.
const mervane_shared::DocumentTemplate *findTemplate(const QList<mervane_shared::DocumentTemplate> &templates,
                                                     const QString &id);
/// The picker's rows: the fitting templates whose search text contains the trimmed, lower-cased query.
QList<mervane_shared::DocumentTemplate> filterTemplates(const QList<mervane_shared::DocumentTemplate> &templates,
                                                        const QString &docType, const QString &query);
/// The picker row's subtitle: language, "default", doc type, joined by " • ".
QString templateSubtitle(const mervane_shared::DocumentTemplate &entry);

/// The customers, in their order, whose search text (display name, number, e-mail, phone, VAT
/// id, tax number) contains the trimmed, lower-cased query.
QList<mervane_shared::Customer> customersMatching(const QList<mervane_shared::Customer> &customers,
                                                  const QString &query);
/// Customers sorted for the invoice editor's picker: lower-cased display name, code point order.
QList<mervane_shared::Customer> customersForPicker(const QList<mervane_shared::Customer> &customers,
                                                   const QString &query);
/// "ACME (No. 17)", or the display name alone without a number.
QString customerPickerTitle(const mervane_shared::Customer &customer);
/// Trimmed e-mail and phone, those present, joined by " • ".
QString customerPickerSubtitle(const mervane_shared::Customer &customer);

/// The sales document editor's row subtitle: "No. 17" and the trimmed e-mail, joined by " · ".
QString documentCustomerPickerSubtitle(const mervane_shared::Customer &customer);

/// Whether a's lower-cased text sorts before b's, code point by code point.
bool lessByCodePoint(const QString &a, const QString &b);

} // namespace palvero
