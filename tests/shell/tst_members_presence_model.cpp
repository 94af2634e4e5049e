/*
 * Drives MembersPresenceModel through a session, a presence view model and a localization scope,
 * and compares the whole tree as text. A test builds the model on the fixture from init(), then
 * changes the session, sends presence events through the engine's dispatcher or switches the
 * locale, and reads the sections again with shown(). The comparisons follow directly on the
 * changes, so the model has to be up to date when the changing call returns. The model is a local
 * of the test and is therefore destroyed before cleanup() releases the objects it was built from.
 */
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "viewmodels/home/members_presence_model.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"
#include "tests/shell/shell_test_engine.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// Unset and blank stay distinct: std::nullopt leaves a field without a value, while "" or "  "
// stores a blank text. The fixture needs both kinds.
User person(const QString &id, std::optional<QString> first, std::optional<QString> last,
            std::optional<QString> email = {}, std::optional<CompanyRole> role = {})
{
    User value;
    value.id = id;
    value.firstname = std::move(first);
    value.lastname = std::move(last);
    value.email = std::move(email);
    value.companyRole = role;
    return value;
}

/// The model as text: one line per section, "<title>: <name>[<pill>], ...".
QStringList shown(const QAbstractItemModel &model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex section = model.index(row, 0);
        QStringList names;
        for (int child = 0; child < model.rowCount(section); ++child) {
            const QModelIndex member = model.index(child, 0, section);
            const QString pill = member.data(MembersPresenceModel::RolePillRole).toString();
            // The brackets appear only when the pill has text: "Zoe Berg[Owner]", but plain "bert
            // adler", whose role is user.
            names << member.data().toString() +
                         (pill.isEmpty() ? QString() : QLatin1Char('[') + pill + QLatin1Char(']'));
        }
        lines << section.data().toString() + QStringLiteral(": ") +
                     names.join(QStringLiteral(", "));
    }
    return lines;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, so presence and company changes
