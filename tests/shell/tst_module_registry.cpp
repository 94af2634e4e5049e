/*
 * Checks that what a module registers turns up in the shell, the navigator, the dashboard and the
 * service providers. One test runs the app's registrars forwards and backwards and expects the
 * same buttons and tiles both times. Another adds a sample module and follows it to its button,
 * body, named page and tile, and the third watches when registered services are made. In each test
 * registration comes first, and the shell, tile list or providers are built from the filled
 * registry afterwards.
 */
#include "app_modules.h"
#include "global/app_settings.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "l10n/app_localizations.h"
#include "routes/app_route_factory.h"
#include "tests/shell/shell_test_engine.h"
#include "toolkit/navigator.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"
#include "views/desktop/home/dashboard_registry.h"
#include "views/desktop/home/dashboard_tiles.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/shell/app_shell.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <stdexcept>

using namespace palvero;
using mervane_shared::Company;

namespace {

// A module of this test alone: it reaches the shell, the navigator and the dashboard through
// its registration function, as a module folder's own file does.
const QString kSampleId = QStringLiteral("sample-module");

// Both language tables need the same keys, because the registration below passes keys, not texts,
// as the labels of the button and the tile.
constexpr l10n::TextRow kSampleGerman[] = {
    {u"sample.moduleLabel", u"Beispiel"},
    {u"sample.tile", u"Beispielkachel"},
};
constexpr l10n::TextRow kSampleEnglish[] = {
    {u"sample.moduleLabel", u"Sample"},
    {u"sample.tile", u"Sample tile"},
};

struct SampleService {
    // Static, so the count outlives a single test; the provider test sets it back to 0 before it
    // counts.
    static inline int made = 0;
    SampleService() { ++made; }
};
// A type of its own, because get<T>() picks the provider by type and the two services differ in
// when they are made.
struct EagerService {
    static inline int made = 0;
    EagerService() { ++made; }
};

// The label has no parent, so whoever receives it must take ownership. The tests recognise it by
// its object name.
QLabel *namedLabel(const QString &name, const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

// Adds one of each kind of entry, and two providers. It can run only once for a registry: a second
// run throws std::logic_error, which the provider test checks.
void registerSampleModule(ModuleRegistry &registry)
{
    registry.addTexts({kSampleGerman, kSampleEnglish});
    // The 15 is the order in the button row; beside the app's modules it is expected to give index
    // 1.
    registry.addShellEntry({kSampleId, LineIcon::star, QStringLiteral("sample.moduleLabel"), 15,
                            [](EngineContext &) { return ModulePage{namedLabel(QStringLiteral("SampleBody")), {}}; },
                            ShellEntry::WhenShown::FreshPage});
    // Shows the request's arguments as text, so that a test can see them arrive: "x" comes back as
    // the label's text.
    registry.addNavigatorPage(QStringLiteral("/sample"), [](EngineContext &, const PageRequest &request) {
        return namedLabel(QStringLiteral("SamplePage"), request.arguments.toString());
    });
    // 123 is the default height and 25 the order among the tiles. The builder prints the height it
    // gets, which shows that the value was passed on.
    registry.addDashboardTile({QStringLiteral("sample"), QStringLiteral("sample.tile"), LineIcon::star, 123, 25,
                               [](double height, const DashboardTileServices &) {
                                   return namedLabel(QStringLiteral("SampleTile"), QString::number(height));
                               }});
    // Without a start argument the service waits for the first get(). The next provider passes
    // ProviderStart::AtOnce and is made together with ModuleProviders.
    registry.addProvider<SampleService>(100, [](ModuleProviders &) { return std::make_unique<SampleService>(); });
    registry.addProvider<EagerService>(
        101, [](ModuleProviders &) { return std::make_unique<EagerService>(); }, ProviderStart::AtOnce);
}

/// The module buttons of a shell, in the row's order.
QList<QToolButton *> moduleRow(const AppShell &shell)
{
    QList<QToolButton *> buttons;
    // Needs a shell that has a child widget named "moduleButtons" with a layout.
    const QLayout *row = shell.findChild<QWidget *>(QStringLiteral("moduleButtons"))->layout();
    // A layout item without a widget gives null, and the cast leaves null as null, so spacers and
    // other widgets are skipped.
    for (int i = 0; i < row->count(); ++i)
        if (auto *button = qobject_cast<QToolButton *>(row->itemAt(i)->widget()))
            buttons.append(button);
    return buttons;
}

// The id is the part after the first colon of the object name: "a:b" gives "b". An id with a colon
// of its own would be cut short.
QStringList buttonIds(const QList<QToolButton *> &buttons)
{
    QStringList ids;
    for (const QToolButton *button : buttons)
        ids.append(button->objectName().section(QLatin1Char(':'), 1));
    return ids;
}

QStringList buttonTexts(const QList<QToolButton *> &buttons)
{
    QStringList texts;
    for (const QToolButton *button : buttons)
        texts.append(button->text());
    return texts;
}

} // namespace

// Each slot, and each data row of a slot, gets a new engine from init() and with it an unfilled
// module registry, so registering the app's modules again doesn't meet its own earlier entries.
class TstModuleRegistry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // The shell and the home page are built from the session's user, so one has to be signed
        // in first.
        _engine->context->session().setUser(test::person("u1", "Ada", "Lovelace"));
    }
    void cleanup()
    {
        // The navigator's pages were built on the engine's context, so they go before it.
        _navigator.reset();
        _engine.reset();
    }

    void appModulesKeepTheirFixedOrders_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("as recorded") << false;
        QTest::newRow("reversed") << true;
    }
    // The outcome must depend on the order each entry carries, not on which registrar runs first;
    // the expected lists are therefore the same for both data rows.
    void appModulesKeepTheirFixedOrders()
    {
        QFETCH(bool, reversed);
        // A copy, so that reversing it leaves the app's own list as it is.
        QList<ModuleRegistrar> registrars(appModuleRegistrars().begin(), appModuleRegistrars().end());
        if (reversed)
            std::reverse(registrars.begin(), registrars.end());
        // Calls the registrars one by one instead of registerAppModules(), since the test needs to
        // choose their order.
        for (const ModuleRegistrar registrar : registrars)
            registrar(_engine->context->moduleRegistry());

        AppShell shell(*_engine->context, new QWidget, _engine->context->session().user(), {}, std::nullopt, true,
                       std::nullopt);
        const QList<QToolButton *> row = moduleRow(shell);
        QCOMPARE(buttonIds(row), (QStringList{QStringLiteral("0a3bb4b8-65ce-460c-b052-412330b50ae5"),
                                              QStringLiteral("fd103201-2f3c-45e9-8767-28dbf816b47f"),
                                              QStringLiteral("cc1f5164-c9b4-4f30-b478-17b102b3b435")}));
        // The doubled "&" is Qt's way to show one ampersand in a button text; a single one would
        // mark a shortcut key.
        QCOMPARE(buttonTexts(row), (QStringList{QStringLiteral("Timetracker"), QStringLiteral("Projects && Tasks"),
                                                QStringLiteral("Accounting")}));

        // Ids, titles and heights are compared as parallel lists: the second tile is
        // "company_info", titled "Company", 300 high.
        const QList<DashboardWidgetDef> tiles = desktopDashboardRegistry(*_engine->context);
        QStringList titles;
        QList<double> heights;
        for (const DashboardWidgetDef &tile : tiles) {
            titles << tile.title;
            heights << tile.defaultHeight;
            QVERIFY(tile.builder);
        }
        QCOMPARE(dashboardRegistryIds(tiles), (QStringList{QStringLiteral("members"), QStringLiteral("company_info"),
                                                           QStringLiteral("my_profile"), QStringLiteral("clock"),
                                                           QStringLiteral("welcome")}));
        QCOMPARE(titles, (QStringList{QStringLiteral("Members"), QStringLiteral("Company"), QStringLiteral("My profile"),
                                      QStringLiteral("Clock"), QStringLiteral("Welcome")}));
        QCOMPARE(heights, (QList<double>{260, 300, 280, 260, 240}));
    }

    void aModuleOfItsOwnGetsButtonPageAndTile()
    {
        EngineContext &context = *_engine->context;
        registerAppModules(context.moduleRegistry());
        registerSampleModule(context.moduleRegistry());
        // The factory ignores the route it is asked for and returns the home page, which makes
        // that page the bottom of the stack.
        _navigator = std::make_unique<Navigator>([&context](const RouteSettings &) -> QWidget * {
            return new HomeDesktop(context, context.session().user(), {}, std::nullopt);
        });
        _navigator->show();
        // The reference is used again after a page is pushed, so the home page has to stay in the
        // stack beneath it.
        AppShell &home = qobject_cast<HomeDesktop *>(_navigator->widget(0))->shell();

        // The button sits where its order puts it and opens its body in a module page.
        QList<QToolButton *> row = moduleRow(home);
        QCOMPARE(buttonIds(row).indexOf(kSampleId), 1);
        QCOMPARE(row[1]->text(), QStringLiteral("Sample"));
        context.settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        // The row was collected before the language changed, so this proves that the existing
        // button got the new text.
        QCOMPARE(row[1]->text(), QStringLiteral("Beispiel"));
        QTest::mouseClick(row[1], Qt::LeftButton);
        // The home page and the module's page on top of it.
        QCOMPARE(_navigator->depth(), 2);
        auto *page = qobject_cast<AppShell *>(_navigator->topPage());
        QCOMPARE(page->moduleId().value_or(QString()), kSampleId);
        QCOMPARE(page->child()->objectName(), QStringLiteral("SampleBody"));
        // The button is marked active in the module's own page only; the one in the home page
        // below stays unmarked.
        QVERIFY(!row[1]->property("active").toBool());
        QVERIFY(moduleRow(*page)[1]->property("active").toBool());

        // Its navigator page.
        std::unique_ptr<QWidget> named(
            AppRouteFactory::onGenerateRoute(context, {QStringLiteral("/sample"), QStringLiteral("x")}));
        // The page was made outside the navigator, so the unique_ptr above owns it.
        QCOMPARE(named->objectName(), QStringLiteral("SamplePage"));
        QCOMPARE(qobject_cast<QLabel *>(named.get())->text(), QStringLiteral("x"));
        // A name that no module registered gives null, not a substitute page.
        QVERIFY(!AppRouteFactory::onGenerateRoute(context, {QStringLiteral("/nowhere"), {}}));

        // Its tile, between the home tiles by its order, titled in the active language.
        const QList<DashboardWidgetDef> tiles = desktopDashboardRegistry(context);
        // Order 25 puts the tile third. Its title below is German because the locale was switched
        // further up.
        QCOMPARE(dashboardRegistryIds(tiles).indexOf(QStringLiteral("sample")), 2);
        QCOMPARE(tiles[2].title, QStringLiteral("Beispielkachel"));
        // Needed only to fill DashboardTileServices; the sample's builder ignores the services.
        DashboardPresenceViewModel presence(context.events(), DashboardPresenceCache::of(context));
        std::unique_ptr<QWidget> tile(
            tiles[2].builder(tiles[2].defaultHeight, DashboardTileServices{context, presence}));
        QCOMPARE(tile->objectName(), QStringLiteral("SampleTile"));
        QCOMPARE(qobject_cast<QLabel *>(tile.get())->text(), QStringLiteral("123"));
    }

    void providersAreMadeOnFirstUseOrAtOnce()
    {
        // A registry of its own, so that only the sample's two providers are in play.
        ModuleRegistry registry;
        registerSampleModule(registry);
        SampleService::made = 0;
        EagerService::made = 0;
        {
            ModuleProviders providers(registry, *_engine->context);
            QCOMPARE(EagerService::made, 1);
            QCOMPARE(SampleService::made, 0);
            // has() tells whether the service has been made, not whether it is registered: the
            // provider is there, yet the answer is false until the first get().
            QVERIFY(!providers.has<SampleService>());
            SampleService &first = providers.get<SampleService>();
            // A second get() must return the same object, so the count below stays at 1.
            QCOMPARE(&providers.get<SampleService>(), &first);
            QCOMPARE(SampleService::made, 1);
            // Asking for a type without a provider throws instead of returning something empty.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, providers.get<QObject>());
        }
        // The same key twice is a programming error, whichever module adds it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registerSampleModule(registry));
    }

private:
    // Declared before the navigator and so destroyed after it, as in cleanup().
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<Navigator> _navigator;
};

// The tests create real widgets and click them, which needs the application object this main sets
// up.
QTEST_MAIN(TstModuleRegistry)
#include "tst_module_registry.moc"
