#pragma once

// An engine with a fixed clock on 2026-03-01 and a signed-in owner of two companies, for the
// invoice page tests.

#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "toolkit/clock.h"

#include <QtTest/QTest>

namespace palvero::test {

struct InvoiceFixture {
    InvoiceFixture()
    {
        auto fixed = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        clock = fixed.get();
        engine.context->setClock(std::move(fixed));
        first = company(QStringLiteral("c1"), QStringLiteral("Hoffmann Werkstatt GmbH"), true, mervane_shared::CompanyRole::owner);
        second = company(QStringLiteral("c2"), QStringLiteral("Keller Montage"), false, mervane_shared::CompanyRole::owner);
        signIn(engine.context->session(), accountingUser(QStringLiteral("u1")), {first, second});
    }

    SessionState &session() { return engine.context->session(); }
    FakeBackend &backend() { return engine.backend; }
    /// The recorded requests to `path` (below "/api/").
    QList<RecordedRequest> requestsTo(const char *path)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : engine.backend.requests()) {
            if (request.path() == QByteArray("/api/") + path)
                found.append(request);
        }
        return found;
    }

    ShellTestEngine engine;
    FixedClock *clock = nullptr;
    mervane_shared::Company first;
    mervane_shared::Company second;
};

} // namespace palvero::test
