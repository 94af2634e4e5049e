/*
 * Works out what a screen shows from its selections, stored preferences and server maps, without
 * keeping state of its own. chooseContent turns the navigation state into a Content, whose key
 * names that choice as text. The names of navigation items run both ways through navItemName, so
 * reading and writing the hidden-items preference agree. The other functions turn maps into
 * sorted, grouped or filtered lists and into labels, comparing trimmed ids on the way.
 */
#include "viewmodels/plantrail/plantrail_screen_logic.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <algorithm>

namespace palvero::plantrail_screen {

namespace {

// itemNamed searches this list, so a new NavItem has to be added here as well as in navItemName;
// otherwise its stored name is not recognised.
constexpr NavItem kAllItems[] = {NavItem::dashboard, NavItem::spaces, NavItem::board};

// Reverses navItemName by comparing names exactly: "board" is found, "Board" is not.
std::optional<NavItem> itemNamed(const QString &name)
{
    for (NavItem item : kAllItems) {
        if (navItemName(item) == name)
            return item;
    }
    return std::nullopt;
}

QString trimmedText(const PlantrailMap &map, std::string_view key)
{
    return map.text(key).trimmed();
}

QString trimmedOrEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

QString navItemName(NavItem item)
{
    switch (item) {
    case NavItem::dashboard:
        return QStringLiteral("dashboard");
    case NavItem::spaces:
        return QStringLiteral("spaces");
    case NavItem::board:
        return QStringLiteral("board");
    }
    return {};
}

NavItems hiddenItemsFromPreferences(const std::optional<mervane_shared::UserPreferences> &prefs)
{
    NavItems hidden;
    if (!prefs)
        return hidden;
    const Json &module = mervane_shared::field(prefs->prefs, "plantrail");
    if (!module.is_object())
        return hidden;
    const Json &value = mervane_shared::field(module, "sidebar_hidden_items");
    if (value.is_array()) {
        // Unknown names are skipped, so they do not survive a round trip through this set and
        // hiddenItemNames. Duplicates collapse in the set.
        for (const Json &entry : value) {
            if (const auto item = itemNamed(mervane_shared::textForm(entry)))
                hidden.insert(*item);
        }
    } else if (value.is_object()) {
        for (const auto &[key, flag] : value.items()) {
            // The type is checked first because get<bool>() throws on a value of another type; a 1
            // or "true" hides nothing.
            if (flag.is_boolean() && flag.get<bool>()) {
                if (const auto item = itemNamed(QString::fromStdString(key)))
                    hidden.insert(*item);
            }
        }
    }
    return hidden;
}

QStringList hiddenItemNames(const NavItems &items)
{
    QStringList names;
    for (NavItem item : items)
        names.append(navItemName(item));
    // A QSet iterates in no fixed order, so sorting is what makes equal sets give equal lists.
    std::sort(names.begin(), names.end());
    return names;
}

QString Content::key() const
{
    switch (kind) {
    case ContentCase::dashboard:
        return QStringLiteral("dashboard");
    case ContentCase::spacesDisabled:
        return QStringLiteral("spaces-disabled");
    case ContentCase::spacesList:
        return QStringLiteral("spaces-list");
    case ContentCase::projectTabs:
        // The tab is part of the key, so project "p7" with tab 2 gives "project-tabs-p7-2" and
        // another initial tab counts as different content.
        return QStringLiteral("project-tabs-%1-%2").arg(id).arg(initialTab);
    case ContentCase::overview:
        return QStringLiteral("space-") + id;
    case ContentCase::noSpace:
        return QStringLiteral("no-space");
    }
    return {};
}

// The order of the tests is the precedence. The dashboard stays reachable when spaces are hidden,
// hidden spaces override any selection, and a selected project wins over a selected space. When no
// test applies, Content keeps its default of noSpace.
Content chooseContent(NavItem selectedNav, bool spacesHidden, bool showSpacesList,
                      const std::optional<QString> &selectedProjectId,
                      const std::optional<QString> &selectedSpaceId, int projectTabIndex)
{
    Content content;
    const QString projectId = trimmedOrEmpty(selectedProjectId);
    const QString spaceId = trimmedOrEmpty(selectedSpaceId);
    if (selectedNav == NavItem::dashboard) {
        content.kind = ContentCase::dashboard;
    } else if (spacesHidden) {
        content.kind = ContentCase::spacesDisabled;
    } else if (selectedNav == NavItem::spaces && showSpacesList) {
        content.kind = ContentCase::spacesList;
    } else if (!projectId.isEmpty()) {
        content.kind = ContentCase::projectTabs;
        content.id = projectId;
        // Out-of-range tabs move to the nearest end: -1 becomes 0 and 7 becomes 3.
        content.initialTab = std::clamp(projectTabIndex, 0, 3);
    } else if (!spaceId.isEmpty()) {
        content.kind = ContentCase::overview;
        content.id = spaceId;
    }
    return content;
}

QString currentProjectName(const PlantrailViewModel &viewModel, const QString &projectId)
{
    const QString id = projectId.trimmed();
    // Returning early keeps a blank selection from matching a project that has no id.
    if (id.isEmpty())
        return {};
    for (const PlantrailMap &project : viewModel.projects()) {
        // The first project with this id settles the answer, even when its name is blank; the
        // space's list is then not consulted.
        if (project.trimmedId() == id)
            return trimmedText(project, "name");
    }
    for (const PlantrailMap &project :
         viewModel.projectsForSpace(trimmedOrEmpty(viewModel.selectedSpaceId()))) {
        if (project.trimmedId() == id)
            return trimmedText(project, "name");
    }
    return {};
}

QString displayName(const PlantrailMap &map)
{
    const QString name = trimmedText(map, "name");
    return name.isEmpty() ? map.trimmedId() : name;
}

PlantrailMaps spacesListRows(const PlantrailMaps &spaces, const QString &query)
{
    // Holds the sort key beside its space, so that displayName runs once per space and not in each
    // comparison.
    struct Keyed {
        QString sortKey;
        PlantrailMap space;
    };
    QList<Keyed> keyed;
    keyed.reserve(spaces.size());
    for (const PlantrailMap &space : spaces)
        keyed.append({displayName(space).toLower(), space});
    // QString's operator< compares code units, never the locale.
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed &a, const Keyed &b) { return a.sortKey < b.sortKey; });
    const QString needle = query.trimmed().toLower();
    PlantrailMaps rows;
    rows.reserve(keyed.size());
    for (const Keyed &entry : keyed) {
        // The three fields are tested separately, so a query cannot match across the end of one
        // and the start of the next.
        if (!needle.isEmpty() && !entry.space.trimmedId().toLower().contains(needle) &&
            !trimmedText(entry.space, "name").toLower().contains(needle) &&
            !trimmedText(entry.space, "description").toLower().contains(needle))
            continue;
        rows.append(entry.space);
    }
    return rows;
}

