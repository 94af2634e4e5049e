#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A layout and text template of the company's sales documents. The style object is opaque
/// here: the template editor defines its keys and the PDF builder reads them.
struct DocumentTemplate final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString name{};
    /// None: the template serves every document type.
    std::optional<QString> docType{};
    std::optional<QString> language{};
    std::optional<QString> title{};
    std::optional<QString> subject{};
    std::optional<QString> headerText{};
    std::optional<QString> footerText{};
    std::optional<QString> introText{};
    std::optional<QString> outroText{};
    std::optional<QString> emailSubject{};
    std::optional<QString> emailBody{};
    Json styleJson = Json::object();
    std::optional<QString> logoStorageKey{};
    bool isDefault = false;
    bool active = true;
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<DocumentTemplate> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
