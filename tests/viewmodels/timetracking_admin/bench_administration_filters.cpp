// Filtering 1,000 members and 1,000 GPS locations once per keystroke of a typed word.
#include "viewmodels/timetracking_admin/administration_rules.h"

#include <QtCore/QElapsedTimer>

#include <cstdio>

using namespace palvero;

int main()
{
    QList<mervane_shared::VacationMember> members;
    QList<mervane_shared::TimeTrackingGpsLocation> locations;
    for (int i = 0; i < 1000; ++i) {
        mervane_shared::VacationMember member;
        member.userId = QString::number(i);
        member.firstname = QStringLiteral("Vorname%1").arg(i);
        // The remainder gives 97 different last names, so the typed word narrows the list at its
        // last character: the full word fits the names numbered 4 and 40 to 49.
        member.lastname = QStringLiteral("Nachname%1").arg(i % 97);
        member.email = QStringLiteral("person%1@example.org").arg(i);
        members.append(member);
        mervane_shared::TimeTrackingGpsLocation location;
        location.name = QStringLiteral("Standort %1").arg(i);
        location.latitude = 47 + (i % 700) / 100.0;
        location.longitude = 6 + (i % 900) / 100.0;
        locations.append(location);
    }
    const QString word = QStringLiteral("nachname4");
    double worstMembers = 0, worstLocations = 0;
    for (int round = 0; round < 5; ++round) {
        // Starting at 1 leaves out the empty filter; nine prefixes in five rounds give 45 timings
        // for each list.
        for (int n = 1; n <= word.size(); ++n) {
            QElapsedTimer timer;
            timer.start();
            const auto shownMembers = admin_rules::filterMembers(members, word.left(n));
            worstMembers = std::max(worstMembers, timer.nsecsElapsed() / 1e6);
            // Restarting keeps the time spent on the members out of the figure for the locations.
            timer.restart();
            const auto shownLocations = admin_rules::filterLocations(locations, word.left(n));
            worstLocations = std::max(worstLocations, timer.nsecsElapsed() / 1e6);
            // Sizes are not negative, so this return is not reached; reading both results gives
            // the timed calls a use.
            if (shownMembers.size() + shownLocations.size() < 0)
                return 1;
        }
    }
    std::printf("worst keystroke: members %.3f ms, GPS locations %.3f ms\n", worstMembers, worstLocations);
    return 0;
}
