#pragma once

#include <QtCore/QList>
#include <QtCore/QVariantMap>

namespace palvero {

/// One result row: column name to stored value. A SQL NULL is an invalid QVariant, a text a
/// QString, an integer a qint64, a real a double, a blob a QByteArray.
using SqlRow = QVariantMap;
using SqlRows = QList<SqlRow>;

} // namespace palvero
