/*
 * Turns the selected company's members and their presence into a two-level item model. A session
 * or presence change rebuilds the wanted sections from scratch, then edits the held ones row by
 * row until they match, announcing each edit to the views. A language change only announces the
 * rows again, since texts are looked up when a view asks for them. Member indexes store their
 * group instead of a row, and the parent lookup searches the current sections for it.
 */
#include "viewmodels/home/members_presence_model.h"

#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <algorithm>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// refresh() visits just these groups: members in a state missing here would be counted but appear
// in no section.
constexpr DashboardPresenceState kPresenceSectionOrder[] = {
    DashboardPresenceState::online, DashboardPresenceState::away, DashboardPresenceState::dnd,
    DashboardPresenceState::unknown, DashboardPresenceState::offline};

// A member index carries its section's group (plus one) so that it stays right while sections
// come and go in front of it; a section index carries 0.
constexpr quintptr kPresenceSectionId = 0;

quintptr presenceSectionIdOf(DashboardPresenceState group)
{
    // Adding one keeps a group whose enum value is 0 apart from kPresenceSectionId.
    return quintptr(group) + 1;
}

bool memberByName(const User &a, const User &b)
{
    // A missing last name compares as empty and so sorts first; "ADAMS" and "adams" are equal here
    // and fall through to the first name.
    const QString aLast = a.lastname.value_or(QString()).toLower();
    const QString bLast = b.lastname.value_or(QString()).toLower();
    if (aLast != bLast)
        return aLast < bLast;
    return a.firstname.value_or(QString()).toLower() < b.firstname.value_or(QString()).toLower();
}

} // namespace

QString dashboard::joinedName(const User &user)
{
    QStringList parts;
    for (const std::optional<QString> &part : {user.firstname, user.lastname}) {
        const QString text = part.value_or(QString()).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
}

MembersPresenceModel::MembersPresenceModel(SessionState &session,
                                           DashboardPresenceViewModel &presence,
                                           LocalizationScope &l10n, QObject *parent)
    : QAbstractItemModel(parent), _session(session), _presence(presence), _l10n(l10n)
{
    connect(&session, &ChangeNotifier::changed, this, &MembersPresenceModel::refresh);
    connect(&presence, &ChangeNotifier::changed, this, &MembersPresenceModel::refresh);
    connect(&l10n, &ChangeNotifier::changed, this, &MembersPresenceModel::relabel);
    // Fills the model at once instead of waiting for the first change signal.
    refresh();
}

QString MembersPresenceModel::groupName(DashboardPresenceState group)
{
    switch (group) {
    case DashboardPresenceState::online:
        return QStringLiteral("online");
    case DashboardPresenceState::away:
        return QStringLiteral("away");
    case DashboardPresenceState::dnd:
        return QStringLiteral("dnd");
    case DashboardPresenceState::offline:
        return QStringLiteral("offline");
    case DashboardPresenceState::unknown:
        return QStringLiteral("unknown");
    }
    return QString();
}

qsizetype MembersPresenceModel::roleCount(CompanyRole role) const
{
    switch (role) {
    case CompanyRole::owner:
        return _owners;
    case CompanyRole::admin:
        return _admins;
    case CompanyRole::user:
        return _users;
    }
    return 0;
}

bool MembersPresenceModel::isPresenceLoading() const
{
    return _presence.isLoading();
}

void MembersPresenceModel::refresh()
{
    const std::optional<Company> selected = _session.selectedCompany();
    const QString companyId =
        selected ? selected->companyId.value_or(QString()).trimmed() : QString();
    const std::optional<User> &me = _session.user();
    // An empty own id counts as none; otherwise the filter below would remove every member without
    // an id.
    const std::optional<QString> ownId = me && me->id && !me->id->isEmpty() ? me->id : std::nullopt;
    QList<User> members = selected ? selected->member.value_or(QList<User>{}) : QList<User>{};
    if (ownId)
        members.removeIf(
            [&ownId](const User &member) { return member.id.value_or(QString()) == *ownId; });
    // The counts are taken before grouping, so they do not depend on presence.
    _memberCount = members.size();
    const auto count = [&members](CompanyRole role) {
        return std::count_if(members.cbegin(), members.cend(),
                             [role](const User &m) { return m.companyRole == role; });
    };
    _owners = count(CompanyRole::owner);
    _admins = count(CompanyRole::admin);
    _users = count(CompanyRole::user);

    QList<Section> next;
    for (DashboardPresenceState group : kPresenceSectionOrder) {
        QList<User> inGroup;
        for (const User &member : std::as_const(members)) {
            if (_presence.presenceFor(companyId, member.id.value_or(QString())) == group)
                inGroup.append(member);
        }
        if (inGroup.isEmpty())
            continue;
        // Stable, so members with equal names keep the company's order and do not swap rows
        // between refreshes.
        std::stable_sort(inGroup.begin(), inGroup.end(), memberByName);
        Section section{group, {}};
        for (const User &user : std::as_const(inGroup)) {
            const QString joined = dashboard::joinedName(user);
            // Without a first or last name the e-mail serves as the name; without that too, data()
            // supplies the unknown-member text.
            section.members.append(Member{
                user.id.value_or(QString()), !joined.isEmpty() ? std::optional(joined) : user.email,
                user.email.value_or(QString()).trimmed(), user.companyRole});
        }
        next.append(std::move(section));
    }

    // Both lists keep the fixed section order: once the groups that went are removed, the old
    // sections are a subsequence of the new ones.
    for (int row = int(_sections.size()) - 1; row >= 0; --row) {
        // Going from the last row down, a removal shifts only rows already checked.
        const DashboardPresenceState group = _sections[row].group;
        if (std::none_of(next.cbegin(), next.cend(),
                         [group](const Section &s) { return s.group == group; })) {
            beginRemoveRows({}, row, row);
            _sections.removeAt(row);
            endRemoveRows();
        }
    }
    for (int row = 0; row < next.size(); ++row) {
        // Rows before this one already match `next`. Old [online, offline] and new [online, away,
        // offline]: row 0 is updated, away is inserted at row 1, and offline, now at row 2, is
        // updated.
        if (row < _sections.size() && _sections[row].group == next[row].group) {
            updateMembers(row, next[row].members);
            continue;
        }
        beginInsertRows({}, row, row);
        // The section arrives with its members already in it, so they need no insert signals of
        // their own.
        _sections.insert(row, next[row]);
        endInsertRows();
    }
    Q_EMIT refreshed();
}

// Fits the length at the end of the list first, then overwrites what differs. [Ann, Bob, Cid] to
// [Bob, Cid] removes row 2 and rewrites rows 0 and 1. Rows are thus positions, not identities: a
// persistent index stays on its row even when another member moves into it.
void MembersPresenceModel::updateMembers(int sectionRow, const QList<Member> &members)
{
    Section &section = _sections[sectionRow];
    const QModelIndex parent = index(sectionRow, 0);
    const int before = int(section.members.size());
    const int after = int(members.size());
    if (after < before) {
        beginRemoveRows(parent, after, before - 1);
        section.members.resize(after);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(parent, before, after - 1);
        section.members.append(members.mid(before));
        endInsertRows();
    }
    int first = -1;
    int last = -1;
    // Only rows present both before and after are compared; appended ones already hold their new
    // values.
    for (int row = 0; row < std::min(before, after); ++row) {
        if (section.members[row] == members[row])
            continue;
        section.members[row] = members[row];
        if (first < 0)
            first = row;
        last = row;
    }
    // One signal spans the first to the last difference: changes in rows 1 and 4 announce 1 to 4,
    // including the unchanged rows between.
    if (first >= 0)
        Q_EMIT dataChanged(index(first, 0, parent), index(last, 0, parent));
    // The section's own label contains the member count.
    if (before != after)
        Q_EMIT dataChanged(parent, parent, {Qt::DisplayRole});
}

void MembersPresenceModel::relabel()
{
    for (int row = 0; row < _sections.size(); ++row) {
        const QModelIndex section = index(row, 0);
        // A dataChanged range must lie under one parent, so the section and its members are
        // announced separately.
        Q_EMIT dataChanged(section, section);
        if (!_sections[row].members.isEmpty())
            Q_EMIT dataChanged(index(0, 0, section),
                               index(int(_sections[row].members.size()) - 1, 0, section));
    }
    Q_EMIT refreshed();
}

QModelIndex MembersPresenceModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks against rowCount(), which is 0 under a member, so a parent that passes is
    // a section and its row can index _sections.
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kPresenceSectionId);
    return createIndex(row, column, presenceSectionIdOf(_sections[parent.row()].group));
}

