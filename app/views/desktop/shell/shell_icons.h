#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

namespace palvero {

/// An icon drawn from one glyph of the UI font in the colour, `size` px square.
QIcon glyphIcon(const QString &glyph, const QColor &color, int size = 18);

/// The glyphs of the shell's and the dashboard's icons.
namespace glyphs {
inline const QString back = QStringLiteral("\u2190");
inline const QString star = QStringLiteral("\u2606");
inline const QString search = QStringLiteral("\u2315");
inline const QString profile = QStringLiteral("\u263A");
inline const QString settings = QStringLiteral("\u2699");
inline const QString timer = QStringLiteral("\u25F7");
inline const QString clipboardPerson = QStringLiteral("\u2637");
inline const QString documentScanner = QStringLiteral("\u25A4");
inline const QString share = QStringLiteral("\u2197");
inline const QString tune = QStringLiteral("+");
inline const QString dragIndicator = QStringLiteral("\u2807");
inline const QString group = QStringLiteral("\u2687");
inline const QString officeBuilding = QStringLiteral("\u25A6");
inline const QString accountCircle = QStringLiteral("\u25C9");
inline const QString clock = QStringLiteral("\u25F4");
inline const QString wavingHand = QStringLiteral("\u263C");
inline const QString lightBulb = QStringLiteral("\u2600");
inline const QString manageAccounts = QStringLiteral("\u270E");
inline const QString person = QStringLiteral("\u263B");
} // namespace glyphs

} // namespace palvero
