#pragma once

// The template page's icons, drawn as vector line icons in the colour of their role.

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

class QAbstractButton;

namespace palvero {

enum class TemplateIcon {
    refresh,
    add,
    search,
    clear,
    editNote,
    starFilled,
    starOutline,
    document,
    copy,
    remove,
    save,
    upload,
    image,
    error,
};

/// `icon` as an icon of `size` px square.
QIcon templateIcon(TemplateIcon icon, const QColor &colour, int size = 18);
QPixmap templateIconPixmap(TemplateIcon icon, const QColor &colour, int size = 18);
/// Sets `icon` on `button` in `colour`, with its disabled look in the palette's disabled text
/// colour (a derived one fades out on dark cards).
void setTemplateButtonIcon(QAbstractButton *button, TemplateIcon icon, const QColor &colour, int size = 18);

} // namespace palvero
