#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero::timetracking {

/// The time-tracking screen's tabs, in their order on screen.
enum class ScreenTab { bookings = 0, appointments = 1, shiftPlanning = 2, vacation = 3, administration = 4 };
inline constexpr int kScreenTabCount = 5;

/// The tab a category names (trimmed, any case); anything unknown gives the bookings tab.
int tabIndexFromCategory(const QString &category);
/// The canonical category of a tab; the index is clamped to the five tabs.
QString categoryForTabIndex(int index);
/// "manage", "sick" or, for everything else, "requests".
QString normalizeVacationSub(const std::optional<QString> &sub);
/// "closing", "locations", "departments" or, for everything else, "members".
QString normalizeAdministrationSub(const std::optional<QString> &sub);
/// A category that opens the administration tab on its locations page when the screen is made.
bool isLocationsCategory(const QString &category);

/// The trimmed first and last name joined by a blank; the id when both are empty; empty
/// without a user.
QString displayUserName(const std::optional<mervane_shared::User> &user);

/// The user is owner or admin in the company's member list (matched by id). False without a
/// company, member list or user.
bool isCompanyManager(const std::optional<mervane_shared::Company> &company,
                      const std::optional<mervane_shared::User> &user);

/// What the sidebar's account section lists besides the own account.
struct MemberRows {
    /// The company has members besides the signed-in user.
    bool hasOtherMembers = false;
    /// Those left by the search, sorted by display name (code units, case-sensitive).
    QList<mervane_shared::User> rows;
};
/// The company's members without `ownId`, filtered by `search` over display name, e-mail and
/// "CompanyRole.<role>" (lower-cased, joined by blanks).
MemberRows memberRows(const std::optional<mervane_shared::Company> &company, const QString &ownId,
                      const QString &search);

/// Hours (at least two digits) and minutes of a duration, "07:05", "125:05"; seconds dropped.
QString formatDuration(std::chrono::milliseconds duration);

} // namespace palvero::timetracking
