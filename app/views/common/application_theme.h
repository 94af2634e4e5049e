#pragma once

class QWidget;

namespace palvero {

class AppTheme;
struct ThemeData;

/// Styles the whole application (palette, style sheet, colour roles) with the theme, now and
/// at every switch.
void installThemeOnApplication(AppTheme &theme);
/// Gives a card its elevation (a soft shadow), which style sheets cannot draw.
void applyCardElevation(QWidget *card, const ThemeData &theme);

} // namespace palvero
