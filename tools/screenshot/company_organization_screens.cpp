/*
 * Supplies the company organisation, company users and profile screens, served by a small HTTP
 * server on the loopback interface. orgServe() starts that server, points the context at it and
 * fills in the session; companyScope() or profileScope() then builds the widgets on top. Follow-up
 * functions look those widgets up in the window to scroll, select or open something, some after
 * the organisation lists have loaded and others after a fixed delay. The sample data and the
 * session share ids such as c1 and u1, which have to agree.
 */
#include "tools/screenshot/company_organization_screens.h"
#include "tools/screenshot/screen_reply_server.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/search_picker.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "viewmodels/profile/profile_view_model.h"
#include "views/desktop/company_settings/company_section.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/company_users_section.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/desktop/company_settings/organization_card.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using OJson = nlohmann::ordered_json;

namespace {

/// Answers each request with the body of the first route whose path ends the request line's path.
class RouteReplyServer final : public RecordingServer {
public:
    // Listens at once, so serverPort() is usable when the constructor returns. Routes are tried in
    // the given order, which matters if one suffix is also the end of another.
    RouteReplyServer(QList<std::pair<QByteArray, QByteArray>> routes, QObject *parent)
        : RecordingServer(parent), _routes(std::move(routes))
    {
        // Port 0 lets the system choose a free port, so parallel runs do not collide.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    record(request);
                    // For "POST /api/company/users?x=1 HTTP/1.1" this takes the second word and
                    // cuts it at the question mark, giving "/api/company/users". value() yields an
                    // empty array when a part is absent.
                    const QByteArray path = request.split(' ').value(1).split('?').value(0);
                    // A path without a route still gets status 200 and valid JSON, so the client
                    // sees an empty answer, not an error.
                    QByteArray body = "{}";
                    for (const auto &[suffix, answer] : _routes)
                        if (path.endsWith(suffix)) {
                            body = answer;
                            break;
                        }
                    // Content-Length must count bytes, as size() does: an umlaut in these UTF-8
                    // bodies takes two.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes after the queued bytes are written; abort() would discard them.
                    socket->disconnectFromHost();
                });
                // Without this, finished sockets would pile up as children of the server until it
                // is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QList<std::pair<QByteArray, QByteArray>> _routes;
};

QByteArray orgDump(const OJson &json)
{
    return QByteArray::fromStdString(json.dump());
}

OJson orgUser(const char *id, const char *email, const char *first, const char *last, const char *role, OJson note = nullptr)
{
    return {{"id", id}, {"email", email}, {"firstname", first}, {"lastname", last}, {"company_role", role}, {"note", note}};
}

// Call this before creating widgets that load data. The server is a child of the window and lives
// as long as it does.
void orgServe(EngineContext &context, QWidget &window)
{
    const OJson locations = {{"locations",
                              {{{"id", "l1"}, {"company_id", "c1"}, {"name", "Zentrale Berlin"}, {"address", "Lindenstraße 12"},
                                {"postal_code", "10969"}, {"city", "Berlin"}, {"version", 1}},
                               {{"id", "l2"}, {"company_id", "c1"}, {"name", "Lager Tempelhof"}, {"version", 1}}}}};
    // The three cover a department with a location and a user, one without a location, and one
    // with neither. The explicit array() sends [] for no users; bare braces would not give an
    // array.
    const OJson departments = {{"departments",
                                {{{"id", "d1"}, {"company_id", "c1"}, {"name", "Werkstatt"}, {"location_id", "l1"},
                                  {"user_ids", {"u3"}}, {"version", 1}},
                                 {{"id", "d2"}, {"company_id", "c1"}, {"name", "Büro"}, {"location_id", nullptr},
                                  {"user_ids", {"u2"}}, {"version", 1}},
                                 {{"id", "d3"}, {"company_id", "c1"}, {"name", "Montage"}, {"location_id", nullptr},
                                  {"user_ids", OJson::array()}, {"version", 1}}}}};
    // Keep the order: the users screen picks index 1, meant to be u2, and the user departments
    // dialog picks index 2, meant to be u3.
    const OJson users = {{"users",
                          {orgUser("u1", "miriam.hoffmann@example.com", "Miriam", "Hoffmann", "owner"),
                           orgUser("u2", "anna.berger@example.com", "Anna", "Berger", "admin", "Büro und Buchhaltung"),
                           orgUser("u3", "jonas.keller@example.com", "Jonas", "Keller", "user", "Montage")}}};
    const OJson prefs = {{"preferences",
                          {{"user_id", "u1"},
                           {"prefs", {{"profile.display_name", "Miriam H."}, {"notifications.sound", false}}},
                           {"last_state", OJson::object()}}}};
    const OJson presence = {{"settings", {{"visibility_scope", "selected_company"}}}};
    auto *server = new RouteReplyServer({{"locations/list", orgDump(locations)},
                                         {"departments/list", orgDump(departments)},
                                         {"company/users", orgDump(users)},
                                         {"preferences/get", orgDump(prefs)},
                                         {"presence/settings/get", orgDump(presence)},
                                         {"email-settings", orgDump({{"enabled", false}})}},
                                        &window);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    // Comes before the session is filled, so that requests set off by the sign-in go to this
    // server. The WebSocket address is port 1, not this server, which answers plain HTTP.
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));

    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Hoffmann Werkstatt GmbH");
    company.companyRole = CompanyRole::owner;
    mervane_shared::Plugin accounting;
    // Taken from the constant in the users section, so the two cannot drift apart.
    accounting.id = QString::fromLatin1(CompanyUsersSection::kAccountingModuleId);
    accounting.name = QStringLiteral("Buchhaltung");
    mervane_shared::Plugin plantrail;
    plantrail.id = QStringLiteral("p2");
    plantrail.name = QStringLiteral("Plantrail");
    company.plugins = QList{accounting, plantrail};
    // The id equals that of the owner in the users list and the user_id of the preferences.
    mervane_shared::User me;
    me.id = QStringLiteral("u1");
    me.firstname = QStringLiteral("Miriam");
    me.lastname = QStringLiteral("Hoffmann");
    me.email = QStringLiteral("miriam.hoffmann@example.com");
    // The company is handed over twice, in the list and as the selection, so it has to be complete
    // by now.
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
}

