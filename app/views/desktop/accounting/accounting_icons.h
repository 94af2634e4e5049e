/*
 * Gives names to single Unicode characters, ready as QStrings, so that symbols can be shown as
 * plain text without image files; `inline` lets many sources include the header and still share
 * one object per name.
 */
#pragma once

#include <QtCore/QString>

namespace palvero::accounting_glyphs {

inline const QString tune = QStringLiteral("\u2261");
inline const QString save = QStringLiteral("\u2714");
inline const QString shield = QStringLiteral("\u25C8");
inline const QString chevronRight = QStringLiteral("\u203A");
inline const QString chevronUp = QStringLiteral("\u2303");
inline const QString chevronDown = QStringLiteral("\u2304");
inline const QString eyeOpen = QStringLiteral("\u25C9");
inline const QString eyeCrossed = QStringLiteral("\u2298");
inline const QString close = QStringLiteral("\u2715");
inline const QString refresh = QStringLiteral("\u21BB");
inline const QString search = QStringLiteral("\u2315");

} // namespace palvero::accounting_glyphs
