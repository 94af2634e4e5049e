#pragma once

// What the files of `DocumentTemplatesViewModel` share.

#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include <QtCore/QString>

#include <optional>

namespace palvero::document_templates {

/// What a logo sent by the page (not picked by the user) is called, whatever the image is.
inline const QString kLogoFileName = QStringLiteral("logo.png");
inline const QString kLogoContentType = QStringLiteral("image/png");

inline bool textBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

} // namespace palvero::document_templates

namespace palvero {

/// One shared company-logo fetch; `changed()` fires when it ends.
struct DocumentTemplatesViewModel::LogoFetch final : ChangeNotifier {
    explicit LogoFetch(QObject *parent) : ChangeNotifier(parent) {}
    bool done = false;
    QByteArray bytes;
};

} // namespace palvero
