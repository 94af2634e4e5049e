// Bad input is refused before anything is written: wrong types, missing and out-of-range fields on
// every create and update path, the values that once slipped through, and stored records that
// would otherwise break a list. Also the invoice numbers after the seed's.
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

namespace tst_devserver_bad_input {

namespace {

// The requests go out as the owner, so a refusal should come from the values sent and not from a
// missing right.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// clang-format off
const char *const kWrites[] = {
    "POST accounting/bank-reconciliations/create", "POST accounting/bank-reconciliations/matches/create",
    "POST accounting/bank-transactions/create", "POST accounting/customers/create", "PUT accounting/customers/update",
    "POST accounting/document-templates/create", "PUT accounting/document-templates/update",
    "POST accounting/documents/create", "PUT accounting/documents/update", "POST accounting/fixed-assets/create",
    "PUT accounting/fixed-assets/update", "POST accounting/invoices/create", "PUT accounting/invoices/update",
    "POST accounting/journal-entries/upsert", "POST accounting/journals/create", "PUT accounting/journals/update",
    "POST accounting/ledger-accounts/create", "PUT accounting/ledger-accounts/update",
    "POST accounting/opening-balances/upsert", "POST accounting/payment-accounts/create",
    "PUT accounting/payment-accounts/update", "POST accounting/payment-terms/create", "PUT accounting/payment-terms/update",
    "POST accounting/payments/create", "PUT accounting/payments/update", "POST accounting/price-lists/create",
    "PUT accounting/price-lists/update", "POST accounting/price-lists/items/create", "PUT accounting/price-lists/items/update",
    "POST accounting/purchase-documents/create", "PUT accounting/purchase-documents/update",
    "POST accounting/recurring-invoices/create", "PUT accounting/recurring-invoices/update",
    "POST accounting/sepa-batches/create", "PUT accounting/sepa-batches/update", "POST accounting/sepa-batches/items/create",
    "PUT accounting/sepa-batches/items/update", "POST accounting/supplier-payment-allocations/upsert",
    "POST accounting/suppliers/create", "PUT accounting/suppliers/update", "POST accounting/tax-codes/create",
    "PUT accounting/tax-codes/update", "POST accounting/tax-periods/create", "PUT accounting/tax-periods/update",
    "POST accounting/tax-rates/create", "PUT accounting/tax-rates/update", "POST accounting/transfers/create",
    "PUT accounting/transfers/update", "POST accounting/units/create", "PUT accounting/units/update",
    "POST accounting/currencies/create", "PUT accounting/currencies/update", "POST accounting/number-ranges/create",
    "PUT accounting/number-ranges/update", "POST accounting/cost-centers/create", "PUT accounting/cost-centers/update",
    "POST accounting/cost-units/create", "PUT accounting/cost-units/update", "POST accounting/products/create",
    "PUT accounting/products/update", "POST company/departments/create", "PUT company/departments/update",
    "POST company/locations/create", "PUT company/locations/update", "PUT company/update",
    "POST timetracking/create", "PUT timetracking/update",
    "POST accounting/document-templates/set-active", "POST accounting/document-templates/set-default",
    "POST accounting/journals/set-active", "POST accounting/ledger-accounts/set-active",
    "POST accounting/payment-accounts/set-active", "POST accounting/payment-accounts/set-default",
    "POST accounting/payment-terms/set-active", "POST accounting/payment-terms/set-default",
    "POST accounting/price-lists/customer/set-default", "POST accounting/price-lists/set-active",
    "POST accounting/tax-codes/set-active", "POST accounting/tax-rates/set-active", "POST accounting/tax-rates/set-default",
    "POST accounting/fixed-assets/dispose", "POST accounting/tax-periods/set-status",
    "POST company/departments/members/set", "PUT company/email-settings", "POST messenger/groups/create",
    "POST plantrail/spaces/create", "POST plantrail/spaces/update", "POST plantrail/spaces/members/add",
    "POST plantrail/spaces/members/update", "POST plantrail/projects/create", "POST plantrail/projects/update",
    "POST plantrail/columns/create", "POST plantrail/columns/update", "POST plantrail/tasks/create",
    "POST plantrail/tasks/update", "POST plantrail/tasks/comments/create", "POST plantrail/tasks/dependencies/create",
    "POST plantrail/tasks/subtasks/create", "POST plantrail/tasks/subtasks/update",
    "POST plantrail/tasks/attachments/upload", "POST timetracking/appointment_series/create",
    "POST timetracking/appointment_series/update", "POST timetracking/appointments/create",
    "POST timetracking/appointments/update", "POST timetracking/appointments/update_details",
    "POST timetracking/departments/create", "POST timetracking/departments/update",
    "POST timetracking/departments/members/set", "POST timetracking/gps_locations/create",
    "POST timetracking/gps_locations/update", "POST timetracking/vacation/allowance/set",
    "POST timetracking/vacation/create", "POST timetracking/vacation/update",
    "POST timetracking/vacation/members/settings/set", "PUT presence/settings/update",
    "PUT timetracking/closing/settings/set",
};

// Paths that change only the keys they are sent: an empty change is a valid one there.
const char *const kPartialUpdates[] = {"PUT company/email-settings", "PUT presence/settings/update"};

// Company lists that every stored record must leave answering.
const char *const kLists[] = {
    "accounting/invoices/list", "accounting/documents/list?doc_type=offer", "accounting/customers/list",
    "accounting/suppliers/list", "accounting/document-templates/list", "accounting/payment-accounts/list",
    "accounting/payment-terms/list", "accounting/payments/list?direction=in", "accounting/transfers/list",
    "accounting/ledger-accounts/list", "accounting/journals/list", "accounting/journal-entries/list",
    "accounting/tax-rates/list", "accounting/tax-codes/list", "accounting/tax-periods/list", "accounting/vat-returns/list",
    "accounting/fixed-assets/list", "accounting/price-lists/list", "accounting/products/list",
    "accounting/purchase-documents/list", "accounting/recurring-invoices/list", "accounting/sepa-batches/list",
    "accounting/bank-transactions/list", "accounting/bank-reconciliations/list", "accounting/opening-balances/list",
    "accounting/units/list", "accounting/currencies/list", "plantrail/spaces/list", "timetracking/departments/list",
    "timetracking/gps_locations/list", "messenger/conversations/list",
};

// The names under which the paths carry their record.
const char *const kRecordKeys[] = {
    "customer", "supplier", "document_template", "document", "invoice", "fixed_asset", "entry", "journal",
    "ledger_account", "opening_balance", "payment_account", "payment_term", "payment", "price_list", "item",
    "purchase_document", "recurring_invoice", "schedule", "sepa_batch", "batch", "allocation", "tax_code",
    "tax_period", "tax_rate", "transfer", "unit", "currency", "number_range", "cost_center", "cost_unit",
    "product", "bank_transaction", "reconciliation", "match", "location", "department", "company",
};
// clang-format on

} // namespace

// All tests share one server and one store, and nothing resets the store between them. The tests
// up to updateWithWrongTypeLeavesTheTemplate compare a full dump before and after and must leave
// the store untouched. From failingRequestLeavesTheStoreAsItWas on, records are added or damaged
// on purpose and stay that way, so a new test that needs sound seed data belongs before that
// point.
class TestDevServerBadInput final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Besides the login, this collects ids of real records. The data functions run after it, so
    // their rows can be built from these ids.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        QVERIFY(!_owner.isEmpty());
        _ownerId = jsonText(get(QStringLiteral("auth/me")).body, "id");
        _company = jsonText(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_ownerId.isEmpty() && !_company.isEmpty());
        const DevReply accounts = get(QStringLiteral("accounting/payment-accounts/list?company_id=") + _company);
        for (const Json &account : accounts.body["payment_accounts"])
            _accounts << jsonText(account, "id");
        // The transfer row takes its source from the first account and its target from the second;
        // with fewer than two the index would run past the list.
        QVERIFY(_accounts.size() >= 2);
        _customer = jsonText(get(QStringLiteral("accounting/customers/list?company_id=") + _company).body["customers"][0], "id");
        QVERIFY(!_customer.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // Crosses the write paths with sets of bad fields. One body serves every path, because the
    // same fields are placed at the top level and again under each known record name.
    void everyWriteRefusesBadFieldsUnwritten_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        // The field the shared body check names, for the variants that every path refuses alike.
        QTest::addColumn<QString>("named");
        const std::string company = _company.toStdString();
        // Several fields are wrong at once, but name comes first and is the one the error has to
        // mention. The other sets with an expected name follow the same pattern: the expected
        // field is the first bad one in the set.
        const Json wrongTypes = {{"name", 5}, {"active", "nein"}, {"is_default", "abc"}, {"locked", 1}, {"email", 7},
                                 {"customer_id", 12}, {"project_id", true}};
        // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold, so it needs
        // the ULL suffix and reaches the server as an unsigned number. No field name is expected
        // for this set; any 4xx answer with an error will do.
        const Json outOfRange = {{"name", "Außer Bereich"},     {"amount", 9223372036854775808ULL},
                                 {"quantity", -1e15},           {"issued_date", "abc"},
                                 {"days_net", -1},              {"payment_terms_days", -1}};
        // A flag sent as null is not the same as a flag left out: here it must be refused, with
        // active named first.
        const Json nullFlags = {{"name", "Leer"}, {"active", nullptr}, {"is_default", nullptr}, {"is_done", nullptr},
                                {"locked", nullptr}, {"enabled", nullptr}};
        // The name is valid, so the first value to object to is unit_price_net. A path has to
        // refuse these fields even if its own record has no use for them.
        const Json negative = {{"name", "Minus"}, {"unit_price_net", -1}, {"unit_price", -1}, {"vat_rate", -1},
                               {"rate", -1}, {"quantity", -1}, {"discount_percent", -1}, {"estimate_hours", -1},
                               {"acquisition_cost", -1}};
        // Zero is refused for quantity. The amount and the net price are zero as well, but the
        // expected error names quantity, so this set says nothing about those two alone.
        const Json zero = {{"name", "Null"}, {"quantity", 0}, {"amount", 0}, {"unit_price_net", 0}};
        // 119 stands for a rate given as a gross factor instead of 19, and 100.5 lies just above
        // the limit, so a check that cut off the decimals would let it through.
        const Json aboveHundred = {{"name", "Viel"}, {"vat_rate", 119}, {"discount_percent", 100.5}};
        for (const char *route : kWrites) {
            // An entry holds exactly one space, between method and path: "PUT company/update"
            // gives "PUT" and "company/update". A second space would cut the path short.
            const QList<QByteArray> parts = QByteArray(route).split(' ');
            // Adds one row for the current path. The named argument is the field the error must
            // begin with; an empty one asks only for a refusal.
            const auto add = [&](const char *variant, const Json &fields, const char *named) {
                // company_id is set after the fields are copied, so it is present and valid even
                // in the variant without fields. The copies under the record names come from
                // fields and therefore do not contain it.
                Json body = fields;
                body["company_id"] = company;
                for (const char *key : kRecordKeys)
                    body[key] = fields;
                // Variant and route together make the row name, for example "zero values POST
                // accounting/units/create", which can be picked out when a single row is to be
                // run.
                QTest::addRow("%s %s", variant, route)
                    << parts[0] << QString::fromLatin1(parts[1]) << body << QString::fromLatin1(named);
            };
            add("wrong types", wrongTypes, "name");
            // Paths listed as partial updates get no row without fields, since an empty change is
            // valid there. The entries are compared by text, because equal literals in two arrays
            // need not share an address. A path listed there must be spelled exactly as in
            // kWrites, or the row is added after all.
            if (std::find_if(std::begin(kPartialUpdates), std::end(kPartialUpdates),
                             [&](const char *partial) { return qstrcmp(partial, route) == 0; }) == std::end(kPartialUpdates))
                add("missing fields", Json::object(), "");
            add("out of range", outOfRange, "");
            add("null flags", nullFlags, "active");
            add("negative values", negative, "unit_price_net");
            add("zero values", zero, "quantity");
            add("rates above 100", aboveHundred, "vat_rate");
        }
    }
    // Runs once per row: dump the store, send the body, check the refusal, then compare the dump
    // and ask all lists. The dump catches a request that answers with an error but has already
    // written something.
    void everyWriteRefusesBadFieldsUnwritten()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Json, body);
        QFETCH(QString, named);
        const QString before = _server->dumpEveryTable();
        const DevReply answer = _server->call(method, path, body, _owner);
        // Anything from 400 to 499 passes, so an update may also answer that its record was not
        // found. A 5xx does not pass: bad input has to be recognised, not run into a failure.
        QVERIFY2(answer.status >= 400 && answer.status < 500, qPrintable(QString::number(answer.status) + ' ' + QString::fromUtf8(answer.raw)));
        QVERIFY(answer.body.contains("error"));
        // For a named field the rule is stricter: exactly 400, and a message that begins with the
        // field in double quotes, such as "vat_rate". Most of these bodies carry no record id, so
        // the check of the values has to come before the search for the record, or an update would
        // complain about the id first.
        if (!named.isEmpty()) {
            QCOMPARE(answer.status, 400);
            QVERIFY2(jsonText(answer.body, "error").startsWith(QLatin1Char('"') + named + QLatin1Char('"')), answer.raw.constData());
        }
        QCOMPARE(_server->dumpEveryTable(), before);
        allListsAnswer();
    }

    // Each with a body the path takes but for one value.
    void valuesThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Json>("body");
        const std::string company = _company.toStdString();
        // The base payment is itself one of the bad cases, with -1e15. The two copies after it
        // replace only the amount, once with 2^63 and once with a plain -5.
        const Json payment = {{"direction", "in"}, {"amount", -1e15}, {"currency", "EUR"},
                              {"payment_account_id", _accounts[0].toStdString()}, {"paid_at", "2026-03-01T00:00:00.000"}};
        Json hugePayment = payment;
        hugePayment["amount"] = 9223372036854775808ULL;
        Json negativePayment = payment;
        negativePayment["amount"] = -5;
        // Source and target are different existing accounts and the currency is given, which
        // leaves the amount of -500 as the reason to refuse.
        const Json transfer = {{"from_payment_account_id", _accounts[0].toStdString()},
                               {"to_payment_account_id", _accounts[1].toStdString()}, {"currency", "EUR"},
                               {"amount", -500}, {"value_date", "2026-03-01T00:00:00.000"}};
        const Json asset = {{"asset_no", "AV-BAD"}, {"name", "Test"}, {"acquisition_date", "2026-01-10"},
                            {"acquisition_cost", -1}, {"salvage_value", 0}, {"useful_life_months", 36},
                            {"depreciation_method", "straight_line"}, {"expense_account_no", "4830"}, {"active", true}};
        // The item is sound and only the date is wrong. Json::array is spelled out because
        // nlohmann's Json turns a brace list of pairs into an object, while items has to be a list
        // even with one entry.
        const Json invoice = {{"customer_id", _customer.toStdString()}, {"issued_date", "abc"},
                              {"items", Json::array({{{"name", "Wartung"}, {"quantity", 1}, {"unit_price_net", 85}, {"vat_rate", 19}}})}};
        // Starts from the invoice above, so the date has to be mended first; otherwise the row
        // would be refused for the date and the price would go untested.
        Json hugeItem = invoice;
        hugeItem["issued_date"] = "2026-03-01";
        hugeItem["items"][0]["unit_price_net"] = 9223372036854775808ULL;
        QTest::newRow("payment of -1e15") << QByteArray("POST") << QStringLiteral("accounting/payments/create")
                                          << Json{{"company_id", company}, {"payment", payment}};
        QTest::newRow("payment beyond 64 bits") << QByteArray("POST") << QStringLiteral("accounting/payments/create")
                                                << Json{{"company_id", company}, {"payment", hugePayment}};
        QTest::newRow("negative payment") << QByteArray("POST") << QStringLiteral("accounting/payments/create")
                                          << Json{{"company_id", company}, {"payment", negativePayment}};
        QTest::newRow("negative transfer") << QByteArray("POST") << QStringLiteral("accounting/transfers/create")
                                           << Json{{"company_id", company}, {"transfer", transfer}};
        QTest::newRow("asset costing -1") << QByteArray("POST") << QStringLiteral("accounting/fixed-assets/create")
                                          << Json{{"company_id", company}, {"fixed_asset", asset}};
        QTest::newRow("terms of -1 days") << QByteArray("POST") << QStringLiteral("accounting/payment-terms/create")
                                          << Json{{"company_id", company}, {"payment_term", {{"name", "Minus"}, {"days_net", -1}}}};
        QTest::newRow("invoice issued on abc") << QByteArray("POST") << QStringLiteral("accounting/invoices/create")
                                               << Json{{"company_id", company}, {"invoice", invoice}};
        QTest::newRow("invoice price beyond 64 bits") << QByteArray("POST") << QStringLiteral("accounting/invoices/create")
                                                      << Json{{"company_id", company}, {"invoice", hugeItem}};
        QTest::newRow("template active nein") << QByteArray("POST") << QStringLiteral("accounting/document-templates/create")
                                              << Json{{"company_id", company},
                                                      {"document_template", {{"name", "Neu"}, {"doc_type", "invoice"}, {"active", "nein"}}}};
        QTest::newRow("customer active ja") << QByteArray("POST") << QStringLiteral("accounting/customers/create")
                                            << Json{{"company_id", company},
                                                    {"customer", {{"customer_type", "company"}, {"company_name", "Typfehler GmbH"}, {"active", "ja"}}}};
        // The number 1 does not count as true: flags have to be JSON booleans.
        QTest::newRow("supplier active 1") << QByteArray("POST") << QStringLiteral("accounting/suppliers/create")
                                           << Json{{"company_id", company}, {"supplier", {{"name", "Typfehler AG"}, {"active", 1}}}};
        // Each copy starts from an earlier bad one and must mend its fault before adding its own.
        // negativePrice overwrites 2^63 with -1; negativeVat sets the price to 85 and the rate to
        // -1; noQuantity sets the rate back to 19 and the quantity to 0. A changed base row
        // therefore affects the later ones too.
        Json negativePrice = hugeItem;
        negativePrice["items"][0]["unit_price_net"] = -1;
        Json negativeVat = hugeItem;
        negativeVat["items"][0]["unit_price_net"] = 85;
        negativeVat["items"][0]["vat_rate"] = -1;
        Json noQuantity = negativeVat;
        noQuantity["items"][0]["vat_rate"] = 19;
        noQuantity["items"][0]["quantity"] = 0;
        QTest::newRow("invoice price of -1") << QByteArray("POST") << QStringLiteral("accounting/invoices/create")
                                             << Json{{"company_id", company}, {"invoice", negativePrice}};
        QTest::newRow("invoice VAT of -1") << QByteArray("POST") << QStringLiteral("accounting/invoices/create")
                                           << Json{{"company_id", company}, {"invoice", negativeVat}};
        QTest::newRow("invoice quantity of 0") << QByteArray("POST") << QStringLiteral("accounting/invoices/create")
                                               << Json{{"company_id", company}, {"invoice", noQuantity}};
        QTest::newRow("tax rate of -1") << QByteArray("POST") << QStringLiteral("accounting/tax-rates/create")
                                        << Json{{"company_id", company},
                                                {"tax_rate", {{"code", "M1"}, {"name", "Minus"}, {"rate", -1}}}};
        // The null rows repeat the flag checks with complete records, where null could otherwise
        // pass for a flag that was left out.
        QTest::newRow("customer active null") << QByteArray("POST") << QStringLiteral("accounting/customers/create")
                                              << Json{{"company_id", company},
                                                      {"customer", {{"customer_type", "company"}, {"company_name", "Leer GmbH"}, {"active", nullptr}}}};
        QTest::newRow("supplier active null") << QByteArray("POST") << QStringLiteral("accounting/suppliers/create")
                                              << Json{{"company_id", company}, {"supplier", {{"company_name", "Leer AG"}, {"active", nullptr}}}};
        QTest::newRow("template active null") << QByteArray("POST") << QStringLiteral("accounting/document-templates/create")
                                              << Json{{"company_id", company},
                                                      {"document_template", {{"name", "Leer"}, {"doc_type", "invoice"}, {"active", nullptr}}}};
        QTest::newRow("template default null") << QByteArray("POST") << QStringLiteral("accounting/document-templates/create")
                                               << Json{{"company_id", company},
                                                       {"document_template", {{"name", "Leer"}, {"doc_type", "invoice"}, {"is_default", nullptr}}}};
        // The task's fields lie beside company_id here and not under a record name, as in the time
        // entry below.
        QTest::newRow("task estimate of -1") << QByteArray("POST") << QStringLiteral("plantrail/tasks/update")
                                             << Json{{"company_id", company}, {"project_id", "p"}, {"task_id", "t"},
                                                     {"name", "Aufgabe"}, {"estimate_hours", -1}};
        // User and times are fine, one hour from 08:00 to 09:00 UTC, so the unknown project is
        // what must be refused, and with 400 like every other row here.
        QTest::newRow("time entry on an unknown project")
            << QByteArray("POST") << QStringLiteral("timetracking/create")
            << Json{{"company_id", company}, {"user_id", _ownerId.toStdString()}, {"project_id", "no-such-project"},
                    {"start", "2026-03-02T08:00:00.000Z"}, {"end", "2026-03-02T09:00:00.000Z"}};
    }
    // Accepts 400 and nothing else, which is stricter than the 4xx range of the crossed rows, and
    // then checks the dump and the lists in the same way.
    void valuesThatDoNotFitAreRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Json, body);
        const QString before = _server->dumpEveryTable();
        const DevReply answer = _server->call(method, path, body, _owner);
        QVERIFY2(answer.status == 400, qPrintable(QString::number(answer.status) + ' ' + QString::fromUtf8(answer.raw)));
        QCOMPARE(_server->dumpEveryTable(), before);
        allListsAnswer();
    }

    // Uses the id of a stored template, so the request gets as far as a real record and can only
    // fail on the type of is_default.
    void updateWithWrongTypeLeavesTheTemplate()
    {
        const Json templates = get(QStringLiteral("accounting/document-templates/list?company_id=") + _company).body["document_templates"];
        const std::string id = templates[0]["id"].get<std::string>();
        const QString before = _server->dumpEveryTable();
        const Json change = {{"company_id", _company.toStdString()}, {"document_template_id", id},
                             {"document_template", {{"is_default", "abc"}}}};
        QCOMPARE(_server->call("PUT", QStringLiteral("accounting/document-templates/update"), change, _owner).status, 400);
        QCOMPARE(_server->dumpEveryTable(), before);
    }

    // The invitation is recorded before its mail is written: when the mail cannot be, neither is it.
    void failingRequestLeavesTheStoreAsItWas()
    {
        // A plain file now sits where the server wants its outbox, so the mail cannot be written.
        // Opening it fails if a folder of that name already exists, so no earlier test may cause a
        // mail to be sent.
        QFile blocker(_data.filePath(QStringLiteral("outbox")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString before = _server->dumpEveryTable();
        const Json invite = {{"company_id", _company.toStdString()}, {"request_id", "r1"}, {"email", "neu@demo.palvero.example"}};
        // The fault lies with the server and not with the request, hence 500. The dump must still
        // be equal, so the invitation recorded first has to be undone.
        QCOMPARE(_server->call("POST", QStringLiteral("company/users/invite"), invite, _owner).status, 500);
        QCOMPARE(_server->dumpEveryTable(), before);
        // With the obstacle gone, the very same request, request_id included, must succeed. A
        // trace of the failed attempt that made it look like a repeat would show here.
        QVERIFY(blocker.remove());
        QCOMPARE(_server->call("POST", QStringLiteral("company/users/invite"), invite, _owner).status, 202);
        // Also proves that the dump does cover invitations; without this, the equality checked
        // above could hold for the wrong reason.
        QVERIFY(_server->dumpEveryTable() != before);
    }

    // What an older server let in, or another program wrote, is passed over by the lists.
    void storedRecordNeverBreaksAList()
    {
        // Writes past the server's checks straight into the store and hits every record of the
        // five collections. Nothing repairs them, so the tests that follow work on this data.
        QVERIFY(_server->writeStore(
            "UPDATE accounting_json_documents SET body = json_set(body, '$.active', 'nein', '$.is_default', 'abc') "
            "WHERE collection IN ('customers', 'suppliers', 'document-templates', 'payment-terms', 'payment-accounts')"));
        // Puts a word where the first item of every invoice has its quantity, which a list that
        // adds up totals would stumble over.
        QVERIFY(_server->writeStore(
            "UPDATE accounting_json_documents SET body = json_set(body, '$.items[0].quantity', 'viel') "
            "WHERE collection = 'invoices'"));
        allListsAnswer();
        const Json customers = get(QStringLiteral("accounting/customers/list?company_id=") + _company).body["customers"];
        // Every stored customer was just given bad flags, so a list that is not empty shows that
        // such records are still delivered and not dropped.
        QVERIFY(!customers.empty());
    }

    // Flags stored as null read as their defaults, and a new default template takes over from them.
    void storedNullFlagsReadAsTheirDefaults()
    {
        // json('null') stores a real JSON null; the bare text 'null' would be stored as a string.
        // This also replaces the words the previous test left in these three collections.
        QVERIFY(_server->writeStore(
            "UPDATE accounting_json_documents SET body = json_set(body, '$.active', json('null'), '$.is_default', json('null')) "
            "WHERE collection IN ('customers', 'suppliers', 'document-templates')"));
        allListsAnswer();
        const Json templates = get(QStringLiteral("accounting/document-templates/list?company_id=") + _company).body["document_templates"];
        QVERIFY(!templates.empty());
        // The flag may be missing or a boolean, but a stored null must not reach the client.
        for (const Json &stored : templates)
            QVERIFY(!stored.contains("is_default") || stored["is_default"].is_boolean());
        // Making a template the default means dealing with the stored ones of the same kind, whose
        // is_default is null at this point. The creation has to cope with that and answer 200.
        const Json fresh = {{"company_id", _company.toStdString()},
                            {"document_template", {{"name", "Neuer Standard"}, {"doc_type", "invoice"}, {"is_default", true}}}};
        const DevReply created = _server->call("POST", QStringLiteral("accounting/document-templates/create"), fresh, _owner);
        QVERIFY2(created.status == 200, created.raw.constData());
        allListsAnswer();
    }

    // The seed's invoices of this year end at 000902, past the series counter of the range.
    void numberSeriesContinuesAfterTheNumbersInUse()
    {
        // The year is part of the number, so the expected text is built from today's date and not
        // written out.
        const int year = QDate::currentDate().year();
        // The seed's highest number is 000902, so the next is 000903, whatever the range's own
        // counter says. In a full run the invoices still have the damaged quantities from
        // storedRecordNeverBreaksAList, and their numbers must count all the same.
        const QString first = finalizedNumber();
        QCOMPARE(first, QStringLiteral("RE-%1-000903").arg(year));
        // A number taken behind the counter's back (here: the next one) is skipped, never given twice.
        QVERIFY(_server->writeStore("UPDATE accounting_json_documents SET body = json_set(body, '$.number', '"
                                    + QStringLiteral("RE-%1-000904").arg(year).toLatin1()
                                    + "') WHERE collection = 'invoices' AND json_extract(body, '$.status') = 'draft' "
                                      "AND rowid = (SELECT MIN(rowid) FROM accounting_json_documents WHERE collection = "
                                      "'invoices' AND json_extract(body, '$.status') = 'draft')"));
        // 000904 now belongs to the oldest stored draft, so the next free number is 000905. This
        // needs a draft in the store: without one the update would change nothing and 000904 would
        // be given out.
        QCOMPARE(finalizedNumber(), QStringLiteral("RE-%1-000905").arg(year));
    }

private:
    // Reads as the owner, with an empty body; the company goes into the path where a list needs
    // it.
    DevReply get(const QString &path) { return _server->call("GET", path, QByteArray(), _owner); }

    // Creates a draft, finalizes it and returns the number it was given. Each call uses up a
    // number, so two calls in one test never expect the same result.
    QString finalizedNumber()
    {
        // Dated today, so that the invoice falls into the series of the current year that the
        // caller expects.
        const Json draft = {{"company_id", _company.toStdString()},
                            {"invoice", {{"customer_id", _customer.toStdString()},
                                         {"issued_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                         {"items", Json::array({{{"name", "Wartung"}, {"quantity", 1},
                                                                 {"unit_price_net", 85}, {"vat_rate", 19}}})}}}};
        const DevReply created = _server->call("POST", QStringLiteral("accounting/invoices/create"), draft, _owner);
        const QString id = jsonText(created.body, "id");
        const DevReply done = _server->call("POST", QStringLiteral("accounting/invoices/finalize"),
                                            Json{{"company_id", _company.toStdString()}, {"invoice_id", id.toStdString()}}, _owner);
        // Takes the invoice from under its own key if the reply has one, and otherwise reads the
        // reply itself as the invoice. It is a reference into done, so done has to live until the
        // number is read.
        const Json &invoice = done.body.contains("invoice") ? done.body["invoice"] : done.body;
        return jsonText(invoice, "number");
    }

    // Asks every list for the test company and expects 200; the content is not looked at. A failed
    // check leaves only this helper, so the calling test goes on but is still counted as failed.
    void allListsAnswer()
    {
        for (const char *list : kLists) {
            const QString path = QString::fromLatin1(list);
            // Some entries already carry a query: documents/list?doc_type=offer is continued with
            // "&company_id=", customers/list with "?company_id=". A second question mark would
            // become part of the doc_type value.
            const QChar glue = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
            const DevReply answer = get(path + glue + QStringLiteral("company_id=") + _company);
            QVERIFY2(answer.status == 200, qPrintable(path + QLatin1Char(' ') + QString::number(answer.status)));
        }
    }

    // The server's data folder, which the outbox test also reaches into directly. It is declared
    // before _server, so it is removed only after the server object is gone.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner;
    QString _ownerId;
    QString _company;
    QString _customer;
    // Ids of the company's payment accounts in the order the list gave them; initTestCase makes
    // sure there are at least two.
    QStringList _accounts;
};

} // namespace tst_devserver_bad_input

QTEST_GUILESS_MAIN(tst_devserver_bad_input::TestDevServerBadInput)
#include "tst_devserver_bad_input.moc"
