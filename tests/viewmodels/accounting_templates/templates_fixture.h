/*
 * Builds the surroundings a document template test runs in: an engine with a scripted backend, a
 * signed-in session, a clock the test moves itself and fake dialogs. The JSON helpers shape the
 * server's list reply, and the fixture scripts it for the list route. A test scripts its replies
 * first, then takes a model, drives its coroutines to their end, and checks the model, the dialogs
 * or the recorded requests.
 */
#pragma once

// A signed-in owner of two companies (the first with an id that needs encoding), a fixed clock
// and a recorder for the page's questions, for the document template tests.

#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "toolkit/clock.h"
#include "viewmodels/accounting/templates/document_templates_view_model.h"

#include <QCoro/QCoroTask>
#include <QtTest/QTest>

namespace palvero::test {

// Keys in extra replace the defaults, so passing is_default true turns the false set here into
// true.
inline Json templateJson(const char *id, const char *name, Json extra = Json::object())
{
    Json entry = {{"id", id}, {"name", name}, {"active", true}, {"is_default", false}};
    entry.update(extra);
    return entry;
}

inline Json templateList(std::initializer_list<Json> entries)
{
    // Starts as an array so that no entries give [] instead of null.
    Json list = Json::array();
    for (const Json &entry : entries)
        list.push_back(entry);
    return {{"document_templates", list}};
}

struct TemplatesFixture {
    static inline const QString kCompanyId = QStringLiteral("co 1/ä");

    TemplatesFixture()
    {
        auto fixed = std::make_unique<FixedClock>(QDateTime(QDate(2026, 10, 20), QTime(9, 30)));
        // The raw pointer is taken before the move hands the clock to the context; tests advance
        // time through it.
        clock = fixed.get();
        engine.context->setClock(std::move(fixed));
        first = company(kCompanyId, QStringLiteral("Hoffmann Werkstatt GmbH"), true, mervane_shared::CompanyRole::owner);
        second = company(QStringLiteral("c2"), QStringLiteral("Keller Montage"), false, mervane_shared::CompanyRole::owner);
        signIn(engine.context->session(), accountingUser(QStringLiteral("u1")), {first, second});
        // A route without a scripted reply answers 500, so a forgotten script shows up as a failed
        // call.
        backend().setDefaultReply(reply(500, Json{{"error", "unscripted"}}));
    }

    std::unique_ptr<DocumentTemplatesViewModel> model(std::chrono::milliseconds debounce = std::chrono::milliseconds(150))
    {
        EngineContext &context = *engine.context;
        auto made = std::make_unique<DocumentTemplatesViewModel>(context.session(), context.api(), context.clock(),
                                                                 context.log(), debounce);
        made->setUi(&ui);
        return made;
    }

    FakeBackend &backend() { return engine.backend; }
    QList<RecordedRequest> requestsTo(const char *path)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : engine.backend.requests()) {
            // Compares the whole path, so "logo" does not also count "logo/upload" or
            // "logo/delete".
            if (request.path() == QByteArray("/api/accounting/document-templates/") + path)
                found.append(request);
        }
        return found;
    }
    void answerList(const Json &body, bool repeated = false)
    {
        FakeReply answer = reply(200, body);
        backend().on("GET", "/api/accounting/document-templates/list", repeated ? answer.repeated() : answer);
    }

    static void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }

    ShellTestEngine engine;
    FixedClock *clock = nullptr;
    FakeAccountingUi ui;
    mervane_shared::Company first;
    mervane_shared::Company second;
};

} // namespace palvero::test
