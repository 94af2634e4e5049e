// The whole program against the development backend: the real palvero-devserver on its own port
// and the real palvero-hub on a private X server, driven as a user would. Widgets are found by
// their objectName through the widget probe preloaded into the program and clicked where they
// are; each step waits for what the screen or the backend shows afterwards.

#include "tests/e2e/hub_walk.h"
#include "update/update_keys.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWebSockets/QWebSocket>

#include <X11/Xlib.h>

using namespace palvero::test;

namespace {

constexpr const char *kPlantrailModule = "moduleButton:fd103201-2f3c-45e9-8767-28dbf816b47f";
constexpr const char *kAccountingModule = "moduleButton:cc1f5164-c9b4-4f30-b478-17b102b3b435";

/// The first gantt bar, from the top, that the timeline shows whole, in window coordinates: a
/// run of the bars' dark blue along a row inside `chart`, clear of both of its edges. The bars
/// are painted, not widgets, so only the pixels tell where one is.
QRect firstWholeGanttBar(const QImage &window, const QRect &chart)
{
    const auto isBar = [&window](int x, int y) {
        const QRgb pixel = window.pixel(x, y);
        return qGray(pixel) < 150 && qBlue(pixel) > qRed(pixel) + 30;
    };
    if (window.isNull() || !window.rect().contains(chart))
        return {};
    for (int y = chart.top(); y <= chart.bottom(); y += 2) {
        for (int x = chart.left(); x < chart.right(); ++x) {
            if (!isBar(x, y))
                continue;
            int end = x;
            while (end < chart.right() && isBar(end, y))
                ++end;
            if (x > chart.left() && end < chart.right() && end - x >= 20) {
                int top = y;
                while (top > chart.top() && isBar(x + (end - x) / 2, top - 1))
                    --top;
                int bottom = y;
                while (bottom < chart.bottom() && isBar(x + (end - x) / 2, bottom + 1))
                    ++bottom;
                return QRect(QPoint(x, top), QPoint(end - 1, bottom));
            }
            x = end;
        }
    }
    return {};
}

E2eJson taskNamed(const E2eJson &tasks, const std::string &name)
{
    for (const E2eJson &task : tasks.value("tasks", E2eJson::array()))
        if (task.value("name", std::string()) == name)
            return task;
    return E2eJson();
}

} // namespace

class TestEndToEnd : public QObject, private HubWalk {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { openDesktop(); }

    void cleanupTestCase() { closeDesktop(); }

