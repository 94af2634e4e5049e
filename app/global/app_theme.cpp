/*
 * Builds the light and dark themes and turns a theme into a Qt palette and a style sheet. Each
 * theme starts from a colour scheme computed from a seed, after which some colours are replaced by
 * fixed ones. `AppTheme` builds either theme when first asked for, follows the dark-mode notifier
 * and passes the current theme to the colour roles and to an applier set by
 * `installOnApplication`. A switch announces itself first, then updates the state, and tells its
 * listeners last.
 */
#include "global/app_theme.h"

#include "global/color_scheme.h"

#include <QtCore/QCoreApplication>

namespace palvero {

namespace {

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// `over` laid on `base` at `opacity`, as an opaque colour (style sheets cannot stack layers).
QColor blend(const QColor &base, const QColor &over, double opacity)
{
    // Adding 0.5 before the cut to int rounds to the nearest step, as the sum is not negative for
    // opacities from 0 to 1. From 0 towards 255 at 0.08: 20.4 + 0.5 = 20.9, giving 20.
    auto mix = [opacity](int a, int b) { return int(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()));
}

// Opaque colours become "#rrggbb", translucent ones "rgba(...)" with the alpha as a number up to
// 255. White at 0.12 gives "rgba(255, 255, 255, 30)".
QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The scheme has to be assigned first, since it replaces all of `colors`; the fixed values after
// it would otherwise be lost.
ThemeData baseLight()
{
    ThemeData t;
    t.dark = false;
    t.seed = QColor(0x5096BE);
    t.colors = colorSchemeFromSeed(t.seed, false);
    t.colors.surface = QColor(0xFFFFFF);
    t.colors.surfaceContainerHighest = QColor(0xF0F2F5);
    t.colors.onSurface = QColor(0x101828);
    t.colors.onSurfaceVariant = QColor(0x475467);
    t.colors.outline = QColor(0xD0D5DD);
    t.colors.outlineVariant = QColor(0xE4E7EC);
    t.pageBackground = QColor(0xF6F7F9);
    t.bodyText = QColor(0x101828);
    // Copied after the override above, so the fill is 0xF0F2F5 and not the colour computed from
    // the seed. The label below likewise builds on the fixed `onSurface`.
    t.inputFill = t.colors.surfaceContainerHighest;
    t.inputLabel = withAlpha(t.colors.onSurface, 0.80);
    t.textButtonSplash = false;
    return t;
}

// Replaces just `surface` in the scheme; the other scheme colours stay as computed from the seed.
ThemeData baseDark()
{
    ThemeData t;
    t.dark = true;
    t.seed = QColor(0x353535);
    t.colors = colorSchemeFromSeed(t.seed, true);
    t.colors.surface = QColor(0x1F1F1F);
    t.pageBackground = QColor(0x1F1F1F);
    t.bodyText = withAlpha(QColor(0xFFFFFF), 0.70);
    // Translucent, unlike the light theme's opaque fill, so what lies behind a field shows
    // through.
    t.inputFill = withAlpha(t.colors.surfaceContainerHighest, 0.35);
    t.inputLabel = withAlpha(t.colors.onSurface, 0.90);
    t.textButtonSplash = true;
    return t;
}

} // namespace

// Gives all three colour groups the same colours first and then overrides a few for disabled
// widgets. The order matters: the loop also writes the disabled group and would undo exceptions
// set before it.
QPalette ThemeData::palette() const
{
    const ThemeColors &c = colors;
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The window takes the page colour and the bases take `surface`. In the light theme these
        // differ (0xF6F7F9 and 0xFFFFFF), in the dark theme both are 0x1F1F1F.
        p.setColor(group, QPalette::Window, pageBackground);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainerHighest);
        p.setColor(group, QPalette::ButtonText, c.onSurface);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.tertiary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Light, c.surfaceContainerLowest);
        p.setColor(group, QPalette::Midlight, c.outlineVariant);
        p.setColor(group, QPalette::Mid, c.outline);
        p.setColor(group, QPalette::Dark, c.outlineVariant);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    // The same 0.38 for text and 0.12 for fills is used in `styleSheet`, so widgets drawn from the
    // palette and styled ones look alike when disabled.
    const QColor disabledText = withAlpha(c.onSurface, 0.38);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(c.onSurface, 0.12));
    return p;
}

