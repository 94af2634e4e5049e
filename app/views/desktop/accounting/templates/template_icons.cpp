/*
 * Turns a template page icon into a pixmap, a QIcon or the icon of a button. All requests pass
 * through templateIconPixmap, which prefers the shared line icon and falls back to a drawing made
 * here. The colour is baked into the pixels, so callers have to ask again when the palette
 * changes.
 */
#include "views/desktop/accounting/templates/template_icons.h"

#include "toolkit/line_icon.h"

#include <QtWidgets/QAbstractButton>

#include <optional>

namespace palvero {

namespace {

std::optional<LineIcon> sharedIconOf(TemplateIcon icon)
{
    // There is no default case, so a compiler that checks enum switches can report a new
    // TemplateIcon that lacks a mapping.
    switch (icon) {
    case TemplateIcon::refresh:
        return LineIcon::refresh;
    case TemplateIcon::add:
        return LineIcon::add;
    case TemplateIcon::search:
        return LineIcon::search;
    case TemplateIcon::clear:
        return LineIcon::close;
    case TemplateIcon::starFilled:
        return LineIcon::star;
    case TemplateIcon::starOutline:
        return LineIcon::starOutline;
    case TemplateIcon::document:
        return LineIcon::description;
    case TemplateIcon::copy:
        return LineIcon::contentCopy;
    case TemplateIcon::remove:
        return LineIcon::deleteOutline;
    case TemplateIcon::save:
        return LineIcon::save;
    case TemplateIcon::upload:
        return LineIcon::upload;
    case TemplateIcon::error:
        return LineIcon::errorOutline;
    // These two go on to templateDrawing, which needs a case for each icon that ends up here.
    case TemplateIcon::editNote:
    case TemplateIcon::image:
        return std::nullopt;
    }
    return std::nullopt;
}

// The pictograms the shared set lacks, on its grid.
LineDrawing templateDrawing(TemplateIcon icon)
{
    LineDrawing d;
    switch (icon) {
    case TemplateIcon::editNote:
        d.lines.addPath(linePolyline({{3, 6}, {14, 6}}));
        d.lines.addPath(linePolyline({{3, 10}, {14, 10}}));
        d.lines.addPath(linePolyline({{3, 14}, {9, 14}}));
        d.lines.addPath(linePolyline({{12, 20.5}, {12.5, 17.5}, {18.5, 11.5}, {21, 14}, {15, 20}, {12, 20.5}}));
        break;
    case TemplateIcon::image:
        d.lines.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        d.lines.addPath(linePolyline({{6.5, 17}, {10.5, 12}, {13.5, 15.5}, {15.5, 13}, {18, 17}}));
        d.solid.addEllipse(QPointF(8.5, 8.5), 1.6, 1.6);
        break;
    // An icon without a drawing gives an empty LineDrawing, hence a blank picture.
    default:
        break;
    }
    return d;
}

} // namespace

QPixmap templateIconPixmap(TemplateIcon icon, const QColor &colour, int size)
{
    const std::optional<LineIcon> shared = sharedIconOf(icon);
    const QIcon drawn = shared ? lineIcon(*shared, colour, size) : lineIcon(templateDrawing(icon), colour, size);
    // The ratio of 2 asks for up to 36 by 36 device pixels at size 18, while the layout still
    // counts 18.
    return drawn.pixmap(QSize(size, size), 2.0);
}

QIcon templateIcon(TemplateIcon icon, const QColor &colour, int size)
{
    return QIcon(templateIconPixmap(icon, colour, size));
}

void setTemplateButtonIcon(QAbstractButton *button, TemplateIcon icon, const QColor &colour, int size)
{
    QIcon drawn(templateIconPixmap(icon, colour, size));
    // The disabled colour is read from the button at this moment, so a later palette change needs
    // another call.
    drawn.addPixmap(templateIconPixmap(icon, button->palette().color(QPalette::Disabled, QPalette::ButtonText), size),
                    QIcon::Disabled);
    button->setIcon(drawn);
    button->setIconSize(QSize(size, size));
}

} // namespace palvero
