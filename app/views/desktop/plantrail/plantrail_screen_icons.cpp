/*
 * Draws the screens' pictograms as vector paths and keeps each one in its theme colour on the
 * button or label that shows it. Setting an icon leads to `bind`, which finds or creates one
 * helper object below the widget and hands it the shape, ink and size. The helper turns the ink
 * into a colour, has `plantrail_icons::icon` pick the renderer for the kind of shape, and puts the
 * result on the widget. When the palette or style changes, the helper repeats this with the values
 * it stored, so callers need not watch the theme.
 */
#include "views/desktop/plantrail/plantrail_screen_icons.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtCore/QEvent>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace palvero {

namespace screen_icon_parts {

using Drawing = LineDrawing;

Drawing drawingOf(PlantrailScreenIcon icon)
{
    Drawing d;
    switch (icon) {
    case PlantrailScreenIcon::viewKanban:
        d.lines.addRoundedRect(QRectF(3.5, 4, 4.5, 16), 1.2, 1.2);
        d.lines.addRoundedRect(QRectF(9.75, 4, 4.5, 10), 1.2, 1.2);
        d.lines.addRoundedRect(QRectF(16, 4, 4.5, 13), 1.2, 1.2);
        break;
    case PlantrailScreenIcon::viewList:
        for (qreal y : {6.5, 12.0, 17.5}) {
            // A bullet reaches from x 3.5 to 6.5 and its line starts at 9, which leaves a gap of
            // 2.5 units between them.
            d.solid.addPath(lineCircle({5, y}, 1.5));
            d.lines.addPath(linePolyline({{9, y}, {20.5, y}}));
        }
        break;
    case PlantrailScreenIcon::timeline:
        // The corner radius 2.25 is half the bar height of 4.5, so the bars end in full half
        // circles. Each bar starts further right than the one above it: 1.5, 6.75, 11.25.
        d.solid.addRoundedRect(QRectF(1.5, 3.75, 12, 4.5), 2.25, 2.25);
        d.solid.addRoundedRect(QRectF(6.75, 9.75, 12, 4.5), 2.25, 2.25);
        d.solid.addRoundedRect(QRectF(11.25, 15.75, 11.25, 4.5), 2.25, 2.25);
        break;
    case PlantrailScreenIcon::folder: {
        QPainterPath path = linePolyline({{3, 6}, {9.5, 6}, {11.5, 8}, {21, 8}, {21, 19}, {3, 19}});
        // Adds the left edge from (3, 19) back to (3, 6) and joins the corner there; without it
        // the outline would stay open on that side.
        path.closeSubpath();
        d.lines.addPath(path);
        break;
    }
    case PlantrailScreenIcon::workspaces:
        d.lines.addPath(lineCircle({12, 7.5}, 3.5));
        d.lines.addPath(lineCircle({7, 16.5}, 3.5));
        d.lines.addPath(lineCircle({17, 16.5}, 3.5));
        break;
    case PlantrailScreenIcon::dashboard:
        // Both columns run from 3.5 to 20.5 with a gap of 3, but split at different heights: the
        // left is 9 over 5 units, the right 5 over 9.
        d.lines.addRoundedRect(QRectF(3.5, 3.5, 7, 9), 1, 1);
        d.lines.addRoundedRect(QRectF(13.5, 3.5, 7, 5), 1, 1);
        d.lines.addRoundedRect(QRectF(13.5, 11.5, 7, 9), 1, 1);
        d.lines.addRoundedRect(QRectF(3.5, 15.5, 7, 5), 1, 1);
        break;
    case PlantrailScreenIcon::tune:
        // Each row is a line with a gap of 5 units, and a short upright stands in the middle of
        // the gap: in the first row the gap runs from 12.5 to 17.5 and the upright is at 15.
        d.lines.addPath(linePolyline({{3, 6}, {12.5, 6}}));
        d.lines.addPath(linePolyline({{17.5, 6}, {21, 6}}));
        d.lines.addPath(linePolyline({{15, 3.5}, {15, 8.5}}));
        d.lines.addPath(linePolyline({{3, 12}, {6.5, 12}}));
        d.lines.addPath(linePolyline({{11.5, 12}, {21, 12}}));
        d.lines.addPath(linePolyline({{9, 9.5}, {9, 14.5}}));
        d.lines.addPath(linePolyline({{3, 18}, {14.5, 18}}));
        d.lines.addPath(linePolyline({{19.5, 18}, {21, 18}}));
        d.lines.addPath(linePolyline({{17, 15.5}, {17, 20.5}}));
        break;
    case PlantrailScreenIcon::expandLess:
        d.lines.addPath(linePolyline({{6, 15}, {12, 9}, {18, 15}}));
        break;
    case PlantrailScreenIcon::expandMore:
        d.lines.addPath(linePolyline({{6, 9}, {12, 15}, {18, 9}}));
        break;
    case PlantrailScreenIcon::group: {
        d.lines.addPath(lineCircle({9, 8.5}, 3.2));
        QPainterPath body;
        body.moveTo(2.5, 19.5);
        // The control point lies in the corner (2.5, 14), so the curve leaves the base upwards and
        // reaches (9, 14) level. The next curve mirrors it, and the two meet without a kink.
        body.quadTo(2.5, 14, 9, 14);
        body.quadTo(15.5, 14, 15.5, 19.5);
        d.lines.addPath(body);
        d.lines.addPath(lineCircle({16.5, 9.5}, 2.5));
        QPainterPath second;
        second.moveTo(17.5, 14.3);
        second.quadTo(21.5, 14.8, 21.5, 19.5);
        d.lines.addPath(second);
        break;
    }
    case PlantrailScreenIcon::history: {
        const QRectF dial(4.5, 4, 16, 16);
        QPainterPath arc;
        // Moves to the start of the arc first, since `arcTo` would otherwise draw a line to it
        // from the origin. Qt counts angles counter-clockwise from three o'clock: 190 lies just
        // below nine o'clock, and sweeping -300 runs clockwise over the top to -110, leaving a gap
        // of 60 degrees at the lower left. The arc starts near (4.6, 13.4), which is where the
        // arrow head below has its tip.
        arc.arcMoveTo(dial, 190);
        arc.arcTo(dial, 190, -300);
        d.lines.addPath(arc);
        d.lines.addPath(linePolyline({{2.2, 11}, {4.6, 13.4}, {7, 11.1}}));
        d.lines.addPath(linePolyline({{12.5, 8}, {12.5, 12}, {15.5, 14}}));
        break;
    }
    case PlantrailScreenIcon::addTask:
        d.lines.addPath(linePolyline({{2.5, 13}, {7.5, 18}, {15.5, 10}}));
        d.lines.addPath(linePolyline({{19, 3.5}, {19, 11.5}}));
        d.lines.addPath(linePolyline({{15, 7.5}, {23, 7.5}}));
        break;
    case PlantrailScreenIcon::error:
        d.lines.addPath(lineCircle({12, 12}, 9));
        d.lines.addPath(linePolyline({{12, 7.5}, {12, 13}}));
        d.solid.addPath(lineCircle({12, 16.5}, 1.3));
        break;
    case PlantrailScreenIcon::dragIndicator:
        for (qreal x : {9.0, 15.0})
            for (qreal y : {6.0, 12.0, 18.0})
                d.solid.addPath(lineCircle({x, y}, 1.7));
        break;
    case PlantrailScreenIcon::checkBox:
        // The same box as in `checkBoxBlank`, so that switching between the two moves nothing but
        // the tick.
        d.lines.addRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        d.lines.addPath(linePolyline({{8, 12.2}, {11, 15.2}, {16.5, 9}}));
        break;
    case PlantrailScreenIcon::checkBoxBlank:
        d.lines.addRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        break;
    }
    return d;
}

QColor inkOf(const QWidget *widget, plantrail_icons::Ink ink)
{
    const ThemeColors colors = themeColorsOf(widget);
    switch (ink) {
    case plantrail_icons::Ink::onSurface:
        return colors.onSurface;
    case plantrail_icons::Ink::primary:
        return colors.primary;
    case plantrail_icons::Ink::error:
        return colors.error;
    case plantrail_icons::Ink::onPrimary:
        return colors.onPrimary;
    case plantrail_icons::Ink::muted:
        break;
    }
    // Reached by `muted`, and by a value outside the enumerators, so a colour is returned in
    // either case.
    return colors.onSurfaceVariant;
}

/// Draws its widget's pictogram again when the theme (palette or style sheet) changes.
class ThemedIcon final : public QObject {
public:
    // Stores the values without drawing; `bind` calls `set` right after. As a child of the widget,
    // the object is deleted together with it, which keeps `_widget` valid.
    ThemedIcon(QWidget *widget, plantrail_icons::Shape shape, plantrail_icons::Ink ink, int size)
        : QObject(widget), _widget(widget), _shape(std::move(shape)), _ink(ink), _size(size)
    {
        // `bind` finds the object by this name. The class declares no Q_OBJECT, so a search by
        // type alone would accept other QObject children too.
        setObjectName(QStringLiteral("plantrailThemedIcon"));
        widget->installEventFilter(this);
    }

