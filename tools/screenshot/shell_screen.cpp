/*
 * Sets up the home page with made-up people and companies. The builders first fill the session and
 * the stored dashboard preferences and then create the page, since the page gets its user and
 * companies from the session. Presence follows a moment later as dispatched events. The two open
 * functions are meant for afterShow: they search the built window for the widget they need.
 */
#include "tools/screenshot/shell_screen.h"

#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "toolkit/navigator.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/home/desktop_dashboard_prefs.h"
#include "views/desktop/home/dashboard_customize_dialog.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/shell/company_selector.h"

#include <QCoro/QCoroTask>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// Names are read as UTF-8 and may hold umlauts, while id and email must be plain Latin-1. An empty
// optional leaves the member without a role.
User member(const char *id, const char *first, const char *last, const char *email, std::optional<CompanyRole> role)
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.email = QString::fromLatin1(email);
    user.companyRole = role;
    return user;
}

void showHome(EngineContext &context, QWidget &window)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The route settings are ignored, so whatever route is asked for gives a new home page from
    // the current session. If the session has no company list, the page receives an empty one.
    auto *navigator = new Navigator([&context](const RouteSettings &) -> QWidget * {
        const SessionState &session = context.session();
        return new HomeDesktop(context, session.user(), session.companies().value_or(QList<Company>{}),
                               session.selectedCompany());
    });
    layout->addWidget(navigator);
}

// Signs in one user with two fixed companies plus up to four further ones.
void buildShell(EngineContext &context, QWidget &window, int furtherCompanies)
{
    const User me = member("u1", "Max", "Mustermann", "max.mustermann@example.com", CompanyRole::owner);
    Company first;
    first.companyId = QStringLiteral("c1");
    first.companyName = QStringLiteral("Mustermann Bau GmbH");
    first.companyAddress = QStringLiteral("Hauptstraße 12, 10115 Berlin");
    first.companyEmail = QStringLiteral("info@mustermann-bau.example");
    first.companyPhone = QStringLiteral("+49 30 1234567");
    first.vatId = QStringLiteral("DE123456789");
    first.taxId = QStringLiteral("30/123/45678");
    first.companyRole = CompanyRole::owner;
    // The second company is the default while the first one gets selected below, so the picture
    // shows a selection that differs from the default.
    first.isDefault = false;
    // The last member has no first name, email or role, which shows how the page copes with
    // missing data.
    first.member = QList<User>{me,
                               member("u2", "Erika", "Musterfrau", "erika@mustermann-bau.example", CompanyRole::admin),
                               member("u3", "Jonas", "Becker", "jonas@mustermann-bau.example", CompanyRole::user),
                               member("u4", "Lea", "Schmidt", "lea@mustermann-bau.example", CompanyRole::user),
                               member("u5", "", "Wagner", "", std::nullopt)};
    Company second;
    second.companyId = QStringLiteral("c2");
    second.companyName = QStringLiteral("Beispiel Handel AG");
    second.companyRole = CompanyRole::user;
    second.isDefault = true;
    QList<Company> companies{first, second};
    const char *names[] = {"Nordlicht Logistik GmbH & Co. KG", "Schreinerei Holzwerk", "Café am Markt",
                           "Elektro Blitz Service GmbH — Niederlassung Süd"};
    // Stops at 4 because there are only four names. The ids go on after c1 and c2: i = 0 gives
    // "c3" and i = 3 gives "c6", six companies in all.
    for (int i = 0; i < furtherCompanies && i < 4; ++i) {
        Company further;
        further.companyId = QStringLiteral("c%1").arg(i + 3);
        further.companyName = QString::fromUtf8(names[i]);
        further.companyRole = CompanyRole::user;
        companies << further;
    }
    context.session().setCompanies(companies);
    context.session().setUser(me);
    context.session().setSelectedCompany(first);
    // Blocks until the list of tiles is stored, so that the page created afterwards can already
    // find it.
    QCoro::waitFor(context.preferences().setStringList(
        QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey),
        {QStringLiteral("members"), QStringLiteral("company_info"), QStringLiteral("welcome"),
         QStringLiteral("my_profile"), QStringLiteral("clock")}));

    showHome(context, window);
    // Presence as the messenger reports it once its events arrive.
    QTimer::singleShot(50, &window, [&context] {
        // Sends an event in the shape of a messenger presence message. Both members are marked
        // online and differ just in the status, "online" or "dnd". The timer is bound to the
        // window, so nothing is sent once the window is gone.
        const auto online = [&context](const char *id, const char *status) {
            context.events().dispatchEvent(Json{{"request_id", "chat.presence.update"},
                                                {"payload", {{"user_id", id}, {"online", true}, {"ui_status", status}}}});
        };
        online("u2", "online");
        online("u3", "dnd");
    });
}

} // namespace

void buildShellScreen(EngineContext &context, QWidget &window)
{
    buildShell(context, window, 0);
}

void buildShellManyCompaniesScreen(EngineContext &context, QWidget &window)
{
    buildShell(context, window, 4);
}

// Leaves the companies in the session as they are, so the picture is right only if the session
// starts without any.
void buildShellWithoutCompanyScreen(EngineContext &context, QWidget &window)
{
    context.session().setUser(member("u1", "Max", "Mustermann", "max.mustermann@example.com", std::nullopt));
    QCoro::waitFor(context.preferences().setStringList(
        QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey),
        {QStringLiteral("members"), QStringLiteral("company_info"), QStringLiteral("welcome"),
         QStringLiteral("my_profile"), QStringLiteral("clock")}));
    showHome(context, window);
}

void openDashboardCustomizeDialog(EngineContext &context, QWidget &window)
{
    // Falls back to the window when no home page is found, so the dialog always has a parent.
    auto *anchor = window.findChild<HomeDesktop *>();
    // The empty callback is there because the result of the dialog is not needed; the call returns
    // while the dialog is still open.
    QCoro::connect(showDesktopDashboardCustomizeDialog(context, anchor ? static_cast<QWidget *>(anchor) : &window),
                   &window, [] {});
}

void openCompanyMenu(EngineContext &, QWidget &window)
{
    if (auto *selector = window.findChild<CompanySelector *>())
        selector->openMenu();
}

} // namespace palvero::screenshot
