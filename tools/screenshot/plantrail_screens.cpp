/*
 * Builds the plantrail screenshots over a small HTTP server on the local machine that answers from
 * canned JSON. Most builders first create a Module, which starts the server, points the context at
 * it, fills the session and makes the view model; then they create the widgets on that model and
 * call keepLast, so the widgets are destroyed before the model they use. Loading is asynchronous,
 * so dialogs, drags and typed text are added later from timers or after a co_await, with checks
 * for a window that has closed meanwhile. The ids in the canned data are shared between the
 * replies and the builders, so a changed id has to be followed through both.
 */
#include "tools/screenshot/plantrail_screens.h"

#include "api/backend_endpoints.h"
#include "toolkit/mounted.h"
#include "tools/screenshot/screen_reply_server.h"
#include "tools/screenshot/screen_steps.h"
#include "views/desktop/plantrail/plantrail_create_dialogs.h"
#include "api/plantrail/plantrail_service.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"
#include "views/desktop/plantrail/plantrail_attachment_preview.h"
#include "views/desktop/plantrail/plantrail_board_tab.h"
#include "views/desktop/plantrail/plantrail_list_tab.h"
#include "views/desktop/plantrail/plantrail_task_card.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"
#include "views/desktop/plantrail/plantrail_dependencies_dialog.h"
#include "views/desktop/plantrail/plantrail_gantt_tab.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "views/desktop/plantrail/plantrail_sidebar.h"
#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"
#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"
#include "views/desktop/plantrail/plantrail_resources_view.h"
#include "views/desktop/plantrail/plantrail_task_page.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

// Members name their id user_id, while the users nested in the gantt tasks use id. The nested
// braces become a JSON object because each inner pair starts with a string.
Json member(const char *id, const char *first, const char *last, const char *email)
{
    return {{"user_id", id}, {"firstname", first}, {"lastname", last}, {"email", email}};
}

// A project's tasks around today for the gantt chart: assignees, tags, priorities, subtask
// counters, a due date alone, a start after the due date, a done task and an unscheduled one.
Json ganttTasks()
{
    // The dates are counted from the current day, so the bars keep their place around today
    // whenever the shot is taken. The bars therefore carry different dates from one day to the
    // next.
    const QDate today = QDate::currentDate();
    // Gives the day as ISO text: with today at 2026-03-10, day(-9) is "2026-03-01" and day(4) is
    // "2026-03-14".
    const auto day = [&today](int offset) {
        return today.addDays(offset).toString(Qt::ISODate).toStdString();
    };
    const auto user = [](const char *id, const char *first, const char *last) {
        return Json{{"id", id}, {"firstname", first}, {"lastname", last}, {"email", ""}};
    };
    const Json anna = user("u1", "Anna", "Berger");
    const Json jonas = user("u2", "Jonas", "Keller");
    const Json miriam = user("u3", "Miriam", "Hoffmann");
    Json tasks = Json::array();
    // start and due are Json and not strings, so that nullptr can be passed for a missing date and
    // is sent as null.
    const auto add = [&tasks](const char *id, const char *name, const char *column, Json start,
                              Json due, const Json &assignee, const char *priority, Json tags,
                              int total, int done) {
        // tasks.size() is read before the new entry is appended, so sort_order counts from 0: g1
        // gets 0 and g9 gets 8. Inserting a task in the middle shifts the order of those after it.
        tasks.push_back({{"id", id}, {"name", name}, {"column_id", column}, {"start_date", start},
                         {"due_date", due}, {"assigned_to_user", assignee}, {"priority", priority},
                         {"tags", tags}, {"subtasks_total", total}, {"subtasks_done", done},
                         {"sort_order", tasks.size()}});
    };
    // Start and due are the same day here, which gives the shortest bar a scheduled task can have
    // in whole days.
    add("g1", "Aufmaß beim Kunden", "c3", day(-9), day(-9), miriam, "high", Json::array(), 0, 0);
    add("g2", "Zeichnung und Angebot", "c2", day(-6), day(-2), miriam, "high",
        Json::array({"Planung"}), 3, 2);
    add("g3", "Fronten zuschneiden", "c2", day(-1), day(4), jonas, "normal",
        Json::array({"Holz"}), 4, 1);
    add("g4", "Arbeitsplatte bestellen", "c1", day(2), day(3), anna, "normal",
        Json::array({"Einkauf"}), 0, 0);
    add("g5", "Elektroanschluss prüfen", "c1", nullptr, day(10), anna, "urgent", Json::array(), 0,
        0);
    // The start lies four days after the due date, 20 against 16, on purpose: the chart has to
    // cope with a reversed range. Keep it when the offsets are changed.
    add("g6", "Spüle liefern lassen", "c1", day(20), day(16), miriam, "normal",
        Json::array({"Einkauf"}), 0, 0);
    add("g7", "Montage vor Ort", "c1", day(24), day(28), jonas, "high", Json::array({"Montage"}),
        5, 0);
    add("g8", "Abnahme mit Kunde", "c1", day(38), day(40), miriam, "low", Json::array(), 0, 0);
    add("g9", "Griffe mit Kunde abstimmen", "c1", nullptr, nullptr, anna, "low", Json::array(), 0,
        0);
    return tasks;
}

// Dependencies of all four types through the gantt tasks, one with a lag and one off the path.
Json ganttDependencies()
{
    // The second argument is the task that waits and the third the one it waits for. Both must be
    // ids from ganttTasks.
    const auto dependency = [](const char *id, const char *task, const char *on, const char *type,
                               int lag) {
        return Json{{"id", id}, {"task_id", task}, {"depends_on_task_id", on},
                    {"dependency_type", type}, {"lag_days", lag}};
    };
    // The links form one chain, g1, g2, g3, g4, g7, g8, with g5 branching off g1; g6 and g9 have
    // no link. The lags are 2, 1 and 1 days on gd2, gd3 and gd4 and zero on the others.
    return Json::array({dependency("gd1", "g2", "g1", "fs", 0), dependency("gd2", "g3", "g2", "fs", 2),
                        dependency("gd3", "g4", "g3", "ss", 1), dependency("gd4", "g7", "g4", "ff", 1),
                        dependency("gd5", "g8", "g7", "sf", 0), dependency("gd6", "g5", "g1", "fs", 0)});
}

