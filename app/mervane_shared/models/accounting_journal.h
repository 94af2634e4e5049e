#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A journal (book) into which entries are posted. `toJson` writes every key, none as null.
struct AccountingJournal final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString code;
    QString name;
    std::optional<QString> description;
    bool active = true;
    bool isDefault = false;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingJournal> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
