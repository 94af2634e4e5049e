/*
 * Checks that SessionState notifies on each setter call, even when the value stays the same, and
 * that the selected company is looked up by id in the current list. The first test counts
 * notifications over repeated calls and a logout. The second compares the lookup's result for
 * present, absent and duplicate ids.
 */
#include "global/session_state.h"

#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::User;

namespace {

// With std::nullopt the company has no id at all.
Company company(std::optional<QString> id, const QString &name)
{
    Company c;
    c.companyId = std::move(id);
    c.companyName = name;
    return c;
}

} // namespace

class TestSessionState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySetterNotifiesEvenWithoutChange()
    {
        SessionState state;
        QSignalSpy spy(&state, &ChangeNotifier::changed);
        const QList<Company> companies{company(QStringLiteral("c1"), QStringLiteral("A"))};
        User user;
        user.id = QStringLiteral("u1");

        for (int round = 0; round < 2; ++round) {
            state.setCompanies(companies);
            state.setUser(user);
            state.setSelectedCompany(companies.first());
        }
        // Two rounds of three setters with equal values make 6; the four calls below, one of them
        // a repetition, bring the count to 10.
        QCOMPARE(spy.count(), 6);
        QCOMPARE(state.selectedCompanyId(), std::optional<QString>(QStringLiteral("c1")));

        // Logout: all three to none, each still a notification.
        state.setCompanies(std::nullopt);
        state.setUser(std::nullopt);
        state.setSelectedCompany(std::nullopt);
        state.setSelectedCompany(std::nullopt);
        QCOMPARE(spy.count(), 10);
        QVERIFY(!state.user() && !state.companies() && !state.selectedCompanyId());
    }

    void selectedCompany_data()
    {
        QTest::addColumn<std::optional<QString>>("selectedId");
        QTest::addColumn<bool>("withCompanies");
        QTest::addColumn<QString>("expectedName"); // empty: none

        QTest::newRow("nothing selected") << std::optional<QString>() << true << QString();
        // The optional holds an id that is empty, unlike the row above, where it holds none.
        QTest::newRow("empty id") << std::optional<QString>(QString()) << true << QString();
        QTest::newRow("no companies") << std::optional<QString>(QStringLiteral("c2")) << false << QString();
        QTest::newRow("no match") << std::optional<QString>(QStringLiteral("c9")) << true << QString();
        QTest::newRow("match") << std::optional<QString>(QStringLiteral("c2")) << true << QStringLiteral("B");
        // "c1" is in the list twice, as "A" and later as "A2"; the earlier entry wins.
        QTest::newRow("first of duplicates") << std::optional<QString>(QStringLiteral("c1")) << true
                                             << QStringLiteral("A");
    }
    void selectedCompany()
    {
        QFETCH(std::optional<QString>, selectedId);
        QFETCH(bool, withCompanies);
        QFETCH(QString, expectedName);

        SessionState state;
        // No row expects this name, so a result taken from the selection and not from the list is
        // noticed.
        state.setSelectedCompany(company(selectedId, QStringLiteral("selection")));
        // Otherwise the list stays unset, not merely empty. Its first entry has no id, so "nothing
        // selected" would find it if two absent ids counted as equal.
        if (withCompanies)
            state.setCompanies(QList<Company>{company(std::nullopt, QStringLiteral("no id")),
                                              company(QStringLiteral("c1"), QStringLiteral("A")),
                                              company(QStringLiteral("c2"), QStringLiteral("B")),
                                              company(QStringLiteral("c1"), QStringLiteral("A2"))});
        const auto selected = state.selectedCompany();
        QCOMPARE(selected.has_value(), !expectedName.isEmpty());
        if (selected)
            QCOMPARE(selected->companyName, std::optional<QString>(expectedName));
    }
};

QTEST_MAIN(TestSessionState)
#include "tst_session_state.moc"