// Counts of 2 for "c1", 5 for kUnassigned and 0 for "c2" give two slices: the unassigned one with
// 5, palette index 0 and the outline, then "c1" with 2 and index 1. The total is 7.
WorkloadSlices workloadSlices(const PlantrailMaps &columns, const PlantrailWorkload &counts,
                              const QString &unassignedLabel)
{
    QHash<QString, QString> names;
    // If two columns share an id, the later name replaces the earlier one.
    for (const PlantrailMap &column : columns)
        names.insert(column.trimmedId(), trimmedText(column, "name"));
    struct Entry {
        QString key;
        QString label;
        int count;
    };
    QList<Entry> entries;
    for (const auto &[columnId, count] : counts) {
        if (count <= 0)
            continue;
        const QString key = columnId.trimmed();
        // A column that is not in the list is labelled with its id. One with a blank name yields
        // an empty label here, which the next check replaces with the id.
        QString label = key == QLatin1String(kUnassigned) ? unassignedLabel
                                                          : names.value(key, key);
        if (label.isEmpty())
            label = key;
        entries.append({key, label, count});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.count > b.count; });
    WorkloadSlices result;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        result.total += entry.count;
        // The palette index follows the rank after sorting, not the column, and wraps round: the
        // ninth slice has index 0 again.
        result.slices.append({entry.label, double(entry.count), int(i % 8),
                              entry.key == QLatin1String(kUnassigned)});
    }
    return result;
}