    void set(plantrail_icons::Shape shape, plantrail_icons::Ink ink, int size)
    {
        // Repeated calls with equal values cost no drawing, as long as the widget still shows what
        // was applied last. If other code has set its own icon since then, the keys differ and the
        // shape is drawn again.
        if (shape == _shape && ink == _ink && size == _size && shownKey() == _appliedKey)
            return;
        _shape = std::move(shape);
        _ink = ink;
        _size = size;
        apply();
    }

    void apply()
    {
        const QIcon drawn = plantrail_icons::icon(_shape, inkOf(_widget, _ink), _size);
        if (auto *button = qobject_cast<QAbstractButton *>(_widget)) {
            button->setIcon(drawn);
            button->setIconSize(QSize(_size, _size));
        } else if (auto *label = qobject_cast<QLabel *>(_widget)) {
            label->setPixmap(drawn.pixmap(QSize(_size, _size), _widget->devicePixelRatioF()));
            label->setFixedSize(_size, _size);
        }
        // Read back from the widget after setting it, because a label holds a pixmap made from the
        // icon and not the icon itself.
        _appliedKey = shownKey();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // No comparison as in `set`: the colour behind the ink can change while shape, ink and
        // size stay equal. Returning false lets the widget handle the event as well.
        if (watched == _widget &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
            apply();
        return false;
    }

private:
    /// What the widget shows now: someone else may have replaced the icon meanwhile.
    qint64 shownKey() const
    {
        if (auto *button = qobject_cast<QAbstractButton *>(_widget))
            return button->icon().cacheKey();
        if (auto *label = qobject_cast<QLabel *>(_widget))
            return label->pixmap().cacheKey();
        return 0;
    }

    QWidget *_widget;
    plantrail_icons::Shape _shape;
    plantrail_icons::Ink _ink;
    int _size;
    // Differs from the 0 of a widget without a picture, so the first `set` draws even though the
    // constructor has already stored the same values.
    qint64 _appliedKey = -1;
};

void bind(QWidget *widget, const plantrail_icons::Shape &shape, plantrail_icons::Ink ink, int size)
{
    // Only direct children count, so a helper that belongs to a nested button or label is not
    // taken for this widget's own.
    auto *themed = widget->findChild<ThemedIcon *>(QStringLiteral("plantrailThemedIcon"),
                                                   Qt::FindDirectChildrenOnly);
    if (!themed)
        themed = new ThemedIcon(widget, shape, ink, size);
    themed->set(shape, ink, size);
}

} // namespace screen_icon_parts

QIcon plantrailScreenIcon(PlantrailScreenIcon icon, const QColor &color, int size)
{
    return lineIcon(screen_icon_parts::drawingOf(icon), color, size);
}

namespace plantrail_icons {

QIcon icon(const Shape &shape, const QColor &color, int size)
{
    if (const auto *line = std::get_if<LineIcon>(&shape))
        return lineIcon(*line, color, size);
    if (const auto *own = std::get_if<PlantrailScreenIcon>(&shape))
        return plantrailScreenIcon(*own, color, size);
    // The last alternative is fetched without a test. A fourth type in `Shape` needs its own
    // branch above, or `std::get` throws for it.
    return plantrailLineIcon(std::get<PlantrailGlyph>(shape), color, size);
}

void setIcon(QAbstractButton *button, const Shape &shape, Ink ink, int size)
{
    screen_icon_parts::bind(button, shape, ink, size);
}

void setPicture(QLabel *label, const Shape &shape, Ink ink, int size)
{
    screen_icon_parts::bind(label, shape, ink, size);
}

QLabel *picture(QWidget *parent, const Shape &shape, Ink ink, int size)
{
    auto *label = new QLabel(parent);
    setPicture(label, shape, ink, size);
    return label;
}

} // namespace plantrail_icons
} // namespace palvero
