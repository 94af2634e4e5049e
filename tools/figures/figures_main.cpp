// Start-up, memory and idle figures of the real program against the development backend, each
// beside a bare Qt window as the floor, all on one private X server. Every run starts on a new
// application folder and a new copy of the seeded backend; times and sizes are medians.
//
//   palvero-figures [--runs 7] [--idle-seconds 30] [--flat-seconds 300] [--shots <dir>]
//
// After the rounds, one more run opens every module once, driven through the widget probe of the
// walk-through tests; the probe's own share shows in that run's figure at the login.
// The client's development environment is fixed to port 9999: run it where that port is free.

#include "tools/shared/program_walk.h"

#include <nlohmann/json.hpp>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

using namespace palvero::test;
using namespace palvero::figures;

namespace figures {

constexpr const char *kDemoPassword = "figures-seeded-pass";
// Must match the devserver's accounting module id: marking it configured up front keeps its
// first-run setup dialog out of the way of the module's own pages.
constexpr const char *kAccountingPluginId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";
constexpr const char *kPlantrailPluginId = "fd103201-2f3c-45e9-8767-28dbf816b47f";
const QString kBareTitle = QStringLiteral("Bare window");

QString windowName(Display *display, Window window)
{
    char *name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    const QString text = QString::fromUtf8(name);
    XFree(name);
    return text;
}

/// Whether the window shows more than one colour: the root is black, and a window that has not
/// painted yet shows the root through it.
bool showsContent(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width < 2 || attributes.height < 2)
        return false;
    XImage *shot = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!shot)
        return false;
    bool varied = false;
    const unsigned long first = XGetPixel(shot, 0, 0);
    for (int y = 0; y < attributes.height && !varied; y += 3) {
        for (int x = 0; x < attributes.width; x += 3) {
            if (XGetPixel(shot, x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    XDestroyImage(shot);
    return varied;
}

/// A process's start measured from the outside: when its window maps and first shows content.
struct StartTimes {
    Window window = 0;
    double mappedMs = 0;
    double paintedMs = 0;
};

/// Starts `process` and waits for its top-level window named `title` to map and paint.
std::optional<StartTimes> startAndWatch(Display *display, QProcess &process, const QString &program,
                                        const QStringList &arguments, const QString &title)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True); // drops the events of earlier runs
    StartTimes times;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    while (!times.window) {
        if (clock.elapsed() > 60000 || process.state() == QProcess::NotRunning)
            return std::nullopt;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && windowName(display, event.xmap.window) == title) {
                times.window = event.xmap.window;
                times.mappedMs = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
        }
        if (!times.window)
            QThread::usleep(500);
    }
    while (!showsContent(display, times.window)) {
        if (clock.elapsed() > 60000)
            return std::nullopt;
        QThread::usleep(500);
    }
    times.paintedMs = double(clock.nsecsElapsed()) / 1e6;
    XSelectInput(display, root, NoEventMask);
    return times;
}

/// One screen the figures visit after sign-in: a deep link handed to the running program or
/// a click at a point of its window.
struct Step {
    QString name;
    QString route;
    QPoint click;
};

struct Options {
    int runs = 7;
    int idleSeconds = 30;
    int flatSeconds = 300;
    QString shots;
};

/// What one run of the program measured.
struct HubRun {
    StartTimes start;
    std::map<QString, double> rss;  // by screen, in the order of `screens`
    std::map<QString, double> idle; // CPU percent by screen, first run only
    QList<double> flat;             // RSS samples over the flat period, first run only
    QString load;
};

/// How a run of the program goes: a measured round (the first one also watches idle CPU and
/// the flat RSS) or the run that opens every module once.
enum class RunKind { round, firstRound, everyModule };

class Figures final : public ProgramWalk {
public:
    explicit Figures(Options options)
        : ProgramWalk(QStringLiteral(PALVERO_DEVSERVER), QString::fromLatin1(kDemoPassword)), _options(std::move(options))
    {
    }

