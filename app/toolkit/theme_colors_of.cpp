/*
 * Prefers the theme roles found for a widget over its palette; the widget can't be null.
 */
#include "toolkit/theme_colors_of.h"

#include <QtWidgets/QWidget>

namespace palvero {

ThemeColors themeColorsOf(const QWidget *widget)
{
    if (const ThemeRoles *roles = ThemeRoles::find(widget))
        return roles->colors();
    return ThemeColors::fromPalette(widget->palette());
}

} // namespace palvero
