/*
 * Stores a pointer to a ThemeRoles as a dynamic property on holder objects and finds it again by
 * walking up from an object through its parents. attachTo() writes the property and remembers the
 * holder, so that the destructor can clear it from the holders still alive. fromPalette() needs no
 * holder and derives a full set of colours from a QPalette.
 */
#include "toolkit/theme_roles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <utility>

namespace palvero {

namespace {

constexpr const char *kRolesProperty = "_palvero_theme_roles";

ThemeRoles *attachedTo(const QObject *holder)
{
    const QVariant value = holder->property(kRolesProperty);
    // An object of another class under this property gives null, as an unset property does.
    return value.isValid() ? qobject_cast<ThemeRoles *>(value.value<QObject *>()) : nullptr;
}

} // namespace

ThemeColors ThemeColors::fromPalette(const QPalette &p)
{
    ThemeColors c;
    c.dark = p.color(QPalette::Window).lightness() < 128;
    c.primary = p.color(QPalette::Highlight);
    c.onPrimary = p.color(QPalette::HighlightedText);
    // lighter() darkens for factors below 100: at 70 an HSV value of 200 drops to about 140.
    c.primaryContainer = c.primary.lighter(c.dark ? 70 : 170);
    c.onPrimaryContainer = p.color(QPalette::WindowText);
    c.secondary = c.tertiary = c.primary;
    c.onSecondary = c.onTertiary = c.onPrimary;
    c.secondaryContainer = c.tertiaryContainer = c.primaryContainer;
    c.onSecondaryContainer = c.onTertiaryContainer = c.onPrimaryContainer;
    c.error = QColor(0xBA1A1A);
    c.onError = Qt::white;
    c.errorContainer = QColor(0xFFDAD6);
    c.onErrorContainer = QColor(0x410002);
    c.surface = p.color(QPalette::Base);
    c.onSurface = p.color(QPalette::Text);
    c.onSurfaceVariant = p.color(QPalette::PlaceholderText);
    c.surfaceContainerLowest = c.surfaceContainerLow = c.surface;
    c.surfaceContainer = c.surfaceContainerHigh = c.surfaceContainerHighest = p.color(QPalette::Window);
    c.outline = p.color(QPalette::Mid);
    c.outlineVariant = p.color(QPalette::Midlight);
    c.inverseSurface = p.color(QPalette::ToolTipBase);
    c.onInverseSurface = p.color(QPalette::ToolTipText);
    c.inversePrimary = c.primary;
    c.shadow = c.scrim = Qt::black;
    return c;
}

ThemeRoles::~ThemeRoles()
{
    // Holders outlive us often (the application); leave no pointer to a dead object behind.
    const QList<QPointer<QObject>> holders = std::exchange(_holders, {});
    // detachFrom() edits _holders, so the loop runs over the list taken out of it.
    for (const QPointer<QObject> &holder : holders) {
        if (holder)
            detachFrom(holder);
    }
}

void ThemeRoles::setColors(const ThemeColors &colors)
{
    _colors = colors;
    notifyListeners();
}

void ThemeRoles::attachTo(QObject *holder)
{
    holder->setProperty(kRolesProperty, QVariant::fromValue<QObject *>(this));
    _holders.append(holder);
}

void ThemeRoles::detachFrom(QObject *holder)
{
    // Another ThemeRoles may have attached to the same holder since; its pointer must stay.
    if (attachedTo(holder) == this)
        holder->setProperty(kRolesProperty, QVariant());
    _holders.removeAll(holder);
}

ThemeRoles *ThemeRoles::find(const QObject *object)
{
    // A null object skips the loop and gets the application's roles, if any.
    for (const QObject *o = object; o; o = o->parent()) {
        if (ThemeRoles *roles = attachedTo(o))
            return roles;
    }
    return QCoreApplication::instance() ? attachedTo(QCoreApplication::instance()) : nullptr;
}

} // namespace palvero
