/*
 * Checks the state behind the report pages end to end: how amounts and dates become text, which
 * query goes out, and what a reply, a failure or a missing company leaves on the page. A test
 * registers replies at the fake backend, drives a ReportPageState with reload() or pick(), waits
 * for the task, then compares rows, totals, error and recorded queries. Replies have to be
 * registered before the load that uses them. The helpers build bodies and expected texts from
 * reportParams(), so one test body can run for several report kinds. Fixture and page are made
 * anew for each data row, so no state passes from one row to the next.
 */
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/reports/report_table_model.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "viewmodels/accounting/reports/report_page_state.h"
#include "viewmodels/accounting/reports/report_values.h"

#include <QtTest/QAbstractItemModelTester>

#include <cmath>
#include <limits>

using namespace palvero;
using namespace palvero::test;
using Slot = ReportPageState::DateSlot;

// QTest keeps column values in QVariant, so addColumn() and QFETCH need these types declared as
// metatypes.
Q_DECLARE_METATYPE(ReportKind)
Q_DECLARE_METATYPE(palvero::ReportPageState::DateSlot)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Drives addKindRows() and the table of replies; a kind left out here gets no rows from either of
// them.
const QList<ReportKind> kAllReports{ReportKind::trialBalance,    ReportKind::generalLedger, ReportKind::profitLoss,
                                    ReportKind::balanceSheet,    ReportKind::cashFlow,      ReportKind::agedReceivables,
                                    ReportKind::ecSalesList,     ReportKind::intrastat};

// Used both to register replies and to pick out recorded requests, so the two sides agree on the
// path.
QByteArray pathOf(ReportKind kind)
{
    return "/api/" + reportPath(kind).toUtf8();
}

// Tells the pages with a from and a to date from those with a single reference date; tests take
// the slot and the expected query from it.
bool isRange(ReportKind kind)
{
    return reportParams(kind).dates == ReportParams::Dates::range;
}

/// A reply body with the rows (and totals) where the page looks for them.
Json wrapped(ReportKind kind, Json rows, Json totals = nullptr)
{
    // A kind with a list key gets its rows directly under that key and the totals are dropped, as
    // in {"lines": [...]} for the ledger. The others nest both, as in {"profit_loss": {"rows":
    // [...], "totals": {...}}}. Null totals leave the key out altogether, which is how a reply
    // without totals is made.
    const ReportParams params = reportParams(kind);
    if (!params.listKey.isEmpty())
        return {{params.listKey.toStdString(), std::move(rows)}};
    Json report = {{"rows", std::move(rows)}};
    if (!totals.is_null())
        report["totals"] = std::move(totals);
    return {{params.reportKey.toStdString(), std::move(report)}};
}

/// A row with a text in each text field.
Json textRow(ReportKind kind, const char *text)
{
    // Starts as an object and not as null, so the result counts as a row even if no text key were
    // added; null entries in a list are skipped.
    Json row = Json::object();
    for (const QString &key : reportParams(kind).textKeys)
        row[key.toStdString()] = text;
    return row;
}

// Puts the same amount under each total's key, so the expected chips are one text repeated:
// totalsOf(kind, 5) shows as "5.00" throughout.
Json totalsOf(ReportKind kind, double value)
{
    Json totals = Json::object();
    for (const ReportTotal &total : reportParams(kind).totals)
        totals[total.key.toStdString()] = value;
    return totals;
}

// Reads the totals in the order of params().totals, the order that expected lists must follow. A
// kind without totals gives an empty list, which equals repeated(0, ...).
QStringList totalTexts(const ReportPageState &state)
{
    QStringList texts;
    for (int index = 0; index < state.params().totals.size(); ++index)
        texts.append(state.totalText(index));
    return texts;
}

QStringList repeated(qsizetype count, const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < count; ++i)
        out.append(text);
    return out;
}

// Stands in for the date dialog: notes the day it was opened on, then answers at once. The
// arguments are copied into the coroutine's frame, whereas a coroutine lambda's captures would
// stay in the closure and could be gone before the body ends. An empty answer means that no day
// was chosen.
QCoro::Task<std::optional<QDate>> answerDate(QList<QDate> *asked, std::optional<QDate> answer, QDate initial)
{
    asked->append(initial);
    co_return answer;
}

// The list behind asked is held by pointer and must outlive the picking; the tests keep it as a
// local and wait for the task before they leave.
ReportDatePicker picker(QList<QDate> *asked, std::optional<QDate> answer)
{
    return [asked, answer](QDate initial) { return answerDate(asked, answer, initial); };
}

} // namespace

