/*
 * Gives buttons line icons whose colours follow the theme, and builds small captioned fields.
 * setVacationIcon draws the icon and leaves an IconKeeper on the button, which filters the
 * button's events and draws again when palette, style or parent changes. Both the first drawing
 * and later ones go through paint, so the colour is worked out afresh from the button's current
 * role and theme.
 */
#include "views/desktop/vacation/vacation_icons.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QPushButton>

namespace palvero {

namespace vacation_icons_detail {

QColor iconColour(const QAbstractButton *button)
{
    const ThemeColors colors = themeColorsOf(button);
    const auto *push = qobject_cast<const QPushButton *>(button);
    if (!push)
        return colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
    // Reads the role at drawing time: a styleRole set after setVacationIcon takes effect at the
    // next redraw.
    if (push->isFlat() || push->property("styleRole").toString() == u"outlined")
        return colors.primary;
    return colors.onPrimary;
}

void paint(QAbstractButton *button, LineIcon icon, int size)
{
    button->setIcon(vacationLineIcon(button, icon, iconColour(button), size));
    button->setIconSize(QSize(size, size));
}

/// Draws the icon again when the theme (palette) changes or the button finds its window.
class IconKeeper final : public QObject {
public:
    // A child of the button, so it is deleted with it and needs no other owner.
    IconKeeper(QAbstractButton *button, LineIcon icon, int size) : QObject(button), _icon(icon), _size(size)
    {
        button->installEventFilter(this);
    }
    // Only stores the values; setVacationIcon paints right afterwards.
    void set(LineIcon icon, int size)
    {
        _icon = icon;
        _size = size;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ParentChange)
            paint(static_cast<QAbstractButton *>(watched), _icon, _size);
        // The event is only observed; returning true would keep the button from handling its own
        // palette and style changes.
        return false;
    }

private:
    LineIcon _icon;
    int _size;
};

} // namespace vacation_icons_detail

QIcon vacationLineIcon(const QWidget *widget, LineIcon icon, const QColor &colour, int size)
{
    QColor disabled = themeColorsOf(widget).onSurface;
    disabled.setAlphaF(0.38f);
    QIcon drawn = lineIcon(icon, colour, size);
    // An explicit disabled pixmap, so that Qt does not derive a greyed one from the coloured icon.
    drawn.addPixmap(lineIcon(icon, disabled, size).pixmap(size, size), QIcon::Disabled);
    return drawn;
}

void setVacationIcon(QAbstractButton *button, LineIcon icon, int size)
{
    namespace vid = vacation_icons_detail;
    if (auto *keeper = button->findChild<vid::IconKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        keeper->set(icon, size);
    else
        new vid::IconKeeper(button, icon, size);
    button->setProperty("vacationLineIcon", int(icon));
    vid::paint(button, icon, size);
}

} // namespace palvero

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

QWidget *vacationLabelledField(const QString &label, const QString &labelName, QWidget *field)
{
    // Takes the field's parent, then adopts the field through the layout below.
    auto *box = new QWidget(field->parentWidget());
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(label, box);
    caption->setObjectName(labelName);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    QFont small = caption->font();
    // Relative to the inherited font: 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return box;
}

} // namespace palvero
