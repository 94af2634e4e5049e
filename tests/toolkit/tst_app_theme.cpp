/*
 * Checks the application theme from its computed colours up to the pixels of shown widgets. The
 * colour tests read light and dark theme data from an AppTheme of their own and need no window.
 * The widget tests create an EngineContext, install its theme on the application and only then
 * build their widgets; they change the mode by saving it in the context's settings, which the
 * theme has to follow. What they compare afterwards are palettes, minimum heights, graphics
 * effects and grabbed images.
 */
#include "engine/plugin_registrar.h"
#include "toolkit/theme_colors_of.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "views/common/application_theme.h"
#include "global/color_scheme.h"
#include "global/engine_context.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/spinner.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace palvero;

namespace {

// Lets the data rows name a role as plain text, whether it sits in the scheme, in the theme itself
// or in its palette. An unknown name gives an invalid colour, which reads as opaque black, so a
// misspelt role shows up as a mismatch in a row that expects another colour.
QColor roleNamed(const ThemeData &theme, const QByteArray &name)
{
    const ThemeColors &c = theme.colors;
    if (name == "surface") return c.surface;
    if (name == "surfaceContainerHighest") return c.surfaceContainerHighest;
    if (name == "onSurface") return c.onSurface;
    if (name == "onSurfaceVariant") return c.onSurfaceVariant;
    if (name == "outline") return c.outline;
    if (name == "outlineVariant") return c.outlineVariant;
    if (name == "pageBackground") return theme.pageBackground;
    if (name == "window") return theme.palette().color(QPalette::Window);
    if (name == "base") return theme.palette().color(QPalette::Base);
    if (name == "bodyText") return theme.bodyText;
    if (name == "inputFill") return theme.inputFill;
    if (name == "inputLabel") return theme.inputLabel;
    return {};
}

QColor rgba(QRgb rgb, double opacity = 1.0)
{
    // fromRgb() ignores any alpha in the number, so six digits are enough and the opacity comes
    // from the second argument alone: 0.8 gives an alpha of 204.
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overriddenRoles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QColor>("expected");
        const AppTheme theme(ValueNotifier<bool>(false));
        // These two are taken from the theme under test, so the dark input rows that use them pin
        // the opacity and the link to the role, not a fixed colour.
        const QColor darkHighest = theme.darkTheme().colors.surfaceContainerHighest;
        const QColor darkOnSurface = theme.darkTheme().colors.onSurface;
        QTest::newRow("light surface") << false << QByteArray("surface") << rgba(0xFFFFFF);
        QTest::newRow("light container highest") << false << QByteArray("surfaceContainerHighest") << rgba(0xF0F2F5);
        QTest::newRow("light on-surface") << false << QByteArray("onSurface") << rgba(0x101828);
        QTest::newRow("light on-surface variant") << false << QByteArray("onSurfaceVariant") << rgba(0x475467);
        QTest::newRow("light outline") << false << QByteArray("outline") << rgba(0xD0D5DD);
        QTest::newRow("light outline variant") << false << QByteArray("outlineVariant") << rgba(0xE4E7EC);
        QTest::newRow("light page") << false << QByteArray("window") << rgba(0xF6F7F9);
        QTest::newRow("light views") << false << QByteArray("base") << rgba(0xFFFFFF);
        QTest::newRow("light body text") << false << QByteArray("bodyText") << rgba(0x101828);
        QTest::newRow("light input fill") << false << QByteArray("inputFill") << rgba(0xF0F2F5);
        QTest::newRow("light input label") << false << QByteArray("inputLabel") << rgba(0x101828, 0.8);
        QTest::newRow("dark surface") << true << QByteArray("surface") << rgba(0x1F1F1F);
        QTest::newRow("dark page") << true << QByteArray("window") << rgba(0x1F1F1F);
        QTest::newRow("dark body text") << true << QByteArray("bodyText") << rgba(0xFFFFFF, 0.7);
        QColor fill = darkHighest;
        // 0.35 comes out as an alpha of 89, which is what overriddenRoles() compares.
        fill.setAlphaF(0.35f);
        QTest::newRow("dark input fill") << true << QByteArray("inputFill") << fill;
        QColor label = darkOnSurface;
        label.setAlphaF(0.9f);
        QTest::newRow("dark input label") << true << QByteArray("inputLabel") << label;
    }

