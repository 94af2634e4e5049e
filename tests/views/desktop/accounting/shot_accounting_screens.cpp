// Renders the accounting screen, its customise mode, the first-run setup and the permissions
// dialog in both languages and both themes to PNG files, to be checked by eye:
//   shot_accounting_screens <output dir>

#include "global/app_settings.h"
#include "global/app_settings.h"
#include "l10n/app_localizations.h"
#include "tests/support/task_helpers.h"
#include "viewmodels/accounting/accounting_sidebar_model.h"
#include <QtWidgets/QToolButton>
#include "tests/views/desktop/accounting/accounting_screen_fixture.h"
#include "views/common/application_theme.h"
#include "viewmodels/accounting/accounting_effective_permissions.h"
#include "views/desktop/accounting/accounting_onboarding_dialog.h"
#include "views/desktop/accounting/accounting_permissions_dialog.h"
#include "views/desktop/accounting/accounting_sidebar.h"
#include "views/desktop/accounting/accounting_sidebar_entries.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace palvero;
using test::reply;

namespace {

// The plugin details reply for the "permissions" picture. Replacing it with an empty plugin list
// gives the "permissions-empty" one.
const Json kCatalogue = {
    {"plugins",
     Json::array({{{"plugin_id", kAccountingPluginId},
                   {"permissions",
                    {{"accounting.invoices.read", ""}, {"accounting.invoices.write", ""}, {"accounting.invoices.send", ""},
                     {"accounting.invoices.storno", ""}, {"accounting.grant.invoices.read", ""},
                     {"accounting.grant.invoices.write", ""}, {"accounting.offers.read", ""},
                     {"accounting.offers.convert_to_invoice", ""}, {"accounting.customers.read", ""}}}}})}};

// One picture to take. `name` starts the file name, `width` is the window's width at a fixed
// height of 800, and `after` brings the opened screen into the state to be shown.
struct Shot {
    const char *name;
    int width;
    // When false, the user has not set up accounting yet, and settle() also waits for the setup
    // dialog.
    bool configured;
    // May be empty; main() tests it before the call.
    std::function<void(test::AccountingScreenFixture &)> after;
    mervane_shared::CompanyRole role = mervane_shared::CompanyRole::owner;
};

// Scripts the two replies the dialog needs before the click that opens it, then waits for the load
// and unfolds the invoices tile.
void openPermissions(test::AccountingScreenFixture &fixture, bool withKeys)
{
    fixture.engine.backend.on("GET", "/api/plugin/details",
                              reply(200, withKeys ? kCatalogue : Json{{"plugins", Json::array()}}));
    fixture.engine.backend.on("GET", test::permissionsPath().toUtf8(),
                              reply(200, Json{{"permissions", {{"accounting.invoices.read", true},
                                                               {"accounting.invoices.send", true},
                                                               {"accounting.grant.invoices.read", true},
                                                               {"accounting.customers.read", true}}},
                                              {"can_edit_grants", true}})
                                  .repeated());
    QTest::mouseClick(fixture.screen->sidebar().findChild<SidebarTile *>(QStringLiteral("sidebarPermissions")),
                      Qt::LeftButton);
    // The dialog has its catalogue once that was asked for and nothing is on its way any more.
    const bool loaded = QTest::qWaitFor(
        [&fixture] {
            // Both halves are needed: before the dialog has sent its first request no call is
            // under way either, so the count alone could end the wait too early.
            const QList<test::RecordedRequest> requests = fixture.engine.backend.requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const test::RecordedRequest &request) { return request.path() == "/api/plugin/details"; })
                   && fixture.engine.context->api().callsUnderWay() == 0;
        },
        10000);
    // A timeout is reported but does not stop the run: the picture is still taken, and the exit
    // code does not change.
    if (!loaded)
        std::fprintf(stderr, "the permissions dialog did not load\n");
    // Without a catalogue there may be no invoices tile, so its absence is accepted and the dialog
    // is shown as it is.
    if (auto *tile = fixture.window->findChild<QWidget *>(QStringLiteral("domainTile:invoices")))
        QTest::mouseClick(tile->findChild<QToolButton *>(QStringLiteral("domainExpand")), Qt::LeftButton);
}

