/*
 * Turns a contact into a list row and into the lower-cased text that row is searched by; the row
 * builder calls the search text builder, so both come from the same contact.
 */
#include "viewmodels/accounting/records/record_contact_entry.h"

#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QStringList>

namespace palvero {

QString contactSearchText(const RecordContact &contact)
{
    QStringList parts{contact.displayName};
    if (contact.email)
        parts.append(*contact.email);
    if (contact.phone)
        parts.append(*contact.phone);
    if (contact.number)
        parts.append(QString::number(*contact.number));
    return parts.join(u' ').toLower();
}

RecordListEntry contactListEntry(const RecordContact &contact, const RecordLanguage &language)
{
    QStringList parts;
    if (contact.number)
        parts.append(language.pick(QStringLiteral("Nr."), QStringLiteral("No.")) + u' ' + QString::number(*contact.number));
    // A value that is set but empty is passed over here, which keeps two separators from meeting:
    // number 100, an empty e-mail and phone 0123 give "No. 100 · 0123".
    if (contact.email && !contact.email->isEmpty())
        parts.append(*contact.email);
    if (contact.phone && !contact.phone->isEmpty())
        parts.append(*contact.phone);
    return {contact.displayName, parts.join(QStringLiteral(" · ")), contactSearchText(contact)};
}

} // namespace palvero
