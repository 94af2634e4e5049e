#include "update/update_keys.h"

#ifndef PALVERO_UPDATE_RELEASE_KEY
#define PALVERO_UPDATE_RELEASE_KEY ""
#endif
#ifndef PALVERO_UPDATE_TEST_KEY
#define PALVERO_UPDATE_TEST_KEY ""
#endif

namespace palvero {

QByteArray UpdateKeys::releaseKey()
{
    return QByteArrayLiteral(PALVERO_UPDATE_RELEASE_KEY).trimmed();
}

QByteArray UpdateKeys::testKey()
{
    return QByteArrayLiteral(PALVERO_UPDATE_TEST_KEY).trimmed();
}

QList<QByteArray> UpdateKeys::pinned()
{
    QList<QByteArray> keys;
    for (const QByteArray &key : {releaseKey(), testKey()})
        if (!key.isEmpty())
            keys.append(key);
    return keys;
}

} // namespace palvero