QList<ResourceGroup> resourceGroups(const PlantrailMaps &attachments)
{
    QList<ResourceGroup> groups;
    // Maps a project id to its position in groups. The positions hold only while groups is
    // appended to, so the sort has to wait until the loop is done.
    QHash<QString, qsizetype> indexOf;
    for (const PlantrailMap &attachment : attachments) {
        const QString projectId = trimmedText(attachment, "project_id");
        if (projectId.isEmpty())
            continue;
        const QString name = trimmedText(attachment, "project_name");
        const QString key = trimmedText(attachment, "project_key");
        const QString base = name.isEmpty() ? projectId : name;
        // Name "Atlas" with key "ATL" gives "Atlas (ATL)"; without a name the project id takes its
        // place.
        const QString label = key.isEmpty() ? base : base + QStringLiteral(" (") + key + u')';
        auto it = indexOf.find(projectId);
        if (it == indexOf.end()) {
            it = indexOf.insert(projectId, groups.size());
            groups.append({projectId, label, 0});
        }
        // Looked up afresh for each attachment, because a later append may move the elements and
        // leave an older reference dangling.
        ResourceGroup &group = groups[*it];
        group.label = label;
        ++group.count;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ResourceGroup &a, const ResourceGroup &b) {
        return a.label.toLower() < b.label.toLower();
    });
    return groups;
}

QString filesCountText(int count)
{
    // Just 1 takes the singular, so 0 gives "0 Dateien".
    return QString::number(count) + (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"));
}

QString memberRole(const PlantrailMap &member)
{
    const Json &value = member.value("role");
    const QString role = value.is_null() ? QStringLiteral("viewer")
                                         : mervane_shared::textForm(value).trimmed().toLower();
    return kRoles.contains(role) ? role : QStringLiteral("viewer");
}

QString personName(const PlantrailMap &person)
{
    QStringList parts;
    for (const char *key : {"firstname", "lastname"}) {
        const QString part = person.text(key);
        // Trimming serves the blank test alone: a part made of spaces is left out, so join adds no
        // stray space, but a kept part goes in as written.
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

QString candidateLabel(const PlantrailMap &user)
{
    const QString name = personName(user);
    const QString email = user.text("email");
    if (email.isEmpty())
        return name;
    if (name.isEmpty())
        return email;
    return name + QStringLiteral(" <") + email + u'>';
}

QString companyUserId(const PlantrailMap &user)
{
    // Company users are looked up by "id" and then "user_id", members in memberCandidates the
    // other way round. Both must yield the same user's id for the exclusion there to work.
    return mervane_shared::textForm(user.value("id", "user_id")).trimmed();
}

PlantrailMaps memberCandidates(const PlantrailMaps &companyUsers, const PlantrailMaps &members,
                               const QString &query)
{
    QSet<QString> memberIds;
    for (const PlantrailMap &member : members) {
        const QString id = mervane_shared::textForm(member.value("user_id", "id")).trimmed();
        if (!id.isEmpty())
            memberIds.insert(id);
    }
    const QString needle = query.trimmed().toLower();
    PlantrailMaps candidates;
    for (const PlantrailMap &user : companyUsers) {
        // The limit counts accepted candidates, not users looked at, so matches late in the list
        // are still found while there is room.
        if (candidates.size() >= kMaxCandidates)
            break;
        const QString id = companyUserId(user);
        // A user without an id cannot be compared with the members and is not offered.
        if (id.isEmpty() || memberIds.contains(id))
            continue;
        if (!needle.isEmpty()) {
            const QString first = user.text("firstname").toLower();
            const QString last = user.text("lastname").toLower();
            // Lets a query run across both names: "n be" finds "ann berg". The trim removes the
            // space left over when one name is missing.
            const QString full = (first + u' ' + last).trimmed();
            if (!user.text("email").toLower().contains(needle) && !first.contains(needle) &&
                !last.contains(needle) && !full.contains(needle))
                continue;
        }
        candidates.append(user);
    }
    return candidates;
}

} // namespace palvero::plantrail_screen
