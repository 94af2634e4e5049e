// An ordinary day in the work modules, walked in the real program against the development
// backend: the owner and a member each sign in on a program of their own, on one private X
// server. Every step checks what the screen shows (widgets found by objectName through the widget
// probe preloaded into each program) and what the backend stored, and keeps a screenshot.

#include "tests/e2e/hub_walk.h"
#include "tests/support/single_instance_wire.h"

#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>

#include <sodium.h>
#include <sqlite3.h>

#include <X11/Xlib.h>

using namespace palvero::test;

namespace {

QByteArray instanceKey(const QString &appData)
{
    QDirIterator files(appData, {QStringLiteral("single_instance.key")}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return {};
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

/// UTC, as the backend's queries take it.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

/// The text under `key` of a backend record; empty when there is none.
std::string textOf(const E2eJson &record, const char *key)
{
    return record.is_object() && record.value(key, E2eJson()).is_string() ? record[key].get<std::string>()
                                                                           : std::string();
}

/// The list under `key` of a backend answer; empty when there is none (a failed call).
E2eJson listOf(const E2eJson &answer, const char *key)
{
    return answer.is_object() && answer.value(key, E2eJson()).is_array() ? answer[key] : E2eJson::array();
}

/// The local wall-clock time of a backend timestamp.
QTime localTimeOf(const std::string &timestamp)
{
    return QDateTime::fromString(QString::fromStdString(timestamp), Qt::ISODateWithMs).toLocalTime().time();
}

/// The entries of `list` (a backend answer) whose description is `description`.
QList<E2eJson> entriesDescribed(const E2eJson &list, const std::string &description)
{
    QList<E2eJson> found;
    for (const E2eJson &entry : listOf(list, "entries"))
        if (entry.value("description", E2eJson()).is_string() && entry["description"] == description)
            found << entry;
    return found;
}

} // namespace

class TestWalkthroughWork : public QObject, private HubWalk {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        openDesktop();
        // Skipped or failed: no desktop to host a tray on.
        if (!_display)
            return;
        QVERIFY(hostSystemTray());
    }

    void cleanupTestCase() { closeDesktop(); }

    void anOrdinaryDayInTheWorkModules()
    {
        QTemporaryDir serverData;
        Hub owner;
        Hub member;
        const auto endAll = qScopeGuard([&] {
            endProcess(owner.process);
            endProcess(member.process);
            endProcess(_server);
        });
        _serverData = serverData.path();
        QVERIFY(startServer(_server, _serverData));
        const Credentials ownerLogin = demoOwner();
        QVERIFY2(!ownerLogin.email.isEmpty(), qPrintable(_serverLog));
        _ownerEmail = ownerLogin.email;
        _ownerToken = signInOverHttp(ownerLogin.email, ownerLogin.password);
        QVERIFY(!_ownerToken.isEmpty());
        const E2eJson companies = getOverHttp(QStringLiteral("company/list"), _ownerToken);
        QVERIFY(companies.is_object() && !companies.value("companies", E2eJson::array()).empty());
        _companyId = QString::fromStdString(companies["companies"][0].value("company_id", std::string()));
        const E2eJson me = getOverHttp(QStringLiteral("auth/me"), _ownerToken);
        _ownerId = QString::fromStdString(me.value("id", std::string()));
        QVERIFY(!_ownerId.isEmpty());
        const Credentials memberLogin{firstDemoMember(), QString::fromLatin1(kDemoPassword)};
        _memberToken = signInOverHttp(memberLogin.email, memberLogin.password);
        QVERIFY(!_memberToken.isEmpty());

        // The owner signs in and lands on the home dashboard.
        QVERIFY(launch(owner));
        QVERIFY2(signInAtLoginWindow(_server, _display, owner.window, ownerLogin), qPrintable(_serverLog));
        QVERIFY2(waitForWidget(owner, QStringLiteral("DashboardScope")), qPrintable(names(owner)));
        saveStep(_display, QStringLiteral("walk-dashboard"));

        for (const auto step : {&TestWalkthroughWork::bookMoveAndDeleteInTheWeek,
                                &TestWalkthroughWork::clockInAndOut,
                                &TestWalkthroughWork::stagedOfflineEntriesArriveOnce}) {
            (this->*step)(owner);
            if (QTest::currentTestFailed())
                return;
        }
        // A member, who has been through the onboarding, signs in on a program of her own on the
        // same desktop.
        QVERIFY(launch(member));
        QVERIFY2(signInAtLoginWindow(_server, _display, member.window, memberLogin, false), qPrintable(_serverLog));
        QVERIFY2(waitForWidget(member, QStringLiteral("DashboardScope")), qPrintable(names(member)));
        requestAndApproveVacation(member, owner);
        if (QTest::currentTestFailed())
            return;
        exchangeMessages(member, owner);
        if (QTest::currentTestFailed())
            return;
        // The hotkey step stays with the owner's program: it started first and so holds the
        // desktop's key grabs.
        for (const auto step : {&TestWalkthroughWork::appointmentReminderPopsUp,
                                &TestWalkthroughWork::moveACardAndComment,
                                &TestWalkthroughWork::openTheSettingsScreens,
                                &TestWalkthroughWork::hideToTrayAndComeBackByHotkey}) {
            (this->*step)(owner);
            if (QTest::currentTestFailed())
                return;
        }
        // The command lines are read while both programs still run.
        const QStringList commandLines = commandLinesOf({&owner, &member});
        exitThroughTheSingleInstance(owner);
        if (QTest::currentTestFailed())
            return;
        endProcess(member.process);
        tokensStayOutOfFilesLogsAndCommandLines({&owner, &member}, commandLines);
    }

private:
    // ---- steps ------------------------------------------------------------------------------

    // A drag over the empty week grid opens the entry dialog for that hour; saved, the booking
    // is stored; dragged down by an hour it moves; the block's delete button removes it.
    void bookMoveAndDeleteInTheWeek(Hub &hub)
    {
        QVERIFY(openDeepLink(withoutProbe(hub), QStringLiteral("/activity/bookings")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("weekCalendarGrid")), qPrintable(names(hub)));
        QVERIFY(bringForward(_display, hub));
        // A day of this week that the seed left free, so the new block has its column alone.
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        for (int offset = 0; offset < 5 && !_freeDay.isValid(); ++offset)
            if (listOf(ownEntriesOf(monday.addDays(offset)), "entries").empty())
                _freeDay = monday.addDays(offset);
        QVERIFY(_freeDay.isValid());
        const QDate today = _freeDay;
        // Without the weekend the day columns are wide enough for the blocks' own buttons.
        QTRY_VERIFY_WITH_TIMEOUT(widgetOf(hub, QStringLiteral("bookingsWeekendSwitch")).has_value(), 10000);
        if (widgetOf(hub, QStringLiteral("bookingsWeekendSwitch"))->checked) {
            QVERIFY(clickWidget(hub, QStringLiteral("bookingsWeekendSwitch")));
            QTRY_VERIFY_WITH_TIMEOUT(!widgetOf(hub, QStringLiteral("bookingsWeekendSwitch"))->checked, 10000);
        }
        QVERIFY(dragInWeek(hub, today, QTime(10, 0), QTime(11, 0)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("entryDescription")));
        QVERIFY(typeText(QStringLiteral("Angebot Praxis Weber")));
        QVERIFY(clickWidget(hub, QStringLiteral("entrySave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("timetrackingEntryDialog")));
        E2eJson booked;
        QTRY_VERIFY_WITH_TIMEOUT((booked = ownEntry(today, "Angebot Praxis Weber")).is_object(), 15000);
        QCOMPARE(localTimeOf(textOf(booked, "start")), QTime(10, 0));
        saveStep(_display, QStringLiteral("walk-week-booked"));

        // The block moves by the hour it is dragged.
        const QPoint block = weekPoint(hub, today, QTime(10, 30));
        QVERIFY(drag(hub.window, block, block + QPoint(0, int(kHourHeight)), 8));
        QTRY_VERIFY_WITH_TIMEOUT(localTimeOf(textOf(ownEntry(today, "Angebot Praxis Weber"), "start")) == QTime(11, 0),
                                 15000);
        saveStep(_display, QStringLiteral("walk-week-moved"));

        // Hovered, the block shows its actions; "Löschen" removes the booking.
        QVERIFY2(hoverUntilAction(hub, block + QPoint(0, int(kHourHeight)), QStringLiteral("weekActionDelete")),
                 qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("weekActionDelete")));
        QTRY_VERIFY_WITH_TIMEOUT(ownEntry(today, "Angebot Praxis Weber").is_null(), 15000);
        saveStep(_display, QStringLiteral("walk-week-deleted"));
    }

    // The bookings toolbar's punch button clocks in through its dialog and, pressed again, out.
    void clockInAndOut(Hub &hub)
    {
        QVERIFY(clickWidget(hub, QStringLiteral("bookingsPunch")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingClockInDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("clockInDescription")));
        QVERIFY(typeText(QStringLiteral("Werkstatt aufraeumen")));
        QVERIFY(clickWidget(hub, QStringLiteral("clockInStart")));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(runningEntry(), "description") == "Werkstatt aufraeumen", 15000);
        QTRY_VERIFY_WITH_TIMEOUT(widgetText(hub, QStringLiteral("bookingsPunch")).startsWith(QStringLiteral("Ausstempeln")),
                                 15000);
        saveStep(_display, QStringLiteral("walk-clocked-in"));

        QVERIFY(clickWidget(hub, QStringLiteral("bookingsPunch")));
        QTRY_VERIFY_WITH_TIMEOUT(runningEntry().is_null(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(widgetText(hub, QStringLiteral("bookingsPunch")) == QStringLiteral("Einstempeln"),
                                 15000);
        QCOMPARE(ownEntries(QDate::currentDate(), "Werkstatt aufraeumen").size(), 1);
        saveStep(_display, QStringLiteral("walk-clocked-out"));
    }

    // With the backend gone, two bookings are staged in the program and the first one changed;
    // the user looks at another tab and another module meanwhile. Once the backend is back, the
    // queue sends each exactly once, with its last values and without a restart, and the week
    // shows the backend's entries again, although its screen was opened while it was away.
    void stagedOfflineEntriesArriveOnce(Hub &hub)
    {
        const QDate day = _freeDay;
        endProcess(_server);
        const QString totalBefore = widgetText(hub, QStringLiteral("bookingsTotal"));
        const std::pair<QTime, const char *> staged[] = {{QTime(13, 0), "Offline Aufmass"},
                                                          {QTime(14, 0), "Offline Materialliste"}};
        for (const auto &[at, description] : staged) {
            QVERIFY(dragInWeek(hub, day, at, at.addSecs(3600)));
            QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
            QVERIFY(clickWidget(hub, QStringLiteral("entryDescription")));
            QVERIFY(typeText(QString::fromLatin1(description)));
            QVERIFY(clickWidget(hub, QStringLiteral("entrySave")));
            QVERIFY2(waitForWidgetGone(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
        }
        // Both are booked on screen while nothing reached the backend.
        QTRY_VERIFY_WITH_TIMEOUT(widgetText(hub, QStringLiteral("bookingsTotal")) != totalBefore, 10000);
        // The first one is changed through its block's edit action: it stays one booking to create.
        const std::string edited = "Offline Aufmass Praxis Weber";
        QVERIFY2(hoverUntilAction(hub, weekPoint(hub, day, QTime(13, 30)), QStringLiteral("weekActionEdit")),
                 qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("weekActionEdit")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
        QCOMPARE(widgetText(hub, QStringLiteral("entryDescription")), QStringLiteral("Offline Aufmass"));
        QVERIFY(typeInto(hub, QStringLiteral("entryDescription"), QString::fromStdString(edited)));
        QVERIFY(clickWidget(hub, QStringLiteral("entrySave")));
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
        // The queue holds both, waiting ("local") with the failure of their last attempt. One
        // look-up per try: the program may be sending them again by the time of another.
        const QStringList waiting{QStringLiteral("local create Offline Aufmass Praxis Weber failed"),
                                  QStringLiteral("local create Offline Materialliste failed")};
        QStringList seen;
        QVERIFY2(QTest::qWaitFor([&] { return (seen = queueRows(hub)) == waiting; }, 10000),
                 qPrintable(seen.join(u',')));
        saveStep(_display, QStringLiteral("walk-offline-staged"));

        // Another tab and back, another module and back, all while the backend is away.
        const auto clickTab = [&](const QString &label) {
            const std::optional<ProbedCell> tab = cellWith(hub, QStringLiteral("timetrackingTabBar"), label);
            return tab && click(hub.window, tab->rect.center());
        };
        QVERIFY2(clickTab(QStringLiteral("Kalender")), qPrintable(names(hub)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingAppointmentsPage")), qPrintable(names(hub)));
        QVERIFY2(clickTab(QStringLiteral("Zeiterfassung")), qPrintable(names(hub)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("weekCalendarGrid")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("moduleButton:fd103201-2f3c-45e9-8767-28dbf816b47f")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("PlantrailScope")), qPrintable(names(hub)));
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("DesktopTimeTrackingScreen")), qPrintable(names(hub)));
        saveStep(_display, QStringLiteral("walk-offline-elsewhere"));
        QVERIFY(clickWidget(hub, QStringLiteral("moduleButton:0a3bb4b8-65ce-460c-b052-412330b50ae5")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("weekCalendarGrid")), qPrintable(names(hub)));
        QVERIFY2(clickTab(QStringLiteral("Kalender")), qPrintable(names(hub)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingAppointmentsPage")), qPrintable(names(hub)));
        QVERIFY2(clickTab(QStringLiteral("Zeiterfassung")), qPrintable(names(hub)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("weekCalendarGrid")), qPrintable(names(hub)));
        // Opened without the backend, the week holds the queue's two hours alone.
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(hub, QStringLiteral("bookingsTotal")), QStringLiteral("02:00 gesamt"), 10000);

        _serverLog.clear();
        QVERIFY(startServer(_server, _serverData));
        QElapsedTimer back;
        back.start();
        for (const std::string &description : {edited, std::string("Offline Materialliste")})
            QTRY_VERIFY2_WITH_TIMEOUT(ownEntry(day, description).is_object(), qPrintable(serverLog(_server)), 20000);
        QVERIFY2(back.elapsed() <= 20000, qPrintable(QString::number(back.elapsed())));
        const E2eJson first = ownEntry(day, edited);
        QCOMPARE(localTimeOf(textOf(first, "start")), QTime(13, 0));
        QCOMPARE(localTimeOf(textOf(first, "end")), QTime(14, 0));
        QVERIFY(ownEntries(day, "Offline Aufmass").isEmpty());
        // The event socket comes back by itself, too.
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(_server).contains("GET /ws 101"), qPrintable(_serverLog), 15000);
        QVERIFY2(QTest::qWaitFor([&] { return (seen = queueRows(hub)).isEmpty(); }, 15000),
                 qPrintable(seen.join(u',')));
        // Each came once, and as one create: the change went into it.
        QCOMPARE(serverLog(_server).count("POST /api/timetracking/create 200"), 2);
        QCOMPARE(serverLog(_server).count("PUT /api/timetracking/update"), 0);
        for (const std::string &description : {edited, std::string("Offline Materialliste")})
            QCOMPARE(ownEntries(day, description).size(), 1);
        // The week shows what the backend holds for it, not the queue's rows alone.
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(hub, QStringLiteral("bookingsTotal")),
                                  ownWeekTotal(day) + QStringLiteral(" gesamt"), 15000);
        QVERIFY(widgetText(hub, QStringLiteral("bookingsTotal")) != QStringLiteral("02:00 gesamt"));
        saveStep(_display, QStringLiteral("walk-offline-arrived"));
    }

    // The member asks for a day off on her vacation tab; the owner approves it on the manage
    // page, and the backend keeps it approved.
    void requestAndApproveVacation(Hub &member, Hub &owner)
    {
        QVERIFY(openDeepLink(withoutProbe(member), QStringLiteral("/activity/urlaub")));
        QVERIFY(bringForward(_display, member));
        // A click while the tab still loads its allowance goes unheard: the picker is awaited.
        for (const char *button : {"vacationStartButton", "vacationEndButton"}) {
            bool picking = false;
            for (int attempt = 0; attempt < 3 && !picking; ++attempt)
                picking = clickWidget(member, QString::fromLatin1(button))
                          && waitForWidget(member, QStringLiteral("datePickerConfirm"), 5000);
            QVERIFY2(picking, qPrintable(names(member)));
            QVERIFY(clickWidget(member, QStringLiteral("datePickerConfirm")));
            QVERIFY(waitForWidgetGone(member, QStringLiteral("datePickerDialog")));
        }
        const QString reason = QStringLiteral("Umzug nach Bonn");
        QVERIFY(clickWidget(member, QStringLiteral("vacationReasonField")));
        QVERIFY(typeText(reason));
        QVERIFY(clickWidget(member, QStringLiteral("vacationSendButton")));
        E2eJson request;
        QTRY_VERIFY2_WITH_TIMEOUT((request = memberRequest(reason)).is_object(), qPrintable(serverLog(_server)), 15000);
        QVERIFY(textOf(request, "status") == "pending");
        saveStep(_display, QStringLiteral("walk-vacation-requested"));

        QVERIFY(openDeepLink(withoutProbe(owner), QStringLiteral("/activity/urlaub/manage")));
        QVERIFY(bringForward(_display, owner));
        // The search narrows the open requests to hers.
        QTRY_VERIFY2_WITH_TIMEOUT(count(owner, QStringLiteral("vacationRowApprove")) > 0, qPrintable(names(owner)),
                                  15000);
        // The page may still take a reload that leaves the text unfiltered: typed again.
        bool narrowed = false;
        for (int attempt = 0; attempt < 3 && !narrowed; ++attempt) {
            QVERIFY(clickWidget(owner, QStringLiteral("vacationManageSearch")));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
            QVERIFY(typeText(reason));
            narrowed = QTest::qWaitFor([&] { return count(owner, QStringLiteral("vacationRowApprove")) == 1; }, 5000);
        }
        QVERIFY2(narrowed, qPrintable(names(owner)));
        QVERIFY(clickWidget(owner, QStringLiteral("vacationRowApprove")));
        QVERIFY(clickWidget(owner, QStringLiteral("vacationActionConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(memberRequest(reason), "status") == "approved", 15000);
        saveStep(_display, QStringLiteral("walk-vacation-approved"));
    }

    // On the workshop's maintenance board a card moves to the next column; its task page takes a
    // comment.
    void moveACardAndComment(Hub &hub)
    {
        QVERIFY(clickWidget(hub, QStringLiteral("moduleButton:fd103201-2f3c-45e9-8767-28dbf816b47f")));
        const QString spaceId = idNamed(getOverHttp(QStringLiteral("plantrail/spaces/list?company_id=%1").arg(_companyId),
                                                    _ownerToken),
                                        "spaces", "Werkstatt");
        const QString projectId =
            projectNamed(_companyId, QStringLiteral("Werkstatt"), QStringLiteral("Maschinenpflege"), _ownerToken);
        QVERIFY(!spaceId.isEmpty() && !projectId.isEmpty());
        const QString project = QStringLiteral("plantrailTreeProject_") + projectId;
        // The sidebar lists the spaces; a folded one opens on a click on its header.
        std::optional<ProbedWidget> space;
        QTRY_VERIFY2_WITH_TIMEOUT((space = widgetOf(hub, QStringLiteral("plantrailSpaceTile_") + spaceId)).has_value(),
                                  qPrintable(names(hub)), 15000);
        if (!widgetOf(hub, project))
            QVERIFY(click(hub.window, QPoint(space->shown.left() + 60, space->shown.top() + 18)));
        QVERIFY2(waitForWidget(hub, project), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, project));
        QVERIFY2(waitForWidget(hub, QStringLiteral("plantrailBoardTab")), qPrintable(names(hub)));

        const QString boardTasks =
            QStringLiteral("plantrail/board/tasks?company_id=%1&project_id=%2").arg(_companyId, projectId);
        const E2eJson columns = getOverHttp(
            QStringLiteral("plantrail/columns/list?company_id=%1&space_id=%2").arg(_companyId, spaceId), _ownerToken);
        QVERIFY(listOf(columns, "columns").size() >= 2);
        const std::string firstColumn = columns["columns"][0].value("id", "");
        const std::string secondColumn = columns["columns"][1].value("id", "");
        std::string taskId;
        for (const E2eJson &task : listOf(getOverHttp(boardTasks, _ownerToken), "tasks"))
            if (task.value("column_id", E2eJson()) == firstColumn)
                taskId = task.value("id", "");
        QVERIFY(!taskId.empty());
        const QString card = QStringLiteral("kanban-task-") + QString::fromStdString(taskId);
        std::optional<ProbedWidget> from;
        std::optional<ProbedWidget> to;
        QTRY_VERIFY2_WITH_TIMEOUT((from = widgetOf(hub, card)).has_value()
                                      && (to = widgetOf(hub, QStringLiteral("kanban-column-")
                                                                 + QString::fromStdString(secondColumn)))
                                             .has_value(),
                                  qPrintable(names(hub)), 15000);
        QVERIFY(drag(hub.window, from->center(), to->center(), 10));
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (const E2eJson &task : listOf(getOverHttp(boardTasks, _ownerToken), "tasks"))
                    if (task.value("id", "") == taskId)
                        return task.value("column_id", E2eJson()) == secondColumn;
                return false;
            }(),
            qPrintable(serverLog(_server)), 15000);
        std::optional<ProbedWidget> moved;
        QTRY_VERIFY_WITH_TIMEOUT((moved = widgetOf(hub, card)).has_value() && moved->rect.left() > from->rect.right(),
                                 15000);
        saveStep(_display, QStringLiteral("walk-card-moved"));

        QVERIFY(click(hub.window, moved->center()));
        QVERIFY2(waitForWidget(hub, QStringLiteral("PlantrailTaskPage")), qPrintable(names(hub)));
        // Until the task is in, the page has no form yet: the form then pushes the comments down.
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("plantrailTaskLoading")), qPrintable(names(hub)));
        const QString comment = QStringLiteral("Filter bestellt, kommt Freitag.");
        // The comments come last on the page: the wheel scrolls down to them.
        QVERIFY(scrollAndClick(hub, QStringLiteral("plantrailTaskScroll"), QStringLiteral("commentComposer")));
        QVERIFY(typeText(comment));
        QVERIFY(scrollAndClick(hub, QStringLiteral("plantrailTaskScroll"), QStringLiteral("commentSend")));
        QTRY_VERIFY2_WITH_TIMEOUT(hasWidgetText(hub, QStringLiteral("commentBody"), comment), qPrintable(names(hub)),
                                  15000);
        const E2eJson comments =
            getOverHttp(QStringLiteral("plantrail/tasks/comments/list?company_id=%1&project_id=%2&task_id=%3")
                            .arg(_companyId, projectId, QString::fromStdString(taskId)),
                        _ownerToken);
        QVERIFY2(comments.dump().find(comment.toStdString()) != std::string::npos, comments.dump().c_str());
        saveStep(_display, QStringLiteral("walk-task-comment"));
    }

    // The top bar's three buttons open the company settings with the company's mail settings,
    // the app settings and the profile.
    void openTheSettingsScreens(Hub &hub)
    {
        const std::pair<const char *, const char *> screens[] = {
            {"companySettingsButton", "DesktopCompanySettingsScreen"},
            {"settingsButton", "DesktopSettingsScreen"},
            {"profileButton", "DesktopProfileScreen"},
        };
        for (const auto &[button, screen] : screens) {
            QVERIFY(clickWidget(hub, QString::fromLatin1(button)));
            QVERIFY2(waitForWidget(hub, QString::fromLatin1(screen)), qPrintable(names(hub)));
            saveStep(_display, QStringLiteral("walk-") + QString::fromLatin1(screen));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(_server).contains("GET /api/company/email-settings 200"),
                                  qPrintable(_serverLog), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(hub, QStringLiteral("profileHeaderEmail")), _ownerEmail, 15000);
    }

    // The single-instance "exit", proven with the instance's key, ends the program in order.
    void exitThroughTheSingleInstance(Hub &hub)
    {
        const QByteArray key = instanceKey(hub.appData.path());
        QCOMPARE(key.size(), 64);
        SingleInstanceWire wire(quint16(hub.environment.value(QStringLiteral("PALVERO_SINGLE_INSTANCE_PORT")).toUInt()),
                                key);
        QVERIFY(wire.handshake());
        wire.send(wire.signedLine(R"({"type":"exit"})") + '\n');
        QVERIFY(wire.close());
        QVERIFY(hub.process.waitForFinished(15000));
        QCOMPARE(hub.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hub.process.exitCode(), 0);
        // Only the time-tracking screen opened while the walk had stopped the backend may have
        // logged its failed start-up loads.
        const QString log = logsText(hub.appData.path());
        for (const QString &line : log.split(QLatin1Char('\n')))
            QVERIFY2(!line.contains(QStringLiteral("[ERROR]"))
                         || line.endsWith(QStringLiteral("] [ERROR] Time-tracking start-up loads: Connection refused")),
                     qPrintable(log));
    }

    // The member writes to the owner, whose program counts it on the chat button's badge and,
    // as its window is not the focused one, shows the message pop-up; the owner answers in the
    // same conversation, which then no longer counts. The owner's event socket came back after
    // the backend's restart in the offline step: the pushes must reach it all the same.
    void exchangeMessages(Hub &member, Hub &owner)
    {
        const QString question = QStringLiteral("Hast du kurz Zeit fuer das Angebot?");
        // The seed leaves the owner unread messages of others.
        QTRY_VERIFY_WITH_TIMEOUT(widgetOf(owner, QStringLiteral("chatLauncherButton")).has_value(), 15000);
        const int unreadBefore = ownerUnread();
        const int unreadFromHerBefore = ownerUnread("Anna");
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(owner, QStringLiteral("chatLauncherBadge")).toInt(), unreadBefore, 15000);
        QVERIFY(bringForward(_display, member));
        QVERIFY(openChatWith(member, QStringLiteral("Miriam")));
        QVERIFY(typeText(question));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(_server).contains("POST /api/messenger/messages/send 200"),
                                  qPrintable(_serverLog), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(owner, QStringLiteral("messengerPopupPreview")).contains(question),
                                  qPrintable(names(owner)), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(owner, QStringLiteral("chatLauncherBadge")).toInt() == unreadBefore + 1,
                                  qPrintable(widgetText(owner, QStringLiteral("chatLauncherBadge"))), 15000);
        QCOMPARE(ownerUnread(), unreadBefore + 1);
        saveStep(_display, QStringLiteral("walk-message-popup"));
        QVERIFY(clickWidget(owner, QStringLiteral("messengerPopupClose")));
        QVERIFY(waitForWidgetGone(owner, QStringLiteral("messengerPopupCard")));

        const QString answer = QStringLiteral("Ja, in zehn Minuten.");
        QVERIFY(bringForward(_display, owner));
        QVERIFY(openChatWith(owner, QStringLiteral("Anna")));
        QTRY_VERIFY2_WITH_TIMEOUT(hasWidgetText(owner, QStringLiteral("chatMessageBody"), question),
                                  qPrintable(names(owner)), 15000);
        QVERIFY(typeText(answer));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(hasWidgetText(member, QStringLiteral("chatMessageBody"), answer),
                                  qPrintable(names(member)), 15000);
        // Read, her conversation no longer counts; the others' messages still do.
        QTRY_COMPARE_WITH_TIMEOUT(ownerUnread("Anna"), 0, 15000);
        QCOMPARE(ownerUnread(), unreadBefore - unreadFromHerBefore);
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(owner, QStringLiteral("chatLauncherBadge")).toInt(),
                                  unreadBefore - unreadFromHerBefore, 15000);
        saveStep(_display, QStringLiteral("walk-messages"));
        // A click beside the panel closes it.
        const std::optional<ProbedWidget> scrim = widgetOf(owner, QStringLiteral("chatLauncherScrim"));
        QVERIFY(scrim.has_value());
        QVERIFY(click(owner.window, scrim->shown.topLeft() + QPoint(10, 10)));
        QVERIFY(waitForWidgetGone(owner, QStringLiteral("chatLauncherPanel")));
    }

    // An appointment that starts in ten minutes lies within the reminder's lead time: once it is
    // stored, its reminder pops up at once in a window of its own.
    void appointmentReminderPopsUp(Hub &hub)
    {
        QVERIFY(openDeepLink(withoutProbe(hub), QStringLiteral("/activity/termine")));
        QVERIFY(bringForward(_display, hub));
        QVERIFY(clickWidget(hub, QStringLiteral("appointmentsCreate")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("appointmentCreateDialog")), qPrintable(names(hub)));
        const QString title = QStringLiteral("Kundentermin Weber");
        QVERIFY(clickWidget(hub, QStringLiteral("appointmentTitle")));
        QVERIFY(typeText(title));
        // Whole minutes: the field shows no seconds.
        QDateTime start = QDateTime::currentDateTime().addSecs(600);
        start.setTime(QTime(start.time().hour(), start.time().minute()));
        // The field picks a date, then a time: today stays, the time is typed over.
        QVERIFY(clickWidget(hub, QStringLiteral("appointmentStartBox")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("datePickerDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("datePickerConfirm")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timePickerDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("timePickerEdit")));
        // A time field takes typed digits into its selected section: the hour is selected first,
        // else a start in the next hour would keep the current one.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Home"), QStringLiteral("shift+Right"),
                         QStringLiteral("shift+Right")}));
        QVERIFY(typeText(start.toString(QStringLiteral("HH:mm"))));
        QVERIFY(clickWidget(hub, QStringLiteral("timePickerConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("timePickerDialog")));
        QTRY_COMPARE_WITH_TIMEOUT(widgetText(hub, QStringLiteral("appointmentStartBox")),
                                  start.toString(QStringLiteral("dd.MM.yyyy HH:mm")), 5000);
        QVERIFY(clickWidget(hub, QStringLiteral("appointmentCreate")));
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("appointmentCreateDialog")), qPrintable(names(hub)));
        E2eJson stored;
        const QString range = QStringLiteral("timetracking/appointments/list?company_id=%1&user_id=%2&from=%3&to=%4")
                                  .arg(_companyId, _ownerId, isoUtc(start.addSecs(-3600)), isoUtc(start.addSecs(3600)));
        for (const E2eJson &appointment : listOf(getOverHttp(range, _ownerToken), "appointments"))
            if (textOf(appointment, "title") == title.toStdString())
                stored = appointment;
        QVERIFY2(stored.is_object(), qPrintable(serverLog(_server)));
        QCOMPARE(QDateTime::fromString(QString::fromStdString(textOf(stored, "start")), Qt::ISODateWithMs), start);

        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(hub, QStringLiteral("reminderPopupDetail")).contains(title),
                                  qPrintable(names(hub) + QLatin1Char('\n') + logsText(hub.appData.path())), 15000);
        saveStep(_display, QStringLiteral("walk-reminder"));
        // A click while the pop-up is still being placed in its corner can go unheard: clicked
        // again while its card is there.
        bool gone = false;
        for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
            if (const auto close = widgetOf(hub, QStringLiteral("reminderPopupClose")))
                QVERIFY(click(close->window, close->center()));
            gone = waitForWidgetGone(hub, QStringLiteral("reminderPopupCard"), 5000);
        }
        QVERIFY2(gone, qPrintable(names(hub)));
    }

