#pragma once

#include "toolkit/theme_roles.h"

class QWidget;

namespace palvero {

/// The colours `widget` should paint with: its attached roles, else guessed from its palette.
ThemeColors themeColorsOf(const QWidget *widget);

} // namespace palvero