// Owns one fixture and at most one page per data row. Tests reach the page through state(), which
// builds it on first use, and the server side through backend().
class TestReportPagesState final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Works on the session, API and clock of _fixture, so it is declared after it and is destroyed
    // first.
    std::unique_ptr<ReportPageState> _state;

    FakeBackend &backend() { return _fixture->backend(); }
    ReportPageState &state(ReportKind kind)
    {
        // Built on the first call; later calls return the same page whatever kind they pass, so a
        // test stays with one kind.
        if (!_state) {
            EngineContext &context = *_fixture->engine.context;
            // The localizations are fetched through the callback and not stored, so a language
            // change reaches a page that already exists. The captured context belongs to the
            // fixture's engine.
            RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
            _state = std::make_unique<ReportPageState>(_fixture->session(), context.api(), context.clock(), language,
                                                       reportParams(kind));
        }
        return *_state;
    }
    // Runs the event loop until the task is done. QVERIFY returns from this helper alone: a failed
    // wait is recorded, but the calling test carries on with its next line.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Gives the queries in the order they were recorded. Requests to other paths are left out, so
    // they can't upset an exact comparison of the list.
    QList<QByteArray> queriesOf(ReportKind kind)
    {
        QList<QByteArray> queries;
        for (const RecordedRequest &request : backend().requests()) {
            if (request.path() == pathOf(kind))
                queries.append(request.query());
        }
        return queries;
    }
    // Names each data row after the report, so a failure shows which kind it belongs to.
    void addKindRows()
    {
        QTest::addColumn<ReportKind>("kind");
        for (ReportKind kind : kAllReports)
            QTest::newRow(qPrintable(reportParams(kind).name)) << kind;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not just once per test function. The locale is
    // fixed to German because the expected headers, chips and the missing-company error are German
    // texts.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
    }
    void cleanup()
    {
        // The page goes first because it still refers to objects of the fixture.
        _state.reset();
        _fixture.reset();
    }

    // ---- values

    void datesPadTheYearToFourDigits_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QDate(2024, 3, 5) << "2024-03-05";
        // Four digits are a minimum, not a fixed width: 999 becomes "0999", while 12345 in the
        // next row keeps its five digits.
        QTest::newRow("three-digit year") << QDate(999, 12, 31) << "0999-12-31";
        QTest::newRow("five-digit year") << QDate(12345, 1, 2) << "12345-01-02";
    }
    void datesPadTheYearToFourDigits()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(reportDateText(date), text);
    }

    // Numbers pass as they are; texts are trimmed and must then be a number with a decimal point.
    // Anything else reads as none, which a cell or total later shows as zero.
    void asDoubleReadsNumbersAndNumberTexts_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("read"); // the value's text, "none" for none
        QTest::newRow("blanks around") << Json(" 12.5 ") << "12.5";
        // A comma is neither a decimal sign nor a place to stop reading: the result is none, not
        // 12.
        QTest::newRow("decimal comma") << Json("12,50") << "none";
        QTest::newRow("NaN") << Json("NaN") << "nan";
        QTest::newRow("Infinity") << Json("Infinity") << "inf";
        QTest::newRow("minus Infinity") << Json("-Infinity") << "-inf";
        QTest::newRow("exponent") << Json("1e3") << "1000";
        QTest::newRow("leading point, sign") << Json("+.5") << "0.5";
        QTest::newRow("whole number") << Json(7) << "7";
        QTest::newRow("real number") << Json(-2.25) << "-2.25";
        QTest::newRow("null") << Json(nullptr) << "none";
        // A boolean is not taken for 1 or 0.
        QTest::newRow("boolean") << Json(true) << "none";
        QTest::newRow("empty") << Json("") << "none";
        QTest::newRow("word") << Json("twelve") << "none";
        QTest::newRow("list") << Json::array({1}) << "none";
        // Too large for a double, whose limit is near 1.8e308, so it reads as infinity and not as
        // none.
        QTest::newRow("beyond double") << Json("1e400") << "inf";
    }
    void asDoubleReadsNumbersAndNumberTexts()
    {
        QFETCH(Json, value);
        QFETCH(QString, read);
        const std::optional<double> got = reports::asDouble(value);
        QString text = QStringLiteral("none");
        // NaN is unequal even to itself, so the test compares texts instead of doubles. Seventeen
        // digits identify a double exactly, so a value that is slightly off would show.
        if (got)
            text = std::isnan(*got) ? QStringLiteral("nan")
                   : std::isinf(*got) ? QString::fromLatin1(*got < 0 ? "-inf" : "inf")
                                      : QString::number(*got, 'g', 17);
        QCOMPARE(text, read);
    }

    // Numbers and texts follow different rules here: a JSON number loses its fraction, while a
    // text with a decimal point is refused outright.
    void asIntCutsTowardZeroAndReadsWholeTexts_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<std::optional<qint64>>("read");
        QTest::newRow("fraction cut") << Json(7.9) << std::optional<qint64>(7);
        QTest::newRow("negative fraction cut") << Json(-7.9) << std::optional<qint64>(-7);
        // Hexadecimal digits count after 0x: 1 * 16 + 15 = 31. The prefix without digits, further
        // down, reads as none.
        QTest::newRow("hex text") << Json("0x1F") << std::optional<qint64>(31);
        // None as a text, although the JSON number 3.0 reads as 3; the EC sales rows further down
        // show that other case.
        QTest::newRow("decimal point text") << Json("3.0") << std::optional<qint64>();
        QTest::newRow("blanks around") << Json(" 12 ") << std::optional<qint64>(12);
        QTest::newRow("signed text") << Json("-12") << std::optional<qint64>(-12);
        QTest::newRow("whole number") << Json(12) << std::optional<qint64>(12);
        QTest::newRow("real text") << Json("12.7") << std::optional<qint64>();
        QTest::newRow("bare 0x") << Json("0x") << std::optional<qint64>();
        QTest::newRow("null") << Json(nullptr) << std::optional<qint64>();
        QTest::newRow("boolean") << Json(false) << std::optional<qint64>();
        // Above the largest qint64, about 9.2e18. The result is none, not a value clamped to the
        // limit.
        QTest::newRow("beyond 64 bits") << Json("99999999999999999999") << std::optional<qint64>();
    }
    void asIntCutsTowardZeroAndReadsWholeTexts()
    {
        QFETCH(Json, value);
        QFETCH(std::optional<qint64>, read);
        // Comparing the optionals keeps none apart from a value of 0.
        QCOMPARE(reports::asInt(value), read);
    }

    // Rounding looks at the double as stored, not at the decimal text it was written as, and an
    // exact half goes away from zero. So 2.675, stored as 2.67499..., gives "2.67", while 0.125,
    // which is stored exactly, gives "0.13".
    void numbersRoundTheStoredDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("text");
        // 1.005 and 2.675 are stored a little below the half.
        QTest::newRow("stored below the half") << 1.005 << 2 << "1.00";
        QTest::newRow("binary trap") << 2.675 << 2 << "2.67";
        QTest::newRow("negative below the half") << -1.005 << 2 << "-1.00";
        QTest::newRow("exact half") << 0.125 << 2 << "0.13";
        // The nearest double is about 2.3450000000000002, so the last digit goes up although 1.005
        // and 2.675 go down.
        QTest::newRow("stored above the half") << 2.345 << 2 << "2.35";
        QTest::newRow("whole") << 15000.0 << 2 << "15000.00";
        QTest::newRow("three decimals") << 1234.5678 << 3 << "1234.568";
        QTest::newRow("three decimals whole") << 12.0 << 3 << "12.000";
        // From 1e21 the places no longer apply and the shortest exponent form is written; 1e20
        // below still gets all its digits and two decimals.
        QTest::newRow("from 1e21 exponent form") << 1e21 << 2 << "1e+21";
        QTest::newRow("negative exponent form") << -1.5e22 << 2 << "-1.5e+22";
        QTest::newRow("just below 1e21") << 1e20 << 2 << "100000000000000000000.00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 2 << "NaN";
        QTest::newRow("Infinity") << std::numeric_limits<double>::infinity() << 2 << "Infinity";
        QTest::newRow("minus Infinity") << -std::numeric_limits<double>::infinity() << 2 << "-Infinity";
        // A value below zero keeps its minus even when the digits round to zero, whereas negative
        // zero in the next row is written without one.
        QTest::newRow("negative, rounds to zero") << -0.001 << 2 << "-0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << 2 << "0.30";
        QTest::newRow("large exact half") << 123456789.125 << 2 << "123456789.13";
        // The nearest double lies about 8e-10 above 10000000.005, so the cent is rounded up.
        QTest::newRow("large below the half") << 10000000.005 << 2 << "10000000.01";
        QTest::newRow("negative cents") << -1234.56 << 2 << "-1234.56";
        // In cents this is 1e18, far above 2^52 (about 4.5e15), where doubles no longer hold
        // fractions; the text must still come out in full.
        QTest::newRow("beyond 2^52 cents") << 1e16 << 2 << "10000000000000000.00";
        QTest::newRow("three decimals, negative") << -0.0005 << 3 << "-0.001";
    }
    void numbersRoundTheStoredDouble()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, text);
        QCOMPARE(reports::numberText(value, places), text);
        // A report's rows keep the amount as a whole number of its last decimal where that is
        // plain, and must write the same text either way; the widest candidates hold it too.
        const ReportParams params = reportParams(ReportKind::intrastat);
        // Intrastat has both widths in one report: column 1 is the net total with two places,
        // column 2 the quantity with three. The check on the next line catches a change of that
        // layout.
        const int column = places == 3 ? 2 : 1;
        QCOMPARE(params.columns.at(column).places, places);
        const Json row = {{params.columns.at(column).key.toStdString(), value}};
        // The second, empty row shows that a missing amount is written exactly like 0.0. It is
        // still a row, since an empty object counts.
        const ReportRows rows = ReportRows::read(params, Json::array({row, Json::object()}));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.text(0, column), text);
        QCOMPARE(rows.text(1, column), reports::numberText(0.0, places));
        QVERIFY(rows.widestCandidates(column).contains(text));
    }

    // ---- requests

    void firstLoadSendsTheCompanyAndOnReferencePagesToday_data() { addKindRows(); }
    // A range page starts without dates, shows a dash and sends the company alone. A
    // reference-date page starts on the day of the engine's clock, here 2026-03-01, and sends it
    // from the first load on.
    void firstLoadSendsTheCompanyAndOnReferencePagesToday()
    {
        QFETCH(ReportKind, kind);
        backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array())));
        ReportPageState &page = state(kind);
        QCOMPARE(page.dateText(isRange(kind) ? Slot::from : Slot::asOf),
                 isRange(kind) ? QStringLiteral("—") : QStringLiteral("2026-03-01"));
        run(page.reload());
        QCOMPARE(queriesOf(kind), QList<QByteArray>{isRange(kind) ? QByteArray("company_id=c1")
                                                                  : QByteArray("company_id=c1&as_of=2026-03-01")});
        QCOMPARE(backend().lastRequest().method, QByteArray("GET"));
        QVERIFY(!page.busy());
        QCOMPARE(page.error(), std::optional<QString>());
    }

    void pickedDaysAreStoredAndSentFromBeforeTo_data() { addKindRows(); }
    void pickedDaysAreStoredAndSentFromBeforeTo()
    {
        QFETCH(ReportKind, kind);
        // The reply is repeated because several picks each cause a load.
        backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array())).repeated());
        ReportPageState &page = state(kind);
        QList<QDate> asked;
        if (isRange(kind)) {
            run(page.pick(Slot::from, picker(&asked, QDate(2026, 2, 1))));
            // Nothing is chosen here: the picker is asked, but no request follows. That is why
            // four picks give only three queries below.
            run(page.pick(Slot::to, picker(&asked, std::nullopt)));
            // A to date before the from date goes out as it is.
            run(page.pick(Slot::to, picker(&asked, QDate(2026, 1, 15))));
            // Picking the day that is already set still loads again, so the last two queries are
            // equal.
            run(page.pick(Slot::from, picker(&asked, QDate(2026, 2, 1))));
            // A picker opens on the day of its own slot, or on today while that slot is empty. The
            // to slot therefore starts at 2026-03-01 although from is already set, and only the
            // last pick opens on 2026-02-01.
            QCOMPARE(asked, (QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2026, 2, 1)}));
            QCOMPARE(queriesOf(kind), (QList<QByteArray>{"company_id=c1&from=2026-02-01",
                                                         "company_id=c1&from=2026-02-01&to=2026-01-15",
                                                         "company_id=c1&from=2026-02-01&to=2026-01-15"}));
            QCOMPARE(page.dateText(Slot::to), QStringLiteral("2026-01-15"));
        } else {
            // Same rules with one slot: the first pick is dropped without a request, the second
            // opens on today because nothing was stored, and the third opens on the stored day and
            // loads it again.
            run(page.pick(Slot::asOf, picker(&asked, std::nullopt)));
            run(page.pick(Slot::asOf, picker(&asked, QDate(2025, 12, 31))));
            run(page.pick(Slot::asOf, picker(&asked, QDate(2025, 12, 31))));
            QCOMPARE(asked, (QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 1), QDate(2025, 12, 31)}));
            QCOMPARE(queriesOf(kind), (QList<QByteArray>{"company_id=c1&as_of=2025-12-31",
                                                         "company_id=c1&as_of=2025-12-31"}));
            QCOMPARE(page.dateText(Slot::asOf), QStringLiteral("2025-12-31"));
        }
    }

    void ledgerFilterIsTrimmedEncodedAndSentLast_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("query");
        // A filter of blanks alone is left out of the query, rather than sent as an empty
        // account_no.
        QTest::newRow("blanks only") << "   " << QByteArray("company_id=c1&from=2026-02-01");
        QTest::newRow("trimmed") << " 1200 " << QByteArray("company_id=c1&from=2026-02-01&account_no=1200");
        // Blanks inside the filter survive the trimming and go out as "+". The ampersand must
        // become %26, or it would end the value and start another parameter.
        QTest::newRow("blank and ampersand inside")
            << "A & B" << QByteArray("company_id=c1&from=2026-02-01&account_no=A+%26+B");
    }
    void ledgerFilterIsTrimmedEncodedAndSentLast()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, query);
        backend().on("GET", pathOf(ReportKind::generalLedger), reply(200, wrapped(ReportKind::generalLedger, {})).repeated());
        ReportPageState &page = state(ReportKind::generalLedger);
        // Setting the filter sends nothing by itself: the single query expected below comes from
        // the pick.
        page.setAccountFilter(filter);
        QList<QDate> asked;
        run(page.pick(Slot::from, picker(&asked, QDate(2026, 2, 1))));
        QCOMPARE(queriesOf(ReportKind::generalLedger), QList<QByteArray>{query});
    }

    // ---- replies

    void repliesGiveRowsOrFailKeepingTheLastSuccess_data()
    {
        // A row count of 2 stands only beside an error, because the first load brings two rows;
        // successful replies here give 0, 1 or 3. The count alone thus tells kept rows from new
        // ones.
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("error"); // empty: none
        for (ReportKind kind : kAllReports) {
            const ReportParams params = reportParams(kind);
            const std::string name = params.name.toStdString();
            auto row = [&](const char *label, int status, const Json &body, int rows, const QString &error) {
                QTest::addRow("%s: %s", name.c_str(), label)
                    << kind << status << QByteArray::fromStdString(body.dump()) << rows << error;
            };
            const Json good = textRow(kind, "x");
            row("list of objects", 200, wrapped(kind, Json::array({good, good, good})), 3, {});
            // Valid JSON without the expected key, or of another type altogether, is an empty
            // report and not an error.
            row("top-level list", 200, Json::array(), 0, {});
            row("null", 200, Json(nullptr), 0, {});
            row("empty object", 200, Json::object(), 0, {});
            // The rows are looked for under the report's own key, so a bare "rows" at the top
            // level is ignored.
            row("rows under another key", 200, Json{{"rows", Json::array({good})}}, 0, {});
            // Of the five entries only the object becomes a row; the number, the text, the null
            // and the inner list are passed over without an error.
            row("non-objects skipped", 200, wrapped(kind, Json::array({7, good, "x", nullptr, Json::array()})), 1, {});
            row("list is null", 200, wrapped(kind, nullptr), 0, {});
            const QString listKey = params.listKey.isEmpty() ? QStringLiteral("rows") : params.listKey;
            // A list that is null counts as empty, but one of another type fails the load and
            // names the key in the message.
            row("list is an object", 200, wrapped(kind, Json::object()), 2,
                QStringLiteral("\"%1\" is not a list").arg(listKey));
            // One bad field fails the whole reply: the good row beside it is not taken over
            // either.
            Json numbered = good;
            numbered[params.textKeys.first().toStdString()] = 4711;
            row("number in a text field", 200, wrapped(kind, Json::array({good, numbered})), 2,
                QStringLiteral("\"%1\" is number, not a text").arg(params.textKeys.first()));
            // Counts as a failure even though 204 is a success status; the message ends after the
            // colon because there is no body.
            row("status 204", 204, Json(nullptr), 2, QStringLiteral("Exception: HTTP 204: "));
            row("status 500", 500, Json{{"error", "down"}}, 2,
                QStringLiteral("Exception: HTTP 500: {\"error\":\"down\"}"));
        }
        // The entry id is checked like the other text fields, although no ledger column shows it.
        QTest::newRow("generalLedger: numeric entry id") << ReportKind::generalLedger << 200
                                                         << QByteArray(R"({"lines":[{"entry_id":42}]})") << 2
                                                         << "\"entry_id\" is number, not a text";
        QTest::newRow("trialBalance: not JSON") << ReportKind::trialBalance << 200 << QByteArray("{oops") << 2
                                                << "Invalid JSON in reply";
    }
    void repliesGiveRowsOrFailKeepingTheLastSuccess()
    {
        QFETCH(ReportKind, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        QFETCH(QString, error);
        ReportPageState &page = state(kind);
        // Sets up the success that a later failure has to keep: two rows and 5 in each total.
        const Json first = wrapped(kind, Json::array({textRow(kind, "a"), textRow(kind, "b")}), totalsOf(kind, 5));
        backend().on("GET", pathOf(kind), reply(200, first));
        run(page.reload());
        QCOMPARE(page.rows().size(), 2);
        // The body goes out raw, so that text which is not JSON arrives unchanged; a 204 is sent
        // without a body.
        FakeReply next = status == 204 ? reply(204) : replyRaw(status, body, {{"Content-Type", "application/json"}});
        backend().on("GET", pathOf(kind), next);
        run(page.reload());
        QCOMPARE(page.rows().size(), qsizetype(rows));
        QCOMPARE(page.error().value_or(QString()), error);
        QVERIFY(!page.busy());
        // A failure keeps the last totals; a success brings its own (none here).
        QCOMPARE(totalTexts(page), repeated(page.params().totals.size(), error.isEmpty() ? "0.00" : "5.00"));
    }

    void totalsComeOnlyFromTheReportsTotals_data()
    {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QStringList>("totals");
        // The row's amounts are all 10, so a total added up from the rows would show as "10.00"
        // instead of the expected zero.
        const Json rows = Json::array({{{"net", 10}, {"balance", 10}, {"inflow", 10}, {"open_amount", 10}}});
        QTest::newRow("profit and loss without totals")
            << ReportKind::profitLoss << Json{{"profit_loss", {{"rows", rows}}}} << QStringList{"0.00", "0.00", "0.00"};
        QTest::newRow("totals beside the report")
            << ReportKind::profitLoss
            << Json{{"profit_loss", {{"rows", rows}}}, {"totals", {{"revenue", 1}, {"expense", 2}, {"net_profit", 3}}}}
            << QStringList{"0.00", "0.00", "0.00"};
        // Totals follow the same reading rules as cells: "12,5" is no number and becomes 0.00,
        // while " 2.345 " is trimmed and rounds to 2.35.
        QTest::newRow("texts read as numbers")
            << ReportKind::profitLoss
            << Json{{"profit_loss", {{"rows", rows}, {"totals", {{"revenue", "15000"}, {"expense", "12,5"}, {"net_profit", " 2.345 "}}}}}}
            << QStringList{"15000.00", "0.00", "2.35"};
        // Assets of 100 against 30 + 20 don't balance, yet the amounts are shown as sent. The
        // fourth total is absent from the reply and reads 0.00; it is not worked out from the
        // others.
        QTest::newRow("balance sheet as sent, unchecked")
            << ReportKind::balanceSheet
            << Json{{"balance_sheet",
                     {{"rows", rows}, {"totals", {{"assets", 100}, {"liabilities", 30}, {"equity", 20}}}}}}
            << QStringList{"100.00", "30.00", "20.00", "0.00"};
        // Totals of the wrong type don't fail the reply, unlike a wrong type for the rows: the row
        // is still taken over.
        QTest::newRow("cash flow totals not an object")
            << ReportKind::cashFlow << Json{{"cash_flow", {{"rows", rows}, {"totals", Json::array({1, 2, 3})}}}}
            << QStringList{"0.00", "0.00", "0.00"};
        // Absent buckets show zero, and a key the report doesn't know, here 120_plus, has no
        // effect.
        QTest::newRow("aged receivables: total alone")
            << ReportKind::agedReceivables
            << Json{{"aged_receivables", {{"rows", rows}, {"totals", {{"total", 1234.5}, {"120_plus", 9}}}}}}
            << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "1234.50"};
    }
    void totalsComeOnlyFromTheReportsTotals()
    {
        QFETCH(ReportKind, kind);
        QFETCH(Json, body);
        QFETCH(QStringList, totals);
        ReportPageState &page = state(kind);
        // The chips have to read zero before any reply has arrived, too.
        QCOMPARE(totalTexts(page), repeated(totals.size(), QStringLiteral("0.00")));
        backend().on("GET", pathOf(kind), reply(200, body));
        run(page.reload());
        // Proves that the reply was applied; otherwise expected zeros could just be left over from
        // before the load.
        QCOMPARE(page.rows().size(), 1);
        QCOMPARE(totalTexts(page), totals);
    }

    // The amounts all differ, so two swapped buckets would show. The order comes from the report's
    // params, and a chip is the translated label, a colon and the total's text.
    void agedReceivablesChipsReadInBucketOrder()
    {
        ReportPageState &page = state(ReportKind::agedReceivables);
        backend().on("GET", pathOf(ReportKind::agedReceivables),
                     reply(200, wrapped(ReportKind::agedReceivables, Json::array(),
                                        {{"current", 1}, {"1_30", 2}, {"31_60", 3}, {"61_90", 4}, {"90_plus", 5}, {"total", 15}})));
        run(page.reload());
        QStringList chips;
        for (int index = 0; index < page.params().totals.size(); ++index)
            chips.append(page.metricText(index));
        QCOMPARE(chips, (QStringList{"Nicht fällig: 1.00", "1–30 Tage: 2.00", "31–60 Tage: 3.00", "61–90 Tage: 4.00",
                                     "90+ Tage: 5.00", "Gesamt: 15.00"}));
    }

    void cellsShowTheRowAsReceived_data()
    {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<Json>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("trial balance") << ReportKind::trialBalance
                                       << Json{{"account_no", "1200"}, {"account_name", "Bank"}, {"account_type", "asset"},
                                               {"debit_sum", 1.005}, {"credit_sum", "12.5"}, {"balance", -3}}
                                       << QStringList{"1200", "Bank", "asset", "1.00", "12.50", "-3.00"};
        // An empty text that was sent stays empty, while a missing one shows a dash. Amounts that
        // are missing or unreadable, like "12,5", both show 0.00.
        QTest::newRow("trial balance, sparse") << ReportKind::trialBalance << Json{{"account_no", ""}, {"credit_sum", "12,5"}}
                                               << QStringList{"", "—", "—", "0.00", "0.00", "0.00"};
        const Json line = {{"entry_date", "2026-02-03T00:00:00Z"}, {"entry_id", "e1"}, {"entry_description", "Miete Februar"},
                           {"account_no", "4210"}, {"account_name", "Miete"}, {"debit", 800}, {"credit", 0}};
        Json booked = line;
        // The booking text wins over the entry's description and is shown with its blanks,
        // untrimmed.
        booked["booking_text"] = " Miete ";
        QTest::newRow("ledger line with booking text")
            << ReportKind::generalLedger << booked
            << QStringList{"2026-02-03T00:00:00Z", "4210", "Miete", " Miete ", "800.00", "0.00"};
        Json blank = line;
        // Blanks and tabs alone count as no booking text, so the entry's description takes its
        // place. With neither, as in the row below, a dash is shown.
        blank["booking_text"] = " \t";
        QTest::newRow("ledger line, blank booking text")
            << ReportKind::generalLedger << blank
            << QStringList{"2026-02-03T00:00:00Z", "4210", "Miete", "Miete Februar", "800.00", "0.00"};
        QTest::newRow("ledger line without texts")
            << ReportKind::generalLedger << Json{{"booking_text", ""}} << QStringList{"—", "—", "—", "—", "0.00", "0.00"};
        QTest::newRow("profit and loss") << ReportKind::profitLoss
                                         << Json{{"account_no", "8400"}, {"account_type", "revenue"}, {"net", 15000}}
                                         << QStringList{"8400", "—", "revenue", "0.00", "0.00", "15000.00"};
        QTest::newRow("balance sheet") << ReportKind::balanceSheet << Json{{"account_name", "Jahresergebnis"}, {"balance", 1e21}}
                                       << QStringList{"—", "Jahresergebnis", "—", "1e+21"};
        QTest::newRow("cash flow") << ReportKind::cashFlow << Json{{"inflow", 10}, {"outflow", -4.5}, {"net", 5.5}}
                                   << QStringList{"—", "10.00", "-4.50", "5.50"};
        const Json invoice = {{"invoice_number", "RE-1"}, {"customer_name", "Berger"}, {"issued_date", "2026-01-02"},
                              {"total_gross", 119}, {"paid_amount", 19}, {"open_amount", 100}};
        Json overdue = invoice;
        // Days go through the whole-number rules: 12.7 as a number is cut to 12, but the text
        // "12.7" further down is unreadable and shows 0.
        overdue["days_overdue"] = 12.7;
        QTest::newRow("aged, days a real number")
            << ReportKind::agedReceivables << overdue
            << QStringList{"RE-1", "Berger", "2026-01-02", "—", "119.00", "19.00", "100.00", "12"};
        overdue["days_overdue"] = "12";
        QTest::newRow("aged, days a whole text")
            << ReportKind::agedReceivables << overdue
            << QStringList{"RE-1", "Berger", "2026-01-02", "—", "119.00", "19.00", "100.00", "12"};
        overdue["days_overdue"] = "12.7";
        QTest::newRow("aged, days a real text")
            << ReportKind::agedReceivables << overdue
            << QStringList{"RE-1", "Berger", "2026-01-02", "—", "119.00", "19.00", "100.00", "0"};
        // Negative days are kept as sent, not raised to zero.
        overdue["days_overdue"] = -3;
        QTest::newRow("aged, not yet due")
            << ReportKind::agedReceivables << overdue
            << QStringList{"RE-1", "Berger", "2026-01-02", "—", "119.00", "19.00", "100.00", "-3"};
        QTest::newRow("EC sales, count a text") << ReportKind::ecSalesList
                                                << Json{{"country", "AT"}, {"customer_name", "Gruber"}, {"invoice_count", "3"}, {"total_net", 240}}
                                                << QStringList{"AT", "—", "Gruber", "3", "240.00"};
        QTest::newRow("EC sales, count 3.0") << ReportKind::ecSalesList << Json{{"vat_id", "NL1"}, {"invoice_count", 3.0}}
                                             << QStringList{"—", "NL1", "—", "3", "0.00"};
        // The same value in both columns shows their different widths: two places for the amount,
        // three for the quantity.
        QTest::newRow("Intrastat") << ReportKind::intrastat
                                   << Json{{"country", "NL"}, {"total_net", 1234.5678}, {"total_quantity", 1234.5678}}
                                   << QStringList{"NL", "1234.57", "1234.568"};
        QTest::newRow("Intrastat, no quantity") << ReportKind::intrastat << Json{{"total_net", 1}}
                                                << QStringList{"—", "1.00", "0.000"};
    }
    void cellsShowTheRowAsReceived()
    {
        QFETCH(ReportKind, kind);
        QFETCH(Json, row);
        QFETCH(QStringList, cells);
        ReportPageState &page = state(kind);
        ReportTableModel model(page.params(), page.language());
        // Checks the model's signals and indexes while the rows are replaced, and reports a breach
        // as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model is the connection's context, so the link ends when the model goes at the end
        // of the test, before cleanup() destroys the page.
        connect(&page, &ReportPageState::rowsReset, &model, [&] { model.setRows(page.rows()); });
        backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array({row}))));
        run(page.reload());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), cells.size());
        QStringList shown;
        for (int column = 0; column < model.columnCount(); ++column)
            shown.append(model.index(0, column).data().toString());
        QCOMPARE(shown, cells);
    }

    // Headers and chips are looked up when asked for: after the switch to English neither the
    // model nor the page is rebuilt or reloaded, yet both give the new texts. The chip reads 0.00
    // because nothing was loaded.
    void headersFollowTheLanguage()
    {
        ReportPageState &page = state(ReportKind::agedReceivables);
        ReportTableModel model(page.params(), page.language());
        QStringList headers;
        for (int column = 0; column < model.columnCount(); ++column)
            headers.append(model.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"Rechnungsnr.", "Kunde", "Datum", "Fällig", "Betrag", "Bezahlt", "Offener Betrag",
                                       "Tage überfällig"}));
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("en")));
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Days overdue"));
        QCOMPARE(page.metricText(1), QStringLiteral("1–30 days: 0.00"));
    }

    // ---- state

    void withoutCompanyNothingIsSentAndEverythingEmpties_data() { addKindRows(); }
    void withoutCompanyNothingIsSentAndEverythingEmpties()
    {
        QFETCH(ReportKind, kind);
        ReportPageState &page = state(kind);
        // A successful load comes first, so that there are rows and totals to lose. In contrast to
        // a failed request, a missing company doesn't keep them.
        backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array({textRow(kind, "a")}), totalsOf(kind, 5))));
        run(page.reload());
        QCOMPARE(page.rows().size(), 1);
        _fixture->session().setSelectedCompany(std::nullopt);
        // Drops the first load's request from the record, so the check below sees just what the
        // second reload sends.
        backend().clear();
        run(page.reload());
        QVERIFY(backend().requests().isEmpty());
        QCOMPARE(page.error(), std::optional<QString>(QStringLiteral("Keine Firma ausgewählt")));
        QVERIFY(page.rows().isEmpty());
        QCOMPARE(totalTexts(page), repeated(page.params().totals.size(), QStringLiteral("0.00")));
    }

    void onlyTheNewestLoadAppliesAndClearsBusy_data()
    {
        QTest::addColumn<bool>("olderRepliesFirst");
        QTest::newRow("older reply first") << true;
        QTest::newRow("older reply last") << false;
    }
    // Two loads overlap and their replies arrive in either order. The old reply has one row and
    // the new one two, so the final count tells which was applied.
    void onlyTheNewestLoadAppliesAndClearsBusy()
    {
        QFETCH(bool, olderRepliesFirst);
        const ReportKind kind = ReportKind::generalLedger;
        ReportPageState &page = state(kind);
        ReplyHandle older = backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array({textRow(kind, "old")}))).held());
        ReplyHandle newer = backend().on(
            "GET", pathOf(kind), reply(200, wrapped(kind, Json::array({textRow(kind, "new"), textRow(kind, "new")}))).held());
        auto first = page.reload();
        // The first request must have reached its held reply before the second starts, or the two
        // handles could end up with each other's request.
        QTRY_VERIFY(older.isWaiting());
        // The filter submitted while the first load runs.
        page.setAccountFilter(QStringLiteral("1200"));
        auto second = page.reload();
        QTRY_VERIFY(newer.isWaiting());
        if (olderRepliesFirst) {
            older.release();
            run(std::move(first));
            // The overtaken load is finished, yet it must neither show its row nor end the busy
            // state, which now belongs to the second load.
            QVERIFY(page.busy());
            QVERIFY(page.rows().isEmpty());
            newer.release();
            run(std::move(second));
        } else {
            newer.release();
            run(std::move(second));
            QVERIFY(!page.busy());
            // The late reply must not replace the two newer rows with its single one.
            older.release();
            run(std::move(first));
        }
        QCOMPARE(page.rows().size(), 2);
        QVERIFY(!page.busy());
    }

    void chipsKeepTheLastTotalsThroughOtherDatesAndFailures_data()
    {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<Slot>("slot");
        // The slot has to fit the kind: a balance sheet has a reference date, profit and loss a
        // range.
        QTest::newRow("balance sheet") << ReportKind::balanceSheet << Slot::asOf;
        QTest::newRow("profit and loss") << ReportKind::profitLoss << Slot::to;
    }
    void chipsKeepTheLastTotalsThroughOtherDatesAndFailures()
    {
        QFETCH(ReportKind, kind);
        QFETCH(Slot, slot);
        ReportPageState &page = state(kind);
        const qsizetype chips = page.params().totals.size();
        const QByteArray path = pathOf(kind);
        backend().on("GET", path, reply(200, wrapped(kind, Json::array(), totalsOf(kind, 100))));
        run(page.reload());
        QCOMPARE(totalTexts(page), repeated(chips, QStringLiteral("100.00")));

        // Other dates: the last totals stay while they load and after their load failed.
        ReplyHandle held = backend().on("GET", path, reply(500, {{"error", "down"}}).held());
        QList<QDate> asked;
        // The pick is started but not awaited, so that the page can be looked at while its request
        // is held.
        auto picking = page.pick(slot, picker(&asked, QDate(2025, 12, 31)));
        QTRY_VERIFY(held.isWaiting());
        // The new day shows at once, before the reply, while the totals still belong to the
        // earlier dates.
        QCOMPARE(page.dateText(slot), QStringLiteral("2025-12-31"));
        QCOMPARE(totalTexts(page), repeated(chips, QStringLiteral("100.00")));
        held.release();
        run(std::move(picking));
        QVERIFY(page.error().has_value());
        QCOMPARE(totalTexts(page), repeated(chips, QStringLiteral("100.00")));
        QVERIFY(page.metricText(0).endsWith(QStringLiteral(": 100.00")));

        // A success after the failure replaces the kept totals, 100 by 7, without another pick.
        backend().on("GET", path, reply(200, wrapped(kind, Json::array(), totalsOf(kind, 7))));
        run(page.reload());
        QCOMPARE(totalTexts(page), repeated(chips, QStringLiteral("7.00")));
        // A failed refresh of the same dates keeps them.
        backend().on("GET", path, reply(500, {{"error", "down"}}));
        run(page.reload());
        QVERIFY(page.error().has_value());
        QCOMPARE(totalTexts(page), repeated(chips, QStringLiteral("7.00")));
    }

    // The page is destroyed while its request is still out. The load must then run to its end
    // without touching the page; that it finishes is what this test checks.
    void aReplyAfterThePageWentChangesNothing()
    {
        const ReportKind kind = ReportKind::cashFlow;
        ReplyHandle held = backend().on("GET", pathOf(kind), reply(200, wrapped(kind, Json::array())).held());
        // The task is held by the test and not by the page, so it can still be awaited after the
        // reset.
        auto loading = state(kind).reload();
        QTRY_VERIFY(held.isWaiting());
        _state.reset();
        held.release();
        run(std::move(loading));
    }
};

// Runs the tests on a QCoreApplication, which has the event loop they need but requires no
// display. The moc output is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestReportPagesState)
#include "tst_report_pages_state.moc"
