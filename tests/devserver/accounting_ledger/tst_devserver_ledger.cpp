/*
 * Runs a development server on a temporary data directory and checks its ledger: accounts,
 * journals and journal entries with their lines. The set-up logs in three accounts and finds two
 * companies; the tests then send requests and compare the status, the body and the lists read
 * afterwards. For amounts they also open the server's database file and read the stored cents. All
 * tests share one server and its seeded data, which is checked first, and refused requests must
 * leave the number of entries unchanged. The test that alters a seeded journal comes last.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

#include <sqlite3.h>

namespace tst_devserver_ledger {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

QString textOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
}

// The result points into `list`, so the list must outlive it. Null means that no entry holds the
// value; where several do, the first one is returned.
const Json *withValue(const Json &list, const char *key, const char *value)
{
    for (const Json &entry : list) {
        if (entry.value(key, std::string()) == value)
            return &entry;
    }
    return nullptr;
}

/// The debit and credit cents the server stored for an entry's lines, in order ("123456/0").
QStringList storedCents(const QString &dataDir, const QString &entryId)
{
    // Stays null if opening fails early, and sqlite3_close() accepts null, so the close at the end
    // fits each path.
    sqlite3 *db = nullptr;
    QStringList cents;
    const QByteArray file = QDir(dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    // A second, read-only connection beside the running server: it can't create or alter the file.
    // A failure here or in the prepare below gives an empty list, which then fails the caller's
    // comparison.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const char *sql = "SELECT debit_cents, credit_cents FROM ledger_lines WHERE entry_id = ?1 "
                          "ORDER BY position";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            // Kept in a variable so that the pointer and the length passed to the bind come from
            // the same living buffer.
            const QByteArray id = entryId.toUtf8();
            sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                cents << QStringLiteral("%1/%2")
                             .arg(sqlite3_column_int64(stmt, 0))
                             .arg(sqlite3_column_int64(stmt, 1));
        }
        // Runs after a failed prepare as well; the statement is null then and finalizing null does
        // nothing. It has to come before the close, which refuses while a statement is open.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return cents;
}

// Debit and credit are taken as Json so that a test can send a wrong type, such as the text "10".
// The extra unknown_key goes out with each line, so the upserts that expect 200 also show that the
// server tolerates keys it does not know.
Json line(const char *account, Json debit, Json credit)
{
    return {{"account_no", account},
            {"debit", std::move(debit)},
            {"credit", std::move(credit)},
            {"unknown_key", 1}};
}

} // namespace


class TestDevServerLedger final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data and so destroyed before it, which keeps the directory in place for as
    // long as the process object exists.
    std::unique_ptr<DevServerProcess> _server;
    // The first three hold login tokens. _otherCompanyId is one that _member can list and
    // _outsider must be refused.
    QString _owner, _member, _outsider, _companyId, _otherCompanyId;

    // An empty token stands for the owner, so only calls made as someone else need to name one.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    // Without a journal the list covers the whole company, postings of documents included; tests
    // that want only entries booked by hand filter on a null source_type.
    Json entries(const QString &journal = {})
    {
        QString path = QStringLiteral("accounting/journal-entries/list?company_id=") + _companyId;
        if (!journal.isEmpty())
            path += QStringLiteral("&journal_id=") + journal;
        return get(path).body["entries"];
    }
    // One call serves both cases: a null id in `entry` creates, an existing id replaces the entry
    // together with its lines.
    DevReply upsert(Json entry, Json lines)
    {
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"entry", std::move(entry)},
                           {"lines", std::move(lines)}};
        return _server->call("POST", QStringLiteral("accounting/journal-entries/upsert"), body,
                             _owner);
    }
    // Takes the first entry with an export time; refusals() uses it to show that exported entries
    // can be neither edited nor deleted. Empty if there is none.
    QString exportedEntryId()
    {
        for (const Json &entry : entries()) {
            if (!entry["exported_at"].is_null())
                return textOf(entry, "id");
        }
        return {};
    }
    // Finds the first entry whose source_type matches, such as "invoice", and gives an empty
    // string if there is none. A null source_type reads as empty text and so never matches a real
    // type.
    QString postedEntryId(const char *sourceType)
    {
        for (const Json &entry : entries()) {
            if (textOf(entry, "source_type") == QLatin1String(sourceType))
                return textOf(entry, "id");
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _outsider = _server->login(kAdmin, kPassword);
        const Json companies = get(QStringLiteral("company/list")).body["companies"];
        _companyId = textOf(companies[0], "company_id");
        const Json memberCompanies = get(QStringLiteral("company/list"), _member).body["companies"];
        // If the member belongs to several other companies the last one is kept; with none, the
        // check below ends the set-up.
        for (const Json &company : memberCompanies) {
            if (textOf(company, "company_id") != _companyId)
                _otherCompanyId = textOf(company, "company_id");
        }
        QVERIFY(!_companyId.isEmpty() && !_otherCompanyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seedHoldsTheWorkshopLedger()
    {
        const Json all =
            get(QStringLiteral(
                    "accounting/ledger-accounts/list?company_id=%1&include_inactive=true")
                    .arg(_companyId))
                .body["ledger_accounts"];
        const Json active =
            get(QStringLiteral(
                    "accounting/ledger-accounts/list?company_id=%1&include_inactive=false")
                    .arg(_companyId))
                .body["ledger_accounts"];
        // The opening balances add the profit carried forward (0860) to the chart, and the
        // seeded documents' postings the accounts they book on.
        QVERIFY(all.size() > std::size_t(21));
        // Exactly one account of the chart is inactive, so the active list is one shorter.
        QCOMPARE(active.size(), all.size() - 1);
        QVERIFY(withValue(all, "account_no", "4210") && withValue(all, "account_no", "1200"));

        const Json journals =
            get(QStringLiteral("accounting/journals/list?company_id=%1&include_inactive=true")
                    .arg(_companyId))
                .body["journals"];
        QCOMPARE(journals.size(), std::size_t(4));
        const Json *general = withValue(journals, "name", "Allgemein");
        QVERIFY(general);
        QCOMPARE((*general)["is_default"], Json(true));

        // The entries booked by hand; the documents' postings stand beside them.
        Json listed = Json::array();
        for (const Json &entry : entries())
            if (entry["source_type"].is_null())
                listed.push_back(entry);
        QCOMPARE(listed.size(), std::size_t(14));
        // Newest first, with equal dates allowed. Dates written year-month-day sort as text in
        // calendar order, so comparing the strings is enough.
        for (std::size_t i = 1; i < listed.size(); ++i)
            QVERIFY(listed[i - 1]["entry_date"].get<std::string>() >=
                    listed[i]["entry_date"].get<std::string>());
        // The newest entry is still open and the oldest has been exported, so the seed offers both
        // states; refusals() needs an exported one.
        QVERIFY(listed.front()["exported_at"].is_null());
        QVERIFY(!listed.back()["exported_at"].is_null());

        const Json *bank = withValue(journals, "code", "BANK");
        const Json bankEntries = entries(textOf(*bank, "id"));
        // If the server ignored the journal filter, the answer would hold at least the 14 entries
        // booked by hand, and this upper bound would fail.
        QVERIFY(!bankEntries.empty() && bankEntries.size() < listed.size());
        for (const Json &entry : bankEntries)
            QCOMPARE(entry["journal_id"], (*bank)["id"]);

        const Json keller =
            get(QStringLiteral("accounting/journal-entries/list?company_id=") + _otherCompanyId,
                _member)
                .body["entries"];
        // Its one entry booked by hand, beside the posting of its sent invoice.
        QCOMPARE(std::count_if(keller.begin(), keller.end(), [](const Json &entry) { return entry["source_type"].is_null(); }),
                 1);
        QCOMPARE(keller.size(), std::size_t(2));
    }

    void upsertCreatesAndReplacesWholeEntries()
    {
        // A source of the user's own keeps the entry his to change.
        const Json entry = {{"id", nullptr},
                            {"entry_date", "2026-04-03"},
                            {"description", "Miete April"},
                            {"source_type", "import"},
                            {"source_id", "miete-2026-04"},
                            {"journal_id", nullptr}};
        const DevReply created =
            upsert(entry, {line("4210", 1234.56, 0), line("1200", 0, 1234.56)});
        QCOMPARE(created.status, 200);
        const QString id = textOf(created.body["entry"], "id");
        QVERIFY(!id.isEmpty());

        const DevReply fetched =
            get(QStringLiteral("accounting/journal-entries/get?company_id=%1&entry_id=%2")
                    .arg(_companyId, id));
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body["entry"]["description"], Json("Miete April"));
        QCOMPARE(fetched.body["lines"].size(), std::size_t(2));
        // The printed number is compared, not the value, so an amount that came back as
        // 1234.5600000000001 would fail.
        QCOMPARE(fetched.body["lines"][0]["debit"].dump(), std::string("1234.56"));
        QCOMPARE(fetched.body["lines"][1]["credit"].dump(), std::string("1234.56"));
        // The lines come back in the order they were sent: 1234.56 on the debit side first, then
        // the same on the credit side, each as whole cents.
        QCOMPARE(storedCents(_data.path(), id), (QStringList{"123456/0", "0/123456"}));

        Json replaced = entry;
        replaced["id"] = id.toStdString();
        replaced["description"] = "Miete April (korrigiert)";
        // In binary fractions 0.1 + 0.2 is not exactly 0.3, so a balance check on plain doubles
        // would refuse this entry. In cents it is 10 + 20 = 30.
        QCOMPARE(
            upsert(replaced, {line("4210", 0.1, 0), line("4210", 0.2, 0), line("1200", 0, 0.3)})
                .status,
            200);
        const Json lines =
            get(QStringLiteral("accounting/journal-entries/get?company_id=%1&entry_id=%2")
                    .arg(_companyId, id))
                .body["lines"];
        // Three lines, not five: the upsert drops the two old ones instead of adding to them.
        QCOMPARE(lines.size(), std::size_t(3));
        QCOMPARE(lines[2]["credit"].dump(), std::string("0.3"));
        QCOMPARE(storedCents(_data.path(), id), (QStringList{"10/0", "20/0", "0/30"}));

        QCOMPARE(
            _server
                ->call("DELETE",
                       QStringLiteral("accounting/journal-entries/delete?company_id=%1&entry_id=%2")
                           .arg(_companyId, id),
                       Json::object(), _owner)
                .status,
            200);
        // The entry must be gone after the delete, and not just missing from the list.
        QCOMPARE(get(QStringLiteral("accounting/journal-entries/get?company_id=%1&entry_id=%2")
                         .arg(_companyId, id))
                     .status,
                 404);
    }

    void upsertRefusesBrokenEntries_data()
    {
        QTest::addColumn<Json>("lines");
        // Debit 10.00 against credit 9.99: a difference of one cent is already refused.
        QTest::newRow("unbalanced") << Json{line("4210", 10, 0), line("1200", 0, 9.99)};
        QTest::newRow("one line") << Json{line("4210", 10, 0)};
        // The totals balance at 10 to 10, so the refusal has to come from looking at each line by
        // itself.
        QTest::newRow("both sides") << Json{line("4210", 10, 10), line("1200", 0, 0)};
        // The second and third line balance; only the empty first line is wrong.
        QTest::newRow("neither side")
            << Json{line("4210", 0, 0), line("4210", 10, 0), line("1200", 0, 10)};
        QTest::newRow("negative") << Json{line("4210", -10, 0), line("1200", -10, 0),
                                          line("1000", 0, 0)};
        // Both sides are equal, but half a cent can't be stored in whole cents. Rounding it
        // quietly would change what the client sent.
        QTest::newRow("three decimals") << Json{line("4210", 0.005, 0), line("1200", 0, 0.005)};
        // Amounts have to be JSON numbers; the text "10" is refused although it could be read as
        // one.
        QTest::newRow("text amount") << Json{line("4210", "10", 0), line("1200", 0, 10)};
        QTest::newRow("unknown account") << Json{line("9999", 10, 0), line("1200", 0, 10)};
        QTest::newRow("no lines") << Json::array();
    }
    void upsertRefusesBrokenEntries()
    {
        QFETCH(Json, lines);
        const std::size_t before = entries().size();
        // The header is the same valid one for each row, so the lines alone decide the outcome.
        const DevReply reply = upsert({{"id", nullptr}, {"entry_date", "2026-04-03"}}, lines);
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.body.contains("error"));
        QCOMPARE(entries().size(), before);
    }

    // The paths and bodies hold placeholders, as the ids are read from the running server;
    // refusals() fills them in. $C and $O are the two companies, $A the account 4210, $J the
    // journal BANK, $X an exported entry, $P an invoice's posting and $B a bank line's posting.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("outsider");
        QTest::addColumn<int>("status");
        QTest::newRow("list, no member")
            << QByteArray("GET") << "accounting/journal-entries/list?company_id=$O" << QString()
            << true << 403;
        QTest::newRow("accounts, no member")
            << QByteArray("GET")
            << "accounting/ledger-accounts/list?company_id=$O&include_inactive=true" << QString()
            << true << 403;
        // Here the company stands in the body and not in the path, so membership has to be checked
        // for that form too.
        QTest::newRow("create, no member")
            << QByteArray("POST") << "accounting/journals/create"
            << R"({"company_id":"$O","journal":{"code":"X","name":"X"}})" << true << 403;
        QTest::newRow("get unknown")
            << QByteArray("GET") << "accounting/journal-entries/get?company_id=$C&entry_id=nope"
            << QString() << false << 404;
        QTest::newRow("update unknown account")
            << QByteArray("PUT") << "accounting/ledger-accounts/update"
            << R"({"company_id":"$C","ledger_account_id":"nope","ledger_account":{"account_no":"1","name":"x"}})"
            << false << 404;
        QTest::newRow("duplicate account number")
            << QByteArray("POST") << "accounting/ledger-accounts/create"
            << R"({"company_id":"$C","ledger_account":{"account_no":"1200","name":"Zweite Bank"}})"
            << false << 409;
        QTest::newRow("duplicate journal code")
            << QByteArray("POST") << "accounting/journals/create"
            << R"({"company_id":"$C","journal":{"code":"BANK","name":"B"}})" << false << 409;
        // The seed already has an active default journal, and a company may have only one.
        QTest::newRow("second active default")
            << QByteArray("POST") << "accounting/journals/create"
            << R"({"company_id":"$C","journal":{"code":"NEU","name":"Neu","active":true,"is_default":true}})"
            << false << 409;
        // The seed books on 4210, and deleting the account would leave those lines without it.
        // masterDataChangesAndDeletes() deletes an account that nothing is booked on and gets 200.
        QTest::newRow("delete used account")
            << QByteArray("DELETE")
            << "accounting/ledger-accounts/delete?company_id=$C&ledger_account_id=$A"
            << "{}" << false << 409;
        QTest::newRow("delete used journal")
            << QByteArray("DELETE") << "accounting/journals/delete?company_id=$C&journal_id=$J"
            << "{}" << false << 409;
        QTest::newRow("delete exported entry")
            << QByteArray("DELETE") << "accounting/journal-entries/delete?company_id=$C&entry_id=$X"
            << "{}" << false << 409;
        // The lines balance at 1 to 1 and use known accounts, so the export is what stands in the
        // way.
        QTest::newRow("edit exported entry")
            << QByteArray("POST") << "accounting/journal-entries/upsert"
            << R"({"company_id":"$C","entry":{"id":"$X","entry_date":"2026-01-01"},"lines":[{"account_no":"4210","debit":1,"credit":0},{"account_no":"1200","debit":0,"credit":1}]})"
            << false << 409;
        QTest::newRow("delete an invoice's posting")
            << QByteArray("DELETE") << "accounting/journal-entries/delete?company_id=$C&entry_id=$P"
            << "{}" << false << 409;
        QTest::newRow("delete a bank line's posting")
            << QByteArray("DELETE") << "accounting/journal-entries/delete?company_id=$C&entry_id=$B"
            << "{}" << false << 409;
        // The client sends the entry back as it read it, its source included.
        QTest::newRow("edit an invoice's posting")
            << QByteArray("POST") << "accounting/journal-entries/upsert"
            << R"({"company_id":"$C","entry":{"id":"$P","entry_date":"2026-01-01","source_type":"invoice"},"lines":[{"account_no":"4210","debit":1,"credit":0},{"account_no":"1200","debit":0,"credit":1}]})"
            << false << 409;
        // Answers 400 and not 409: with a null id there is no entry to conflict with, the source
        // type itself is not the user's to give. The type "import" in the upsert test is accepted.
        QTest::newRow("book by hand under a posting's source")
            << QByteArray("POST") << "accounting/journal-entries/upsert"
            << R"({"company_id":"$C","entry":{"id":null,"entry_date":"2026-01-01","source_type":"supplier_invoice"},"lines":[{"account_no":"4210","debit":1,"credit":0},{"account_no":"1200","debit":0,"credit":1}]})"
            << false << 400;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, outsider);
        QFETCH(int, status);
        const Json accounts =
            get(QStringLiteral(
                    "accounting/ledger-accounts/list?company_id=%1&include_inactive=true")
                    .arg(_companyId))
                .body["ledger_accounts"];
        const Json journals =
            get(QStringLiteral("accounting/journals/list?company_id=%1&include_inactive=true")
                    .arg(_companyId))
                .body["journals"];
        const QString rent = textOf(*withValue(accounts, "account_no", "4210"), "id");
        const QString bank = textOf(*withValue(journals, "code", "BANK"), "id");
        const QString exported = exportedEntryId();
        const QString invoicePosting = postedEntryId("invoice");
        const QString bankPosting = postedEntryId("bank_transaction");
        // An empty id would turn the $P and $B rows into requests for no entry at all, and they
        // would no longer test the protection of postings.
        QVERIFY(!invoicePosting.isEmpty() && !bankPosting.isEmpty());
        const std::size_t before = entries().size();
        // Takes its text by value because replace() works in place; the fetched path and body stay
        // as they were.
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("$C"), _companyId)
                .replace(QStringLiteral("$O"), _otherCompanyId)
                .replace(QStringLiteral("$A"), rent)
                .replace(QStringLiteral("$J"), bank)
                .replace(QStringLiteral("$X"), exported)
                .replace(QStringLiteral("$P"), invoicePosting)
                .replace(QStringLiteral("$B"), bankPosting);
        };
        // The body goes out as the bytes of the filled text, so the server gets the JSON just as
        // the row spells it.
        const DevReply reply =
            _server->call(method, fill(path), fill(body).toUtf8(), outsider ? _outsider : _owner);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.body.contains("error"));
        // The count has to match after each refusal: a refused delete removes nothing and a
        // refused upsert adds nothing.
        QCOMPARE(entries().size(), before);
    }

    void masterDataChangesAndDeletes()
    {
        const auto send = [this](const QByteArray &method, const char *path, const Json &body) {
            return _server->call(method, QString::fromLatin1(path), body, _owner);
        };
        const DevReply created =
            send("POST", "accounting/ledger-accounts/create",
                 {{"company_id", _companyId.toStdString()},
                  {"ledger_account", {{"account_no", "4980"}, {"name", "Sonstiges"}}}});
        QCOMPARE(created.status, 200);
        const std::string id = created.body["ledger_account"]["id"].get<std::string>();
        // No account_type was sent, so "asset" is the server's default.
        QCOMPARE(created.body["ledger_account"]["account_type"], Json("asset"));
        QCOMPARE(send("POST", "accounting/ledger-accounts/set-active",
                      {{"company_id", _companyId.toStdString()},
                       {"ledger_account_id", id},
                       {"active", false}})
                     .body["ledger_account"]["active"],
                 Json(false));
        // The account is inactive by now and has no lines, so the delete goes through.
        QCOMPARE(
            _server
                ->call("DELETE",
                       QStringLiteral(
                           "accounting/ledger-accounts/delete?company_id=%1&ledger_account_id=%2")
                           .arg(_companyId, QString::fromStdString(id)),
                       Json::object(), _owner)
                .status,
            200);

        const Json journals =
            get(QStringLiteral("accounting/journals/list?company_id=%1&include_inactive=true")
                    .arg(_companyId))
                .body["journals"];
        // ALT is a journal from the seed. The update below keeps it inactive but marks it as
        // default, and nothing sets it back, so a test added after this one would find it changed.
        const std::string old = (*withValue(journals, "code", "ALT"))["id"].get<std::string>();
        QCOMPARE(send("PUT", "accounting/journals/update",
                      {{"company_id", _companyId.toStdString()},
                       {"journal_id", old},
                       {"journal",
                        {{"code", "ALT"},
                         {"name", "Altbestand"},
                         {"description", nullptr},
                         {"active", false},
                         {"is_default", true}}}})
                     .status,
                 200);
        // An inactive default may stand; switching it on would make a second active default.
        QCOMPARE(
            send("POST", "accounting/journals/set-active",
                 {{"company_id", _companyId.toStdString()}, {"journal_id", old}, {"active", true}})
                .status,
            409);
    }
};

} // namespace tst_devserver_ledger

// Starts the tests without a GUI application. The include below is needed because the Q_OBJECT
// class is defined in this .cpp and its generated code has to be compiled along with it.
QTEST_GUILESS_MAIN(tst_devserver_ledger::TestDevServerLedger)
#include "tst_devserver_ledger.moc"
