// The whole program against the development backend: the real palvero-devserver on its own port
// and the real palvero-hub on a private X server, driven through the keyboard as a user would.

#include "tests/e2e/e2e_rig.h"

#include <nlohmann/json.hpp>

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>
#include <QtWebSockets/QWebSocket>

#include <X11/Xlib.h>

using namespace palvero::test;
using Json = nlohmann::json;

namespace {

/// The first gantt bar, from the top, that the timeline shows whole: a run of the bars' dark
/// blue along a row, clear of both edges of the chart.
QRect firstWholeGanttBar(const QImage &window)
{
    constexpr int kChartLeft = 700;
    constexpr int kChartRight = 1250;
    const auto isBar = [&window](int x, int y) {
        const QRgb pixel = window.pixel(x, y);
        return qGray(pixel) < 150 && qBlue(pixel) > qRed(pixel) + 30;
    };
    if (window.isNull() || window.width() <= kChartRight)
        return {};
    for (int y = 340; y < window.height() - 30; y += 2) {
        for (int x = kChartLeft; x < kChartRight; ++x) {
            if (!isBar(x, y))
                continue;
            int end = x;
            while (end < kChartRight && isBar(end, y))
                ++end;
            if (x > kChartLeft && end < kChartRight && end - x >= 20) {
                int top = y;
                while (top > 0 && isBar(x + (end - x) / 2, top - 1))
                    --top;
                int bottom = y;
                while (bottom < window.height() - 1 && isBar(x + (end - x) / 2, bottom + 1))
                    ++bottom;
                return QRect(QPoint(x, top), QPoint(end - 1, bottom));
            }
            x = end;
        }
    }
    return {};
}

} // namespace

