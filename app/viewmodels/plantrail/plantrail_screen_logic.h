#pragma once

#include "api/plantrail/plantrail_map.h"
#include "mervane_shared/models/user_preferences.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class PlantrailViewModel;

/// The pure rules of the module's main screen: navigation, the hidden sidebar items, the spaces
/// list, the workload slices, the files per project and the member candidates.
namespace plantrail_screen {

/// The ids double as the names stored in the hidden-items preference.
enum class NavItem { dashboard, spaces, board };
using NavItems = QSet<NavItem>;

QString navItemName(NavItem item);
/// Reads "prefs" -> "plantrail" -> "sidebar_hidden_items": a list of names compared exactly, or a
/// map of name to exactly `true`. Anything else hides nothing.
NavItems hiddenItemsFromPreferences(const std::optional<mervane_shared::UserPreferences> &prefs);
/// Sorted ascending, the written form.
QStringList hiddenItemNames(const NavItems &items);

/// What the content pane shows; `key` changes whenever the pane must start afresh.
enum class ContentCase { dashboard, spacesDisabled, spacesList, projectTabs, overview, noSpace };
struct Content {
    ContentCase kind = ContentCase::noSpace;
    /// The project or space id, trimmed, where the case has one.
    QString id;
    int initialTab = 0;
    QString key() const;
};
Content chooseContent(NavItem selectedNav, bool spacesHidden, bool showSpacesList,
                      const std::optional<QString> &selectedProjectId,
                      const std::optional<QString> &selectedSpaceId, int projectTabIndex);

/// The selected project's name from the selected space's projects, else the space's cache.
QString currentProjectName(const PlantrailViewModel &viewModel, const QString &projectId);

/// The trimmed name, else the trimmed id.
QString displayName(const PlantrailMap &map);
/// Sorted by the lower-cased display name (code unit order, no locale); filtered by the
/// trimmed lower-cased query on id, name or description.
PlantrailMaps spacesListRows(const PlantrailMaps &spaces, const QString &query);

inline constexpr auto kUnassigned = "__unassigned__";
struct PieSlice {
    QString label;
    double value = 0;
    /// Index into the eight-colour palette; the unassigned slice takes the outline instead.
    int paletteIndex = 0;
    bool outline = false;
    bool operator==(const PieSlice &) const = default;
};
struct WorkloadSlices {
    QList<PieSlice> slices;
    qint64 total = 0;
};
/// Slices by count, largest first (ties keep the server's order); counts of 0 or less dropped.
WorkloadSlices workloadSlices(const PlantrailMaps &columns, const PlantrailWorkload &counts,
                              const QString &unassignedLabel);

struct ResourceGroup {
    QString projectId;
    QString label;
    int count = 0;
};
/// One group per project; the last file of a project names it. Sorted by lower-cased label.
QList<ResourceGroup> resourceGroups(const PlantrailMaps &attachments);
/// "1 Datei", "3 Dateien".
QString filesCountText(int count);

inline const QStringList kRoles = {QStringLiteral("viewer"), QStringLiteral("editor"),
                                   QStringLiteral("manager")};
/// Trimmed, lower-cased; anything but the three roles reads "viewer".
QString memberRole(const PlantrailMap &member);
QString personName(const PlantrailMap &person);
/// "Name <email>", the name alone, or the email alone.
QString candidateLabel(const PlantrailMap &user);
QString companyUserId(const PlantrailMap &user);
inline constexpr int kMaxCandidates = 50;
/// Company users who are not members and match the query (email, first, last, "first last").
PlantrailMaps memberCandidates(const PlantrailMaps &companyUsers, const PlantrailMaps &members,
                               const QString &query);

} // namespace plantrail_screen
} // namespace palvero
