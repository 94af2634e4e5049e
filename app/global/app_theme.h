#pragma once

#include "toolkit/change_notifier.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QColor>
#include <QtGui/QPalette>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

/// One of the two themes: its colour scheme (seeded, with overrides), the colours QPalette
/// lacks, and the widget styles, rendered as a QPalette and one application style sheet.
///
/// Styled by property: `styleRole` = "appBar" / "appBarTitle" / "card" / "titleLarge" /
/// "listTile" / "listTileTitle" / "listTileSubtitle" / "inputLabel"; QPushButton is the
/// elevated button, a flat QPushButton the text button; horizontal and vertical QFrame lines
/// are dividers.
struct ThemeData {
    bool dark = false;
    QColor seed;
    ThemeColors colors;
    QColor pageBackground;
    QColor bodyText;
    QColor inputFill;
    QColor inputLabel;
    /// Whether a text button shows a pressed effect.
    bool textButtonSplash = true;

    static constexpr int kCardElevation = 2;
    static constexpr int kCardMargin = 8;
    static constexpr int kCardRadius = 16;
    static constexpr int kInputPadding = 12;
    static constexpr int kInputMinHeight = 40;
    static constexpr int kInputRadius = 12;
    static constexpr int kButtonRadius = 12;
    static constexpr int kAppBarTitleSize = 18;
    static constexpr int kListTileTitleSize = 16;

    QPalette palette() const;
    QString styleSheet() const;
};

/// The engine's theme: dark while the dark-mode setting is on, light otherwise (the system's
/// preference is never followed). Each theme is built on first read and never changes.
/// Notifies (`changed()`) after each switch.
class AppTheme final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit AppTheme(const ValueNotifier<bool> &isDarkMode, QObject *parent = nullptr);
    ~AppTheme() override;

    const ThemeData &lightTheme() const;
    const ThemeData &darkTheme() const;
    bool isDark() const { return _dark; }
    const ThemeData &current() const { return _dark ? darkTheme() : lightTheme(); }

    /// The colour roles the toolkit's widgets read; always those of the current theme.
    ThemeRoles &roles() { return _roles; }

    /// Styles the whole application with the current theme through `apply` (palette and style
    /// sheet) and attaches the roles to the application, now and at every switch, so that every
    /// open window restyles at once. The application is process-wide: only the main engine
    /// installs its theme (`installThemeOnApplication` in the views).
    using Applier = std::function<void(const ThemeData &)>;
    void installOnApplication(Applier apply);
    bool isInstalledOnApplication() const { return static_cast<bool>(_applier); }

Q_SIGNALS:
    /// Right before a switch restyles anything: what is on screen still shows the old theme.
    void aboutToSwitch();

private:
    void follow(bool dark);

    bool _dark;
    Applier _applier;
    mutable std::optional<ThemeData> _light;
    mutable std::optional<ThemeData> _darkTheme;
    ThemeRoles _roles;
};

} // namespace palvero
