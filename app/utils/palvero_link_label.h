#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace palvero {

/// Human label of an in-app location (a route path, or a share URL whose route sits in the
/// fragment), German when the locale's language is German, English otherwise. Unknown places
/// are labelled with their path.
QString palveroLinkLabel(const QLocale &locale, const QUrl &location);

/// The structured chat-message body that links to an in-app location:
/// {"type":"palvero_link","v":1,"label":...,"location":...,"href":...}.
Json buildPalveroLinkBodyJson(const QUrl &shareUrl, const QString &label, const QUrl &location);

} // namespace palvero
