/*
 * Checks the rules that decide what the chat launcher lists and in which order, as plain functions
 * without a window. Small builders make companies and users, and the tests compare whole result
 * lists, so a wrong order, a missing entry and an extra one all fail alike. Time and presence are
 * passed in as callbacks, which keeps the results independent of the clock and of any service.
 */
#include "views/common/chat/chat_launcher_rules.h"

#include <QtTest/QTest>

namespace tst_chat_launcher_rules {

using namespace palvero;
using namespace palvero::chat;
using mervane_shared::Company;
using mervane_shared::User;

namespace {

// The name is optional so that a company without one can be told apart from one with an empty
// name.
Company company(const char *id, std::optional<QString> name)
{
    Company value;
    value.companyId = QString::fromLatin1(id);
    value.companyName = std::move(name);
    return value;
}

User member(const char *id, const char *first, const char *last)
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    return user;
}

// Reduces entries to one text each: the title for a group, the id for a user. Expected lists
// therefore mix the two, as in "recent", "Alt", "on1".
QStringList names(const QList<LauncherEntry> &entries)
{
    QStringList out;
    for (const LauncherEntry &entry : entries)
        out << (entry.isGroup ? entry.title : entry.user.id.value_or(QString()));
    return out;
}

} // namespace

class TestChatLauncherRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The selected company leads and isn't repeated at its own place in the list. The one without
    // a name comes before "Alpha", the blank id is dropped, and of the two companies with id "b"
    // one remains.
    void companiesSelectedFirstThenByName()
    {
        const Company a = company("a", QStringLiteral("A"));
        const QList<Company> list{company("b", QStringLiteral("beta")), a, company(" ", QStringLiteral("blank")),
                                  company("al", QStringLiteral("Alpha")), company("b", QStringLiteral("beta again")),
                                  company("n", std::nullopt)};
        QStringList order;
        for (const Company &c : orderedLauncherCompanies(list, a))
            order << c.companyId.value_or(QString());
        QCOMPARE(order, (QStringList{"a", "n", "al", "b"}));
        QVERIFY(orderedLauncherCompanies({}, std::nullopt).isEmpty());
    }

    // Entries with a time come first, newest on top: "recent" from 1 March, then "Alt" from 1
    // February. Among the members without one, online goes before unknown and unknown before
    // offline, so Uwe Berg precedes Otto Aal despite the names. The unreadable time "kaputt"
    // counts as none, and blank ids drop out.
    void entriesByTimeThenPresenceThenName()
    {
        const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
        const QList<User> members{member("me", "Ich", "Selbst"),   member("off", "Otto", "Aal"),
                                  member("unk", "Uwe", "Berg"),    member("on2", "Zora", "Zander"),
                                  member("on1", "Anna", "Zander"), member("recent", "Rita", "Zeh"),
                                  member(" ", "Leer", "Id")};
        const QList<Json> groups{{{"id", "g-old"}, {"title", "Alt"}, {"updated_at", "2026-02-01T09:00:00"}},
                                 {{"id", "g-none"}, {"title", "Zz Lager"}, {"updated_at", "kaputt"}},
                                 {{"id", " "}, {"title", "no id"}}};
        const auto lastAt = [&](const QString &id) -> std::optional<QDateTime> {
            if (id == QLatin1String("recent"))
                return t0;
            return std::nullopt;
        };
        // Presence follows from the id: "on1" and "on2" are online, "off" is offline, and the
        // others, "recent" among them, are unknown. That "recent" still leads shows that time
        // outranks presence.
        const auto presence = [](const User &user) {
            const QString id = user.id.value_or(QString());
            if (id.startsWith(QLatin1String("on")))
                return PresenceState::online;
            return id == QLatin1String("off") ? PresenceState::offline : PresenceState::unknown;
        };
        // The own id is passed with spaces around it and must still match the member "me", who is
        // left out.
        const QList<LauncherEntry> entries = launcherSectionEntries(members, QStringLiteral(" me "), groups, lastAt, presence);
        QCOMPARE(names(entries), (QStringList{"recent", "Alt", "on1", "on2", "unk", "off", "Zz Lager"}));
    }

    // Covers the edges: 99 is the last count shown exactly, 0 gives no text, a group gets at most
    // two initials, and blank names fall back to fixed texts.
    void pillsAndInitials()
    {
        QCOMPARE(unreadPillText(0), QString());
        QCOMPARE(unreadPillText(99), QStringLiteral("99"));
        QCOMPARE(unreadPillText(100), QStringLiteral("99+"));
        QCOMPARE(userInitials(member("u", " ", "")), QStringLiteral("?"));
        QCOMPARE(userInitials(member("u", "anna", "berg")), QStringLiteral("AB"));
        QCOMPARE(groupInitials(QStringLiteral("x y z")), QStringLiteral("XY"));
        QCOMPARE(groupInitials(QStringLiteral("team")), QStringLiteral("T"));
        QCOMPARE(groupInitials(QStringLiteral("  ")), QStringLiteral("GC"));
        QCOMPARE(groupTitleShown(QStringLiteral("  ")), QStringLiteral("Group chat"));
    }
};

} // namespace tst_chat_launcher_rules

// The rules need no widgets, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_chat_launcher_rules::TestChatLauncherRules)
#include "tst_chat_launcher_rules.moc"