    int run()
    {
        if (const QString problem = startDesktop(); !problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        _display = openDisplay(_x.display());
        if (!_display)
            return 1;
        // A black root: a window that has not painted yet shows it through.
        XSetWindowBackground(_display, DefaultRootWindow(_display), BlackPixel(_display, DefaultScreen(_display)));
        XClearWindow(_display, DefaultRootWindow(_display));
        XSync(_display, False);
        if (!prepareBackend())
            return 1;

        const QString loadBefore = loadAverage();
        QList<StartTimes> bareRuns;
        QList<double> bareRss;
        QList<HubRun> hubRuns;
        for (int i = 0; i < _options.runs; ++i) {
            // Side by side in every round, so that the ratios see the same load.
            double rss = 0;
            const auto bare = runBare(rss);
            const auto hub = runHub(i == 0 ? RunKind::firstRound : RunKind::round);
            if (!bare || !hub) {
                std::fprintf(stderr, "round %d failed\n", i + 1);
                return 1;
            }
            bareRuns << *bare;
            bareRss << rss;
            hubRuns << *hub;
            std::printf("round %d: load %s, hub mapped %.0f ms painted %.0f ms, bare mapped %.0f ms painted %.0f ms\n",
                        i + 1, qPrintable(hub->load), hub->start.mappedMs, hub->start.paintedMs, bare->mappedMs,
                        bare->paintedMs);
            std::fflush(stdout);
        }
        const auto everything = runHub(RunKind::everyModule);
        if (!everything) {
            std::fprintf(stderr, "the run through every module failed\n");
            return 1;
        }
        report(bareRuns, bareRss, hubRuns, loadBefore);
        reportEveryModule(*everything);
        XCloseDisplay(_display);
        return 0;
    }

private:
    /// Seeds a backend once with the owner's onboarding done and keeps two copies of its data
    /// folder for the runs to start from: one with the accounting module set up, for the rounds,
    /// and one without, where the run through every module chooses to show all of its pages.
    bool prepareBackend()
    {
        if (!_seed.isValid() || !_unconfiguredSeed.isValid() || !_backend.start(_seed.path()))
            return false;
        _owner = _backend.owner();
        BackendClient client;
        bool ready = !_owner.isEmpty() && client.signIn(_owner, _password) && client.call("PUT", QStringLiteral("user/onboarding/complete"));
        _backend.stop();
        ready = ready && copyFolder(_seed.path(), _unconfiguredSeed.path()) && _backend.start(_seed.path())
                && client.call("PUT", QStringLiteral("user/plugins/configured"), {{"plugin_id", kAccountingPluginId}});
        _backend.stop();
        if (!ready)
            std::fprintf(stderr, "the development backend could not be prepared:\n%s\n", qPrintable(_backend.log()));
        return ready;
    }

    std::optional<StartTimes> runBare(double &rss)
    {
        QProcess bare;
        QTemporaryDir appData;
        bare.setProcessEnvironment(environmentFor(appData.path()));
        const auto times = startAndWatch(_display, bare, QStringLiteral(PALVERO_BARE_WINDOW_PATH), {}, kBareTitle);
        if (times) {
            settle(bare.processId());
            rss = rssMiB(bare.processId()).value_or(0);
        }
        endProcess(bare);
        return times;
    }

    std::optional<HubRun> runHub(RunKind kind)
    {
        Hub hub;
        QTemporaryDir serverData;
        const bool everyModule = kind == RunKind::everyModule;
        if (!copyFolder(everyModule ? _unconfiguredSeed.path() : _seed.path(), serverData.path())
            || !_backend.start(serverData.path()))
            return std::nullopt;
        if (!pointAtDevelopmentServer(hub.appData.path()))
            return std::nullopt;

        HubRun result;
        result.load = loadAverage();
        hub.environment = environmentFor(hub.appData.path());
        if (everyModule) {
            hub.probe = hub.appData.filePath(QStringLiteral("probe"));
            hub.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PALVERO_WIDGET_PROBE_PATH));
            hub.environment.insert(QStringLiteral("PALVERO_WIDGET_PROBE"), hub.probe);
        }
        hub.process.setProcessEnvironment(hub.environment);
        hub.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto times = startAndWatch(_display, hub.process, QStringLiteral(PALVERO_HUB_PATH), {}, kHubTitle);
        if (!times) {
            endProcess(hub.process);
            return std::nullopt;
        }
        result.start = *times;
        const qint64 pid = hub.process.processId();
        const auto measure = [&](const QString &screen) {
            settle(pid);
            if (!everyModule)
                shot(screen);
            result.rss[screen] = rssMiB(pid).value_or(0);
            if (kind == RunKind::firstRound)
                result.idle[screen] = idleCpuPercent(pid, _options.idleSeconds);
        };
        measure(QStringLiteral("login"));

