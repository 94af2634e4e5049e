/*
 * Runs the time tracking export from request to written file against a fake backend and compares
 * what went out with what came back. A request names users, range, grouping and format; the runner
 * asks the backend for one list per user, suggests a file name in the save dialog, builds the
 * bytes and hands them to the write hook. The hooks record their arguments in the fixture's
 * members, which the test functions read once the export has ended. The session has to be filled
 * by signIn() before an export starts, because the runner takes company, members and user from it.
 */
#include "global/session_state.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "tests/services/timetracking/timetracking_test_engine.h"
#include "tests/support/task_helpers.h"
#include "utils/session_log.h"
#include "viewmodels/timetracking/timetracking_export_runner.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"

#include <QtCore/QDir>
#include <QtCore/QUrlQuery>
#include <QtTest/QtTest>

namespace tst_timetracking_export {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;
using palvero::test::FakeBackend;

namespace {

// The entries service gets this instant as its clock. An entry without an end is cut here, so one
// that started at 08:00 lasts 02:30.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 30));

// Empty names are allowed: such a member appears in the export under the id, as u3 does.
User member(const QString &id, const QString &first, const QString &last, std::optional<CompanyRole> role)
{
    User user;
    user.id = id;
    user.firstname = first;
    user.lastname = last;
    user.companyRole = role;
    return user;
}

/// An entry as the list answers it; without "user_id" it is the asked user's.
Json entry(const QString &start, const QString &end, const QString &projectId = {}, const QString &project = {},
           const QString &description = {})
{
    // The id is built from the start, so two entries with the same start share an id. The times
    // carry no zone, and "billable" is always true, which the file shows as "ja".
    Json json{{"id", "E-" + start.toStdString()}, {"start", start.toStdString()}, {"billable", true}};
    // An entry left without "end" is one that is still running.
    if (!end.isEmpty())
        json["end"] = end.toStdString();
    // Id and name are set independently, so an entry can carry a project name without an id; the
    // project filter has to match those by name.
    if (!projectId.isEmpty())
        json["company_project_id"] = projectId.toStdString();
    if (!project.isEmpty())
        json["company_project"] = project.toStdString();
    if (!description.isEmpty())
        json["description"] = description.toStdString();
    return json;
}

// Selects the disturbance that gathering() sets up before the export: a lost list reply, no
// selected company, a write that throws, or a temporary directory that takes no files.
enum class Case { plain, drop, noCompany, failWrite, failBuild };

} // namespace

} // namespace tst_timetracking_export
// The macro specializes a Qt template and must stand at global scope, so the namespace is closed
// and opened again around it. QTest data columns of this type need it, and it has to come before
// the class that uses them.
Q_DECLARE_METATYPE(tst_timetracking_export::TimetrackingExportUserScope)
namespace tst_timetracking_export {
} // namespace tst_timetracking_export
Q_DECLARE_METATYPE(tst_timetracking_export::Case)
namespace tst_timetracking_export {

class TestTimetrackingExport final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the requests or messages of the one before. The order matters: the engine is built on the
    // backend, the services on the engine's api, and the runner on all of them.
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        _engine = std::make_unique<test::TimetrackingEngine>(*_backend);
        _entries = std::make_unique<TimetrackingEntriesService>(_engine->api(), [] { return kNow; });
        _vacation = std::make_unique<TimetrackingVacationViewModel>(_engine->api());
        _errors.clear();
        _saved.clear();
        _loading.clear();
        _asked.clear();
        _written.clear();
        // An answered save dialog is the normal case; gathering() resets the path for the row that
        // cancels it.
        _savePath = QStringLiteral("/tmp/export.csv");
        _failWrite = false;
        TimetrackingExportRunner::Hooks hooks;
        // Hands the task back unchanged, so the work runs as it would under a loading display
        // while the message alone is recorded.
        hooks.underLoading = [this](QCoro::Task<> task, QString message) {
            _loading << message;
            return task;
        };
        // Records the suggested name and the file types, then answers with the path as it is at
        // that moment. A row must therefore change _savePath before the export starts.
        hooks.chooseSavePath = [this](QString name, QList<engine::FileTypeGroup> groups) {
            _asked << name;
            _groups = groups;
            return answer(_savePath);
        };
        hooks.writeFile = [this](QString path, QByteArray bytes) { return write(path, bytes); };
        // Errors and successes go to separate lists, so a test can tell which kind of message was
        // shown and not just its text.
        hooks.showError = [this](const QString &message) { _errors << message; };
        hooks.showSaved = [this](const QString &message) { _saved << message; };
        // The runner is handed the session, the log and both services that the fixture owns, so it
        // is built last and released first.
        _runner = std::make_unique<TimetrackingExportRunner>(
            TimetrackingExportRunner::Services{_engine->context->session(), *_entries, *_vacation,
                                               _engine->context->log()},
            std::move(hooks));
    }
    void cleanup()
    {
        // QTest runs cleanup() even when a check has failed, so the unusable directory of the
        // "build failed" row can't reach the rows after it.
        qunsetenv("TMPDIR");
        // Released in the reverse order of init(): whatever uses an object goes before the object
        // itself.
        _runner.reset();
        _vacation.reset();
        _entries.reset();
        _engine.reset();
        _backend.reset();
    }

    // The last four columns hold the expectations. "users" lists the asked ids in sorted order,
    // "message" is the beginning of the shown text, an empty "fileName" means the save dialog must
    // not open, and empty "lines" leave the file's content unchecked.
    void gathering_data()
    {
        QTest::addColumn<Case>("kind");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<TimetrackingExportUserScope>("scope");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("calendarUser");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("format");
        QTest::addColumn<Json>("list");
        QTest::addColumn<Json>("vacations");
        QTest::addColumn<bool>("savePath");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("lines");

        using S = TimetrackingExportUserScope;
        const QDate first(2026, 3, 1);
        const QDate last(2026, 3, 31);
        const Json none = Json::array();
        // One hour without a "user_id", so the same reply serves whichever user is asked for.
        const Json one = Json::array({entry("2026-03-05T09:00:00", "2026-03-05T10:00:00", "P2", "Büro")});
        const QString ok = QStringLiteral("Export gespeichert: /tmp/export.csv");
        const QString monthCsv = QStringLiteral("timetracking_2026-03-01_2026-03-31.csv");
        // The start of an expected line: user, project and an empty task. A row appends start,
        // end, duration, billable and description.
        const QString max = QStringLiteral("Max Muster;Büro;;");

        // The bounds are given as the 10th to the 5th. The file name reads 05 to 10 and the
        // booking of the 5th is found, so the runner has to put them in order.
        QTest::newRow("Bis before Von")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << QDate(2026, 3, 10) << QDate(2026, 3, 5)
            << "Keine" << "" << "csv" << one << none << true << QStringList{"u1"} << ok
            << "timetracking_2026-03-05_2026-03-10.csv"
            << QStringList{max + "2026-03-05 09:00;2026-03-05 10:00;01:00;ja;"};
        const Json night = Json::array({entry("2026-03-05T22:00:00", "2026-03-06T02:00:00", "P2", "Büro")});
        // Grouping by day cuts a booking at midnight, because each piece belongs to its own day:
        // 22:00 to 02:00 becomes 02:00 on the 5th and 02:00 on the 6th.
        QTest::newRow("overnight by day")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Tag" << "" << "csv"
            << night << none << true << QStringList{"u1"} << ok << monthCsv
            << QStringList{max + "2026-03-05 22:00;2026-03-06 00:00;02:00;ja;",
                           max + "2026-03-06 00:00;2026-03-06 02:00;02:00;ja;"};
        // The same booking without grouping stays one line of 04:00.
        QTest::newRow("overnight ungrouped")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << night << none << true << QStringList{"u1"} << ok << monthCsv
            << QStringList{max + "2026-03-05 22:00;2026-03-06 02:00;04:00;ja;"};
        // The part before the range is cut off: 22:00 to 01:30 is three and a half hours, of which
        // 01:30 lie after midnight on March 1.
        QTest::newRow("clipped at the range start")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << Json::array({entry("2026-02-28T22:00:00", "2026-03-01T01:30:00", "P2", "Büro")}) << none << true
            << QStringList{"u1"} << ok << monthCsv << QStringList{max + "2026-03-01 00:00;2026-03-01 01:30;01:30;ja;"};
        // The missing end is replaced by the service's clock, kNow at 10:30, which gives 02:30
        // from 08:00.
        QTest::newRow("running entry ends at loading")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << Json::array({entry("2026-03-04T08:00:00", "", "P2", "Büro")}) << none << true << QStringList{"u1"} << ok
            << monthCsv << QStringList{max + "2026-03-04 08:00;2026-03-04 10:30;02:30;ja;"};
        // The entry lies in the range, so the save dialog still opens and a name is suggested. Its
        // row has no length and is left out afterwards, which leaves nothing to write and ends in
        // an error.
        QTest::newRow("zero length after the save dialog")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << Json::array({entry("2026-03-04T08:00:00", "2026-03-04T08:00:00")}) << none << true << QStringList{"u1"}
            << "Keine exportierbaren Einträge" << monthCsv << QStringList{};
        // Two of four entries pass: the first by its id P1, the second by its name, compared
        // without the outer blanks. The line keeps the name as it was received, blanks included.
        // The two "Büro" entries match neither way.
        QTest::newRow("project filter by id and by name")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "P1" << "csv"
            << Json::array({entry("2026-03-02T08:00:00", "2026-03-02T09:00:00", "P1", "Umbau Praxis Weber / 2. OG"),
                            entry("2026-03-03T08:00:00", "2026-03-03T09:00:00", "", " Umbau Praxis Weber / 2. OG "),
                            entry("2026-03-04T08:00:00", "2026-03-04T09:00:00", "P2", "Büro"),
                            entry("2026-03-05T08:00:00", "2026-03-05T09:00:00", "", "Büro")})
            << none << true << QStringList{"u1"} << ok << "timetracking_Umbau_Praxis_Weber_2._OG_2026-03-01_2026-03-31.csv"
            << QStringList{"Max Muster;Umbau Praxis Weber / 2. OG;;2026-03-02 08:00;2026-03-02 09:00;01:00;ja;",
                           "Max Muster; Umbau Praxis Weber / 2. OG ;;2026-03-03 08:00;2026-03-03 09:00;01:00;ja;"};
        // No character of the project name survives in the file name, so two underscores meet
        // where it would stand. The output is a PDF, so no lines are compared.
        QTest::newRow("project of disallowed characters")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "P3" << "pdf"
            << Json::array({entry("2026-03-02T08:00:00", "2026-03-02T09:00:00", "P3", "äöü")}) << none << true
            << QStringList{"u1"} << ok << "timetracking__2026-03-01_2026-03-31.pdf" << QStringList{};
        // "gone" is not among the company's members, so there is no name to show and the id takes
        // its place.
        QTest::newRow("former member")
            << Case::plain << true << S::selectedUser << QStringList{} << "gone" << first << last << "Keine" << ""
            << "csv" << one << none << true << QStringList{"gone"} << ok << monthCsv
            << QStringList{"gone;Büro;;2026-03-05 09:00;2026-03-05 10:00;01:00;ja;"};
        // One approved request over two days; gathering() serves it from both vacation lists.
        const Json vacation = Json::array({Json{{"id", "V1"},
                                                {"user_id", "u1"},
                                                {"start_date", "2026-03-09"},
                                                {"end_date", "2026-03-10"},
                                                {"type", "vacation"},
                                                {"status", "approved"}}});
        // No bookings are needed for an export. The request becomes one line per day with equal
        // start and end, no duration and "nein" for billable, and these lines are kept although
        // they have no length.
        QTest::newRow("vacation days only")
            << Case::plain << false << S::selectedUser << QStringList{} << "u1" << first << last << "Tag" << "" << "csv"
            << none << vacation << true << QStringList{"u1"} << ok << monthCsv
            << QStringList{"Max Muster;Abwesenheit;Urlaub;2026-03-09 00:00;2026-03-09 00:00;00:00;nein;Urlaub",
                           "Max Muster;Abwesenheit;Urlaub;2026-03-10 00:00;2026-03-10 00:00;00:00;nein;Urlaub"};
        // Without the owner role the scope and the chosen ids have no effect: all users and u2, u3
        // are requested, yet the one list asked for is u1's.
        QTest::newRow("a plain member exports the calendar user")
            << Case::plain << false << S::allUsers << QStringList{"u2", "u3"} << "u1" << first << last << "Keine" << ""
            << "csv" << one << none << true << QStringList{"u1"} << ok << monthCsv
            << QStringList{max + "2026-03-05 09:00;2026-03-05 10:00;01:00;ja;"};
        // The member list runs Max, Erika, u3, while the lines come out by displayed name: "Erika
        // Beispiel", "Max Muster", "u3". Each of the three gets the same booking, since the reply
        // names no user.
        QTest::newRow("all users") << Case::plain << true << S::allUsers << QStringList{} << "u1" << first << last
                                   << "User" << "" << "csv" << one << none << true << QStringList{"u1", "u2", "u3"} << ok
                                   << monthCsv
                                   << QStringList{"Erika Beispiel;Büro;;2026-03-05 09:00;2026-03-05 10:00;01:00;ja;",
                                                  max + "2026-03-05 09:00;2026-03-05 10:00;01:00;ja;",
                                                  "u3;Büro;;2026-03-05 09:00;2026-03-05 10:00;01:00;ja;"};
        // Cancelling is not an error: the name has been suggested, but nothing is written and
        // neither kind of message appears.
        QTest::newRow("cancelled save dialog")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << one << none << false << QStringList{"u1"} << "" << monthCsv << QStringList{};
        // Losing one list does not stop the export. Which of the two requests meets the dropped
        // reply is left open, so "?" makes gathering() count the lines instead of comparing them.
        QTest::newRow("one user's list dropped")
            << Case::drop << true << S::chooseUser << QStringList{"u1", "u2"} << "u1" << first << last << "Keine" << ""
            << "csv" << one << none << true << QStringList{"u1", "u2"} << ok << monthCsv << QStringList{"?"};
        // A blank id does not count as a chosen user. The check comes before any list request, so
        // there is no loading message and no dialog either.
        QTest::newRow("no user chosen") << Case::plain << true << S::chooseUser << QStringList{" "} << "u1" << first
                                        << last << "Keine" << "" << "csv" << one << none << true << QStringList{}
                                        << "Kein Benutzer ausgewählt" << "" << QStringList{};
        QTest::newRow("no company") << Case::noCompany << true << S::selectedUser << QStringList{} << "u1" << first << last
                                    << "Keine" << "" << "csv" << one << none << true << QStringList{}
                                    << "Kein Unternehmen ausgewählt" << "" << QStringList{};
        // The list is fetched, but its one entry lies in April. The export ends before the save
        // dialog, unlike the zero length row above.
        QTest::newRow("nothing in the range")
            << Case::plain << true << S::selectedUser << QStringList{} << "u1" << first << last << "Keine" << "" << "csv"
            << Json::array({entry("2026-04-02T08:00:00", "2026-04-02T09:00:00")}) << none << true << QStringList{"u1"}
            << "Keine Einträge im ausgewählten Zeitraum" << "" << QStringList{};
        // The write hook throws after the dialog, and the exception's text has to appear behind
        // the fixed beginning of the message.
        QTest::newRow("write failed") << Case::failWrite << true << S::selectedUser << QStringList{} << "u1" << first
                                      << last << "Keine" << "" << "csv" << one << none << true << QStringList{"u1"}
                                      << "Export fehlgeschlagen: Disk full" << monthCsv << QStringList{};
        // The workbook is built after the dialog has been answered, which is why a file name is
        // expected although no file can be made.
        QTest::newRow("build failed") << Case::failBuild << true << S::selectedUser << QStringList{} << "u1" << first
                                      << last << "Keine" << "" << "xlsx" << one << none << true << QStringList{"u1"}
                                      << "Export fehlgeschlagen: No temporary file" << "timetracking_2026-03-01_2026-03-31.xlsx"
                                      << QStringList{};
    }
    void gathering()
    {
        QFETCH(Case, kind);
        QFETCH(bool, owner);
        QFETCH(TimetrackingExportUserScope, scope);
        QFETCH(QStringList, chosen);
        QFETCH(QString, calendarUser);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, grouping);
        QFETCH(QString, projectId);
        QFETCH(QString, format);
        QFETCH(Json, list);
        QFETCH(Json, vacations);
        QFETCH(bool, savePath);
        QFETCH(QStringList, users);
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        QFETCH(QStringList, lines);

        // A row without a company still fills the session's company list; it just selects none.
        signIn(owner, kind != Case::noCompany);
        // Answers each request that has no reply of its own, however many users are asked.
        _backend->setDefaultReply(test::reply(200, Json{{"entries", list}}).repeated());
        if (kind == Case::drop)
            _backend->on("GET", "/api/timetracking/list", test::reply(200).dropped());
        _backend->on("GET", "/api/timetracking/vacation/list_my", test::reply(200, Json{{"requests", vacations}}));
        _backend->on("GET", "/api/timetracking/vacation/list_approved", test::reply(200, Json{{"requests", vacations}}));
        // An empty optional is what a cancelled save dialog returns.
        if (!savePath)
            _savePath.reset();
        _failWrite = kind == Case::failWrite;
        if (kind == Case::failBuild)
            qputenv("TMPDIR", "/proc"); // exists, but takes no files

        TimetrackingExportRunner::Request request;
        request.choices.fromDate = from.startOfDay();
        request.choices.toDate = to.startOfDay();
        request.choices.grouping = grouping;
        request.choices.format = format;
        // Without totals the file holds the header and the entry lines alone, so the columns can
        // list all of its lines.
        request.choices.addTotals = false;
        request.choices.userScope = scope;
        request.choices.selectedUserIds = QSet<QString>(chosen.begin(), chosen.end());
        // The vacation option follows from the row's data, so rows without vacation requests
        // export bookings alone.
        request.choices.includeVacationDays = !vacations.empty();
        // Left unset, the project id means no filter; an empty string would be a value of its own.
        if (!projectId.isEmpty())
            request.choices.projectId = projectId;
        request.calendarUserId = calendarUser;
        request.projects = {{"P1", "Umbau Praxis Weber / 2. OG"}, {"P2", "Büro"}, {"P3", "äöü"}};
        // The export is a coroutine. waitFor() runs the event loop until it has ended, so the
        // checks below see the final state of the hooks' lists.
        QVERIFY(QCoro::waitFor(test::finished(_runner->performExport(request))));

        QStringList asked;
        for (const test::RecordedRequest &sent : _backend->requests()) {
            if (sent.path() == "/api/timetracking/list")
                asked << QUrlQuery(QString::fromUtf8(sent.query())).queryItemValue(QStringLiteral("user_id"));
        }
        // The order in which the requests go out is not part of the contract, so both sides are
        // compared sorted.
        asked.sort();
        QCOMPARE(asked, users);
        // Comparing the whole list also proves that the dialog opened exactly once, or not at all
        // when no name is expected.
        QCOMPARE(_asked, fileName.isEmpty() ? QStringList{} : QStringList{fileName});
        if (!fileName.isEmpty())
            QCOMPARE(_groups.first().label, format.toUpper());
        // The expected text decides which list is examined, so a success reported as an error
        // fails on the size check.
        const QStringList shown = message.startsWith(u"Export gespeichert") ? _saved : _errors;
        if (message.isEmpty()) {
            QVERIFY(_errors.isEmpty() && _saved.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(message), qPrintable(shown.first()));
        }
        // value(0) gives an empty string when nothing was recorded, which is what a request that
        // stops before loading must leave behind.
        QCOMPARE(_loading.value(0), users.isEmpty() ? QString() : QStringLiteral("Export wird geladen..."));
        if (lines.isEmpty())
            return;
        QCOMPARE(_written.size(), 1);
        // The file ends in a line feed, so the split leaves one empty item at the end. It is
        // checked and taken off like the header, and the entry lines remain.
        QStringList data = QString::fromUtf8(_written.first()).split(QLatin1Char('\n'));
        QCOMPARE(data.takeFirst(), QStringLiteral("Benutzer;Projekt;Task;Start;Ende;Dauer;Abrechenbar;Beschreibung"));
        QCOMPARE(data.takeLast(), QString());
        if (lines == QStringList{"?"}) {
            // Whichever list was dropped, the other user's booking alone is in the file.
            QCOMPARE(data.size(), 1);
            return;
        }
        QCOMPARE(data, lines);
    }

    // Shows that the lists are fetched side by side. If the runner awaited them one after another,
    // the second and third held reply would never be waiting and the check would time out.
    void everyListIsAskedForBeforeTheFirstAnswer()
    {
        signIn(true, true);
        _backend->setDefaultReply(test::reply(200, Json{{"entries", Json::array()}}));
        QList<test::ReplyHandle> held;
        // One held reply for each of the three members that signIn() creates.
        for (int i = 0; i < 3; ++i)
            held << _backend->on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", Json::array()}}).held());
        TimetrackingExportRunner::Request request;
        request.choices = timetracking::defaultExportSettings(kNow.date()).choices;
        request.choices.userScope = TimetrackingExportUserScope::allUsers;
        // Kept and not awaited yet, so the test can look at the requests while the export is still
        // in progress.
        QCoro::Task<bool> running = test::finished(_runner->performExport(request));
        // Runs the event loop until all three requests have arrived or the macro's time limit has
        // passed.
        QTRY_VERIFY(std::all_of(held.cbegin(), held.cend(), [](const test::ReplyHandle &h) { return h.isWaiting(); }));
        for (test::ReplyHandle &handle : held)
            handle.release();
        // A task can only be moved, and it is awaited here after the replies were released;
        // earlier it would wait without end.
        QVERIFY(QCoro::waitFor(std::move(running)));
        // Three empty lists add up to no entries, so the export ends in this error instead of a
        // file.
        QCOMPARE(_errors, QStringList{"Keine Einträge im ausgewählten Zeitraum"});
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << "" << "timetracking_2026-03-01_2026-03-31.csv";
        // Outer blanks vanish, while the blanks and the slash between two words become a single
        // underscore. The dot is allowed and stays, hence "2._OG".
        QTest::newRow("blanks and slash") << "  Umbau Praxis Weber / 2. OG " << "timetracking_Umbau_Praxis_Weber_2._OG_2026-03-01_2026-03-31.csv";
        QTest::newRow("only disallowed") << "äöü" << "timetracking__2026-03-01_2026-03-31.csv";
        // A run of underscores shrinks to one; the hyphen stays, with the blanks on both sides
        // turned into underscores.
        QTest::newRow("underscores collapse") << "a__b - c" << "timetracking_a_b_-_c_2026-03-01_2026-03-31.csv";
    }
    void fileNames()
    {
        QFETCH(QString, project);
        QFETCH(QString, name);
        QCOMPARE(timetracking::exportFileName(project, QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("csv")), name);
    }

