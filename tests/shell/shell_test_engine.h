/*
 * Gathers what a shell test needs to run an EngineContext against local fakes, and adds two
 * builders for the company and user values a test puts into the session. The constructor wires the
 * fakes to the context; after that a test works through the context and scripts or reads the
 * backend and clipboard members directly.
 */
#pragma once

// An engine for the shell and dashboard tests: a temporary application folder, the fake
// backend at both environments, a fake clipboard, a fixed clock and a started session log.

#include "api/backend_endpoints.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace palvero::test {

struct ShellTestEngine {
    ShellTestEngine()
    {
        // The registrar gets the address of the clipboard member before the context is built on
        // that registrar.
        registrar.registerPlugin(engine::Clipboard::pluginName(), &clipboard);
        context = std::make_unique<EngineContext>(&registrar);
        context->setBackendEndpoints(BackendEndpoints::sameForBoth(
            backend.httpBase().resolved(QUrl(QStringLiteral("api/"))), backend.wsUrl()));
        context->log().start(context->dataDirs().logsDir().absolutePath());
    }

    // Members are destroyed in reverse order, so the context goes first, while the registrar,
    // clipboard and backend it was given still exist.
    TestAppFolder folder;
    FakeBackend backend;
    FakeClipboard clipboard;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
};

// A default flag or role that is left out stays unset, which is not the same value as false or a
// given role.
inline mervane_shared::Company company(const QString &id, const QString &name, std::optional<bool> isDefault = {},
                                       std::optional<mervane_shared::CompanyRole> role = {})
{
    mervane_shared::Company value;
    value.companyId = id;
    value.companyName = name;
    value.isDefault = isDefault;
    value.companyRole = role;
    return value;
}

inline mervane_shared::User person(const QString &id, const QString &first, const QString &last,
                                   std::optional<QString> email = {},
                                   std::optional<mervane_shared::CompanyRole> role = {})
{
    mervane_shared::User value;
    value.id = id;
    value.firstname = first;
    value.lastname = last;
    value.email = email;
    value.companyRole = role;
    return value;
}

} // namespace palvero::test
