/*
 * Checks the CSV, XLSX and PDF builders by reading their output back the way another program
 * would. The builders get rows and choices made by small helpers, without a backend or a dialog.
 * CSV text is compared directly, a workbook is unzipped and parsed by ReadWorkbook, and a PDF is
 * loaded by ReadPdf for its text and its drawn pixels. Several tests share the rows of
 * nightAndAnonymous(), so the expected sums in the constants and in the test functions depend on
 * them.
 */
#include "viewmodels/timetracking/timetracking_export_files.h"

#include <QtCore/QBuffer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryFile>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::timetracking;

namespace {

// Local times in March 2026. The hour must stay below 24: the end of the 5th is written as at(6,
// 0).
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

TimetrackingExportRow row(QString user, QString project, QString task, QDateTime start, QDateTime end,
                          bool billable = true, QString description = {})
{
    return TimetrackingExportRow{std::move(user), std::move(project), std::move(task), std::move(start),
                                 std::move(end), billable, std::move(description)};
}

/// An overnight booking cut at midnight and one of a user without name or project.
TimetrackingExportRows nightAndAnonymous()
{
    // The two pieces make 04:00 for one user and project, the third row adds 01:15, and the total
    // is 05:15. The user of the third row is a single blank, not an empty text, so a name of white
    // space alone must count as missing too.
    return {row("Max Muster", "Büro", "Plan", at(5, 22), at(6, 0), true, "Nacht"),
            row("Max Muster", "Büro", "Plan", at(6, 0), at(6, 2), true, "Nacht"),
            row(" ", "", "", at(6, 8), at(6, 9, 15), false, "")};
}

// Sets the two choices that most tests vary. The rest keep their defaults, under which all eight
// columns of kHeader are shown.
TimetrackingExportDialogResult choicesWith(QString grouping, bool totals)
{
    TimetrackingExportDialogResult choices;
    choices.grouping = std::move(grouping);
    choices.addTotals = totals;
    return choices;
}

// The balances that follow the entries when totals are on. 2:00 and 2:00 are added up to 04:00,
// and the same 05:15 is split three ways. Missing names are replaced by "Unbekannt" and "Ohne
// Projekt" here, unlike in the entry line kAnonymous.
const char *const kBalances = "\nSalden\n\nGesamtstunden (Benutzer x Projekt)\nBenutzer;Projekt;Stunden\n"
                              "Max Muster;Büro;04:00\nUnbekannt;Ohne Projekt;01:15\n\n"
                              "Gesamtstunden (Benutzer)\nBenutzer;Stunden\nMax Muster;04:00\nUnbekannt;01:15\n\n"
                              "Gesamtstunden (Projekt)\nProjekt;Stunden\nBüro;04:00\nOhne Projekt;01:15\n\n"
                              "Summe Gesamt;05:15\n";
const char *const kHeader = "Benutzer;Projekt;Task;Start;Ende;Dauer;Abrechenbar;Beschreibung\n";
const char *const kNightA = "Max Muster;Büro;Plan;2026-03-05 22:00;2026-03-06 00:00;02:00;ja;Nacht\n";
const char *const kNightB = "Max Muster;Büro;Plan;2026-03-06 00:00;2026-03-06 02:00;02:00;ja;Nacht\n";
// The entry line keeps the blank user and the empty project and task as they are.
const char *const kAnonymous = " ;;;2026-03-06 08:00;2026-03-06 09:15;01:15;nein;\n";

// Reads one member of the workbook's zip archive through the unzip program, which has to be
// installed. A missing program, a time-out or an unknown member gives an empty text, so the
// comparisons built on it fail instead of the test crashing.
QString unzipped(const QString &path, const QString &entry)
{
    QProcess unzip;
    // "-p" writes the member to standard output, so nothing is unpacked to disk.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    if (!unzip.waitForFinished(10'000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

/// The workbook as a reader sees it: sheet names in order, and each sheet's rows of texts. A
/// number cell reads as a date and time ("yyyy-MM-dd HH:mm") when it is one, else as hours and
/// minutes; its place is kept in `numbers`, a formula's text in `formulas`.
struct ReadWorkbook {
    // Has the same order as `rows`: sheets[i] names the sheet whose cells are in rows[i].
    QStringList sheets;
    QList<QList<QStringList>> rows;
    /// "sheet/row/column" of each number cell, counted from 0.
    QSet<QString> numbers;
    // Collected over all sheets in reading order, so the first is the topmost formula of the first
    // sheet that has one.
    QStringList formulas;

    // Dates and durations are both stored as days, so the size has to tell them apart. 46083.3333
    // is 2026-03-02 08:00, while 0.0625 is a sixteenth of a day, 90 minutes, and reads "01:30". A
    // duration would have to exceed 20000 days to be taken for a date.
    static QString numberText(double value)
    {
        if (value > 20000) {
            // Rounding to whole milliseconds removes the error of the binary fraction; a third of
            // a day would otherwise come out just short of 08:00. The remainder within a day then
            // gives the time.
            const qint64 ms = qRound64(value * 86'400'000.0);
            return QDateTime(QDate(1899, 12, 30).startOfDay().addMSecs(ms).date(),
                             QTime::fromMSecsSinceStartOfDay(int(ms % 86'400'000)))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        // The hours are not wrapped at 24, so a long sum reads as hours and not as a time of day.
        const qint64 minutes = qRound64(value * 1440);
        return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }

    // Parses just the shape of XML that the builder writes, with regular expressions. The sheet
    // names come first, because their number tells how many sheet files to read, and the shared
    // strings come before the cells that refer to them.
    explicit ReadWorkbook(const QByteArray &bytes)
    {
        QTemporaryFile file;
        file.open();
        file.write(bytes);
        // Another process opens the file by its name, so the bytes must have left this object's
        // buffer. The file is removed when the constructor ends, after everything has been read.
        file.flush();
        static const QRegularExpression sheetName(QStringLiteral("<sheet name=\"([^\"]*)\""));
        // The match iterator holds its own copy of the text, so iterating over a temporary is
        // fine. The order of the tags is the order of the sheet tabs.
        for (auto match = sheetName.globalMatch(unzipped(file.fileName(), QStringLiteral("xl/workbook.xml")));
             match.hasNext();)
            sheets << match.next().captured(1).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        // Text cells hold an index into this table, so no item may be skipped or the later indexes
        // would shift.
        QStringList strings;
        static const QRegularExpression item(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
        for (auto match = item.globalMatch(unzipped(file.fileName(), QStringLiteral("xl/sharedStrings.xml")));
             match.hasNext();)
            strings << match.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // The shortest match ends at the row's own closing tag; a greedy one would swallow the
        // rows up to the last.
        static const QRegularExpression rowTag(QStringLiteral("<row [^>]*>(.*?)</row>"));
        // Captures the attributes, the formula if there is one, and the stored value. A cell
        // without a value does not match and is passed over, so positions count the cells read,
        // not the columns: a sum row with its label in A and its sum in F reads as two texts.
        static const QRegularExpression cell(QStringLiteral("<c ([^>]*)>(?:<f>([^<]*)</f>)?<v>([^<]*)</v></c>"));
        // The sheet files are numbered from 1, while the keys in `numbers` count from 0.
        for (int i = 1; i <= sheets.size(); ++i) {
            const QString xml = unzipped(file.fileName(), QStringLiteral("xl/worksheets/sheet%1.xml").arg(i));
            QList<QStringList> sheetRows;
            for (auto r = rowTag.globalMatch(xml); r.hasNext();) {
                QStringList texts;
                const QString cells = r.next().captured(1);
                for (auto c = cell.globalMatch(cells); c.hasNext();) {
                    const auto found = c.next();
                    // The type "s" marks a shared string, whose value is the index into `strings`.
                    // An index outside the table gives an empty text.
                    if (found.captured(1).contains(QStringLiteral("t=\"s\""))) {
                        texts << strings.value(found.captured(3).toInt());
                        continue;
                    }
                    // Must come before the text is appended: the sizes are still the row and
                    // column that this cell is about to get.
                    numbers.insert(QStringLiteral("%1/%2/%3").arg(i - 1).arg(sheetRows.size()).arg(texts.size()));
                    if (!found.captured(2).isEmpty())
                        formulas << found.captured(2);
                    // For a formula this is the result stored beside it, so the test sees the sum
                    // without calculating it.
                    texts << numberText(found.captured(3).toDouble());
                }
                sheetRows << texts;
            }
            rows << sheetRows;
        }
    }
};

// Keeps a PDF open for questions about its text, the place of a text and its pixels. The file is
// declared before the document, so the document is destroyed first and its file exists for as long
// as it is in use.
struct ReadPdf {
    QTemporaryFile file;
    QPdfDocument document;

    explicit ReadPdf(const QByteArray &bytes)
    {
        file.open();
        file.write(bytes);
        // The document opens the file by name, so the bytes have to be written out before.
        file.flush();
        document.load(file.fileName());
    }
    /// The box (in points, from the page's top left) of the first `text` on the page at or after `from`.
    QRectF boxOf(int page, const QString &text, qsizetype from = 0)
    {
        const qsizetype at = document.getAllText(page).text().indexOf(text, from);
        // A text that is not on the page gives an empty box. Callers test for that before they
        // measure with it.
        if (at < 0)
            return {};
        // The index found in the page's text is also the index the selection uses, so no
        // conversion is needed.
        return document.getSelectionAtIndex(page, int(at), int(text.size())).boundingRectangle();
    }
    /// The page drawn at two pixels a point.
    QImage image(int page)
    {
        const QSizeF points = document.pagePointSize(page);
        // An A4 landscape page of about 842 by 595 points becomes an image of 1684 by 1191 pixels.
        return document.render(page, (points * kPixelsPerPoint).toSize());
    }
    // Both the drawing and the measuring use this factor. Half a point is the finest step that can
    // be told apart.
    static constexpr double kPixelsPerPoint = 2;

    /// The page's text without any white space: the reader breaks some bold runs into lines.
    QString text(int page)
    {
        // Expected texts must be written without blanks as well: "von 2026-03-01 bis" is searched
        // as "von2026-03-01bis".
        QString text = document.getAllText(page).text();
        text.removeIf([](QChar c) { return c.isSpace(); });
        return text;
    }
};

/// The renderer leaves the page's paper transparent.
bool isDark(QRgb pixel)
{
    // A fully transparent pixel can have zero in all three colours and would pass as black, so the
    // opacity is tested too. The limit of 100 also takes in the softened edges of black strokes.
    return qAlpha(pixel) > 200 && qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

/// A line drawn across the page: its top and its thickness, in points.
struct PdfLine {
    double top = 0;
    double thickness = 0;
};

/// The lines drawn across at least `share` of the span from `left` to `right` (in points).
QList<PdfLine> horizontalLines(const QImage &image, double left, double right, double share)
{
    // Goes down the image row by row and joins neighbouring rows that are dark enough into one
    // line. The result is therefore ordered from top to bottom, which the lookups in the gap test
    // rely on.
    const double scale = ReadPdf::kPixelsPerPoint;
    QList<PdfLine> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = int(left * scale); x < int(right * scale); ++x)
            dark += isDark(image.pixel(x, y)) ? 1 : 0;
        // For the span from 58.69 to 783.20 points and a share of 0.9, at least 1305 of about 1449
        // pixels must be dark. Letters in a text line leave far too many gaps to reach that.
        const bool line = dark >= share * (right - left) * scale;
        // The line starts with no thickness; the statement below adds half a point for this pixel
        // row and for each one that continues it. Three rows make 1.5 points.
        if (line && !inLine)
            lines.append({y / scale, 0});
        if (line)
            lines.last().thickness += 1 / scale;
        inLine = line;
    }
    return lines;
}

} // namespace

// There is no fixture: each function builds its own rows and choices, so the tests can run in any
// order.
class TestTimetrackingExportFiles final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvFile_data()
    {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QString>("expected");
        // Without grouping there are no sums in between. One blank line and the grand total follow
        // the entries, then the balances. The constants join a QString, which decodes them as
        // UTF-8.
        QTest::newRow("no grouping, totals") << "Keine" << true
                                             << QString::fromUtf8(kHeader) + kNightA + kNightB + kAnonymous +
                                                    "\nSumme Gesamt;;;;;05:15;;\n" + kBalances;
        // Each day ends in its sum and a blank line. The 5th has 02:00, the 6th has 02:00 and
        // 01:15, that is 03:15. The grand total needs no blank line of its own here, because the
        // last group has already left one.
        QTest::newRow("by day, totals") << "Tag" << true
                                        << QString::fromUtf8(kHeader) + kNightA + "Summe 2026-03-05;;;;;02:00;;\n\n" +
                                               kNightB + kAnonymous + "Summe 2026-03-06;;;;;03:15;;\n\n" +
                                               "Summe Gesamt;;;;;05:15;;\n" + kBalances;
        // With totals off the grouping adds nothing to the file, not even blank lines between the
        // days.
        QTest::newRow("by day, no totals") << "Tag" << false
                                           << QString::fromUtf8(kHeader) + kNightA + kNightB + kAnonymous;
    }
    void csvFile()
    {
        QFETCH(QString, grouping);
        QFETCH(bool, totals);
        QFETCH(QString, expected);
        QCOMPARE(buildExportCsv(nightAndAnonymous(), choicesWith(grouping, totals), QStringLiteral(";")), expected);
    }

    // With the user column hidden, the sum label has to move to whichever column comes first, and
    // the number of separators before the duration drops from five to four.
    void csvTotalLabelStandsInTheFirstColumnLeft()
    {
        TimetrackingExportDialogResult choices = choicesWith(QStringLiteral("Projekt"), true);
        choices.showUser = false;
        TimetrackingExportRows rows = nightAndAnonymous();
        // A vacation day has no length, but its project still forms a group and a balance of its
        // own.
        rows.append(row("Max Muster", "Abwesenheit", "Urlaub", at(9, 0), at(9, 0), false, "Urlaub"));
        const QStringList lines = buildExportCsv(rows, choices, QStringLiteral(";")).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Projekt;Task;Start;Ende;Dauer;Abrechenbar;Beschreibung"));
        // The label lies under "Projekt"; an empty project name groups under the empty key.
        QCOMPARE(lines.mid(1, 3), (QStringList{";;2026-03-06 08:00;2026-03-06 09:15;01:15;nein;",
                                               "Summe ;;;;01:15;;", ""}));
        // A group whose hours are zero is written and not skipped.
        QVERIFY(lines.contains(QStringLiteral("Summe Abwesenheit;;;;00:00;;")));
        QVERIFY(lines.contains(QStringLiteral("Summe Büro;;;;04:00;;")));
        // The balances name the user although the column is hidden in the entries; the choice
        // concerns the entry table alone.
        QVERIFY(lines.contains(QStringLiteral("Max Muster;Abwesenheit;00:00")));
        QVERIFY(lines.contains(QStringLiteral("Abwesenheit;00:00")));
        QVERIFY(lines.contains(QStringLiteral("Unbekannt;Ohne Projekt;01:15")));
    }

    // A field is put in quotes when it holds the separator, a quote or a line break. A text that a
    // spreadsheet would take for a formula gets an apostrophe in front.
    void csvField_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("separator") << ";" << "a;b" << "\"a;b\"";
        // Quotes inside the text are doubled and the whole is enclosed, so a reader can tell them
        // from the closing one.
        QTest::newRow("quote") << ";" << "sagt \"hallo\"" << "\"sagt \"\"hallo\"\"\"";
        QTest::newRow("line feed") << ";" << "zwei\nZeilen" << "\"zwei\nZeilen\"";
        QTest::newRow("carriage return") << ";" << "a\rb" << "\"a\rb\"";
        QTest::newRow("tab under tab") << "\t" << "a\tb" << "\"a\tb\"";
        // Whether a comma needs quotes depends on the separator in use, as the next row shows.
        QTest::newRow("comma under semicolon") << ";" << "a,b" << "a,b";
        QTest::newRow("comma under comma") << "," << "a,b" << "\"a,b\"";
        // Both rules meet: the apostrophe is put in front first, then the quotes in the text force
        // the enclosing ones, so the apostrophe stands inside them.
        QTest::newRow("formula =") << ";" << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        // A phone number begins like a formula and is treated as one; the rule looks at the first
        // character alone.
        QTest::newRow("formula +") << ";" << "+49 170" << "'+49 170";
        QTest::newRow("formula -") << ";" << "-1+2" << "'-1+2";
        QTest::newRow("formula @") << ";" << "@SUM(A1)" << "'@SUM(A1)";
        // A leading tab gets the apostrophe but no quotes, since the separator is a semicolon
        // here.
        QTest::newRow("leading tab") << ";" << "\tx" << "'\tx";
        // A carriage return needs both: the apostrophe because it comes first, the quotes because
        // it breaks the line.
        QTest::newRow("leading carriage return") << ";" << "\rx" << "\"'\rx\"";
        QTest::newRow("inner equals") << ";" << "a=b" << "a=b";
    }
    void csvField()
    {
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QFETCH(QString, written);
        TimetrackingExportDialogResult choices = choicesWith(QStringLiteral("Keine"), false);
        // The same text goes into user, project, task and description, so all four text columns
        // have to follow the rules.
        const QString csv =
            buildExportCsv({row(text, text, text, at(2, 8), at(2, 9), true, text)}, choices, separator);
        // The columns between task and description never need quotes with these separators, so
        // they are joined as they are.
        const QString times = QStringList{"2026-03-02 08:00", "2026-03-02 09:00", "01:00", "ja"}.join(separator);
        const QString expected = QStringList{written, written, written, times, written}.join(separator);
        QCOMPARE(csv.section(QLatin1Char('\n'), 0, 0), exportHeaders(choices).join(separator));
        // Compared as one text from the first line feed on. Splitting into lines would break the
        // rows whose field contains a line feed itself.
        QCOMPARE(csv.mid(csv.indexOf(QLatin1Char('\n')) + 1), expected + QLatin1Char('\n'));
    }

