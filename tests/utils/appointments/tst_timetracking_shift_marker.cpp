/*
 * Checks the text marker that turns appointment notes into shift notes: building stored text from
 * user notes, recognising the marker, and stripping it again. Qt Test runs each slot once per row
 * of the slot with the same name plus _data, and the column names there must match the QFETCH
 * names. The last pair joins the functions, since building and stripping have to undo each other.
 */
#include "utils/appointments/timetracking_shift_marker.h"

#include <QtTest/QTest>

using namespace palvero;

class TstTimetrackingShiftMarker final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildsMarkerAndTrimmedNotes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString() << QStringLiteral("__vrk_shift__");
        QTest::newRow("blank") << QStringLiteral(" \t\n ") << QStringLiteral("__vrk_shift__");
        QTest::newRow("word") << QStringLiteral("  Kasse  ") << QStringLiteral("__vrk_shift__\nKasse");
        // Trimming touches the two ends alone: the blank after b goes, while the \r\n between the
        // lines is stored unchanged.
        QTest::newRow("two lines") << QStringLiteral("a\r\nb ") << QStringLiteral("__vrk_shift__\na\r\nb");
    }
    void buildsMarkerAndTrimmedNotes()
    {
        QFETCH(QString, notes);
        QFETCH(QString, stored);
        QCOMPARE(buildTimetrackingShiftNotes(notes), stored);
    }

    void recognisesAndStrips_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isShift");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("marker alone") << QStringLiteral("__vrk_shift__") << true << QString();
        // Whitespace before the marker does not hide it, so recognising has to skip leading blanks
        // first.
        QTest::newRow("leading space") << QStringLiteral(" \n\t__vrk_shift__\nx") << true << QStringLiteral("x");
        QTest::newRow("crlf") << QStringLiteral("__vrk_shift__\r\nFrüh") << true << QStringLiteral("Früh");
        QTest::newRow("two lf") << QStringLiteral("__vrk_shift__\n\nFrüh") << true << QStringLiteral("Früh");
        // No line break is required after the marker; whatever follows on the same line counts as
        // notes.
        QTest::newRow("same line") << QStringLiteral("__vrk_shift__abc") << true << QStringLiteral("abc");
        QTest::newRow("keeps inner lines") << QStringLiteral("__vrk_shift__\na\n\nb\n") << true
                                           << QStringLiteral("a\n\nb");
        // A marker below other text is ordinary content: not a shift, and stripping leaves it in
        // place.
        QTest::newRow("later line") << QStringLiteral("Notiz\n__vrk_shift__") << false
                                    << QStringLiteral("Notiz\n__vrk_shift__");
        QTest::newRow("plain notes trimmed") << QStringLiteral("  Kunde anrufen ") << false
                                             << QStringLiteral("Kunde anrufen");
        QTest::newRow("partial marker") << QStringLiteral("__vrk_shif") << false << QStringLiteral("__vrk_shif");
    }
    void recognisesAndStrips()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isShift);
        QFETCH(QString, stripped);
        QCOMPARE(isTimetrackingShiftNotes(stored), isShift);
        QCOMPARE(stripTimetrackingShiftNotesPrefix(stored), stripped);
    }

    void noneIsNoShift() { QVERIFY(!isTimetrackingShiftNotes(std::nullopt)); }

    void roundTripsBothWays_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::newRow("empty") << QString();
        QTest::newRow("word") << QStringLiteral(" Lager ");
        QTest::newRow("lines") << QStringLiteral("\r\na\r\n\r\nb\n");
        // Building adds a second marker here and stripping takes off one, which gives back the
        // user's own marker text.
        QTest::newRow("already marked") << QStringLiteral("__vrk_shift__\nx");
        QTest::newRow("marker inside") << QStringLiteral("x __vrk_shift__");
    }
    void roundTripsBothWays()
    {
        QFETCH(QString, notes);
        const QString built = buildTimetrackingShiftNotes(notes);
        QVERIFY(isTimetrackingShiftNotes(built));
        QCOMPARE(stripTimetrackingShiftNotesPrefix(built), notes.trimmed());

        // The other direction: strip first, then build, as when stored notes are edited and saved
        // again.
        const QString rebuilt = buildTimetrackingShiftNotes(stripTimetrackingShiftNotesPrefix(notes));
        QVERIFY(rebuilt.startsWith(QStringLiteral("__vrk_shift__")));
        QCOMPARE(stripTimetrackingShiftNotesPrefix(rebuilt), stripTimetrackingShiftNotesPrefix(notes));
        // Markers must not pile up. For "x __vrk_shift__" stripping removes nothing, so the
        // rebuilt text holds 1 + 1 = 2.
        QCOMPARE(rebuilt.count(QStringLiteral("__vrk_shift__")),
                 1 + stripTimetrackingShiftNotesPrefix(notes).count(QStringLiteral("__vrk_shift__")));
    }
};

QTEST_GUILESS_MAIN(TstTimetrackingShiftMarker)
#include "tst_timetracking_shift_marker.moc"
