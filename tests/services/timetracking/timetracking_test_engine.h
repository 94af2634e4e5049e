/*
 * Gives the timetracking tests an engine that talks to a fake backend, and turns the outcome of a
 * coroutine into text that a test can compare. The failureText overloads await a task and catch
 * its exception; the failureOf overloads run them to the end from ordinary, non-coroutine test
 * code. The backend must be constructed before the engine, which reads its address once.
 */
#pragma once

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <memory>

namespace palvero::test {

/// An engine whose development backend is the fixture, signed in with a token.
struct TimetrackingEngine {
    explicit TimetrackingEngine(const FakeBackend &backend)
    {
        context = std::make_unique<EngineContext>(&registrar);
        BackendEndpoints endpoints = BackendEndpoints::defaults();
        endpoints.developmentApi = backend.httpBase().resolved(QUrl(QStringLiteral("api/")));
        context->setBackendEndpoints(endpoints);
        // With production off, the engine uses the development address set above.
        context->settings().isProdNotifier.setValue(false);
        context->setSessionToken(QStringLiteral("tok-tt"));
    }
    Api &api() { return context->api(); }

    TestAppFolder folder;
    engine::PluginRegistrar registrar;
    // Declared last, so it is destroyed first, while the registrar it points to and the folder
    // still exist.
    std::unique_ptr<EngineContext> context;
};

/// Runs the task; its failure's text form, empty when it succeeded. `value` takes the result.
template <typename T>
QCoro::Task<QString> failureText(QCoro::Task<T> task, std::optional<T> *value = nullptr)
{
    // Only exceptions derived from std::exception become text; `value` stays untouched on failure.
    try {
        T result = co_await task;
        if (value)
            *value = std::move(result);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

inline QCoro::Task<QString> failureText(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

template <typename T>
QString failureOf(QCoro::Task<T> task, std::optional<T> *value = nullptr)
{
    return QCoro::waitFor(failureText(std::move(task), value));
}

inline QString failureOf(QCoro::Task<> task)
{
    return QCoro::waitFor(failureText(std::move(task)));
}

} // namespace palvero::test
