/*
 * Decides what the launcher panel lists, in which order, and the short texts it shows, without
 * touching a widget. Companies are freed of duplicates and sorted behind the first. Members and
 * groups are turned into LauncherEntry rows with precomputed sort keys, sorted together, and
 * stripped of the keys again. Times for members come from a callback, while those for groups are
 * parsed by launcherTimestamp. The functions depend on their arguments alone and share no changing
 * state.
 */
#include "views/common/chat/chat_launcher_rules.h"

#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_state.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>


#include <algorithm>
#include <vector>

namespace palvero::chat {

namespace {

// Turns an absent value into an empty string, so that one isEmpty check covers both absent and
// blank fields.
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
    // Companies are told apart by trimmed id, and the first one taken wins. As the selected
    // company is offered first, its second appearance in the list is dropped. One without an id is
    // left out, even if it is the selected one.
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
    // Sorting starts behind the first element, which keeps its place whatever its name. The size
    // check also keeps begin() + 1 from stepping past the end of an empty list.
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
    // The sort keys are made once per entry: thousands of entries compared with texts lowered
    // and times converted at each comparison cost more than a frame.
    struct Keyed {
        // The optional time is kept a second time as milliseconds since the epoch, so comparing
        // two entries needs no date conversion. rank, lastName and firstName are filled for
        // members only.
        LauncherEntry entry;
        std::optional<qint64> lastAt;
        int rank = 0;
        QString lastName;
        QString firstName;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(members.size() + groups.size()));
    const QString self = myUserId.trimmed();
    for (const mervane_shared::User &member : members) {
        const QString id = trimmed(member.id);
        if (id.isEmpty() || id == self)
            continue;
        Keyed item;
        item.entry.user = member;
        // Both callbacks may be empty: without dmLastAt no member has a time, and without presence
        // each counts as unknown. dmLastAt is given the trimmed id.
        item.entry.lastAt = dmLastAt ? dmLastAt(id) : std::nullopt;
        if (item.entry.lastAt)
            item.lastAt = item.entry.lastAt->toMSecsSinceEpoch();
        item.rank = presenceRank(presence ? presence(member) : PresenceState::unknown);
        item.lastName = trimmed(member.lastname).toLower();
        item.firstName = trimmed(member.firstname).toLower();
        item.name = sortName(item.entry);
        keyed.push_back(std::move(item));
    }
    for (const Json &group : groups) {
        const QString id = mervane_shared::textForm(mervane_shared::field(group, "id")).trimmed();
        if (id.isEmpty())
            continue;
        Keyed item;
        item.entry.isGroup = true;
        item.entry.conversationId = id;
        item.entry.title = mervane_shared::textForm(mervane_shared::field(group, "title"));
        const QString updated = mervane_shared::textForm(mervane_shared::field(group, "updated_at")).trimmed();
        const QDateTime parsed = launcherTimestamp(updated);
        // A missing or unreadable updated_at gives an invalid time, and the group is then treated
        // as one without a conversation time rather than as a very old one.
        if (parsed.isValid()) {
            item.entry.lastAt = parsed;
            item.lastAt = parsed.toMSecsSinceEpoch();
        }
        item.name = sortName(item.entry);
        keyed.push_back(std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        // Newer times come first, and an entry with a time goes before one without. Presence and
        // names matter only when both times are equal or both are absent, so an offline member
        // with a recent conversation stands above an online one without any.
        if (a.lastAt && b.lastAt && *a.lastAt != *b.lastAt)
            return *a.lastAt > *b.lastAt;
        if (a.lastAt.has_value() != b.lastAt.has_value())
            return a.lastAt.has_value();
        if (!a.entry.isGroup && !b.entry.isGroup) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            if (a.lastName != b.lastName)
                return a.lastName < b.lastName;
            return a.firstName < b.firstName;
        }
        return a.name < b.name;
    });
    QList<LauncherEntry> entries;
    entries.reserve(qsizetype(keyed.size()));
    for (Keyed &item : keyed)
        entries.append(std::move(item.entry));
    return entries;
}

QDateTime launcherTimestamp(const QString &text)
{
    // The backend's own form, "2026-03-02T08:10:00.000Z", read directly: the general parser
    // costs several microseconds a time, and a list holds thousands.
    const auto digits = [&text](qsizetype from, qsizetype count, int &value) {
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        return true;
    };
    const qsizetype size = text.size();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    // The length is tested first because the tests after it index into the text. 20 characters are
    // the form without milliseconds, 24 the one with a dot and three digits before the Z.
    const bool plain = (size == 20 || size == 24) && text.at(size - 1) == u'Z' && text.at(4) == u'-'
                       && text.at(7) == u'-' && text.at(10) == u'T' && text.at(13) == u':' && text.at(16) == u':'
                       && digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && digits(11, 2, hour)
                       && digits(14, 2, minute) && digits(17, 2, second)
                       && (size == 20 || (text.at(19) == u'.' && digits(20, 3, millis)));
    if (plain) {
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, millis);
        // Digits in the right places can still be no date, such as month 13. Those, and texts in
        // another form, go on to the general parser below, which returns an invalid time if it
        // can't read them either.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString unreadPillText(int count)
{
    // Negative counts are treated like zero.
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString userInitials(const mervane_shared::User &user)
{
    const QString first = trimmed(user.firstname);
    const QString last = trimmed(user.lastname);
    // left(1) of an empty name is empty, so a user with only one of the two names gets a single
    // letter.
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
    // A blank title is replaced before the split and so yields "GC", from "Group chat". Only the
    // first two words count: "Sales team north" gives "ST".
    const QStringList pieces = groupTitleShown(title).split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("G");
    QString initials = pieces.at(0).left(1);
    if (pieces.size() >= 2)
        initials += pieces.at(1).left(1);
    initials = initials.toUpper();
    // Upper-casing can lengthen a text: "ß" becomes "SS", so "ß b" would give three letters
    // without this cut.
    return initials.size() > 2 ? initials.left(2) : initials;
}

} // namespace palvero::chat