/// Waits until the screen's loads are in and, before the first run, the setup is up.
void settle(test::AccountingScreenFixture &fixture, bool configured)
{
    // Called both before and after a shot's `after` step, since that step may start loads of its
    // own.
    const bool settled = QTest::qWaitFor(
        [&fixture, configured] {
            return fixture.screen->effectivePermissions().isLoaded() && fixture.engine.context->api().callsUnderWay() == 0
                   && (configured || fixture.window->findChild<AccountingPluginOnboardingDialog *>());
        },
        10000);
    if (!settled)
        std::fprintf(stderr, "the screen did not settle\n");
    // Delivers events still queued, such as layout requests, so the picture shows the final
    // layout.
    QCoreApplication::sendPostedEvents();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the QApplication is built, because its constructor picks the platform
    // plugin. A value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("accounting-shots");
    QDir().mkpath(out);
    const QList<Shot> shots = {
        {"screen-1280", 1280, true, {}},
        {"screen-1000", 1000, true, {}},
        {"customise", 1280, true,
         [](test::AccountingScreenFixture &f) {
             // Customise mode is entered first; changing the visibility of one item then gives the
             // picture an entry that differs from its neighbours.
             QTest::mouseClick(f.screen->sidebar().findChild<SidebarTile *>(QStringLiteral("sidebarCustomize")),
                               Qt::LeftButton);
             f.screen->sidebar().model().toggleVisibility(AccountingNavItem::estimates);
         }},
        {"setup", 1280, false, {}},
        {"permissions", 1280, true, [](test::AccountingScreenFixture &f) { openPermissions(f, true); }},
        {"permissions-empty", 1280, true, [](test::AccountingScreenFixture &f) { openPermissions(f, false); }},
        {"member", 1280, true, {}, mervane_shared::CompanyRole::user},
        {"placeholder", 1280, true,
         [](test::AccountingScreenFixture &f) {
             // The selection runs as a coroutine; waiting for its end keeps the picture from being
             // taken halfway through the switch.
             QCoro::waitFor(test::finished(f.screen->onItemSelected(AccountingNavItem::agedPayables)));
         }},
    };
    int failures = 0;
    // Two languages, two themes and eight shots make 32 files.
    for (const char *language : {"de", "en"}) {
        for (const bool dark : {false, true}) {
            for (const Shot &shot : shots) {
                // A new fixture for every picture, so replies, settings and open dialogs of one
                // shot cannot reach the next.
                test::AccountingScreenFixture fixture(
                    shot.role,
                    test::configuredUser(QStringLiteral("u1"), QMap<QString, bool>{}, shot.configured));
                AppSettings &settings = fixture.engine.context->settings();
                // Language and theme are set before the screen opens, so it is built with them
                // from the start.
                settings.localeNotifier.setValue(QLocale(QString::fromLatin1(language)));
                settings.isDarkModeNotifier.setValue(dark);
                installThemeOnApplication(fixture.engine.context->theme());
                fixture.window->resize(shot.width, 800);
                fixture.open();
                settle(fixture, shot.configured);
                if (shot.after)
                    shot.after(fixture);
                settle(fixture, shot.configured);
                // For example "setup-de-dark.png".
                const QString path = QDir(out).filePath(QStringLiteral("%1-%2-%3.png")
                                                            .arg(QString::fromLatin1(shot.name), QString::fromLatin1(language),
                                                                 dark ? QStringLiteral("dark") : QStringLiteral("light")));
                // A file that cannot be written is counted and the remaining shots still run; the
                // exit code is 1 at the end.
                if (!fixture.window->grab().save(path)) {
                    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                    ++failures;
                    continue;
                }
                std::printf("%s\n", qPrintable(path));
            }
        }
    }
    return failures ? 1 : 0;
}
