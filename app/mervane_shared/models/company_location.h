#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A location of the company. Never fails to read.
struct CompanyLocation final {
    QString id;
    QString companyId;
    QString name;
    std::optional<QString> address;
    std::optional<QString> postalCode;
    std::optional<QString> city;
    std::optional<qint64> countryId;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> note;
    bool active = true;
    int version = 1;

    static std::optional<CompanyLocation> fromJson(const Json &json);
    /// Always all twelve keys, none values as null.
    Json toJson() const;
};

} // namespace mervane_shared