class TestEndToEnd : public QObject, private EndToEndRig {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!PrivateXServer::isInstalled())
            QSKIP("Xvfb is not installed");
        const QString failure = startDesktop();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { _x.stop(); }

    // A new user signs in with the demo owner, passes the mandatory onboarding and lands on the
    // shell with the home dashboard; the event socket is up and the backend says so to a member.
    void signInReachesTheDashboardWithTheEventSocket()
    {
        QTemporaryDir serverData;
        QTemporaryDir appData;
        QProcess server;
        QProcess hub;
        const auto endBoth = qScopeGuard([&] {
            endProcess(hub);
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
        QList<Json> pushes;
        connect(&memberSocket, &QWebSocket::textMessageReceived, this,
                [&pushes](const QString &text) { pushes << Json::parse(text.toStdString(), nullptr, false); });
        const QString memberToken = signInOverHttp(member, owner.password);
        QVERIFY(!memberToken.isEmpty());
        QUrl events(QStringLiteral("ws://127.0.0.1:%1/ws").arg(kDevPort));
        events.setQuery(QStringLiteral("token=%1&client_id=e2e-member").arg(memberToken));
        QSignalSpy memberConnected(&memberSocket, &QWebSocket::connected);
        memberSocket.open(events);
        QVERIFY(memberConnected.wait(10000));

        QVERIFY(pointAtDevelopmentServer(appData.path()));

        const QProcessEnvironment hubEnvironment = _x.programEnvironment(appData.path(), freeLoopbackPort());
        hub.setProcessEnvironment(hubEnvironment);
        hub.setProcessChannelMode(QProcess::ForwardedChannels);
        hub.start(QStringLiteral(PALVERO_HUB_PATH), {});
        QVERIFY(hub.waitForStarted());

        Display *display = openDisplay(_x.display());
        QVERIFY(display);
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
        unsigned long window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, kHubTitle)) != 0, 20000);

        QVERIFY2(signInAtLoginWindow(server, display, window, owner), qPrintable(_serverLog));

        // The sign-in connects the event socket last, then the router shows the shell.
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /ws 101"), qPrintable(_serverLog), 15000);
        const auto ownerOnline = [&pushes] {
            for (const Json &push : pushes) {
                if (push.is_object() && push.value("request_id", "") == "chat.presence.update"
                    && push.value("payload", Json::object()).value("online", false))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ownerOnline(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(showsShellPage(grabWindow(display, window)), 15000);
        QCOMPARE(hub.state(), QProcess::Running);

        // The projects-and-tasks button is the ninth stop of the shell's tab chain: it opens the
        // module, which loads the company's spaces with their columns and projects.
        for (int stop = 0; stop < 9; ++stop)
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/plantrail/spaces/list 200")
                                      && _serverLog.contains("GET /api/plantrail/projects/list 200"),
                                  qPrintable(_serverLog), 15000);
        QCOMPARE(hub.state(), QProcess::Running);

        // A second start with a deep link hands its route to the running program and ends: the
        // company settings load the company's mail settings.
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/companySettings/company")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/company/email-settings 200"),
                                  qPrintable(_serverLog), 15000);
        // Time tracking loads its bookings with the running entry, then each tab its own data.
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/bookings")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/closing/settings/get 200")
                                      && _serverLog.contains("GET /api/timetracking/list 200")
                                      && _serverLog.contains("GET /api/timetracking/running 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/termine")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/appointments/list 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/urlaub")));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/timetracking/vacation/settings/get 200")
                                      && _serverLog.contains("GET /api/timetracking/vacation/allowance/get 200"),
                                  qPrintable(_serverLog), 15000);
        // The shift plan loads the departments and the week's shifts.
        const qsizetype departmentLoads = serverLog(server).count("GET /api/timetracking/departments/list 200");
        const qsizetype appointmentLoads = _serverLog.count("GET /api/timetracking/appointments/list 200");
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/schichtplanung")));
        QTRY_VERIFY2_WITH_TIMEOUT(
            serverLog(server).count("GET /api/timetracking/departments/list 200") > departmentLoads
                && _serverLog.count("GET /api/timetracking/appointments/list 200") > appointmentLoads,
            qPrintable(_serverLog), 15000);

        // A booking of the owner's own: "Eintrag" in the bookings toolbar opens the entry dialog
        // with the focus on its start; three Tabs reach the description, three more "Speichern".
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/bookings")));
        // Bringing the window forward keeps its X window, so the focus given at sign-in holds.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, window), 10000);
        QVERIFY(clickAndWaitForDialog(display, window, QPoint(1167, 177)));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")}));
        QVERIFY(typeText(QStringLiteral("Angebot Praxis Weber")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                         QStringLiteral("space")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/create 200"),
                                  qPrintable(_serverLog), 15000);

        // The owner decides the first open vacation request on the manage page: "Genehmigen" asks
        // for an optional note, Enter confirms.
        const qsizetype cancellationLoads =
            serverLog(server).count("GET /api/timetracking/vacation/cancellation/list_pending 200");
        QVERIFY(openDeepLink(hubEnvironment, QStringLiteral("/activity/urlaub/manage")));
        QTRY_VERIFY2_WITH_TIMEOUT(
            serverLog(server).count("GET /api/timetracking/vacation/cancellation/list_pending 200") > cancellationLoads,
            qPrintable(_serverLog), 15000);
        // The requests' rows come after the loads; a click before they are laid out finds no
        // button.
        QVERIFY(clickUntilDialog(display, window, QPoint(1000, 338)));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/vacation/decide 200"),
                                  qPrintable(_serverLog), 15000);
        // The accounting module asks a first-time user to set it up; "Continue" keeps the simple
        // preset, and its dashboard loads the company's figures.
        QVERIFY(clickAndWaitForDialog(display, window, QPoint(370, 85)));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                         QStringLiteral("1209"), QStringLiteral("685"), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("PUT /api/user/plugins/configured 200")
                                      && _serverLog.contains("GET /api/accounting/reporting/profit-loss 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY2(!_serverLog.contains(QRegularExpression(QStringLiteral("GET /api/accounting/\\S+ (4|5)\\d\\d"))),
                 qPrintable(_serverLog));

        const QString ownerToken = signInOverHttp(owner.email, owner.password);
        const Json companies = getOverHttp(QStringLiteral("company/list"), ownerToken);
        QVERIFY(companies.is_object() && !companies.value("companies", Json::array()).empty());
        const QString companyId = QString::fromStdString(companies["companies"][0].value("company_id", std::string()));
        QTemporaryDir downloads;

        // A new invoice for Lena Fischer, finalized and downloaded: the backend numbers it and the
        // PDF lands under that number where the save dialog was pointed.
        const qsizetype invoiceLists = serverLog(server).count("GET /api/accounting/invoices/list 200");
        QVERIFY(click(window, QPoint(80, 314))); // sales sidebar: Invoices
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/accounting/invoices/list 200") > invoiceLists,
                                  qPrintable(_serverLog), 15000);
        const qsizetype templateLists = _serverLog.count("GET /api/accounting/document-templates/list 200");
        QVERIFY(click(window, QPoint(1199, 151))); // newInvoiceButton
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/accounting/document-templates/list 200")
                                      > templateLists,
                                  qPrintable(_serverLog), 15000);
        QVERIFY(clickAndWaitForDialog(display, window, QPoint(295, 125))); // customerField: the picker
        QVERIFY(typeText(QStringLiteral("Fischer")));
        // The picker's search leaves "No selection" and the one match.
        QTRY_VERIFY_WITH_TIMEOUT(isFlat(grabWindow(display, window), QRect(515, 340, 400, 40)), 5000);
        QVERIFY(click(window, QPoint(640, 296)));
        const QImage withCustomer = grabWindow(display, window);
        QVERIFY(click(window, QPoint(1218, 26)));                          // finalizeButton opens its menu
        QVERIFY(clickAndWaitForDialog(display, window, QPoint(1240, 77))); // "Finalize and download"
        saveStep(display, QStringLiteral("invoice-finalize"));
        QVERIFY(click(window, QPoint(737, 402))); // the question's "Finalize"
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/accounting/invoices/create 200")
                                      && _serverLog.contains("POST /api/accounting/invoices/finalize 200"),
                                  qPrintable(_serverLog), 15000);
        // "Invoice finalized": OK, then the save dialog for the PDF, a window of its own.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, window), 10000);
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        unsigned long saveDialog = 0;
        QTRY_VERIFY_WITH_TIMEOUT((saveDialog = findViewableWindow(display, QStringLiteral("Save As"))) != 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, saveDialog), 10000);
        saveStep(display, QStringLiteral("invoice-save"));
        // The file name is proposed and selected; the folder goes in front of it.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Home")}));
        QVERIFY(typeText(downloads.path() + QLatin1Char('/')));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QStringList pdfs;
        QTRY_VERIFY_WITH_TIMEOUT(!(pdfs = QDir(downloads.path()).entryList({QStringLiteral("*.pdf")})).isEmpty(),
                                 15000);
        const QString invoiceNumber = QFileInfo(pdfs.first()).completeBaseName();
        QVERIFY2(QRegularExpression(QStringLiteral("^RE-\\d{4}-\\d{6}$")).match(invoiceNumber).hasMatch(),
                 qPrintable(invoiceNumber));
        QFile pdf(QDir(downloads.path()).filePath(pdfs.first()));
        QTRY_VERIFY_WITH_TIMEOUT(pdf.size() > 1000, 5000);
        QVERIFY(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");
        const Json finalized = getOverHttp(
            QStringLiteral("accounting/invoices/list?company_id=%1&q=%2").arg(companyId, invoiceNumber), ownerToken);
        QVERIFY2(finalized.is_object() && finalized.value("invoices", Json::array()).size() == 1,
                 finalized.dump().c_str());
        QCOMPARE(QString::fromStdString(finalized["invoices"][0].value("number", std::string())), invoiceNumber);
        QVERIFY(finalized["invoices"][0].value("status", std::string()) != "draft");
        // Saved, the editor gives way to the list, the final invoice on top.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(regionDiffers(grabWindow(display, window), withCustomer, QRect(1040, 8, 230, 40)),
                                 10000);
        saveStep(display, QStringLiteral("invoice"));

        // Projects & Tasks: the workshop space's "Maschinenpflege" board has one card per column; a
        // new task from the board's toolbar lands as a second card in Backlog.
        QVERIFY(click(window, QPoint(220, 85)));
        // The sidebar lists the spaces, "Werkstatt" third and folded; a click unfolds its projects,
        // once the module has settled after its reload.
        QTRY_VERIFY_WITH_TIMEOUT(!isFlat(grabWindow(display, window), QRect(66, 446, 90, 16)), 20000);
        // A click on the space folds or unfolds it, and one that a busy program hears late can fold
        // it again: every round looks first and clicks the space only while its projects are hidden.
        const auto workshopUnfolded = [&] { return !isFlat(grabWindow(display, window), QRect(78, 524, 100, 16)); };
        // The project's board loads its tasks; a click while the sidebar still settles goes unheard.
        const qsizetype boardLoads = serverLog(server).count("GET /api/plantrail/board/tasks 200");
        const auto boardLoaded = [&] {
            return QTest::qWaitFor(
                [&] { return serverLog(server).count("GET /api/plantrail/board/tasks 200") > boardLoads; }, 5000);
        };
        bool opened = false;
        for (int attempt = 0; attempt < 8 && !opened; ++attempt) {
            if (!workshopUnfolded()) {
                QVERIFY(click(window, QPoint(95, 454)));
                if (!QTest::qWaitFor(workshopUnfolded, 3000))
                    continue;
            }
            opened = click(window, QPoint(128, 532)) && boardLoaded();
        }
        QVERIFY2(opened, qPrintable(_serverLog));
        const QString projectId =
            projectNamed(companyId, QStringLiteral("Werkstatt"), QStringLiteral("Maschinenpflege"), ownerToken);
        QVERIFY(!projectId.isEmpty());
        const QString boardTasks =
            QStringLiteral("plantrail/board/tasks?company_id=%1&project_id=%2").arg(companyId, projectId);
        const QRect secondBacklogCard(350, 400, 270, 60);
        // The first card is up; the place of a second one is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(!isFlat(grabWindow(display, window), QRect(350, 315, 200, 20))
                                     && isFlat(grabWindow(display, window), secondBacklogCard),
                                 10000);
        QVERIFY(clickAndWaitForDialog(display, window, QPoint(1219, 230))); // plantrailBoardNewTask
        QVERIFY(click(window, QPoint(440, 243)));                           // plantrailTaskHubTitle
        QVERIFY(typeText(QStringLiteral("Staubfilter wechseln")));
        QVERIFY(click(window, QPoint(1013, 603))); // plantrailDialogConfirm
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/plantrail/tasks/create 200"),
                                  qPrintable(_serverLog), 15000);
        const auto taskNamed = [&](const Json &tasks, const char *name) {
            for (const Json &task : tasks.value("tasks", Json::array()))
                if (task.value("name", std::string()) == name)
                    return task;
            return Json();
        };
        QVERIFY(taskNamed(getOverHttp(boardTasks, ownerToken), "Staubfilter wechseln").is_object());
        // The new task opens for a quick edit; Escape leaves it as it is.
        QTest::qWait(500);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!isFlat(grabWindow(display, window), secondBacklogCard), 10000);
        saveStep(display, QStringLiteral("board"));

        // The gantt tab lists the project's tasks by column, a bar for each dated one; dragging a
        // bar a day to the right saves its new dates.
        QVERIFY(click(window, QPoint(532, 189)));
        QRect bar;
        QTRY_VERIFY_WITH_TIMEOUT(!(bar = firstWholeGanttBar(grabWindow(display, window))).isNull(), 10000);
        saveStep(display, QStringLiteral("gantt"));
        const Json tasksBefore = getOverHttp(boardTasks, ownerToken);
        const qsizetype updates = serverLog(server).count("POST /api/plantrail/tasks/update 200");
        QVERIFY(drag(window, bar.center(), bar.center() + QPoint(bar.width(), 0)));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("POST /api/plantrail/tasks/update 200") > updates,
                                  qPrintable(_serverLog), 15000);
        const Json tasksAfter = getOverHttp(boardTasks, ownerToken);
        int moved = 0;
        for (const Json &before : tasksBefore.value("tasks", Json::array())) {
            const Json after = taskNamed(tasksAfter, before.value("name", std::string()).c_str());
            if (after.is_object()
                && (after.value("start_date", Json()) != before.value("start_date", Json())
                    || after.value("due_date", Json()) != before.value("due_date", Json())))
                ++moved;
        }
        QCOMPARE(moved, 1);
        QTRY_VERIFY_WITH_TIMEOUT(firstWholeGanttBar(grabWindow(display, window)) != bar, 10000);
        saveStep(display, QStringLiteral("gantt-moved"));

        QVERIFY2(!_serverLog.contains(QRegularExpression(QStringLiteral("GET /api/timetracking/\\S+ (4|5)\\d\\d"))),
                 qPrintable(_serverLog));
        QCOMPARE(hub.state(), QProcess::Running);

        // The global hotkey to bring the main window forward is grabbed on the X server.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+c")}));
        QTRY_VERIFY2_WITH_TIMEOUT(
            logsText(appData.path()).contains(QStringLiteral("Hotkey pressed: general.focus_main")),
            qPrintable(logsText(appData.path())), 10000);

        // The quick-punch hotkey opens the small punch window of its own; a description typed
        // there and "Einstempeln" clock the owner in.
        const qsizetype projectLoadsBefore = serverLog(server).count("GET /api/projects/list 200");
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+b")}));
        // A secondary window opens without a title of its own.
        const auto punchWindow = [&] {
            for (unsigned long shown : viewableWindows(display, QString())) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, shown, &attributes) && attributes.width < 800)
                    return shown;
            }
            return 0ul;
        };
        unsigned long quickPunch = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((quickPunch = punchWindow()) != 0, qPrintable(logsText(appData.path())), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/projects/list 200") > projectLoadsBefore,
                                  qPrintable(_serverLog), 15000);
        // Tab reaches the project, then the description; past "Abrechenbar" and "Schließen" the
        // punch button.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, quickPunch), 10000);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab")}));
        QVERIFY(typeText(QStringLiteral("Werkstatt aufraeumen")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                         QStringLiteral("space")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/timetracking/clockin 200"),
                                  qPrintable(_serverLog), 15000);
        const Json me = getOverHttp(QStringLiteral("auth/me"), ownerToken);
        QVERIFY(me.is_object());
        const Json running = getOverHttp(QStringLiteral("timetracking/running?company_id=%1&user_id=%2")
                                             .arg(companyId, QString::fromStdString(me.value("id", std::string()))),
                                         ownerToken);
        QVERIFY2(running.is_object() && running.value("entry", Json()).is_object(), running.dump().c_str());
        QCOMPARE(running["entry"].value("description", std::string()), std::string("Werkstatt aufraeumen"));

        // The chat launcher at the main window's lower right opens the team list; six Tabs reach
        // the first colleague, whose conversation takes a message typed and sent with Enter.
        unsigned long mainWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((mainWindow = findViewableWindow(display, kHubTitle)) != 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(display, mainWindow), 10000);
        const qsizetype conversationLoadsBefore = serverLog(server).count("GET /api/messenger/conversations/list 200");
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(mainWindow),
                         QStringLiteral("1235"), QStringLiteral("675"), QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).count("GET /api/messenger/conversations/list 200")
                                      > conversationLoadsBefore,
                                  qPrintable(_serverLog), 15000);
        for (int stop = 0; stop < 6; ++stop)
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("GET /api/messenger/messages/list 200"),
                                  qPrintable(_serverLog), 15000);
        QVERIFY(typeText(QStringLiteral("Passt, ich schaue heute noch drauf.")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("POST /api/messenger/messages/send 200"),
                                  qPrintable(_serverLog), 15000);

        const QString shots = qEnvironmentVariable("PALVERO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            saveScreen(display, QDir(shots).filePath(QStringLiteral("palvero-hub-e2e.png")));

        const QString log = logsText(appData.path());
        QVERIFY2(log.contains(QStringLiteral("--- Palvero Hub session start")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("[ERROR]")), qPrintable(log));
        // The password typed on the login page never reaches the log.
        QVERIFY(!log.contains(owner.password));
    }

    // The backend offers a newer, signed release: the program asks before the sign-in, and
    // "Later" (Escape) postpones it and leaves the login usable.
    void anOfferedUpdateIsPostponedWithLater()
    {
        QTemporaryDir serverData;
        QTemporaryDir appData;
        QProcess server;
        QProcess hub;
        const auto endBoth = qScopeGuard([&] {
            endProcess(hub);
            endProcess(server);
        });
        _serverLog.clear();
        const QString key = QStringLiteral(PALVERO_SOURCE_DIR "/tests/data/update/test_signing_key.secret");
        QVERIFY(startServer(server, serverData.path(),
                            {QStringLiteral("--update-version"), QStringLiteral("0.2.0"),
                             QStringLiteral("--update-signing-key"), key}));
        QVERIFY(pointAtDevelopmentServer(appData.path()));

        hub.setProcessEnvironment(_x.programEnvironment(appData.path(), freeLoopbackPort()));
        hub.setProcessChannelMode(QProcess::ForwardedChannels);
        hub.start(QStringLiteral(PALVERO_HUB_PATH), {});
        QVERIFY(hub.waitForStarted());
        Display *display = openDisplay(_x.display());
        QVERIFY(display);
        const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
        unsigned long window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findViewableWindow(display, kHubTitle)) != 0, 20000);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}));
        QTRY_VERIFY2_WITH_TIMEOUT(serverLog(server).contains("manifest.json 200"), qPrintable(_serverLog), 15000);

        // The question opens over the login once the signed manifest is checked, with the focus on
        // "Install"; a click beside it or Escape does not answer it. Tab reaches "Later".
        QTRY_VERIFY2_WITH_TIMEOUT(logsText(appData.path()).contains(QStringLiteral("Update gate: update available.")),
                                  qPrintable(logsText(appData.path())), 15000);
        QTest::qWait(500);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")}));
        const QString postponed = QStringLiteral("Update decision: postponed by user.");
        QTRY_VERIFY2_WITH_TIMEOUT(logsText(appData.path()).contains(postponed), qPrintable(logsText(appData.path())),
                                  10000);
        QVERIFY(!serverLog(server).contains("package.tar.gz"));
        QCOMPARE(hub.state(), QProcess::Running);
    }

};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
