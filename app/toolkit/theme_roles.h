#pragma once

#include "toolkit/change_notifier.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QPalette>


namespace palvero {

/// The colour roles the toolkit's widgets paint with, beyond what QPalette names.
struct ThemeColors {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;

    /// Roles guessed from a palette, for widgets shown where no theme was attached.
    static ThemeColors fromPalette(const QPalette &palette);
};

/// Holds the current colour roles for the widgets below the object it is attached to (a window,
/// or the application). The app's theme fills it; `changed()` follows every switch.
class ThemeRoles final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit ThemeRoles(QObject *parent = nullptr) : ChangeNotifier(parent) {}
    ~ThemeRoles() override;

    const ThemeColors &colors() const { return _colors; }
    void setColors(const ThemeColors &colors);

    /// Makes these roles the ones found from `holder` and everything below it (a widget and its
    /// children, or the QApplication for every window).
    void attachTo(QObject *holder);
    void detachFrom(QObject *holder);

    /// The roles attached nearest to `object` (its ancestors, then the application), or none.
    static ThemeRoles *find(const QObject *object);

private:
    ThemeColors _colors;
    QList<QPointer<QObject>> _holders;
};

} // namespace palvero
