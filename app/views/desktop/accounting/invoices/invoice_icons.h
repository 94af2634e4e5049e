/*
 * Keeps Unicode symbols as named strings, to be shown as text in place of drawn icons. Being
 * inline, each constant is one object shared by all sources that include it.
 */
#pragma once

#include <QtCore/QString>

namespace palvero::invoice_glyphs {

inline const QString pdf = QStringLiteral("\u25A4");
inline const QString download = QStringLiteral("\u2913");
inline const QString undo = QStringLiteral("\u21B6");
inline const QString checkBadge = QStringLiteral("\u2714");
inline const QString moreVertical = QStringLiteral("\u22EE");
inline const QString pencil = QStringLiteral("\u270E");
inline const QString bin = QStringLiteral("\u232B");
inline const QString plus = QStringLiteral("+");
inline const QString search = QStringLiteral("\u2315");
inline const QString refresh = QStringLiteral("\u21BB");
inline const QString eye = QStringLiteral("\u25C9");
inline const QString eyeCrossed = QStringLiteral("\u2298");
inline const QString calendar = QStringLiteral("\u25A6");
inline const QString close = QStringLiteral("\u2715");
// The same character as `checkBadge`, so the two look alike wherever both appear.
inline const QString save = QStringLiteral("\u2714");
inline const QString checkCircle = QStringLiteral("\u2713");
// Two characters, unlike the others, so it needs more width.
inline const QString personAdd = QStringLiteral("+\u263A");
inline const QString back = QStringLiteral("\u2190");

} // namespace palvero::invoice_glyphs
