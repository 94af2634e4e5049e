// The program on the company of real size: drives it through every module's main screens by its
// widgets, as the walk-through tests do, and prints for each screen the time from the click to
// its content and the program's memory afterwards, the longest frame while scrolling the long
// conversation and the big board, and the memory and idle CPU after all of them, each beside its
// target.
//
//   palvero-scale-bench --data <seeded folder> [--password <p>] [--idle-seconds 30] [--names]
//                       [--only plantrail,messenger] [--pages 'generalLedger|journalEntries']
//
// The data folder is one palvero-devserver seeded with --seed-size large; it is copied, never
// changed. "Content" is what the probe preloaded into the program sees of a screen's data: an
// item view with cells, a board with cards, a report with its total line. The probe answers on
// the program's GUI thread, so polling it costs the program some of the time it measures.
// The client's development environment is fixed to port 9999: run it where that port is free.

#include "tools/shared/program_walk.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace palvero::test;
using namespace palvero::figures;

namespace bench {

// The account must exist in the seeded data folder. The same name signs in twice: the bench's own
// client in prepareBackend, and the program's login window in walk.
const QString kOwner = QStringLiteral("inhaberin@nordwerk.palvero.example");
// Each button is found by the prefix "moduleButton:" followed by the module's id, so these strings
// must match the ids the shell gives its buttons. A changed id makes the wait for that button run
// out and ends the walk.
const QString kTimetrackingButton = QStringLiteral("moduleButton:0a3bb4b8-65ce-460c-b052-412330b50ae5");
const QString kPlantrailButton = QStringLiteral("moduleButton:fd103201-2f3c-45e9-8767-28dbf816b47f");
const QString kAccountingButton = QStringLiteral("moduleButton:cc1f5164-c9b4-4f30-b478-17b102b3b435");
// The title of the task page's row in taskPage says 200 in plain text, so change the two together.
constexpr int kCommentsOnTask = 200;

// The targets.
constexpr double kScreenMs = 1000;
// A row's limit is picked where its screen is opened. This one serves boards, lists, the vacation
// lists and the conversation, while kScreenMs is the default of a ScreenRow.
constexpr double kListMs = 500;
// Applies to accounting pages that isReport recognises by their name; the other accounting pages
// get kScreenMs.
constexpr double kReportMs = 2000;
// Compared with the longest single frame of a whole scroll, not with an average, so one slow frame
// is enough for a miss.
constexpr double kFrameMs = 50;
// Checked against the memory after every single screen as well as after the whole walk. A screen
// that is fast enough still misses when the program holds more than this.
constexpr double kMemoryMiB = 250;
// The idle figure must stay below this value; unlike the other targets, reaching it exactly is a
// miss.
constexpr double kIdlePercent = 0.5;

using Widgets = QList<ProbedWidget>;
using Content = std::function<bool(const Widgets &)>;

struct Options {
    QString data;
    QString password;
    int idleSeconds = 30;
    bool names = false;
    QString shots;
    QStringList modules; ///< empty: every module
    QString pages;       ///< accounting pages matching this pattern; empty: all
};

// One timed screen. The time is filled in by screen() or bookingsExport(), the memory by
// noteRow(), which also stores the row; report() judges it later. It meets its target only if the
// content came, came within limitMs, and rss is at most kMemoryMiB.
struct ScreenRow {
    QString screen;
    std::optional<double> ms; ///< none: the content did not come
    double limitMs = kScreenMs;
    double rss = 0;
    QString note; ///< printed beside the row with --names
};

// The outcome of one scrollWatched() call. The note is more than text for the reader: report()
// counts a row as missed when its note contains "not".
struct FrameRow {
    QString what;
    // Stays empty when the scroll area was not shown, which report() prints as "--" and counts as
    // a miss.
    std::optional<double> longestMs;
    double spanMs = 0;
    QString note;
};

// Gives the first widget of that name that is not clipped, or null. The pointer leads into the
// list passed in, so it must not be kept longer than that snapshot; use present() for widgets that
// may be scrolled out of view.
const ProbedWidget *named(const Widgets &widgets, const QString &name)
{
    for (const ProbedWidget &widget : widgets)
        if (widget.name == name && !widget.clipped())
            return &widget;
    return nullptr;
}

/// Built, whether scrolled into view or not.
bool present(const Widgets &widgets, const QString &name)
{
    for (const ProbedWidget &widget : widgets)
        if (widget.name == name)
            return true;
    return false;
}

int countStarting(const Widgets &widgets, const QString &prefix)
{
    int shown = 0;
    // The bool counts as 0 or 1, so the sum is the number of unclipped widgets whose name starts
    // with the prefix.
    for (const ProbedWidget &widget : widgets)
        shown += widget.name.startsWith(prefix) && !widget.clipped();
    return shown;
}

/// A shown item view named `name` with at least `cells` cells.
Content viewWithCells(const QString &name, int cells = 1)
{
    // The arguments are captured by value because the condition is run later, again and again,
    // from until(), when the caller's temporaries are gone.
    return [name, cells](const Widgets &widgets) {
        const ProbedWidget *view = named(widgets, name);
        return view && view->cells.size() >= cells;
    };
}

Content shown(const QString &name)
{
    return [name](const Widgets &widgets) { return named(widgets, name) != nullptr; };
}

Content shownStarting(const QString &prefix, int atLeast = 1)
{
    // Counts what is on screen, so atLeast has to fit into the window at its present size; rows
    // further down do not help to reach it.
    return [prefix, atLeast](const Widgets &widgets) { return countStarting(widgets, prefix) >= atLeast; };
}

Content allOf(QList<Content> parts)
{
    // The parts are tested in order and the first that fails ends the test. An empty list holds at
    // once.
    return [parts](const Widgets &widgets) {
        for (const Content &part : parts)
            if (!part(widgets))
                return false;
        return true;
    };
}

Content noneOf(QStringList names)
{
    // A clipped widget counts as absent here, since named() passes over it.
    return [names](const Widgets &widgets) {
        for (const QString &name : names)
            if (named(widgets, name))
                return false;
        return true;
    };
}

/// No spinner, busy veil or loading row of any kind is shown.
bool nothingLoading(const Widgets &widgets)
{
    // Works on names and class names alone, with no list of known spinners. A widget that stays on
    // screen with, say, "Progress" in its name would therefore hold up each screen that uses this
    // test until the 30 s limit.
    for (const ProbedWidget &widget : widgets) {
        // A spinner that is scrolled out of view must not hold up a screen whose visible part is
        // complete.
        if (widget.clipped())
            continue;
        const QString &name = widget.name;
        // "Loading" is matched in either case, so both a name that starts with "loading" and one
        // like chatLoadingOlder are found. The other words must have their capital.
        if (name.contains(QLatin1String("Loading"), Qt::CaseInsensitive) || name.contains(QLatin1String("Spinner"))
            || name.contains(QLatin1String("Busy")) || name.contains(QLatin1String("Progress"))
            || widget.className.contains(QLatin1String("Spinner")) || widget.className.contains(QLatin1String("BusyVeil")))
            return false;
    }
    return true;
}

/// Every shown item view inside `page` shows cells, or its model has no rows at all.
bool viewsFilled(const Widgets &widgets, const ProbedWidget &page)
{
    // A view fails the test when its model reports rows but no cell is there yet: 40 rows and 0
    // cells is not filled, 0 rows passes. Headers are left out, and so are views whose centre lies
    // outside the page, such as those of a sidebar.
    for (const ProbedWidget &widget : widgets)
        if (widget.rows > 0 && widget.cells.isEmpty() && !widget.clipped() && widget.className != QLatin1String("QHeaderView")
            && page.shown.contains(widget.shown.center()))
            return false;
    return true;
}

// Drives one run of the program. run() prepares a copy of the data, walk() opens the modules one
// after the other, and report() prints the tables. The screens go through clickTimed() for the
// click, until() for the content and noteRow() for memory and output; scrolling goes through
// scrollWatched(). The results gather in _rows and _frames, so a walk that breaks off still leaves
// a report of what it reached.
class ScaleBench final : public ProgramWalk {
public:
    // The base class is built before the members, so options.password is read before the options
    // are moved into _options.
    explicit ScaleBench(Options options)
        : ProgramWalk(QStringLiteral(PALVERO_DEVSERVER), options.password), _options(std::move(options))
    {
    }

