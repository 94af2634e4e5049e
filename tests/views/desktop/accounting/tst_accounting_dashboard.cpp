// The accounting dashboard page, its charts and its customise dialog.
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/theme_roles.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_charts.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_customize_dialog.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_widgets.h"
#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace palvero;
using namespace palvero::test;
using namespace std::chrono_literals;
using Group = AccountingDashboardWidgetGroup;

namespace {

QByteArray api(const char *path)
{
    return QByteArray("/api/") + path;
}

// The values follow the order of the buckets with the total last. The total is passed separately
// and not summed, so a test can give one that the buckets do not add up to.
DashboardAgingTotals totalsOf(double current, double d1, double d31, double d61, double d90, double total)
{
    DashboardAgingTotals totals;
    totals.values = {current, d1, d31, d61, d90, total};
    return totals;
}

// The ring's pixel at `degrees` clockwise from twelve o'clock.
QColor ringPixel(const QImage &image, const QRectF &area, double degrees)
{
    const DonutGeometry ring = donutGeometry(area);
    // x takes the sine and y the negative cosine, because angles start at the top and y grows
    // downwards. At 90 degrees that is the point right of the centre.
    const double radians = degrees * std::numbers::pi / 180;
    return image.pixelColor(int(ring.centre.x() + ring.radius * std::sin(radians)),
                            int(ring.centre.y() - ring.radius * std::cos(radians)));
}

// Scripts every reply a full page load needs. All are repeated, so they also serve a reload; a
// test that wants a different answer registers it before calling this.
void scriptDashboard(FakeBackend &backend)
{
    // One "net" is text and the others are numbers, so both forms have to be read. The expense
    // rows come with -100 before -300, which lets the page test see that they are sorted.
    backend.on("GET", api("accounting/reporting/profit-loss"),
               reply(200, Json{{"profit_loss",
                                {{"totals", {{"revenue", 1234567.89}, {"expense", -400}, {"net_profit", 1234167.89}}},
                                 {"rows", {{{"account_type", "revenue"}, {"account_no", "8400"}, {"net", "1200.5"}},
                                           {{"account_type", "expense"}, {"account_no", "4210"}, {"net", -100}},
                                           {{"account_type", "expense"}, {"account_no", "3400"}, {"net", -300}}}}}}})
                   .repeated());
    backend.on("GET", api("accounting/reporting/cash-flow"),
               reply(200, Json{{"cash_flow",
                                {{"totals", {{"inflow", 900}, {"outflow", 300}, {"net", 600}}},
                                 {"rows", {{{"date", "2026-02-27"}, {"net", -100}}, {{"date", "2026-02-28"}, {"net", 700}}}}}}})
                   .repeated());
    // The buckets add up to 100 + 50 + 50 = 200, of which 100 is overdue. The invoice number is
    // padded with blanks on purpose: it has to be shown and searched without them.
    backend.on("GET", api("accounting/reporting/aged-receivables"),
               reply(200, Json{{"aged_receivables",
                                {{"totals", {{"current", 100}, {"31_60", 50}, {"90_plus", 50}, {"total", 200}}},
                                 {"rows", {{{"customer_name", "Café Morgenrot"}, {"invoice_number", " RE-2026-0007 "},
                                            {"days_overdue", 40}, {"open_amount", 50}}}}}}})
                   .repeated());
    // The whole amount is current, so nothing is overdue and the payables alert has to stay
    // hidden.
    backend.on("GET", api("accounting/reporting/aged-payables"),
               reply(200, Json{{"aged_payables", {{"totals", {{"current", 80}, {"total", 80}}}}}}).repeated());
    // The account has no balance and the transaction list below is empty, which leaves its cash
    // position unknown.
    backend.on("GET", api("accounting/payment-accounts/list"),
               reply(200, Json{{"payment_accounts", {{{"id", "a"}, {"name", "Geschäftskonto"}, {"currency", "EUR"}}}}})
                   .repeated());
    backend.on("GET", api("accounting/bank-transactions/list"), reply(200, Json{{"bank_transactions", Json::array()}}).repeated());
    backend.on("GET", api("accounting/bank-reconciliations/list"),
               reply(200, Json{{"bank_reconciliations", Json::array()}}).repeated());
    backend.on("GET", api("accounting/tax-periods/list"), reply(200, Json{{"tax_periods", Json::array()}}).repeated());
    backend.on("GET", api("accounting/vat-returns/list"), reply(200, Json{{"vat_returns", Json::array()}}).repeated());
}

} // namespace