        const auto fail = [&](const QString &what) -> std::optional<HubRun> {
            std::fprintf(stderr, "%s\n", qPrintable(what));
            if (hub.process.state() == QProcess::NotRunning)
                std::fprintf(stderr, "palvero-hub has ended (exit status %d, code %d)\n", int(hub.process.exitStatus()),
                             hub.process.exitCode());
            endProcess(hub.process);
            _backend.stop();
            return std::nullopt;
        };
        if (!signIn(hub, _owner))
            return fail(QStringLiteral("sign-in did not reach the dashboard:\n") + _backend.log().right(3000));
        measure(QStringLiteral("dashboard"));
        for (const Step &step : steps()) {
            if (!visit(hub, step))
                return fail(QStringLiteral("step %1 failed").arg(step.name));
            // Unset up, the accounting module asks first how it should look: all of its pages.
            if (everyModule && step.name == QLatin1String("accounting")
                && !(clickWidget(hub, QStringLiteral("setupShowAll")) && clickWidget(hub, QStringLiteral("setupContinue"))
                     && waitForWidgetGone(hub, QStringLiteral("AccountingPluginOnboardingDialog"))))
                return fail(QStringLiteral("the accounting module's first-run setup did not pass"));
            measure(step.name);
        }
        if (everyModule) {
            if (!visitEveryModule(hub))
                return fail(QStringLiteral("the walk through every module failed"));
            measure(kEveryModule);
        }
        if (kind == RunKind::firstRound) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < qint64(_options.flatSeconds) * 1000) {
                result.flat << rssMiB(pid).value_or(0);
                waitUntil([] { return false; }, std::min(15000, _options.flatSeconds * 1000));
            }
            result.flat << rssMiB(pid).value_or(0);
        }
        endProcess(hub.process);
        _backend.stop();
        return result;
    }

    /// The work modules, each opened once: time tracking's tabs and the other modules through
    /// their deep links or their shell buttons.
    static QList<Step> steps()
    {
        return {
            {QStringLiteral("bookings"), QStringLiteral("/activity/bookings"), {}},
            {QStringLiteral("appointments"), QStringLiteral("/activity/termine"), {}},
            {QStringLiteral("vacation"), QStringLiteral("/activity/urlaub"), {}},
            {QStringLiteral("shifts"), QStringLiteral("/activity/schichtplanung"), {}},
            {QStringLiteral("company settings"), QStringLiteral("/companySettings/company"), {}},
            {QStringLiteral("app settings"), QStringLiteral("/settings/appearance"), {}},
            {QStringLiteral("profile"), QStringLiteral("/profile/account"), {}},
            {QStringLiteral("home"), QStringLiteral("/"), {}},
            // The shell's module buttons and the chat launcher, in window coordinates at 1280x720.
            {QStringLiteral("plantrail"), {}, QPoint(210, 85)},
            {QStringLiteral("accounting"), {}, QPoint(358, 85)},
            {QStringLiteral("messenger"), {}, QPoint(1235, 676)},
        };
    }

    /// The router's pages the work modules' steps leave out: every category of every page.
    static QStringList remainingRoutes()
    {
        return {
            QStringLiteral("/activity/urlaub/manage"),
            QStringLiteral("/activity/administration"),
            QStringLiteral("/activity/administration/closing"),
            QStringLiteral("/activity/administration/locations"),
            QStringLiteral("/activity/administration/departments"),
            QStringLiteral("/companySettings/users"),
            QStringLiteral("/companySettings/security"),
            QStringLiteral("/companySettings/reports"),
            QStringLiteral("/companySettings/support"),
            QStringLiteral("/settings/language"),
            QStringLiteral("/settings/controls"),
            QStringLiteral("/profile/notifications"),
            QStringLiteral("/profile/security"),
            QStringLiteral("/profile/privacy"),
            QStringLiteral("/profile/about"),
            QStringLiteral("/"),
        };
    }

    bool visit(const Hub &hub, const Step &step)
    {
        if (!step.route.isEmpty())
            return openDeepLink(withoutProbe(hub), step.route);
        return click(_window, step.click);
    }

    /// After the work modules' steps: the rest of the router's pages, a Plantrail project with
    /// each of its tabs, the accounting module's first-run choice of all pages and then every
    /// page of its sidebar, and a conversation of the messenger.
    bool visitEveryModule(Hub &hub)
    {
        const qint64 pid = hub.process.processId();
        // The messenger step left the chat launcher open over the page.
        if (const auto scrim = widgetOf(hub, QStringLiteral("chatLauncherScrim")))
            click(scrim->window, scrim->shown.topLeft() + QPoint(10, 10));
        if (!waitForWidgetGone(hub, QStringLiteral("chatLauncherPanel")))
            return false;
        for (const QString &route : remainingRoutes()) {
            if (!openDeepLink(withoutProbe(hub), route))
                return false;
            settle(pid);
        }
        return openPlantrailProject(hub) && openEveryAccountingPage(hub) && openConversation(hub);
    }

    bool openPlantrailProject(const Hub &hub)
    {
        const qint64 pid = hub.process.processId();
        if (!clickWidget(hub, QStringLiteral("moduleButton:") + QString::fromLatin1(kPlantrailPluginId)))
            return false;
        const auto named = [&hub](const QString &prefix) -> std::optional<ProbedWidget> {
            for (const ProbedWidget &widget : probeWidgets(hub.probe))
                if (widget.name.startsWith(prefix) && !widget.clipped())
                    return widget;
            return std::nullopt;
        };
        std::optional<ProbedWidget> space;
        if (!waitUntil([&] { return (space = named(QStringLiteral("plantrailSpaceTile_"))).has_value(); }))
            return false;
        // A folded space opens on a click on its header.
        if (!named(QStringLiteral("plantrailTreeProject_")))
            click(space->window, QPoint(space->shown.left() + 60, space->shown.top() + 18));
        std::optional<ProbedWidget> project;
        if (!waitUntil([&] { return (project = named(QStringLiteral("plantrailTreeProject_"))).has_value(); })
            || !click(project->window, project->center())
            || !waitForWidget(hub, QStringLiteral("plantrailProjectTabBar")))
            return false;
        settle(pid);
        // The tabs are painted by their bar: clicked along it until each tab has shown once.
        const std::optional<ProbedWidget> bar = widgetOf(hub, QStringLiteral("plantrailProjectTabBar"));
        if (!bar)
            return false;
        QSet<QString> seen;
        const QStringList tabs{QStringLiteral("plantrailBoardTab"), QStringLiteral("plantrailListTab"),
                               QStringLiteral("plantrailGanttTab")};
        for (int x = bar->shown.left() + 20; x < bar->shown.right() && seen.size() < tabs.size(); x += 40) {
            if (!click(bar->window, QPoint(x, bar->shown.center().y())))
                return false;
            settle(pid);
            for (const QString &tab : tabs)
                if (widgetOf(hub, tab))
                    seen.insert(tab);
        }
        _plantrailTabs = int(seen.size());
        return true;
    }

    bool openEveryAccountingPage(const Hub &hub)
    {
        const qint64 pid = hub.process.processId();
        if (!clickWidget(hub, QStringLiteral("moduleButton:") + QString::fromLatin1(kAccountingPluginId))
            || !waitForWidget(hub, QStringLiteral("accountingSidebar")))
            return false;
        settle(pid);
        QStringList items;
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name.startsWith(QLatin1String("accountingNavItem:")) && !items.contains(widget.name))
                items << widget.name;
        for (const QString &item : items) {
            if (!scrollUntilShown(hub, QStringLiteral("accountingSidebar"), item) || !clickWidget(hub, item)) {
                std::fprintf(stderr, "the accounting page %s did not open\n", qPrintable(item));
                return false;
            }
            settle(pid);
        }
        _accountingPages = int(items.size());
        return !items.isEmpty();
    }

    bool openConversation(const Hub &hub)
    {
        if (!clickWidget(hub, QStringLiteral("chatLauncherButton")))
            return false;
        std::optional<ProbedWidget> entry;
        if (!waitUntil([&] { return (entry = widgetOf(hub, QStringLiteral("chatEntryTitle"))).has_value(); })
            || !click(entry->window, entry->center()))
            return false;
        return waitForWidget(hub, QStringLiteral("chatComposerField"));
    }

    void shot(const QString &screen)
    {
        if (_options.shots.isEmpty() || !_display)
            return;
        QDir().mkpath(_options.shots);
        saveScreen(_display, QDir(_options.shots).filePath(QString(screen).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                           + QStringLiteral(".png")));
    }

    void report(const QList<StartTimes> &bare, const QList<double> &bareRss, const QList<HubRun> &hub,
                const QString &loadBefore)
    {
        const auto medianOf = [&hub](const std::function<double(const HubRun &)> &pick) {
            QList<double> values;
            for (const HubRun &run : hub)
                values << pick(run);
            return median(values);
        };
        QList<double> bareMapped, barePainted;
        for (const StartTimes &times : bare) {
            bareMapped << times.mappedMs;
            barePainted << times.paintedMs;
        }
        const double hubMapped = medianOf([](const HubRun &r) { return r.start.mappedMs; });
        const double hubPainted = medianOf([](const HubRun &r) { return r.start.paintedMs; });
        std::printf("\nmedians of %d rounds, load average %s before, %s after\n", int(hub.size()),
                    qPrintable(loadBefore), qPrintable(loadAverage()));
        std::printf("%-34s %10s %10s %8s\n", "figure", "hub", "bare", "ratio");
        std::printf("%-34s %8.0f ms %7.0f ms %7.2fx\n", "launch to login window mapped", hubMapped,
                    median(bareMapped), hubMapped / median(bareMapped));
        std::printf("%-34s %8.0f ms %7.0f ms %7.2fx\n", "launch to login window painted", hubPainted,
                    median(barePainted), hubPainted / median(barePainted));
        std::printf("%-34s %7.1f MiB %6.1f MiB\n", "RSS at login", medianOf([](const HubRun &r) {
                        return r.rss.at(QStringLiteral("login"));
                    }),
                    median(bareRss));
        QStringList screens{QStringLiteral("login"), QStringLiteral("dashboard")};
        for (const Step &step : steps())
            screens << step.name;
        for (const QString &screen : screens.mid(1)) {
            std::printf("%-34s %7.1f MiB\n", qPrintable(QStringLiteral("RSS after ") + screen),
                        medianOf([&screen](const HubRun &r) { return r.rss.at(screen); }));
        }
        const HubRun &first = hub.first();
        std::printf("\nidle CPU over %d s (first round)\n", _options.idleSeconds);
        for (const QString &screen : screens) {
            if (first.idle.count(screen))
                std::printf("  %-32s %6.2f %%\n", qPrintable(screen), first.idle.at(screen));
        }
        if (!first.flat.isEmpty()) {
            const auto [low, high] = std::minmax_element(first.flat.begin(), first.flat.end());
            std::printf("\nRSS over %d s on the last screen (first round): %.1f MiB first, %.1f MiB last, "
                        "%.1f..%.1f MiB\n",
                        _options.flatSeconds, first.flat.first(), first.flat.last(), *low, *high);
        }
        std::fflush(stdout);
    }

    void reportEveryModule(const HubRun &run)
    {
        std::printf("\nevery module once (one run, load %s, widget probe preloaded): %d accounting pages, "
                    "%d Plantrail project tabs\n",
                    qPrintable(run.load), _accountingPages, _plantrailTabs);
        std::printf("%-34s %7.1f MiB\n", "RSS at login, with the probe", run.rss.at(QStringLiteral("login")));
        std::printf("%-34s %7.1f MiB\n", "RSS after the work modules", run.rss.at(steps().last().name));
        std::printf("%-34s %7.1f MiB\n", "RSS after every module once", run.rss.at(kEveryModule));
        std::fflush(stdout);
    }

    const QString kEveryModule = QStringLiteral("every module");
    Options _options;
    QTemporaryDir _seed;
    QTemporaryDir _unconfiguredSeed;
    QString _owner;
    int _accountingPages = 0;
    int _plantrailTabs = 0;
};

} // namespace figures

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("rounds (7)"), QStringLiteral("n"),
                                  QStringLiteral("7"));
    const QCommandLineOption idle(QStringLiteral("idle-seconds"), QStringLiteral("idle CPU period (30)"),
                                  QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption flat(QStringLiteral("flat-seconds"), QStringLiteral("RSS watch period (300)"),
                                  QStringLiteral("s"), QStringLiteral("300"));
    const QCommandLineOption shots(QStringLiteral("shots"), QStringLiteral("save each screen here"),
                                   QStringLiteral("dir"));
    parser.addOptions({runs, idle, flat, shots});
    parser.process(application);
    figures::Options options;
    options.runs = std::max(1, parser.value(runs).toInt());
    options.idleSeconds = std::max(1, parser.value(idle).toInt());
    options.flatSeconds = std::max(0, parser.value(flat).toInt());
    options.shots = parser.value(shots);
    figures::Figures figures(std::move(options));
    return figures.run();
}