// Serves the data first, then fills the window with the scope; category names the section to show.
// The window owns the result, and follow-up functions find it again with findChild().
CompanySettingsScope *companyScope(EngineContext &context, QWidget &window, const char *category)
{
    orgServe(context, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new CompanySettingsScope(context, QStringLiteral("c1"), CompanyRole::owner,
                                           QString::fromLatin1(category), &window);
    layout->addWidget(scope);
    return scope;
}

/// Runs `then` once the organisation lists have loaded.
void afterLoad(QWidget &window, std::function<void(CompanySettingsScope &)> then)
{
    auto *scope = window.findChild<CompanySettingsScope *>();
    CompanyOrganizationViewModel &vm = scope->organizationViewModel();
    // When the lists are already there, loadSettled may not come again, so the function runs now.
    if (vm.loadedCompanyId()) {
        then(*scope);
        return;
    }
    // The slot needs its own connection handle, which exists only once connect() has returned.
    // Shared storage lets the slot read the handle filled in afterwards.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&vm, &CompanyOrganizationViewModel::loadSettled, scope, [scope, then, once] {
        // Limits this to one run; a later reload could otherwise open the same dialog again.
        QObject::disconnect(*once);
        then(*scope);
    });
}

void scrollToOrganization(CompanySettingsScope &scope)
{
    CompanySection *section = scope.screen()->companySection();
    section->ensureWidgetVisible(section->organizationCard(), 0, 0);
    // Puts the card 40 pixels below the top edge: at y 600 the bar goes to 560.
    // ensureWidgetVisible() alone stops as soon as the card is in view. A card above y 40 gives a
    // negative value, which the scroll bar clamps to its minimum.
    section->verticalScrollBar()->setValue(section->organizationCard()->y() - 40);
}

// The number follows the dialogs table in companyOrganizationScreens(): 0 edits a location, 1
// edits a department, 2 asks before deleting a location, 3 sets a user's departments, and 4 and 5
// create a location or department. 3 has no test of its own and falls through to the last branch.
void openDialog(EngineContext &context, CompanySettingsScope &scope, int which)
{
    OrganizationCard *card = scope.screen()->companySection()->organizationCard();
    CompanyOrganizationViewModel &vm = scope.organizationViewModel();
    // value() returns a default-constructed item for an index out of range, where operator[] would
    // be invalid.
    QCoro::Task<> opening = which == 0   ? card->openLocationDialog(vm.locations().value(0))
                            : which == 1 ? card->openDepartmentDialog(vm.departments().value(0))
                            : which == 2 ? card->confirmDeleteLocation(vm.locations().value(0))
                            : which == 4 ? card->openLocationDialog(std::nullopt)
                            : which == 5 ? card->openDepartmentDialog(std::nullopt)
                                         : openUserDepartmentsDialog(context, card, vm,
                                                                     scope.viewModel().membersByCompany().value(QStringLiteral("c1")).value(2));
    fireAndForget(std::move(opening), context.log(), QStringLiteral("Screenshot dialog"));
}