// Holds one page per test. open() builds it on the scripted backend, and cleanup() takes it down
// in a fixed order, because the page may still have calls and writes running on the engine.
class TestAccountingDashboard final : public QObject {
    Q_OBJECT
private:
    // Passed to the page in place of its own long-press time, so the drag test need not wait long.
    static constexpr std::chrono::milliseconds kLongPress{30};
    std::unique_ptr<InvoiceFixture> _fixture;
    std::unique_ptr<DesktopAccountingDashboardContent> _page;
    // What the page asked its surroundings to open or search, in order; filled by the callbacks
    // from open().
    QList<AccountingNavItem> _opened;
    QStringList _searched;

    EngineContext &context() { return *_fixture->engine.context; }
    void open()
    {
        // The second and third callback write to the same list, but the third puts the document
        // type and a colon in front, so a test can tell which of them was called.
        AccountingDashboardLinks links{
            [this](AccountingNavItem item) { _opened << item; },
            [this](const QString &text) { _searched << text; },
            [this](const QString &docType, const QString &number) { _searched << docType + u':' + number; }};
        _page = std::make_unique<DesktopAccountingDashboardContent>(context(), links, nullptr, kLongPress);
        _page->resize(1180, 900);
        _page->show();
        // Waits for the load to begin before waiting for its end; a page that has not started yet
        // is not loading either.
        QTRY_VERIFY(_page->model().loading());
        QTRY_VERIFY(!_page->model().loading());
        // The stored orders come in on their own; every item of them is built and shown.
        QTRY_VERIFY(settled());
        // Applies pending layouts at once, so tests can read sizes and positions right after
        // open().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    bool settled() const
    {
        const QList<PlantrailDashboardItem *> items = _page->findChildren<PlantrailDashboardItem *>();
        // The check for an empty list matters, as all_of is true when there is nothing to look at.
        return !_page->smallOrder().isEmpty() && !_page->largeOrder().isEmpty() && !items.isEmpty()
               && std::all_of(items.begin(), items.end(), [](QWidget *shown) { return shown->isVisible(); });
    }
    /// Lets `interval` pass on a timer of the same kind started now: Qt fires timers in deadline
    /// order, so a timer of the program started before it with this interval has fired by then.
    static bool outlasted(std::chrono::milliseconds interval)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(interval);
        // Gives false if the timer has not fired after 20 seconds, so callers have to check the
        // result.
        return QTest::qWaitFor([&timer] { return !timer.isActive(); }, 20000);
    }
    QWidget *item(const QString &id) const
    {
        return _page->findChild<QWidget *>(QStringLiteral("dashboardItem_") + id);
    }
    // A missing card or label gives an empty string, so a comparison with an amount fails as a
    // normal test failure instead of crashing.
    QString cardValue(const QString &id) const
    {
        QWidget *card = item(id);
        auto *value = card ? card->findChild<QLabel *>(QStringLiteral("cardValue")) : nullptr;
        return value ? value->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _opened.clear();
        _searched.clear();
    }
    void cleanup()
    {
        // The page goes first, so it can start nothing new while the remaining calls and writes
        // run out.
        _page.reset();
        // What the page left running ends before the engine goes.
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        QCoro::waitFor(context().preferences().whenWritesDone());
        // deleteLater() objects are normally removed by the event loop. They are removed here,
        // while the engine they may still use exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _fixture.reset();
    }

