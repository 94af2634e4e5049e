#include "views/common/chat/chat_launcher_rules.h"

#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_state.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace palvero::chat {

namespace {

QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

int presenceRank(PresenceState state)
{
    switch (state) {
    case PresenceState::online: return 0;
    case PresenceState::unknown: return 1;
    case PresenceState::offline: break;
    }
    return 2;
}

QString sortName(const LauncherEntry &entry)
{
    return entry.isGroup ? entry.title.toLower() : GlobalChatLauncherViewModel::displayName(entry.user).toLower();
}

} // namespace

QList<mervane_shared::Company> orderedLauncherCompanies(const QList<mervane_shared::Company> &companies,
                                                        const std::optional<mervane_shared::Company> &selected)
{
    QList<mervane_shared::Company> ordered;
    QSet<QString> taken;
    const auto take = [&](const mervane_shared::Company &company) {
        const QString id = trimmed(company.companyId);
        if (id.isEmpty() || taken.contains(id))
            return;
        taken.insert(id);
        ordered.append(company);
    };
    if (selected)
        take(*selected);
    for (const mervane_shared::Company &company : companies)
        take(company);
    if (ordered.size() >= 2)
        std::stable_sort(ordered.begin() + 1, ordered.end(), [](const auto &a, const auto &b) {
            return a.companyName.value_or(QString()).toLower() < b.companyName.value_or(QString()).toLower();
        });
    return ordered;
}

QList<LauncherEntry> launcherSectionEntries(const QList<mervane_shared::User> &members, const QString &myUserId,
                                            const QList<Json> &groups,
                                            const std::function<std::optional<QDateTime>(const QString &userId)> &dmLastAt,
                                            const std::function<PresenceState(const mervane_shared::User &)> &presence)
{
    QList<LauncherEntry> entries;
    QHash<QString, int> ranks;
    const QString self = myUserId.trimmed();
    for (const mervane_shared::User &member : members) {
        const QString id = trimmed(member.id);
        if (id.isEmpty() || id == self)
            continue;
        LauncherEntry entry;
        entry.user = member;
        entry.lastAt = dmLastAt ? dmLastAt(id) : std::nullopt;
        ranks.insert(id, presenceRank(presence ? presence(member) : PresenceState::unknown));
        entries.append(entry);
    }
    for (const Json &group : groups) {
        const QString id = mervane_shared::textForm(mervane_shared::field(group, "id")).trimmed();
        if (id.isEmpty())
            continue;
        LauncherEntry entry;
        entry.isGroup = true;
        entry.conversationId = id;
        entry.title = mervane_shared::textForm(mervane_shared::field(group, "title"));
        const QString updated = mervane_shared::textForm(mervane_shared::field(group, "updated_at")).trimmed();
        const QDateTime parsed = QDateTime::fromString(updated, Qt::ISODateWithMs);
        if (parsed.isValid())
            entry.lastAt = parsed;
        entries.append(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [&ranks](const LauncherEntry &a, const LauncherEntry &b) {
        if (a.lastAt && b.lastAt && *a.lastAt != *b.lastAt)
            return *a.lastAt > *b.lastAt;
        if (a.lastAt.has_value() != b.lastAt.has_value())
            return a.lastAt.has_value();
        if (!a.isGroup && !b.isGroup) {
            const int rankA = ranks.value(trimmed(a.user.id));
            const int rankB = ranks.value(trimmed(b.user.id));
            if (rankA != rankB)
                return rankA < rankB;
            const QString lastA = trimmed(a.user.lastname).toLower();
            const QString lastB = trimmed(b.user.lastname).toLower();
            if (lastA != lastB)
                return lastA < lastB;
            return trimmed(a.user.firstname).toLower() < trimmed(b.user.firstname).toLower();
        }
        return sortName(a) < sortName(b);
    });
    return entries;
}

QString unreadPillText(int count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString userInitials(const mervane_shared::User &user)
{
    const QString first = trimmed(user.firstname);
    const QString last = trimmed(user.lastname);
    const QString initials = (first.left(1) + last.left(1)).toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

QString groupTitleShown(const QString &title)
{
    const QString t = title.trimmed();
    return t.isEmpty() ? QStringLiteral("Group chat") : t;
}

QString groupInitials(const QString &title)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList pieces = groupTitleShown(title).split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("G");
    QString initials = pieces.at(0).left(1);
    if (pieces.size() >= 2)
        initials += pieces.at(1).left(1);
    initials = initials.toUpper();
    return initials.size() > 2 ? initials.left(2) : initials;
}

} // namespace palvero::chat
