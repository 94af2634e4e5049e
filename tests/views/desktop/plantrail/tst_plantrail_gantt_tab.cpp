/*
 * Runs the desktop gantt tab against a scripted backend and a fixed clock, and checks what it
 * sends, shows and paints. A test first calls open(), which loads tasks into the fixture's model,
 * builds a tab over it and lets its first load finish. It then scripts the replies it needs, sends
 * mouse, wheel or focus events straight to the widgets, and reads the chart state, rendered pixels
 * or recorded request bodies. Replies have to be scripted after open(), load() or
 * setDependencies(), because each of these ends by clearing the backend. The fixture and the tab
 * are members of the test class, made afresh for each test row.
 */
#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "toolkit/clock.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/session_log.h"
#include "viewmodels/plantrail/plantrail_dependency_arrows.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "views/desktop/plantrail/plantrail_dependencies_dialog.h"
#include "views/desktop/plantrail/plantrail_gantt_dependency_painter.h"
#include "views/desktop/plantrail/plantrail_gantt_header.h"
#include "views/desktop/plantrail/plantrail_gantt_left_list.h"
#include "views/desktop/plantrail/plantrail_gantt_segmented.h"
#include "views/desktop/plantrail/plantrail_gantt_tab.h"
#include "views/desktop/plantrail/plantrail_gantt_timeline.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace tst_plantrail_gantt_tab {

using namespace palvero;
using namespace palvero::test;
using namespace palvero::plantrail_gantt;
using namespace std::chrono_literals;