    void overriddenRoles()
    {
        QFETCH(bool, dark);
        QFETCH(QByteArray, role);
        QFETCH(QColor, expected);
        const AppTheme theme(ValueNotifier<bool>(false));
        const QColor actual = roleNamed(dark ? theme.darkTheme() : theme.lightTheme(), role);
        // rgb() reports every colour as opaque, so without the separate alpha check a wrong
        // opacity would go unnoticed.
        QCOMPARE(actual.rgb(), expected.rgb());
        QCOMPARE(actual.alpha(), expected.alpha());
    }

    // Reference values of the colour appearance model for the sRGB primaries.
    void hctOfKnownColours_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << QColor(0xFF0000) << 27.408 << 113.357 << 53.233;
        QTest::newRow("green") << QColor(0x00FF00) << 142.139 << 108.410 << 87.737;
        QTest::newRow("blue") << QColor(0x0000FF) << 282.788 << 87.230 << 32.302;
    }

    void hctOfKnownColours()
    {
        QFETCH(QColor, color);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::fromColor(color);
        // The references are rounded to three decimals and half a unit is tolerated: for red, a
        // hue of 27.8 passes and 28.0 fails.
        QVERIFY2(qAbs(hct.hue - hue) < 0.5, qPrintable(QString::number(hct.hue)));
        QVERIFY2(qAbs(hct.chroma - chroma) < 0.5, qPrintable(QString::number(hct.chroma)));
        QVERIFY2(qAbs(hct.tone - tone) < 0.5, qPrintable(QString::number(hct.tone)));
        // The way back has no tolerance: each primary must return to exactly the same 8-bit
        // channels.
        QCOMPARE(hct.toColor().rgb(), color.rgb());
    }

    // The derived roles keep the seed's hue and take their tone.
    void schemeRolesHaveTheirToneAndTheSeedHue_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("primaryTone");
        QTest::addColumn<double>("containerTone");
        // Tone runs from 0, black, to 100, white. The light theme sets a dark primary against a
        // pale container, and the dark theme turns that round.
        QTest::newRow("light") << false << 40.0 << 90.0;
        QTest::newRow("dark") << true << 80.0 << 30.0;
    }

    void schemeRolesHaveTheirToneAndTheSeedHue()
    {
        QFETCH(bool, dark);
        QFETCH(double, primaryTone);
        QFETCH(double, containerTone);
        const AppTheme theme(ValueNotifier<bool>(false));
        const ThemeData &data = dark ? theme.darkTheme() : theme.lightTheme();
        const Hct seed = Hct::fromColor(data.seed);
        const Hct primary = Hct::fromColor(data.colors.primary);
        const Hct container = Hct::fromColor(data.colors.primaryContainer);
        // Less than one tone of deviation is accepted: for the light primary 39.1 passes and 38.9
        // fails.
        QVERIFY2(qAbs(primary.tone - primaryTone) < 1.0, qPrintable(QString::number(primary.tone)));
        QVERIFY2(qAbs(container.tone - containerTone) < 1.0, qPrintable(QString::number(container.tone)));
        // A plain difference that does not wrap around the colour circle: hues of 359 and 1 would
        // count as 358 apart. The check therefore relies on a seed hue well away from 0.
        QVERIFY2(qAbs(primary.hue - seed.hue) < 3.0, qPrintable(QString::number(primary.hue)));
        // The primary's chroma is expected near 36 whatever the seed's own chroma is; only the hue
        // is compared with the seed.
        QVERIFY2(qAbs(primary.chroma - 36.0) < 1.5, qPrintable(QString::number(primary.chroma)));
        // The error role is held to a reddish hue instead of the seed's; pure red lies at about
        // 27.4.
        QVERIFY(Hct::fromColor(data.colors.error).hue < 40.0);
    }

    void switchRestylesAnAlreadyShownWidget()
    {
        test::TestAppFolder folder;
        // The context is given the registrar's address, so the registrar is declared first; as
        // locals are destroyed in reverse order, it also outlives the context.
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        AppTheme &theme = context.theme();
        installThemeOnApplication(theme);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *spinner = new Spinner(&window);
        layout->addWidget(field);
        layout->addWidget(spinner);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xF6F7F9));
        // The field is empty, so its centre pixel shows the bare fill, the same value as in the
        // "light input fill" row.
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, field->height() / 2), QColor(0xF0F2F5));

        // Connected before the mode is saved, since the signal comes during that call. Exactly one
        // is expected: a switch must not notify its listeners twice.
        QSignalSpy switched(&theme, &ChangeNotifier::changed);
        // waitFor() returns once the save has finished, and the checks follow without any further
        // waiting, so the widgets must have their new colours by then.
        QCoro::waitFor(context.settings().saveThemeMode(true));
        QCOMPARE(switched.size(), 1);
        QVERIFY(theme.isDark());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0x1F1F1F));
        QCOMPARE(field->palette().color(QPalette::Text), theme.darkTheme().colors.onSurface);
        // The dark fill is translucent and mixes with what lies behind it, so only a low lightness
        // is asked for, under 80 of 255, rather than an exact colour.
        QVERIFY(field->grab().toImage().pixelColor(field->width() / 2, field->height() / 2).lightness() < 80);
        QCOMPARE(themeColorsOf(spinner).primary, theme.darkTheme().colors.primary);

        // Switching back shows that nothing of the dark theme sticks to widgets that have been
        // through it.
        QCoro::waitFor(context.settings().saveThemeMode(false));
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xF6F7F9));
        QCOMPARE(themeColorsOf(spinner).primary, theme.lightTheme().colors.primary);
    }

    // Cards stand off the page by a shadow, which follows a theme switch; the page around them
    // keeps its own colour.
    void cardsCastAShadowBelowThem()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        installThemeOnApplication(context.theme());

        QWidget window;
        window.setAutoFillBackground(true);
        auto *card = new QFrame(&window);
        card->setProperty("styleRole", QStringLiteral("card"));
        // Leaves 40 pixels of page at the left, right and top and 60 below, room in which the
        // shadow can show.
        card->setGeometry(40, 40, 200, 100);
        window.resize(280, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Below the card the page is darker with its shadow than without it.
        const auto shadowBelow = [&] {
            // The effect may not be attached yet on the first attempt; returning false lets
            // QTRY_VERIFY run the event loop and ask again.
            auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
            if (!shadow)
                return false;
            const QImage with = window.grab().toImage();
            // Both images come from the same window with only the effect toggled, so any
            // difference is the shadow's. It is switched on again for the next attempt and for the
            // check after the theme change.
            shadow->setEnabled(false);
            const QImage without = window.grab().toImage();
            shadow->setEnabled(true);
            // Column 140 passes through the middle of the card. The scan goes from row 89, the
            // card's centre, to the window's last row, 199, and a single darker pixel is enough.
            for (int y = card->geometry().center().y(); y < window.height(); ++y) {
                if (with.pixelColor(140, y).lightness() < without.pixelColor(140, y).lightness())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(shadowBelow());
        QCoro::waitFor(context.settings().saveThemeMode(true));
        QTRY_VERIFY(shadowBelow());
    }

    // A card's shadow, drawn from its styled background, looks like the stock effect's blur of
    // the whole rendered card, also stretched along a large card and in the dark theme.
    void cardShadowMatchesTheStockBlur_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fadingContent");
        QTest::newRow("light") << false << QSize(200, 100) << false;
        QTest::newRow("light, large") << false << QSize(520, 360) << false;
        QTest::newRow("dark") << true << QSize(200, 100) << false;
        QTest::newRow("content with an effect of its own") << false << QSize(200, 100) << true;
    }
    void cardShadowMatchesTheStockBlur()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(bool, fadingContent);
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        installThemeOnApplication(context.theme());
        // Saved before the card exists, so the card is styled in the wanted mode from the start.
        QCoro::waitFor(context.settings().saveThemeMode(dark));

        QWidget window;
        window.setAutoFillBackground(true);
        auto *card = new QFrame(&window);
        card->setProperty("styleRole", QStringLiteral("card"));
        card->setGeometry(40, 40, size.width(), size.height());
        auto *content = new QVBoxLayout(card);
        auto *field = new QLineEdit(QStringLiteral("Inhalt"), card);
        content->addWidget(field);
        // A new opacity effect starts at 0.7, so the field is translucent without any value being
        // set, and the card's effect has to paint a child that has an effect too.
        if (fadingContent)
            field->setGraphicsEffect(new QGraphicsOpacityEffect(field));
        // Adds the card's 40 pixel margin on both sides: a card of 200x100 gets a window of
        // 280x180.
        window.resize(size + QSize(80, 80));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect()));
        // The cast needs no check because the line above has just established the type.
        auto *drawn = static_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
        const QImage styled = window.grab().toImage();

        // Radius, offset and colour are copied from the card's effect, so the two images can
        // differ only in how the shadow is produced.
        auto *stock = new QGraphicsDropShadowEffect(card);
        stock->setBlurRadius(drawn->blurRadius());
        stock->setOffset(drawn->offset());
        stock->setColor(drawn->color());
        // Installing an effect deletes the one before it, so everything needed from drawn has to
        // be read before this line.
        card->setGraphicsEffect(stock);
        const QImage reference = window.grab().toImage();
        drawn = nullptr; // replaced along with its nine-patch

        int worst = 0;
        QPoint where;
        for (int y = 0; y < reference.height(); ++y) {
            for (int x = 0; x < reference.width(); ++x) {
                const QColor a = styled.pixelColor(x, y);
                const QColor b = reference.pixelColor(x, y);
                // A pixel counts by its worst channel: (100, 100, 100) against (97, 105, 100) is 5
                // levels apart.
                const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                                 std::abs(a.blue() - b.blue())});
                if (difference > worst) {
                    worst = difference;
                    where = QPoint(x, y);
                }
            }
        }
        // Up to 8 of 255 levels pass. The message names the first pixel with the largest
        // difference, which tells a fault at a corner from one along an edge.
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }

    // A card inside a card, or inside a page that fades, paints on screen through the outer
    // widget's effect without a painter of its own that cannot begin.
    void nestedEffectsPaint_data()
    {
        QTest::addColumn<bool>("outerIsCard");
        QTest::newRow("card in a card") << true;
        QTest::newRow("card on a fading page") << false;
    }
    // No pixels are compared: the test passes when the inner card gets its shadow and painting
    // raises no QPainter warning.
    void nestedEffectsPaint()
    {
        QFETCH(bool, outerIsCard);
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        installThemeOnApplication(context.theme());
        // Has to be in force before the window is first shown, as the earliest paints count too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));

        QWidget window;
        window.setAutoFillBackground(true);
        auto *outer = new QFrame(&window);
        outer->setGeometry(10, 10, 320, 240);
        if (outerIsCard) {
            outer->setProperty("styleRole", QStringLiteral("card"));
        } else {
            // The outer frame has no card role in this row, so the fade is the effect that the
            // inner card is painted through.
            auto *fade = new QGraphicsOpacityEffect(outer);
            fade->setOpacity(0.5);
            outer->setGraphicsEffect(fade);
        }
        auto *inner = new QFrame(outer);
        inner->setProperty("styleRole", QStringLiteral("card"));
        inner->setGeometry(40, 40, 200, 120);
        new QLineEdit(QStringLiteral("Inhalt"), inner);
        window.resize(340, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(qobject_cast<QGraphicsDropShadowEffect *>(inner->graphicsEffect()));
        // repaint() paints at once instead of posting an update, so a warning arises while the
        // test is still running. Starting from the window, the outer frame and the inner card
        // covers each level of the nesting.
        window.repaint();
        outer->repaint();
        inner->repaint();
    }

    // A multi-line field sized in lines keeps that size when the theme's style sheet is
    // applied and when it changes, while single-line fields still get the theme's minimum.
    void multiLineFieldKeepsItsOwnMinimumHeight()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        installThemeOnApplication(context.theme());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *notes = new QPlainTextEdit(&window);
        // Set before the window is shown. A min-height rule in the style sheet that matched this
        // widget would replace the value, so the rule must reach single-line fields only.
        notes->setMinimumHeight(90);
        layout->addWidget(field);
        layout->addWidget(notes);
        layout->addStretch(1);
        window.resize(300, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(field->minimumHeight(), ThemeData::kInputMinHeight);
        QCOMPARE(notes->minimumHeight(), 90);
        // The layout must honour the minimum as well: the property could be intact while the field
        // is squeezed in a window of 160 pixels.
        QVERIFY(notes->height() >= 90);

        // The switch changes the style sheet, which is the second moment at which the field's own
        // minimum could be lost.
        QCoro::waitFor(context.settings().saveThemeMode(true));
        QCOMPARE(notes->minimumHeight(), 90);
        QCOMPARE(field->minimumHeight(), ThemeData::kInputMinHeight);
    }
};

// Widgets need the QApplication that this macro creates; the guiless variant would not do here.
QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
