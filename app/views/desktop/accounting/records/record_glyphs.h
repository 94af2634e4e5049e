/*
 * Holds text symbols as string constants; being inline, each is one object shared by the files
 * that include it.
 */
#pragma once

#include <QtCore/QString>

namespace palvero::record_glyphs {

inline const QString refresh = QStringLiteral("\u21BB");
inline const QString plus = QStringLiteral("+");
// Two characters, a plus and U+263A, so it needs more width than the other constants, which hold
// one each.
inline const QString personAdd = QStringLiteral("+\u263A");
inline const QString search = QStringLiteral("\u2315");
inline const QString clear = QStringLiteral("\u2715");
inline const QString pencil = QStringLiteral("\u270E");
inline const QString bin = QStringLiteral("\u232B");
inline const QString error = QStringLiteral("\u24D8");
inline const QString starFilled = QStringLiteral("\u2605");
inline const QString starOutlined = QStringLiteral("\u2606");
inline const QString calendar = QStringLiteral("\u25A6");

} // namespace palvero::record_glyphs