namespace {

// A Monday, and the "now" of the tests through the fixed clock. The fit test counts its 18-day
// span from this date, so moving it changes the expected day width there.
const QDate kToday(2025, 3, 3);

// Builds a task as the board endpoint returns it, with its name derived from the id: "t1" becomes
// "Task t1". Tests that compare names use named() instead.
Json task(const char *id, const char *start, const char *due)
{
    return {{"id", id}, {"name", std::string("Task ") + id}, {"start_date", start},
            {"due_date", due}};
}

// `button` is the one that changed and `buttons` those still held afterwards, as Qt defines them.
// A drag move therefore passes NoButton and LeftButton, and a release passes LeftButton and
// NoButton.
void send(QWidget *target, QEvent::Type type, const QPointF &pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the widget's handler has finished when this returns and
    // a test may check the state on its next line.
    QApplication::sendEvent(target, &event);
}

// `angle` is in eighths of a degree, Qt's unit, so 120 is one notch of an ordinary wheel. The
// pixel delta is left null, as with a mouse rather than a touchpad.
void wheel(QWidget *target, const QPointF &pos, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

/// `over` composited onto `under`.
QColor over(const QColor &under, const QColor &color)
{
    // Source-over blending per channel, taking `under` as opaque. Black with alpha 0.25 over white
    // gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
                            float(color.greenF() * a + under.greenF() * (1 - a)),
                            float(color.blueF() * a + under.blueF() * (1 - a)));
}

// Replaces whatever alpha the colour had rather than multiplying it. The argument is a copy, so
// the caller's colour keeps its own.
QColor alpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Allows 3 of 255 per channel, because blending in floating point and painting in 8 bits round
// differently. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Overwrites the name task() derived, for the dialog tests, which compare the displayed names.
Json named(const char *id, const char *name, const char *start, const char *due)
{
    Json out = task(id, start, due);
    out["name"] = name;
    return out;
}

// `task` is the one that waits and `on` the one it waits for. dependency("d1", "t2", "t1", "fs",
// 2) is thus listed in the dialog of t2 as "FS+2" followed by the name of t1.
Json dependency(const char *id, const char *task, const char *on, const char *type, int lag)
{
    return {{"id", id}, {"task_id", task}, {"depends_on_task_id", on}, {"dependency_type", type},
            {"lag_days", lag}};
}

// Gives an empty string when there is no toast at all, so tests can check isEmpty() for "nothing
// was announced" without handling a null pointer.
QString toastText()
{
    const Toast *toast = findAnywhere<Toast>();
    return toast ? toast->text() : QString();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so no
// chart state carries over. The QVERIFY macros in the helpers return from the helper alone: after
// a failure there, the calling test still runs on.
class TstPlantrailGanttTab final : public QObject {
    Q_OBJECT

    std::unique_ptr<PlantrailPageFixture> _f;
    // Holds references to the fixture's context and model, so it has to go first. Being declared
    // after _f it is also destroyed before it.
    std::unique_ptr<PlantrailGanttTab> _tab;
    // Counts the tasks the timeline asked to open, which is how the drag tests tell that a drag
    // was not also taken for a click.
    int _opened = 0;

    // The reference belongs to the current tab. A second open() replaces the tab, so don't keep
    // the reference across it.
    PlantrailGanttState &state() { return _tab->state(); }
    // Mouse and wheel events go to the viewport, since a scroll area receives them there and not
    // on its own frame.
    QWidget *body() { return _tab->timeline()->viewport(); }

    /// A chart of these tasks, 1200 px wide, on a tab other than the gantt (no automatic fit).
    void open(const Json &tasks, std::optional<int> tabIndex = 0)
    {
        // The tasks are in the model before the tab exists, so the tab is built over a loaded
        // project.
        load(tasks);
        PlantrailGanttTab::Callbacks callbacks;
        // Captures the model by pointer; this holds because the fixture owning the model outlives
        // the tab that keeps the callback.
        callbacks.onRefresh = [model = &_f->model()] {
            return PlantrailGanttTab::reloadColumnsThenTasks(*model);
        };
        // When a test opens twice, the new tab is constructed before the assignment destroys the
        // old one, and both use the same model in between.
        _tab = std::make_unique<PlantrailGanttTab>(*_f->engine.context, _f->model(),
                                                   std::move(callbacks), tabIndex);
        // Replaces the timeline's own handler, so a click on a bar is counted and nothing else
        // happens.
        _tab->timeline()->onOpenTask = [this](const PlantrailMap &) { ++_opened; };
        _tab->resize(1200, 600);
        _tab->show();
        // The tab's own first load, queued for after its first frame, has run and landed
        // before the script is dropped.
        QVERIFY(passTimersOf(0ms));
        // Waits until the tab's first load has been answered. A late answer could otherwise land
        // in the middle of a test and rebuild the chart.
        QTRY_COMPARE(_f->engine.callsUnderWay(), 0);
        // Drops the requests recorded so far along with the script, so that counts such as
        // "exactly three requests" start from zero.
        _f->engine.backend.clear();
    }

    /// Shows these tasks in project "p1".
    void load(const Json &tasks)
    {
        // Deselecting first makes the selection of "p1" below a real change, also when a test
        // calls load() again for the project already shown.
        QCoro::waitFor(_f->model().setSelectedProjectId(std::nullopt));
        // Scripted before the project is selected, because the selection is what fetches the
        // tasks.
        _f->engine.backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", tasks}}));
        QCoro::waitFor(_f->model().setSelectedProjectId(QStringLiteral("p1")));
        _f->engine.backend.clear();
    }

    /// Presses the bar of `id` at `fromRight` px from its right edge (none: the middle) and
    /// moves by each step in turn.
    void drag(const QString &id, QList<double> steps, std::optional<double> fromRight = {})
    {
        // Measured once before the press. The bar moves along while it is dragged, so the steps
        // are added to the fixed press point and not to the bar.
        const QRectF bar = _tab->timeline()->barRect(id);
        // An id without a visible bar has an empty rect. The check stops drag() before it presses
        // on nothing.
        QVERIFY(!bar.isEmpty());
        const QPointF start(fromRight ? bar.right() - *fromRight : bar.center().x(),
                            bar.center().y());
        send(body(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // Each step is an offset from the press point, not from the previous step: {10, 40, 78}
        // ends 78 px to the right, not 128.
        for (double step : steps)
            send(body(), QEvent::MouseMove, start + QPointF(step, 1), Qt::NoButton, Qt::LeftButton);
    }
    // Ends the drag at x = `at`. The tests release at 0 and still expect the shift of the last
    // move, so the release position must not count as one more move.
    void release(const QString &id, double at)
    {
        Q_UNUSED(id);
        send(body(), QEvent::MouseButtonRelease, QPointF(at, 0), Qt::LeftButton, Qt::NoButton);
    }
    // The bodies of the task updates sent since the backend was last cleared, in which a finished
    // drag shows up as one entry.
    QList<Json> saves() const { return _f->bodiesTo("plantrail/tasks/update"); }

    /// The project's dependencies as the view model loads them.
    void setDependencies(const Json &list)
    {
        // Marked as repeated so that a list request already on its way and the refresh below can
        // both be answered.
        _f->engine.backend.on("GET", api("plantrail/tasks/dependencies/list"),
                              reply(200, Json{{"dependencies", list}}).repeated());
        // Lets a load already under way finish first, so that its answer cannot arrive after the
        // refresh below.
        QTRY_VERIFY(!_f->model().isDependenciesLoading());
        QCoro::waitFor(_f->model().refreshTaskDependencies(false));
        // The arrows and the critical path are computed in the state's build, so it is rebuilt
        // here to take in the new list.
        state().rebuild();
        // Removes the repeated reply too. Tests that expect a reload of the list have to script it
        // themselves.
        _f->engine.backend.clear();
    }

    /// Presses the dependencies button of the task's left line and answers the dialog.
    PlantrailDependenciesDialog *openDependencies(const char *taskId)
    {
        // A task without a row, for example in a collapsed group, gives -1. An empty button rect
        // then ends in nullptr, which callers check before they use the dialog.
        const int row = state().build().rowIndexByTaskId.value(QString::fromLatin1(taskId), -1);
        const QRect button = _tab->leftList()->dependenciesButtonRect(row);
        if (button.isEmpty())
            return nullptr;
        QWidget *viewport = _tab->leftList()->viewport();
        send(viewport, QEvent::MouseButtonPress, button.center(), Qt::LeftButton, Qt::LeftButton);
        send(viewport, QEvent::MouseButtonRelease, button.center(), Qt::LeftButton, Qt::NoButton);
        PlantrailDependenciesDialog *dialog = nullptr;
        // QTRY_VERIFY contains a plain return, which would not compile in a function that returns
        // a pointer. The void lambda takes that return, and after a timeout `dialog` is still
        // null.
        [&] { QTRY_VERIFY((dialog = findAnywhere<PlantrailDependenciesDialog>())); }();
        return dialog;
    }

    /// Opens the dependencies of "t2" (Build) among Design, Build and Test.
    PlantrailDependenciesDialog *openBuildDependencies(const Json &dependencies)
    {
        // t4 has neither a name nor dates, which lets the dialog tests check that such a task is
        // listed by its id.
        open(maps({named("t1", "Design", "2025-03-03", "2025-03-07"),
                   named("t2", "Build", "2025-03-10", "2025-03-12"),
                   named("t3", "Test", "2025-03-13", "2025-03-14"),
                   {{"id", "t4"}}}));
        setDependencies(dependencies);
        return openDependencies("t2");
    }

    /// Presses and releases segment `index` of the toolbar's segmented control `name`.
    void chooseSegment(const char *name, int index)
    {
        // The zoom control has week, month and quarter at 0, 1 and 2, with 26, 14 and 8 px per
        // day. In the grouping control, 1 groups by assignee.
        auto *control = _tab->findChild<PlantrailGanttSegmented *>(QString::fromLatin1(name));
        QVERIFY(control);
        const QPointF at = control->segmentRect(index).center();
        send(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // It is emitted by hand so that handlers on either signal run.
    static void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    /// The colour of the viewport at `at`.
    QColor pixelAt(const QPointF &at)
    {
        // Lets queued layout, scrolling and rebuilds take effect before the picture is taken.
        QCoreApplication::processEvents();
        // grab() paints the viewport together with its child widgets. The pixel is then looked up
        // by widget coordinates, which match the image at a device pixel ratio of 1.
        const QImage image = _tab->timeline()->viewport()->grab().toImage();
        return image.pixelColor(at.toPoint());
    }
    // Reads the schedule the chart currently displays, so during a drag it is the previewed one.
    // An id without a schedule gives an empty Schedule, which fails the comparison instead of
    // crashing.
    Schedule shown(const char *id)
    {
        const Schedule *s = state().build().schedules.find(QString::fromLatin1(id));
        return s ? *s : Schedule{};
    }

private Q_SLOTS:
    void init()
    {
        _f = std::make_unique<PlantrailPageFixture>();
        // Set before any tab exists, so the tab sees the fixed date from its first build on.
        _f->engine.context->setClock(std::make_unique<FixedClock>(QDateTime(kToday, QTime(9, 0))));
        _opened = 0;
    }
    void cleanup()
    {
        // The tab refers to the context and model inside the fixture, so it has to be destroyed
        // before them.
        _tab.reset();
        _f.reset();
    }

    void placeholdersWithoutProjectOrRows()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        auto *pages = _tab->findChild<QStackedWidget *>();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("plantrailGanttChart"));
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttOnlyScheduled"))->click();
        // The header of the unassigned group and t1 itself, which has both dates and so stays in
        // the chart when the filter is clicked.
        QCOMPARE(state().build().rows.size(), 2);
        // A task without dates hidden by the filter: only the empty notice shows.
        open(maps({{{"id", "t1"}}}));
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttOnlyScheduled"))->click();
        // The undated task was the one row of the chart. The toolbar has to stay visible beside
        // the notice, or the user could not switch the filter off again.
        QVERIFY(_tab->findChild<QWidget *>(QStringLiteral("plantrailGanttNoTasks"))->isVisible());
        QVERIFY(_tab->findChild<QWidget *>(QStringLiteral("plantrailGanttToolbar"))->isVisible());
        // Without a project only the placeholder shows, no toolbar above it.
        QCoro::waitFor(_f->model().setSelectedProjectId(std::nullopt));
        QVERIFY(_tab->findChild<QWidget *>(QStringLiteral("plantrailGanttNoProject"))->isVisible());
        QVERIFY(!_tab->findChild<QWidget *>(QStringLiteral("plantrailGanttToolbar"))->isVisible());
    }

    void moveDragSavesTheShiftedDays()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        _f->engine.backend.on("POST", api("plantrail/tasks/update"),
                              reply(200, Json{{"task", {{"id", "t1"}}}}));
        // The pixel steps below depend on this width: 78 px are 78 / 26 = 3 days, which turns the
        // 5th to 7th into the 8th to 10th.
        QCOMPARE(state().build().dayWidth, 26.0);
        drag(QStringLiteral("t1"), {10, 40, 78});
        // The left list reads the same live schedule.
        QCOMPARE(shown("t1"), (Schedule{QDate(2025, 3, 8), QDate(2025, 3, 10)}));
        // Until this point nothing has been sent; the moves changed the preview alone.
        release(QStringLiteral("t1"), 0);
        // Three moves and one release give a single request.
        QTRY_COMPARE(saves().size(), 1);
        // The days are sent as local midnight with milliseconds and no zone suffix. The comparison
        // is on the exact string, so a change of format fails here.
        QCOMPARE(saves().first()["start_date"], Json("2025-03-08T00:00:00.000"));
        QCOMPARE(saves().first()["due_date"], Json("2025-03-10T00:00:00.000"));
        QVERIFY(state().dragPreview().isEmpty());
        QTRY_VERIFY(!_f->model().isTaskSchedulePending(QStringLiteral("t1")));
        // The scripted answer holds the id and no dates. The moved schedule must nevertheless stay
        // once the save is no longer pending, instead of falling back to the old days.
        QCOMPARE(shown("t1"), (Schedule{QDate(2025, 3, 8), QDate(2025, 3, 10)}));
        QCOMPARE(_opened, 0);
    }

    void smallOrReturningDragsSendNothing_data()
    {
        QTest::addColumn<QList<double>>("steps");
        // 12 / 26 is about 0.46 days, which rounds to no shift.
        QTest::newRow("under half a day") << QList<double>{6, 12};
        // 60 / 26 is about 2.3, so the bar is shown two days later before it returns. What counts
        // is the shift at the release, not that the bar had moved.
        QTest::newRow("there and back") << QList<double>{60, 0};
    }
    void smallOrReturningDragsSendNothing()
    {
        QFETCH(QList<double>, steps);
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        drag(QStringLiteral("t1"), steps);
        release(QStringLiteral("t1"), 0);
        // A save would be under way from the release until its answer, and recorded by then.
        QTRY_COMPARE(_f->engine.callsUnderWay(), 0);
        // No reply is scripted for the update in this test; the schedule ends where it began, so
        // there is nothing to save.
        QVERIFY(saves().isEmpty());
        QCOMPARE(shown("t1"), (Schedule{QDate(2025, 3, 5), QDate(2025, 3, 7)}));
        // Even 12 px of movement makes it a drag: the release must not open the task as a click
        // would.
        QCOMPARE(_opened, 0);
    }

    // Three days are about 78 px wide, so 3 px from the right edge lies on the end handle and 75
    // px from it on the start handle.
    void resizeHandlesClamp_data()
    {
        QTest::addColumn<double>("fromRight");
        QTest::addColumn<double>("dx");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("due");
        // -260 px are ten days back. The end stops at the start and leaves a bar of one day; the
        // next row does the same with the start.
        QTest::newRow("end before the start") << 3.0 << -260.0 << "2025-03-05" << "2025-03-05";
        QTest::newRow("start past the end") << 75.0 << 260.0 << "2025-03-07" << "2025-03-07";
        QTest::newRow("end one later") << 3.0 << 26.0 << "2025-03-05" << "2025-03-08";
    }
    void resizeHandlesClamp()
    {
        QFETCH(double, fromRight);
        QFETCH(double, dx);
        QFETCH(QString, start);
        QFETCH(QString, due);
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        _f->engine.backend.on("POST", api("plantrail/tasks/update"),
                              reply(200, Json{{"task", {{"id", "t1"}}}}));
        // Two moves, so the clamp has to hold on the way as well as at the end. The release then
        // saves the clamped days.
        drag(QStringLiteral("t1"), {dx / 2, dx}, fromRight);
        release(QStringLiteral("t1"), 0);
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(saves().first()["start_date"], Json((start + "T00:00:00.000").toStdString()));
        QCOMPARE(saves().first()["due_date"], Json((due + "T00:00:00.000").toStdString()));
    }

    void oneDayBarMovesFromItsMiddleAndResizesWhereItsHandlesOverlap_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<double>("dx");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("due");
        // 26 px per day: the 10-px handles at both ends leave the middle to move the bar.
        QTest::newRow("week, to the right: moved") << 0 << 52.0 << "2025-03-07" << "2025-03-07";
        QTest::newRow("week, to the left: moved") << 0 << -52.0 << "2025-03-03" << "2025-03-03";
        // 14 px: the handles overlap and the end handle, lying on top, takes the press.
        QTest::newRow("month, to the right: end resized") << 1 << 28.0 << "2025-03-05" << "2025-03-07";
        // The end cannot go before the start, so a bar of one day stays as it is. Empty dates mark
        // this row as one that expects no save.
        QTest::newRow("month, to the left: end held at the start") << 1 << -28.0 << "" << "";
    }
    // The press is in the middle of the bar. At 14 px per day that is about 7 px from either edge
    // and so inside both 10-px handles, while at 26 px it is outside both.
    void oneDayBarMovesFromItsMiddleAndResizesWhereItsHandlesOverlap()
    {
        QFETCH(int, zoom);
        QFETCH(double, dx);
        QFETCH(QString, start);
        QFETCH(QString, due);
        open(maps({task("t1", "2025-03-05", "2025-03-05")}));
        // Chosen before drag() measures the bar, because the zoom changes its position and width.
        chooseSegment("plantrailGanttZoom", zoom);
        _f->engine.backend.on("POST", api("plantrail/tasks/update"),
                              reply(200, Json{{"task", {{"id", "t1"}}}}));
        drag(QStringLiteral("t1"), {dx / 2, dx});
        release(QStringLiteral("t1"), 0);
        // Without a save there is nothing to wait for, so the test waits until no call is under
        // way and checks that none was recorded.
        if (start.isEmpty()) {
            QTRY_COMPARE(_f->engine.callsUnderWay(), 0);
            QVERIFY(saves().isEmpty());
            return;
        }
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(saves().first()["start_date"], Json((start + "T00:00:00.000").toStdString()));
        QCOMPARE(saves().first()["due_date"], Json((due + "T00:00:00.000").toStdString()));
    }

    void refusedSavePutsTheBarBack()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        // The server refuses with a 500. The bar keeps its new place while the save is pending and
        // returns to the old days when the refusal arrives.
        _f->engine.backend.on("POST", api("plantrail/tasks/update"),
                              reply(500, Json{{"error", "nope"}}));
        drag(QStringLiteral("t1"), {78});
        release(QStringLiteral("t1"), 0);
        QTRY_COMPARE(saves().size(), 1);
        // Waiting for the request to be recorded is not enough: the schedule is put back when the
        // answer has been handled, which is when the pending mark goes.
        QTRY_VERIFY(!_f->model().isTaskSchedulePending(QStringLiteral("t1")));
        QCOMPARE(shown("t1"), (Schedule{QDate(2025, 3, 5), QDate(2025, 3, 7)}));
    }

    void pendingBarIsInertWhileItsButtonWorks()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        // A held reply keeps the save unanswered until release() is called, so the pending state
        // lasts as long as the test needs it.
        ReplyHandle held = _f->engine.backend.on(
            "POST", api("plantrail/tasks/update"), reply(200, Json{{"task", {{"id", "t1"}}}}).held());
        drag(QStringLiteral("t1"), {26});
        release(QStringLiteral("t1"), 0);
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(state().isPending(QStringLiteral("t1")));
        // Neither a drag nor a click reaches the pending bar.
        drag(QStringLiteral("t1"), {80});
        // The press on the pending bar must not start a drag; without a dragged task the moves
        // that follow change nothing.
        QVERIFY(!state().dragTaskId());
        release(QStringLiteral("t1"), 0);
        QCOMPARE(_opened, 0);
        int dependencies = 0;
        int pages = 0;
        // Both handlers of the left list are replaced by counters, so no dialog or task page opens
        // during the test.
        _tab->leftList()->onDependencies = [&dependencies](const PlantrailMap &) { ++dependencies; };
        _tab->leftList()->onOpenTask = [&pages](const PlantrailMap &) { ++pages; };
        QWidget *left = _tab->leftList()->viewport();
        // Row 0 is the group header, so t1 is row 1.
        const QPoint button = _tab->leftList()->dependenciesButtonRect(1).center();
        // The left list acts on the release, so no press is sent. The second release, at x = 20,
        // hits the line itself away from the button.
        send(left, QEvent::MouseButtonRelease, button, Qt::LeftButton, Qt::NoButton);
        send(left, QEvent::MouseButtonRelease, QPoint(20, button.y()), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(dependencies, 1);
        QCOMPARE(pages, 0);
        held.release();
        QTRY_VERIFY(!state().isPending(QStringLiteral("t1")));
        send(left, QEvent::MouseButtonRelease, QPoint(20, button.y()), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(pages, 1);
    }

    void lostReleaseCancelsTheDrag_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("pointer moved without a button") << 0;
        QTest::newRow("focus went to another window") << 1;
        QTest::newRow("chart hidden") << 2;
    }
    void lostReleaseCancelsTheDrag()
    {
        QFETCH(int, how);
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        drag(QStringLiteral("t1"), {78});
        QVERIFY(_tab->timeline()->isDragging());
        QCOMPARE(shown("t1").start, QDate(2025, 3, 8));
        if (how == 0) {
            // A move with no button held means that the release went elsewhere, for example
            // outside the window.
            send(body(), QEvent::MouseMove, QPointF(300, 60), Qt::NoButton, Qt::NoButton);
        } else if (how == 1) {
            // Sent to the timeline itself and not to the viewport, since the timeline is what
            // handles the loss of focus.
            QFocusEvent focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(_tab->timeline(), &focus);
        } else {
            _tab->hide();
        }
        QVERIFY(!_tab->timeline()->isDragging());
        QVERIFY(state().dragPreview().isEmpty());
        QCOMPARE(shown("t1"), (Schedule{QDate(2025, 3, 5), QDate(2025, 3, 7)}));
        // The release that arrives after all must find no drag to finish, or it would save days
        // the user no longer sees.
        release(QStringLiteral("t1"), 0);
        // A save would be under way from the release until its answer, and recorded by then.
        QTRY_COMPARE(_f->engine.callsUnderWay(), 0);
        QVERIFY(saves().isEmpty());
    }

    void barColoursFollowTheBaseline_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("tone");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("border");
        // Measured against a baseline of the 10th to the 14th: the start is two days later and the
        // due date three. The tone, fill opacity and border opacity expected for it follow.
        QTest::newRow("+2d / +3d: error") << "2025-03-12" << "2025-03-17" << int(Tone::error) << 0.82
                                          << 0.55;
        QTest::newRow("-1d: green") << "2025-03-09" << "2025-03-13" << int(Tone::green) << 0.78
                                    << 0.55;
        QTest::newRow("±0d: primary, weaker border")
            << "2025-03-10" << "2025-03-14" << int(Tone::primary) << 0.85 << 0.35;
    }
    void barColoursFollowTheBaseline()
    {
        QFETCH(QString, start);
        QFETCH(QString, due);
        QFETCH(int, tone);
        QFETCH(double, opacity);
        QFETCH(double, border);
        open(maps({task("t1", "2025-03-10", "2025-03-14")}));
        // Captures the baseline from the schedule now shown and turns its display on. The reload
        // below changes the dates in the same tab, so the two can differ.
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttCaptureBaseline"))->click();
        QVERIFY(state().showBaseline());
        load(maps({task("t1", start.toLatin1().constData(), due.toLatin1().constData())}));
        QVERIFY(state().hasBaseline());
        const QRectF bar = _tab->timeline()->barRect(QStringLiteral("t1"));
        QImage image(body()->size(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(1);
        image.fill(Qt::white);
        // Drawn into an image of the viewport's size at a ratio of 1, so chart coordinates can be
        // used as pixel coordinates.
        body()->render(&image);
        // The same weekday a week earlier, in the middle of its column, has no bar.
        const double dw = state().build().dayWidth;
        // Above the baseline ghost that runs through the bar's middle.
        const int y = int(bar.top()) + 4;
        // The middle of the bar's second day, clear of the rounded or bordered ends and of the
        // lines between days.
        const int x = int(bar.left() + 1.5 * dw);
        // The bar is translucent, so the expected colour depends on what lies beneath. Seven
        // columns back is the same weekday: for a bar from the 12th, x is in the 13th and the
        // background is read in the 6th.
        const QColor background = image.pixelColor(int(x - 7 * dw), y);
        const ThemeColors theme = themeColorsOf(_tab->timeline());
        const QColor base = tone == int(Tone::error)   ? theme.error
                            : tone == int(Tone::green) ? QColor(0x4C, 0xAF, 0x50)
                                                       : theme.primary;
        const QColor fill = over(background, alpha(base, opacity));
        QVERIFY2(near(image.pixelColor(x, y), fill),
                 qPrintable(image.pixelColor(x, y).name() + " vs " + fill.name()));
        const QColor edge = image.pixelColor(x, int(bar.top()));
        // The border is itself translucent and lies on the fill, so the expected edge is blended
        // twice: the fill over the background, then the border over that.
        QVERIFY2(near(edge, over(fill, alpha(base, border))),
                 qPrintable(edge.name() + " vs " + over(fill, alpha(base, border)).name()));
        const QStringList tip = _tab->timeline()->tipAt(bar.center().toPoint()).split(u'\n');
        QCOMPARE(tip.size(), 3);
        // The tip gives the captured days, not the present ones, and so reads the same in all
        // three rows.
        QCOMPARE(tip.first(), QStringLiteral("Baseline 10.03–14.03"));
    }

    void toolbarIconButtonsCarryDrawnIconsAndTheirTips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::newRow("capture") << "plantrailGanttCaptureBaseline" << "Capture baseline";
        QTest::newRow("clear") << "plantrailGanttClearBaseline" << "Clear baseline";
        QTest::newRow("today") << "plantrailGanttJumpToday" << "Jump to today";
        QTest::newRow("fit") << "plantrailGanttFit" << "Fit to screen";
        QTest::newRow("new task") << "plantrailGanttNewTask" << "New Task";
        QTest::newRow("refresh") << "plantrailGanttRefresh" << "Refresh";
    }
    void toolbarIconButtonsCarryDrawnIconsAndTheirTips()
    {
        QFETCH(QString, name);
        QFETCH(QString, tip);
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        auto *button = _tab->findChild<QAbstractButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tip);
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        // Disabled, the drawing shows faded, not washed grey by the style.
        const QImage normal = button->icon().pixmap(20, QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(20, QIcon::Disabled).toImage();
        int inked = 0;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) {
                const QColor a = normal.pixelColor(x, y);
                // Faint pixels at the edges of the drawing are skipped, because rounding may give
                // them the same alpha in both states.
                if (a.alpha() < 60)
                    continue;
                ++inked;
                QVERIFY(disabled.pixelColor(x, y).alpha() < a.alpha());
            }
        }
        // Makes sure the loop compared something: a blank icon would pass it without a single
        // check.
        QVERIFY(inked > 10);
    }

    void narrowToolbarScalesItsSegmentedControlsDown()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        auto *zoom = _tab->findChild<PlantrailGanttSegmented *>(QStringLiteral("plantrailGanttZoom"));
        auto *toolbar = _tab->findChild<QWidget *>(QStringLiteral("plantrailGanttToolbar"));
        QCOMPARE(zoom->scale(), 1.0);
        QCOMPARE(zoom->width(), zoom->sizeHint().width());
        // Narrower than the control itself: each line holds one control, the control the line.
        const int line = zoom->sizeHint().width() / 2;
        // Lays the toolbar out directly, without resizing the window. The extra 24 px are what the
        // layout keeps for itself, so that a control gets exactly `line` px.
        toolbar->layout()->setGeometry(QRect(0, 0, line + 24, 600));
        QCOMPARE(zoom->width(), line);
        // The control has half its preferred width, so the scale should be near 0.5; the limit
        // leaves some room for rounding.
        QVERIFY(zoom->scale() < 0.55);
        QVERIFY(QRect(0, 0, line + 24, 600).contains(zoom->geometry()));
        const QRectF quarter = zoom->segmentRect(2);
        QVERIFY(QRectF(zoom->rect()).contains(quarter));
        // Clicks through segmentRect() at the reduced size, which shows that drawing and hit
        // testing use the same scale.
        chooseSegment("plantrailGanttZoom", 2);
        QCOMPARE(state().zoom(), Zoom::quarter);
        QCOMPARE(zoom->current(), 2);
        // Chips keep their full width: they never scale.
        auto *chip = _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttHideDone"));
        QCOMPARE(chip->width(), chip->sizeHint().width());
    }

    void quarterHeaderLabelFillsItsDayCell()
    {
        open(maps({task("t1", "2025-03-05", "2025-04-20")}));
        chooseSegment("plantrailGanttZoom", 2);
        QCOMPARE(state().build().dayWidth, 8.0);
        const auto &build = state().build();
        // The column of a day is its distance from the start of the range, and its left edge is
        // that number times the day width.
        const int firstOfApril = int(build.rangeStart.daysTo(QDate(2025, 4, 1)));
        QScrollBar *bar = _tab->header()->horizontalScrollBar();
        bar->setValue(0);
        QCoreApplication::processEvents();
        QWidget *viewport = _tab->header()->viewport();
        QImage image(viewport->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        viewport->render(&image);
        // The label "Apr" is scaled into its 8-px cell as a whole, so its ink spans the cell.
        const int left = int(firstOfApril * 8 - bar->value());
        // Read at y = 2, above the band scanned for text, so that the label's own ink is not taken
        // for the background.
        const QColor background = image.pixelColor(left + 3, 2);
        int first = -1;
        int last = -1;
        // Starts two pixels before the cell and ends two after it, so a label that spills over
        // either edge is noticed.
        for (int x = left - 2; x < left + 10; ++x) {
            for (int y = 8; y < 32; ++y) {
                const QColor c = image.pixelColor(x, y);
                // One clearly darker or lighter pixel is enough to count a column as inked.
                // `first` keeps the leftmost such column and `last` moves on to the rightmost.
                if (std::abs(c.lightness() - background.lightness()) > 40) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        QVERIFY2(first >= left && last < left + 8, qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
        // At least 6 of the 8 columns carry ink, so the label was fitted to the cell and not cut
        // off or shrunk to a speck.
        QVERIFY2(last - first + 1 >= 6, qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
    }

    void scrollingIsMirroredWithoutEcho()
    {
        Json tasks = Json::array();
        // Sixty rows over two months overflow a 1200 by 600 tab in both directions, so all the
        // scroll bars have room to move.
        for (int i = 0; i < 60; ++i)
            tasks.push_back(task(std::to_string(i).c_str(), "2025-03-05", "2025-05-07"));
        open(tasks);
        QScrollBar *header = _tab->header()->horizontalScrollBar();
        QScrollBar *bodyH = _tab->timeline()->horizontalScrollBar();
        QSignalSpy headerMoves(header, &QScrollBar::valueChanged);
        QSignalSpy bodyMoves(bodyH, &QScrollBar::valueChanged);
        header->setValue(100);
        QCOMPARE(bodyH->value(), 100);
        // One change for each bar: if the mirrored bar wrote a different value back, the first
        // would report a second change.
        QCOMPARE(headerMoves.size(), 1);
        QCOMPARE(bodyMoves.size(), 1);
        QScrollBar *left = _tab->leftList()->verticalScrollBar();
        QScrollBar *right = _tab->timeline()->verticalScrollBar();
        // Without this much range the value 200 below would be cut to the maximum, and the
        // comparison would test something else.
        QVERIFY(right->maximum() > 200);
        QSignalSpy leftMoves(left, &QScrollBar::valueChanged);
        right->setValue(200);
        QCOMPARE(left->value(), 200);
        QCOMPARE(leftMoves.size(), 1);
        left->setValue(50);
        QCOMPARE(right->value(), 50);
    }

    void wheelZoomsAroundThePointerAndShiftScrollsSideways()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        chooseSegment("plantrailGanttZoom", 1);
        QCOMPARE(state().build().dayWidth, 14.0);
        QVERIFY(state().userAdjustedZoom());
        wheel(body(), QPointF(100, 40), QPoint(0, -120), Qt::ControlModifier);
        // One notch down multiplies the width by 0.9: 14 * 0.9 = 12.6 px. Compared as whole
        // hundredths to stay clear of floating-point noise.
        QCOMPARE(qRound(state().build().dayWidth * 100), 1260);
        QCOMPARE(state().zoom(), Zoom::fit);
        // The state moves to the free width it calls fit, while the control goes on showing the
        // segment last chosen.
        QCOMPARE(_tab->findChild<PlantrailGanttSegmented *>(QStringLiteral("plantrailGanttZoom"))->current(), 1);
        wheel(_tab->header()->viewport(), QPointF(100, 20), QPoint(0, 1200), Qt::MetaModifier);
        // Ten notches in one event enlarge by no more than 1.25: 12.6 * 1.25 = 15.75. The header
        // zooms like the body, and Meta like Ctrl.
        QCOMPARE(qRound(state().build().dayWidth * 100), 1575);
        // The scroll range follows the new day width once pending events are handled, so `before`
        // and the maximum are read after that.
        QCoreApplication::processEvents();
        QScrollBar *bodyH = _tab->timeline()->horizontalScrollBar();
        const int before = bodyH->value();
        const double width = state().build().dayWidth;
        wheel(body(), QPointF(100, 40), QPoint(0, -120), Qt::ShiftModifier);
        // One notch with Shift moves the chart by 100 px to the right, or to the end if less is
        // left.
        QCOMPARE(bodyH->value(), std::min(before + 100, bodyH->maximum()));
        QCOMPARE(_tab->header()->horizontalScrollBar()->value(),
                 std::min(bodyH->value(), _tab->header()->horizontalScrollBar()->maximum()));
        // A plain wheel is left to the rows: no zoom.
        wheel(body(), QPointF(100, 40), QPoint(0, -120), Qt::NoModifier);
        QCOMPARE(state().build().dayWidth, width);
    }

    void chartFitsItselfOnceWhenShownOnItsTab()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-20")}), 2);
        QTRY_COMPARE(state().zoom(), Zoom::fit);
        // viewportWidth() is optional. It is read after the fit has happened, which needs the
        // width to be known.
        const double viewport = *state().viewportWidth();
        // Today (03.03) to the 20th is the span.
        QCOMPARE(state().build().dayWidth, (viewport - 24) / 18);
        QVERIFY(!state().userAdjustedZoom());
        // After a choice by the user, coming back to the tab must not fit the chart again.
        chooseSegment("plantrailGanttZoom", 0);
        _tab->onTabChanged(2);
        QCOMPARE(state().zoom(), Zoom::week);
    }

    void groupingExpandsAllAndRefreshLoadsDependenciesLast()
    {
        open(maps({task("t1", "2025-03-05", "2025-03-07")}));
        state().toggleGroup(QStringLiteral("__unassigned__"));
        // With its group collapsed, t1 has no row and the group header alone remains.
        QCOMPARE(state().build().rows.size(), 1);
        chooseSegment("plantrailGanttGrouping", 1);
        QCOMPARE(state().groupBy(), GroupBy::assignee);
        // An empty map means that all groups are expanded, so t1 is back and the chart has two
        // rows again.
        QVERIFY(state().groupExpanded().isEmpty());
        QCOMPARE(state().build().rows.size(), 2);

        auto &backend = _f->engine.backend;
        backend.on("GET", api("plantrail/columns/list"), reply(200, Json{{"columns", Json::array()}}));
        backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", Json::array()}}));
        backend.on("GET", api("plantrail/tasks/dependencies/list"),
                   reply(200, Json{{"dependencies", Json::array()}}));
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttRefresh"))->click();
        // Exactly three requests since open() cleared the backend; their order is checked below.
        // Dependencies come last, after the tasks they refer to.
        QTRY_COMPARE(backend.requests().size(), 3);
        QStringList paths;
        for (const RecordedRequest &request : backend.requests())
            paths.append(QString::fromLatin1(request.path()));
        QCOMPARE(paths, (QStringList{"/api/plantrail/columns/list", "/api/plantrail/board/tasks",
                                     "/api/plantrail/tasks/dependencies/list"}));
        QVERIFY(!_f->model().isDependenciesLoading());
    }

    void dependencyDialogListsBothWays()
    {
        // Seen from t2, d1 and d3 are what it depends on and d2 is what it blocks. d4 links two
        // other tasks and belongs in neither list.
        PlantrailDependenciesDialog *dialog = openBuildDependencies(
            maps({dependency("d1", "t2", "t1", "fs", 2), dependency("d2", "t3", "t2", "ss", 0),
                  dependency("d3", "t2", "ghost", "ff", -1), dependency("d4", "t3", "t1", "fs", 0)}));
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), PlantrailDependenciesDialog::kWidth);
        // A lag is written with its sign and left out when it is 0. A task the project does not
        // know, like "ghost", appears by its id.
        QCOMPARE(dialog->dependsOnLines(), (QStringList{"FS+2 · Design", "FF-1 · ghost"}));
        QCOMPARE(dialog->blockedLines(), QStringList{"SS · Test"});
        QStringList offered;
        for (int i = 0; i < dialog->taskField()->count(); ++i)
            offered.append(dialog->taskField()->itemText(i));
        // The first entry is empty, meaning no choice. t2 is missing, as a task cannot depend on
        // itself, while Design is offered although it is already a dependency.
        QCOMPARE(offered, (QStringList{"", "Design", "Test", "t4"}));
        QVERIFY(!dialog->addButton()->isEnabled());
        dialog->reject();

        // Waits until the closed dialog is really gone; otherwise openDependencies() could find
        // the old one and return it for t4.
        QTRY_VERIFY(!findAnywhere<PlantrailDependenciesDialog>());
        QVERIFY((dialog = openDependencies("t4")));
        QCOMPARE(dialog->dependsOnLines(), QStringList{"—"});
        QCOMPARE(dialog->blockedLines(), QStringList{"—"});
        dialog->reject();
    }

    void addSendsTheParsedLagAndResets_data()
    {
        QTest::addColumn<QString>("lagText");
        QTest::addColumn<int>("lag");
        QTest::addColumn<QString>("line");
        // Text that is not a whole number counts as 0: "1.5" is not cut down to 1.
        QTest::newRow("letters") << "abc" << 0 << "SS · Design";
        QTest::newRow("fraction") << "1.5" << 0 << "SS · Design";
        QTest::newRow("empty") << "" << 0 << "SS · Design";
        QTest::newRow("negative") << "-3" << -3 << "SS-3 · Design";
    }
    void addSendsTheParsedLagAndResets()
    {
        QFETCH(QString, lagText);
        QFETCH(int, lag);
        PlantrailDependenciesDialog *dialog = openBuildDependencies(Json::array());
        QVERIFY(dialog);
        const Json created = dependency("d9", "t2", "t1", "ss", lag);
        auto &backend = _f->engine.backend;
        backend.on("POST", api("plantrail/tasks/dependencies/create"),
                   reply(200, Json{{"dependency", created}}));
        backend.on("GET", api("plantrail/tasks/dependencies/list"),
                   reply(200, Json{{"dependencies", maps({created})}}));
        // Entry 0 is the empty one, so 1 is Design. In the type box, fs comes first and 1 is ss.
        choose(dialog->taskField(), 1);
        choose(dialog->typeField(), 1);
        dialog->lagField()->setText(lagText);
        QVERIFY(dialog->addButton()->isEnabled());
        dialog->addButton()->click();
        // Checked without waiting: the click itself has to lock the dialog, so that a second click
        // cannot send the same dependency twice.
        QVERIFY(dialog->isBusy());
        QVERIFY(dialog->addButton()->text().isEmpty());
        QVERIFY(!dialog->lagField()->isEnabled());
        QTRY_VERIFY(!dialog->isBusy());
        const QList<Json> bodies = _f->bodiesTo("plantrail/tasks/dependencies/create");
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first()["lag_days"], Json(lag));
        QCOMPARE(bodies.first()["dependency_type"], Json("ss"));
        QCOMPARE(bodies.first()["depends_on_task_id"], Json("t1"));
        QCOMPARE(bodies.first()["task_id"], Json("t2"));
        // After a successful add the list is fetched again, once, and the line below comes from
        // it.
        QCOMPARE(_f->engine.requestsTo("GET", "plantrail/tasks/dependencies/list").size(), 1);
        QFETCH(QString, line);
        QCOMPARE(dialog->dependsOnLines(), QStringList{line});
        // All three inputs are back at their defaults, and with no task chosen the add button is
        // disabled again.
        QCOMPARE(dialog->taskField()->currentIndex(), 0);
        QCOMPARE(dialog->typeField()->currentData().toString(), QStringLiteral("fs"));
        QCOMPARE(dialog->lagField()->text(), QStringLiteral("0"));
        QVERIFY(!dialog->addButton()->isEnabled());
        QVERIFY(toastText().isEmpty());
        dialog->reject();
    }

    void refusedAddShowsTheMessageAndKeepsTheInputs()
    {
        PlantrailDependenciesDialog *dialog = openBuildDependencies(Json::array());
        QVERIFY(dialog);
        _f->engine.backend.on("POST", api("plantrail/tasks/dependencies/create"),
                              reply(409, Json{{"error", "Dependency would create a cycle"}}));
        choose(dialog->taskField(), 2);
        dialog->lagField()->setText(QStringLiteral("5"));
        dialog->addButton()->click();
        QTRY_VERIFY(!dialog->isBusy());
        QCOMPARE(toastText(),
                 QStringLiteral("Dependency could not be created (duplicate/cycle/forbidden)."));
        // The toast belongs to the window of the tab and not to the dialog, so closing the dialog
        // does not take it away.
        QCOMPARE(findAnywhere<Toast>()->window(), static_cast<QWidget *>(_tab.get()));
        // The inputs survive the refusal, so the user can correct them and try again without
        // choosing everything anew.
        QCOMPARE(dialog->taskField()->currentText(), QStringLiteral("Test"));
        QCOMPARE(dialog->lagField()->text(), QStringLiteral("5"));
        QVERIFY(dialog->addButton()->isEnabled());
        QVERIFY(_f->engine.requestsTo("GET", "plantrail/tasks/dependencies/list").isEmpty());
        QVERIFY(_f->model().taskDependencies().isEmpty());
        dialog->reject();
    }

    void closingDuringAddLeavesTheDialogAlone()
    {
        PlantrailDependenciesDialog *dialog = openBuildDependencies(Json::array());
        QVERIFY(dialog);
        ReplyHandle held = _f->engine.backend.on(
            "POST", api("plantrail/tasks/dependencies/create"),
            reply(200, Json{{"dependency", dependency("d9", "t2", "t1", "fs", 0)}}).held());
        choose(dialog->taskField(), 1);
        dialog->addButton()->click();
        // The close button is locked during the request, yet reject(), which Escape also triggers
        // in a QDialog, still closes the dialog.
        QVERIFY(!dialog->closeButton()->isEnabled());
        QTRY_VERIFY(held.isWaiting());
        dialog->reject();
        QTRY_VERIFY(!findAnywhere<PlantrailDependenciesDialog>());
        // The answer arrives when the dialog no longer exists. The model must still take the
        // dependency in, and nothing may touch the destroyed dialog.
        held.release();
        QTRY_COMPARE(_f->model().taskDependencies().size(), 1);
        // A reload after the answer would be under way, or answered and recorded, by now.
        QTRY_COMPARE(_f->engine.callsUnderWay(), 0);
        QVERIFY(_f->engine.requestsTo("GET", "plantrail/tasks/dependencies/list").isEmpty());
        QVERIFY(toastText().isEmpty());
        // The new dependency is drawn among the arrows.
        QTRY_COMPARE(_tab->arrows()->paintedArrows(), 1);
    }

    void failedDeleteKeepsItsLine()
    {
        PlantrailDependenciesDialog *dialog =
            openBuildDependencies(maps({dependency("d1", "t2", "t1", "fs", 2)}));
        QVERIFY(dialog);
        auto &backend = _f->engine.backend;
        ReplyHandle refused = backend.on("POST", api("plantrail/tasks/dependencies/delete"),
                                         reply(500, Json{{"error", "boom"}}).held());
        dialog->findChild<QToolButton *>(QStringLiteral("plantrailDependencyRemove"))->click();
        // While the request runs, the remove button gives way to a progress widget; after the
        // refusal the button is back and the line unchanged.
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("plantrailDependencyRemoving")));
        refused.release();
        QTRY_VERIFY(dialog->findChild<QToolButton *>(QStringLiteral("plantrailDependencyRemove")));
        QCOMPARE(dialog->dependsOnLines(), QStringList{"FS+2 · Design"});
        QVERIFY(toastText().isEmpty());

        backend.on("POST", api("plantrail/tasks/dependencies/delete"), reply(200, Json{{"deleted", true}}));
        backend.on("GET", api("plantrail/tasks/dependencies/list"),
                   reply(200, Json{{"dependencies", Json::array()}}));
        // Looked up anew, because the button was replaced while the first request ran and an
        // earlier pointer might be stale.
        dialog->findChild<QToolButton *>(QStringLiteral("plantrailDependencyRemove"))->click();
        QTRY_COMPARE(dialog->dependsOnLines(), QStringList{"—"});
        QTRY_COMPARE(_f->engine.requestsTo("GET", "plantrail/tasks/dependencies/list").size(), 1);
        dialog->reject();
    }

    void criticalArrowIsPaintedInTheErrorColour()
    {
        // A of 5 days, B of 3 right after it: both and their dependency are critical.
        open(maps({named("a", "A", "2025-03-03", "2025-03-07"), named("b", "B", "2025-03-12", "2025-03-14"),
                   named("c", "C", "2025-03-04", "2025-03-04")}));
        setDependencies(maps({dependency("d1", "b", "a", "fs", 0), dependency("d2", "c", "a", "ss", 0)}));
        // Switches the arrows off, so that the probe first reads the bare background at the point
        // where the arrow will be.
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttDependencies"))->click();
        QVERIFY(!_tab->arrows()->isVisible());
        const auto &build = state().build();
        const ArrowFrame frame{0, double(body()->height())};
        const auto arrow = arrowFor(build, frame, QStringLiteral("b"), QStringLiteral("a"),
                                    QStringLiteral("fs"), 0, true);
        QVERIFY(arrow);
        const double offset = _tab->timeline()->horizontalScrollBar()->value();
        // The arrow is in chart coordinates, so the scroll offset is taken off to get viewport
        // ones. The probe lies at the arrow's middle x, halfway between its two ends in height.
        const QPointF probe(std::floor(arrow->mid - offset), (arrow->from.y() + arrow->to.y()) / 2);
        const QColor background = pixelAt(probe);

        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttDependencies"))->click();
        const ThemeColors theme = themeColorsOf(_tab->arrows());
        const QColor critical = over(background, PlantrailGanttDependencyPainter::criticalColor(theme));
        QVERIFY(pixelAt(probe) != background);
        // Arrows are shown but the critical path is still off, so the line must have its ordinary
        // colour first.
        QVERIFY(!near(pixelAt(probe), critical));
        QCOMPARE(_tab->arrows()->paintedArrows(), 2);
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttCriticalPath"))->click();
        // `build` is a reference and shows the rebuilt result here. d2 is not critical: C lasts
        // one day and ends long before B.
        QCOMPARE(build.criticalDependencyIds, QSet<QString>{QStringLiteral("d1")});
        QVERIFY(near(pixelAt(probe), critical));
        // The overlay takes no input: a click on a bar under an arrow still opens its task.
        QVERIFY(_tab->arrows()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void cycleIsLoggedOnceUntilTheDependenciesChange()
    {
        QTemporaryDir logs;
        SessionLog &log = _f->engine.context->log();
        QVERIFY(log.start(logs.path()));
        open(maps({task("t1", "2025-03-03", "2025-03-07"), task("t2", "2025-03-10", "2025-03-12"),
                   task("t3", "2025-03-10", "2025-03-12")}));
        setDependencies(maps({dependency("d1", "t1", "t2", "fs", 0), dependency("d2", "t2", "t1", "fs", 0)}));
        _tab->findChild<QAbstractButton *>(QStringLiteral("plantrailGanttCriticalPath"))->click();
        // Both this rebuild and the filter change below compute the chart again with the same
        // dependencies, so neither may add a second warning.
        state().rebuild();
        state().setHideDone(true);
        // With a cycle there is no order to compute a longest path from, so both critical sets
        // stay empty.
        QVERIFY(state().build().criticalTaskIds.isEmpty());
        QVERIFY(state().build().criticalDependencyIds.isEmpty());
        // Reads the log from disk again at each call and counts all matches, so a repeated warning
        // shows as 2.
        const auto warnings = [&log] {
            QFile file(log.filePath());
            file.open(QIODevice::ReadOnly);
            return QString::fromUtf8(file.readAll()).count(
                QStringLiteral("[WARN] Critical path skipped: dependency cycle among 2 tasks"));
        };
        QCOMPARE(warnings(), 1);
        // The list has changed, so the warning is due again. t3 waits for t2 and is counted with
        // the cycle it hangs on, although it is not part of it: hence 3 tasks.
        setDependencies(maps({dependency("d1", "t1", "t2", "fs", 0), dependency("d2", "t2", "t1", "fs", 0),
                              dependency("d3", "t3", "t2", "fs", 0)}));
        QFile file(log.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("[WARN] Critical path skipped: dependency cycle among 3 tasks"));
    }
};

} // namespace tst_plantrail_gantt_tab

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_plantrail_gantt_tab::TstPlantrailGanttTab)
#include "tst_plantrail_gantt_tab.moc"
