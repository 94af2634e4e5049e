/*
 * Checks the rules that turn permission keys, company roles and stored preferences into what a
 * user may see in the accounting module. No backend is involved: the cases call plain functions,
 * or fill a bare SessionState through signIn. They go from splitting a key into domain and action,
 * through the permission helpers for the different roles, to the navigation items with their keys,
 * hidden lists and presets. Many are data-driven, with the _data function giving the rows that the
 * function of the same name runs through.
 */
#include "mervane_shared/models/user_preferences.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "viewmodels/accounting/accounting_nav.h"

#include <QtTest/QtTest>

namespace tst_accounting_permissions {

using namespace palvero;
using mervane_shared::CompanyRole;
using mervane_shared::UserPreferences;

using Perms = QMap<QString, bool>;

class TstAccountingPermissions final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A key needs the accounting prefix and at least three parts; its domain is the second part.
    // When that part is "grant", the domain moves to the third and four parts are needed. The
    // action is the last part, so accounting.invoices.export.csv gives invoices and csv.
    void keysSplitIntoDomainAndAction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("domain"); // empty: none
        QTest::addColumn<QString>("lastAction");
        QTest::newRow("two parts") << "accounting.invoices" << "" << "";
        QTest::newRow("grant of three parts") << "accounting.grant.invoices" << "" << "";
        QTest::newRow("grant of four parts") << "accounting.grant.invoices.read" << "invoices" << "read";
        QTest::newRow("four plain parts") << "accounting.invoices.export.csv" << "invoices" << "csv";
        QTest::newRow("other module") << "timetracking.invoices.read" << "" << "";
        QTest::newRow("plain") << "accounting.offers.convert_to_invoice" << "offers" << "convert_to_invoice";
    }
    void keysSplitIntoDomainAndAction()
    {
        QFETCH(QString, key);
        QFETCH(QString, domain);
        QFETCH(QString, lastAction);
        QCOMPARE(accounting_keys::domainOf(key).value_or(QString()), domain);
        // For a key without a domain this asks for the empty domain, and the answer must still be
        // no actions.
        const QStringList actions = accounting_keys::actionsForDomain({key}, domain);
        QCOMPARE(actions, lastAction.isEmpty() ? QStringList{} : QStringList{lastAction});
    }

    void actionsComeInDisplayOrderAndDomainsSorted()
    {
        // The read action of offers occurs both plain and as a grant and is listed once. The
        // domain customers appears solely in a grant key and still counts.
        const QStringList keys = {QStringLiteral("accounting.offers.zzz"), QStringLiteral("accounting.offers.convert_to_invoice"),
                                  QStringLiteral("accounting.offers.approve"), QStringLiteral("accounting.grant.offers.read"),
                                  QStringLiteral("accounting.offers.read"), QStringLiteral("accounting.Zeta.read"),
                                  QStringLiteral("accounting.grant.customers.write")};
        // The known actions have a set order, not an alphabetical one, which would put approve
        // first; zzz follows at the end though it was first in the input.
        QCOMPARE(accounting_keys::actionsForDomain(keys, QStringLiteral("offers")),
                 (QStringList{"read", "convert_to_invoice", "approve", "zzz"}));
        // By code point: an upper-case domain sorts before the lower-case ones.
        QCOMPARE(accounting_keys::domains(keys), (QStringList{"Zeta", "customers", "offers"}));
    }

    // The helpers per role: owners and admins hold everything, everyone else his true keys.
    void helpersAnswerPerRole_data()
    {
        QTest::addColumn<std::optional<CompanyRole>>("role");
        QTest::addColumn<bool>("listForm");
        QTest::addColumn<Perms>("stored");
        QTest::addColumn<bool>("invoicesRead");
        QTest::addColumn<bool>("adminPage");
        const Perms none;
        const Perms readOnly{{"accounting.invoices.read", true}};
        const Perms grant{{"accounting.grant.invoices.read", true}};
        // Keys that are present but false give nothing, neither the permission nor the admin page.
        const Perms grantOff{{"accounting.grant.invoices.read", false}, {"accounting.invoices.read", false}};
        QTest::newRow("owner, empty map") << std::optional(CompanyRole::owner) << false << none << true << true;
        QTest::newRow("admin, empty map") << std::optional(CompanyRole::admin) << false << none << true << true;
        QTest::newRow("user with read") << std::optional(CompanyRole::user) << false << readOnly << true << false;
        // Being allowed to grant a permission opens the admin page but does not include the
        // permission itself.
        QTest::newRow("user with grant") << std::optional(CompanyRole::user) << false << grant << false << true;
        QTest::newRow("user, grant false") << std::optional(CompanyRole::user) << false << grantOff << false << false;
        // A company without a role is treated like the plain user role: the stored keys decide.
        QTest::newRow("no role, read") << std::optional<CompanyRole>() << false << readOnly << true << false;
        QTest::newRow("list form counts as empty") << std::optional(CompanyRole::user) << true << readOnly << false << false;
    }
    void helpersAnswerPerRole()
    {
        QFETCH(std::optional<CompanyRole>, role);
        QFETCH(bool, listForm);
        QFETCH(Perms, stored);
        QFETCH(bool, invoicesRead);
        QFETCH(bool, adminPage);
        SessionState session;
        mervane_shared::User user = test::accountingUser(QStringLiteral("u1"), stored);
        // Swaps the map for an empty list, the other form in which permissions can be stored. The
        // row's invoices.read is lost with the map, so the helpers must answer as for a user
        // without keys.
        if (listForm) {
            user.plugins->first().permissionMap.reset();
            user.plugins->first().permissionList = QList<mervane_shared::PluginPermission>{};
        }
        test::signIn(session, user, {test::company("c1", "Alpha", false, role)});
        const QString key = QStringLiteral("accounting.invoices.read");
        QCOMPARE(hasAccountingPermission(session, key), invoicesRead);
        const PermissionMap perms = currentUserAccountingPermissions(session);
        // The same question asked of the session and of a map taken from it must agree. For an
        // owner the map is empty, so this variant still needs the session to know the role.
        QCOMPARE(hasAccountingPermissionFromPerms(session, perms, key), invoicesRead);
        QCOMPARE(canSeeAccountingPermissionsAdminPage(session, perms), adminPage);
        QCOMPARE(isAccountingNavItemAllowed(AccountingNavItem::invoices, session, perms), invoicesRead);
        // Allowed in every row, even for a user without any key, whereas the invoices item follows
        // accounting.invoices.read.
        QVERIFY(isAccountingNavItemAllowed(AccountingNavItem::customers, session, perms));
    }

    // With nobody signed in the helpers answer false or empty, so callers need no check of their
    // own. The last line passes a map with a grant key set to false, which does not open the admin
    // page either.
    void helpersNeverFailWithoutSession()
    {
        SessionState session;
        QVERIFY(!isAdminOrOwner(session));
        QVERIFY(currentUserAccountingPermissions(session).isEmpty());
        QVERIFY(!hasAccountingPermission(session, QStringLiteral("accounting.invoices.read")));
        QVERIFY(!canSeeAccountingPermissionsAdminPage(session, {{QStringLiteral("accounting.grant.x.read"), false}}));
    }

    // The return value says whether the user was changed: an equal map gives false, a different
    // one replaces the stored map and gives true.
    void mirrorReplacesOnlyADifferentMap()
    {
        mervane_shared::User user = test::accountingUser(QStringLiteral("u1"), Perms{{"accounting.invoices.read", true}});
        QVERIFY(!mirrorAccountingPermissions(user, {{QStringLiteral("accounting.invoices.read"), true}}));
        QVERIFY(mirrorAccountingPermissions(user, {{QStringLiteral("accounting.invoices.read"), true},
                                                   {QStringLiteral("accounting.offers.read"), false}}));
        // Both entries are stored, including the one that is false.
        QCOMPARE(storedAccountingPermissions(user).size(), 2);
        // This user has no plugin entries; the mirror reports no change and does not create one.
        mervane_shared::User without = test::person(QStringLiteral("u2"), QString(), QString());
        QVERIFY(!mirrorAccountingPermissions(without, {{QStringLiteral("accounting.invoices.read"), true}}));
        QVERIFY(!without.plugins);
    }

    // Stored preferences refer to items by these keys, so a changed spelling would make a saved
    // hidden item unknown, and unknown keys are ignored.
    void navKeysAreSpelledExactly()
    {
        const QList<AccountingNavItem> items = allAccountingNavItems();
        QCOMPARE(items.size(), 61);
        QCOMPARE(accountingNavKey(items.first()), QStringLiteral("dashboard"));
        QCOMPARE(accountingNavKey(AccountingNavItem::sepaPaymentsBatches), QStringLiteral("sepaPaymentsBatches"));
        QCOMPARE(accountingNavKey(items.last()), QStringLiteral("permissions"));
        // The way from item to key and back must return the same item, which also rules out two
        // items sharing a key.
        for (AccountingNavItem item : items)
            QCOMPARE(accountingNavItemFromKey(accountingNavKey(item)), std::optional(item));
        // The sections together hold 60 of the 61 items, so an item added to the enumeration
        // without a section breaks this count.
        int listed = 0;
        for (const AccountingSection &section : allAccountingSections())
            listed += int(section.items.size());
        QCOMPARE(listed, 60); // all but permissions
    }

    void hiddenItemsAreReadFromEitherForm_data()
    {
        QTest::addColumn<QString>("prefs");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("sorted list") << R"({"accounting":{"sidebar_hidden_items":["cashAccounts","units"]}})"
                                     << QStringList{"cashAccounts", "units"};
        // Entries that are not strings, here null and 7, are skipped just like unknown names, and
        // the valid one beside them still counts.
        QTest::newRow("unknown keys ignored") << R"({"accounting":{"sidebar_hidden_items":["nope","units",null,7]}})"
                                              << QStringList{"units"};
        // In the map form the value decides: taxCodes is true and hidden, units is false and stays
        // visible.
        QTest::newRow("map form") << R"({"accounting":{"sidebar_hidden_items":{"taxCodes":true,"units":false}}})"
                                  << QStringList{"taxCodes"};
        // From here on the shape is wrong at some level, which means nothing is hidden and is not
        // an error.
        QTest::newRow("neither list nor map") << R"({"accounting":{"sidebar_hidden_items":"units"}})" << QStringList{};
        QTest::newRow("accounting no map") << R"({"accounting":[1]})" << QStringList{};
        QTest::newRow("no accounting") << R"({"other":{}})" << QStringList{};
    }
    void hiddenItemsAreReadFromEitherForm()
    {
        QFETCH(QString, prefs);
        QFETCH(QStringList, hidden);
        const std::optional<UserPreferences> preferences =
            UserPreferences(QStringLiteral("u1"), Json::parse(prefs.toStdString()));
        // Sorting gives the hidden items a fixed order, so they can be compared with the row's
        // list.
        QCOMPARE(sortedAccountingNavKeys(hiddenItemsFromPreferences(preferences)), hidden);
        QVERIFY(hiddenItemsFromPreferences(std::nullopt).isEmpty());
    }

    // Of the 61 items the simple preset hides 48 and leaves 13 visible; the loop below names
    // eleven of those. The expert preset hides nothing.
    void simplePresetHidesFortyEightSortedByCodePoint()
    {
        const QStringList keys = sortedAccountingNavKeys(hiddenPresetForMode(AccountingOnboardingMode::simple));
        QCOMPARE(keys.size(), 48);
        QVERIFY(keys.contains(QStringLiteral("permissions")));
        for (const char *visible : {"dashboard", "invoices", "stornos", "customers", "supplierInvoices", "suppliers",
                                    "expenses", "bankTransactions", "vatReturns", "profitLoss", "agedPayables"})
            QVERIFY2(!keys.contains(QString::fromLatin1(visible)), visible);
        QStringList sorted = keys;
        // QString::compare is case-sensitive and ignores the locale, so a capital sorts before a
        // small letter: supplierInvoices would come before suppliers.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
        QCOMPARE(keys, sorted);
        QVERIFY(hiddenPresetForMode(AccountingOnboardingMode::expert).isEmpty());
    }
};

} // namespace tst_accounting_permissions

// Runs with a QCoreApplication and no GUI, which is enough because the cases touch no widgets or
// windows.
QTEST_GUILESS_MAIN(tst_accounting_permissions::TstAccountingPermissions)
#include "tst_accounting_permissions.moc"
