/*
 * Maps a file name to a MIME type by its ending alone, without reading the file.
 */
#include "utils/guess_mime_type.h"

#include <utility>

namespace palvero {

QString guessMimeType(const QString &fileName)
{
    static const std::pair<const char *, const char *> kTypes[] = {
        {".png", "image/png"},   {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},   {".webp", "image/webp"},      {".pdf", "application/pdf"},
        {".txt", "text/plain"},  {".csv", "text/csv"},         {".json", "application/json"},
    };
    // Lower-casing lets "Scan.PDF" match ".pdf". No ending in the table is the tail of another, so
    // the order of entries does not matter.
    const QString lower = fileName.toLower();
    for (const auto &[ending, type] : kTypes)
        if (lower.endsWith(QLatin1String(ending)))
            return QString::fromLatin1(type);
    return QStringLiteral("application/octet-stream");
}

} // namespace palvero