    // The exit code tells whether the walk got through, not whether the targets were met: a run
    // with missed targets still returns 0. The report is printed in either case.
    int run()
    {
        if (const QString problem = startDesktop(); !problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        _display = openDisplay(_x.display());
        if (!_display || !prepareBackend())
            return 1;
        Hub hub;
        // until(), frames() and the dump of names reach the program through this pointer. It leads
        // to a local of run(), so nothing may use it after run() returns.
        _hub = &hub;
        const bool walked = walk(hub);
        report();
        endProcess(hub.process);
        _backend.stop();
        return walked ? 0 : 1;
    }

private:
    // Copies the seeded folder before the backend starts on it, so the comments and settings that
    // the walk adds land in the copy and the same seed can serve the next run.
    bool prepareBackend()
    {
        if (!_serverData.isValid() || !copyFolder(_options.data, _serverData.path())
            || !_backend.start(_serverData.path()))
            return false;
        // The order matters: the calls after signIn need its session, and a failed step keeps the
        // later ones from running. lookUpProject() comes last and fills the ids the Plantrail walk
        // depends on.
        const bool ready = _client.signIn(kOwner, _password)
                           && _client.call("PUT", QStringLiteral("user/onboarding/complete")).has_value()
                           && lookUpProject();
        if (!ready)
            std::fprintf(stderr, "%s could not sign in:\n%s\n", qPrintable(kOwner), qPrintable(_backend.log().right(2000)));
        return ready;
    }

    // Returns false so that a caller can write "return fail(...)". It can run twice for one
    // problem, since screen() reports a failed click itself and some callers add their own
    // message; the first message is then the closer one.
    bool fail(const QString &what)
    {
        std::fprintf(stderr, "%s\nthe backend's last lines:\n%s\n", qPrintable(what), qPrintable(_backend.log().right(1500)));
        if (_hub) {
            names(*_hub);
            if (_hub->process.state() == QProcess::NotRunning)
                std::fprintf(stderr, "palvero-hub has ended (exit code %d)\n", _hub->process.exitCode());
        }
        return false;
    }

    // Returns false at the first step that cannot be carried out, such as a missing button. A
    // screen whose content comes too late does not end the walk; it is only a missed row.
    bool walk(Hub &hub)
    {
        if (!launch(hub))
            return fail(QStringLiteral("palvero-hub did not show its window"));
        _pid = hub.process.processId();
        settle(_pid);
        // Taken before the sign-in, so that the report can set the memory of the bare login window
        // beside that after all screens.
        _loginRss = rssMiB(_pid).value_or(0);
        if (!signIn(hub, kOwner) || !waitForWidget(hub, QStringLiteral("DesktopDashboard"), 30000))
            return fail(QStringLiteral("the sign-in did not reach the dashboard"));
        settle(_pid);
        dumpNames(QStringLiteral("dashboard"));
        // Needs the shell's top bar, so it comes after the sign-in, and it comes before the
        // modules so that the floor is taken on a quiet dashboard.
        measureFloor(hub);
        // Names are compared whole. With --only given, a name that fits no module simply walks
        // nothing, while the figures at the end are still taken.
        const auto walks = [this](const QString &module) {
            return _options.modules.isEmpty() || _options.modules.contains(module);
        };
        // The modules run in this fixed order, whatever the order given to --only. The first that
        // returns false ends the walk before the final memory and idle figures, which leaves
        // _finalRss empty.
        if ((walks(QStringLiteral("timetracking")) && !timeTracking(hub)) || (walks(QStringLiteral("home")) && !home(hub))
            || (walks(QStringLiteral("plantrail")) && !plantrail(hub))
            || (walks(QStringLiteral("accounting")) && !accounting(hub))
            || (walks(QStringLiteral("messenger")) && !messenger(hub)))
            return false;
        settle(_pid);
        _finalRss = rssMiB(_pid).value_or(0);
        _idle = idleCpuPercent(_pid, _options.idleSeconds);
        return true;
    }

    // --- timing ---------------------------------------------------------------------------

    /// Moves the pointer to `at` first, so that the clock holds the click alone.
    bool clickTimed(unsigned long window, QPoint at, QElapsedTimer &clock)
    {
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                      QString::number(at.x()), QString::number(at.y())}))
            return false;
        // The clock starts before xdotool is called, so the cost of running it is part of each
        // time. measureFloor() shows how large that share is.
        clock.start();
        return xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    /// What every figure holds besides the program's own work: a click on the product name, which
    /// does nothing, and one answer of the probe.
    void measureFloor(const Hub &hub)
    {
        // If the product name is not found, the loop below makes no click at all, which keeps name
        // from being read while empty.
        const std::optional<ProbedWidget> name = widgetOf(hub, QStringLiteral("shellProductName"));
        QList<double> times;
        for (int i = 0; name && i < 5; ++i) {
            QElapsedTimer clock;
            // The condition holds on the first snapshot, so the time is one click plus one answer
            // of the probe. The median of up to five such times is printed above the table; it is
            // not taken off the rows.
            if (clickTimed(name->window, name->center(), clock))
                times << until(clock, [](const Widgets &) { return true; }).value_or(0);
        }
        _floorMs = median(times);
    }

    /// Polls the probe from `clock` on until `content` holds.
    std::optional<double> until(const QElapsedTimer &clock, const Content &content, int timeoutMs = 30000)
    {
        // Remembers for each loading widget when it was last seen. The entry is overwritten at
        // each poll, so what remains is how long it held the screen up. Filled only with --names.
        QMap<QString, qint64> loadingUntil;
        const auto printLoading = [&] {
            for (auto it = loadingUntil.cbegin(); it != loadingUntil.cend(); ++it)
                std::printf("    loading %s until %lld ms\n", qPrintable(it.key()), it.value());
        };
        // The limit counts from the start of the caller's clock, not from the entry into this
        // method. A clock that already stands at 400 ms leaves 29600 ms of the default 30000.
        while (clock.elapsed() < timeoutMs) {
            const Widgets widgets = probeWidgets(_hub->probe);
            if (_options.names)
                for (const ProbedWidget &widget : widgets)
                    if (!widget.clipped() && !nothingLoading({widget}))
                        loadingUntil[widget.name + QLatin1Char('/') + widget.className] = clock.elapsed();
            if (content(widgets)) {
                printLoading();
                return double(clock.nsecsElapsed()) / 1e6;
            }
            // The pause gives the program's GUI thread time to work between two answers. Together
            // with the probe's own answer it sets how finely a time can be measured.
            pause(5);
        }
        printLoading();
        return std::nullopt;
    }