// of one test don't reach the next.
class TstMembersPresenceModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The engine comes first, because its context supplies the event dispatcher and the
        // presence cache used below.
        _engine = std::make_unique<test::ShellTestEngine>();
        // A fresh, empty snapshot: the presence comes from the events alone.
        DashboardPresenceCache &cache = DashboardPresenceCache::of(*_engine->context);
        cache.store({});
        _session = std::make_unique<SessionState>();
        // The notifier must exist before the scope built on it. A test switches the language later
        // by setting a new value here.
        _locale = std::make_unique<ValueNotifier<QLocale>>(QLocale(QStringLiteral("de")));
        _l10n = std::make_unique<LocalizationScope>(*_locale);
        _presence = std::make_unique<DashboardPresenceViewModel>(_engine->context->events(), cache);
        // Shares the id "me" with the first company member, so the six members below leave five
        // others to show.
        _session->setUser(person("me", "Ada", "Lovelace"));
        Company company;
        company.companyId = QStringLiteral(" c1 ");
        // The members cover the name cases: m2 has a blank first name and shows as "Adler". m3 and
        // m4 have no names and differ only in an empty against an unset email; the tests expect
        // one empty name and one "Unknown" from the two.
        company.member = QList<User>{
            person("me", "Ada", "Lovelace", {}, CompanyRole::owner),
            person("m1", "Zoe", "Berg", QStringLiteral(" zoe@x.example "), CompanyRole::owner),
            person("m2", "  ", "Adler", {}, CompanyRole::admin),
            person("m3", {}, {}, QStringLiteral("")),
            person("m4", {}, {}),
            person("m5", "bert", "adler", {}, CompanyRole::user)};
        _session->setCompanies(QList{company});
        _session->setSelectedCompany(company);
    }
    void cleanup()
    {
        // Runs against the order of init(), so that what was built on another object goes before
        // that object.
        _presence.reset();
        _l10n.reset();
        _locale.reset();
        _session.reset();
        _engine.reset();
    }

    // The expected order ignores case: "bert adler" stands between "Adler" and "Zoe Berg", where a
    // plain character compare would put the lower-case name last.
    void groupsSortsAndCountsTheOtherMembers()
    {
        MembersPresenceModel model(*_session, *_presence, *_l10n);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before the presence is known, everybody is unknown; the signed-in user is left out.
        QCOMPARE(shown(model),
                 QStringList{"Unknown (5): , Unknown, Adler[Admin], bert adler, Zoe Berg[Owner]"});
        QCOMPARE(model.memberCount(), 5);
        // Two members are owners, but "me" is left out of the role counts too.
        QCOMPARE(model.roleCount(CompanyRole::owner), 1);
        QCOMPARE(model.roleCount(CompanyRole::admin), 1);
        QCOMPARE(model.roleCount(CompanyRole::user), 1);
        // This test doesn't call init() on the presence view model, so the presence still counts
        // as loading.
        QVERIFY(model.isPresenceLoading());
        // Row 4 is the last of the five sorted names in the only section.
        const QModelIndex zoe = model.index(4, 0, model.index(0, 0));
        // The fixture stores the address with blanks around it; the role returns it trimmed.
        QCOMPARE(zoe.data(MembersPresenceModel::EmailRole).toString(),
                 QStringLiteral("zoe@x.example"));
        QCOMPARE(zoe.data(MembersPresenceModel::MemberIdRole).toString(), QStringLiteral("m1"));
        QCOMPARE(zoe.data(MembersPresenceModel::GroupRole).toString(), QStringLiteral("unknown"));
    }

    // One model lives through every change, and the reset spy must stay at 0: the changes have to
    // arrive as row and data signals, not as a rebuilt model.
    void followsPresenceSessionAndLanguageInPlace()
    {
        MembersPresenceModel model(*_session, *_presence, *_l10n);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy refreshed(&model, &MembersPresenceModel::refreshed);
        _presence->init();
        // m3 and m4 get no event. After init() such members count as offline, hence "Offline (2)".
        update("m1", true, "online");
        update("m2", true, "dnd");
        update("m5", true, "away");
        QCOMPARE(shown(model),
                 (QStringList{"Online (1): Zoe Berg[Owner]", "Away (1): bert adler",
                              "Do not disturb (1): Adler[Admin]", "Offline (2): , Unknown"}));
        // The online flag outweighs the status: m2 sends "online" with the flag false and moves to
        // the offline section. Sections left without members disappear.
        update("m2", false, "online");
        update("m1", true, "away");
        QCOMPARE(shown(model), (QStringList{"Away (2): bert adler, Zoe Berg[Owner]",
                                            "Offline (3): , Unknown, Adler[Admin]"}));

        // This is a copy, so removing m5 reaches the session only through setCompanies(). The
        // selection isn't set again, yet the model must follow the new list.
        std::optional<Company> company = _session->selectedCompany();
        company->member->removeIf(
            [](const User &user) { return user.id.value_or(QString()) == QLatin1String("m5"); });
        _session->setCompanies(QList{*company});
        QCOMPARE(shown(model), (QStringList{"Away (1): Zoe Berg[Owner]",
                                            "Offline (3): , Unknown, Adler[Admin]"}));
        QCOMPARE(model.memberCount(), 4);

        // Created only here, so that data changes from the steps above don't count.
        QSignalSpy relabelled(&model, &QAbstractItemModel::dataChanged);
        _locale->setValue(QLocale(QStringLiteral("en")));
        // Two sections are shown at this point, and at least as many signals are asked for; more
        // are allowed.
        QVERIFY(relabelled.size() >= 2);

        // Without a selected company the model empties itself, still without a reset.
        _session->setSelectedCompany(std::nullopt);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.memberCount(), 0);
        QCOMPARE(resets.size(), 0);
        QVERIFY(refreshed.size() > 0);
    }

private:
    // Takes the same dispatcher the presence view model was built with, so the event passes
    // through the view model before it shows in the model.
    void update(const char *id, bool online, const char *status)
    {
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "chat.presence.update"},
                 {"payload", {{"user_id", id}, {"online", online}, {"ui_status", status}}}});
    }

    // Declared in the order init() fills them; members are destroyed in reverse, which matches
    // cleanup().
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<SessionState> _session;
    std::unique_ptr<ValueNotifier<QLocale>> _locale;
    std::unique_ptr<LocalizationScope> _l10n;
    std::unique_ptr<DashboardPresenceViewModel> _presence;
};

// This main creates a QCoreApplication only, so nothing in this test may make a widget.
QTEST_GUILESS_MAIN(TstMembersPresenceModel)
#include "tst_members_presence_model.moc"