QByteArray pngBytes()
{
    // A new QImage holds uninitialised pixels, so the gradient below has to cover the whole
    // rectangle.
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 420);
    gradient.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
    gradient.setColorAt(1, QColor(0x3c, 0xb3, 0x71));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawRect(120, 90, 400, 240);
    // The line halves the frame: the rectangle starts at 90 and is 240 high, so its middle is 90 +
    // 120 = 210.
    painter.drawLine(120, 210, 520, 210);
    // Painting ends before the image is encoded, so that save() reads a finished image with no
    // painter active on it.
    painter.end();
    QByteArray bytes;
    // The buffer writes into the byte array through a pointer, so the array is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(20);
    painter.setFont(font);
    // The coordinates are in the writer's own units, 1200 to the inch by default, so the text
    // starts half an inch to the right and its baseline lies one inch down. The second line is
    // half an inch lower.
    painter.drawText(600, 1200, QStringLiteral("Angebot Küche Schulz"));
    font.setPointSize(11);
    // The painter keeps its own copy of the font, so a changed size takes effect only once it is
    // set again.
    painter.setFont(font);
    painter.drawText(600, 1800, QStringLiteral("Fronten Eiche geölt, Arbeitsplatte 38 mm, Montage vor Ort."));
    // Ending the painter writes the closing part of the PDF. Without it the returned bytes would
    // be an incomplete document, since the writer is destroyed only after the return value is
    // made.
    painter.end();
    return bytes;
}

/// The kitchen board: cards in every column, one without a column, one overdue, one done.
Json boardTasks()
{
    const auto card = [](const char *id, const char *name, const char *column, double order) {
        Json task = {{"id", id}, {"name", name}, {"sort_order", order}};
        // A null column must become a JSON null explicitly, because building a string from a null
        // pointer is not allowed. Both branches are Json so that the conditional has one type.
        task["column_id"] = column ? Json(column) : Json(nullptr);
        return task;
    };
    // The orders restart in each column: t1 and t6 are 1000 and 2000 in c2, t2 and t3 the same in
    // c1. The dates are fixed, unlike those of the gantt tasks, so what counts as overdue depends
    // on the day of the shot.
    Json t1 = card("t1", "Zeichnung und Angebot", "c2", 1000);
    t1["description"] = "Aufmaß übernehmen, Fronten in Eiche zeichnen und das Angebot bis Freitag schicken.";
    t1["assigned_to_user"] = {{"firstname", "Anna"}, {"lastname", "Berger"}};
    t1["due_date"] = "2026-12-18T16:30:00";
    t1["subtasks_total"] = 3;
    t1["subtasks_done"] = 1;
    t1["attachments_total"] = 2;
    t1["priority"] = "high";
    Json t2 = card("t2", "Lieferschein prüfen und Schäden an den Fronten fotografieren, bevor die Montage beginnt", "c1", 1000);
    // This assignee has only an email and no names, and a long one, so the card has to fall back
    // on it and fit it in.
    t2["assigned_to_user"] = {{"email", "jonas.keller.mit.einer.sehr.langen.adresse@hoffmann.example"}};
    t2["due_date"] = "2026-12-01";
    t2["priority"] = "urgent";
    Json t3 = card("t3", "Arbeitsplatte bestellen", "c1", 2000);
    t3["assigned_to_user"] = {{"firstname", "Miriam"}, {"lastname", "Hoffmann"}};
    t3["due_date"] = "2026-12-22";
    Json t4 = card("t4", "Altes Aufmaß archivieren", "c3", 1000);
    t4["due_date"] = "2025-11-03";
    // Completed a day before its due date, so the past due date belongs to a finished task.
    t4["completed_at"] = "2025-11-02T10:00:00Z";
    Json t5 = card("t5", "Griffe mit Kunde abstimmen", nullptr, 1000);
    // A priority outside the low, normal, high and urgent used by the other canned tasks, to show
    // how an unknown value is drawn.
    t5["priority"] = "Kritisch";
    Json t6 = card("t6", "Korpusse verleimen", "c2", 2000);
    t6["subtasks_total"] = 2;
    t6["subtasks_done"] = 2;
    return Json::array({t1, t2, t3, t4, t5, t6});
}