    /// Clicks `at`, times its content, lets the screen settle and notes the memory.
    bool screen(const QString &name, double limitMs, QPoint at, const Content &content, unsigned long window = 0)
    {
        // Returns false only when the click itself failed. Content that did not come leaves row.ms
        // empty and still returns true, so the caller goes on to the next screen. A window of 0
        // stands for the program's main window.
        QElapsedTimer clock;
        ScreenRow row{name, std::nullopt, limitMs, 0, {}};
        // Marks the end of the backend's log before the click, so that noteRow() counts just the
        // requests this screen caused.
        const qsizetype logBefore = _backend.log().size();
        if (!clickTimed(window ? window : _hub->window, at, clock))
            return fail(QStringLiteral("the click for %1 failed").arg(name));
        row.ms = until(clock, content);
        noteRow(std::move(row), logBefore);
        return true;
    }

    /// Lets the screen settle, notes the memory and prints the row with what `--names` adds.
    void noteRow(ScreenRow row, qsizetype logBefore)
    {
        const QString name = row.screen;
        // The time is already in the row by now, so settling does not lengthen it. It has to come
        // before the memory is read, or the figure would catch the screen half built.
        settle(_pid);
        row.rss = rssMiB(_pid).value_or(0);
        _rows << row;
        // The text behind qPrintable is a temporary that lives until the end of this whole
        // statement, so it must be built inside the call and not kept in a pointer before it.
        std::printf("  %-44s %9s  rss %6.1f MiB%s\n", qPrintable(name),
                    row.ms ? qPrintable(QStringLiteral("%1 ms").arg(*row.ms, 0, 'f', 0)) : "missed", row.rss,
                    qPrintable(noteOf(row)));
        std::fflush(stdout);
        dumpNames(name);
        if (_options.names) {
            // Requests are grouped by the part of the line before the "?". Two lines that differ
            // only in their query, such as a list asked for with page=1 and page=2, become one
            // entry with "x2", which makes repeated loading easy to spot.
            QMap<QString, int> requests;
            for (const QString &line : _backend.log().mid(logBefore).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                ++requests[line.section(QLatin1Char('?'), 0, 0)];
            QStringList parts;
            for (auto it = requests.cbegin(); it != requests.cend(); ++it)
                parts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
            std::printf("    requests: %s\n", qPrintable(parts.join(QStringLiteral(", "))));
        }
        // The row is already stored, so numbering starts at 01 and follows the order of the walk.
        // Runs of other characters than letters and digits become one hyphen: "time tracking: week
        // calendar" as the first row gives 01-time-tracking-week-calendar.png.
        if (!_options.shots.isEmpty()) {
            QDir().mkpath(_options.shots);
            saveScreen(_display, QDir(_options.shots).filePath(QStringLiteral("%1-%2.png")
                                                                   .arg(_rows.size(), 2, 10, QLatin1Char('0'))
                                                                   .arg(QString(name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")))));
        }
        // A screen that missed its content is in the table; the walk goes on where it can.
        if (!row.ms) {
            std::fprintf(stderr, "%s did not show its content in 30 s\n", qPrintable(name));
            names(*_hub);
        }
    }

    QString noteOf(const ScreenRow &row) const
    {
        // Notes are shown only with --names, both in the running output and in the final table.
        // The two leading spaces set the note off from the column before it.
        return _options.names && !row.note.isEmpty() ? QStringLiteral("  ") + row.note : QString();
    }

    bool screenAtWidget(const QString &name, double limitMs, const QString &widget, const Content &content)
    {
        std::optional<ProbedWidget> target;
        // Waiting for the button to be there and enabled happens before the clock starts, so a
        // slow previous screen does not count towards this one. After success target is sure to
        // hold a widget.
        if (!waitUntil([&] { return (target = widgetOf(*_hub, widget)) && target->enabled; }, 20000))
            return fail(QStringLiteral("no %1 to open %2").arg(widget, name));
        return screen(name, limitMs, target->center(), content, target->window);
    }

    bool screenAtCell(const QString &name, double limitMs, const QString &view, const QString &text,
                      const Content &content)
    {
        std::optional<ProbedCell> cell;
        if (!waitUntil([&] { return (cell = cellWith(*_hub, view, text)).has_value(); }, 20000))
            return fail(QStringLiteral("no cell %1 in %2").arg(text, view));
        return screen(name, limitMs, cell->rect.center(), content);
    }

    void dumpNames(const QString &screen)
    {
        if (!_options.names)
            return;
        // Equal descriptions are counted together. A view named membersList with 12 cells that
        // stands at 0 of 300 reads "membersList[12 cells]{0/300}", and a second one just like it
        // turns that into "... x2".
        QMap<QString, int> seen;
        for (const ProbedWidget &widget : probeWidgets(_hub->probe)) {
            if (widget.clipped())
                continue;
            QString key = widget.name.isEmpty() ? QLatin1Char('<') + widget.className + QLatin1Char('>') : widget.name;
            // For tab bars the labels are printed instead of a count, since tab() looks its tabs
            // up by these very labels.
            if (widget.className == QLatin1String("QTabBar") || widget.name.endsWith(QLatin1String("TabBar"))) {
                QStringList tabs;
                for (const ProbedCell &cell : widget.cells)
                    tabs << cell.text;
                key += QLatin1Char('[') + tabs.join(QLatin1Char('|')) + QLatin1Char(']');
            } else if (!widget.cells.isEmpty()) {
                key += QStringLiteral("[%1 cells]").arg(widget.cells.size());
            }
            if (widget.scrollMaximum > 0)
                key += QStringLiteral("{%1/%2}").arg(widget.scrollValue).arg(widget.scrollMaximum);
            // Longer texts are left out so that a message or comment body does not flood the line.
            if (!widget.text.isEmpty() && widget.text.size() < 40)
                key += QStringLiteral("=\"%1\"").arg(widget.text);
            ++seen[key];
        }
        QStringList parts;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            parts << (it.value() > 1 ? QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()) : it.key());
        std::printf("    names on %s: %s\n", qPrintable(screen), qPrintable(parts.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }

    // --- frames -----------------------------------------------------------------------------

    std::optional<Json> frames(const QByteArray &command)
    {
        // Opens a new connection for one command and reads one answer that ends in a newline. A
        // failed connection, unreadable JSON and an answer with an "error" key all come back as an
        // empty result, which makes scrollWatched() stop.
        QLocalSocket socket;
        socket.connectToServer(_hub->probe + QStringLiteral(".frames"));
        if (!socket.waitForConnected(5000))
            return std::nullopt;
        socket.write(command + '\n');
        QByteArray answer;
        // Ends at the newline, or when nothing arrives for 10 s; the limit applies to each wait,
        // not to the whole answer.
        while (!answer.endsWith('\n') && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // The false turns exceptions off: broken input gives a discarded value, which the next
        // line checks for.
        Json parsed = Json::parse(answer.toStdString(), nullptr, false);
        if (parsed.is_discarded() || parsed.contains("error"))
            return std::nullopt;
        return parsed;
    }

    /// Turns the wheel over `area` in bursts towards `up` until `done`, watching the frames during
    /// each burst and its aftermath (the probe is asked only between them).
    using Locate = std::function<const ProbedWidget *(const Widgets &)>;

    FrameRow scrollWatched(const QString &what, const Locate &area, bool up,
                           const std::function<bool(const Widgets &)> &done, int maxClicks)
    {
        // Longest and span gather over all bursts. If three bursts have longest frames of 18, 62
        // and 25 ms, the row says 62, which is over the 50 ms target.
        FrameRow row{what, std::nullopt, 0, {}};
        QElapsedTimer clock;
        clock.start();
        int clicks = 0;
        double longest = 0;
        double span = 0;
        // The limit is checked between bursts of 40 steps, so 4000 clicks allow at most 100
        // bursts. It keeps the walk from hanging on a list whose end does not come.
        while (clicks < maxClicks) {
            const Widgets widgets = probeWidgets(_hub->probe);
            // Tested before the first burst too: an area that is already at its end gets no wheel
            // step and a longest frame of 0.
            if (done(widgets))
                break;
            // Looked up in the new snapshot on each turn, because the pointer leads into that
            // snapshot and scrolling may have changed the list.
            const ProbedWidget *scroll = area(widgets);
            if (!scroll) {
                // The word "not" in this text marks the row as a miss in report(); keep it when
                // the wording changes.
                row.note = QStringLiteral("the scroll area is not shown");
                return row;
            }
            const QPoint over = scroll->shown.center();
            if (!frames("start"))
                break;
            constexpr int burst = 40;
            // X11 reports wheel turns as mouse buttons: 4 is up, 5 is down. With 8 ms between them
            // the 40 steps of a burst take about a third of a second.
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(scroll->window),
                     QString::number(over.x()), QString::number(over.y()), QStringLiteral("click"),
                     QStringLiteral("--repeat"), QString::number(burst), QStringLiteral("--delay"), QStringLiteral("8"),
                     up ? QStringLiteral("4") : QStringLiteral("5")});
            clicks += burst;
            // What the wheel set off (paging, layout) is still inside the watch.
            pause(250);
            const auto watched = frames("stop");
            // Frames of this burst are lost without an answer, so the loop ends and the row keeps
            // what earlier bursts measured.
            if (!watched)
                break;
            longest = std::max(longest, watched->value("longest_ms", 0.0));
            span += watched->value("span_ms", 0.0);
        }
        // Asked anew, since the last burst may have reached the end just as the click limit ended
        // the loop. If the end was missed, the note says "end not reached", which report() turns
        // into a miss even when all frames were short.
        const bool reached = done(probeWidgets(_hub->probe));
        row.longestMs = longest;
        row.spanMs = span;
        row.note = QStringLiteral("%1 wheel steps in %2 s%3")
                       .arg(clicks)
                       .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1)
                       .arg(reached ? QString() : QStringLiteral(", end not reached"));
        std::printf("  %-44s longest frame %6.1f ms (%s)\n", qPrintable(what), longest, qPrintable(row.note));
        std::fflush(stdout);
        return row;
    }

    // --- the modules ------------------------------------------------------------------------

    std::optional<ProbedCell> tabAt(const QString &bar, int index)
    {
        // Finds a tab by its position, so it does not depend on the label. The result is empty if
        // the bar or the tab does not show within 20 s, and callers must check it.
        std::optional<ProbedCell> cell;
        waitUntil(
            [&] {
                const std::optional<ProbedWidget> widget = widgetOf(*_hub, bar);
                if (widget)
                    for (const ProbedCell &tab : widget->cells)
                        if (tab.row == index)
                            cell = tab;
                return cell.has_value();
            },
            20000);
        return cell;
    }

    std::optional<ProbedCell> tab(const QString &bar, const QString &label)
    {
        // Finds a tab by its label as the program shows it, so a changed text or another interface
        // language makes the search run out after 20 s with an empty result.
        std::optional<ProbedCell> cell;
        waitUntil([&] { return (cell = cellWith(*_hub, bar, label)).has_value(); }, 20000);
        return cell;
    }

    bool timeTracking(Hub &hub)
    {
        // The grid can be shown before its data is there, so the total decides: it must have a
        // text that does not start with "00:00". The seeded data therefore needs bookings in the
        // week on screen, or the row counts as missed.
        const Content week = allOf({shown(QStringLiteral("weekCalendarGrid")), nothingLoading,
                                    [](const Widgets &widgets) {
                                        const ProbedWidget *total = named(widgets, QStringLiteral("bookingsTotal"));
                                        return total && !total->text.isEmpty()
                                               && !total->text.startsWith(QLatin1String("00:00"));
                                    }});
        if (!screenAtWidget(QStringLiteral("time tracking: week calendar"), kScreenMs, kTimetrackingButton, week))
            return false;
        const Content month = allOf({shown(QStringLiteral("timetrackingMonthCalendar")), nothingLoading});
        if (!screenAtWidget(QStringLiteral("time tracking: month calendar"), kScreenMs, QStringLiteral("viewMode:2"), month))
            return false;
        if (!screenAtWidget(QStringLiteral("time tracking: back to the week"), kScreenMs, QStringLiteral("viewMode:1"), week))
            return false;
        if (!bookingsExport(hub))
            return false;
        // Not timed. The next step clicks a tab in the main window, so the calendar has to be back
        // first.
        if (!waitUntil([&] { return week(probeWidgets(hub.probe)); }, 20000))
            return fail(QStringLiteral("the week calendar did not come back after the export"));
        const auto calendarTab = tab(QStringLiteral("timetrackingTabBar"), QStringLiteral("Kalender"));
        if (!calendarTab
            || !screen(QStringLiteral("appointments"), kScreenMs, calendarTab->rect.center(),
                       allOf({shown(QStringLiteral("timetrackingAppointmentsPage")), nothingLoading})))
            return fail(QStringLiteral("the appointments did not open"));
        const auto vacationTab = tab(QStringLiteral("timetrackingTabBar"), QStringLiteral("Abwesenheit"));
        // The page is complete with either the notice for an empty list or at least one row. The
        // row need not be in view, because present() also counts clipped widgets.
        const Content ownRequests = allOf({shown(QStringLiteral("TimetrackingVacationTab")), nothingLoading,
                                           [](const Widgets &widgets) {
                                               return named(widgets, QStringLiteral("vacationListEmpty"))
                                                      || present(widgets, QStringLiteral("vacationWideRow"));
                                           }});
        if (!vacationTab || !screen(QStringLiteral("vacation: own requests"), kListMs, vacationTab->rect.center(), ownRequests))
            return fail(QStringLiteral("the vacation list did not open"));
        const auto manageTab = tab(QStringLiteral("vacationSubTabs"), QStringLiteral("Manage"));
        if (!manageTab
            || !screen(QStringLiteral("vacation: manage (every member)"), kListMs, manageTab->rect.center(),
                       allOf({shownStarting(QStringLiteral("vacationManagerRow")), nothingLoading})))
            return fail(QStringLiteral("the vacation management did not open"));
        const auto shiftTab = tab(QStringLiteral("timetrackingTabBar"), QStringLiteral("Schichtplanung"));
        if (!shiftTab
            || !screen(QStringLiteral("shift planning"), kScreenMs, shiftTab->rect.center(),
                       allOf({shown(QStringLiteral("TimetrackingShiftPlanningTab")), nothingLoading,
                              noneOf({QStringLiteral("shiftSpinner")})})))
            return fail(QStringLiteral("the shift planning did not open"));
        (void)hub;
        return true;
    }

    /// Opens the date picker of the export field `field` and walks its days by the arrow keys to
    /// `day`, as a keyboard user does.
    bool pickExportDate(Hub &hub, const QString &field, const QDate &day)
    {
        // The shown date is the starting point for the key presses, so the box has to hold a date
        // in exactly this format; any other text ends the attempt before the picker opens.
        const QString box = field + QStringLiteral("Box");
        const QString format = QStringLiteral("dd.MM.yyyy");
        const QDate shown = QDate::fromString(widgetText(hub, box), format);
        if (!shown.isValid() || !clickWidget(hub, box) || !waitForWidget(hub, QStringLiteral("datePickerCalendar")))
            return false;
        // Whole weeks go by Up or Down, the rest by Left or Right. Ten days back is one Up and
        // three Left; 364 days back is 52 Up and nothing else. If the day is already shown, only
        // Return is pressed.
        const qint64 days = shown.daysTo(day);
        QStringList steps;
        for (qint64 week = 0; week < std::abs(days) / 7; ++week)
            steps << (days < 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
        for (qint64 rest = 0; rest < std::abs(days) % 7; ++rest)
            steps << (days < 0 ? QStringLiteral("Left") : QStringLiteral("Right"));
        steps << QStringLiteral("Return");
        // A closed picker is not enough: the box must show the wanted day, or the export would run
        // over another range than the row claims.
        return keys(steps) && waitForWidgetGone(hub, QStringLiteral("datePickerDialog"))
               && waitUntil([&] { return widgetText(hub, box) == day.toString(format); }, 5000);
    }

    /// Every member's bookings of the last 365 days in the default format into a file under the
    /// bench's folder. Timed from the click on the confirm button to the notice with the file
    /// written, less the time the save dialog waits for its path to be typed.
    bool bookingsExport(Hub &hub)
    {
        if (!clickWidget(hub, QStringLiteral("timetrackingExportButton"))
            || !waitForWidget(hub, QStringLiteral("timetrackingExportDialog")))
            return fail(QStringLiteral("the export dialog did not open"));
        // Both ends belong to the range, so today and the 364 days before it make 365 days.
        const QDate today = QDate::currentDate();
        if (!pickExportDate(hub, QStringLiteral("exportFrom"), today.addDays(-364))
            || !pickExportDate(hub, QStringLiteral("exportTo"), today))
            return fail(QStringLiteral("the export's range could not be set"));
        // Only an owner or admin has the scope rows.
        if (const auto all = widgetOf(hub, QStringLiteral("exportScopeAllUsers")); all && !all->checked
            && !(click(all->window, all->center())
                 && waitUntil([&] { return widgetOf(hub, QStringLiteral("exportScopeAllUsers")).value_or(*all).checked; })))
            return fail(QStringLiteral("all users could not be chosen for the export"));
        // Read now because the dialog is on its way out after the confirm click. It goes into the
        // note and, in small letters, into the file name if the save dialog suggests none.
        const QString format = widgetText(hub, QStringLiteral("exportFormat"));
        const std::optional<ProbedWidget> confirm = widgetOf(hub, QStringLiteral("exportConfirm"));
        if (!confirm)
            return fail(QStringLiteral("no confirm button in the export dialog"));
        // Lets the work that the date pickers and the scope row set off come to rest, so that it
        // does not count towards the export.
        settle(_pid);

        // A field of this name is taken for the save dialog's only if it sits in another window
        // than the program's main one.
        const auto saveDialogIn = [this](const Widgets &widgets) -> std::optional<ProbedWidget> {
            for (const ProbedWidget &widget : widgets)
                if (widget.name == QLatin1String("fileNameEdit") && !widget.clipped() && widget.window != _hub->window)
                    return widget;
            return std::nullopt;
        };
        const auto noticed = [](const Widgets &widgets) { return named(widgets, QStringLiteral("toast")) != nullptr; };
        ScreenRow row{QStringLiteral("time tracking: bookings export of a year"), std::nullopt, kScreenMs, 0, {}};
        const qsizetype logBefore = _backend.log().size();
        QElapsedTimer clock;
        if (!clickTimed(confirm->window, confirm->center(), clock))
            return fail(QStringLiteral("the click on the export's confirm button failed"));
        std::optional<ProbedWidget> saveDialog;
        // The condition also stores the dialog it finds, for use after the wait. A notice ends the
        // wait as well, so an export that reports something without asking for a path does not
        // have to run into the 30 s limit.
        const std::optional<double> toDialog = until(clock, [&](const Widgets &widgets) {
            saveDialog = saveDialogIn(widgets);
            return saveDialog || noticed(widgets);
        });
        // With no dialog the row keeps its empty time and counts as missed. The note tells apart a
        // notice that came instead from nothing at all.
        if (!saveDialog) {
            row.note = toDialog ? QStringLiteral("a notice, but no save dialog") : QStringLiteral("no save dialog");
        } else {
            const QString suggested = saveDialog->text.trimmed().isEmpty()
                                          ? QStringLiteral("bookings.") + format.toLower()
                                          : saveDialog->text.trimmed();
            const QString path = QDir(_exportFolder.path()).filePath(suggested);
            // The save dialog is a window of its own, so it is given the focus before the path is
            // typed.
            if (!focusWindow(_display, saveDialog->window) || !typeInto(hub, QStringLiteral("fileNameEdit"), path))
                return fail(QStringLiteral("the path could not be typed into the save dialog"));
            // A second clock, started after the path is typed, keeps the typing out of the result.
            QElapsedTimer writing;
            writing.start();
            if (!keys({QStringLiteral("Return")}))
                return fail(QStringLiteral("the save dialog did not take its path"));
            // The file is written aside and renamed into place: there, it is whole.
            const std::optional<double> toNotice = until(writing, [&](const Widgets &widgets) {
                // All three must hold: the save dialog is gone, a notice is shown, and the file
                // has content. The notice alone could not prove that anything was written.
                return !saveDialogIn(widgets) && noticed(widgets) && QFileInfo(path).size() > 0;
            });
            // Adds the two measured stretches: 150 ms to the dialog and 420 ms from Return to the
            // notice give 570 ms. If either is missing, the row stays without a time.
            if (toDialog && toNotice)
                row.ms = *toDialog + *toNotice;
            const QFileInfo file(path);
            // A part that was not reached is printed as -1 ms.
            row.note = QStringLiteral("%1 %2 of %3 KiB (%4 ms to the save dialog, %5 ms from its path to the notice)")
                           .arg(format, file.fileName())
                           .arg(double(file.size()) / 1024.0, 0, 'f', 1)
                           .arg(toDialog.value_or(-1), 0, 'f', 0)
                           .arg(toNotice.value_or(-1), 0, 'f', 0);
        }
        // Called directly instead of through screen(), which can time only one click and one
        // content.
        noteRow(std::move(row), logBefore);
        // The save dialog took the focus away, so the main window is brought forward again before
        // the next module is clicked.
        if (!waitForWidgetGone(hub, QStringLiteral("timetrackingExportDialog")) || !bringForward(_display, hub))
            return fail(QStringLiteral("the export dialog did not close"));
        return true;
    }

    /// The product mark in the top bar leads home.
    bool home(Hub &)
    {
        return screenAtWidget(QStringLiteral("home"), kScreenMs, QStringLiteral("shellProductMark"),
                              allOf({shown(QStringLiteral("DesktopDashboard")),
                                     shownStarting(QStringLiteral("dashboardTile")), viewWithCells(QStringLiteral("membersList")),
                                     nothingLoading}));
    }

    bool plantrail(Hub &hub)
    {
        // Waits for a space in the tree and for a key figure tile, so both the tree and the
        // overview have their data.
        if (!screenAtWidget(QStringLiteral("Plantrail: spaces"), kScreenMs, kPlantrailButton,
                            allOf({shownStarting(QStringLiteral("plantrailSpaceTile_")),
                                   shownStarting(QStringLiteral("dashboardItem_kpi_")), nothingLoading})))
            return false;
        const QString projectRow = QStringLiteral("plantrailTreeProject_") + _project;
        // A folded space opens on a click on its header.
        if (!widgetOf(hub, projectRow)) {
            // The click goes near the top left of the tile, where its header is; the centre of the
            // tile could be something else.
            const auto space = widgetOf(hub, QStringLiteral("plantrailSpaceTile_") + _space);
            if (!space || !click(space->window, QPoint(space->shown.left() + 12, space->shown.top() + 18)))
                return fail(QStringLiteral("no space Bereich 1 in the tree"));
        }
        std::optional<ProbedWidget> project;
        if (!waitUntil([&] { return (project = widgetOf(hub, projectRow)).has_value(); }, 20000))
            return fail(QStringLiteral("no Projekt 1 in the tree"));
        const Content board = allOf({shown(QStringLiteral("plantrailKanbanBoard")), shownStarting(QStringLiteral("kanban-task-"), 4)});
        if (!screen(QStringLiteral("Plantrail: board of Projekt 1"), kListMs, project->center(), board, project->window))
            return false;
        // The board end to end: every column top to bottom.
        for (const ProbedWidget &column : probeWidgets(hub.probe)) {
            // The snapshot is taken once, before any scrolling. Columns that are clipped or whose
            // cards all fit are left out, since there is nothing to scroll in them.
            if (column.name != QLatin1String("kanbanColumnScroll") || column.clipped() || column.scrollMaximum <= 0)
                continue;
            const QRect at = column.shown;
            const QString what = QStringLiteral("board column at x=%1 to its end").arg(at.left());
            // Down first and then back, so that both directions are measured and the column stands
            // at its top again for the next step.
            _frames << scrollColumn(what, at, true);
            _frames << scrollColumn(QStringLiteral("board column at x=%1 back").arg(at.left()), at, false);
        }
        const auto listTab = tabAt(QStringLiteral("plantrailProjectTabBar"), 1);
        if (!listTab
            || !screen(QStringLiteral("Plantrail: list of Projekt 1"), kListMs, listTab->rect.center(),
                       shownStarting(QStringLiteral("list-task-"), 4)))
            return fail(QStringLiteral("the list did not open"));
        const auto ganttTab = tabAt(QStringLiteral("plantrailProjectTabBar"), 2);
        if (!ganttTab
            || !screen(QStringLiteral("Plantrail: gantt of Projekt 1"), kListMs, ganttTab->rect.center(),
                       allOf({shown(QStringLiteral("plantrailGanttChart")), shown(QStringLiteral("plantrailGanttLeftList"))})))
            return fail(QStringLiteral("the gantt did not open"));
        const auto boardTab = tabAt(QStringLiteral("plantrailProjectTabBar"), 0);
        if (!boardTab || !screen(QStringLiteral("Plantrail: board again"), kListMs, boardTab->rect.center(), board))
            return fail(QStringLiteral("the board did not open again"));
        return taskPage(hub);
    }

    /// Scrolls one board column by the wheel to its end (or back to its top).
    FrameRow scrollColumn(const QString &what, const QRect &at, bool down)
    {
        // All columns share one name, so a column is told apart by its place on screen. This holds
        // as long as the board itself does not move sideways during the scroll.
        const auto columnAt = [at](const Widgets &widgets) -> const ProbedWidget * {
            for (const ProbedWidget &widget : widgets)
                if (widget.name == QLatin1String("kanbanColumnScroll") && widget.shown == at)
                    return &widget;
            return nullptr;
        };
        return scrollWatched(
            what, columnAt, !down,
            [columnAt, down](const Widgets &widgets) {
                const ProbedWidget *column = columnAt(widgets);
                // Compared with the maximum of the newest snapshot, so a column that grows while
                // it is scrolled is followed to its new end.
                return !column || (down ? column->scrollValue >= column->scrollMaximum : column->scrollValue <= 0);
            },
            4000);
    }

    bool taskPage(Hub &hub)
    {
        std::optional<ProbedWidget> card;
        // Takes a card whose visible part equals its full rectangle, so that the click below lands
        // on it and not beside a cut edge.
        if (!waitUntil([&] {
                for (const ProbedWidget &widget : probeWidgets(hub.probe))
                    if (widget.name.startsWith(QLatin1String("kanban-task-")) && widget.shown == widget.rect)
                        return (card = widget).has_value();
                return false;
            }))
            return fail(QStringLiteral("no card on the board"));
        const QString task = card->name.mid(QStringLiteral("kanban-task-").size());
        // The comments go in through the backend before the click, so creating them is not part of
        // the time. The page is opened for the first time afterwards and has to load all of them.
        if (!addComments(task))
            return fail(QStringLiteral("the comments could not be added"));
        return screen(QStringLiteral("Plantrail: task page with 200 comments"), kScreenMs,
                      QPoint(card->shown.center().x(), card->shown.top() + 14),
                      allOf({shown(QStringLiteral("PlantrailTaskPage")), nothingLoading,
                             // Below the task's form: built, scrolled into view or not.
                             [](const Widgets &widgets) { return present(widgets, QStringLiteral("commentBody")); }}),
                      card->window);
    }

    /// The id of the first object named `name` anywhere in `json`.
    static QString idNamed(const Json &json, const std::string &name)
    {
        // Searches depth first and tests an object before what lies inside it. In
        // {"list":[{"id":"a","name":"x"}]} the name "x" gives "a". An object without a text id is
        // passed over, and no match gives an empty string.
        if (json.is_object() && json.value("name", Json()) == name && json.value("id", Json()).is_string())
            return QString::fromStdString(json["id"].get<std::string>());
        if (json.is_object() || json.is_array())
            for (const Json &inner : json)
                if (const QString id = idNamed(inner, name); !id.isEmpty())
                    return id;
        return {};
    }

    /// The company, the space "Bereich 1" and its project "Projekt 1" with the big board.
    bool lookUpProject()
    {
        // Each id is needed for the next question: company, then space, then project. A step that
        // fails leaves its id empty, and it shows at the end as an empty project, which makes
        // prepareBackend() fail before the program is started.
        const auto companies = _client.call("GET", QStringLiteral("company/list"));
        if (companies)
            for (const Json &company : companies->value("companies", Json::array()))
                if (company.value("company_name", std::string()) == "Nordwerk Bau GmbH")
                    _company = QString::fromStdString(company.value("company_id", std::string()));
        const auto spaces = _client.call("GET", QStringLiteral("plantrail/spaces/list?company_id=%1").arg(_company));
        _space = spaces ? idNamed(*spaces, "Bereich 1") : QString();
        const auto projects = _client.call(
            "GET", QStringLiteral("plantrail/projects/list?company_id=%1&space_id=%2").arg(_company, _space));
        _project = projects ? idNamed(*projects, "Projekt 1") : QString();
        if (_project.isEmpty())
            std::fprintf(stderr, "no Projekt 1 of Nordwerk Bau GmbH in the backend\n");
        return !_project.isEmpty();
    }

    bool addComments(const QString &task)
    {
        // One request after the other; the first that fails ends the walk of this module, since a
        // page with fewer comments would not be the one that the row names.
        for (int i = 0; i < kCommentsOnTask; ++i) {
            const Json body{{"company_id", _company.toStdString()},
                            {"task_id", task.toStdString()},
                            {"project_id", _project.toStdString()},
                            {"body", QStringLiteral("Kommentar %1 zur Abstimmung").arg(i + 1).toStdString()}};
            if (!_client.call("POST", QStringLiteral("plantrail/tasks/comments/create"), body))
                return false;
        }
        return true;
    }

    bool accounting(Hub &hub)
    {
        // Not timed, because the first-run setup may stand between this click and the first page.
        if (!clickWidget(hub, kAccountingButton))
            return fail(QStringLiteral("no accounting button"));
        // Not set up yet, the module asks first how it should look: all of its pages.
        if (waitForWidget(hub, QStringLiteral("AccountingPluginOnboardingDialog"), 10000)
            && !(clickWidget(hub, QStringLiteral("setupShowAll")) && clickWidget(hub, QStringLiteral("setupContinue"))
                 && waitForWidgetGone(hub, QStringLiteral("AccountingPluginOnboardingDialog"))))
            return fail(QStringLiteral("the accounting module's first-run setup did not pass"));
        if (!waitForWidget(hub, QStringLiteral("accountingSidebar"), 20000))
            return fail(QStringLiteral("no accounting sidebar"));
        settle(_pid);
        // Clipped entries are collected too, because the sidebar is longer than the window may
        // show; each is scrolled into view below. Names already in the list are skipped, so no
        // page is opened twice.
        QStringList items;
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name.startsWith(QLatin1String("accountingNavItem:")) && !items.contains(widget.name))
                items << widget.name;
        for (const QString &item : items) {
            if (!scrollUntilShown(hub, QStringLiteral("accountingSidebar"), item))
                return fail(QStringLiteral("the accounting page %1 did not come into view").arg(item));
            // Looked up again after the scrolling, which may have moved the entry.
            const std::optional<ProbedWidget> entry = widgetOf(hub, item);
            if (!entry)
                return fail(QStringLiteral("no %1").arg(item));
            const QString page = item.mid(QStringLiteral("accountingNavItem:").size());
            // The pattern may match anywhere in the name: "Ledger" picks generalLedger. Pages that
            // do not match leave no row.
            if (!_options.pages.isEmpty() && !QRegularExpression(_options.pages).match(page).hasMatch())
                continue;
            const bool report = isReport(page);
            // An empty list is only known to be empty once the page's data came.
            const qsizetype logBefore = _backend.log().size();
            // The mark in the log is set before the click, so a "GET /api/" found behind it is a
            // request made since then. An answer to an earlier page cannot make an empty list look
            // finished.
            const Content content = [this, logBefore](const Widgets &widgets) {
                return accountingContent(widgets, _backend.log().indexOf(QLatin1String("GET /api/"), logBefore) >= 0);
            };
            if (!screen(QStringLiteral("accounting: ") + page, report ? kReportMs : kScreenMs, entry->center(), content,
                        entry->window))
                return false;
        }
        // A sidebar without any entry counts as a failed walk, not as a module with nothing to
        // measure.
        return !items.isEmpty();
    }

    static bool isReport(const QString &page)
    {
        // Page names are written in one word with capitals inside, so both spellings are listed.
        // generalLedger contains "Ledger" and gets 2000 ms; journalEntries contains none of these
        // and gets 1000 ms.
        for (const char *word : {"Balance", "balance", "ledger", "Ledger", "report", "Report", "aged", "Aged", "vat",
                                 "Vat", "profit", "Profit", "cash", "Cash"})
            if (page.contains(QLatin1String(word)))
                return true;
        return false;
    }

    /// An accounting page has its content once nothing loads on it and, where it has a table,
    /// the table has rows.
    bool accountingContent(const Widgets &widgets, bool answered)
    {
        if (!nothingLoading(widgets))
            return false;
        // The page is the unclipped widget whose name starts with "Desktop" and ends with
        // "Content"; if several fit, the last one in the snapshot counts. Without one the screen
        // is not ready.
        const ProbedWidget *page = nullptr;
        for (const ProbedWidget &widget : widgets)
            if (widget.name.startsWith(QLatin1String("Desktop")) && widget.name.endsWith(QLatin1String("Content"))
                && !widget.clipped())
                page = &widget;
        if (!page || !viewsFilled(widgets, *page))
            return false;
        // A view with no rows is accepted only once the backend was asked. Before that it may be
        // empty simply because its data has not been requested yet.
        for (const ProbedWidget &widget : widgets)
            if (widget.rows == 0 && !widget.clipped() && page->shown.contains(widget.shown.center()) && !answered)
                return false;
        return true;
    }

    bool messenger(Hub &hub)
    {
        if (!clickWidget(hub, QStringLiteral("chatLauncherButton")))
            return fail(QStringLiteral("no chat launcher"));
        // The launcher lists the conversations by their last message: "Alle" may be further down.
        std::optional<ProbedWidget> entry;
        // Each turn either finds the entry or moves the list by one wheel step and looks again, at
        // most 60 times.
        for (int turn = 0; turn < 60 && !entry; ++turn) {
            std::optional<ProbedWidget> list;
            waitUntil([&] {
                for (const ProbedWidget &widget : probeWidgets(hub.probe)) {
                    // The entry must be wholly in view, not just its edge, as its centre is
                    // clicked afterwards.
                    if (widget.name == QLatin1String("chatEntryTitle") && widget.text == QLatin1String("Alle")
                        && widget.shown == widget.rect)
                        entry = widget;
                    if (widget.name == QLatin1String("chatLauncherEntries") && !widget.clipped())
                        list = widget;
                }
                return entry || list;
            });
            if (entry)
                break;
            if (!list)
                return fail(QStringLiteral("no conversation list"));
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(list->window),
                     QString::number(list->shown.center().x()), QString::number(list->shown.center().y()),
                     QStringLiteral("click"), QStringLiteral("5")});
        }
        if (!entry)
            return fail(QStringLiteral("no conversation Alle"));
        // Three message texts on screen show that the conversation itself is there and not just
        // its frame.
        if (!screen(QStringLiteral("messenger: conversation Alle"), kListMs, entry->center(),
                    allOf({shownStarting(QStringLiteral("chatMessageBody"), 3), nothingLoading}), entry->window))
            return false;
        _frames << scrollWatched(
            QStringLiteral("conversation Alle to its start"),
            [](const Widgets &widgets) { return named(widgets, QStringLiteral("chatMessageList")); }, true,
            [](const Widgets &widgets) {
                // Position 0 alone is not the start of the conversation: older messages may still
                // be loading there, and the list can then grow upwards. Both must hold, no offset
                // and no loading row.
                const ProbedWidget *list = named(widgets, QStringLiteral("chatMessageList"));
                return list && list->scrollValue == 0 && !named(widgets, QStringLiteral("chatLoadingOlder"));
            },
            20000);
        dumpNames(QStringLiteral("the start of Alle"));
        return true;
    }

    // --- report -----------------------------------------------------------------------------

    void report()
    {
        // Reads only what the walk has stored, so it also works after a walk that broke off; the
        // tables are then shorter.
        std::printf("\nscale bench on Nordwerk Bau GmbH, load average %s\n", qPrintable(loadAverage()));
        std::printf("(each time holds the click and a probe's answer: %.0f ms on a screen that is there)\n", _floorMs);
        std::printf("%-46s %10s %8s %10s %6s\n", "screen", "content", "target", "RSS", "");
        int misses = 0;
        for (const ScreenRow &row : std::as_const(_rows)) {
            // An empty time is tested first, so a screen without content is a miss and its value
            // is not read. Time and memory together make one miss at most: 300 ms with 260 MiB is
            // a MISS.
            const bool met = row.ms && *row.ms <= row.limitMs && row.rss <= kMemoryMiB;
            misses += !met;
            std::printf("%-46s %7s ms %5.0f ms %6.1f MiB %6s%s\n", qPrintable(row.screen),
                        row.ms ? qPrintable(QString::number(*row.ms, 'f', 0)) : "--", row.limitMs, row.rss,
                        met ? "ok" : "MISS", qPrintable(noteOf(row)));
        }
        std::printf("\n%-46s %10s %8s\n", "scrolling", "longest", "target");
        for (const FrameRow &row : std::as_const(_frames)) {
            // The note is searched for "not" because an unreached end does not show in the frame
            // time.
            const bool met = row.longestMs && *row.longestMs <= kFrameMs && !row.note.contains(QLatin1String("not"));
            misses += !met;
            std::printf("%-46s %7s ms %5.0f ms %6s  %s\n", qPrintable(row.what),
                        row.longestMs ? qPrintable(QString::number(*row.longestMs, 'f', 1)) : "--", kFrameMs,
                        met ? "ok" : "MISS", qPrintable(row.note));
        }
        std::printf("\n%-46s %7.1f MiB\n", "RSS at the login window", _loginRss);
        // Set only when the walk got through. Otherwise the idle figure was not taken either, and
        // both lines are left out instead of showing zeros.
        if (_finalRss) {
            std::printf("%-46s %7.1f MiB %5.0f MiB %6s\n", "RSS after every screen", *_finalRss, kMemoryMiB,
                        *_finalRss <= kMemoryMiB ? "ok" : "MISS");
            std::printf("%-46s %7.2f %%   %5.1f %%   %6s\n",
                        qPrintable(QStringLiteral("idle CPU over %1 s afterwards").arg(_options.idleSeconds)), _idle,
                        kIdlePercent, _idle < kIdlePercent ? "ok" : "MISS");
            misses += *_finalRss > kMemoryMiB || _idle >= kIdlePercent;
        }
        std::printf("\n%d figure(s) miss their target\n", misses);
        std::fflush(stdout);
    }

    Options _options;
    // The working copy of the seed. It is removed with the bench, and with it the comments and
    // settings the run added.
    QTemporaryDir _serverData;
    // Takes the exported file and is removed together with it, so the size for the note has to be
    // read during the walk.
    QTemporaryDir _exportFolder;
    BackendClient _client;
    // Null until run() has its Hub, which fail() checks before it asks the probe for names.
    Hub *_hub = nullptr;
    qint64 _pid = 0;
    // The three ids are filled by lookUpProject() and read by plantrail() and addComments().
    QString _company;
    QString _space;
    QString _project;
    QList<ScreenRow> _rows;
    QList<FrameRow> _frames;
    double _loginRss = 0;
    double _floorMs = 0;
    // Empty rather than 0, so that a walk that broke off can be told from a measured value.
    std::optional<double> _finalRss;
    double _idle = 0;
};

} // namespace bench

// Exits with 2 when the data folder is not named, with 1 when the preparation or the walk fails,
// and with 0 when the walk got through.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("data folder seeded with --seed-size large"),
                                  QStringLiteral("folder"));
    // Used for both sign-ins, so it has to be the one the folder was seeded with.
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("its demo password"),
                                      QStringLiteral("p"), QStringLiteral("demo-werkstatt"));
    const QCommandLineOption idle(QStringLiteral("idle-seconds"), QStringLiteral("idle CPU period (30)"),
                                  QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption names(QStringLiteral("names"), QStringLiteral("print the widgets each screen shows"));
    const QCommandLineOption shots(QStringLiteral("shots"), QStringLiteral("save each screen here"), QStringLiteral("dir"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("walk only these modules: timetracking,home,plantrail,accounting,messenger"),
                                  QStringLiteral("modules"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("accounting pages matching this pattern"),
                                   QStringLiteral("regex"));
    parser.addOptions({data, password, idle, names, shots, only, pages});
    parser.process(application);
    if (!parser.isSet(data)) {
        std::fprintf(stderr, "--data <folder> is needed\n");
        return 2;
    }
    bench::Options options;
    options.data = parser.value(data);
    options.password = parser.value(password);
    // Text that is not a number reads as 0 and is raised to 1, so the idle period is at least one
    // second.
    options.idleSeconds = std::max(1, parser.value(idle).toInt());
    options.names = parser.isSet(names);
    options.shots = parser.value(shots);
    // Without --only the value is empty and so is the list, which stands for all modules. The
    // names are not trimmed: write "plantrail,messenger" with no space after the comma.
    options.modules = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    options.pages = parser.value(pages);
    bench::ScaleBench bench(std::move(options));
    return bench.run();
}
