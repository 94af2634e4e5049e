// The VAT paths of the development backend: rates, codes, periods, returns and the OSS report.
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_taxes {

namespace {

// Exercises the VAT endpoints of one server process on a temporary, seeded store. get() and send()
// call it as the owner unless a token is given, and listed(), createdId() and withText() pick the
// needed parts out of the replies. All slots share the store and run in the order of declaration.
// They delete the rates, codes and periods they create, except for the last return, which is
// submitted and can no longer be deleted together with its period.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Anything that is not a string, a missing key included, reads as empty, so an id check with
// isEmpty() also covers a refused request.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The pointer leads into `list`, so the list has to outlive it. With a temporary from listed() it
// may be used only within the same expression. The field must be a string or absent, since value()
// throws on any other type.
const Json *withText(const Json &list, const char *key, const char *value)
{
    for (const Json &entry : list)
        if (entry.value(key, std::string()) == value)
            return &entry;
    return nullptr;
}

} // namespace

class TestDevServerTaxes final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after the directory, so the process is destroyed before the directory is removed.
    std::unique_ptr<DevServerProcess> _server;
    // `_other` is a company that the member belongs to and the owner does not;
    // callersNeedMembershipAndTheReportsKey() needs it for the refusals.
    QString _owner, _member, _workshop, _other;

    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    // The company id is added only when the body has none, so a test can address another company
    // by naming it itself.
    DevReply send(const QByteArray &method, const char *path, Json body, const QString &token = {})
    {
        if (!body.contains("company_id"))
            body["company_id"] = _workshop.toStdString();
        return _server->call(method, QString::fromLatin1(path), body, token.isEmpty() ? _owner : token);
    }
    // The filter goes behind the company id as it is and so has to be a complete name=value pair.
    Json listed(const char *area, const char *key, const char *filter = "include_inactive=true")
    {
        return get(QStringLiteral("accounting/%1/list?company_id=%2&%3").arg(QLatin1String(area), _workshop, QLatin1String(filter)))
            .body[key];
    }
    // The reply is const, and operator[] cannot add a missing key there, so the reply must contain
    // `key`.
    QString createdId(const DevReply &reply, const char *key)
    {
        return text(reply.body[key], "id");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        // get() without a token uses `_owner`, so the login above has to come first.
        _workshop = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        const Json memberCompanies = get(QStringLiteral("company/list"), _member).body["companies"];
        for (const Json &company : memberCompanies)
            if (text(company, "company_id") != _workshop)
                _other = text(company, "company_id");
        QVERIFY(!_workshop.isEmpty() && !_other.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seededRatesAndCodes()
    {
        const Json rates = listed("tax-rates", "tax_rates");
        const Json *de19 = withText(rates, "code", "DE19");
        QVERIFY(de19);
        QCOMPARE(text(*de19, "name"), QStringLiteral("Umsatzsteuer 19 %"));
        // Depends on the order of the slots: ratesAndCodesKeepTheirRules() runs later and hands
        // the default to another rate.
        QVERIFY((*de19)["is_default"].get<bool>());
        for (const char *code : {"DE7", "DE0", "AT20", "FR20"})
            QVERIFY2(withText(rates, "code", code), code);
        // DE0 was found above with inactive rates included and is missing here, so it is seeded as
        // inactive and the filter works.
        QVERIFY(!withText(listed("tax-rates", "tax_rates", "include_inactive=false"), "code", "DE0"));
        const Json codes = listed("tax-codes", "tax_codes");
        // The code is looked up through the id of the 19 % rate, which checks the link between the
        // two as well as the accounts.
        const Json *code = withText(codes, "tax_rate_id", (*de19)["id"].get<std::string>().c_str());
        QVERIFY(code);
        QCOMPARE(text(*code, "output_tax_account_no"), QStringLiteral("1776"));
        QCOMPARE(text(*code, "input_tax_account_no"), QStringLiteral("1576"));
    }

    void ratesAndCodesKeepTheirRules()
    {
        // The new rate asks to be the default while DE19 already is, so creating it has to take
        // the mark away from the old one.
        const Json rate = {{"code", "CH8"}, {"name", "Schweiz"}, {"rate", 8.1}, {"country_id", 756}, {"is_default", true}};
        const DevReply created = send("POST", "accounting/tax-rates/create", {{"tax_rate", rate}});
        QCOMPARE(created.status, 200);
        const QString id = createdId(created, "tax_rate");
        // One default per company.
        int defaults = 0;
        const Json allRates = listed("tax-rates", "tax_rates");
        for (const Json &listedRate : allRates)
            defaults += listedRate.value("is_default", false) ? 1 : 0;
        QCOMPARE(defaults, 1);
        QVERIFY(withText(listed("tax-rates", "tax_rates"), "id", id.toUtf8().constData())->value("is_default", false));

        // The id belongs to no rate, and a code must not point at a rate that does not exist.
        const Json code = {{"code", "CH"}, {"name", "Schweiz"}, {"tax_rate_id", "nope"}};
        const DevReply refused = send("POST", "accounting/tax-codes/create", {{"tax_code", code}});
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.body.contains("error"));
        Json valid = code;
        valid["tax_rate_id"] = id.toStdString();
        const QString codeId = createdId(send("POST", "accounting/tax-codes/create", {{"tax_code", valid}}), "tax_code");
        // A rate that a code still uses cannot be deleted and answers 409. Once the code is gone,
        // the same request succeeds.
        QCOMPARE(send("DELETE", "accounting/tax-rates/delete", {{"tax_rate_id", id.toStdString()}}).status, 409);
        QCOMPARE(send("DELETE", "accounting/tax-codes/delete", {{"tax_code_id", codeId.toStdString()}}).status, 200);
        QCOMPARE(send("DELETE", "accounting/tax-rates/delete", {{"tax_rate_id", id.toStdString()}}).status, 200);
        QVERIFY(!withText(listed("tax-rates", "tax_rates"), "id", id.toUtf8().constData()));
    }

    void periodsCheckDaysAndStatus()
    {
        const Json period = {{"period_type", "monthly"}, {"period_year", 2030}, {"period_no", 2},
                             {"date_from", "2030-02-01"}, {"date_to", "2030-02-28"}, {"status", "open"}};
        const QString id = createdId(send("POST", "accounting/tax-periods/create", {{"tax_period", period}}), "tax_period");
        QVERIFY(!id.isEmpty());
        Json backwards = period;
        // The end is now one day before the start on 2030-02-01, which an update has to refuse.
        backwards["date_to"] = "2030-01-31";
        QCOMPARE(send("PUT", "accounting/tax-periods/update", {{"tax_period_id", id.toStdString()}, {"tax_period", backwards}}).status,
                 400);
        QCOMPARE(send("POST", "accounting/tax-periods/set-status", {{"tax_period_id", id.toStdString()}, {"status", "archived"}}).status,
                 400);
        QCOMPARE(send("POST", "accounting/tax-periods/set-status", {{"tax_period_id", id.toStdString()}, {"status", "closed"}}).status,
                 200);
        // A closed period disappears from the list of open ones but is still stored, as the next
        // line shows.
        QVERIFY(!withText(listed("tax-periods", "tax_periods", "include_closed=false"), "id", id.toUtf8().constData()));
        QVERIFY(withText(listed("tax-periods", "tax_periods", "include_closed=true"), "id", id.toUtf8().constData()));
        QCOMPARE(send("DELETE", "accounting/tax-periods/delete", {{"tax_period_id", id.toStdString()}}).status, 200);
    }

    void domesticReturnLeavesOssSalesOutAndCarriesInputTax()
    {
        const QDate today = QDate::currentDate();
        // The span reaches back 90 days from today and not to the start of a quarter, so it does
        // not shrink to a few days when the test runs early in one.
        const QDate from = today.addDays(-90);
        const Json period = {{"period_type", "quarterly"}, {"period_year", today.year()}, {"period_no", 91},
                             {"date_from", from.toString(Qt::ISODate).toStdString()},
                             {"date_to", today.toString(Qt::ISODate).toStdString()}, {"status", "open"}};
        const QString periodId = createdId(send("POST", "accounting/tax-periods/create", {{"tax_period", period}}), "tax_period");
        // Both calls generate for the same period and differ only in `include_oss`, so any
        // difference in the totals comes from that switch.
        const auto generated = [&](bool withOss) {
            const Json body = {{"tax_period_id", periodId.toStdString()}, {"currency", "EUR"}, {"include_oss", withOss}};
            return send("POST", "accounting/vat-returns/generate", body).body["vat_return"]["totals"];
        };
        const Json domestic = generated(false);
        const Json withOss = generated(true);
        // The seeded sales to private customers in Austria and France go through the OSS only.
        QVERIFY(!domestic.contains("oss_breakdown"));
        // The breakdown is keyed by rate, and 20 is the rate of the Austrian and French sales. The
        // key must be absent even when the OSS part is not requested, so these sales are not moved
        // into the domestic figures.
        QVERIFY(!domestic["breakdown"].contains("20"));
        QCOMPARE(domestic["total_net"], withOss["total_net"]);
        QCOMPARE(domestic["document_count"], withOss["document_count"]);
        QVERIFY(withOss["oss_breakdown"].contains("FR"));
        // The seeded supplier invoices of the span give input tax, and the balance is output less input.
        const auto cents = [](const Json &amount) { return qRound64(amount.get<double>() * 100); };
        QVERIFY(cents(domestic["input_tax"]) > 0);
        // Output tax of 300.00 and input tax of 100.00 would give 200.00 to pay. The amounts are
        // compared in cents because differences of doubles need not be exact.
        QCOMPARE(cents(domestic["net_tax"]), cents(domestic["total_tax"]) - cents(domestic["input_tax"]));
        // withText() points into a temporary list here, so the entry is copied before the
        // statement ends.
        const Json vatReturn = *withText(listed("vat-returns", "vat_returns", "x=1"), "tax_period_id", periodId.toUtf8().constData());
        // The return is deleted before its period, and the next slot starts without either of
        // them.
        QCOMPARE(send("DELETE", "accounting/vat-returns/delete", {{"vat_return_id", vatReturn["id"]}}).status, 200);
        QCOMPARE(send("DELETE", "accounting/tax-periods/delete", {{"tax_period_id", periodId.toStdString()}}).status, 200);
    }

    void returnsFollowTheInvoicesAndTheSnapshot()
    {
        const QDate today = QDate::currentDate();
        // The first day plus one month less one day is the last day of the month, whatever its
        // length: 1 February 2028 leads to 1 March and back to 29 February.
        const QDate from(today.year(), today.month(), 1);
        const Json period = {{"period_type", "monthly"}, {"period_year", today.year()}, {"period_no", 90},
                             {"date_from", from.toString(Qt::ISODate).toStdString()},
                             {"date_to", from.addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString()},
                             {"status", "open"}};
        const QString periodId = createdId(send("POST", "accounting/tax-periods/create", {{"tax_period", period}}), "tax_period");
        const Json generate = {{"tax_period_id", periodId.toStdString()}, {"currency", "EUR"}, {"include_oss", true}};
        const DevReply first = send("POST", "accounting/vat-returns/generate", generate);
        QCOMPARE(first.status, 200);
        const Json totals = first.body["vat_return"]["totals"];
        QCOMPARE(text(first.body["vat_return"], "status"), QStringLiteral("draft"));
        QCOMPARE(text(totals, "currency"), QStringLiteral("EUR"));
        // The seeded sales to private customers in Austria and France, apart from the domestic ones.
        QCOMPARE(totals["oss_breakdown"]["AT"]["20"]["net"], Json(240));
        QCOMPARE(totals["oss_breakdown"]["FR"]["20"]["tax"], Json(83.1));
        QVERIFY(!totals["breakdown"].contains("20"));
        QVERIFY(totals["document_count"].get<int>() >= 2);

        const DevReply snapshot = send("POST", "accounting/vat/snapshot",
                                       {{"period_start", period["date_from"]}, {"period_end", period["date_to"]}});
        // The snapshot is calculated for the bare dates without a tax period and must still arrive
        // at the same output tax as the return.
        QCOMPARE(snapshot.body["output_tax"], totals["total_tax"]);

        const DevReply again = send("POST", "accounting/vat-returns/generate", generate);
        const QString returnId = text(again.body["vat_return"], "id");
        // Generating again updates the existing draft under its id. The count below confirms that
        // no second return was stored for the period.
        QCOMPARE(returnId, text(first.body["vat_return"], "id"));
        int ofPeriod = 0;
        const Json allReturns = listed("vat-returns", "vat_returns", "x=1");
        for (const Json &vatReturn : allReturns)
            ofPeriod += text(vatReturn, "tax_period_id") == periodId ? 1 : 0;
        QCOMPARE(ofPeriod, 1);

        const DevReply submitted = send("POST", "accounting/vat-returns/submit",
                                        {{"vat_return_id", returnId.toStdString()}, {"reference", "ELSTER-1"}});
        QCOMPARE(submitted.status, 200);
        QCOMPARE(text(submitted.body["vat_return"], "status"), QStringLiteral("submitted"));
        QCOMPARE(text(submitted.body["vat_return"], "reference"), QStringLiteral("ELSTER-1"));
        QVERIFY(text(submitted.body["vat_return"], "submitted_at").endsWith(u'Z'));
        // From here on the return is final: submitting, generating and deleting it all answer 409,
        // and so does deleting its period, which would leave the return without one.
        QCOMPARE(send("POST", "accounting/vat-returns/submit", {{"vat_return_id", returnId.toStdString()}}).status, 409);
        QCOMPARE(send("POST", "accounting/vat-returns/generate", generate).status, 409);
        QCOMPARE(send("DELETE", "accounting/vat-returns/delete", {{"vat_return_id", returnId.toStdString()}}).status, 409);
        QCOMPARE(send("DELETE", "accounting/tax-periods/delete", {{"tax_period_id", periodId.toStdString()}}).status, 409);

        const DevReply oss = send("POST", "accounting/oss/report",
                                  {{"period_start", period["date_from"]}, {"period_end", period["date_to"]}, {"currency", "EUR"}});
        QCOMPARE(oss.status, 200);
        QCOMPARE(oss.body["document_count"], Json(2));
        // Austria has 240.00 net and France 415.50, which is 83.10 / 0.20, together 655.50. The
        // tax at 20 % is 48.00 + 83.10 = 131.10.
        QCOMPARE(oss.body["total_net"], Json(655.5));
        QCOMPARE(oss.body["breakdown"]["20"]["tax"], Json(131.1));
        QCOMPARE(oss.body["oss_breakdown"]["AT"], totals["oss_breakdown"]["AT"]);
    }

    void callersNeedMembershipAndTheReportsKey()
    {
        QCOMPARE(get(QStringLiteral("accounting/tax-rates/list?company_id=%1").arg(_other)).status, 403);
        // The tax code is empty and would be invalid, yet the answer is 403 and not 400, so
        // membership is checked before the content.
        QCOMPARE(send("POST", "accounting/tax-codes/create", {{"company_id", _other.toStdString()}, {"tax_code", Json::object()}}).status,
                 403);
        const QDate today = QDate::currentDate();
        const Json period = {{"period_start", today.toString(Qt::ISODate).toStdString()},
                             {"period_end", today.toString(Qt::ISODate).toStdString()}};
        QCOMPARE(send("POST", "accounting/oss/report", period, _member).status, 403);
        // The same member may read the rates of this company, so the 403 above comes from the
        // missing right to reports and not from missing membership.
        QCOMPARE(get(QStringLiteral("accounting/tax-rates/list?company_id=%1").arg(_workshop), _member).status, 200);
    }
};

} // namespace tst_devserver_taxes

QTEST_GUILESS_MAIN(tst_devserver_taxes::TestDevServerTaxes)
#include "tst_devserver_taxes.moc"