    // A new user signs in with the demo owner, passes the mandatory onboarding and lands on the
    // shell with the home dashboard; the event socket is up and the backend says so to a member.
    // From there the owner goes through the modules once.
    void signInReachesTheDashboardWithTheEventSocket()
    {
        QTemporaryDir serverData;
        QProcess server;
        Hub hub;
        const auto endBoth = qScopeGuard([&] {
            endProcess(hub.process);
            endProcess(server);
        });

        QVERIFY(startServer(server, serverData.path()));
        const Credentials owner = demoOwner();
        QVERIFY2(!owner.email.isEmpty(), qPrintable(_serverLog));
        const QString member = firstDemoMember();
        QVERIFY2(!member.isEmpty(), qPrintable(_serverLog));

        // A member of the company is online beforehand: the backend tells her when the owner's
        // event socket comes up.
        QWebSocket memberSocket;
        QList<E2eJson> pushes;
        connect(&memberSocket, &QWebSocket::textMessageReceived, this,
                [&pushes](const QString &text) { pushes << E2eJson::parse(text.toStdString(), nullptr, false); });
        const QString memberToken = signInOverHttp(member, owner.password);
        QVERIFY(!memberToken.isEmpty());
        QUrl events(QStringLiteral("ws://127.0.0.1:%1/ws").arg(kDevPort));
        events.setQuery(QStringLiteral("token=%1&client_id=e2e-member").arg(memberToken));
        QSignalSpy memberConnected(&memberSocket, &QWebSocket::connected);
        memberSocket.open(events);
        QVERIFY(memberConnected.wait(10000));

        QVERIFY(launch(hub));
        QVERIFY2(signInAtLoginWindow(server, _display, hub.window, owner), qPrintable(_serverLog));

        // The sign-in connects the event socket last, then the router shows the shell.
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /ws 101"), qPrintable(_serverLog), 15000);
        const auto ownerOnline = [&pushes] {
            for (const E2eJson &push : pushes) {
                if (push.is_object() && push.value("request_id", "") == "chat.presence.update"
                    && push.value("payload", E2eJson::object()).value("online", false))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ownerOnline(), 10000);
        QVERIFY2(waitForWidget(hub, QStringLiteral("DashboardScope")), qPrintable(names(hub)));
        QCOMPARE(hub.process.state(), QProcess::Running);

        // The projects-and-tasks button opens the module, which loads the company's spaces with
        // their columns and projects.
        QVERIFY(clickWidget(hub, QString::fromLatin1(kPlantrailModule)));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/plantrail/spaces/list 200")
                                      && _serverLog.contains("GET /api/plantrail/projects/list 200"),
                                  qPrintable(_serverLog), 15000);
        QCOMPARE(hub.process.state(), QProcess::Running);

        // A second start with a deep link hands its route to the running program and ends: the
        // company settings load the company's mail settings.
        const QProcessEnvironment handover = withoutProbe(hub);
        QVERIFY(openDeepLink(handover, QStringLiteral("/companySettings/company")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/company/email-settings 200"),
                                  qPrintable(_serverLog), 15000);
        // Time tracking loads its bookings with the running entry, then each tab its own data.
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/bookings")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/closing/settings/get 200")
                                      && _serverLog.contains("GET /api/timetracking/list 200")
                                      && _serverLog.contains("GET /api/timetracking/running 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/termine")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/appointments/list 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/urlaub")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/vacation/settings/get 200")
                                      && _serverLog.contains("GET /api/timetracking/vacation/allowance/get 200"),
                                  qPrintable(_serverLog), 15000);
        // The shift plan loads the departments and the week's shifts.
        const qsizetype departmentLoads = serverLog(server).count("GET /api/timetracking/departments/list 200");
        const qsizetype appointmentLoads = _serverLog.count("GET /api/timetracking/appointments/list 200");
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/schichtplanung")));
        QTRY_VERIFY2_WITH_TIMEOUT(
            serverLog(server).count("GET /api/timetracking/departments/list 200") > departmentLoads
                && _serverLog.count("GET /api/timetracking/appointments/list 200") > appointmentLoads,
            qPrintable(_serverLog), 15000);

        // A booking of the owner's own: "Eintrag" in the bookings toolbar opens the entry dialog.
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/bookings")));
        QVERIFY(bringForward(_display, hub));
        QVERIFY(clickWidget(hub, QStringLiteral("bookingsNewEntry")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("timetrackingEntryDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("entryDescription")));
        QVERIFY(typeText(QStringLiteral("Angebot Praxis Weber")));
        QVERIFY(clickWidget(hub, QStringLiteral("entrySave")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/create 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("timetrackingEntryDialog")));

        // The owner decides the first open vacation request on the manage page: "Genehmigen" asks
        // for an optional note and confirms.
        QVERIFY(openDeepLink(handover, QStringLiteral("/activity/urlaub/manage")));
        QTRY_VERIFY2_WITH_TIMEOUT(count(hub, QStringLiteral("vacationRowApprove")) > 0, qPrintable(names(hub)), 15000);
        QVERIFY(clickWidget(hub, QStringLiteral("vacationRowApprove")));
        QVERIFY(clickWidget(hub, QStringLiteral("vacationActionConfirm")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/vacation/decide 200"),
                                  qPrintable(_serverLog), 15000);

        // The accounting module asks a first-time user to set it up; "Continue" keeps the simple
        // preset, and its dashboard loads the company's figures.
        QVERIFY(clickWidget(hub, QString::fromLatin1(kAccountingModule)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("AccountingPluginOnboardingDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("setupContinue")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("PUT /api/user/plugins/configured 200")
                                      && _serverLog.contains("GET /api/accounting/reporting/profit-loss 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY2(!_serverLog.contains(QRegularExpression(QStringLiteral("GET /api/accounting/\\S+ (4|5)\\d\\d"))),
                 qPrintable(_serverLog));

        const QString ownerToken = signInOverHttp(owner.email, owner.password);
        const E2eJson companies = getOverHttp(QStringLiteral("company/list"), ownerToken);
        QVERIFY(companies.is_object() && !companies.value("companies", E2eJson::array()).empty());
        const QString companyId = QString::fromStdString(companies["companies"][0].value("company_id", std::string()));

        finalizeAndDownloadAnInvoice(hub, server, companyId, ownerToken);
        if (QTest::currentTestFailed())
            return;
        addATaskAndMoveItInTheGantt(hub, server, companyId, ownerToken);
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(!_serverLog.contains(QRegularExpression(QStringLiteral("GET /api/timetracking/\\S+ (4|5)\\d\\d"))),
                 qPrintable(_serverLog));
        QCOMPARE(hub.process.state(), QProcess::Running);

        // The global hotkey to bring the main window forward is grabbed on the X server.
        QVERIFY(keys({QStringLiteral("alt+c")}));
        QTRY_VERIFY2_WITH_TIMEOUT(
            logsText(hub.appData.path()).contains(QStringLiteral("Hotkey pressed: general.focus_main")),
            qPrintable(logsText(hub.appData.path())), 10000);

        clockInThroughTheQuickPunch(hub, server, companyId, ownerToken);
        if (QTest::currentTestFailed())
            return;

        // The chat launcher at the main window's lower right opens the team list; a colleague's
        // conversation takes a message typed and sent with Enter.
        QVERIFY(bringForward(_display, hub));
        const qsizetype conversationLoads = serverLog(server).count("GET /api/messenger/conversations/list 200");
        QVERIFY(clickWidget(hub, QStringLiteral("chatLauncherButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/messenger/conversations/list 200") > conversationLoads,
                                  qPrintable(_serverLog), 15000);
        QVERIFY2(openChatWith(hub, QStringLiteral("Anna")), qPrintable(names(hub)));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/messenger/messages/list 200"),
                                  qPrintable(_serverLog), 15000);
        const QString message = QStringLiteral("Passt, ich schaue heute noch drauf.");
        QVERIFY(typeText(message));
        QVERIFY(keys({QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/messenger/messages/send 200"),
                                  qPrintable(_serverLog), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(hasWidgetText(hub, QStringLiteral("chatMessageBody"), message), qPrintable(names(hub)),
                                  15000);

        const QString shots = qEnvironmentVariable("PALVERO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            saveScreen(_display, QDir(shots).filePath(QStringLiteral("palvero-hub-e2e.png")));

        const QString log = logsText(hub.appData.path());
        QVERIFY2(log.contains(QStringLiteral("--- Palvero Hub session start")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("[ERROR]")), qPrintable(log));
        // The password typed on the login page never reaches the log.
        QVERIFY(!log.contains(owner.password));
    }

    // The backend offers a newer, signed release: the program asks before the sign-in, and
    // "Later" postpones it and leaves the login usable.
    void anOfferedUpdateIsPostponedWithLater()
    {
        if (palvero::UpdateKeys::testKey().isEmpty())
            QSKIP("this build has no update test channel (-DPALVERO_UPDATE_TEST_CHANNEL=ON)");
        QTemporaryDir serverData;
        QProcess server;
        Hub hub;
        const auto endBoth = qScopeGuard([&] {
            endProcess(hub.process);
            endProcess(server);
        });
        const QString key = QStringLiteral(PALVERO_SOURCE_DIR "/tests/data/update/test_signing_key.secret");
        QVERIFY(startServer(server, serverData.path(),
                            {QStringLiteral("--update-version"), QStringLiteral("0.2.0"),
                             QStringLiteral("--update-signing-key"), key}));
        QVERIFY(launch(hub));
        QVERIFY(bringForward(_display, hub));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("manifest.json 200"), qPrintable(_serverLog), 15000);

        // The question opens over the login once the signed manifest is checked, with the focus on
        // "Install"; Escape does not answer it. Tab reaches "Later".
        QVERIFY2(waitForWidget(hub, QStringLiteral("optionalUpdatePrompt")), qPrintable(logsText(hub.appData.path())));
        QVERIFY(keys({QStringLiteral("Escape")}));
        QVERIFY(keys({QStringLiteral("Tab"), QStringLiteral("space")}));
        const QString postponed = QStringLiteral("Update decision: postponed by user.");
        QTRY_VERIFY2_WITH_TIMEOUT(logsText(hub.appData.path()).contains(postponed),
                                  qPrintable(logsText(hub.appData.path())), 10000);
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("optionalUpdatePrompt")));
        QVERIFY(widgetOf(hub, QStringLiteral("loginButton")).has_value());
        QVERIFY(!serverLog(server).contains("package.tar.gz"));
        QCOMPARE(hub.process.state(), QProcess::Running);
    }

private:
    // A new invoice for Lena Fischer, finalized and downloaded: the backend numbers it and the
    // PDF lands under that number where the save dialog was pointed.
    void finalizeAndDownloadAnInvoice(const Hub &hub, QProcess &server, const QString &companyId, const QString &token)
    {
        const QString invoices = QStringLiteral("accountingNavItem:invoices");
        QVERIFY2(scrollAndClick(hub, QStringLiteral("accountingSidebar"), invoices), qPrintable(names(hub)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoicesContent")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("newInvoiceButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoiceEditor")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("customerField")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("salesPickerDialog")), qPrintable(names(hub)));
        QVERIFY(typeText(QStringLiteral("Fischer")));
        // The list follows the search field as it changes; a click before it holds the whole
        // name could hit another row as the rows move.
        std::optional<ProbedCell> customer;
        const auto narrowed = [&] {
            return widgetText(hub, QStringLiteral("pickerSearch")) == QStringLiteral("Fischer")
                   && (customer = cellWith(hub, QStringLiteral("pickerRows"), QStringLiteral("Fischer")));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(narrowed(), qPrintable(names(hub)), 10000);
        QVERIFY(click(hub.window, customer->rect.center()));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("salesPickerDialog")));

        // The finalize menu's second entry, "Finalize and download"; the question first.
        QVERIFY(clickWidget(hub, QStringLiteral("finalizeButton")));
        QVERIFY2(waitForMenu(hub), qPrintable(names(hub)));
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY2(waitForWidget(hub, QStringLiteral("confirmDialog")), qPrintable(names(hub)));
        saveStep(_display, QStringLiteral("invoice-finalize"));
        QVERIFY(clickWidget(hub, QStringLiteral("confirmButton")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/accounting/invoices/create 200")
                                      && _serverLog.contains("POST /api/accounting/invoices/finalize 200"),
                                  qPrintable(_serverLog), 15000);
        // "Invoice finalized": OK, then the save dialog for the PDF, a window of its own.
        QVERIFY2(waitForWidget(hub, QStringLiteral("choiceDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("choiceButton_0")));
        unsigned long saveDialog = 0;
        QTRY_VERIFY_WITH_TIMEOUT((saveDialog = findViewableWindow(_display, QStringLiteral("Save As"))) != 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(_display, saveDialog), 10000);
        saveStep(_display, QStringLiteral("invoice-save"));
        // The file name is proposed and selected; the folder goes in front of it.
        QTemporaryDir downloads;
        QVERIFY(keys({QStringLiteral("Home")}));
        QVERIFY(typeText(downloads.path() + QLatin1Char('/')));
        QVERIFY(keys({QStringLiteral("Return")}));
        QStringList pdfs;
        QTRY_VERIFY_WITH_TIMEOUT(!(pdfs = QDir(downloads.path()).entryList({QStringLiteral("*.pdf")})).isEmpty(), 15000);
        const QString number = QFileInfo(pdfs.first()).completeBaseName();
        QVERIFY2(QRegularExpression(QStringLiteral("^RE-\\d{4}-\\d{6}$")).match(number).hasMatch(), qPrintable(number));
        QFile pdf(QDir(downloads.path()).filePath(pdfs.first()));
        QTRY_VERIFY_WITH_TIMEOUT(pdf.size() > 1000, 5000);
        QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");
        const E2eJson finalized =
            getOverHttp(QStringLiteral("accounting/invoices/list?company_id=%1&q=%2").arg(companyId, number), token);
        QVERIFY2(finalized.is_object() && finalized.value("invoices", E2eJson::array()).size() == 1,
                 finalized.dump().c_str());
        QCOMPARE(QString::fromStdString(finalized["invoices"][0].value("number", std::string())), number);
        QVERIFY(finalized["invoices"][0].value("status", std::string()) != "draft");
        // Saved, the editor gives way to the list, which shows the final invoice.
        QVERIFY(bringForward(_display, hub));
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("DesktopInvoiceEditor")), qPrintable(names(hub)));
        QTRY_VERIFY2_WITH_TIMEOUT(cellWith(hub, QStringLiteral("invoiceTable"), number).has_value(),
                                  qPrintable(names(hub)), 15000);
        saveStep(_display, QStringLiteral("invoice"));
    }

    // Projects & Tasks: the workshop space's "Maschinenpflege" board has one card per column; a
    // new task from the board's toolbar lands as a second card in the first column. The gantt tab
    // shows a bar for each dated task; dragging one a day to the right saves its new dates.
    void addATaskAndMoveItInTheGantt(const Hub &hub, QProcess &server, const QString &companyId, const QString &token)
    {
        const E2eJson spaces = getOverHttp(QStringLiteral("plantrail/spaces/list?company_id=%1").arg(companyId), token);
        QString spaceId;
        for (const E2eJson &space : spaces.value("spaces", E2eJson::array()))
            if (space.value("name", std::string()) == "Werkstatt")
                spaceId = QString::fromStdString(space.value("id", std::string()));
        const QString projectId =
            projectNamed(companyId, QStringLiteral("Werkstatt"), QStringLiteral("Maschinenpflege"), token);
        QVERIFY(!spaceId.isEmpty() && !projectId.isEmpty());
        const E2eJson columns = getOverHttp(
            QStringLiteral("plantrail/columns/list?company_id=%1&space_id=%2").arg(companyId, spaceId), token);
        QVERIFY(!columns.value("columns", E2eJson::array()).empty());
        const QString backlog =
            QStringLiteral("kanban-column-") + QString::fromStdString(columns["columns"][0].value("id", std::string()));

        QVERIFY(clickWidget(hub, QString::fromLatin1(kPlantrailModule)));
        // The sidebar lists the spaces, "Werkstatt" folded; a click on its name selects it and
        // unfolds its projects. The module reloads meanwhile: the click lands all the same.
        const QString tile = QStringLiteral("plantrailSpaceTile_") + spaceId;
        const QString project = QStringLiteral("plantrailTreeProject_") + projectId;
        QVERIFY2(waitForWidget(hub, tile), qPrintable(names(hub)));
        std::optional<ProbedWidget> spaceName;
        QTRY_VERIFY2_WITH_TIMEOUT((spaceName = widgetInside(hub, tile, QStringLiteral("plantrailSpaceTileName"))),
                                  qPrintable(names(hub)), 10000);
        if (!widgetOf(hub, project))
            QVERIFY(click(spaceName->window, spaceName->center()));
        QVERIFY2(waitForWidget(hub, project), qPrintable(names(hub)));
        const qsizetype boardLoads = serverLog(server).count("GET /api/plantrail/board/tasks 200");
        QVERIFY(clickWidget(hub, project));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/plantrail/board/tasks 200") > boardLoads,
                                  qPrintable(_serverLog), 15000);
        QVERIFY2(waitForWidget(hub, QStringLiteral("plantrailBoardTab")), qPrintable(names(hub)));

        const auto cardsIn = [&](const QString &column) {
            const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
            int cards = 0;
            for (const ProbedWidget &outer : widgets)
                if (outer.name == column)
                    for (const ProbedWidget &card : widgets)
                        cards += card.name.startsWith(QStringLiteral("kanban-task-")) && outer.rect.contains(card.rect);
            return cards;
        };
        QTRY_COMPARE_WITH_TIMEOUT(cardsIn(backlog), 1, 10000);
        QVERIFY(clickWidget(hub, QStringLiteral("plantrailBoardNewTask")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("plantrailTaskCreateDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("plantrailTaskTitle"), QStringLiteral("Staubfilter wechseln")));
        QVERIFY(clickWidget(hub, QStringLiteral("plantrailDialogConfirm")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/plantrail/tasks/create 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("plantrailTaskCreateDialog")));
        const QString boardTasks =
            QStringLiteral("plantrail/board/tasks?company_id=%1&project_id=%2").arg(companyId, projectId);
        QVERIFY(taskNamed(getOverHttp(boardTasks, token), "Staubfilter wechseln").is_object());
        // The new task opens for a quick edit; closing it leaves the task as it is.
        QVERIFY2(waitForWidget(hub, QStringLiteral("plantrailTaskQuickEditDialog")), qPrintable(names(hub)));
        const std::optional<ProbedWidget> close =
            widgetInside(hub, QStringLiteral("plantrailTaskQuickEditDialog"), QStringLiteral("plantrailDialogCancel"));
        QVERIFY2(close, qPrintable(names(hub)));
        QVERIFY(click(close->window, close->center()));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("plantrailTaskQuickEditDialog")));
        QTRY_COMPARE_WITH_TIMEOUT(cardsIn(backlog), 2, 10000);
        saveStep(_display, QStringLiteral("board"));

        std::optional<ProbedCell> ganttTab;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const std::optional<ProbedWidget> bar = widgetOf(hub, QStringLiteral("plantrailProjectTabBar"));
                for (const ProbedCell &cell : bar ? bar->cells : QList<ProbedCell>())
                    if (cell.row == 2)
                        ganttTab = cell;
                return ganttTab.has_value();
            }(),
            10000);
        QVERIFY(click(hub.window, ganttTab->rect.center()));
        std::optional<ProbedWidget> timeline;
        QTRY_VERIFY2_WITH_TIMEOUT((timeline = widgetOf(hub, QStringLiteral("plantrailGanttTimeline"))),
                                  qPrintable(names(hub)), 10000);
        QRect bar;
        QTRY_VERIFY_WITH_TIMEOUT(!(bar = firstWholeGanttBar(grabWindow(_display, hub.window), timeline->shown)).isNull(),
                                 10000);
        saveStep(_display, QStringLiteral("gantt"));
        const E2eJson tasksBefore = getOverHttp(boardTasks, token);
        const qsizetype updates = serverLog(server).count("POST /api/plantrail/tasks/update 200");
        QVERIFY(drag(hub.window, bar.center(), bar.center() + QPoint(bar.width(), 0)));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("POST /api/plantrail/tasks/update 200") > updates,
                                  qPrintable(_serverLog), 15000);
        const E2eJson tasksAfter = getOverHttp(boardTasks, token);
        int moved = 0;
        for (const E2eJson &before : tasksBefore.value("tasks", E2eJson::array())) {
            const E2eJson after = taskNamed(tasksAfter, before.value("name", std::string()));
            if (after.is_object()
                && (after.value("start_date", E2eJson()) != before.value("start_date", E2eJson())
                    || after.value("due_date", E2eJson()) != before.value("due_date", E2eJson())))
                ++moved;
        }
        QCOMPARE(moved, 1);
        QTRY_VERIFY_WITH_TIMEOUT(firstWholeGanttBar(grabWindow(_display, hub.window), timeline->shown) != bar, 10000);
        saveStep(_display, QStringLiteral("gantt-moved"));
    }

    // The quick-punch hotkey opens the small punch window of its own; a description typed there
    // and "Einstempeln" clock the owner in.
    void clockInThroughTheQuickPunch(const Hub &hub, QProcess &server, const QString &companyId, const QString &token)
    {
        const qsizetype projectLoads = serverLog(server).count("GET /api/projects/list 200");
        QVERIFY(keys({QStringLiteral("alt+b")}));
        std::optional<ProbedWidget> punch;
        QTRY_VERIFY2_WITH_TIMEOUT((punch = widgetOf(hub, QStringLiteral("QuickPunchWindowApp"))),
                                  qPrintable(logsText(hub.appData.path())), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/projects/list 200") > projectLoads,
                                  qPrintable(_serverLog), 15000);
        // Its own window: the keys go where the X focus is.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(_display, punch->window), 10000);
        QVERIFY(typeInto(hub, QStringLiteral("quickPunchDescription"), QStringLiteral("Werkstatt aufraeumen")));
        QVERIFY(clickWidget(hub, QStringLiteral("quickPunchPunch")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/clockin 200"),
                                  qPrintable(_serverLog), 15000);
        const E2eJson me = getOverHttp(QStringLiteral("auth/me"), token);
        QVERIFY(me.is_object());
        const E2eJson running = getOverHttp(QStringLiteral("timetracking/running?company_id=%1&user_id=%2")
                                                .arg(companyId, QString::fromStdString(me.value("id", std::string()))),
                                            token);
        QVERIFY2(running.is_object() && running.value("entry", E2eJson()).is_object(), running.dump().c_str());
        QCOMPARE(running["entry"].value("description", std::string()), std::string("Werkstatt aufraeumen"));
    }

};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
