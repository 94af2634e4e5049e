#pragma once

// An engine for the login tests: a temporary application folder, the fake backend at both
// environments, a fake credential store and a started session log.

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "engine/credential_store.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_helpers.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "viewmodels/login/login_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFile>

#include <memory>

namespace palvero::test {

struct LoginTestEngine {
    LoginTestEngine()
    {
        registrar.registerPlugin(engine::CredentialStore::pluginName(), &credentials);
        context = std::make_unique<EngineContext>(&registrar);
        context->setBackendEndpoints(BackendEndpoints::sameForBoth(backend.httpBase().resolved(QUrl(QStringLiteral("api/"))),
                                                                   backend.wsUrl()));
        context->log().start(context->dataDirs().logsDir().absolutePath());
    }

    /// What the login scope hands the view model, taken from this engine.
    LoginViewModel::Services loginServices() const
    {
        return LoginViewModel::Services{
            .auth = AuthApi(context->api()),
            .companies = CompanyApi(context->api()),
            .settings = context->settings(),
            .token = context->token(),
            .database = context->databaseProvider(),
            .ws = context->ws(),
            .log = context->log(),
            .texts = context->localizationScope(),
        };
    }

    /// A user without companies, unless a test scripts "company/list" itself: a sign-in fails
    /// when its company list cannot be read.
    void answerCompaniesWithNone()
    {
        backend.on("GET", "/api/company/list", reply(200, Json{{"companies", Json::array()}}).repeated(),
                   FakeBackend::PathMatch::Prefix);
    }

    QString logText() const
    {
        QFile file(context->log().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestAppFolder folder;
    FakeBackend backend;
    FakeCredentialStore credentials;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
};

} // namespace palvero::test