// Writes the rules from general to special. Among matching rules of equal weight the later one
// wins, so moving a rule can change the look even when its text stays the same.
QString ThemeData::styleSheet() const
{
    const ThemeColors &c = colors;
    const QColor disabledFill = withAlpha(c.onSurface, 0.12);
    const QColor disabledText = withAlpha(c.onSurface, 0.38);
    QString s;
    // Appends to `s` through a reference, so the order of the calls is the order in the sheet. A
    // selector QLabel with the body "border: none;" becomes "QLabel { border: none; }" and a line
    // break.
    auto rule = [&s](const QString &selector, const QString &body) {
        s += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };
    rule(QStringLiteral("QLabel"), QStringLiteral("color: %1;").arg(css(bodyText)));
    // The role is a dynamic property of the widget. If it changes after the widget has been
    // polished, the style must be polished again before the new rule shows.
    rule(QStringLiteral("QLabel[styleRole=\"titleLarge\"]"),
         QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(css(c.onSurface)));

    rule(QStringLiteral("QWidget[styleRole=\"appBar\"], QToolBar[styleRole=\"appBar\"]"),
         QStringLiteral("background: %1; color: %2; border: none;").arg(css(c.surface), css(c.onSurface)));
    rule(QStringLiteral("QLabel[styleRole=\"appBarTitle\"]"),
         QStringLiteral("color: %1; font-size: %2px; font-weight: 600;").arg(css(c.onSurface)).arg(kAppBarTitleSize));

    rule(QStringLiteral("QFrame[styleRole=\"card\"]"),
         QStringLiteral("background: %1; border: none; border-radius: %2px; margin: %3px;")
             .arg(css(c.surface))
             .arg(kCardRadius)
             .arg(kCardMargin));
    // A field drawn by hand (the hotkey recorder): outlined, in the primary colour while focused.
    rule(QStringLiteral("QFrame[styleRole=\"outlinedField\"]"),
         QStringLiteral("border: 1px solid %1; border-radius: 4px;").arg(css(c.outline)));
    // States just the border; the corner radius still comes from the rule above.
    rule(QStringLiteral("QFrame[styleRole=\"outlinedField\"]:focus"),
         QStringLiteral("border: 2px solid %1;").arg(css(c.primary)));
    rule(QStringLiteral("QFrame[styleRole=\"outlinedField\"] QLabel"), QStringLiteral("border: none;"));
    // 4 is the value of QFrame::HLine and 5, below, that of QFrame::VLine. Equal minimum and
    // maximum sizes pin the separator to one pixel.
    rule(QStringLiteral("QFrame[frameShape=\"4\"]"),
         QStringLiteral("border: none; background: %1; max-height: 1px; min-height: 1px;").arg(css(c.outlineVariant)));
    rule(QStringLiteral("QFrame[frameShape=\"5\"]"),
         QStringLiteral("border: none; background: %1; max-width: 1px; min-width: 1px;").arg(css(c.outlineVariant)));

    // Content padding 12 inside a 1 px border; focus widens the border and takes the pixel
    // back from the padding so that the text does not move.
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox");
    // Each `arg` call fills the lowest place markers still open: three colours take %1 to %3, the
    // two numbers %4 and %5, the last two colours %6 and %7. Reordering the calls would mix them
    // up.
    rule(inputs,
         QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: %5px; "
                        "selection-background-color: %6; selection-color: %7;")
             .arg(css(inputFill), css(c.onSurface), css(c.outlineVariant))
             .arg(kInputRadius)
             .arg(kInputPadding)
             .arg(css(c.primary), css(c.onPrimary)));
    // A style sheet's min-height replaces the widget's own minimum at every polish, so the
    // multi-line fields, which size themselves in lines, take none.
    rule(QStringLiteral("QLineEdit, QAbstractSpinBox, QComboBox"),
         QStringLiteral("min-height: %1px;").arg(kInputMinHeight - 2 * kInputPadding - 2));
    // With the padding of 12 the sums match: 1 + 12 = 13 at rest and 2 + 11 = 13 with focus.
    rule(QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus"),
         QStringLiteral("border: 2px solid %1; padding: %2px;").arg(css(c.primary)).arg(kInputPadding - 1));
    // A number field whose text is refused keeps it, outlined in the error colour.
    rule(QStringLiteral("QLineEdit[numberRefused=\"true\"]"), QStringLiteral("border-color: %1;").arg(css(c.error)));
    // Changes the text colour alone; fill and border carry over from the general input rule.
    rule(QStringLiteral("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, "
                        "QComboBox:disabled"),
         QStringLiteral("color: %1;").arg(css(disabledText)));
    // A drop-down opens as a plain list sized to its rows: the menu-like popup takes its margins
    // from the field's padding and sizes the rows before they are styled, which leaves them
    // clipped behind a scroll arrow.
    rule(QStringLiteral("QComboBox"), QStringLiteral("combobox-popup: 0;"));
    // The arrow sits in the field's padding, without a box of its own drawn over the border.
    rule(QStringLiteral("QComboBox::drop-down"),
         QStringLiteral("subcontrol-origin: padding; subcontrol-position: center right; border: none; width: 20px;"));
    // Comes from the application's Qt resources, and the same image serves both themes. At 12 px
    // it fits in the 20 px wide drop-down area.
    rule(QStringLiteral("QComboBox::down-arrow"),
         QStringLiteral("image: url(:/theme/drop_down_arrow.svg); width: 12px; height: 8px;"));
    rule(QStringLiteral("QLabel[styleRole=\"inputLabel\"]"), QStringLiteral("color: %1;").arg(css(inputLabel)));
    // The pop-up tool buttons are glyph buttons ("⋮", "Teilen") that say themselves that they open a menu.
    rule(QStringLiteral("QToolButton::menu-indicator"), QStringLiteral("image: none; width: 0px;"));

    // The base for the button variants below, which inherit whatever they do not set themselves,
    // such as the bold weight.
    rule(QStringLiteral("QPushButton"),
         QStringLiteral("background: %1; color: %2; border: none; border-radius: %3px; font-weight: 600; "
                        "padding: 12px 16px;")
             .arg(css(c.primary), css(c.onPrimary))
             .arg(kButtonRadius));
    // Uses `blend` rather than a translucent colour, because a see-through background would
    // replace the button's fill and let the page show.
    rule(QStringLiteral("QPushButton:hover"), QStringLiteral("background: %1;").arg(css(blend(c.primary, c.onPrimary, 0.08))));
    // The keyboard's focus shows as the hover's tint, a shade stronger.
    rule(QStringLiteral("QPushButton:focus"), QStringLiteral("background: %1;").arg(css(blend(c.primary, c.onPrimary, 0.16))));
    // Must stay after the focus rule: a clicked button usually has the focus too, both rules weigh
    // the same, and the later one decides. Pressing therefore shows 0.12 and not 0.16.
    rule(QStringLiteral("QPushButton:pressed"), QStringLiteral("background: %1;").arg(css(blend(c.primary, c.onPrimary, 0.12))));
    rule(QStringLiteral("QPushButton:disabled"),
         QStringLiteral("background: %1; color: %2;").arg(css(disabledFill), css(disabledText)));

    // Matches the button's own `flat` property. An attribute weighs as much as a state such as
    // :hover, so this later rule also beats the plain hover, focus, pressed and disabled rules,
    // and the flat states are spelled out again below.
    rule(QStringLiteral("QPushButton[flat=\"true\"]"),
         QStringLiteral("background: transparent; color: %1; padding: 10px 12px;").arg(css(c.primary)));
    // Translucent here, since a flat button has no fill of its own to blend with and the parent
    // should show through.
    rule(QStringLiteral("QPushButton[flat=\"true\"]:hover"),
         QStringLiteral("background: %1;").arg(css(withAlpha(c.primary, 0.08))));
    rule(QStringLiteral("QPushButton[flat=\"true\"]:focus"),
         QStringLiteral("background: %1;").arg(css(withAlpha(c.primary, 0.14))));
    // Without the splash, as in the light theme, pressing clears the background, even over the
    // focus tint; the dark theme shows a 12% tint.
    rule(QStringLiteral("QPushButton[flat=\"true\"]:pressed"),
         QStringLiteral("background: %1;")
             .arg(textButtonSplash ? css(withAlpha(c.primary, 0.12)) : QStringLiteral("transparent")));
    rule(QStringLiteral("QPushButton[flat=\"true\"]:disabled"),
         QStringLiteral("background: transparent; color: %1;").arg(css(disabledText)));

    // Padding is one pixel less than on the filled button to make room for the border: 1 + 11 = 12
    // and 1 + 15 = 16, so both kinds come out the same size.
    rule(QStringLiteral("QPushButton[styleRole=\"outlined\"]"),
         QStringLiteral("background: transparent; color: %1; border: 1px solid %2; padding: 11px 15px;")
             .arg(css(c.primary), css(c.outline)));
    rule(QStringLiteral("QPushButton[styleRole=\"outlined\"]:hover"),
         QStringLiteral("background: %1;").arg(css(withAlpha(c.primary, 0.08))));
    rule(QStringLiteral("QPushButton[styleRole=\"outlined\"]:focus"),
         QStringLiteral("background: %1;").arg(css(withAlpha(c.primary, 0.14))));
    // Sets just the border's colour; its width and style stay, so disabling does not resize the
    // button.
    rule(QStringLiteral("QPushButton[styleRole=\"outlined\"]:disabled"),
         QStringLiteral("background: transparent; color: %1; border-color: %2;")
             .arg(css(disabledText), css(disabledFill)));
    // A tonal button: filled with the secondary container.
    rule(QStringLiteral("QPushButton[styleRole=\"tonal\"]"),
         QStringLiteral("background: %1; color: %2;").arg(css(c.secondaryContainer), css(c.onSecondaryContainer)));
    // Blended towards the text colour of its own container, as the plain button is towards
    // `onPrimary`; the result stays opaque.
    rule(QStringLiteral("QPushButton[styleRole=\"tonal\"]:hover"),
         QStringLiteral("background: %1;").arg(css(blend(c.secondaryContainer, c.onSecondaryContainer, 0.08))));
    rule(QStringLiteral("QPushButton[styleRole=\"tonal\"]:focus"),
         QStringLiteral("background: %1;").arg(css(blend(c.secondaryContainer, c.onSecondaryContainer, 0.16))));
    // Needed because the tonal rule outranks the general disabled rule by coming later, and would
    // keep its normal colours.
    rule(QStringLiteral("QPushButton[styleRole=\"tonal\"]:disabled"),
         QStringLiteral("background: %1; color: %2;").arg(css(disabledFill), css(disabledText)));
    // A filter chip: outlined while off, filled with the secondary container while on.
    rule(QStringLiteral("QPushButton[styleRole=\"chip\"]"),
         QStringLiteral("background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; "
                        "font-weight: 500; padding: 6px 12px;")
             .arg(css(c.onSurfaceVariant), css(c.outline)));
    // Applies to checkable buttons. %1 occurs twice and both places get the same colour, so the
    // border merges with the fill while its pixel stays and the chip keeps its size.
    rule(QStringLiteral("QPushButton[styleRole=\"chip\"]:checked"),
         QStringLiteral("background: %1; color: %2; border-color: %1;")
             .arg(css(c.secondaryContainer), css(c.onSecondaryContainer)));

    rule(QStringLiteral("QWidget[styleRole=\"listTile\"]"), QStringLiteral("background: transparent;"));
    // Item rules cannot set a font; the view's font sizes its rows.
    rule(QStringLiteral("QListView"),
         QStringLiteral("background: transparent; border: none; color: %1; font-size: %2px;")
             .arg(css(c.onSurface))
             .arg(kListTileTitleSize));
    rule(QStringLiteral("QListView::item"), QStringLiteral("color: %1; padding: 8px 16px;").arg(css(c.onSurface)));
    rule(QStringLiteral("QListView::item:selected"),
         QStringLiteral("background: %1; color: %2;").arg(css(c.secondaryContainer), css(c.onSecondaryContainer)));
    // Shares its size constant with the list view above, so tiles built from labels match the rows
    // of a view.
    rule(QStringLiteral("QLabel[styleRole=\"listTileTitle\"]"),
         QStringLiteral("color: %1; font-size: %2px;").arg(css(c.onSurface)).arg(kListTileTitleSize));
    rule(QStringLiteral("QLabel[styleRole=\"listTileSubtitle\"]"), QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));

    rule(QStringLiteral("QToolTip"),
         QStringLiteral("background: %1; color: %2; border: none; padding: 4px 8px;")
             .arg(css(c.inverseSurface), css(c.onInverseSurface)));
    return s;
}

