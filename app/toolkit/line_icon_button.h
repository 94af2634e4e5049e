#pragma once

#include "toolkit/line_icon.h"

class QAbstractButton;

namespace palvero {

/// The colour role a drawn button icon takes.
enum class LineIconTone {
    muted,     ///< on-surface variant: tool buttons and flat icon buttons
    onSurface, ///< the app bar's actions
    primary,   ///< outlined and text buttons, highlighted actions
    onPrimary, ///< filled buttons
};

/// Gives `button` the drawn `icon` (no glyph text) in `tone` of its theme, with a disabled look,
/// and draws it again whenever the theme changes. A second call replaces the icon.
void setLineIcon(QAbstractButton *button, LineIcon icon, LineIconTone tone = LineIconTone::muted, int size = 18);

} // namespace palvero
