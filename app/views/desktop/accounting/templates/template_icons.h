#pragma once

// The template page's icons, drawn as glyphs of the UI font.

#include <QtCore/QString>

namespace palvero::template_glyphs {

inline const QString refresh = QStringLiteral("\u21BB");
inline const QString add = QStringLiteral("+");
inline const QString search = QStringLiteral("\u2315");
inline const QString clear = QStringLiteral("\u2715");
inline const QString editNote = QStringLiteral("\u270E");
inline const QString starFilled = QStringLiteral("\u2605");
inline const QString starOutline = QStringLiteral("\u2606");
inline const QString document = QStringLiteral("\u25A4");
inline const QString copy = QStringLiteral("\u25A3");
inline const QString remove = QStringLiteral("\u2716");
inline const QString save = QStringLiteral("\u2714");
inline const QString upload = QStringLiteral("\u2191");
inline const QString image = QStringLiteral("\u25A7");
inline const QString error = QStringLiteral("\u26A0");
inline const QString dirtyDot = QStringLiteral("\u25CF");

} // namespace palvero::template_glyphs