    // A sheet name may have at most 31 characters, must not contain certain characters and must
    // not begin or end with an apostrophe.
    void xlsxSheetName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        // Each forbidden character becomes one underscore, so the length does not change and the
        // blanks around it stay.
        QTest::newRow("slash and colon") << "Umbau Praxis Weber / 2. OG: Süd" << "Umbau Praxis Weber _ 2. OG_ Süd";
        QTest::newRow("all forbidden") << "a\\b[c]d*e?f" << "a_b_c_d_e_f";
        QTest::newRow("40 characters") << "Sanierung Altbau Hauptstraße 12 Bauabschnitt" << "Sanierung Altbau Hauptstraße 12";
        QTest::newRow("apostrophes at the ends") << "'Zitat'" << "_Zitat_";
        // The apostrophe is the 31st character and becomes the last one through the cut, so the
        // ends have to be examined after cutting and not before.
        QTest::newRow("apostrophe after the cut") << "Sanierung Altbau Hauptstraße 1's Rest" << "Sanierung Altbau Hauptstraße 1_";
        // Thirty letters and a pair make 32 code units. A cut at 31 would keep half of the pair,
        // which is not a valid character, so the pair is dropped whole and 30 remain.
        QTest::newRow("surrogate pair at the cut")
            << QString(30, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8F\x97") << QString(30, QLatin1Char('x'));
    }
    void xlsxSheetName()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(timetracking::xlsxSheetName(key), name);
    }

    // The row counts include headers, sums and blank rows. A project's block is a header and its
    // entries, plus a sum row when totals are on.
    void xlsxWorkbook_data()
    {
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<bool>("perProject");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QList<int>>("rowsPerSheet");
        // Both names turn into the same sheet name and share the sheet: two blocks of header,
        // entry and sum make 6 rows. The balances of one user with two projects take 17.
        QTest::newRow("slash and colon share a sheet")
            << QStringList{"Umbau Praxis Weber / 2. OG", "Umbau Praxis Weber : 2. OG"} << true << true
            << QStringList{"Umbau Praxis Weber _ 2. OG", "Salden"} << QList<int>{6, 17};
        // Sheet names must differ in more than case, so "BÜRO" joins the sheet of "Büro", whose
        // spelling came first: two blocks of two rows. The empty project gets a sheet named "Ohne
        // Projekt".
        QTest::newRow("case only differs") << QStringList{"Büro", "BÜRO", ""} << true << false
                                           << QStringList{"Büro", "Ohne Projekt"} << QList<int>{4, 2};
        QTest::newRow("40 characters cut to 31")
            << QStringList{"Sanierung Altbau Hauptstraße 12 Bauabschnitt"} << true << false
            << QStringList{"Sanierung Altbau Hauptstraße 12"} << QList<int>{2};
        // A project called "salden" already occupies the name of the balance sheet. The balances
        // go below its block: 3 rows and 17 make 20.
        QTest::newRow("Salden appended to the project sheet")
            << QStringList{"Büro", "salden"} << true << true << QStringList{"Büro", "salden"} << QList<int>{3, 20};
        // Without a sheet per project both entries stand under a single header.
        QTest::newRow("one sheet") << QStringList{"Büro", "Lager"} << false << false << QStringList{"Timetracking"}
                                   << QList<int>{3};
    }
    void xlsxWorkbook()
    {
        QFETCH(QStringList, projects);
        QFETCH(bool, perProject);
        QFETCH(bool, totals);
        QFETCH(QStringList, sheets);
        QFETCH(QList<int>, rowsPerSheet);
        TimetrackingExportRows rows;
        // One entry of 01:30 per project, each on the next day from March 2 on, so every project
        // contributes exactly one row.
        for (int i = 0; i < projects.size(); ++i)
            rows.append(row("Max Muster", projects[i], "Plan", at(2 + i, 8), at(2 + i, 9, 30)));
        TimetrackingExportDialogResult choices = choicesWith(QStringLiteral("Keine"), totals);
        choices.sheetPerProject = perProject;
        const ReadWorkbook book(buildExportXlsx(rows, choices));
        // Comes before the rows are indexed: a failed comparison leaves the function, and a match
        // guarantees that there is a list of rows for each expected sheet.
        QCOMPARE(book.sheets, sheets);
        for (int i = 0; i < sheets.size(); ++i)
            QCOMPARE(book.rows[i].size(), rowsPerSheet[i]);
        const QStringList header = exportHeaders(choices);
        QCOMPARE(book.rows[0][0], header);
        // The empty description is a text cell of its own.
        QCOMPARE(book.rows[0][1], (QStringList{"Max Muster", projects[0], "Plan", "2026-03-02 08:00",
                                               "2026-03-02 09:30", "01:30", "ja", ""}));
        // Start, end and duration are numbers a spreadsheet sums; the names stay texts.
        for (const char *cell : {"0/1/3", "0/1/4", "0/1/5"})
            QVERIFY2(book.numbers.contains(QLatin1String(cell)), cell);
        QVERIFY(!book.numbers.contains(QStringLiteral("0/1/0")));
        // With totals each sheet's rows end in their sum.
        if (totals) {
            // The cells between the label and the sum carry no value and are not read, so the row
            // has two texts.
            QCOMPARE(book.rows[0][2], (QStringList{"Summe", "01:30"}));
            // F is the sixth column, the duration. Row 1 is the header and the block has one
            // entry, so the sum covers row 2 alone.
            QCOMPARE(book.formulas.first(), QStringLiteral("SUM(F2:F2)"));
        } else {
            QVERIFY(book.formulas.isEmpty());
        }
    }

    // Checks the balances as whole rows. Blank rows are read as one empty text, and the two sheets
    // before show that grouping by day does not change the division by project.
    void xlsxBalanceSheet()
    {
        const ReadWorkbook book(buildExportXlsx(nightAndAnonymous(), choicesWith(QStringLiteral("Tag"), true)));
        QCOMPARE(book.sheets, (QStringList{"Büro", "Ohne Projekt", "Salden"}));
        const QList<QStringList> expected{{"Salden"},
                                          {""},
                                          {"Gesamtstunden (Benutzer x Projekt)"},
                                          {"Benutzer", "Projekt", "Stunden"},
                                          {"Max Muster", "Büro", "04:00"},
                                          {"Unbekannt", "Ohne Projekt", "01:15"},
                                          {""},
                                          {"Gesamtstunden (Benutzer)"},
                                          {"Benutzer", "Stunden"},
                                          {"Max Muster", "04:00"},
                                          {"Unbekannt", "01:15"},
                                          {""},
                                          {"Gesamtstunden (Projekt)"},
                                          {"Projekt", "Stunden"},
                                          {"Büro", "04:00"},
                                          {"Ohne Projekt", "01:15"},
                                          {""},
                                          {"Summe Gesamt", "05:15"}};
        QCOMPARE(book.rows[2], expected);
        // The keys name the third sheet: row 17, cell 1 is the grand total, and row 4, cell 2 the
        // 04:00 of the first balance. Both must be numbers and not texts that look like hours.
        QVERIFY(book.numbers.contains(QStringLiteral("2/17/1")) && book.numbers.contains(QStringLiteral("2/4/2")));
        // Both night pieces end up on this sheet, so its last row sums 02:00 and 02:00.
        QCOMPARE(book.rows[0].last(), (QStringList{"Summe", "04:00"}));
        // The nameless user's empty project and task are text cells in their own columns.
        QCOMPARE(book.rows[1][1], (QStringList{" ", "", "", "2026-03-06 08:00", "2026-03-06 09:15", "01:15", "nein", ""}));
    }

    // Enough entries to fill several pages, so that page breaks, the repeated table header and the
    // closing total can be seen.
    void pdfPagesAndHeaders()
    {
        TimetrackingExportRows rows;
        // 240 entries of one hour make the total of 240:00. The remainder of 28 keeps the days
        // between 1 and 28, so each date is valid in March.
        for (int i = 0; i < 240; ++i)
            rows.append(row("Max Muster", "Büro", "Plan", at(1 + i % 28, 8), at(1 + i % 28, 9), true,
                            QStringLiteral("Eintrag %1").arg(i)));
        const QByteArray bytes = buildExportPdf(rows, choicesWith(QStringLiteral("Tag"), true), QDate(2026, 3, 1),
                                                QDate(2026, 3, 31));
        ReadPdf pdf(bytes);
        // An unreadable file would have no pages, and the checks below would fail for a less
        // obvious reason.
        QCOMPARE(pdf.document.status(), QPdfDocument::Status::Ready);
        QVERIFY2(pdf.document.pageCount() > 2, qPrintable(QString::number(pdf.document.pageCount())));
        // A4 landscape is 297 by 210 millimetres, or 841.9 by 595.3 points. A point of tolerance
        // allows for rounding.
        const QSizeF size = pdf.document.pagePointSize(0);
        QVERIFY(qAbs(size.width() - 841.9) < 1 && qAbs(size.height() - 595.3) < 1);
        QVERIFY2(pdf.text(0).contains(QStringLiteral("ZeiterfassungExport")), qPrintable(pdf.text(0).left(300)));
        QVERIFY(pdf.text(0).contains(QStringLiteral("von2026-03-01bis2026-03-31")));
        // Counts the pages with entries. Pages holding balances alone are passed over, because
        // they do not carry the entry table's header.
        int entryPages = 0;
        for (int page = 0; page < pdf.document.pageCount(); ++page) {
            const QString text = pdf.text(page);
            if (!text.contains(QStringLiteral("Eintrag")))
                continue;
            ++entryPages;
            for (const char *column : {"Benutzer", "Projekt", "Task", "Start", "Ende", "Dauer", "Abrechenbar", "Beschreibung"})
                QVERIFY2(text.contains(QLatin1String(column)), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(column)));
        }
        // With a single such page the loop would not have shown that the header is repeated.
        QVERIFY(entryPages >= 2);
        // Where the balances begin depends on the page breaks, so their title is searched over all
        // pages.
        QString all;
        for (int page = 0; page < pdf.document.pageCount(); ++page)
            all += pdf.text(page);
        QVERIFY(all.contains(QStringLiteral("Salden")));
        // The grand total closes the document. Its hours run past 24 without turning into days.
        const QString last = pdf.text(pdf.document.pageCount() - 1);
        QVERIFY2(last.contains(QStringLiteral("SummeGesamt:240:00")), qPrintable(last));
    }

    // The gaps beside the tables are where the layout puts them, each table spans the printed
    // width with all four of its border lines on the page, and emoji keep their colours.
    void pdfGapsBordersAndEmoji()
    {
        TimetrackingExportRows rows = nightAndAnonymous();
        rows[0].description = QString::fromUtf8("Nacht \xF0\x9F\x99\x82 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
        ReadPdf pdf(buildExportPdf(rows, choicesWith(QStringLiteral("Tag"), true), QDate(2026, 3, 5), QDate(2026, 3, 6)));
        // All measurements below look at page 0, so everything has to fit on it.
        QCOMPARE(pdf.document.pageCount(), 1);
        const QImage image = pdf.image(0);
        // 2 cm margins on A4 landscape.
        const double left = 56.69;
        // Two centimetres are 56.69 points, so the printed area reaches from 56.69 to 785.20.
        const double right = 841.89 - 56.69;
        // A table's top and bottom lines and the lines between its rows run across it.
        const QList<PdfLine> lines = horizontalLines(image, left + 2, right - 2, 0.9);
        QVERIFY(lines.size() >= 9);
        // Each a point thick.
        for (const PdfLine &line : lines)
            QVERIFY2(line.thickness <= 1.5, qPrintable(QString::number(line.thickness)));
        // Gives the top edge of the first line below `y`. Without one it returns -1, which makes
        // the measured gap negative and fails the check.
        const auto firstLineBelow = [&](double y) {
            const auto found = std::find_if(lines.cbegin(), lines.cend(), [&](const PdfLine &l) { return l.top > y; });
            return found == lines.cend() ? -1.0 : found->top;
        };
        // Gives the bottom edge of the nearest line above `y`. The lines are ordered downwards, so
        // the last one that qualifies wins. A result of -1 makes the gap far too large, so a
        // missing line fails here as well.
        const auto lastLineAbove = [&](double y) {
            double last = -1;
            for (const PdfLine &line : lines)
                last = line.top < y ? line.top + line.thickness : last;
            return last;
        };
        // Each gap from the bottom of one thing to the top of the next, with the least and the
        // most it may measure: a text's box lies inside its line (a capital's top below the
        // line's top, the baseline above its bottom).
        const QRectF range = pdf.boxOf(0, QStringLiteral("von 2026"));
        const QRectF salden = pdf.boxOf(0, QStringLiteral("Salden"));
        // The two headings begin alike, so the search text has to reach the "x" or the closing
        // bracket to find the right one.
        const QRectF byUserProject = pdf.boxOf(0, QStringLiteral("Gesamtstunden (Benutzer x"));
        const QRectF byUser = pdf.boxOf(0, QStringLiteral("Gesamtstunden (Benutzer)"));
        const QRectF total = pdf.boxOf(0, QStringLiteral("Summe Gesamt: 05:15"));
        // An empty box would sit at zero and give meaningless distances, so a missing text is
        // reported here first.
        QVERIFY(!range.isEmpty() && !salden.isEmpty() && !byUserProject.isEmpty() && !byUser.isEmpty() && !total.isEmpty());
        // The first line under the date range is the top border of the entry table, and the one
        // under the heading that of the first balance table. Both serve the gaps and the side
        // borders below.
        const double entriesTop = firstLineBelow(range.bottom());
        const double userProjectTop = firstLineBelow(byUserProject.bottom());
        // The upper limits lie 3.5 to 4.5 points above the intended gap, which is the room a
        // text's box leaves free in its line.
        const struct {
            const char *what;
            double from, to, least, most;
        } gaps[] = {
            {"12 pt above the entries", range.bottom(), entriesTop, 12, 15.5},
            {"14 pt below the entries", lastLineAbove(salden.top()), salden.top(), 14, 18},
            {"4 pt above a balance table", byUserProject.bottom(), userProjectTop, 4, 7.5},
            {"10 pt below a balance table", lastLineAbove(byUser.top()), byUser.top(), 10, 13.5},
            {"10 pt above the total", lastLineAbove(total.top()), total.top(), 10, 14.5},
        };
        for (const auto &gap : gaps) {
            const double measured = gap.to - gap.from;
            QVERIFY2(measured > gap.least && measured < gap.most,
                     qPrintable(QStringLiteral("%1: %2 pt").arg(QLatin1String(gap.what)).arg(measured)));
        }
        // The right-aligned total ends at the printed area's right edge.
        QVERIFY2(qAbs(total.right() - right) < 1.5, qPrintable(QString::number(total.right())));

        // Both side lines of every table lie on the page, at the printed area's edges.
        const double scale = ReadPdf::kPixelsPerPoint;
        // Takes one pixel row four points below each table's top border, inside the first table
        // row and clear of the horizontal lines.
        for (double top : {entriesTop, userProjectTop}) {
            const int y = int((top + 4) * scale);
            // Stays -1 if no dark pixel is found; the comparison with the margins then fails.
            int first = -1;
            int last = -1;
            for (int x = 0; x < image.width(); ++x) {
                if (isDark(image.pixel(x, y))) {
                    // The first dark pixel from the left is the left border, the last one the
                    // right border; whatever text lies between has no influence.
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            // Divided by the scale, the pixel column is back in points and can be compared with
            // the margin.
            QVERIFY2(qAbs(first / scale - left) < 1.5, qPrintable(QString::number(first / scale)));
            QVERIFY2(qAbs(last / scale - right) < 1.5, qPrintable(QString::number(last / scale)));
        }

        // The emoji are drawn in colour; without them the page holds black, white and grey only.
        int coloured = 0;
        // Black, white and grey have no saturation whatever their brightness, so a pixel above 120
        // of 255 must come from a coloured glyph.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                coloured += QColor(image.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
        }
        // More than a handful of pixels is asked for, so that a stray one does not count as an
        // emoji.
        QVERIFY2(coloured > 20, qPrintable(QString::number(coloured)));
        // The words beside the emoji must still be readable as text.
        QVERIFY(pdf.text(0).contains(QStringLiteral("Nacht")));
    }

    // With totals on, each group ends in its sum line, as in the CSV file: the night's two
    // pieces count toward their own days (2 h on the 5th; 2 h and 1:15 on the 6th).
    void pdfGroupSums_data()
    {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // 03:15 occurs in these rows just as the sum of the 6th, so finding it proves that the
        // group was added up.
        QTest::newRow("by day") << "Tag" << true << QStringList{"Summe2026-03-05", "Summe2026-03-06", "03:15"}
                                << QStringList{};
        QTest::newRow("by user") << "User" << true << QStringList{"SummeMaxMuster"} << QStringList{"Summe2026"};
        // The grand total remains without grouping, while the sums of single days must not appear.
        QTest::newRow("no grouping") << "Keine" << true << QStringList{"SummeGesamt"} << QStringList{"Summe2026", "03:15"};
        // "Summe" must be missing altogether, which rules out the grand total as well as the group
        // sums.
        QTest::newRow("totals off") << "Tag" << false << QStringList{} << QStringList{"Summe", "03:15"};
    }
    void pdfGroupSums()
    {
        QFETCH(QString, grouping);
        QFETCH(bool, totals);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The three rows and their balances are looked for on the first page alone.
        ReadPdf pdf(buildExportPdf(nightAndAnonymous(), choicesWith(grouping, totals), QDate(2026, 3, 5), QDate(2026, 3, 6)));
        const QString text = pdf.text(0);
        for (const QString &part : std::as_const(present))
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in ") + text));
        for (const QString &part : std::as_const(absent))
            QVERIFY2(!text.contains(part), qPrintable(part + QStringLiteral(" in ") + text));
    }

    // Switches off all that can be hidden. The page must still have its title, its date range and
    // the four fixed columns.
    void pdfWithoutOptionalColumnsOrTotals()
    {
        TimetrackingExportDialogResult choices = choicesWith(QStringLiteral("Keine"), false);
        choices.showUser = choices.showProject = choices.showTask = false;
        // The description column is left out when neither descriptions nor notes are wanted, so
        // both are turned off.
        choices.includeDescriptions = choices.includeNotes = false;
        const QByteArray bytes = buildExportPdf(nightAndAnonymous(), choices, QDate(2026, 3, 6), QDate(2026, 3, 6));
        ReadPdf pdf(bytes);
        QCOMPARE(pdf.document.pageCount(), 1);
        const QString text = pdf.text(0);
        QVERIFY(text.contains(QStringLiteral("ZeiterfassungExport")));
        QVERIFY(text.contains(QStringLiteral("von2026-03-06bis2026-03-06")));
        for (const char *column : {"Start", "Ende", "Dauer", "Abrechenbar"})
            QVERIFY(text.contains(QLatin1String(column)));
        // "Nacht" is the text of a description and "Salden" the title of the balances; their
        // absence shows that the content is gone and not just the column heads.
        for (const char *absent : {"Benutzer", "Projekt", "Beschreibung", "Salden", "Nacht"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
    }
};

// Creates the application object before the tests run; drawing and rendering text needs it. The
// generated meta object code follows below, because the class is declared in this source file.
QTEST_MAIN(TestTimetrackingExportFiles)
#include "tst_timetracking_export_files.moc"