    // With a tray to come back from, closing the window hides it (the first time after a hint);
    // the hotkey that brings the main window forward shows it again as it was.
    void hideToTrayAndComeBackByHotkey(Hub &hub)
    {
        const QImage before = grabWindow(_display, hub.window);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = hub.window;
        event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(_display, hub.window, False, NoEventMask, &event);
        XFlush(_display);
        QVERIFY2(waitForWidget(hub, QStringLiteral("confirmDialog")), qPrintable(names(hub)));
        QVERIFY(widgetText(hub, QStringLiteral("confirmDialogTitle")).contains(QStringLiteral("Tray")));
        saveStep(_display, QStringLiteral("walk-tray-hint"));
        QVERIFY(clickWidget(hub, QStringLiteral("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewableWindows(_display, kHubTitle).contains(hub.window), 10000);
        const QList<unsigned long> hidden = viewableWindows(_display, kHubTitle);
        unsigned long shown = 0;
        QCOMPARE(hub.process.state(), QProcess::Running);
        saveStep(_display, QStringLiteral("walk-tray-hidden"));

        // Sent through the X server's test extension, as a keyboard would type it; the key grab
        // of the program that started first takes it.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+c")}));
        // Shown again, the window may come back as a new native window: the main window is the
        // full-size one that was not there while it was hidden.
        QTRY_VERIFY2_WITH_TIMEOUT((shown = newMainWindow(hidden)) != 0, qPrintable(logsText(hub.appData.path())), 10000);
        hub.window = shown;
        // It shows the shell as it was left: the top bar's product mark in its place.
        const QRect mark(0, 0, 300, 50);
        QTRY_VERIFY_WITH_TIMEOUT(!grabWindow(_display, hub.window).isNull()
                                     && !regionDiffers(grabWindow(_display, hub.window), before, mark),
                                 10000);
        QVERIFY(logsText(hub.appData.path()).contains(QStringLiteral("Hotkey pressed: general.focus_main")));
        QVERIFY(waitForWidget(hub, QStringLiteral("DesktopProfileScreen")));
        saveStep(_display, QStringLiteral("walk-tray-back"));
    }

    // No session token of the walk is left where others could read it: in a file of the
    // programs' folders, their logs or their command lines. The backend keeps only tokens'
    // hashes, so every run of 64 hex digits found is hashed and looked up among them.
    void tokensStayOutOfFilesLogsAndCommandLines(const QList<Hub *> &hubs, const QStringList &commandLines)
    {
        const QSet<QByteArray> issued = issuedTokenHashes();
        // The lookup itself works: the test's own sign-in is among the issued tokens.
        QVERIFY(issued.contains(sha256Hex(_ownerToken.toLatin1())));
        // Every sign-in of the walk, the programs' own included, left a token behind.
        QVERIFY(issued.size() >= 4);
        const auto leaked = [&](const QByteArray &text) {
            static const QRegularExpression hex(QStringLiteral("[0-9a-fA-F]{64,}"));
            for (auto match = hex.globalMatch(QString::fromLatin1(text)); match.hasNext();) {
                const QByteArray run = match.next().captured().toLatin1().toLower();
                for (qsizetype at = 0; at + 64 <= run.size(); ++at)
                    if (issued.contains(sha256Hex(run.mid(at, 64))))
                        return true;
            }
            return false;
        };
        for (const QString &commandLine : commandLines)
            QVERIFY2(!leaked(commandLine.toUtf8()), qPrintable(commandLine));
        for (const Hub *hub : hubs) {
            QVERIFY(!logsText(hub->appData.path()).isEmpty());
            QDirIterator files(hub->appData.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                QVERIFY2(!leaked(file.readAll()), qPrintable(file.fileName()));
            }
        }
    }

    // ---- the programs -----------------------------------------------------------------------

    /// A viewable program window of the main window's size that is not among `before`; 0 when
    /// there is none.
    unsigned long newMainWindow(const QList<unsigned long> &before)
    {
        for (const unsigned long window : viewableWindows(_display, kHubTitle)) {
            XWindowAttributes attributes;
            if (!before.contains(window) && XGetWindowAttributes(_display, window, &attributes)
                && attributes.width >= 1280)
                return window;
        }
        return 0;
    }

    /// Xvfb has no desktop around it, so the test is the system tray itself: it owns the tray's
    /// selection, which is how a program learns that there is a tray to hide into. The icons
    /// that ask to dock are left alone (they stay unmapped and cover nothing).
    bool hostSystemTray()
    {
        const int screen = DefaultScreen(_display);
        const Window root = RootWindow(_display, screen);
        const Window tray = XCreateSimpleWindow(_display, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom selection =
            XInternAtom(_display, QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen)).constData(), False);
        XSetSelectionOwner(_display, selection, tray, CurrentTime);
        if (XGetSelectionOwner(_display, selection) != tray)
            return false;
        // Announced as the protocol asks, for programs that already run.
        XEvent announce{};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = root;
        announce.xclient.message_type = XInternAtom(_display, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = long(selection);
        announce.xclient.data.l[2] = long(tray);
        XSendEvent(_display, root, False, StructureNotifyMask, &announce);
        XSync(_display, False);
        return true;
    }

    // ---- the week calendar ------------------------------------------------------------------

    static constexpr double kHourHeight = 64;

    /// Where `time` of `day` lies in the week grid, in the main window.
    QPoint weekPoint(const Hub &hub, const QDate &day, const QTime &time)
    {
        const std::optional<ProbedWidget> grid = widgetOf(hub, QStringLiteral("weekCalendarGrid"));
        if (!grid)
            return {};
        const std::optional<ProbedWidget> weekend = widgetOf(hub, QStringLiteral("bookingsWeekendSwitch"));
        const double width = grid->rect.width() / (weekend && weekend->checked ? 7.0 : 5.0);
        const int column = day.dayOfWeek() - 1;
        const double y = (time.hour() * 60 + time.minute()) / 60.0 * kHourHeight;
        return grid->rect.topLeft() + QPoint(int(column * width + width / 2), int(y));
    }

    bool dragInWeek(const Hub &hub, const QDate &day, const QTime &from, const QTime &to)
    {
        return drag(hub.window, weekPoint(hub, day, from) + QPoint(0, 2), weekPoint(hub, day, to) - QPoint(0, 2), 8);
    }

    /// Moves the pointer onto the block at `block`, coming in from two hours below it as a hover
    /// does, until the block's action `action` shows; a reload of the week under a resting
    /// pointer takes the actions away until it moves again.
    bool hoverUntilAction(const Hub &hub, QPoint block, const QString &action)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (const QPoint at : {block + QPoint(0, 2 * int(kHourHeight)), block})
                if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(hub.window),
                              QString::number(at.x()), QString::number(at.y())}))
                    return false;
            if (QTest::qWaitFor([&] { return widgetOf(hub, action).has_value(); }, 2000))
                return true;
        }
        return false;
    }

    // ---- the program's local store ----------------------------------------------------------

    /// "<status> <op> <description>[ failed]" of the program's waiting time entries, by
    /// description; "failed" when the row keeps the error of its last attempt.
    static QStringList queueRows(const Hub &hub)
    {
        QStringList rows;
        QDirIterator files(hub.appData.path(), {QStringLiteral("*.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            sqlite3 *db = nullptr;
            const QByteArray file = files.next().toUtf8();
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                sqlite3_stmt *rowsOf = nullptr;
                if (sqlite3_prepare_v2(db,
                                       "SELECT status, op, description, error FROM t_timetracking_cache "
                                       "WHERE status IN ('local', 'pending') ORDER BY description",
                                       -1, &rowsOf, nullptr)
                    == SQLITE_OK)
                    while (sqlite3_step(rowsOf) == SQLITE_ROW) {
                        QString line;
                        for (int column = 0; column < 3; ++column)
                            line += (column ? QStringLiteral(" ") : QString())
                                    + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rowsOf, column)));
                        if (sqlite3_column_type(rowsOf, 3) != SQLITE_NULL)
                            line += QStringLiteral(" failed");
                        rows << line;
                    }
                sqlite3_finalize(rowsOf);
            }
            sqlite3_close(db);
        }
        return rows;
    }

    // ---- the backend ------------------------------------------------------------------------

    E2eJson ownEntriesOf(const QDate &day)
    {
        const QDateTime from(day, QTime(0, 0));
        return getOverHttp(QStringLiteral("timetracking/list?company_id=%1&user_id=%2&from=%3&to=%4")
                               .arg(_companyId, _ownerId, isoUtc(from), isoUtc(from.addDays(1))),
                           _ownerToken);
    }

    /// The total the bookings toolbar shows for the week of `day`, from the owner's entries the
    /// backend lists for it ("HH:MM", each entry counted whole).
    QString ownWeekTotal(const QDate &day)
    {
        const QDateTime from(day.addDays(1 - day.dayOfWeek()), QTime(0, 0));
        const E2eJson list =
            getOverHttp(QStringLiteral("timetracking/list?company_id=%1&user_id=%2&from=%3&to=%4")
                            .arg(_companyId, _ownerId, isoUtc(from), isoUtc(from.addDays(7))),
                        _ownerToken);
        qint64 ms = 0;
        for (const E2eJson &entry : listOf(list, "entries")) {
            const auto time = [&](const char *key) {
                return QDateTime::fromString(QString::fromStdString(textOf(entry, key)), Qt::ISODateWithMs);
            };
            ms += time("start").msecsTo(time("end"));
        }
        const qint64 minutes = ms / 60000;
        return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }

    QList<E2eJson> ownEntries(const QDate &day, const std::string &description)
    {
        return entriesDescribed(ownEntriesOf(day), description);
    }

    /// The owner's one booking of `day` described so; null when there is none.
    E2eJson ownEntry(const QDate &day, const std::string &description)
    {
        const QList<E2eJson> found = ownEntries(day, description);
        return found.size() == 1 ? found.first() : E2eJson();
    }

    E2eJson runningEntry()
    {
        const E2eJson answer = getOverHttp(
            QStringLiteral("timetracking/running?company_id=%1&user_id=%2").arg(_companyId, _ownerId), _ownerToken);
        return answer.is_object() ? answer.value("entry", E2eJson()) : E2eJson();
    }

    /// The member's own vacation request with `reason`; null when there is none.
    E2eJson memberRequest(const QString &reason)
    {
        const E2eJson mine = getOverHttp(
            QStringLiteral("timetracking/vacation/list_my?company_id=%1").arg(_companyId), _memberToken);
        for (const E2eJson &request : listOf(mine, "requests"))
            if (request.value("reason", E2eJson()) == reason.toStdString())
                return request;
        return nullptr;
    }

    /// The hashes of every session token the backend issued, as it stores them.
    QSet<QByteArray> issuedTokenHashes()
    {
        QSet<QByteArray> hashes;
        sqlite3 *db = nullptr;
        const QByteArray file = QDir(_serverData).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *rows = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT token_hash FROM tokens", -1, &rows, nullptr) == SQLITE_OK)
                while (sqlite3_step(rows) == SQLITE_ROW)
                    hashes.insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0))));
            sqlite3_finalize(rows);
        }
        sqlite3_close(db);
        return hashes;
    }

    static QByteArray sha256Hex(const QByteArray &text)
    {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(text.constData()),
                           static_cast<unsigned long long>(text.size()));
        return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
    }

    /// The command lines of the programs and of every process they started.
    static QStringList commandLinesOf(const QList<Hub *> &hubs)
    {
        QStringList lines;
        QList<qint64> pids;
        for (const Hub *hub : hubs)
            if (hub->process.state() == QProcess::Running)
                pids << hub->process.processId();
        while (!pids.isEmpty()) {
            const qint64 pid = pids.takeFirst();
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (commandLine.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(commandLine.readAll().replace('\0', ' '));
            QDirIterator threads(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
            while (threads.hasNext()) {
                QFile children(threads.next() + QStringLiteral("/children"));
                if (children.open(QIODevice::ReadOnly))
                    for (const QByteArray &child : children.readAll().split(' '))
                        if (!child.trimmed().isEmpty())
                            pids << child.trimmed().toLongLong();
            }
        }
        return lines;
    }

    /// How many messages the backend counts unread for the owner, in the conversations whose
    /// title begins with `title` (all of them by default).
    int ownerUnread(const std::string &title = {})
    {
        int unread = 0;
        const E2eJson conversations =
            getOverHttp(QStringLiteral("messenger/conversations/list?company_id=%1").arg(_companyId), _ownerToken);
        for (const E2eJson &conversation : listOf(conversations, "conversations"))
            if (textOf(conversation, "title").rfind(title, 0) == 0)
                unread += conversation.value("unread_count", 0);
        return unread;
    }

    static QString idNamed(const E2eJson &list, const char *key, const char *name)
    {
        for (const E2eJson &entry : listOf(list, key))
            if (entry.value("name", std::string()) == name)
                return QString::fromStdString(entry.value("id", std::string()));
        return {};
    }

    QString _serverData;
    QDate _freeDay;
    QProcess _server;
    QString _memberToken;
    QString _ownerEmail;
    QString _ownerToken;
    QString _ownerId;
    QString _companyId;
};

QTEST_GUILESS_MAIN(TestWalkthroughWork)
#include "tst_walkthrough_work.moc"
