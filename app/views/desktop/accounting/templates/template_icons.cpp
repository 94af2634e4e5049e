#include "views/desktop/accounting/templates/template_icons.h"

#include "toolkit/line_icon.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace palvero {

namespace {

constexpr qreal kTemplateIconGrid = 24;
constexpr qreal kTemplateIconStroke = 2;

std::optional<LineIcon> sharedIconOf(TemplateIcon icon)
{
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
    case TemplateIcon::editNote:
    case TemplateIcon::image:
    case TemplateIcon::error:
        return std::nullopt;
    }
    return std::nullopt;
}

QPainterPath templatePolyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF &point : points) {
        if (path.elementCount() == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

// The pictograms the shared set lacks, on its 24-unit grid: `lines` stroked, `solid` filled.
void templateDrawing(TemplateIcon icon, QPainterPath &lines, QPainterPath &solid)
{
    switch (icon) {
    case TemplateIcon::editNote:
        lines.addPath(templatePolyline({{3, 6}, {14, 6}}));
        lines.addPath(templatePolyline({{3, 10}, {14, 10}}));
        lines.addPath(templatePolyline({{3, 14}, {9, 14}}));
        lines.addPath(templatePolyline({{12, 20.5}, {12.5, 17.5}, {18.5, 11.5}, {21, 14}, {15, 20}, {12, 20.5}}));
        break;
    case TemplateIcon::image:
        lines.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        lines.addPath(templatePolyline({{6.5, 17}, {10.5, 12}, {13.5, 15.5}, {15.5, 13}, {18, 17}}));
        solid.addEllipse(QPointF(8.5, 8.5), 1.6, 1.6);
        break;
    case TemplateIcon::error:
        lines.addEllipse(QPointF(12, 12), 9, 9);
        lines.addPath(templatePolyline({{12, 7.5}, {12, 13}}));
        solid.addEllipse(QPointF(12, 16.5), 1.2, 1.2);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap templateIconPixmap(TemplateIcon icon, const QColor &colour, int size)
{
    if (const std::optional<LineIcon> shared = sharedIconOf(icon))
        return lineIcon(*shared, colour, size).pixmap(QSize(size, size), 2.0);
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainterPath lines;
    QPainterPath solid;
    templateDrawing(icon, lines, solid);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixmap.width() / kTemplateIconGrid, pixmap.height() / kTemplateIconGrid);
    QPen pen(colour, kTemplateIconStroke);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(lines);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(solid);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

QIcon templateIcon(TemplateIcon icon, const QColor &colour, int size)
{
    return QIcon(templateIconPixmap(icon, colour, size));
}

void setTemplateButtonIcon(QAbstractButton *button, TemplateIcon icon, const QColor &colour, int size)
{
    QIcon drawn(templateIconPixmap(icon, colour, size));
    drawn.addPixmap(templateIconPixmap(icon, button->palette().color(QPalette::Disabled, QPalette::ButtonText), size),
                    QIcon::Disabled);
    button->setIcon(drawn);
    button->setIconSize(QSize(size, size));
}

} // namespace palvero
