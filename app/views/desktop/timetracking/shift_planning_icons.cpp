/*
 * Stores an icon number on a widget as a dynamic property and turns these marks into pixmaps in
 * one later pass over the widget tree. giveIcon() and iconLabel() only leave the mark, so nothing
 * is visible until paintIcons() runs on an ancestor. The pixmaps have the theme's colours baked
 * in, which is why the pass must be repeated after a theme switch.
 */
#include "views/desktop/timetracking/shift_planning_icons.h"

#include "toolkit/theme_colors_of.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace palvero::shift_icons {

namespace {
constexpr const char *kShiftIconProperty = "shiftIcon";
constexpr const char *kShiftOnPrimaryProperty = "shiftIconOnPrimary";
constexpr int kShiftIconSize = 18;
} // namespace

void giveIcon(QAbstractButton *button, LineIcon icon, bool onPrimary)
{
    button->setProperty(kShiftIconProperty, int(icon));
    button->setProperty(kShiftOnPrimaryProperty, onPrimary);
}

QToolButton *iconButton(const QString &objectName, LineIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    giveIcon(button, icon);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    return button;
}

QLabel *iconLabel(LineIcon icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty(kShiftIconProperty, int(icon));
    label->setFixedSize(kShiftIconSize, kShiftIconSize);
    return label;
}

void paintIcons(QWidget *root)
{
    const ThemeColors colours = themeColorsOf(root);
    QColor faded = colours.onSurface;
    faded.setAlphaF(0.38);
    // The search covers all levels below `root` but not `root` itself, so a mark on `root` is not
    // drawn.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant marked = widget->property(kShiftIconProperty);
        // A property that was never set reads back as an invalid QVariant, so even an icon
        // numbered 0 counts as marked.
        if (!marked.isValid())
            continue;
        const auto icon = LineIcon(marked.toInt());
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // The on-primary mark wins over the button's type; after that tool buttons get the
            // muted colour and other buttons the primary one.
            const QColor ink = button->property(kShiftOnPrimaryProperty).toBool() ? colours.onPrimary
                               : qobject_cast<QToolButton *>(button)       ? colours.onSurfaceVariant
                                                                           : colours.primary;
            QIcon drawn = lineIcon(icon, ink, kShiftIconSize);
            // Without an explicit disabled pixmap Qt would derive a greyed one by itself; this one
            // uses the theme's text colour at 38 %.
            drawn.addPixmap(lineIcon(icon, faded, kShiftIconSize).pixmap(kShiftIconSize, kShiftIconSize), QIcon::Disabled);
            button->setIcon(drawn);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setPixmap(lineIcon(icon, colours.onSurfaceVariant, kShiftIconSize).pixmap(kShiftIconSize, kShiftIconSize));
        }
    }
}

void paintError(QLabel *label)
{
    // This replaces the label's whole style sheet and fixes the colour as text, so call it again
    // after a theme switch.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(label).error.name()));
}

} // namespace palvero::shift_icons
