/*
 * Raises SIGTERM, SIGINT and SIGHUP inside the test process itself and checks that they come out
 * of the event loop as one Qt signal carrying the number, and that a second instance stays
 * inactive while the first is alive.
 */
#include "utils/termination_signals.h"

#include <QtTest/QtTest>

#include <csignal>

using namespace palvero;

class TestTerminationSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsArriveOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("term") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("int") << int(SIGINT) << "SIGINT";
        QTest::newRow("hup") << int(SIGHUP) << "SIGHUP";
    }
    void signalsArriveOnTheEventLoop()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        TerminationSignals signals_;
        QVERIFY(signals_.isActive());
        QSignalSpy received(&signals_, &TerminationSignals::received);
        // raise returns after the handler has run, so a count of 0 next shows that the handler
        // itself emits nothing. The isActive check must stay first: with the default action the
        // signal would end the process.
        QVERIFY(::raise(signal) == 0);
        // Delivered through the loop, never from inside the handler.
        QCOMPARE(received.count(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signal);
        QCOMPARE(TerminationSignals::nameOf(signal), name);
    }

    void secondInstanceStaysInactive()
    {
        TerminationSignals first;
        TerminationSignals second;
        QVERIFY(first.isActive());
        QVERIFY(!second.isActive());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
