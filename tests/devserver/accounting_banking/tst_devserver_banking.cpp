/*
 * Runs a development server on a temporary data folder and checks its bank reconciliations and
 * SEPA batches purely through requests and their status codes. The setup slot starts the server,
 * signs in and stores the token, the company id and two payment account ids, which the helper
 * methods put into later requests. One slot reads the seeded records, and the other two create
 * their own and push them through allowed and refused steps. In these checks 400 answers input
 * that is invalid in itself, while 409 answers a request that conflicts with the current state or
 * with sums already booked.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_banking {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key and a value that is not a string both give an empty text, so the checks below can
// test for emptiness without looking at the type first.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The result points into the list that was passed in, so callers keep that list in a named
// variable for as long as they use the entry. The first hit wins, and null means no entry carries
// that text.
const Json *withText(const Json &list, const char *key, const char *value)
{
    for (const Json &entry : list) {
        if (text(entry, key) == QString::fromUtf8(value))
            return &entry;
    }
    return nullptr;
}

// Local calendar day at midnight, without a zone suffix; 5 March 2026 becomes
// 2026-03-05T00:00:00.000.
std::string today()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString() + "T00:00:00.000";
}

} // namespace

// Qt Test runs the slots in the order they are declared, against one server and one store. The
// seed check has to stay first: the reconciliation slot leaves further closed reconciliations
// dated today, and the seed check could then pick one of those as its closed record and fail the
// comparison of periods.
class TestDevServerBanking final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after the temporary folder because members are destroyed in reverse order: the
    // server object goes first, and only then is the folder it was started on removed.
    std::unique_ptr<DevServerProcess> _server;
    // Empty until initTestCase fills them; every request after the sign-in depends on the token in
    // _owner.
    QString _owner, _companyId, _house, _debit;

    DevReply get(const QString &path) { return _server->call("GET", path, QByteArray(), _owner); }
    DevReply send(const QByteArray &method, const QString &path, const Json &body)
    {
        return _server->call(method, path, body, _owner);
    }
    std::string company() const { return _companyId.toStdString(); }
    // The path must contain %1, which is replaced by the company id only here, after callers have
    // appended their own query parts. The array is returned as a copy, so it outlives the reply.
    Json list(const QString &path, const char *key) { return get(path.arg(_companyId)).body[key]; }
    // The period is the single day today, with equal start and end, so only bank lines of today
    // can fall into it.
    DevReply createReconciliation(const char *status)
    {
        return send("POST", QStringLiteral("accounting/bank-reconciliations/create"),
                    {{"company_id", company()},
                     {"reconciliation", {{"payment_account_id", _house.toStdString()}, {"period_from", today()},
                                         {"period_to", today()}, {"status", status}}}});
    }
    // The amount is passed as Json so that whole and fractional numbers both reach the server in
    // the form the test wrote them.
    DevReply match(const QString &reconciliation, const QString &line, const QString &payment, const Json &amount)
    {
        return send("POST", QStringLiteral("accounting/bank-reconciliations/matches/create"),
                    {{"company_id", company()},
                     {"match", {{"reconciliation_id", reconciliation.toStdString()}, {"bank_transaction_id", line.toStdString()},
                                {"payment_id", payment.toStdString()}, {"matched_amount", amount}}}});
    }
    // Sends the whole record back with nothing but the status changed. The change is made on a
    // copy, so a test can reuse the record it got at creation for one step after another.
    DevReply setStatus(const Json &batch, const char *status)
    {
        Json header = batch;
        header["status"] = status;
        return send("PUT", QStringLiteral("accounting/sepa-batches/update"),
                    {{"company_id", company()}, {"batch_id", batch["id"]}, {"sepa_batch", header}});
    }

private Q_SLOTS:
    // The order matters: signing in needs the running server, the company list needs the token,
    // and the account list needs the company id. A failed check here makes Qt Test skip the
    // remaining slots.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        const Json accounts = list(QStringLiteral("accounting/payment-accounts/list?company_id=%1&include_inactive=true"),
                                   "payment_accounts");
        _house = text(*withText(accounts, "name", "Geschäftskonto Hausbank"), "id");
        _debit = text(*withText(accounts, "name", "Lastschriftkonto"), "id");
    }

    // The seed: this month's open reconciliation with the bakery's match before last month's
    // closed one; the draft and the executed batch with their items.
    void seedShowsTheDemoRecords()
    {
        const Json reconciliations = list(
            QStringLiteral("accounting/bank-reconciliations/list?company_id=%1&payment_account_id=") + _house + QStringLiteral("&limit=100"),
            "bank_reconciliations");
        const Json *open = withText(reconciliations, "status", "open");
        const Json *closed = withText(reconciliations, "status", "closed");
        QVERIFY(open && closed);
        // Comparing the texts is enough, since ISO dates put the year first and therefore sort in
        // date order.
        QVERIFY(text(*open, "period_from") > text(*closed, "period_from"));
        QVERIFY(!text(*closed, "closed_by").isEmpty());
        const Json matches = list(QStringLiteral("accounting/bank-reconciliations/matches/list?company_id=%1&reconciliation_id=") +
                                      text(*open, "id"),
                                  "matches");
        QCOMPARE(matches.size(), std::size_t(1));
        QCOMPARE(matches[0]["matched_amount"].get<double>(), 1190.0);

        const Json batches = list(QStringLiteral("accounting/sepa-batches/list?company_id=%1&limit=100"), "sepa_batches");
        const Json *draft = withText(batches, "status", "draft");
        const Json *executed = withText(batches, "status", "executed");
        QVERIFY(draft && executed);
        QCOMPARE(text(*draft, "payment_account_id"), _house);
        QCOMPARE(text(*executed, "batch_type"), QStringLiteral("direct_debit"));
        QCOMPARE(text(*executed, "payment_account_id"), _debit);
        const Json items =
            list(QStringLiteral("accounting/sepa-batches/items/list?company_id=%1&batch_id=") + text(*draft, "id"), "items");
        QVERIFY(withText(items, "counterparty_name", "Schrauben Meier KG"));
        QCOMPARE((*withText(items, "counterparty_name", "Stahlhandel Nord GmbH"))["amount"].get<double>(), 428.0);
    }

    // A match needs a line of the reconciliation's account in its period; a line's matches
    // never pass its amount; a closed reconciliation takes no match and cannot close again.
    void matchesAreChecked()
    {
        const Json lines = list(QStringLiteral("accounting/bank-transactions/list?company_id=%1&payment_account_id=") + _house +
                                    QStringLiteral("&limit=200"),
                                "bank_transactions");
        const Json *line = withText(lines, "reference", "Stahlprofile Lieferung April");
        QVERIFY(line);
        // Money leaving the account is negative on a bank line. The amounts of the matches below
        // are chosen to add up to exactly this value.
        QCOMPARE((*line)["amount"].get<double>(), -428.0);
        const Json payments = list(QStringLiteral("accounting/payments/list?company_id=%1&direction=out&limit=200"), "payments");
        const QString payment = text(*withText(payments, "reference", "Stahlprofile Lieferung April"), "id");
        const DevReply created = createReconciliation("open");
        QCOMPARE(created.status, 200);
        QCOMPARE(text(created.body, "opened_by").isEmpty(), false);
        const QString reconciliation = text(created.body, "id");
        const QString lineId = text(*line, "id");

        // This line comes from the same account's list, so a wrong account cannot be the cause of
        // the refusal below.
        const Json *oldLine = withText(lines, "counterparty_name", "Bäckerei Schulze GmbH");
        QCOMPARE(match(reconciliation, text(*oldLine, "id"), payment, -1).status, 400);
        QCOMPARE(match(reconciliation, QStringLiteral("nope"), payment, -1).status, 400);
        QCOMPARE(match(reconciliation, lineId, QStringLiteral("nope"), -1).status, 400);
        // After -400.5 the line has -27.5 left. Adding -27.51 would make -428.01, one cent too
        // much, and is refused; -27.5 then fills it to exactly -428. This also shows that the
        // refused attempts, including the earlier ones of -1, were not counted.
        QCOMPARE(match(reconciliation, lineId, payment, -400.5).status, 200);
        const DevReply beyond = match(reconciliation, lineId, payment, -27.51);
        QCOMPARE(beyond.status, 409);
        QVERIFY(beyond.body.contains("error"));
        QCOMPARE(match(reconciliation, lineId, payment, -27.5).status, 200);

        const QString closePath = QStringLiteral("accounting/bank-reconciliations/close");
        const Json closeBody{{"company_id", company()}, {"reconciliation_id", reconciliation.toStdString()}};
        QCOMPARE(send("POST", closePath, closeBody).status, 200);
        QCOMPARE(send("POST", closePath, closeBody).status, 409);
        // The line is already fully matched, so another real amount would be refused for that
        // reason alone. Zero adds nothing to the sum, which leaves the closed state as the cause.
        QCOMPARE(match(reconciliation, lineId, payment, 0).status, 409);
        const Json matches = list(QStringLiteral("accounting/bank-reconciliations/matches/list?company_id=%1&reconciliation_id=") +
                                      reconciliation,
                                  "matches");
        // Closing also protects the matches already made: they can no longer be deleted.
        QCOMPARE(send("DELETE",
                      QStringLiteral("accounting/bank-reconciliations/matches/delete?company_id=%1&match_id=%2")
                          .arg(_companyId, text(matches[0], "id")),
                      Json::object())
                     .status,
                 409);

        // A reconciliation may be created already closed, and closed_at is filled although the
        // request does not send it. The same account and day as before are accepted again.
        const DevReply closedAtOnce = createReconciliation("closed");
        QCOMPARE(closedAtOnce.status, 200);
        QVERIFY(!text(closedAtOnce.body, "closed_at").isEmpty());
        // Start and end are one day apart in the wrong order. Equal days are fine, as the
        // reconciliations created above show.
        Json reversed{{"company_id", company()},
                      {"reconciliation", {{"payment_account_id", _house.toStdString()}, {"period_from", "2026-03-02T00:00:00.000"},
                                          {"period_to", "2026-03-01T00:00:00.000"}, {"status", "open"}}}};
        QCOMPARE(send("POST", QStringLiteral("accounting/bank-reconciliations/create"), reversed).status, 400);
    }

    // A batch moves along its states only; "generated" needs items; items change only in a
    // draft; a blank message id is numbered; the server's own fields stay.
    void batchesFollowTheirStates()
    {
        // Neither a status nor a message id is sent, so the two checks that follow see what the
        // server fills in; on 5 March 2026 the id starts with MSG-20260305.
        const DevReply created = send("POST", QStringLiteral("accounting/sepa-batches/create"),
                                      {{"company_id", company()},
                                       {"sepa_batch", {{"batch_type", "credit_transfer"}, {"execution_date", today()}}}});
        QCOMPARE(created.status, 200);
        const Json batch = created.body;
        QCOMPARE(text(batch, "status"), QStringLiteral("draft"));
        QVERIFY(text(batch, "message_id").startsWith(QStringLiteral("MSG-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(setStatus(batch, "generated").status, 409);

        const auto addItem = [&](const Json &amount, const char *currency) {
            return send("POST", QStringLiteral("accounting/sepa-batches/items/create"),
                        {{"company_id", company()}, {"item", {{"batch_id", batch["id"]}, {"amount", amount}, {"currency", currency}}}});
        };
        // Only whole cents from 0.01 to 999,999,999.99 make a payment order.
        for (const Json &amount : {Json(99999999999.99), Json(1000000000), Json(0), Json(-5), Json(12.345)})
            QCOMPARE(addItem(amount, "EUR").status, 400);
        // Both ends of the range are themselves valid; the refused 1000000000 lies just one cent
        // above the upper one.
        QCOMPARE(addItem(999999999.99, "EUR").status, 200);
        QCOMPARE(addItem(0.01, "EUR").status, 200);
        // The loop walks a local copy of the list, so deleting on the server does not disturb it.
        // Emptying the batch makes the next item the only one, which items[0] below relies on.
        for (const Json &item : list(QStringLiteral("accounting/sepa-batches/items/list?company_id=%1&batch_id=") + text(batch, "id"), "items"))
            QCOMPARE(send("DELETE", QStringLiteral("accounting/sepa-batches/items/delete?company_id=%1&item_id=%2").arg(_companyId, text(item, "id")),
                          Json::object())
                         .status,
                     200);
        QCOMPARE(addItem(150, "EUR").status, 200);
        const Json items = list(QStringLiteral("accounting/sepa-batches/items/list?company_id=%1&batch_id=") + text(batch, "id"), "items");
        // Compares the written form, because reading a double would not tell 150 from 150.0: a
        // whole number has to come back as a whole number.
        QCOMPARE(items[0]["amount"].dump(), std::string("150"));
        // The batch has an item now, so this refusal comes from skipping the generated state, not
        // from being empty.
        QCOMPARE(setStatus(batch, "sent").status, 409);
        QCOMPARE(setStatus(batch, "generated").status, 200);
        // The amount and currency would be valid in a draft, so the status is what blocks this
        // item.
        const DevReply refused = addItem(237.5, "EUR");
        QCOMPARE(refused.status, 409);
        QVERIFY(refused.body.contains("error"));
        QCOMPARE(send("DELETE", QStringLiteral("accounting/sepa-batches/delete?company_id=%1&batch_id=%2").arg(_companyId, text(batch, "id")),
                      Json::object())
                     .status,
                 409);
        // Going back from generated to draft is allowed and opens the items for changes again, as
        // the next addItem shows.
        const DevReply back = setStatus(batch, "draft");
        QCOMPARE(back.status, 200);
        QCOMPARE(back.body["created_by"], batch["created_by"]);
        QCOMPARE(back.body["message_id"], batch["message_id"]);
        QCOMPARE(addItem(10, "CHF").status, 200);
        // The batch now holds 150 EUR and 10 CHF. The same step succeeded with the EUR item alone,
        // so the added CHF item is what stops it.
        QCOMPARE(setStatus(batch, "generated").status, 409);
        // The same request was refused while the batch was generated. It succeeds here because the
        // failed step before it left the batch a draft.
        QCOMPARE(send("DELETE", QStringLiteral("accounting/sepa-batches/delete?company_id=%1&batch_id=%2").arg(_companyId, text(batch, "id")),
                      Json::object())
                     .status,
                 200);
    }
};

} // namespace tst_devserver_banking

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_devserver_banking::TestDevServerBanking)
#include "tst_devserver_banking.moc"
