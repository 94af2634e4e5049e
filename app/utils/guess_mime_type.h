#pragma once

#include <QtCore/QString>

namespace palvero {

/// The MIME type of a file by the ending of its lower-cased name; "application/octet-stream"
/// for any name it does not know.
QString guessMimeType(const QString &fileName);

} // namespace palvero
