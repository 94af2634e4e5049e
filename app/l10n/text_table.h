#pragma once

#include <QtCore/QString>

#include <span>

namespace palvero::l10n {

/// One row of a parametrised text: the key and its text in one language.
struct TextRow {
    const char16_t *key;
    const char16_t *text;
};

/// The text of the first row whose key equals `key` exactly, or `fallback`.
inline QString lookupText(std::span<const TextRow> rows, const QString &key, const QString &fallback)
{
    for (const TextRow &row : rows) {
        if (key == QStringView(row.key))
            return QString::fromUtf16(row.text);
    }
    return fallback;
}

} // namespace palvero::l10n
