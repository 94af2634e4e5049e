/*
 * Checks how companies, users, plugins, departments and locations are read from JSON and written
 * back, and where reading is refused. Most tables pair an input with the exact text expected after
 * one read and write, or with FAIL when no record may result. Strict and lenient fields sit side
 * by side: a wrong kind in a strict one fails the record, and a failing list element can fail the
 * company around it, while lenient ones fall back to a default or to none. Role parsing, flags and
 * values of the wrong kind have their own tests.
 */
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/plugin.h"
#include "mervane_shared/models/user.h"
#include "mervane_shared/models/user_plugin_config.h"
#include "mervane_shared/models/user_preferences.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_organisation_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// Has to run before the first newRow of a table, and the order of the columns is the order in
// which the rows stream their values.
void addReadWriteColumns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
}

} // namespace

class TestOrganisationRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void companyRole_data()
    {
        // An invalid QVariant stands for no text at all, which the empty row could not express.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("blanks and capitals") << QVariant(QStringLiteral(" Admin ")) << int(CompanyRole::admin);
        QTest::newRow("owner") << QVariant(QStringLiteral("OWNER")) << int(CompanyRole::owner);
        QTest::newRow("user") << QVariant(QStringLiteral("user")) << int(CompanyRole::user);
        // The form textForm writes is not accepted back; the reader does not cut off the part
        // before the dot.
        QTest::newRow("dotted is not cut") << QVariant(QStringLiteral("CompanyRole.admin")) << -1;
        QTest::newRow("unknown") << QVariant(QStringLiteral("manager")) << -1;
        QTest::newRow("empty") << QVariant(QString()) << -1;
        QTest::newRow("none") << QVariant() << -1;
    }
    void companyRole()
    {
        QFETCH(QVariant, text);
        QFETCH(int, expected);
        // Missing text goes in as nullopt. The result is optional too and is flattened to an int
        // with -1 for none, so one column covers both outcomes.
        const auto role = companyRoleFromString(text.isValid() ? std::optional(text.toString())
                                                               : std::nullopt);
        QCOMPARE(role ? int(*role) : -1, expected);
    }

    void companyRoleTexts()
    {
        QCOMPARE(valueName(CompanyRole::admin), QStringLiteral("admin"));
        QCOMPARE(textForm(CompanyRole::owner), QStringLiteral("CompanyRole.owner"));
        QCOMPARE(textForm(CompanyRole::user), QStringLiteral("CompanyRole.user"));
    }

    void company_data()
    {
        addReadWriteColumns();
        // The output order is fixed and does not follow the input: member comes first in the input
        // but last in the output, after the role and the plugins. The role is trimmed and written
        // in lower case.
        QTest::newRow("full record, modules written before members")
            << QByteArray(R"({"company_id":"c1","company_name":"Acme","is_default":true,"company_address":"Main St 1\nBerlin","company_email":"a@b.de","company_phone":"+49","tax_id":"T1","vat_id":"DE1","country_id":49,"member":[{"id":"u1","email":"e@x","firstname":"Ann","lastname":"Lee","company_role":"owner"}],"company_role":" Admin ","plugins":[{"id":"p1","name":"Time","permissions":{"a":true}}]})")
            << QByteArray(R"({"company_id":"c1","company_name":"Acme","is_default":true,"company_address":"Main St 1\nBerlin","company_email":"a@b.de","company_phone":"+49","tax_id":"T1","vat_id":"DE1","country_id":49,"company_role":"admin","plugins":[{"id":"p1","name":"Time","permissions":{"a":true}}],"member":[{"id":"u1","email":"e@x","firstname":"Ann","lastname":"Lee","company_role":"owner"}]})");
        // Three rows separate the states of this flag. An absent key stays absent, while null and
        // the text "true" are both present without being a JSON true and give false.
        QTest::newRow("is_default absent stays none")
            << QByteArray(R"({"company_id":"c1"})") << QByteArray(R"({"company_id":"c1"})");
        QTest::newRow("is_default null is false")
            << QByteArray(R"({"company_id":"c1","is_default":null})")
            << QByteArray(R"({"company_id":"c1","is_default":false})");
        QTest::newRow("is_default text true is false")
            << QByteArray(R"({"company_id":"c1","is_default":"true"})")
            << QByteArray(R"({"company_id":"c1","is_default":false})");
        // An empty list and a null list are both left out when writing, so the two cannot be told
        // apart afterwards.
        QTest::newRow("empty lists and null member not written")
            << QByteArray(R"({"company_id":"c1","member":[],"plugins":null})")
            << QByteArray(R"({"company_id":"c1"})");
        // A role text that is not recognised is dropped and the company survives. A role of
        // another JSON kind, such as the number 1 further down, fails it.
        QTest::newRow("dotted role gives none")
            << QByteArray(R"({"company_role":"CompanyRole.admin"})") << QByteArray("{}");
        QTest::newRow("unknown role gives none")
            << QByteArray(R"({"company_role":"manager"})") << QByteArray("{}");
        QTest::newRow("member list as text fails")
            << QByteArray(R"({"company_id":"c1","member":"[]"})") << QByteArray("FAIL");
        // One bad element fails the whole list, and with it the company; the valid first member is
        // not kept.
        QTest::newRow("member that is no object fails")
            << QByteArray(R"({"member":[{"id":"u1"},7]})") << QByteArray("FAIL");
        QTest::newRow("member of wrong kind fails the company")
            << QByteArray(R"({"member":[{"id":5}]})") << QByteArray("FAIL");
        // The plugin's own rule that an id is required reaches up to the company that contains it.
        QTest::newRow("module without id fails the company")
            << QByteArray(R"({"plugins":[{"name":"Time"}]})") << QByteArray("FAIL");
        // Only an integer is accepted: 49.0 has the same value as 49 but is a real number, and it
        // is not converted.
        QTest::newRow("decimal country id fails")
            << QByteArray(R"({"country_id":49.0})") << QByteArray("FAIL");
        QTest::newRow("numeric name fails") << QByteArray(R"({"company_name":5})") << QByteArray("FAIL");
        QTest::newRow("numeric role fails") << QByteArray(R"({"company_role":1})") << QByteArray("FAIL");
    }
    void company()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // A refused record shows as the text FAIL, so success and refusal share one comparison.
        QCOMPARE(readWrite<Company>(input), expected);
    }

    void companyNameAndEmailMembers()
    {
        const auto company = Company::fromJson(
            Json::parse(R"({"company_name":"Acme","company_email":"a@b.de"})"));
        // Stops the test when nothing was read, before the optional is dereferenced below.
        QVERIFY(company);
        QCOMPARE(company->name(), std::optional(QStringLiteral("Acme")));
        QCOMPARE(company->email(), std::optional(QStringLiteral("a@b.de")));
    }

    void user_data()
    {
        addReadWriteColumns();
        // The two flags are read, and their kind is checked, but they do not appear in the output.
        // The nested preferences gain an empty last_state because that record writes its keys even
        // when they were missing.
        QTest::newRow("full record; verified and active never written")
            << QByteArray(R"({"id":"u1","email":"e@x","firstname":"A","lastname":"B","token":"tok","verified":true,"active":false,"note":"n","plugins":[{"id":"p","name":"P"}],"company_role":"user","onboarding_completed":true,"onboarding_completed_at":"2024-03-01T08:30:00Z","plugin_configs":[{"plugin_id":"p"}],"preferences":{"user_id":"u1","prefs":{"k":1}}})")
            << QByteArray(R"({"id":"u1","email":"e@x","firstname":"A","lastname":"B","token":"tok","note":"n","company_role":"user","plugins":[{"id":"p","name":"P"}],"onboarding_completed":true,"onboarding_completed_at":"2024-03-01T08:30:00.000Z","plugin_configs":[{"plugin_id":"p"}],"preferences":{"user_id":"u1","prefs":{"k":1},"last_state":{}}})");
        // Lenient on elements: the text and the number are skipped and the valid entry remains.
        // The list itself is strict, as the rows with a text and an object in its place show.
        QTest::newRow("configs that are no objects are skipped")
            << QByteArray(R"({"plugin_configs":[{"is_configured":true},"x",3]})")
            << QByteArray(R"({"plugin_configs":[{"is_configured":true}]})");
        // Preferences of the wrong kind are dropped without failing the user, unlike the plugin
        // lists.
        QTest::newRow("preferences as text give none")
            << QByteArray(R"({"id":"u1","preferences":"{}"})") << QByteArray(R"({"id":"u1"})");
        // Both onboarding fields tolerate bad input in their own way: the flag was present, so it
        // is written as false, while the unreadable time vanishes together with its key.
        QTest::newRow("onboarding flag as text is false, bad time is none")
            << QByteArray(R"({"onboarding_completed":"true","onboarding_completed_at":"01.03.2024"})")
            << QByteArray(R"({"onboarding_completed":false})");
        // No zone in the input means no Z in the output, and the five microseconds survive with
        // their leading zeros.
        QTest::newRow("local onboarding time stays local")
            << QByteArray(R"({"onboarding_completed_at":"2024-03-01 08:30:00.000005"})")
            << QByteArray(R"({"onboarding_completed_at":"2024-03-01T08:30:00.000005"})");
        // Unlike the onboarding flag, these two accept nothing but a JSON boolean, and a text or
        // number fails the user.
        QTest::newRow("verified as text fails") << QByteArray(R"({"verified":"true"})") << QByteArray("FAIL");
        QTest::newRow("active as number fails") << QByteArray(R"({"active":1})") << QByteArray("FAIL");
        QTest::newRow("configs as text fail") << QByteArray(R"({"plugin_configs":"[]"})") << QByteArray("FAIL");
        QTest::newRow("configs as object fail") << QByteArray(R"({"plugin_configs":{}})") << QByteArray("FAIL");
        // The counterpart to the skipped configs: a plugin list does not step over an element that
        // is no object.
        QTest::newRow("module list element no object fails")
            << QByteArray(R"({"plugins":["p"]})") << QByteArray("FAIL");
        QTest::newRow("numeric id fails") << QByteArray(R"({"id":7})") << QByteArray("FAIL");
    }
    void user()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<User>(input), expected);
    }

    void plugin_data()
    {
        addReadWriteColumns();
        // "true" as text and the number 1 are both written as false, so a permission is granted by
        // a JSON true alone. The entries stay in input order, z before b.
        QTest::newRow("permission map: only JSON true counts, order kept")
            << QByteArray(R"({"id":"p","name":"P","permissions":{"z":true,"b":"true","c":1}})")
            << QByteArray(R"({"id":"p","name":"P","permissions":{"z":true,"b":false,"c":false}})");
        // Permissions come in two shapes, a map or a list of entries, and the shape read is the
        // shape written. A missing description is left out, not written as null.
        QTest::newRow("permission list written back as list")
            << QByteArray(R"({"id":"p","name":"P","permissions":[{"permission_id":"1","permission_key":"k","description":"d"},{"permission_id":"2","permission_key":"k2"}]})")
            << QByteArray(R"({"id":"p","name":"P","permissions":[{"permission_id":"1","permission_key":"k","description":"d"},{"permission_id":"2","permission_key":"k2"}]})");
        // An empty map and an empty list both write no permissions key, so the shape is lost in
        // the text although the object still knows it.
        QTest::newRow("empty map writes no key")
            << QByteArray(R"({"id":"p","name":"P","permissions":{}})") << QByteArray(R"({"id":"p","name":"P"})");
        QTest::newRow("empty list writes no key")
            << QByteArray(R"({"id":"p","name":"P","permissions":[]})") << QByteArray(R"({"id":"p","name":"P"})");
        QTest::newRow("no permissions") << QByteArray(R"({"name":"P","id":"p"})") << QByteArray(R"({"id":"p","name":"P"})");
        QTest::newRow("missing id fails") << QByteArray(R"({"name":"P"})") << QByteArray("FAIL");
        QTest::newRow("numeric name fails") << QByteArray(R"({"id":"p","name":1})") << QByteArray("FAIL");
        QTest::newRow("permissions as text fail")
            << QByteArray(R"({"id":"p","name":"P","permissions":"a"})") << QByteArray("FAIL");
        QTest::newRow("permission entry no object fails")
            << QByteArray(R"({"id":"p","name":"P","permissions":["a"]})") << QByteArray("FAIL");
        // Inside the list the rules are strict: a missing permission_key, or a description that is
        // a number, fails the plugin and not just the entry.
        QTest::newRow("permission without key fails")
            << QByteArray(R"({"id":"p","name":"P","permissions":[{"permission_id":"1"}]})") << QByteArray("FAIL");
        QTest::newRow("numeric description fails")
            << QByteArray(R"({"id":"p","name":"P","permissions":[{"permission_id":"1","permission_key":"k","description":2}]})")
            << QByteArray("FAIL");
    }
    void plugin()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<Plugin>(input), expected);
    }

    // Exactly one of the two members is set after reading. The second case uses an empty list on
    // purpose: it must still count as a list in memory, even though writing it leaves out the key.
    void pluginKeepsTheShapeItRead()
    {
        const auto mapped = Plugin::fromJson(Json::parse(R"({"id":"p","name":"P","permissions":{"a":true}})"));
        QVERIFY(mapped && mapped->permissionMap && !mapped->permissionList);
        // The fallback is false, so a missing entry would fail here as well.
        QCOMPARE(mapped->permissionMap->value("a", false), true);
        const auto listed = Plugin::fromJson(Json::parse(R"({"id":"p","name":"P","permissions":[]})"));
        QVERIFY(listed && listed->permissionList && !listed->permissionMap);
    }

    void userPreferences_data()
    {
        addReadWriteColumns();
        // The numeric id_users becomes the text "7". A list is no valid prefs value and is
        // replaced by an empty object, whereas last_state is passed on with 2.0 and 2 still
        // distinct at depth two.
        QTest::newRow("alternate id read, prefs list emptied, numbers keep kind")
            << QByteArray(R"({"id_users":7,"prefs":[1],"last_state":{"a":{"b":2.0,"c":2}}})")
            << QByteArray(R"({"user_id":"7","prefs":{},"last_state":{"a":{"b":2.0,"c":2}}})");
        QTest::newRow("primary id wins") << QByteArray(R"({"user_id":"u","id_users":"x"})")
                                         << QByteArray(R"({"user_id":"u","prefs":{},"last_state":{}})");
        // A null user_id counts as missing, so the alternate key is used; when both have a value,
        // user_id wins.
        QTest::newRow("null primary falls back") << QByteArray(R"({"user_id":null,"id_users":"x"})")
                                                 << QByteArray(R"({"user_id":"x","prefs":{},"last_state":{}})");
        // Nothing is optional in the output: the three keys are written even for an empty input.
        QTest::newRow("empty object") << QByteArray("{}") << QByteArray(R"({"user_id":"","prefs":{},"last_state":{}})");
    }
    void userPreferences()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<UserPreferences>(input), expected);
    }

    void userPluginConfig_data()
    {
        addReadWriteColumns();
        // Both alternate id keys are read and then written under their primary names. The
        // unreadable created_at leaves no key behind, and the readable time without a zone gets
        // milliseconds but no Z.
        QTest::newRow("alternates read, text flag false, bad time none")
            << QByteArray(R"({"id":1,"id_users":"u","id_plugins":"p","is_configured":"true","configured_at":"2024-03-01T10:00:00","created_at":"bad"})")
            << QByteArray(R"({"id":"1","user_id":"u","plugin_id":"p","is_configured":false,"configured_at":"2024-03-01T10:00:00.000"})");
        // In contrast to the preferences, an empty config writes no keys at all.
        QTest::newRow("empty") << QByteArray("{}") << QByteArray("{}");
    }
    void userPluginConfig()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<UserPluginConfig>(input), expected);
    }

    void companyDepartment_data()
    {
        addReadWriteColumns();
        // A list may arrive as one text in braces. Split at the commas it has three parts: u1, a
        // quoted u2 that loses its quotes, and a blank that is dropped. The version 2.9 is cut to
        // 2, and a location of blanks becomes null.
        QTest::newRow("braced id text, decimal version, blank location")
            << QByteArray("{\"id\":1,\"company_id\":\"c\",\"location_id\":\"  \",\"name\":\"N\","
                          "\"user_ids\":\"{u1,\\\"u2\\\", }\",\"version\":2.9}")
            << QByteArray(R"({"id":"1","company_id":"c","location_id":null,"name":"N","user_ids":["u1","u2"],"version":2})");
        // In a real list the entries are trimmed, null and empty ones are dropped and the number 3
        // becomes text, which leaves two of four. An unreadable version gives 1.
        QTest::newRow("location trimmed, id list cleaned")
            << QByteArray(R"({"location_id":" L1 ","user_ids":[" a ",null,"",3],"version":"x"})")
            << QByteArray(R"({"id":"","company_id":"","location_id":"L1","name":"","user_ids":["a","3"],"version":1})");
    }
    void companyDepartment()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<CompanyDepartment>(input), expected);
    }

    void companyLocation_data()
    {
        addReadWriteColumns();
        // Serves as input and as expected text, so one read and write must leave a complete record
        // unchanged, key order included.
        const QByteArray full =
            R"({"id":"l1","company_id":"c","name":"HQ","address":"Main St","postal_code":"10115","city":"Berlin","country_id":49,"phone":"+49","email":"a@b.de","note":"n","active":false,"version":3})";
        QTest::newRow("full record keeps order") << full << full;
        // Missing ids and names are written as empty texts, the other details as null. A missing
        // active flag means true and a missing version means 1.
        QTest::newRow("empty object writes all keys")
            << QByteArray("{}")
            << QByteArray(R"({"id":"","company_id":"","name":"","address":null,"postal_code":null,"city":null,"country_id":null,"phone":null,"email":null,"note":null,"active":true,"version":1})");
        // Numbers and texts are converted in both directions: the postal code to text, the country
        // id to a number. A company, by contrast, fails when its country id has the wrong kind.
        QTest::newRow("text flag, numeric texts")
            << QByteArray(R"({"postal_code":10115,"country_id":"49","active":"FALSE","version":"x"})")
            << QByteArray(R"({"id":"","company_id":"","name":"","address":null,"postal_code":"10115","city":null,"country_id":49,"phone":null,"email":null,"note":null,"active":false,"version":1})");
    }
    void companyLocation()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<CompanyLocation>(input), expected);
    }

    // Null takes the default true, and a text counts only when it spells true. Everything else
    // tried here gives false, the number 1 included.
    void locationActiveFlag_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("text TRUE") << QByteArray(R"("TRUE")") << true;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("one") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray(R"("yes")") << false;
    }
    void locationActiveFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, active);
        Json json = Json::object();
        // The column holds JSON text, not a plain value, which is why the text rows carry their
        // own quotes.
        json["active"] = Json::parse(value.toStdString());
        QCOMPARE(CompanyLocation::fromJson(json)->active, active);
    }

    // The fixtures fill the records' fields, so strict and lenient ones are both exposed to wrong
    // kinds. A new field needs a place in its fixture to be covered.
    void wrongKindsNeverThrow()
    {
        const Json user = Json::parse(R"({"id":"u1","email":"e","firstname":"A","lastname":"B","token":"t","verified":true,"active":true,"note":"n","plugins":[{"id":"p","name":"P"}],"company_role":"user","onboarding_completed":true,"onboarding_completed_at":"2024-03-01T08:30:00Z","plugin_configs":[{"id":"x"}],"preferences":{"prefs":{}}})");
        Json company = Json::parse(R"({"company_id":"c","company_name":"n","is_default":true,"company_address":"a","company_email":"e","company_phone":"p","tax_id":"t","vat_id":"v","country_id":1,"company_role":"owner","plugins":[{"id":"p","name":"P","permissions":{"a":true}}]})");
        // The complete user becomes the company's only member, so the nested reader is part of the
        // company's sweep. Json::array states that a list is meant; braces around a single value
        // could be taken as that value itself.
        company["member"] = Json::array({user});
        // Uses the list shape of the permissions, while the plugin inside the company above uses
        // the map shape, so both occur in the sweeps.
        const Json plugin = Json::parse(R"({"id":"p","name":"P","permissions":[{"permission_id":"1","permission_key":"k","description":"d"}]})");
        const Json department = Json::parse(R"({"id":"d","company_id":"c","location_id":"l","name":"n","user_ids":["a"],"version":1})");
        const Json location = Json::parse(R"({"id":"l","company_id":"c","name":"n","address":"a","postal_code":"p","city":"c","country_id":1,"phone":"p","email":"e","note":"n","active":true,"version":1})");
        QCOMPARE(sweepWrongKinds<Company>(company), QString());
        QCOMPARE(sweepWrongKinds<User>(user), QString());
        QCOMPARE(sweepWrongKinds<Plugin>(plugin), QString());
        // Takes its fixture out of the plugin above. That object is const, and indexing a const
        // object needs the key to exist, so the plugin fixture must keep at least one permission
        // in its list.
        QCOMPARE(sweepWrongKinds<PluginPermission>(plugin["permissions"][0]), QString());
        QCOMPARE(sweepWrongKinds<UserPreferences>(Json::parse(R"({"user_id":"u","id_users":"v","prefs":{},"last_state":{}})")), QString());
        QCOMPARE(sweepWrongKinds<UserPluginConfig>(Json::parse(R"({"id":"1","user_id":"u","id_users":"u","plugin_id":"p","id_plugins":"p","is_configured":true,"configured_at":"2024-03-01","created_at":"2024-03-01"})")), QString());
        QCOMPARE(sweepWrongKinds<CompanyDepartment>(department), QString());
        QCOMPARE(sweepWrongKinds<CompanyLocation>(location), QString());
    }
};

} // namespace tst_organisation_records

// Names the class with its namespace, as main is generated at global scope; the .moc has to follow
// the class definition.
QTEST_MAIN(tst_organisation_records::TestOrganisationRecords)
#include "tst_organisation_records.moc"