private:
    // Fills the session with one company of three: u1, whose role depends on `owner`, u2 with a
    // name, and u3 without one.
    void signIn(bool owner, bool withCompany)
    {
        SessionState &session = _engine->context->session();
        Company company;
        company.companyId = QStringLiteral("c1");
        company.companyName = QStringLiteral("Muster Bau");
        company.member = QList<User>{member("u1", "Max", "Muster", owner ? CompanyRole::owner : CompanyRole::user),
                                     member("u2", "Erika", "Beispiel", CompanyRole::user),
                                     member("u3", "", "", CompanyRole::user)};
        session.setCompanies(QList{company});
        if (withCompany)
            session.setSelectedCompany(company);
        // The signed-in user carries no role here, so the role stands in the company's member list
        // alone.
        session.setUser(member("u1", "Max", "Muster", std::nullopt));
    }

    // The dialog hook returns a task, so the ready path is wrapped in a coroutine. It is taken by
    // value and thus lives as long as the coroutine does.
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> path)
    {
        co_return path;
    }
    // Stands in for the file system. The co_return at the end makes this a coroutine, so the
    // exception is kept in the task and reaches the runner when it awaits the write, not when it
    // calls the hook.
    QCoro::Task<> write(QString path, QByteArray bytes)
    {
        if (_failWrite)
            throw std::runtime_error("Disk full");
        _writtenPaths << path;
        _written << bytes;
        co_return;
    }

    // Declared in the order of dependence, so the default destruction also releases users before
    // what they use.
    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<test::TimetrackingEngine> _engine;
    std::unique_ptr<TimetrackingEntriesService> _entries;
    std::unique_ptr<TimetrackingVacationViewModel> _vacation;
    std::unique_ptr<TimetrackingExportRunner> _runner;
    // Empty stands for a cancelled dialog.
    std::optional<QString> _savePath;
    bool _failWrite = false;
    QStringList _errors;
    QStringList _saved;
    QStringList _loading;
    QStringList _asked;
    // The file types of the last save dialog; the first one's label must be the format in
    // capitals.
    QList<engine::FileTypeGroup> _groups;
    QStringList _writtenPaths;
    // The bytes of each successful write; a failing one adds nothing.
    QList<QByteArray> _written;
};

} // namespace tst_timetracking_export

// The class is declared in this source file, so its generated meta object code is included below
// it.
QTEST_MAIN(tst_timetracking_export::TestTimetrackingExport)
#include "tst_timetracking_export.moc"
