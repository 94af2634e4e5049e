/*
 * Prepares everything an accounting screen needs and opens it on request. The constructor
 * registers the modules, signs the user in to a company with two members and makes an empty
 * window; open() then builds the screen on the same engine context, so role and user must be
 * chosen at construction. It creates widgets, so a QApplication has to exist first.
 */
#pragma once

// An engine with the app's modules, a window and a signed-in member, for the accounting
// screen's tests, its benchmark and its screenshots.

#include "app_modules.h"
#include "global/module_registry.h"
#include "mervane_shared/models/user_plugin_config.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "views/desktop/accounting/desktop_accounting_screen.h"

#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <memory>

namespace palvero::test {

/// The user has set up accounting already unless `configured` is false.
inline mervane_shared::User configuredUser(const QString &id, std::optional<QMap<QString, bool>> perms = QMap<QString, bool>{},
                                           bool configured = true)
{
    // By default `perms` is a present but empty map, which is not the same argument as
    // std::nullopt.
    mervane_shared::User user = accountingUser(id, std::move(perms), Json{{"accounting", Json::object()}});
    if (configured) {
        mervane_shared::UserPluginConfig config;
        config.pluginId = QString::fromLatin1(kAccountingPluginId);
        config.isConfigured = true;
        user.pluginConfigs = QList{config};
    }
    return user;
}

struct AccountingScreenFixture {
    explicit AccountingScreenFixture(std::optional<mervane_shared::CompanyRole> role = mervane_shared::CompanyRole::owner,
                                     mervane_shared::User user = configuredUser(QStringLiteral("u1")))
    {
        registerAppModules(engine.context->moduleRegistry());
        // `role` goes to the company only; the member list below stays the same whatever is
        // passed.
        mervane_shared::Company company = test::company("c1", "Hoffmann Werkstatt GmbH", true, role);
        company.member = QList{person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                                      QStringLiteral("inhaber@example.com"), mervane_shared::CompanyRole::owner),
                               person(QStringLiteral("u2"), QStringLiteral("Jonas"), QStringLiteral("Keller"),
                                      QStringLiteral("jonas.keller@example.com"), mervane_shared::CompanyRole::user)};
        signIn(engine.context->session(), user, {company});
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
    }

    /// Makes the screen in the window and shows it.
    DesktopAccountingScreen &open()
    {
        // Each call adds another screen to the layout and `screen` keeps the latest, so call it
        // once per fixture.
        screen = new DesktopAccountingScreen(*engine.context, true, &exitController, window.get());
        window->layout()->addWidget(screen);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        QCoreApplication::processEvents();
        return *screen;
    }

    // Members are destroyed in reverse order: the window deletes the screen, its child, while the
    // exit controller and engine that the screen was given still exist. Keep it declared after
    // them.
    ShellTestEngine engine;
    AccountingExitController exitController;
    std::unique_ptr<QWidget> window;
    DesktopAccountingScreen *screen = nullptr;
};

} // namespace palvero::test
