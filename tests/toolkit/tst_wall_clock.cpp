/*
 * Checks the conversion between times and a day's clock readings, counted in minutes from
 * midnight, on a plain day and on the two days when the clocks change. One table covers each
 * direction, a round trip through every minute of the day ties the two together, and a last table
 * covers pairs of start and end. Expected times mostly carry a fixed UTC offset while the results
 * follow the process's time zone, so the rows hold only in Europe/Berlin.
 */
#include "toolkit/wall_clock.h"

#include <QtTest/QtTest>

using namespace palvero;

class TstWallClock final : public QObject {
    Q_OBJECT

    // Europe/Berlin (CTest sets TZ): the clocks skip 02:00-03:00 on 29 March 2026 and go back
    // from 03:00 to 02:00 on 25 October 2026.
    static inline const QDate kSpring{2026, 3, 29};
    static inline const QDate kAutumn{2026, 10, 25};
    // Three weeks before the spring change, so winter time holds for the whole day and for the day
    // before it.
    static inline const QDate kPlain{2026, 3, 8};
    // Offsets are in seconds east of UTC: one hour in winter, two in summer.
    static constexpr int kWinter = 3600;
    static constexpr int kSummer = 7200;

    /// A time given with its UTC offset, so that no reading is left for Qt to resolve.
    static QDateTime at(const QDate &day, int hour, int minute, int offset)
    {
        // On kAutumn the offset picks the pass: 02:15 with 7200 is 00:15 UTC, with 3600 it is
        // 01:15 UTC, an hour later.
        return QDateTime(day, QTime(hour, minute), Qt::OffsetFromUTC, offset);
    }

private Q_SLOTS:
    void readings_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<qint64>("minutes");
        // The clock face counts, not the time gone by: 4 * 60 = 240, although only 180 minutes
        // have passed since midnight.
        QTest::newRow("spring: 04:00 after three hours") << kSpring << at(kSpring, 4, 0, kSummer) << qint64(240);
        // Seen from `day`, the next midnight is its end and not a new 0. It stays at 1440 even
        // though this day lasts 23 hours, or 1380 minutes.
        QTest::newRow("spring: the next midnight is 24:00") << kSpring << at(kSpring.addDays(1), 0, 0, kSummer)
                                                            << qint64(1440);
        QTest::newRow("autumn: 23:30 after 24.5 hours") << kAutumn << at(kAutumn, 23, 30, kWinter) << qint64(1410);
        // Both passes give 2 * 60 + 15 = 135, so the number alone cannot tell which of them was
        // meant.
        QTest::newRow("autumn: first pass of 02:15") << kAutumn << at(kAutumn, 2, 15, kSummer) << qint64(135);
        QTest::newRow("autumn: second pass of 02:15") << kAutumn << at(kAutumn, 2, 15, kWinter) << qint64(135);
        QTest::newRow("plain day: seconds are dropped")
            << kPlain << QDateTime(kPlain, QTime(10, 20, 59)) << qint64(620);
        QTest::newRow("the day before is negative") << kPlain << QDateTime(kPlain.addDays(-1), QTime(23, 0))
                                                    << qint64(-60);
    }
    void readings()
    {
        QFETCH(QDate, day);
        QFETCH(QDateTime, t);
        QFETCH(qint64, minutes);
        QCOMPARE(wall_clock::minutesFromMidnight(day, t), minutes);
    }

    void timesOfReadings_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("preferredOffset");
        QTest::addColumn<QDateTime>("expected");
        // 0: no preference.
        QTest::newRow("spring: 02:15 is skipped, 03:00 follows") << kSpring << 135 << 0 << at(kSpring, 3, 0, kSummer);
        // The gap begins with 02:00 itself: 120 to 179 lead to 03:00, just as 180 does.
        QTest::newRow("spring: 02:00 is skipped too") << kSpring << 120 << 0 << at(kSpring, 3, 0, kSummer);
        QTest::newRow("spring: 01:59 is winter time") << kSpring << 119 << 0 << at(kSpring, 1, 59, kWinter);
        QTest::newRow("spring: 03:00 is summer time") << kSpring << 180 << 0 << at(kSpring, 3, 0, kSummer);
        QTest::newRow("spring: 24:00 is the next midnight") << kSpring << 1440 << 0
                                                            << at(kSpring.addDays(1), 0, 0, kSummer);
        QTest::newRow("autumn: 02:15 means its first pass") << kAutumn << 135 << 0 << at(kAutumn, 2, 15, kSummer);
        // The third value settles which of the two passes a reading means; without it the first
        // one is taken.
        QTest::newRow("autumn: the second pass when asked") << kAutumn << 135 << kWinter << at(kAutumn, 2, 15, kWinter);
        QTest::newRow("autumn: the first pass when asked") << kAutumn << 135 << kSummer << at(kAutumn, 2, 15, kSummer);
        // 01:00 comes once on this day, in summer time, so the wish for winter time has no effect
        // and is no error.
        QTest::newRow("autumn: a preference that cannot be met") << kAutumn << 60 << kWinter << at(kAutumn, 1, 0, kSummer);
        QTest::newRow("autumn: 23:30") << kAutumn << 1410 << 0 << at(kAutumn, 23, 30, kWinter);
        QTest::newRow("plain day: 01:30") << kPlain << 90 << 0 << at(kPlain, 1, 30, kWinter);
        QTest::newRow("plain day: before midnight is the day before") << kPlain << -30 << 0
                                                                      << at(kPlain.addDays(-1), 23, 30, kWinter);
    }
    void timesOfReadings()
    {
        QFETCH(QDate, day);
        QFETCH(int, minutes);
        QFETCH(int, preferredOffset);
        QFETCH(QDateTime, expected);
        // The table has no empty value for an int, so 0 stands for no preference. That works
        // because neither offset used here is 0.
        const QDateTime t = wall_clock::atMinutesFromMidnight(
            day, minutes, preferredOffset ? std::optional<int>(preferredOffset) : std::nullopt);
        QVERIFY(t.isValid());
        QCOMPARE(t, expected);
        // Comparing two QDateTime values compares moments only: 02:15 at 7200 equals 01:15 at
        // 3600. The offset is checked as well, so that the reading is right and not just the
        // moment.
        QCOMPARE(t.offsetFromUtc(), expected.offsetFromUtc());
    }

    void everyReadingOfTheDayComesBack_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("spring") << kSpring;
        QTest::newRow("autumn") << kAutumn;
        QTest::newRow("plain day") << kPlain;
    }
    void everyReadingOfTheDayComesBack()
    {
        QFETCH(QDate, day);
        // Invalid until the first minute is done, so minute 0 has nothing to be compared with.
        // Equal neighbours are allowed, since in spring the readings 120 to 180 all give 03:00.
        QDateTime previous;
        // Runs to 1440 inclusive, so the next midnight has to come back as the day's end too.
        for (int minute = 0; minute <= 1440; ++minute) {
            const QDateTime t = wall_clock::atMinutesFromMidnight(day, minute);
            const bool skipped = day == kSpring && minute >= 120 && minute < 180;
            QCOMPARE(wall_clock::minutesFromMidnight(day, t), qint64(skipped ? 180 : minute));
            // Later readings are never earlier times.
            if (previous.isValid())
                QVERIFY2(previous <= t, qPrintable(QString::number(minute)));
            previous = t;
        }
    }

    void spansNeverRunUpwards_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("bottom");
        // Spans are as tall as their readings are apart: 01:00 to 04:00 is 180 minutes in this row
        // and the next, though two hours pass in spring and four in autumn.
        QTest::newRow("spring: 01:00 to 04:00") << kSpring << at(kSpring, 1, 0, kWinter) << at(kSpring, 4, 0, kSummer)
                                                << qint64(60) << qint64(240);
        QTest::newRow("autumn: 01:00 to 04:00") << kAutumn << at(kAutumn, 1, 0, kSummer) << at(kAutumn, 4, 0, kWinter)
                                                << qint64(60) << qint64(240);
        QTest::newRow("autumn: inside the second pass") << kAutumn << at(kAutumn, 2, 15, kWinter)
                                                        << at(kAutumn, 3, 15, kWinter) << qint64(135) << qint64(195);
        // The end comes 30 minutes after the start but reads 135 against 165, which would put it
        // above. The span is expected to reach down to 180, which is 03:00, instead.
        QTest::newRow("autumn: ends in the second pass below its start")
            << kAutumn << at(kAutumn, 2, 45, kSummer) << at(kAutumn, 2, 15, kWinter) << qint64(165) << qint64(180);
        QTest::newRow("autumn: the whole first pass") << kAutumn << at(kAutumn, 2, 0, kSummer)
                                                      << at(kAutumn, 2, 0, kWinter) << qint64(120) << qint64(180);
    }
    void spansNeverRunUpwards()
    {
        QFETCH(QDate, day);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, top);
        QFETCH(qint64, bottom);
        // toLocalTime() keeps the moment, so the two passes of 02:15 arrive as local times that
        // show the same clock face but lie an hour apart.
        const wall_clock::MinuteSpan span = wall_clock::minuteSpan(day, start.toLocalTime(), end.toLocalTime());
        QCOMPARE(span.start, top);
        QCOMPARE(span.end, bottom);
    }
};

// Runs on a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TstWallClock)
#include "tst_wall_clock.moc"
