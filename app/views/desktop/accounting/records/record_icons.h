#pragma once

#include "toolkit/line_icon.h"

class QAbstractButton;
class QAction;
class QLabel;
class QRect;
class QRectF;
class QWidget;

namespace palvero {

/// The 24 px box that centres an icon in a painted button.
QRectF recordIconBox(const QRect &button);

/// Puts `icon` on the button in its text colour, with its own disabled look, and draws it anew
/// whenever the button's palette changes (a theme switch).
void setRecordButtonIcon(QAbstractButton *button, LineIcon icon, int size = 18);

/// Shows `icon` in the label, in the label's text colour, kept in step with its palette.
void setRecordLabelIcon(QLabel *label, LineIcon icon, int size = 20);

/// Gives an icon button `icon` at 20 px in the theme's muted ink of `owner`, faded while
/// disabled, kept in step with the button's palette.
void setThemedIcon(QAbstractButton *button, LineIcon icon, const QWidget *owner);

/// Draws the magnifier in front of a search field, in the theme's muted ink of `owner`.
void setSearchFieldIcon(QAction *icon, const QWidget *owner);

} // namespace palvero
