// The work screens, as the screenshot tool builds them, draw their icons: no push or tool button
// shows a lone symbol character in place of one (the fonts lack many of them, and a character
// takes neither the icon's stroke nor its colour). Hidden buttons count: the week calendar's
// block actions only show under the pointer.

#include "tests/support/test_app_folder.h"

#include "app_modules.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "tools/screenshot/screenshot_screens.h"
#include "views/common/application_theme.h"

#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>
#include <vector>

namespace tst_button_glyphs {

using namespace palvero;
using namespace Qt::StringLiterals;

namespace {

/// The screens of the work modules and the shell around them.
bool isWorkScreen(const QString &name)
{
    static const QStringList prefixes{u"shell"_s,       u"login"_s,    u"bookings-"_s, u"timetracking-"_s,
                                      u"vacation-"_s,   u"admin-"_s,   u"members"_s,   u"quick-punch-"_s,
                                      u"appointments-"_s, u"reminder-popup"_s};
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString &p) { return name.startsWith(p); });
}

/// A text that is one character and neither a letter nor a digit: a glyph standing in for an icon.
bool isLoneSymbol(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    QList<uint> points = plain.trimmed().toUcs4();
    points.removeAll(0xFE0F); // the emoji presentation selector
    return points.size() == 1 && !QChar::isLetterOrNumber(char32_t(points.first()));
}

} // namespace

class TstButtonGlyphs final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbolCharactersAreRecognised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("symbol");
        QTest::newRow("pencil") << u"\u270E"_s << true;
        QTest::newRow("copy") << u"\u2398"_s << true;
        QTest::newRow("three dots") << u"\u22EE"_s << true;
        QTest::newRow("plus with blanks") << u" + "_s << true;
        QTest::newRow("emoji") << u"\u2699\uFE0F"_s << true;
        QTest::newRow("word") << u"Export"_s << false;
        QTest::newRow("letter with mnemonic") << u"&A"_s << false;
        QTest::newRow("digit") << u"7"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void symbolCharactersAreRecognised()
    {
        QFETCH(QString, text);
        QFETCH(bool, symbol);
        QCOMPARE(isLoneSymbol(text), symbol);
    }

    void noButtonShowsASymbolForAnIcon_data()
    {
        QTest::addColumn<QString>("screen");
        for (const screenshot::Screen &screen : screenshot::screens()) {
            if (isWorkScreen(screen.name))
                QTest::newRow(qPrintable(screen.name)) << screen.name;
        }
    }
    void noButtonShowsASymbolForAnIcon()
    {
        QFETCH(QString, screen);
        const QList<screenshot::Screen> all = screenshot::screens();
        const auto found = std::find_if(all.begin(), all.end(), [&](const auto &s) { return s.name == screen; });
        QVERIFY(found != all.end());

        // The context outlives its row: work it started may still finish after the window went.
        auto &engine = _engines.emplace_back(std::make_unique<Engine>());
        EngineContext *context = &engine->context;
        registerAppModules(context->moduleRegistry());
        QLocale::setDefault(context->localizationScope().locale());
        installThemeOnApplication(context->theme());
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 720);
        found->build(*context, *window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 30000));
        if (found->afterShow)
            found->afterShow(*context, *window);

        const auto glyphButtons = [&window] {
            QStringList found;
            QList<const QWidget *> roots{window.get()};
            for (const QWidget *top : QApplication::topLevelWidgets()) {
                if (top != window.get() && top->isVisible())
                    roots << top; // the screen's menus and pop-ups
            }
            for (const QWidget *top : std::as_const(roots)) {
                for (const QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
                    if (isLoneSymbol(button->text()))
                        found << QStringLiteral("%1 \"%2\"").arg(button->objectName(), button->text());
                }
            }
            return found;
        };
        // Buttons are made with their screen, hidden ones included: the built screen shows them all.
        QCoreApplication::sendPostedEvents();
        const QStringList glyphs = glyphButtons();
        QVERIFY2(glyphs.isEmpty(), qPrintable(glyphs.join(u", ")));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    struct Engine {
        engine::PluginRegistrar registrar;
        EngineContext context{&registrar};
    };
    test::TestAppFolder _folder;
    std::vector<std::unique_ptr<Engine>> _engines;
};

} // namespace tst_button_glyphs

QTEST_MAIN(tst_button_glyphs::TstButtonGlyphs)
#include "tst_button_glyphs.moc"
