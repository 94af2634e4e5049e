// How long the idle tracker's filter takes per pointer event it ignores (every event within
// half a second of the last counted input): 1,000,000 mouse moves through the filter.
//   bench_afk_idle_filter

#include "toolkit/clock.h"
#include "utils/afk_idle_tracker.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

#include <chrono>

using namespace palvero;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Clock clock;
    int counted = 0;
    AfkIdleTracker tracker(
        clock,
        [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        },
        [](bool) {}, [&counted](QWindow *) {
            ++counted;
            return true;
        });
    tracker.ensureInitialized();
    QWindow window;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    constexpr int kEvents = 1'000'000;
    QTextStream out(stdout);
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < kEvents; ++i)
            tracker.eventFilter(&window, &move);
        const double ns = double(elapsed.nsecsElapsed()) / kEvents;
        out << "round " << round + 1 << ": " << QString::number(ns, 'f', 1) << " ns per event (target 100 ns)\n";
    }
    // Through the application's own dispatch (the filter installed on the application).
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < kEvents; ++i)
        QCoreApplication::sendEvent(&window, &move);
    out << "through QCoreApplication::sendEvent, dispatch included: "
        << QString::number(double(elapsed.nsecsElapsed()) / kEvents, 'f', 1) << " ns per event\n";
    out << "counted events: " << counted << "\n";
    return 0;
}
