// A month of 1,000 appointments: the calendar rows built and the month calendar painted.
#include "toolkit/clock.h"
#include "viewmodels/appointments/appointment_calendar_rules.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;

// Each of the 20 runs measures building the rows and painting them together; the 1,000
// appointments are made once, before the timer starts.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<mervane_shared::TimeTrackingAppointment> list;
    for (int i = 0; i < 1000; ++i) {
        // Spreads the starts over the month. For i = 37 this gives day 1 + 6 = 7, hour 6 + 1 = 7
        // and minute 1 * 15, so 7 March, 07:15 UTC.
        const QDateTime start(QDate(2026, 3, 1 + i % 31), QTime(6 + i % 12, (i % 4) * 15), Qt::UTC);
        const Json json{{"id", QStringLiteral("a%1").arg(i).toStdString()},
                        {"company_id", "c1"},
                        {"user_id", "u1"},
                        {"start", start.toString(Qt::ISODate).toStdString()},
                        {"end", start.addSecs(3600).toString(Qt::ISODate).toStdString()},
                        {"title", QStringLiteral("Termin %1").arg(i).toStdString()},
                        {"status", i % 7 == 0 ? "cancelled" : "planned"}};
        list.append(*mervane_shared::TimeTrackingAppointment::fromJson(json));
    }
    Clock clock;
    TimetrackingMonthCalendar view(clock);
    view.resize(1100, 700);
    view.show();
    QList<qint64> runs;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The flag alternates, so ten runs build with it set and ten without.
        const auto items = appointments::calendarItems(list, QStringLiteral("c1"), run % 2 == 0);
        TimetrackingMonthCalendar::Inputs inputs;
        inputs.monthStart = QDate(2026, 3, 1);
        inputs.nextMonthStart = QDate(2026, 4, 1);
        inputs.entries = items;
        view.setInputs(std::move(inputs));
        // repaint() paints before it returns, so the painting falls inside the measured time;
        // update() would only queue it.
        view.repaint();
        runs.append(timer.nsecsElapsed());
        QCoreApplication::processEvents();
    }
    std::sort(runs.begin(), runs.end());
    // With 20 sorted runs the index 10 picks the upper of the two middle values.
    std::printf("month of 1000 appointments: median %.2f ms, worst %.2f ms\n", runs[runs.size() / 2] / 1e6,
                runs.last() / 1e6);
    return 0;
}