    void theDonutSplitsTheRingClockwiseFromTwelve()
    {
        // Empty buckets give no segment, so five buckets become three. The shares follow from the
        // total: 100 of 200 is 180 degrees, and each 50 is 90.
        const QList<DonutSegment> segments = agingDonutSegments(totalsOf(100, 0, 50, 0, 50, 200), Qt::red, true);
        QCOMPARE(segments.size(), 3);
        const QList<DonutArc> arcs = donutArcs(segments);
        QCOMPARE(arcs[0].start, 0.0);
        QCOMPARE(arcs[0].sweep, 180.0);
        QCOMPARE(arcs[1].start, 180.0);
        QCOMPARE(arcs[1].sweep, 90.0);
        QCOMPARE(arcs[2].start, 270.0);
        QCOMPARE(arcs[2].sweep, 90.0);

        QImage image(240, 240, QImage::Format_ARGB32);
        // Starts out fully transparent, so any pixel with alpha was painted by the donut.
        image.fill(Qt::transparent);
        const QRectF area = donutAreaWithin(QRectF(image.rect()));
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            paintDonut(painter, area, segments);
        }
        // Each probe sits in the middle of its arc: 90 within 0 to 180, 225 within 180 to 270 and
        // 315 within 270 to 360. Away from the joins no neighbouring colour can mix in. The last
        // bucket takes the colour passed in.
        QCOMPARE(ringPixel(image, area, 90), QColor(0x4C, 0xAF, 0x50));
        QCOMPARE(ringPixel(image, area, 225), QColor(0xFF, 0x98, 0x00));
        QCOMPARE(ringPixel(image, area, 315), QColor(Qt::red));
        // The ring reaches 0.52875 of its area's side: it just fits the image.
        const DonutGeometry ring = donutGeometry(area);
        // Half the image is 120 pixels; the small excess allows for rounding in the floating-point
        // geometry.
        QVERIFY(ring.radius + ring.stroke / 2 <= 120.001);
        // The centre stays unpainted, as it is a ring and not a filled pie.
        QCOMPARE(image.pixelColor(120, 120).alpha(), 0);

