#pragma once

class QWidget;

namespace palvero {

class AppTheme;
struct ThemeData;

/// What the style's pixmap cache may hold: the drawn header sections, buttons and icons of the
/// screens in use. Qt's default of 10 MiB fills up with header sections of every column width
/// of every table the session has shown, each cheap to draw again.
inline constexpr int kStylePixmapCacheKiB = 2 * 1024;

/// Styles the whole application (palette, style sheet, colour roles) with the theme, now and
/// at every switch, and bounds the style's pixmap cache.
void installThemeOnApplication(AppTheme &theme);
/// Gives a card its elevation (a soft shadow), which style sheets cannot draw.
void applyCardElevation(QWidget *card, const ThemeData &theme);

} // namespace palvero
