#pragma once

#include "viewmodels/accounting/records/record_list_model.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

class RecordLanguage;

/// What the customer and supplier lists show of a contact and search it by.
struct RecordContact {
    QString displayName;
    std::optional<qint64> number;
    std::optional<QString> email;
    std::optional<QString> phone;
};

/// The search text: display name, then the e-mail when set (an empty one too), the phone when
/// set and the number when set, joined by single blanks, lower-cased.
QString contactSearchText(const RecordContact &contact);
/// Title (the display name), subtitle ("Nr. 100 · mail · phone", empty parts left out) and search text.
RecordListEntry contactListEntry(const RecordContact &contact, const RecordLanguage &language);

} // namespace palvero