        std::unique_ptr<QWidget> chart(buildAgingDonut(totalsOf(100, 0, 50, 0, 50, 200), {}, ThemeColors(), true, nullptr));
        QCOMPARE(chart->findChildren<QLabel *>(QStringLiteral("legendLabel")).size(), 3);
        QCOMPARE(chart->findChild<AccountingDonutRing *>()->centreText(), QStringLiteral("€200.00"));
    }

    void aDonutWithoutATotalShowsItsEmptyText_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("empty");
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("negative") << -5.0 << true;
        // A positive total is enough for a ring, even if no bucket has a share in it.
        QTest::newRow("positive without buckets") << 30.0 << false;
    }
    void aDonutWithoutATotalShowsItsEmptyText()
    {
        QFETCH(double, total);
        QFETCH(bool, empty);
        std::unique_ptr<QWidget> chart(
            buildAgingDonut(totalsOf(0, 0, 0, 0, 0, total), QStringLiteral("Keine offenen Forderungen"), ThemeColors(), true, nullptr));
        // The empty state is the label itself, not a label inside a chart, so the type of the
        // returned widget tells the two cases apart.
        auto *label = qobject_cast<QLabel *>(chart.get());
        QCOMPARE(label != nullptr, empty);
        if (empty) {
            QCOMPARE(label->text(), QStringLiteral("Keine offenen Forderungen"));
        } else {
            QVERIFY(chart->findChildren<QLabel *>(QStringLiteral("legendLabel")).isEmpty());
            QVERIFY(chart->findChild<AccountingDonutRing *>()->segments().isEmpty());
        }
    }

    void sparklineGeometry_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<double>("zeroY");
        // A chart of 220 by 120: 100 usable pixels of height below an inset of 10.
        QTest::newRow("flat halfway") << QList<double>{5, 5} << QList<double>{60, 60} << 310.0;
        // The range of 20 fills the 100 usable pixels at 5 per unit: 10 lies at the inset of 10,
        // -10 at 110 and zero halfway at 60.
        QTest::newRow("zero in the middle") << QList<double>{-10, 10} << QList<double>{110, 10} << 60.0;
    }
    void sparklineGeometry()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, ys);
        QFETCH(double, zeroY);
        // Qualified because the test function of the same name hides the free function inside this
        // class.
        const SparklineGeometry geometry = palvero::sparklineGeometry(values, QSizeF(220, 120));
        QCOMPARE(geometry.points.size(), ys.size());
        for (qsizetype i = 0; i < ys.size(); ++i)
            QCOMPARE(geometry.points[i].y(), ys[i]);
        // Across the width the inset of 10 leaves 10 to 210, and the first and last value sit
        // exactly on those ends.
        QCOMPARE(geometry.points.first().x(), 10.0);
        QCOMPARE(geometry.points.last().x(), 210.0);
        // The zero line may lie outside the chart. For the flat series it is expected at 310,
        // which is 250 pixels below the curve for 5 units.
        QCOMPARE(geometry.zeroY, zeroY);
        // A single value has no line to draw and gives no points.
        QVERIFY(palvero::sparklineGeometry({5}, QSizeF(220, 120)).points.isEmpty());
    }

    void aSparklineDrawsNothingOutsideTheChart()
    {
        // Larger than the chart on every side, so anything drawn outside it lands on the image and
        // is found. With 20 to 40 over 100 pixels, zero lies at 210 in the chart and 250 in the
        // image, still inside its 300 rows.
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(40, 40);
            // Above 0 all along: the zero line would lie below the chart.
            paintSparkline(painter, QSizeF(220, 120), {20, 40, 30}, Qt::blue);
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!QRect(40, 40, 220, 120).contains(x, y))
                    QVERIFY2(image.pixelColor(x, y).alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // The curve's first point and the filled area below it.
        QCOMPARE(image.pixelColor(50, 150).blue() > 0 && image.pixelColor(50, 150).alpha() > 0, true);
        // The second value is the highest, so the curve passes the top inset in the middle of the
        // width: 110 across and 10 down, each moved by the offset of 40.
        const QColor onCurve = image.pixelColor(40 + 110, 40 + 10);
        QVERIFY(onCurve.blue() > 200 && onCurve.alpha() > 200);

        AccountingSparkline chart;
        chart.setSeries({1, 2}, Qt::blue);
        // Setting an equal series must not ask for another repaint, while a new colour alone must.
        // The counter shows both without looking at pixels.
        const int requests = chart.repaintRequests();
        chart.setSeries({1, 2}, Qt::blue);
        QCOMPARE(chart.repaintRequests(), requests);
        chart.setSeries({1, 2}, Qt::red);
        QCOMPARE(chart.repaintRequests(), requests + 1);
    }

    void aDenseSparklineTintsEachColumnOnceUpToItsCurve()
    {
        // Far more points than columns, all above 0 so that the zero line falls outside.
        QList<double> values;
        // The sine keeps the values between 30 and 90, and the remainder adds 0 to 30 in jumps, so
        // the curve is jagged but stays positive. A thousand points over 200 columns are about
        // five per column.
        for (int i = 0; i < 1000; ++i)
            values.append(60 + std::sin(i / 40.0) * 30 + (i * 37 % 11) * 3);
        QImage image(220, 120, QImage::Format_ARGB32_Premultiplied);
        // An opaque white ground makes double blending visible: a pixel tinted twice is darker
        // than one tinted once.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintSparkline(painter, QSizeF(image.size()), values, Qt::blue);
        }
        const QRgb white = qRgb(255, 255, 255);
        const QRgb curve = qRgb(0, 0, 255);
        // Sampled in the last row above the area's bottom edge at 110; the check below makes sure
        // it is a light blue and neither bare ground nor curve.
        const QRgb tint = image.pixel(10, 109);
        QVERIFY(tint != white && qBlue(tint) == 255 && qRed(tint) > 200);
        // Top down, every column is white, then the curve, then one even tint down to the area's
        // bottom edge (unless the curve reaches it), then white: a gap or a pixel blended twice
        // breaks the order.
        for (int x = 10; x < 210; ++x) {
            const auto at = [&](int y) { return QStringLiteral("%1,%2").arg(x).arg(y); };
            // One position runs down the column through all the loops below, each starting where
            // the one before stopped.
            int y = 0;
            while (y < 120 && image.pixel(x, y) == white)
                ++y;
            const int curveTop = y;
            // Compares with the exact colour, so a half-blended edge pixel matches neither the
            // curve nor the tint and fails the column.
            while (y < 120 && image.pixel(x, y) == curve)
                ++y;
            // Demands at least one white pixel above the curve and at least one pixel of the curve
            // itself.
            QVERIFY2(curveTop > 0 && y > curveTop, qPrintable(at(y)));
            // Stops at 110. Where the curve already reaches that far, the loop does nothing and
            // the check after it still holds.
            while (y < 110 && image.pixel(x, y) == tint)
                ++y;
            QVERIFY2(y >= 110, qPrintable(at(y)));
            // Below the area the curve's own thickness may still show, but no tint may.
            for (; y < 120; ++y)
                QVERIFY2(image.pixel(x, y) == white || image.pixel(x, y) == curve, qPrintable(at(y)));
        }
    }

    void thePageShowsTheFiguresAndItsLinks()
    {
        scriptDashboard(_fixture->backend());
        open();
        QCOMPARE(cardValue("kpi_revenue"), QStringLiteral("€1234567.89"));
        // The range shown at first spans 30 days: one to the end of January, 28 for February and
        // one into March.
        QCOMPARE(item("kpi_revenue")->findChild<QLabel *>(QStringLiteral("cardSubtitle"))->text(),
                 QStringLiteral("2026-01-30 → 2026-03-01"));
        // The tax lists were read and are empty, so this is a real zero and not the dash for an
        // unknown amount.
        QCOMPARE(cardValue("kpi_vat_period"), QStringLiteral("€0.00"));
        QCOMPARE(cardValue("kpi_aged_receivables"), QStringLiteral("€200.00"));
        QCOMPARE(item("kpi_revenue")->size(), QSize(260, 146));
        auto *value = item("kpi_revenue")->findChild<QLabel *>(QStringLiteral("cardValue"));
        // The long amount has to fit the card: the width it asks for may be 232 pixels at most.
        QVERIFY(value->sizeHint().width() <= 260 - 28);

        auto *alert = _page->findChild<QWidget *>(QStringLiteral("dashboardReceivablesAlert"));
        QVERIFY(alert->isVisible());
        // The total of 200 less the 100 that is still current.
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("alertText"))->text(), QStringLiteral("Total overdue: €100.00"));
        QVERIFY(!_page->findChild<QWidget *>(QStringLiteral("dashboardPayablesAlert"))->isVisible());
        QTest::mouseClick(_page->findChild<QPushButton *>(QStringLiteral("openAgedReceivables")), Qt::LeftButton);
        QCOMPARE(_opened, QList{AccountingNavItem::agedReceivables});

        // Expenses: the most negative first, shown as a positive amount.
        QStringList values;
        for (QLabel *label : item("panel_top_categories")->findChildren<QLabel *>(QStringLiteral("rowValue")))
            values << label->text();
        // The revenue row comes first. Of the expenses, -300 goes before -100 although the reply
        // lists them the other way round.
        QCOMPARE(values, (QStringList{"€1200.50", "€300.00", "€100.00"}));

        auto *row = item("panel_top_overdue_receivables")->findChild<QWidget *>(QStringLiteral("panelRow"));
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("rowSubtitle"))->text(), QStringLiteral("RE-2026-0007 · 40 days"));
        QTest::mouseClick(row, Qt::LeftButton);
        // The number arrives without its blanks and without a document type in front, so the plain
        // search callback was used.
        QCOMPARE(_searched, QStringList{"RE-2026-0007"});
        QTest::mouseClick(_page->findChild<QPushButton *>(QStringLiteral("quick_vatReturns")), Qt::LeftButton);
        QCOMPARE(_opened.last(), AccountingNavItem::vatReturns);
        auto *cash = item("panel_cash_positions")->findChild<QLabel *>(QStringLiteral("rowValue"));
        // An account without a known balance shows a dash, so it cannot be mistaken for one that
        // holds nothing.
        QCOMPARE(cash->text(), QStringLiteral("—"));
    }

    void aFailureShowsTheErrorCardAndChoosingARangeReloads()
    {
        // Registered ahead of the general reply for the same path and not repeated, so the first
        // load gets the failure.
        _fixture->backend().on("GET", api("accounting/reporting/cash-flow"), replyRaw(403, "{\"error\":\"Missing\"}"));
        scriptDashboard(_fixture->backend());
        open();
        auto *error = _page->findChild<QLabel *>(QStringLiteral("dashboardError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Exception: HTTP 403 (cash-flow): {\"error\":\"Missing\"}"));
        // Nothing was read yet: no amount, not even zero.
        QCOMPARE(cardValue("kpi_revenue"), QStringLiteral("—"));
        QCOMPARE(cardValue("kpi_open_reconciliations"), QStringLiteral("—"));
        QVERIFY(item("panel_cash_trend")->findChild<QLabel *>(QStringLiteral("panelNoData")));

        // Drops the repeated replies too; otherwise an old one could answer before the held reply.
        _fixture->backend().clear();
        // Holding one reply stops the reload halfway, which makes the busy state observable. Its
        // empty body later counts as read, so revenue becomes €0.00 and no longer a dash.
        ReplyHandle held = _fixture->backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, Json::object()).held());
        scriptDashboard(_fixture->backend());
        auto *range = _page->findChild<QComboBox *>(QStringLiteral("dashboardRange"));
        range->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which stands for a choice made by the user,
        // so the test raises it by hand.
        Q_EMIT range->activated(1);
        QTRY_VERIFY(held.isWaiting());
        QTRY_VERIFY(!range->isEnabled());
        // The busy layer on every card and panel but the quick actions, letting input through.
        QWidget *layer = item("kpi_revenue")->findChild<QWidget *>(QStringLiteral("dashboardLoading"));
        QVERIFY(layer);
        QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!item("panel_quick_actions")->findChild<QWidget *>(QStringLiteral("dashboardLoading")));
        // The old error disappears as soon as the reload starts, not when it succeeds.
        QVERIFY(!error->isVisible());
        held.release();
        QTRY_VERIFY(range->isEnabled());
        QCOMPARE(cardValue("kpi_revenue"), QStringLiteral("€0.00"));
        // The second range reaches back 90 days: 30 in December, 31 in January, 28 in February and
        // one into March.
        QCOMPARE(_fixture->requestsTo("accounting/reporting/profit-loss").last().query(),
                 QByteArray("company_id=c1&from=2025-12-01&to=2026-03-01"));
    }

    void aLongPressedCardIsDraggedAndStoredSilently()
    {
        scriptDashboard(_fixture->backend());
        open();
        // Kept to show at the end that storing the dragged order did not raise the revision.
        const int revision = AccountingDashboardPrefs::of(context()).revision().value();
        QWidget *first = item("kpi_revenue");
        // A long press on the value starts nothing.
        auto *value = first->findChild<QLabel *>(QStringLiteral("cardValue"));
        QTest::mousePress(value, Qt::LeftButton, {}, QPoint(4, 4));
        // Lets the long-press time pass for certain, so that not dragging afterwards means the
        // press was ignored and not just too short.
        QVERIFY(outlasted(kLongPress));
        QVERIFY(!static_cast<PlantrailDashboardItem *>(first)->isDragging());
        QTest::mouseRelease(value, Qt::LeftButton, {}, QPoint(4, 4));

        auto *handle = first->findChild<PlantrailDashboardHandle *>();
        QWidget *last = item("kpi_vat_period");
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
        // Dragging begins only after the long press, so the pointer may not move before this.
        QTRY_VERIFY(static_cast<PlantrailDashboardItem *>(first)->isDragging());
        // Goes through global coordinates, because the events are sent to the handle while the
        // target is the centre of another card.
        const QPoint target = last->mapToGlobal(last->rect().center());
        QTest::mouseMove(handle, handle->mapFromGlobal(target));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(target));
        QStringList expected = accountingDashboardDefaults(Group::small);
        // The first of the eight ids moves to the last place, and the seven others each move up by
        // one.
        expected.move(0, 7);
        QTRY_COMPARE(_page->smallOrder(), expected);
        // The new order is written in the background, so reading it back has to wait for the
        // write.
        QCoro::waitFor(context().preferences().whenWritesDone());
        QCOMPARE(QCoro::waitFor(AccountingDashboardPrefs::of(context()).loadSmallEnabledWidgetIds()), std::optional(expected));
        QCOMPARE(AccountingDashboardPrefs::of(context()).revision().value(), revision);
    }

    void theDialogKeepsTheStoredOrder()
    {
        AccountingDashboardPrefs prefs = AccountingDashboardPrefs::of(context());
        // One id appears twice and one is not known to the page; both cases have to survive
        // reading without harm to the order.
        const QStringList stored{"kpi_vat_period", "kpi_revenue", "kpi_vat_period", "unknown"};
        QVERIFY(QCoro::waitFor(finished(prefs.saveSmallEnabledWidgetIdsSilent(stored))));
        scriptDashboard(_fixture->backend());
        open();
        // The page shows a repeated id once, at its first place, and leaves the unknown one out.
        QCOMPARE(_page->smallOrder(), (QStringList{"kpi_vat_period", "kpi_revenue"}));
        const int revision = prefs.revision().value();

        {
            // The small list loses its repeat, the large one is stored for the first time.
            AccountingDashboardCustomizeDialog dialog(prefs, context().log(), stored, std::nullopt);
            QCOMPARE(dialog.shownChecked(Group::small), (QStringList{"kpi_vat_period", "kpi_revenue"}));
            // All eight items are listed, whether they are selected or not.
            QCOMPARE(dialog.shownIds(Group::small).size(), 8);
            // "Speichern" is the one filled action; "Standard" and "Abbrechen" are text buttons.
            for (QPushButton *button : dialog.findChildren<QPushButton *>())
                QCOMPARE(button->isFlat(), button->text() != u"Speichern");
            QCoro::waitFor(dialog.save());
            // A single save raised the revision by two.
            QCOMPARE(prefs.revision().value(), revision + 2);
        }
        // The repeat is gone from storage, but the unknown id is kept: an ordinary save does not
        // throw away what this page cannot show.
        const QStringList cleaned{"kpi_vat_period", "kpi_revenue", "unknown"};
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()), std::optional(cleaned));
        {
            // No change writes nothing.
            AccountingDashboardCustomizeDialog dialog(prefs, context().log(), cleaned, accountingDashboardDefaults(Group::large));
            QCoro::waitFor(dialog.save());
            QCOMPARE(prefs.revision().value(), revision + 2);
        }
        {
            AccountingDashboardCustomizeDialog dialog(prefs, context().log(), cleaned, std::nullopt);
            dialog.setChecked(QStringLiteral("kpi_expense"), true);
            // A newly selected item goes to the end of the selection and leaves the stored order
            // alone.
            QCOMPARE(dialog.shownChecked(Group::small), (QStringList{"kpi_vat_period", "kpi_revenue", "kpi_expense"}));
            dialog.resetToDefaults();
            QCoro::waitFor(dialog.save());
        }
        // "Standard" selects the registry's items: the unknown id is no longer among them.
        QStringList expected{"kpi_vat_period", "kpi_revenue"};
        for (const QString &id : accountingDashboardDefaults(Group::small))
            if (!expected.contains(id))
                expected << id;
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()), std::optional(expected));
        // Counted from the value taken after open(): two from the first save, none from the second
        // and one from the third.
        QCOMPARE(prefs.revision().value(), revision + 3);
        // The page that is still open takes over the new order by itself.
        QTRY_COMPARE(_page->smallOrder(), expected);
    }
};

QTEST_MAIN(TestAccountingDashboard)
#include "tst_accounting_dashboard.moc"
