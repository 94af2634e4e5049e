/*
 * Starts a development server on a temporary data directory and checks its fixed asset register
 * and depreciation rows through the calls a client would send. The set-up logs in, keeps the
 * tokens and finds two companies; the tests then create, edit, dispose of and delete assets over
 * those calls and read the lists back to see what the server kept. One server process and one
 * register serve the whole run, so assets made by one test are still there for the next. For that
 * reason the checks look rows up by asset number and do not count the register.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_fixed_assets {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key or a value that is not a string gives an empty string, so callers test the result
// with isEmpty() or compare it straight away.
QString textOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The pointer leads into `list` and is valid only while that list lives, so callers that read
// through it keep the list in a variable. Only a plain null test may take a temporary, as the last
// check of the disposal test does.
const Json *withAssetNo(const Json &list, const char *no)
{
    for (const Json &entry : list) {
        if (entry.value("asset_no", std::string()) == no)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDevServerFixedAssets final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data, so it is destroyed first and the process object is gone before its
    // directory is removed.
    std::unique_ptr<DevServerProcess> _server;
    // _owner and _outsider hold login tokens. _otherCompanyId is a company from kMember's list
    // that differs from _companyId; outsidersAreRefused() asks for it with the _outsider token.
    QString _owner, _outsider, _companyId, _otherCompanyId;

    Json assets(bool includeInactive)
    {
        return _server
            ->call("GET",
                   QStringLiteral("accounting/fixed-assets/list?company_id=%1&include_inactive=%2&limit=500")
                       .arg(_companyId, includeInactive ? QStringLiteral("true") : QStringLiteral("false")),
                   QByteArray(), _owner)
            .body["fixed_assets"];
    }
    /// This test's rows of the month that starts on `first` (other seeds share the company).
    Json scheduleOf(const QString &first, const char *assetNo)
    {
        // Both ends of the range are the same day, as %2 is filled in twice; the server still
        // answers with the row of the whole month, for example 2024-02-01 to 2024-02-29. The reply
        // stays in a variable because the loop below walks through its body.
        const DevReply reply = _server->call(
            "GET",
            QStringLiteral("accounting/depreciation-schedules/list?company_id=%1&from_date=%2&to_date=%2"
                           "&include_inactive=true")
                .arg(_companyId, first),
            QByteArray(), _owner);
        Json own = Json::array();
        for (const Json &row : reply.body["rows"]) {
            if (row.value("asset_no", std::string()) == assetNo)
                own.push_back(row);
        }
        return own;
    }
    // Gives the new asset's id, or an empty string when the server answers anything but 200, so
    // callers check it before use. The asset is active, straight-line and booked to 4830, which
    // lastMonthTakesTheRemainder() reads back from the schedule.
    QString create(const char *no, double cost, double salvage, int months, const char *acquired)
    {
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"fixed_asset",
                            {{"asset_no", no},
                             {"name", "Test"},
                             {"acquisition_date", acquired},
                             {"acquisition_cost", cost},
                             {"salvage_value", salvage},
                             {"useful_life_months", months},
                             {"depreciation_method", "straight_line"},
                             {"expense_account_no", "4830"},
                             {"active", true}}}};
        const DevReply reply = _server->call("POST", QStringLiteral("accounting/fixed-assets/create"), body, _owner);
        return reply.status == 200 ? textOf(reply.body["fixed_asset"], "id") : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _outsider = _server->login(kAdmin, kPassword);
        const Json companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _owner).body["companies"];
        _companyId = textOf(companies[0], "company_id");
        const QString member = _server->login(kMember, kPassword);
        const Json memberCompanies =
            _server->call("GET", QStringLiteral("company/list"), QByteArray(), member).body["companies"];
        // With several other companies the last one listed wins; the check below stops the run if
        // there is none.
        for (const Json &company : memberCompanies) {
            if (textOf(company, "company_id") != _companyId)
                _otherCompanyId = textOf(company, "company_id");
        }
        QVERIFY(!_companyId.isEmpty() && !_otherCompanyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // A salvage value above the cost and a number another asset holds are refused, on create and
    // on update, and the register stays as it was; an asset keeps its own number on an edit.
    void refusedAssetsLeaveTheRegister_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("assetNo");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("salvage");
        QTest::addColumn<int>("status");
        // One cent above the cost is enough for a refusal, while AV-901 below is accepted with
        // salvage equal to cost: the limit itself is allowed.
        QTest::newRow("create: salvage above cost") << false << "AV-900" << 1000.0 << 1000.01 << 400;
        QTest::newRow("create: number taken") << false << "AV-001" << 1000.0 << 0.0 << 409;
        QTest::newRow("create: salvage equal to cost") << false << "AV-901" << 1000.0 << 1000.0 << 200;
        QTest::newRow("update: salvage above cost") << true << "AV-950" << 500.0 << 600.0 << 400;
        QTest::newRow("update: another asset's number") << true << "AV-002" << 500.0 << 0.0 << 409;
        // The check for a taken number has to leave out the asset being edited, or saving AV-950
        // under its own number would answer 409.
        QTest::newRow("update: its own number") << true << "AV-950" << 700.0 << 100.0 << 200;
    }
    void refusedAssetsLeaveTheRegister()
    {
        QFETCH(bool, update);
        QFETCH(QString, assetNo);
        QFETCH(double, cost);
        QFETCH(double, salvage);
        QFETCH(int, status);
        QString id;
        // The first update row to run makes AV-950 and later ones find it again, so a row also
        // works when it is run alone.
        if (update) {
            const Json before = assets(true);
            id = withAssetNo(before, "AV-950") ? textOf(*withAssetNo(before, "AV-950"), "id") : create("AV-950", 500, 0, 12, "2026-01-01");
            QVERIFY(!id.isEmpty());
        }
        // Taken once AV-950 exists; taken earlier, the comparison after a refusal would see the
        // new asset as a change.
        const Json before = assets(true);
        Json body = {{"company_id", _companyId.toStdString()},
                     {"fixed_asset",
                      {{"asset_no", assetNo.toStdString()},
                       {"name", "Prüfstand"},
                       {"acquisition_date", "2026-01-01T00:00:00.000"},
                       {"acquisition_cost", cost},
                       {"salvage_value", salvage},
                       {"useful_life_months", 12}}}};
        if (update)
            body["fixed_asset_id"] = id.toStdString();
        const DevReply reply = _server->call(update ? "PUT" : "POST",
                                             update ? QStringLiteral("accounting/fixed-assets/update")
                                                    : QStringLiteral("accounting/fixed-assets/create"),
                                             body, _owner);
        QCOMPARE(reply.status, status);
        if (status != 200) {
            QVERIFY(reply.body.contains("error"));
            // Whole lists are compared, so a field changed by a refused update shows up as well as
            // an added asset.
            QCOMPARE(assets(true), before);
        }
        // No month of the register depreciates below zero.
        const Json rows = _server
                              ->call("GET",
                                     QStringLiteral("accounting/depreciation-schedules/list?company_id=%1&from_date=2026-02-01"
                                                    "&to_date=2026-02-28&include_inactive=true")
                                         .arg(_companyId),
                                     QByteArray(), _owner)
                              .body["rows"];
        // The assets of this test start in January 2026 and last 12 months, so February lies
        // within their life. Salvage of 1000.01 on a cost of 1000 would leave -0.01 to spread;
        // equal values leave 0, which passes.
        for (const Json &row : rows)
            QVERIFY(row["amount"].get<double>() >= 0);
    }

    void seedHoldsTheWorkshopAssets()
    {
        const Json all = assets(true);
        const Json active = assets(false);
        for (const char *no : {"AV-001", "AV-002", "AV-003", "AV-004"})
            QVERIFY2(withAssetNo(all, no), no);
        // AV-004 is missing from the active list because it is inactive, not merely disposed of:
        // T-DISP further down keeps its place there after a disposal.
        QVERIFY(!withAssetNo(active, "AV-004"));
        const Json *disposed = withAssetNo(all, "AV-004");
        QVERIFY(disposed && disposed->contains("disposed_at"));
        QCOMPARE(textOf(*withAssetNo(all, "AV-002"), "accumulated_depreciation_account_no"), QStringLiteral("0440"));
    }

    void lastMonthTakesTheRemainder()
    {
        // Sent at local midnight without a zone: stored and answered as the same calendar day.
        QVERIFY(!create("T-1000", 1000, 0, 3, "2024-01-15T00:00:00.000").isEmpty());
        const Json listed = assets(false);
        QVERIFY(withAssetNo(listed, "T-1000"));
        QCOMPARE(textOf(*withAssetNo(listed, "T-1000"), "acquisition_date"),
                 QStringLiteral("2024-01-15T00:00:00.000"));
        QStringList amounts;
        // One month on either side of the three-month life must have no row, shown as "-". Bought
        // on 15 January, the asset still gets a full first month: 1000 / 3 rounds to 333.33, two
        // of these make 666.66, and the last month takes the remaining 333.34.
        for (const char *month : {"2023-12-01", "2024-01-01", "2024-02-01", "2024-03-01", "2024-04-01"}) {
            const Json rows = scheduleOf(QString::fromLatin1(month), "T-1000");
            amounts << (rows.empty() ? QStringLiteral("-") : QString::number(rows[0]["amount"].get<double>(), 'f', 2));
        }
        QCOMPARE(amounts, QStringList({"-", "333.33", "333.33", "333.34", "-"}));
        const Json february = scheduleOf(QStringLiteral("2024-02-01"), "T-1000")[0];
        QCOMPARE(textOf(february, "period_start"), QStringLiteral("2024-02-01"));
        // 2024 is a leap year, so the period has to end on the 29th.
        QCOMPARE(textOf(february, "period_end"), QStringLiteral("2024-02-29"));
        QCOMPARE(textOf(february, "expense_account_no"), QStringLiteral("4830"));
    }

    void monthsAddUpToCostMinusSalvage()
    {
        QVERIFY(!create("T-SUM", 12345.67, 1000.01, 7, "2025-05-31T00:00:00.000").isEmpty());
        qint64 cents = 0;
        // Nine months are read for a life of seven, May to November 2025, so rows running on past
        // the end would spoil the sum.
        for (int i = 0; i < 9; ++i) {
            const QString first = QDate(2025, 5, 1).addMonths(i).toString(Qt::ISODate);
            // Each amount is rounded to whole cents before adding, which keeps the small errors of
            // binary fractions out of the total.
            for (const Json &row : scheduleOf(first, "T-SUM"))
                cents += qRound64(row["amount"].get<double>() * 100);
        }
        // 12345.67 - 1000.01 = 11345.66, which is 1134566 cents.
        QCOMPARE(cents, qint64(1134566));
    }

    void disposalEndsTheRowsAndTheAssetStaysListed()
    {
        const QString id = create("T-DISP", 1200, 0, 12, "2024-01-01T00:00:00.000");
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"fixed_asset_id", id.toStdString()},
                           {"disposed_at", "2024-03-10T00:00:00.000"}};
        QCOMPARE(_server->call("POST", QStringLiteral("accounting/fixed-assets/dispose"), body, _owner).status, 200);
        // Twelve months from January would run to December; the disposal on 10 March leaves March
        // its row and ends the schedule there.
        QCOMPARE(scheduleOf(QStringLiteral("2024-03-01"), "T-DISP").size(), std::size_t(1));
        QVERIFY(scheduleOf(QStringLiteral("2024-04-01"), "T-DISP").empty());
        const Json active = assets(false);
        const Json *listed = withAssetNo(active, "T-DISP");
        QVERIFY(listed);
        QCOMPARE(textOf(*listed, "disposed_at"), QStringLiteral("2024-03-10T00:00:00.000"));

        const QString path = QStringLiteral("accounting/fixed-assets/delete?company_id=%1&fixed_asset_id=%2").arg(_companyId, id);
        QCOMPARE(_server->call("DELETE", path, Json::object(), _owner).status, 200);
        // Deletion, unlike disposal, takes the asset out of the list that includes inactive ones
        // too.
        QVERIFY(!withAssetNo(assets(true), "T-DISP"));
    }

    void outsidersAreRefused()
    {
        // The register and the schedule are separate calls, so each has to refuse a company the
        // login does not belong to.
        for (const QString &path : {QStringLiteral("accounting/fixed-assets/list?company_id=%1&include_inactive=true"),
                                    QStringLiteral("accounting/depreciation-schedules/list?company_id=%1"
                                                   "&from_date=2024-01-01&to_date=2024-01-31")}) {
            const DevReply reply = _server->call("GET", path.arg(_otherCompanyId), QByteArray(), _outsider);
            QCOMPARE(reply.status, 403);
        }
    }
};

} // namespace tst_devserver_fixed_assets

QTEST_GUILESS_MAIN(tst_devserver_fixed_assets::TestDevServerFixedAssets)
#include "tst_devserver_fixed_assets.moc"
