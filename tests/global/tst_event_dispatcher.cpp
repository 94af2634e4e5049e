/*
 * Pins down the order and life span of the callbacks in EventDispatcher. An event is routed by the
 * text in its request_id, first to the listeners of that id in the order of their registration,
 * then to at most one one-shot handler, which is removed once it has run without throwing. Each
 * test builds its own dispatcher and records the calls in a counter or a list, so that order and
 * number can be compared exactly.
 */
#include "global/event_dispatcher.h"

#include <QtTest/QtTest>

#include <stdexcept>

using namespace palvero;

namespace {

// The number in the payload shows that a listener was given the event's content: it turns up as
// "first 1" in the ordering test.
Json makeEvent(const char *id)
{
    return Json{{"request_id", id}, {"payload", Json{{"n", 1}}}};
}

} // namespace

class TestEventDispatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventsWithoutATextIdAreDropped_data()
    {
        QTest::addColumn<QString>("eventJson");
        QTest::newRow("missing") << R"({"payload":{}})";
        QTest::newRow("number") << R"({"request_id":7})";
        QTest::newRow("empty text") << R"({"request_id":""})";
        QTest::newRow("null") << R"({"request_id":null})";
        // An array has no keys to look up; it must be dropped like the others and not make
        // dispatchEvent() throw.
        QTest::newRow("not an object") << R"(["request_id","7"])";
    }
    void eventsWithoutATextIdAreDropped()
    {
        QFETCH(QString, eventJson);
        EventDispatcher bus;
        int calls = 0;
        // These two ids catch a lax conversion: a missing or null id read as empty text, or the
        // number 7 read as "7", would raise the count.
        for (const char *id : {"", "7"}) {
            bus.registerListener(QString::fromLatin1(id), [&calls](const Json &) { ++calls; });
            bus.registerEvent(QString::fromLatin1(id), [&calls](const Json &) { ++calls; });
        }
        bus.dispatchEvent(Json::parse(eventJson.toStdString()));
        QCOMPARE(calls, 0);
    }

    // The one-shot handler is registered between the two listeners and still runs after both, so
    // the kind of registration decides and not its time.
    void listenersRunBeforeTheOneShotHandlerWhichIsThenRemoved()
    {
        EventDispatcher bus;
        QStringList calls;
        const QString id = QStringLiteral("chat.presence.update");
        bus.registerListener(id, [&calls](const Json &e) { calls << "first " + QString::number(e["payload"]["n"].get<int>()); });
        bus.registerEvent(id, [&calls](const Json &) { calls << QStringLiteral("once"); });
        bus.registerListener(id, [&calls](const Json &) { calls << QStringLiteral("second"); });
        bus.registerListener(QStringLiteral("other"), [&calls](const Json &) { calls << QStringLiteral("other"); });

        bus.dispatchEvent(makeEvent("chat.presence.update"));
        QCOMPARE(calls, (QStringList{"first 1", "second", "once"}));
        calls.clear();
        bus.dispatch(makeEvent("chat.presence.update"));
        QCOMPARE(calls, (QStringList{"first 1", "second"}));
    }

    // An id holds a single one-shot handler. The second registration replaces the first, and the
    // second event finds none left.
    void laterOneShotReplacesEarlier()
    {
        EventDispatcher bus;
        QStringList calls;
        bus.registerEvent(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("old"); });
        bus.registerEvent(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("new"); });
        bus.dispatchEvent(makeEvent("x"));
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, QStringList{QStringLiteral("new")});
    }

    // The same callable is registered twice, so only the handles can tell the two registrations
    // apart.
    void registrationsNamedByHandle()
    {
        EventDispatcher bus;
        int calls = 0;
        const auto listener = [&calls](const Json &) { ++calls; };
        const auto a = bus.registerListener(QStringLiteral("x"), listener);
        const auto b = bus.registerListener(QStringLiteral("x"), listener);
        QVERIFY(a.isValid() && b.isValid() && !(a == b));
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, 2);

        // A handle under another id, a default-built handle and a repeated removal must all leave
        // b in place. Only b answers the next event, which takes the count from 2 to 3.
        bus.unregisterListener(QStringLiteral("other"), a);
        bus.unregisterListener(QStringLiteral("x"), EventDispatcher::ListenerHandle{});
        bus.unregisterListener(QStringLiteral("x"), a);
        bus.unregisterListener(QStringLiteral("x"), a);
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, 3);

        bus.unregisterListener(QStringLiteral("x"), b);
        QVERIFY(!bus.hasListeners(QStringLiteral("x")));
        // A one-shot handler does not count as a listener.
        bus.registerEvent(QStringLiteral("x"), [](const Json &) {});
        QVERIFY(!bus.hasListeners(QStringLiteral("x")));
    }

    // A delivery works with the listeners it started with: "victim" is still called although it
    // was removed a moment before, and "late" has to wait for the second event.
    void changesDuringDeliveryCountFromTheNextEvent()
    {
        EventDispatcher bus;
        QStringList calls;
        // Declared ahead of the lambda that captures them by reference; both are assigned before
        // the first event is sent.
        EventDispatcher::ListenerHandle self;
        EventDispatcher::ListenerHandle victim;
        self = bus.registerListener(QStringLiteral("x"), [&](const Json &) {
            calls << QStringLiteral("self");
            bus.unregisterListener(QStringLiteral("x"), self);
            bus.unregisterListener(QStringLiteral("x"), victim);
            bus.registerListener(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("late"); });
        });
        victim = bus.registerListener(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("victim"); });

        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, (QStringList{"self", "victim"}));
        calls.clear();
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, QStringList{QStringLiteral("late")});
    }

    // The exception reaches the caller, the later listener and the one-shot handler are skipped,
    // and the handler stays for the next event.
    void throwingListenerEndsDeliveryAndKeepsTheHandler()
    {
        EventDispatcher bus;
        QStringList calls;
        bool fail = true;
        bus.registerListener(QStringLiteral("x"), [&](const Json &) {
            if (fail)
                throw std::runtime_error("listener failed");
        });
        bus.registerListener(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("later"); });
        bus.registerEvent(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("once"); });

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, bus.dispatchEvent(makeEvent("x")));
        QVERIFY(calls.isEmpty());
        fail = false;
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, (QStringList{"later", "once"}));
    }

    // Removal follows a successful run. The first event throws and keeps the handler, the second
    // runs and removes it, the third finds none: 2 calls from 3 events.
    void throwingOneShotStaysRegistered()
    {
        EventDispatcher bus;
        int calls = 0;
        bus.registerEvent(QStringLiteral("x"), [&calls](const Json &) {
            if (++calls == 1)
                throw std::runtime_error("handler failed");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, bus.dispatchEvent(makeEvent("x")));
        bus.dispatchEvent(makeEvent("x"));
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, 2);
    }

    // The handler registers its successor under the same id while it is running. Clearing the id
    // after the call, without checking which handler is there, would lose "next".
    void oneShotRegisteredByTheHandlerSurvivesItsRemoval()
    {
        EventDispatcher bus;
        QStringList calls;
        bus.registerEvent(QStringLiteral("x"), [&](const Json &) {
            calls << QStringLiteral("first");
            bus.registerEvent(QStringLiteral("x"), [&calls](const Json &) { calls << QStringLiteral("next"); });
        });
        bus.dispatchEvent(makeEvent("x"));
        bus.dispatchEvent(makeEvent("x"));
        bus.dispatchEvent(makeEvent("x"));
        QCOMPARE(calls, (QStringList{"first", "next"}));
    }
};

QTEST_MAIN(TestEventDispatcher)
#include "tst_event_dispatcher.moc"