/// Answers the module's requests by path from canned data; `hangSpaces` leaves the space list
/// unanswered, so a refresh stays busy.
class PlantrailServer final : public RecordingServer {
public:
    explicit PlantrailServer(QObject *parent) : RecordingServer(parent)
    {
        // Port 0 lets the system pick a free port, so several runs do not collide. Module reads
        // the chosen port back for its base address, which is why listening starts in the
        // constructor.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes connections until none is pending, so several that arrived together are all
            // served by one signal.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces: keep them until its header is complete.
                    const QByteArray request = socket->property("received").toByteArray() + socket->readAll();
                    socket->setProperty("received", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // Recorded before the hang check, so a request that is left without an answer
                    // is still on record.
                    record(request);
                    const QByteArray line = request.left(request.indexOf("\r\n"));
                    // Returning without writing leaves the connection open and the client waiting.
                    // The flags are read for each request, so a builder can let the first load
                    // through and switch a flag on afterwards.
                    if ((hangSpaces && line.contains("spaces/list")) || (hangMoves && line.contains("tasks/move")))
                        return;
                    QByteArray headers = "Content-Type: application/json\r\n";
                    QByteArray body;
                    // Downloads are recognised by the attachment id in the path and answered with
                    // bytes; they are tested before the JSON replies. The ids have to match those
                    // in the attachment lists below.
                    if (line.contains("/a-png/download")) {
                        body = pngBytes();
                        headers = "Content-Disposition: attachment; filename=Skizze.png\r\n";
                    } else if (line.contains("/a-pdf/download")) {
                        body = pdfBytes();
                        headers = "Content-Disposition: attachment; filename=Angebot.pdf\r\n";
                    } else {
                        body = QByteArray::fromStdString(answer(line).dump());
                    }
                    // Kept open, so the client reuses the connection for the next request.
                    socket->setProperty("received", request.mid(request.indexOf("\r\n\r\n") + 4));
                    // With the connection kept open, the client finds the end of the body only by
                    // Content-Length. It counts bytes and not characters, so an umlaut adds two.
                    // Each headers value already ends with a line break, and the extra one here
                    // closes the header.
                    socket->write("HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
                // Frees a closed connection once control is back in the event loop, not inside the
                // socket's own signal.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Set by buildDashboard after its first refresh has finished, so that only the second one
    // stays open.
    bool hangSpaces = false;
    // Set by openProjectTab, which keeps a moved card in the state it has while the move is still
    // being saved.
    bool hangMoves = false;
    // Empties only the file list of a project; the attachments of a single task are still
    // answered.
    bool noFiles = false;
    // Switches the board tasks and their dependencies together, since the dependencies name only
    // gantt tasks. While it is off, the dependency list is empty.
    bool withGanttTasks = false;

private:
    // Picks a reply by looking for a piece of path anywhere in the request line, so the first
    // match wins and order matters. "tasks/attachments/list" contains "attachments/list" and has
    // to be tested first, and the gantt form of "board/tasks" has to come before the plain one. A
    // new path needs the same check against the existing ones.
    Json answer(const QByteArray &line) const
    {
        const auto has = [&line](const char *path) { return line.contains(path); };
        if (has("spaces/members/list"))
            return {{"members", Json::array({member("u1", "Anna", "Berger", "anna.berger@hoffmann.example"),
                                             member("u2", "Jonas", "Keller", "jonas.keller@hoffmann.example"),
                                             member("u3", "Miriam", "Hoffmann", "miriam@hoffmann.example"),
                                             member("u4", "Anton", "Anders", "")})}};
        if (has("spaces/list"))
            return {{"spaces", Json::array({{{"id", "s1"}, {"name", "Kundenaufträge"}},
                                            {{"id", "s2"}, {"name", "Werkstatt"}}})}};
        if (has("members/count"))
            return {{"unique_members_count", 3}};
        // The reply depends on whether "s2" occurs anywhere in the request line, query included.
        // Any other space gets the three kitchen columns.
        if (has("columns/list"))
            return {{"columns", line.contains("s2") ? Json::array({{{"id", "w1"}, {"name", "Backlog"}},
                                                                    {{"id", "w3"}, {"name", "erledigt"}, {"is_done", true}}})
                                                     : Json::array({{{"id", "c1"}, {"name", "Backlog"}},
                                                                    {{"id", "c2"}, {"name", "In Arbeit"}},
                                                                    {{"id", "c3"}, {"name", "Erledigt"}, {"is_done", true}}})}};
        // Counts per project and column. The figures agree with the other replies: p1 has 2, 2 and
        // 1 tasks in c1, c2 and c3, as on the board, where t5 has no column and is left out.
        if (has("projects/workload"))
            return line.contains("s2")
                       ? Json{{"workloads", {{"p3", {{"w1", 3}, {"w3", 2}}}}}}
                       : Json{{"workloads", {{"p1", {{"c1", 2}, {"c2", 2}, {"c3", 1}}}, {"p2", {{"c1", 2}, {"c2", 1}, {"c3", 1}}}}}};
        if (has("projects/list"))
            return {{"projects", line.contains("s2")
                                     ? Json::array({{{"id", "p3"}, {"name", "Maschinenpflege und Wartung der Werkstatt"}}})
                                     : Json::array({{{"id", "p1"}, {"name", "Küche Schulz"}},
                                                    {{"id", "p2"}, {"name", "Einbauschrank Meyer"}}})}};
        // The sums of the project figures: c1 is 2 + 2 = 4, c2 is 2 + 1 = 3 and c3 is 1 + 1 = 2.
        // Change them together with the project workloads.
        if (has("spaces/workload"))
            return line.contains("s2") ? Json{{"by_column", {{"w1", 3}, {"w3", 2}}}}
                                       : Json{{"by_column", {{"c1", 4}, {"c2", 3}, {"c3", 2}}}};
        if (has("tasks/dependencies/list"))
            return {{"dependencies", withGanttTasks ? ganttDependencies() : Json::array()}};
        if (has("board/tasks") && withGanttTasks)
            return {{"tasks", ganttTasks()}};
        // The same tasks come back for whichever project is asked for, as the project id is not
        // looked at.
        if (has("board/tasks"))
            return {{"tasks", boardTasks()}};
        // Answers with t1 whichever task is asked for. The tags are objects with a name here,
        // while the gantt tasks carry plain strings, so both forms are read.
        if (has("tasks/get"))
            return {{"task",
                     {{"id", "t1"},
                      {"name", "Zeichnung und Angebot"},
                      {"description", "Aufmaß übernehmen, Fronten in Eiche zeichnen und das Angebot bis Freitag schicken."},
                      {"column_id", "c2"},
                      {"priority", "high"},
                      {"assigned_to", "u1"},
                      {"start_date", "2026-12-14T08:00:00"},
                      {"due_date", "2026-12-18T16:30:00"},
                      {"estimate_hours", 6.5},
                      {"tags", Json::array({{{"name", "Montage"}}, {{"name", "Holz"}}})}}}};
        // The column ids in the payload refer to the kitchen columns, from Backlog to In Arbeit.
        // The second event has neither a user nor a payload.
        if (has("tasks/events/list"))
            return {{"events", Json::array({{{"id", "ev1"}, {"event_type", "status_changed"},
                                             {"created_at", "2026-12-14T09:40:00Z"},
                                             {"actor_user", {{"firstname", "Anna"}, {"lastname", "Berger"}, {"email", "anna.berger@hoffmann.example"}}},
                                             {"payload", {{"from_column_id", "c1"}, {"to_column_id", "c2"}}}},
                                            {{"id", "ev2"}, {"event_type", "created"}, {"created_at", "2026-12-12T08:00:00Z"}}})}};
        // The mentions are the part of a member's email before the @ sign, so they fit the
        // addresses in the member list.
        if (has("tasks/comments/list"))
            return {{"comments",
                     Json::array({{{"body", "Angebot ist raus, @anna.berger bitte die Anzahlung im Blick behalten."},
                                   {"created_at", "2026-12-14T07:30:00Z"},
                                   {"user", {{"firstname", "Miriam"}, {"lastname", "Hoffmann"}}}},
                                  {{"body", "Mache ich, sobald die Auftragsbestätigung da ist. @jonas.keller bitte Eiche bestellen."},
                                   {"created_at", "2026-12-14T09:12:00Z"},
                                   {"user", {{"firstname", "Anna"}, {"lastname", "Berger"}}}}})}};
        // One of three is done, which agrees with the counters 1 and 3 that t1 shows on its board
        // card.
        if (has("tasks/subtasks/list"))
            return {{"subtasks", Json::array({{{"id", "st1"}, {"name", "Aufmaß übernehmen"}, {"is_done", true}, {"position", 0}},
                                              {{"id", "st2"}, {"name", "Fronten zeichnen"}, {"position", 1}},
                                              {{"id", "st3"}, {"name", "Angebot schicken"}, {"position", 2}}})}};
        // The CSV entry has no content type and no creation date, so the list has to get by
        // without them.
        if (has("tasks/attachments/list"))
            return {{"attachments",
                     Json::array({{{"id", "a-png"}, {"filename", "Skizze Küche.png"}, {"content_type", "image/png"},
                                   {"size_bytes", 48213}, {"created_at", "2026-12-14T07:31:00Z"}},
                                  {{"id", "a-pdf"}, {"filename", "Angebot Küche Schulz.pdf"},
                                   {"content_type", "application/pdf"}, {"size_bytes", 1843200},
                                   {"created_at", "2026-12-14T07:32:00Z"}},
                                  {{"id", "a-csv"}, {"filename", "Stückliste Korpusse und Fronten mit allen Maßen für die Werkstatt.csv"},
                                   {"size_bytes", 612}}})}};
        // All three names start with "Ho", the letters buildTaskPage types into the tag field. The
        // search text itself is not evaluated.
        if (has("tags/search"))
            return {{"tags", Json::array({{{"name", "Holz"}}, {{"name", "Holzart"}}, {{"name", "Hochschrank"}}})}};
        // Edge cases for the table: the CSV has 3221225472 bytes, which is 3 GiB and too large for
        // a signed 32-bit number, and belongs to a task without a name in the reply. The last
        // entry has an empty file name and no bytes.
        if (has("attachments/list"))
            return {{"attachments",
                     noFiles ? Json::array()
                             : Json::array({{{"id", "a-pdf"}, {"filename", "Angebot Küche Schulz.pdf"},
                                             {"content_type", "application/pdf"}, {"size_bytes", 1843200},
                                             {"created_at", "2026-12-14T07:32:00Z"}, {"task_id", "t1"},
                                             {"task_name", "Zeichnung und Angebot"}},
                                            {{"id", "a-png"}, {"filename", "Skizze Küche.png"}, {"size_bytes", 48213},
                                             {"created_at", "2026-12-14T07:31:00Z"}, {"task_id", "t1"},
                                             {"task_name", "Zeichnung und Angebot"}},
                                            {{"id", "a-csv"}, {"filename", "Stückliste mit einem sehr langen Namen für die Korpusse.csv"},
                                             {"size_bytes", 3221225472LL}, {"task_id", "t9"}},
                                            {{"id", "a-x"}, {"filename", ""}, {"size_bytes", 0}}})}};
        // A path without a canned reply still succeeds, with an empty object, so a missing entry
        // shows up as missing data and not as a failed request.
        return Json::object();
    }
};

/// What a screen needs: the server, and the module's service and view model over it. A child of
/// the window that `keepLast` puts behind the widgets using it, so it goes after them.
struct Module final : QObject {
    explicit Module(EngineContext &context, QWidget &window) : QObject(&window), server(new PlantrailServer(this))
    {
        // The server is already listening at this point, as it was created in the initialiser
        // list, so its port is known.
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
        context.setBackendEndpoints(BackendEndpoints::sameForBoth(base, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
        context.setSessionToken(QStringLiteral("screenshot"));
        mervane_shared::User me;
        me.id = QStringLiteral("u3");
        me.firstname = QStringLiteral("Miriam");
        me.lastname = QStringLiteral("Hoffmann");
        mervane_shared::Company company;
        company.companyId = QStringLiteral("c1");
        company.companyName = QStringLiteral("Hoffmann Werkstatt GmbH");
        // User and company are set before the service and view model are made, so the model starts
        // on a complete session. The user is u3, who is also in the canned member list.
        context.session().setUser(me);
        context.session().setCompanies(QList{company});
        context.session().setSelectedCompany(company);
        // The model works on the service, so the service is made first and, being declared first,
        // is destroyed after it.
        service = std::make_unique<PlantrailService>(context.api());
        model = std::make_unique<PlantrailViewModel>(context.session(), *service, context.log());
    }
    // Disposes the model while its service and server still exist. The members go next, the model
    // before the service, and the server last, because it is a QObject child and is deleted by the
    // base class.
    ~Module() override { model->dispose(); }

    PlantrailServer *server;
    std::unique_ptr<PlantrailService> service;
    std::unique_ptr<PlantrailViewModel> model;
};

// Moves the module to the end of the window's children, which Qt deletes in list order. Call it
// after the widgets have been added: a widget added later would be destroyed after the model it
// uses.
void keepLast(Module *module, QWidget &window)
{
    // Setting the parent it already has would change nothing, so the module is detached first and
    // then appended again.
    module->setParent(nullptr);
    module->setParent(&window);
}

QCoro::Task<> openBoard(PlantrailViewModel &model)
{
    // The screen may be closed before its board has loaded; the model goes with it.
    Mounted self(&model);
    co_await model.refresh();
    if (!self)
        co_return;
    // Space and project are chosen one after the other, each once the step before has finished,
    // because the project belongs to the space and the space comes with the refresh. The model is
    // checked again after each wait that is followed by another use.
    co_await model.setSelectedSpaceId(QStringLiteral("s1"));
    if (!self)
        co_return;
    co_await model.setSelectedProjectId(QStringLiteral("p1"));
}

QVBoxLayout *fill(QWidget &window)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The page is made only after the board has loaded, so the window stays empty until then.
void buildTaskPage(EngineContext &context, QWidget &window)
{
    auto *module = new Module(context, window);
    QVBoxLayout *layout = fill(window);
    // The values are passed as parameters and not captured: a coroutine keeps its parameters,
    // while the lambda object with its captures is gone after this statement. The context is still
    // only a reference and must outlive the task.
    fireAndForget(
        [](QPointer<QWidget> host, EngineContext &ctx, Module *m, QVBoxLayout *into) -> QCoro::Task<> {
            // The guarded window stands for the module and the layout too, as both belong to it.
            // If it is gone, none of the plain pointers may be used.
            co_await openBoard(*m->model);
            if (!host)
                co_return;
            auto *page = new PlantrailTaskPage(ctx, *m->model, QStringLiteral("t1"),
                                               QStringLiteral("Zeichnung und Angebot"), host,
                                               std::chrono::milliseconds(10));
            into->addWidget(page);
            keepLast(m, *host);
            // Once the details are in: a tag being typed and a mention being written.
            QTimer::singleShot(600, page, [page] {
                if (auto *tags = page->findChild<QLineEdit *>(QStringLiteral("taskTags"))) {
                    tags->setFocus();
                    tags->end(false);
                    tags->insert(QStringLiteral(", Ho"));
                    // The signal carries the whole text of the field, as it does when the user
                    // types, and not just the two added letters.
                    Q_EMIT tags->textEdited(tags->text());
                }
                if (auto *composer = page->findChild<QPlainTextEdit *>(QStringLiteral("commentComposer"))) {
                    composer->setPlainText(QStringLiteral("Danke! @jonas.keller bitte prüfen, @an"));
                    // textCursor() returns a copy, so the moved cursor has to be set again. It
                    // must stand behind "@an" at the end, as setPlainText leaves it at the start;
                    // Anna and Anton are the canned members whose first names begin that way.
                    QTextCursor cursor = composer->textCursor();
                    cursor.movePosition(QTextCursor::End);
                    composer->setTextCursor(cursor);
                }
            });
        }(&window, context, module, layout),
        context.log(), QStringLiteral("screenshot"));
}

// The flag picks the file id, its name and the kind of preview together. No board is loaded,
// because the preview gets the file id directly.
void buildPreview(EngineContext &context, QWidget &window, bool image)
{
    auto *module = new Module(context, window);
    PlantrailAttachmentPreview::Texts texts{QStringLiteral("Vorschau"), QStringLiteral("Schließen"),
                                            QStringLiteral("Vorschau konnte nicht geladen werden."),
                                            QStringLiteral("Datei ist leer."),
                                            QStringLiteral("Für diesen Dateityp ist keine Vorschau verfügbar."),
                                            QStringLiteral("Bild konnte nicht angezeigt werden.")};
    auto *preview = new PlantrailAttachmentPreview(
        *module->model, context.log(), image ? QStringLiteral("a-png") : QStringLiteral("a-pdf"),
        image ? QStringLiteral("Skizze Küche.png") : QStringLiteral("Angebot Küche Schulz.pdf"), image, !image,
        texts, &window);
    // Clears the window flags, so the preview becomes part of the host window and can be laid out
    // in it instead of opening as a window of its own.
    preview->setWindowFlags(Qt::Widget);
    fill(window)->addWidget(preview);
    keepLast(module, window);
}

void buildDashboard(EngineContext &context, QWidget &window, bool loading)
{
    auto *module = new Module(context, window);
    auto *dashboard = new PlantrailDashboardDesktop(context, *module->model, {}, &window);
    // Connected before the refresh starts, so that changes reported during the first load already
    // reach the dashboard.
    QObject::connect(module->model.get(), &ChangeNotifier::changed, dashboard, &PlantrailDashboardDesktop::sync);
    fill(window)->addWidget(dashboard);
    keepLast(module, window);
    fireAndForget(
        [](QPointer<Module> m, bool busy) -> QCoro::Task<> {
            co_await m->model->refresh();
            // The plain dashboard ends here after one complete refresh. The pointer has to be
            // tested after the wait, since the window may have taken the module with it.
            if (!busy || !m)
                co_return;
            // Wait for the figures, then a refresh that stays busy.
            QTimer timer;
            // The timer lives in the coroutine's own state, so it stays valid while the coroutine
            // waits on it.
            timer.start(800);
            co_await qCoro(&timer, &QTimer::timeout);
            if (!m)
                co_return;
            // Switched on only now: earlier, the first refresh would hang as well and the
            // dashboard would have no figures to show behind the loading state.
            m->server->hangSpaces = true;
            co_await m->model->refresh();
        }(module, loading),
        context.log(), QStringLiteral("screenshot"));
}

// Needs no Module, because the dialog works on the stored preferences and a given list of entries
// and not on a view model.
void buildCustomize(EngineContext &context, QWidget &window)
{
    auto *dialog = new PlantrailDashboardCustomizeDialog(
        PlantrailDashboardPrefs::of(context), context.log(), true,
        QStringList{QStringLiteral("kpi_members"), QStringLiteral("kpi_spaces"), QStringLiteral("kpi_tasks_done")},
        std::nullopt, &window);
    dialog->setWindowFlags(Qt::Widget);
    auto *layout = fill(window);
    // With an alignment the layout keeps the dialog at its preferred size in the middle and does
    // not stretch it over the window.
    layout->addWidget(dialog, 0, Qt::AlignCenter);
}

void buildResources(EngineContext &context, QWidget &window, bool empty)
{
    auto *module = new Module(context, window);
    // Set before the view is created, so that its first request already gets the empty list.
    module->server->noFiles = empty;
    auto *view = new PlantrailResourcesView(context, *module->model, QStringLiteral("p1"), &window);
    QObject::connect(module->model.get(), &ChangeNotifier::changed, view, &PlantrailResourcesView::sync);
    fill(window)->addWidget(view);
    keepLast(module, window);
}

/// The kitchen project's gantt tab at a zoom (none: its own fit) and grouping, with a baseline
/// captured before two tasks are moved away from it when asked.
void buildGantt(EngineContext &context, QWidget &window, std::optional<plantrail_gantt::Zoom> zoom,
                plantrail_gantt::GroupBy groupBy, bool baseline, bool critical = false,
                bool dialog = false)
{
    auto *module = new Module(context, window);
    // Has to be on before the first task request, otherwise the chart would be filled with the
    // ordinary board tasks.
    module->server->withGanttTasks = true;
    auto *screen = new DesktopPlantrailScreen(context, *module->model, true, &window);
    fill(window)->addWidget(screen);
    keepLast(module, window);
    fireAndForget(module->model->refresh(), context.log(), QStringLiteral("screenshot"));
    // Waits for the refresh started above before opening the project; tab 2 is the gantt chart.
    // The screen is the timer's context object, so nothing runs once it has gone.
    QTimer::singleShot(500, screen, [screen, &context] {
        fireAndForget(screen->openProject(QStringLiteral("s1"), QStringLiteral("p1"), 2),
                      context.log(), QStringLiteral("screenshot"));
    });
    // Set up once the gantt tab and its tasks are in, however long a loaded machine takes.
    auto *settle = new QTimer(screen);
    // Tries again every 100 ms until the tab is there, since loading has no fixed length. The
    // timer is a child of the screen and ends with it, so the captured model pointer is not used
    // after the module has gone.
    settle->setInterval(100);
    QObject::connect(settle, &QTimer::timeout, screen, [settle, screen, zoom, groupBy, baseline, critical, dialog, &context,
                                      model = module->model.get()] {
        auto *gantt = screen->findChild<PlantrailGanttTab *>();
        const auto tasks = model->tasks();
        // The dependency dialog is opened for g3, so in that case the setup also waits until this
        // task has arrived.
        if (!gantt || (dialog && std::none_of(tasks.begin(), tasks.end(),
                                              [](const PlantrailMap &task) { return task.trimmedId() == u"g3"; })))
            return;
        // Stopped before anything is changed, so that the setup runs exactly once even if a later
        // step returns early.
        settle->stop();
        PlantrailGanttState &state = gantt->state();
        state.setGroupBy(groupBy);
        if (zoom)
            state.chooseZoom(*zoom);
        state.setShowCriticalPath(critical);
        if (dialog) {
            for (const PlantrailMap &task : model->tasks()) {
                // g3 suits the dialog because it has links both ways: it depends on g2, and g4
                // depends on it.
                if (task.trimmedId() == u"g3")
                    fireAndForget(plantrail_dialogs::showDependencies(gantt, context, *model, task),
                                  context.log(), QStringLiteral("screenshot"));
            }
        }
        if (!baseline)
            return;
        // The baseline has to be taken before the drags, as it records the dates the moved bars
        // are compared with.
        state.captureBaseline();
        // Two tasks as if dragged since the capture: one later, one earlier.
        for (const auto &[id, days] : {std::pair{"g3", 2}, std::pair{"g7", -1}}) {
            const QString taskId = QString::fromLatin1(id);
            const auto *schedule = state.build().schedules.find(taskId);
            // A task without a schedule in the chart has nothing to drag and is left where it is.
            if (!schedule)
                continue;
            state.beginDrag(*schedule, plantrail_gantt::DragMode::move, taskId);
            state.updateDrag(1, days);
        }
    });
    settle->start();
}

} // namespace

/// The module's main screen over the canned company; `hidden` is the sidebar preference.
DesktopPlantrailScreen *buildMain(EngineContext &context, QWidget &window, const Json &hidden)
{
    // Comes first because its constructor puts the user into the session, and the next line reads
    // that user without a check.
    auto *module = new Module(context, window);
    auto user = *context.session().user();
    user.preferences = mervane_shared::UserPreferences(
        QStringLiteral("u3"), Json{{"plantrail", {{"sidebar_hidden_items", hidden}}}});
    // The user above is a copy, so the changed preferences count only once it is set again. This
    // happens before the screen is created, which then starts with the right sidebar.
    context.session().setUser(user);
    auto *screen = new DesktopPlantrailScreen(context, *module->model, true, &window);
    fill(window)->addWidget(screen);
    keepLast(module, window);
    // Started but not awaited: the screen is returned while its data is still loading, so steps
    // that need the data go through afterLoad.
    fireAndForget(module->model->refresh(), context.log(), QStringLiteral("screenshot"));
    return screen;
}

void afterLoad(QWidget &window, std::function<void(DesktopPlantrailScreen &)> step)
{
    // A fixed wait of 600 ms and not a sign that loading is complete. The screen is looked up when
    // the timer fires, so the step is skipped if there is none.
    QTimer::singleShot(600, &window, [&window, step = std::move(step)] {
        if (auto *screen = window.findChild<DesktopPlantrailScreen *>())
            step(*screen);
    });
}

/// The main screen on project p1 at `tab`, once loaded.
void openProjectTab(EngineContext &context, QWidget &window, int tab,
                    std::function<void(DesktopPlantrailScreen &)> then)
{
    // The braces make an array with one string, the form the preference expects, and not a plain
    // string.
    buildMain(context, window, Json{"dashboard"});
    window.findChild<PlantrailServer *>()->hangMoves = true;
    afterLoad(window, [&context, tab, then = std::move(then)](DesktopPlantrailScreen &screen) {
        fireAndForget(screen.openProject(QStringLiteral("s1"), QStringLiteral("p1"), tab), context.log(),
                      QStringLiteral("screenshot"));
        // The step runs about 1100 ms after the start: 600 ms until the data is in and 500 ms for
        // the project to open. Waits inside a step add to that, so keep the sum below the 2600
        // given in the list.
        QTimer::singleShot(500, &screen, [&screen, then] { then(screen); });
    });
}

void hoverZone(PlantrailKanbanColumn *column, int gap)
{
    // The event does not take over the data, so the column becomes its parent and keeps it alive
    // after this function returns.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(PlantrailTaskCard::kMimeType), QByteArray(R"({"id":"t3"})"));
    mime->setParent(column);
    PlantrailTaskDropZone *zone = column->zone(gap);
    // Only the entering of a drag is sent, with no leave or drop after it, so the zone stays
    // marked for the shot. The dragged t3 lies in c1 on the canned board, so over c2 it counts as
    // a card from another column.
    QDragEnterEvent enter(QPoint(10, 9), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
}

QList<Screen> plantrailScreens()
{
    // Each entry has a name, a builder, an optional step for afterwards and a number. The number
    // is larger for entries that open a project first, so a longer chain of timers in a builder
    // needs a larger one.
    return {
        {QStringLiteral("plantrail-board"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [&context](DesktopPlantrailScreen &screen) {
                 fireAndForget([](PlantrailViewModel &model) -> QCoro::Task<> {
                     // t6 goes from c2 to c1, and the server leaves that request unanswered. The
                     // model is a parameter of the coroutine and not a capture, because the lambda
                     // object does not last until the move ends.
                     co_await model.moveTask(QStringLiteral("c1"), QStringLiteral("t6"));
                 }(screen.viewModel()), context.log(), QStringLiteral("screenshot"));
                 if (auto *board = screen.findChild<PlantrailKanbanBoard *>())
                     QTimer::singleShot(100, board, [board] { hoverZone(board->column(QStringLiteral("c2")), 1); });
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-list"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 1, [](DesktopPlantrailScreen &screen) {
                 // t1 is opened because the server has three subtasks for it to show beneath the
                 // row.
                 if (auto *list = screen.findChild<PlantrailListTab *>())
                     list->setTaskExpanded(QStringLiteral("t1"), true);
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-dialog-new-task"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [](DesktopPlantrailScreen &screen) {
                 screen.createTaskDialog();
                 QTimer::singleShot(300, &screen, [] {
                     // Searches all widgets of the application by object name, so the step needs
                     // no pointer to the dialog and works wherever the dialog has been attached.
                     // The 300 ms before it give the dialog time to appear.
                     for (QWidget *widget : QApplication::allWidgets())
                         if (auto *toggle = qobject_cast<QToolButton *>(widget);
                             toggle && toggle->objectName() == u"plantrailHistoryToggle")
                             toggle->setChecked(true);
                 });
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-dialog-quick-edit"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [&context](DesktopPlantrailScreen &screen) {
                 // value(0) returns an empty task when none has loaded, where at(0) would be out
                 // of range.
                 fireAndForget(plantrail_task_dialogs::quickEdit(&screen, context, screen.viewModel(),
                                                                 screen.viewModel().tasks().value(0)),
                               context.log(), QStringLiteral("screenshot"));
                 QTimer::singleShot(500, &screen, [] {
                     for (QWidget *widget : QApplication::allWidgets())
                         if (auto *toggle = qobject_cast<QToolButton *>(widget);
                             toggle && toggle->objectName() == u"plantrailHistoryToggle")
                             toggle->setChecked(true);
                 });
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-task-page"), &buildTaskPage, {}, 2000},
        {QStringLiteral("plantrail-preview-image"),
         [](EngineContext &context, QWidget &window) { buildPreview(context, window, true); }, {}, 2000},
        {QStringLiteral("plantrail-preview-pdf"),
         [](EngineContext &context, QWidget &window) { buildPreview(context, window, false); }, {}, 2000},
        {QStringLiteral("plantrail-dashboard"),
         [](EngineContext &context, QWidget &window) { buildDashboard(context, window, false); }, {}, 2000},
        {QStringLiteral("plantrail-dashboard-loading"),
         [](EngineContext &context, QWidget &window) { buildDashboard(context, window, true); }, {}, 2000},
        {QStringLiteral("plantrail-customize"), &buildCustomize, {}, 2000},
        {QStringLiteral("plantrail-resources"),
         [](EngineContext &context, QWidget &window) { buildResources(context, window, false); }, {}, 2000},
        {QStringLiteral("plantrail-main-dashboard"),
         [](EngineContext &context, QWidget &window) { buildMain(context, window, Json::array()); }, {}, 2000},
        {QStringLiteral("plantrail-main-overview"),
         [](EngineContext &context, QWidget &window) { buildMain(context, window, Json{"dashboard"}); }, {}, 2000},
        {QStringLiteral("plantrail-main-list"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [](DesktopPlantrailScreen &screen) { screen.onShowSpaces(); });
         },
         {}, 2000},
        {QStringLiteral("plantrail-main-customize"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [](DesktopPlantrailScreen &screen) {
                 // Customising is started first, so that the toggle then changes an entry of the
                 // sidebar that is being edited.
                 screen.sidebar()->tapCustomize();
                 screen.sidebar()->toggle(plantrail_screen::NavItem::spaces);
             });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-project"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [](DesktopPlantrailScreen &screen) { screen.createProjectDialog(); });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-members"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [](DesktopPlantrailScreen &screen) { screen.manageMembersDialog(); });
         },
         {}, 2500},
        {QStringLiteral("plantrail-dialog-edit-project"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [&context](DesktopPlantrailScreen &screen) {
                 PlantrailViewModel &model = screen.viewModel();
                 fireAndForget(plantrail_dialogs::editProject(
                                   &screen, model, context,
                                   model.projectsForSpace(QStringLiteral("s1")).value(0),
                                   QStringLiteral("s1")),
                               context.log(), QStringLiteral("screenshot"));
             });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-space"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [](DesktopPlantrailScreen &screen) { screen.createSpaceDialog(); });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-edit-space"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [&context](DesktopPlantrailScreen &screen) {
                 PlantrailViewModel &model = screen.viewModel();
                 // The first canned space is s1, the one that holds both kitchen projects.
                 fireAndForget(plantrail_dialogs::editSpace(&screen, model, context, model.spaces().value(0)),
                               context.log(), QStringLiteral("screenshot"));
             });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-delete-space"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [&context](DesktopPlantrailScreen &screen) {
                 PlantrailViewModel &model = screen.viewModel();
                 fireAndForget(plantrail_dialogs::deleteSpace(&screen, model, context, model.spaces().value(0)),
                               context.log(), QStringLiteral("screenshot"));
             });
         },
         {}, 2000},
        {QStringLiteral("plantrail-dialog-column"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [](DesktopPlantrailScreen &screen) { screen.createColumnDialog(); });
         },
         {}, 2600},
        {QStringLiteral("plantrail-rename-column"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [&context](DesktopPlantrailScreen &screen) {
                 // The column is looked up by id and may be missing, so both the board and the
                 // column are tested before the dialog is opened.
                 if (auto *board = screen.findChild<PlantrailKanbanBoard *>(); board && board->column(QStringLiteral("c2")))
                     fireAndForget(board->column(QStringLiteral("c2"))->renameDialog(), context.log(),
                                   QStringLiteral("screenshot"));
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-delete-column"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 0, [&context](DesktopPlantrailScreen &screen) {
                 if (auto *board = screen.findChild<PlantrailKanbanBoard *>(); board && board->column(QStringLiteral("c2")))
                     fireAndForget(board->column(QStringLiteral("c2"))->deleteDialog(), context.log(),
                                   QStringLiteral("screenshot"));
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-archive-task"),
         [](EngineContext &context, QWidget &window) {
             openProjectTab(context, window, 1, [&context](DesktopPlantrailScreen &screen) {
                 // t1 is addressed by id here, so it does not have to be the first row or
                 // expanded.
                 if (auto *list = screen.findChild<PlantrailListTab *>())
                     fireAndForget(list->archiveTaskDialog(QStringLiteral("t1")), context.log(), QStringLiteral("screenshot"));
             });
         },
         {}, 2600},
        {QStringLiteral("plantrail-attachment-remove"), &buildTaskPage,
         [](EngineContext &, QWidget &window) { clickOnceShown(window, QStringLiteral("attachmentRemove")); }, 2000},
        {QStringLiteral("plantrail-attachment-preview"), &buildTaskPage,
         [](EngineContext &, QWidget &window) { clickOnceShown(window, QStringLiteral("attachmentPreview")); }, 2000},
        {QStringLiteral("plantrail-customize-dialog"),
         [](EngineContext &context, QWidget &window) {
             buildMain(context, window, Json{"dashboard"});
             afterLoad(window, [&context](DesktopPlantrailScreen &screen) {
                 fireAndForget(showPlantrailDashboardCustomizeDialog(context, &screen), context.log(),
                               QStringLiteral("screenshot"));
             });
         },
         {}, 2000},
        {QStringLiteral("plantrail-resources-empty"),
         [](EngineContext &context, QWidget &window) { buildResources(context, window, true); }, {}, 2000},
        {QStringLiteral("plantrail-gantt-week-status"),
         [](EngineContext &context, QWidget &window) {
             buildGantt(context, window, plantrail_gantt::Zoom::week, plantrail_gantt::GroupBy::status, false);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-month-assignee"),
         [](EngineContext &context, QWidget &window) {
             buildGantt(context, window, plantrail_gantt::Zoom::month, plantrail_gantt::GroupBy::assignee, false);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-quarter-tag"),
         [](EngineContext &context, QWidget &window) {
             buildGantt(context, window, plantrail_gantt::Zoom::quarter, plantrail_gantt::GroupBy::tagPriority,
                        false);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-arrows"),
         [](EngineContext &context, QWidget &window) {
             buildGantt(context, window, plantrail_gantt::Zoom::week, plantrail_gantt::GroupBy::status, false);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-critical-path"),
         [](EngineContext &context, QWidget &window) {
             // The last argument turns on the critical path, which follows the canned
             // dependencies; the one before it leaves the baseline off.
             buildGantt(context, window, plantrail_gantt::Zoom::month, plantrail_gantt::GroupBy::status, false,
                        true);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-dependencies-dialog"),
         [](EngineContext &context, QWidget &window) {
             // The three flags are baseline, critical path and dialog, so only the last one is on.
             buildGantt(context, window, plantrail_gantt::Zoom::week, plantrail_gantt::GroupBy::status, false,
                        false, true);
         },
         {}, 2500},
        {QStringLiteral("plantrail-gantt-fit-baseline"),
         [](EngineContext &context, QWidget &window) {
             // Without a zoom the chart keeps the one it fits itself. This is the entry that asks
             // for the baseline and so gets the two shifted bars.
             buildGantt(context, window, std::nullopt, plantrail_gantt::GroupBy::status, true);
         },
         {}, 2500},
    };
}

} // namespace palvero::screenshot
