// The screens the screenshot tool builds draw their icons: no push or tool button shows a symbol
// character in place of one, alone or before its label (the fonts lack many of them, and a
// character takes neither the icon's stroke nor its colour). Hidden buttons count: the week
// calendar's block actions only show under the pointer.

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

/// Whether a code point is a symbol that can stand in for an icon: neither a letter nor a digit,
/// nor a quotation mark or an opening bracket that begins a label, nor the dash of a field
/// without a value.
bool isSymbol(uint point)
{
    if (QChar::isLetterOrNumber(char32_t(point)))
        return false;
    switch (QChar::category(char32_t(point))) {
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
        return false;
    default:
        return point != u'"' && point != u'\'';
    }
}

/// A text that is one symbol, or one symbol, a blank and a label: a glyph standing in for an icon.
bool standsForAnIcon(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    QList<uint> points = plain.trimmed().toUcs4();
    points.removeAll(0xFE0F); // the emoji presentation selector
    if (points.isEmpty() || !isSymbol(points.first()))
        return false;
    return points.size() == 1 || QChar::isSpace(char32_t(points.at(1)));
}

/// The emoji picker's tiles are the characters they insert, not icons.
bool insertsItsText(const QAbstractButton *button)
{
    return button->objectName() == u"chatEmojiTile";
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
        QTest::newRow("menu before a label") << u"\u2630 Spaces \u00F6ffnen"_s << true;
        QTest::newRow("plus before a label") << u"+ Space erstellen"_s << true;
        QTest::newRow("arrow before a label") << u"\u2190 Zur\u00FCck"_s << true;
        QTest::newRow("label after a quote") << u"\u201EEntwurf\u201C \u00F6ffnen"_s << false;
        QTest::newRow("label in brackets") << u"(leer) w\u00E4hlen"_s << false;
        QTest::newRow("signed number") << u"+49 30 1234"_s << false;
        QTest::newRow("label after a word") << u"Weiter \u203A"_s << false;
        QTest::newRow("dash of an empty field") << u"\u2014"_s << false;
    }
    void symbolCharactersAreRecognised()
    {
        QFETCH(QString, text);
        QFETCH(bool, symbol);
        QCOMPARE(standsForAnIcon(text), symbol);
    }

    void noButtonShowsASymbolForAnIcon_data()
    {
        QTest::addColumn<QString>("screen");
        for (const screenshot::Screen &screen : screenshot::screens())
            QTest::newRow(qPrintable(screen.name)) << screen.name;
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
                    if (standsForAnIcon(button->text()) && !insertsItsText(button))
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
