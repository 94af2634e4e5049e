#pragma once

#include "toolkit/line_icon.h"

class QAbstractButton;
class QLabel;
class QToolButton;
class QWidget;

namespace palvero::shift_icons {

/// Marks `button` to carry `icon` (on a filled button: `onPrimary`), drawn by `paintIcons`.
void giveIcon(QAbstractButton *button, LineIcon icon, bool onPrimary = false);
/// A flat 32 px button showing only `icon`.
QToolButton *iconButton(const QString &objectName, LineIcon icon, const QString &tip, QWidget *parent);
/// An 18 px picture of `icon` in the muted colour, drawn by `paintIcons`.
QLabel *iconLabel(LineIcon icon, QWidget *parent);
/// Draws the marked icons below `root` in its theme's colours; again after a theme switch.
void paintIcons(QWidget *root);
/// Gives `label` the theme's error colour.
void paintError(QLabel *label);

} // namespace palvero::shift_icons
