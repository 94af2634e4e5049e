/*
 * Runs the development server on a temporary store and checks price lists with their items,
 * recurring invoices and the draft invoices these produce. The slots share one server and one
 * login and run in declaration order, so drafts and schedules made by one slot are still there for
 * the next. Due schedules are worked off when they are read, so the order of reads is part of what
 * is tested: drafts are counted before the first schedule read. Later slots look up their own
 * schedules by id instead of counting, because earlier ones leave theirs behind.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_price_lists {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key or a value of another type gives an empty string, never an exception.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Finds the first entry whose string field equals the value. The pointer leads into the list, so a
// temporary list may be used only within the same statement. Entries without the key are compared
// as an empty string.
const Json *byKey(const Json &list, const char *key, const char *value)
{
    for (const Json &entry : list) {
        if (entry.value(key, std::string()) == value)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDevServerPriceLists final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Comes after _data so that it is destroyed before the directory is removed.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _companyId;

    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    DevReply send(const QByteArray &method, const QString &path, const Json &body)
    {
        return _server->call(method, path, body, _owner);
    }
    // A ready query fragment, placed into the paths as %1 and followed by further parameters.
    QString company() const { return QStringLiteral("company_id=") + _companyId; }
    Json listsWithInactive()
    {
        return get(QStringLiteral("accounting/price-lists/list?%1&include_inactive=true").arg(company())).body["price_lists"];
    }
    Json itemsOf(const QString &listId)
    {
        return get(QStringLiteral("accounting/price-lists/items/list?%1&price_list_id=%2").arg(company(), listId)).body["items"];
    }
    // Not a plain read: asking for the schedules can make due runs, which adds draft invoices.
    // Take any count meant as a "before" value first.
    Json schedules(bool withInactive)
    {
        return get(QStringLiteral("accounting/recurring-invoices/list?%1&include_inactive=%2")
                       .arg(company(), withInactive ? QStringLiteral("true") : QStringLiteral("false")))
            .body["recurring_invoices"];
    }
    // Returns at most 200 drafts, so comparing counts works only while the store holds fewer.
    // Unlike the schedule list, this read makes no run.
    Json drafts()
    {
        return get(QStringLiteral("accounting/documents/list?%1&doc_type=invoice&status=draft&limit=200").arg(company()))
            .body["documents"];
    }

private Q_SLOTS:
    // Later slots depend on _owner and _companyId, so a failure here stops the whole class. The
    // login has to precede the company request, which sends the token.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_companyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seedHasProductsAndItemsOnTheActiveLists()
    {
        const Json products = get(QStringLiteral("accounting/products/list?%1&include_inactive=true").arg(company())).body["products"];
        // The cast avoids comparing an unsigned size with a signed number.
        QVERIFY(int(products.size()) >= 4); // other seeds add products of their own
        const Json *book = byKey(products, "name", "Fachbuch Metallbau");
        QVERIFY(book);
        QCOMPARE((*book)["vat_rate"].get<double>(), 7.0);
        QCOMPARE((*book)["unit_code"], "Stk");
        const Json lists = listsWithInactive();
        for (const char *name : {"Standard 2026", "Stammkunden"}) {
            const Json *list = byKey(lists, "name", name);
            QVERIFY(list);
            QVERIFY(!itemsOf(text(*list, "id")).empty());
        }
        QVERIFY(itemsOf(text(*byKey(lists, "name", "Aktion Frühjahr"), "id")).empty());
    }

    // Follows one list from creation to deletion, adding an item and trying refused requests on
    // the way. The list is removed at the end, so later slots do not see it.
    void priceListLifecycle()
    {
        DevReply created = send("POST", QStringLiteral("accounting/price-lists/create"),
                                Json{{"company_id", _companyId.toStdString()},
                                     {"price_list", {{"name", "Großhandel 2026"}, {"currency", "eur"}, {"active", true}}}});
        QCOMPARE(created.status, 200);
        const QString listId = text(created.body, "id");
        // The currency is kept as it was sent, in lower case.
        QCOMPARE(created.body["currency"], "eur");
        const Json products = get(QStringLiteral("accounting/products/list?%1").arg(company())).body["products"];
        const std::string montage = (*byKey(products, "name", "Montagestunde"))["id"];
        DevReply item = send("POST", QStringLiteral("accounting/price-lists/items/create"),
                             Json{{"company_id", _companyId.toStdString()},
                                  {"price_list_id", listId.toStdString()},
                                  {"item", {{"product_id", montage}, {"unit_price_net", 58.5}, {"min_quantity", 1.0},
                                            {"valid_from", "2026-03-29T00:00:00.000"}}}});
        QCOMPARE(item.status, 200);
        // A timestamp is cut down to its date: 2026-03-29T00:00:00.000 comes back as 2026-03-29,
        // without slipping to the day before.
        QCOMPARE(item.body["valid_from"], "2026-03-29");
        const QString itemId = text(item.body, "id");
        QCOMPARE(itemsOf(listId).size(), size_t(1));

        // An item of another list is not found through this one.
        const QString standard = text(*byKey(listsWithInactive(), "name", "Standard 2026"), "id");
        // The item exists and so does the list, but they do not belong together. Both update and
        // delete must answer 404 rather than reach the item by its id alone.
        QCOMPARE(send("PUT", QStringLiteral("accounting/price-lists/items/update"),
                      Json{{"company_id", _companyId.toStdString()}, {"price_list_id", standard.toStdString()},
                           {"item_id", itemId.toStdString()}, {"item", {{"name", "x"}}}})
                     .status,
                 404);
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/price-lists/items/delete?%1&price_list_id=%2&item_id=%3")
                                             .arg(company(), standard, itemId), Json::object(), _owner)
                     .status,
                 404);
        // A custom item needs a name; a period may not end before it starts.
        QCOMPARE(send("POST", QStringLiteral("accounting/price-lists/items/create"),
                      Json{{"company_id", _companyId.toStdString()}, {"price_list_id", listId.toStdString()},
                           {"item", {{"unit_price_net", 1}}}})
                     .status,
                 400);
        // The name is given, so the reversed period is what is left to refuse: it starts on 1
        // February and ends on 1 January.
        QCOMPARE(send("POST", QStringLiteral("accounting/price-lists/items/create"),
                      Json{{"company_id", _companyId.toStdString()}, {"price_list_id", listId.toStdString()},
                           {"item", {{"name", "x"}, {"valid_from", "2026-02-01"}, {"valid_to", "2026-01-01"}}}})
                     .status,
                 400);

        // An inactive list disappears from the normal listing but can still be deleted by its id
        // below.
        QCOMPARE(send("POST", QStringLiteral("accounting/price-lists/set-active"),
                      Json{{"company_id", _companyId.toStdString()}, {"price_list_id", listId.toStdString()}, {"active", false}})
                     .status,
                 200);
        const Json active = get(QStringLiteral("accounting/price-lists/list?%1&include_inactive=false").arg(company())).body["price_lists"];
        QVERIFY(!byKey(active, "id", listId.toStdString().c_str()));

        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/price-lists/delete?%1&price_list_id=%2").arg(company(), listId),
                               Json::object(), _owner)
                     .status,
                 200);
        QVERIFY(!byKey(listsWithInactive(), "id", listId.toStdString().c_str()));
        // Once the list is gone, asking for its items gives 404, not an empty array.
        QCOMPARE(get(QStringLiteral("accounting/price-lists/items/list?%1&price_list_id=%2").arg(company(), listId)).status, 404);
    }

    // The company is checked before the list: with a foreign company the answer is 403 although
    // list x does not exist either. With the own company the same list id gives 404.
    void strangersAreRefused()
    {
        QCOMPARE(get(QStringLiteral("accounting/price-lists/items/list?company_id=elsewhere&price_list_id=x")).status, 403);
        QCOMPARE(get(QStringLiteral("accounting/recurring-invoices/list?company_id=elsewhere")).status, 403);
        QCOMPARE(get(QStringLiteral("accounting/price-lists/items/list?%1&price_list_id=x").arg(company())).status, 404);
    }

    // The seeded monthly schedule is due at the first start: the first read makes its run.
    void dueScheduleRunsOnRead()
    {
        // Must be read before schedules(), since that call makes the due run and adds its draft.
        const int draftsBefore = int(drafts().size());
        const Json active = schedules(false);
        QCOMPARE(int(active.size()), 1);
        const Json &schedule = active[0];
        QCOMPARE(schedule["customer_name"], "Autohaus Krüger KG");
        // rule_anchor is kept out of the reply to clients.
        QVERIFY(!schedule.contains("rule_anchor"));
        const QDateTime next = QDateTime::fromString(text(schedule, "next_run_at"), Qt::ISODateWithMs);
        // A monthly step is at least 28 days, so 20 leaves room for a start that was due a few
        // days ago.
        QVERIFY(next > QDateTime::currentDateTimeUtc().addDays(20));
        const Json runs = get(QStringLiteral("accounting/recurring-invoices/runs/list?%1&recurring_id=%2")
                                  .arg(company(), text(schedule, "id")))
                              .body["runs"];
        // Three runs are listed, newest first, yet only one draft is added below. The read
        // therefore made a single run, and the others were there before.
        QCOMPARE(int(runs.size()), 3);
        QCOMPARE(runs[0]["status"], "created");
        QVERIFY(runs[0]["document_id"].is_string());
        QCOMPARE(runs[1]["status"], "created");
        QCOMPARE(runs[2]["status"], "failed");
        // Both times are written in the same ISO form, so comparing them as strings also orders
        // them by time.
        QVERIFY(text(runs[0], "scheduled_for") > text(runs[1], "scheduled_for"));
        const Json now = drafts();
        QCOMPARE(int(now.size()), draftsBefore + 1);
        // Ties the run to its result: the document id recorded in the run must be found among the
        // drafts.
        const Json *made = byKey(now, "id", text(runs[0], "document_id").toStdString().c_str());
        QVERIFY(made);
        QCOMPARE((*made)["customer_name"], "Autohaus Krüger KG");
        QCOMPARE(int(schedules(true).size()), 2);
    }

    // Each row becomes one call of scheduleRules. FREQ with INTERVAL, COUNT or UNTIL is accepted;
    // a missing or hourly FREQ, an interval of 0 and a part such as BYDAY are refused.
    void scheduleRules_data()
    {
        QTest::addColumn<QString>("rrule");
        QTest::addColumn<int>("status");
        QTest::newRow("weekly with count") << "FREQ=WEEKLY;INTERVAL=2;COUNT=3" << 200;
        QTest::newRow("yearly until") << "FREQ=YEARLY;UNTIL=20301231T000000Z" << 200;
        QTest::newRow("hourly") << "FREQ=HOURLY" << 400;
        QTest::newRow("interval 0") << "FREQ=DAILY;INTERVAL=0" << 400;
        QTest::newRow("no freq") << "INTERVAL=1" << 400;
        QTest::newRow("unknown part") << "FREQ=DAILY;BYDAY=MO" << 400;
    }
    void scheduleRules()
    {
        QFETCH(QString, rrule);
        QFETCH(int, status);
        // Any draft will do as the template, but at least one must exist. The start in 2030 keeps
        // the accepted schedules from being due, so they add no drafts to later slots.
        const std::string templateId = drafts()[0]["id"];
        const DevReply reply = send("POST", QStringLiteral("accounting/recurring-invoices/create"),
                                    Json{{"company_id", _companyId.toStdString()},
                                         {"recurring_invoice", {{"template_document_id", templateId},
                                                                {"rrule", rrule.toStdString()},
                                                                {"timezone", "Europe/Berlin"},
                                                                {"next_run_at", "2030-01-01T09:00:00.000"},
                                                                {"active", true}}}});
        QCOMPARE(reply.status, status);
        if (status == 400)
            QVERIFY(reply.body.contains("error"));
        else
            QCOMPARE(reply.body["next_run_at"], "2030-01-01T09:00:00.000");
    }

    /// A draft invoice of the first customer, for a schedule of its own.
    std::string ownDraft()
    {
        // The result is empty when there is no customer or the invoice was not created. Callers
        // use a fresh draft so they can change or delete it without touching the template of
        // another schedule.
        const Json customers = get(QStringLiteral("accounting/customers/list?%1").arg(company())).body["customers"];
        if (!customers.is_array() || customers.empty())
            return {};
        const DevReply made = send("POST", QStringLiteral("accounting/invoices/create"),
                                   Json{{"company_id", _companyId.toStdString()},
                                        {"invoice", {{"customer_id", customers[0]["id"]}, {"currency", "EUR"},
                                                     {"items", Json::array({{{"name", "Wartung"}, {"quantity", 1},
                                                                             {"unit_price_net", 10}, {"vat_rate", 19}}})}}}});
        return made.body.value("id", std::string());
    }
    // Sends no active field, and the schedule is on all the same. Pass next in UTC: the text then
    // ends in Z and names a definite moment. A refused request gives an empty id.
    QString createSchedule(const std::string &templateId, const char *rrule, const char *zone, const QDateTime &next)
    {
        const DevReply created = send("POST", QStringLiteral("accounting/recurring-invoices/create"),
                                      Json{{"company_id", _companyId.toStdString()},
                                           {"recurring_invoice", {{"template_document_id", templateId}, {"rrule", rrule},
                                                                  {"timezone", zone},
                                                                  {"next_run_at", next.toString(Qt::ISODateWithMs).toStdString()}}}});
        return created.status == 200 ? text(created.body, "id") : QString();
    }
    // Reading the runs also makes those that are due, so a test needs no separate step to trigger
    // them.
    Json runsOf(const QString &id)
    {
        return get(QStringLiteral("accounting/recurring-invoices/runs/list?%1&recurring_id=%2").arg(company(), id)).body["runs"];
    }

    // COUNT reached switches the schedule off; only a new rule or start switches it on again.
    void countSwitchesOff()
    {
        const std::string templateId = ownDraft();
        QVERIFY(!templateId.empty());
        // Daily from three days ago, the starts at -3, -2 and -1 days and today are all due by
        // now. COUNT=2 allows only the first two, so exactly two runs are expected. The unknown
        // time zone must not stop them.
        const QString id = createSchedule(templateId, "FREQ=DAILY;COUNT=2", "Mars/Olympus",
                                          QDateTime::currentDateTimeUtc().addDays(-3));
        QVERIFY(!id.isEmpty());
        const Json runs = runsOf(id);
        // Prints the whole reply on failure, which shows an error object if the server sent one
        // instead of a list.
        QVERIFY2(runs.is_array(), runs.dump().c_str());
        QCOMPARE(int(runs.size()), 2);
        QCOMPARE(runs[0]["status"], "created");
        // A finished schedule is switched off, not deleted: it is missing here but still found in
        // the list with inactive ones.
        QVERIFY(!byKey(schedules(false), "id", id.toStdString().c_str()));
        const Json all = schedules(true);
        const Json *stopped = byKey(all, "id", id.toStdString().c_str());
        QVERIFY(stopped);
        // The update that follows changes the time zone to UTC but repeats the rule, and is still
        // refused. Only a changed rule or start begins a new count.
        QCOMPARE((*stopped)["active"], false);
        // Switched on again with the same rule and start, it would run beyond its COUNT.
        QCOMPARE(send("PUT", QStringLiteral("accounting/recurring-invoices/update"),
                      Json{{"company_id", _companyId.toStdString()}, {"recurring_id", id.toStdString()},
                           {"recurring_invoice", {{"template_document_id", templateId}, {"rrule", "FREQ=DAILY;COUNT=2"},
                                                  {"timezone", "UTC"}, {"active", true}}}})
                     .status,
                 409);
        // A new rule starts a new count.
        QCOMPARE(send("PUT", QStringLiteral("accounting/recurring-invoices/update"),
                      Json{{"company_id", _companyId.toStdString()}, {"recurring_id", id.toStdString()},
                           {"recurring_invoice", {{"template_document_id", templateId}, {"rrule", "FREQ=WEEKLY;COUNT=2"},
                                                  {"timezone", "UTC"}, {"active", true}}}})
                     .status,
                 200);
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/recurring-invoices/delete?%1&recurring_id=%2").arg(company(), id),
                               Json::object(), _owner)
                     .status,
                 200);
        // The runs can no longer be reached once their schedule is deleted.
        QCOMPARE(get(QStringLiteral("accounting/recurring-invoices/runs/list?%1&recurring_id=%2").arg(company(), id)).status, 404);
    }

    void missingTemplateGivesAFailedRun()
    {
        const std::string templateId = ownDraft();
        // One minute overdue with a monthly rule means exactly one run is due.
        const QString id = createSchedule(templateId, "FREQ=MONTHLY", "Europe/Berlin", QDateTime::currentDateTimeUtc().addSecs(-60));
        QVERIFY(!id.isEmpty());
        // Removes the template straight from the store, behind the API. It has to happen after the
        // schedule is created and before runsOf(), because that read makes the run and looks for
        // the template.
        QVERIFY(_server->writeStore("DELETE FROM accounting_json_documents WHERE collection = 'invoices' AND id = '" +
                                    QByteArray::fromStdString(templateId) + "'"));
        const Json runs = runsOf(id);
        QCOMPARE(int(runs.size()), 1);
        QCOMPARE(runs[0]["status"], "failed");
        QCOMPARE(runs[0]["error"], "Template invoice not found");
        // A failed run is recorded with its reason but does not switch the schedule off.
        QVERIFY(byKey(schedules(false), "id", id.toStdString().c_str()));
    }

    void draftInvoicesAsDocumentRows()
    {
        const Json rows = drafts();
        QVERIFY(!rows.empty());
        for (const Json &row : rows) {
            QCOMPARE(row["doc_type"], "invoice");
            QCOMPARE(row["status"], "draft");
        }
        // In a full run the store holds more than one invoice by now, yet next_cursor is null:
        // limit cuts the list short without offering a next page.
        const Json one = get(QStringLiteral("accounting/documents/list?%1&doc_type=invoice&limit=1").arg(company())).body;
        QCOMPARE(int(one["documents"].size()), 1);
        QVERIFY(one["next_cursor"].is_null());
    }
};

} // namespace tst_devserver_price_lists

// Needs no GUI, only a QCoreApplication. The moc file is included below because the Q_OBJECT class
// lives in this source file.
QTEST_GUILESS_MAIN(tst_devserver_price_lists::TestDevServerPriceLists)
#include "tst_devserver_price_lists.moc"