// Reads the flag and sets the role colours before connecting, so they are right from the start
// without a change signal. The lambda may hold the notifier by reference because the notifier is
// also the sender: the connection ends with either object.
AppTheme::AppTheme(const ValueNotifier<bool> &isDarkMode, QObject *parent)
    : ChangeNotifier(parent), _dark(isDarkMode.value())
{
    _roles.setColors(current().colors);
    connect(&isDarkMode, &ChangeNotifier::changed, this, [this, &isDarkMode] { follow(isDarkMode.value()); });
}

AppTheme::~AppTheme() = default;

// Built on the first call and kept, so later calls return the same object and a theme that is not
// asked for costs nothing.
const ThemeData &AppTheme::lightTheme() const
{
    if (!_light)
        _light = baseLight();
    return *_light;
}

const ThemeData &AppTheme::darkTheme() const
{
    if (!_darkTheme)
        _darkTheme = baseDark();
    return *_darkTheme;
}

// Applies the current theme at once and keeps the applier for later switches. The application
// object must already exist, and `apply` must be callable, as it is run here without the test that
// `follow` makes.
void AppTheme::installOnApplication(Applier apply)
{
    _applier = std::move(apply);
    _roles.attachTo(QCoreApplication::instance());
    _applier(current());
}

void AppTheme::follow(bool dark)
{
    // The notifier's value may equal the state already held; leaving early then spares a restyling
    // and the signals.
    if (dark == _dark)
        return;
    // Sent while `_dark` and the role colours still hold the old theme, which is the last moment
    // for receivers to see it.
    Q_EMIT aboutToSwitch();
    _dark = dark;
    // The roles are updated before the applier runs, so anything it causes to redraw already finds
    // the new colours.
    _roles.setColors(current().colors);
    // Before `installOnApplication` there is no applier; the switch then changes the state alone,
    // and the installation applies the theme current by then.
    if (_applier)
        _applier(current());
    // Comes last, so listeners find the flag, the roles and the application already switched.
    notifyListeners();
}

} // namespace palvero
