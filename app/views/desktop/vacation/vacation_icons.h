#pragma once

#include "toolkit/line_icon.h"

class QAbstractButton;
class QWidget;

namespace palvero {

/// Gives `button` a drawn icon in the colour of its text (on-primary on a filled push button,
/// primary on an outlined one, the muted on-surface colour on a tool button), with its own
/// disabled look, and draws it again whenever the theme changes.
void setVacationIcon(QAbstractButton *button, LineIcon icon, int size = 18);

/// `icon` in `colour`, with the disabled look of `widget`'s theme.
QIcon vacationLineIcon(const QWidget *widget, LineIcon icon, const QColor &colour, int size = 18);

} // namespace palvero

class QString;

namespace palvero {

/// `field` below its label in small text, as one widget; the label is named `labelName`.
QWidget *vacationLabelledField(const QString &label, const QString &labelName, QWidget *field);

} // namespace palvero