// Waits for the members of c1, then selects one by index. The default of -1 loads without
// selecting, and an index past the end is ignored. The view model is held by reference across the
// wait and must outlive it.
QCoro::Task<> loadMembers(CompanySettingsViewModel &vm, int select = -1)
{
    const QList<mervane_shared::User> members = co_await vm.loadMembersFor(QStringLiteral("c1"));
    if (select >= 0 && select < members.size())
        vm.setSelectedUser(members[select]);
}

ProfileScope *profileScope(EngineContext &context, QWidget &window, const char *category)
{
    orgServe(context, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProfileScope(context, QString::fromLatin1(category), &window);
    layout->addWidget(scope);
    return scope;
}

} // namespace

QList<Screen> companyOrganizationScreens()
{
    QList<Screen> screens;
    screens.append({QStringLiteral("company-organization"),
                    [](EngineContext &context, QWidget &window) { companyScope(context, window, "company"); },
                    [](EngineContext &, QWidget &window) { afterLoad(window, &scrollToOrganization); }});
    // A name's position is the number openDialog() receives, so reorder both together. The loop
    // bound of 6 is the length of this table.
    const char *const dialogs[] = {"company-organization-location-dialog", "company-organization-department-dialog",
                                   "company-organization-delete-dialog", "company-organization-user-departments",
                                   "company-organization-location-new", "company-organization-department-new"};
    for (int which = 0; which < 6; ++which)
        screens.append({QString::fromLatin1(dialogs[which]),
                        [](EngineContext &context, QWidget &window) { companyScope(context, window, "company"); },
                        [which](EngineContext &context, QWidget &window) {
                            // Dialog 3 also reads the member list, which is separate from the
                            // organisation lists, so its load is started here.
                            if (which == 3)
                                fireAndForget(loadMembers(window.findChild<CompanySettingsScope *>()->viewModel()), context.log(),
                                              QStringLiteral("Members"));
                            // The number is captured by value because the loop has ended when this
                            // runs; the context is held by reference and must live until then.
                            afterLoad(window, [&context, which](CompanySettingsScope &scope) {
                                openDialog(context, scope, which);
                            });
                        }});
    screens.append({QStringLiteral("company-users"),
                    [](EngineContext &context, QWidget &window) { companyScope(context, window, "users"); },
                    [](EngineContext &context, QWidget &window) {
                        auto *scope = window.findChild<CompanySettingsScope *>();
                        fireAndForget(loadMembers(scope->viewModel(), 1), context.log(), QStringLiteral("Members"));
                    }});
    screens.append({QStringLiteral("company-users-picker"),
                    [](EngineContext &context, QWidget &window) { companyScope(context, window, "users"); },
                    [](EngineContext &, QWidget &window) {
                        afterLoad(window, [](CompanySettingsScope &shown) { shown.screen()->usersSection()->picker()->openPopup(); });
                    }});
    const char *const sections[] = {"account", "notifications", "security", "privacy", "about"};
    // The lambda copies just the pointer, which stays valid because string literals live as long
    // as the program.
    for (const char *section : sections)
        screens.append({QStringLiteral("profile-") + QLatin1String(section),
                        [section](EngineContext &context, QWidget &window) { profileScope(context, window, section); },
                        {}});
    screens.append({QStringLiteral("profile-wide"),
                    [](EngineContext &context, QWidget &window) {
                        // Resized before the scope is built, so its widgets start out at this
                        // width.
                        window.resize(1100, 700);
                        profileScope(context, window, "account");
                    },
                    {}});
    screens.append({QStringLiteral("profile-narrow"),
                    [](EngineContext &context, QWidget &window) {
                        window.resize(600, 700);
                        profileScope(context, window, "privacy");
                    },
                    {}});
    screens.append({QStringLiteral("profile-narrow-drawer"),
                    [](EngineContext &context, QWidget &window) {
                        window.resize(600, 700);
                        profileScope(context, window, "security");
                    },
                    [](EngineContext &, QWidget &window) {
                        // Opens the drawer from the event loop, after the follow-up has returned.
                        // With the window as context object, the call is cancelled if the window
                        // is destroyed first.
                        QTimer::singleShot(100, &window, [&window] {
                            if (auto *screen = window.findChild<DesktopProfileScreen *>())
                                screen->openDrawer();
                        });
                    }});
    screens.append({QStringLiteral("profile-logout-dialog"),
                    [](EngineContext &context, QWidget &window) { profileScope(context, window, "security"); },
                    [](EngineContext &context, QWidget &window) {
                        QTimer::singleShot(150, &window, [&context, &window] {
                            // The logout task goes to fireAndForget(), so the timer callback can
                            // return while the task is still waiting.
                            if (auto *screen = window.findChild<DesktopProfileScreen *>())
                                fireAndForget(screen->logout(), context.log(), QStringLiteral("Logout dialog"));
                        });
                    }});
    return screens;
}

} // namespace palvero::screenshot
