/*
 * Builds the company settings screen in a range of states, all from one table of variants.
 * buildVariant starts a loopback server with a canned JSON reply, points the context's endpoints
 * at it, fills the session and only then creates the scope, because the port is known once the
 * server listens and the scope's data has to be there first. companySettingsScreens turns each
 * table row into a Screen: a build step that calls buildVariant, and an afterShow step that finds
 * the widgets again in the shown window. The server, the layout and the scope belong to the window
 * and are destroyed with it.
 */
#include "tools/screenshot/company_settings_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "toolkit/search_picker.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/company_users_section.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;

namespace {

/// Answers every request on a loopback port with one JSON body, so the screen shows loaded
/// SMTP settings without a backend.
class OneReplyServer final : public QTcpServer {
public:
    OneReplyServer(QByteArray body, QObject *parent) : QTcpServer(parent), _body(std::move(body))
    {
        // Port 0 lets the system pick a free port, so no fixed port number can clash with another
        // program.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Empties the queue of waiting connections and ends when nextPendingConnection returns
            // null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length has to be the number of bytes, which is what
                    // QByteArray::size() gives; a wrong count would make the client wait for more
                    // or cut the JSON short.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                    // What write() has queued is still sent before the connection closes, and the
                    // close then raises the disconnected signal that frees the socket.
                    socket->disconnectFromHost();
                });
                // The server stays the parent of its sockets, so without this the closed ones
                // would pile up until the window is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray _body;
};

// One row of kVariants: role, storedPassword and category steer what buildVariant sets up. prepare
// is a plain function pointer, so only lambdas without captures fit, and null means there is
// nothing to change.
struct Variant {
    const char *name;
    CompanyRole role;
    bool storedPassword;
    const char *category;
    void (*prepare)(CompanySettingsViewModel &, DesktopCompanySettingsScreen &);
};

// The window must not have a layout yet, since a new one is installed on it. The endpoints and the
// session stay changed in the context after the return.
void buildVariant(EngineContext &context, QWidget &window, const Variant &variant)
{
    // Without a stored password the host, the user name and the sender address are sent empty too,
    // while port, security and sender name stay. So company-settings-admin gets has_password false
    // and an empty smtp_host, and the other variants get the full set.
    const nlohmann::ordered_json smtp = {
        {"enabled", true},           {"smtp_security", "starttls"}, {"has_password", variant.storedPassword},
        {"from_email", variant.storedPassword ? "rechnung@mustermann-bau.example" : ""},
        {"from_name", "Mustermann Bau GmbH"}, {"smtp_host", variant.storedPassword ? "smtp.mustermann-bau.example" : ""},
        {"smtp_port", 587},          {"smtp_username", variant.storedPassword ? "rechnung" : ""},
        // The members the user picker lists; the other replies ignore the key.
        {"users",
         {{{"id", "u1"}, {"email", "max.mustermann@example.com"}, {"firstname", "Max"}, {"lastname", "Mustermann"},
           {"company_role", "owner"}},
          {{"id", "u2"}, {"email", "erika.musterfrau@example.com"}, {"firstname", "Erika"},
           {"lastname", "Musterfrau"}, {"company_role", "admin"}},
          {{"id", "u3"}, {"email", "ohne.namen@example.com"}, {"company_role", "user"}}}}};
    // The constructor already listens, so serverPort() on the next line returns the port the
    // system picked.
    auto *server = new OneReplyServer(QByteArray::fromStdString(smtp.dump()), &window);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));

    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Mustermann Bau GmbH");
    company.companyAddress = QStringLiteral("Hauptstraße 12, 10115 Berlin");
    company.companyEmail = QStringLiteral("info@mustermann-bau.example");
    company.companyPhone = QStringLiteral("+49 30 1234567");
    company.taxId = QStringLiteral("30/123/45678");
    company.vatId = QStringLiteral("DE123456789");
    company.countryId = 49;
    // The same role goes into the session's company and to the scope below, so the two agree.
    company.companyRole = variant.role;
    mervane_shared::User me;
    // u1 is also the first entry under users in the reply, so the signed-in user is one of the
    // listed members.
    me.id = QStringLiteral("u1");
    me.firstname = QStringLiteral("Max");
    me.lastname = QStringLiteral("Mustermann");
    me.email = QStringLiteral("max.mustermann@example.com");
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);

    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new CompanySettingsScope(context, QStringLiteral("c1"), variant.role,
                                           QString::fromLatin1(variant.category), &window);
    layout->addWidget(scope);
    if (variant.prepare)
        variant.prepare(scope->viewModel(), *scope->screen());
}

const Variant kVariants[] = {
    {"company-settings", CompanyRole::owner, true, "company", nullptr},
    {"company-settings-editing", CompanyRole::owner, true, "company",
     [](CompanySettingsViewModel &vm, DesktopCompanySettingsScreen &) { vm.enterCompanyEditMode(); }},
    {"company-settings-admin", CompanyRole::admin, false, "company", nullptr},
    {"company-settings-security", CompanyRole::owner, true, "security",
     [](CompanySettingsViewModel &vm, DesktopCompanySettingsScreen &) { vm.passwordPolicyEnabled = true; }},
    {"company-settings-reports", CompanyRole::admin, true, "reports", nullptr},
    {"company-settings-support", CompanyRole::owner, true, "support",
     [](CompanySettingsViewModel &vm, DesktopCompanySettingsScreen &) {
         vm.supportFormOpen = true;
         vm.exportFormOpen = true;
         // A fixed range, 1 January to 31 March 2025, keeps the picture the same whatever day it
         // is taken.
         vm.exportFrom = QDate(2025, 1, 1);
         vm.exportTo = QDate(2025, 3, 31);
     }},
    {"company-settings-users", CompanyRole::owner, true, "users", nullptr},
    {"company-settings-users-picker", CompanyRole::owner, true, "users", nullptr},
    {"company-settings-drawer", CompanyRole::owner, true, "company", nullptr},
};

} // namespace

QList<Screen> companySettingsScreens()
{
    QList<Screen> screens;
    for (const Variant &variant : kVariants) {
        // The lambda keeps a reference to the table row and runs after this function has returned.
        // That works because kVariants has static lifetime and the loop variable is a reference; a
        // copy made per iteration would be gone by then.
        Screen screen{QString::fromLatin1(variant.name),
                      [&variant](EngineContext &context, QWidget &window) { buildVariant(context, window, variant); },
                      {}};
        // The two special cases are picked by name. A row renamed in kVariants but not here falls
        // through to the last branch, and its drawer or picker stays closed.
        if (QLatin1String(variant.name) == QLatin1String("company-settings-drawer"))
            screen.afterShow = [](EngineContext &, QWidget &window) {
                if (auto *shown = window.findChild<DesktopCompanySettingsScreen *>())
                    shown->openDrawer();
            };
        else if (QLatin1String(variant.name) == QLatin1String("company-settings-users-picker"))
            screen.afterShow = [](EngineContext &, QWidget &window) {
                // Opened once the window has laid out, as a user's click would find it.
                if (auto *shown = window.findChild<DesktopCompanySettingsScreen *>())
                    QTimer::singleShot(100, shown, [shown] { shown->usersSection()->picker()->openPopup(); });
            };
        else
            screen.afterShow = [](EngineContext &, QWidget &window) {
                // The forms' flags are read on the next sync.
                if (auto *scope = window.findChild<CompanySettingsScope *>())
                    scope->viewModel().notifyListeners();
            };
        screens.append(std::move(screen));
    }
    return screens;
}

} // namespace palvero::screenshot
