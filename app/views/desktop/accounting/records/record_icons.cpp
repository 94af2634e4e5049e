#include "views/desktop/accounting/records/record_icons.h"

#include "toolkit/line_icon.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <cmath>
#include <optional>
#include <numbers>

namespace palvero {

namespace {

QPainterPath starOutline()
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? 4.2 : 9.5;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

/// The drawings the toolkit's set lacks; none for the ones it has.
std::optional<LineDrawing> ownDrawing(RecordIcon icon)
{
    LineDrawing d;
    switch (icon) {
    case RecordIcon::error:
        d.lines.addPath(lineCircle({12, 12}, 9));
        d.lines.addPath(linePolyline({{12, 7.5}, {12, 13}}));
        d.solid.addPath(lineCircle({12, 16.5}, 1.2));
        return d;
    case RecordIcon::starOutlined:
        d.lines = starOutline();
        return d;
    case RecordIcon::history:
        d.lines.addPath(linePolyline({{4.2, 9}, {4.2, 13}, {8, 13}}));
        {
            QPainterPath arc;
            arc.arcMoveTo(QRectF(4, 3.5, 17, 17), 200);
            arc.arcTo(QRectF(4, 3.5, 17, 17), 200, -330);
            d.lines.addPath(arc);
        }
        d.lines.addPath(linePolyline({{12.5, 8}, {12.5, 12}, {15.5, 14}}));
        return d;
    case RecordIcon::openInNew:
        d.lines.addPath(linePolyline({{10.5, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13.5}}));
        d.lines.addPath(linePolyline({{11, 13}, {19, 5}}));
        d.lines.addPath(linePolyline({{13.5, 5}, {19, 5}, {19, 10.5}}));
        return d;
    default:
        return std::nullopt;
    }
}

LineIcon toolkitIcon(RecordIcon icon)
{
    switch (icon) {
    case RecordIcon::refresh:
        return LineIcon::refresh;
    case RecordIcon::add:
        return LineIcon::add;
    case RecordIcon::personAdd:
        return LineIcon::personAdd;
    case RecordIcon::search:
        return LineIcon::search;
    case RecordIcon::clear:
        return LineIcon::close;
    case RecordIcon::edit:
        return LineIcon::edit;
    case RecordIcon::deleteOutline:
        return LineIcon::deleteOutline;
    case RecordIcon::deleteBin:
        return LineIcon::deleteBin;
    case RecordIcon::starFilled:
        return LineIcon::star;
    case RecordIcon::dateRange:
        return LineIcon::calendarToday;
    default:
        return LineIcon::circle;
    }
}

/// Draws the icon again when the watched widget's palette changes.
class IconKeeper final : public QObject {
public:
    IconKeeper(QWidget *widget, RecordIcon icon, int size) : QObject(widget), _widget(widget), _icon(icon), _size(size)
    {
        widget->installEventFilter(this);
        apply();
    }
    void set(RecordIcon icon, int size)
    {
        _icon = icon;
        _size = size;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        if (!_widget)
            return;
        if (auto *button = qobject_cast<QAbstractButton *>(_widget.data())) {
            // The disabled look drawn in its own colour: a derived one vanishes on dark buttons.
            const QPalette &palette = button->palette();
            QIcon drawn = recordIcon(_icon, palette.color(QPalette::Active, QPalette::ButtonText), _size);
            drawn.addPixmap(recordIcon(_icon, palette.color(QPalette::Disabled, QPalette::ButtonText), _size).pixmap(_size, _size),
                            QIcon::Disabled);
            button->setIcon(drawn);
            button->setIconSize(QSize(_size, _size));
        } else if (auto *label = qobject_cast<QLabel *>(_widget.data())) {
            label->setPixmap(recordIcon(_icon, label->palette().color(QPalette::WindowText), _size).pixmap(_size, _size));
        }
    }

    QPointer<QWidget> _widget;
    RecordIcon _icon;
    int _size;
};

void keepIcon(QWidget *widget, RecordIcon icon, int size)
{
    if (auto *keeper = widget->findChild<IconKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        keeper->set(icon, size);
    else
        new IconKeeper(widget, icon, size);
}

} // namespace

void paintRecordIcon(QPainter &painter, RecordIcon icon, const QRectF &box, const QColor &color)
{
    if (const std::optional<LineDrawing> drawing = ownDrawing(icon))
        paintLineDrawing(painter, *drawing, box, color);
    else
        paintLineIcon(painter, toolkitIcon(icon), box, color);
}

QRectF recordIconBox(const QRect &button)
{
    return {button.center().x() - 11.5, button.center().y() - 11.5, 24, 24};
}

QIcon recordIcon(RecordIcon icon, const QColor &color, int size)
{
    if (const std::optional<LineDrawing> drawing = ownDrawing(icon))
        return lineIcon(*drawing, color, size);
    return lineIcon(toolkitIcon(icon), color, size);
}

void setRecordButtonIcon(QAbstractButton *button, RecordIcon icon, int size)
{
    keepIcon(button, icon, size);
}

void setRecordLabelIcon(QLabel *label, RecordIcon icon, int size)
{
    keepIcon(label, icon, size);
}

} // namespace palvero