QModelIndex MembersPresenceModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kPresenceSectionId)
        return {};
    // The section's row is looked up afresh: after away is inserted before offline, an offline
    // member's older index still finds its parent, one row further down.
    for (int row = 0; row < _sections.size(); ++row) {
        if (presenceSectionIdOf(_sections[row].group) == child.internalId())
            return createIndex(row, 0, kPresenceSectionId);
    }
    return {};
}

int MembersPresenceModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(_sections.size());
    // Members are leaves.
    if (parent.column() != 0 || !isSection(parent))
        return 0;
    return int(_sections[parent.row()].members.size());
}

int MembersPresenceModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Gives null for a section. The rows are not range-checked here, so the index must have passed a
// check such as the one at the top of data().
const MembersPresenceModel::Member *MembersPresenceModel::memberAt(const QModelIndex &index) const
{
    const QModelIndex section = index.parent();
    if (!section.isValid())
        return nullptr;
    return &_sections[section.row()].members[index.row()];
}

QVariant MembersPresenceModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes before their rows are used on the lists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppLocalizations &texts = _l10n.localizations();
    if (isSection(index)) {
        const Section &section = _sections[index.row()];
        if (role == Qt::DisplayRole)
            return texts.dashboardPresenceSection(groupName(section.group), section.members.size());
        if (role == GroupRole)
            return groupName(section.group);
        return {};
    }
    const Member *member = memberAt(index);
    if (!member)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return member->name.value_or(texts.dashboardUnknownMember());
    case GroupRole:
        return groupName(_sections[index.parent().row()].group);
    case MemberIdRole:
        return member->id;
    case EmailRole:
        return member->email;
    case RolePillRole:
        if (member->role == CompanyRole::owner)
            return texts.dashboardRoleOwner();
        if (member->role == CompanyRole::admin)
            return texts.dashboardRoleAdmin();
        // Plain users and members without a role get an empty text, not an invalid value.
        return QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> MembersPresenceModel::roleNames() const
{
    // Starts from the base names so that the standard roles stay available by name.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(GroupRole, "group");
    names.insert(MemberIdRole, "memberId");
    names.insert(EmailRole, "email");
    names.insert(RolePillRole, "rolePill");
    return names;
}

} // namespace palvero
