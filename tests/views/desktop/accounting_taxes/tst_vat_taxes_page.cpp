/*
 * Drives the desktop VAT pages with real widgets against a fake backend and checks what the user
 * sees and which requests go out. A test sets the language if it compares wording, registers
 * replies, builds a view or page, then clicks through controls found by object name. The fixture
 * owns the backend and the engine context that the views use, and it is rebuilt for every run of a
 * test. Loading is asynchronous, so checks wait on the view state's busy flag or on the recorded
 * requests. Held replies keep a request open so that the busy state can be examined.
 */
#include "global/app_settings.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/oss_report_state.h"
#include "views/desktop/accounting/taxes/desktop_vat_taxes_content.h"
#include "views/desktop/accounting/taxes/oss_report_view.h"
#include "views/desktop/accounting/taxes/tax_periods_view.h"
#include "views/desktop/accounting/taxes/tax_rates_view.h"
#include "views/desktop/accounting/taxes/vat_returns_view.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace tst_vat_taxes_page {

using namespace palvero;
using namespace palvero::test;

namespace {

// These prefixes take the endpoint name directly, so the trailing slash matters: kRates + "list"
// gives "/api/accounting/tax-rates/list".
const QByteArray kRates = "/api/accounting/tax-rates/";
const QByteArray kPeriods = "/api/accounting/tax-periods/";
const QByteArray kReturns = "/api/accounting/vat-returns/";

// Builds a list reply body: listOf("tax_rates", records) becomes an object whose single key
// "tax_rates" holds the records.
Json listOf(const char *key, const Json &records)
{
    return {{key, records}};
}

// QIcon has no equality operator, so icons are compared as rendered images. The fixed 18 by 18
// size and the default normal mode keep a disabled button's image comparable with an enabled
// one's.
QImage iconImage(const QAbstractButton *button)
{
    return button->icon().pixmap(18, 18).toImage();
}

/// A drawn icon, and a text without a typed symbol in front of it.
void expectDrawn(const QAbstractButton *button, const QString &text)
{
    // A failed check leaves this helper and not the calling test, which is marked as failed but
    // runs on. The null check must come first because the next lines dereference the button.
    QVERIFY2(button, "button missing");
    QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    QCOMPARE(button->text(), text);
}

/// The row's control of that name inside the table's cell widgets.
QToolButton *rowControl(QTableWidget *table, int row, const char *name)
{
    // Scans the columns from left to right and takes the first match, so callers need not know
    // which column holds the buttons. The result is null when no cell of the row has such a
    // control.
    for (int column = 0; column < table->columnCount(); ++column) {
        QWidget *cell = table->cellWidget(row, column);
        if (!cell)
            continue;
        // The cell widget may be the control itself. findChild searches descendants and never the
        // widget it is called on, so this case needs its own test.
        if (cell->objectName() == QLatin1String(name))
            return qobject_cast<QToolButton *>(cell);
        if (auto *found = cell->findChild<QToolButton *>(QString::fromLatin1(name)))
            return found;
    }
    return nullptr;
}

} // namespace

// Qt Test runs every private slot as a test, apart from init, cleanup and the slots ending in
// _data, which supply the rows for the test of the same name.
class TestVatTaxesPage final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    // Switches between English and German through the settings' locale notifier. Tests that
    // compare wording call it before they build the view.
    void useEnglish(bool english)
    {
        context().settings().localeNotifier.setValue(QLocale(english ? QStringLiteral("en") : QStringLiteral("de")));
    }
    // Searches from the top-level window, so the dialog is found whether it hangs below the page
    // or below its window. The action that opens it must return first, so this does not work for a
    // dialog that blocks in exec(). On a timeout the failure is recorded and null is returned.
    static QDialog *openDialog(QWidget &page, const char *name)
    {
        QDialog *found = nullptr;
        // QTRY_VERIFY expands to a bare return on failure, which does not compile in a function
        // that returns a value. The void lambda, called at once, gives that return a place to go.
        [&] { QTRY_VERIFY((found = page.window()->findChild<QDialog *>(QString::fromLatin1(name))) != nullptr); }();
        return found;
    }
    // Builds and shows a view, then waits until it is idle, so its tables can be read straight
    // after the call. Replies for the lists it loads must therefore be registered beforehand. The
    // caller owns the view, which dies with the test's locals.
    template <typename View>
    std::unique_ptr<View> shown()
    {
        auto view = std::make_unique<View>(context());
        view->resize(1100, 600);
        view->show();
        [&] { QTRY_VERIFY(!view->state().busy()); }();
        return view;
    }

private Q_SLOTS:
    // Runs before every test and every data row, so replies, recorded requests and the language do
    // not carry over from one run to the next.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // Runs after the test function has returned. Its local views are gone by then, so none
    // outlives the context it refers to.
    void cleanup() { _fixture.reset(); }

    void sections_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        // The first and last rows are out of range on purpose: -1 must land on section 0, the tax
        // rates, and 9 on section 4, the OSS report. The embedded flag varies across the rows, yet
        // the title is expected either way.
        QTest::newRow("-1") << -1 << true << "taxRatesView" << "Steuersätze" << "Tax Rates";
        QTest::newRow("1") << 1 << true << "taxCodesView" << "Steuercodes" << "Tax Codes";
        QTest::newRow("2") << 2 << false << "taxPeriodsView" << "Steuerperioden" << "Tax Periods";
        QTest::newRow("3") << 3 << true << "vatReturnsView" << "USt-Voranmeldungen" << "VAT Returns";
        QTest::newRow("9") << 9 << false << "ossReportView" << "MOSS / OSS" << "MOSS / OSS";
    }
    void sections()
    {
        QFETCH(int, section);
        QFETCH(bool, embedded);
        QFETCH(QString, view);
        QFETCH(QString, german);
        QFETCH(QString, english);
        // An empty object serves any section, so a page must also cope with a reply that lacks its
        // list.
        backend().setDefaultReply(reply(200, Json::object()));
        // The page is built anew for each language, after the switch, so this checks the initial
        // wording and not a live change of language.
        for (const bool inEnglish : {false, true}) {
            useEnglish(inEnglish);
            DesktopVatTaxesContent page(context(), embedded, section);
            QCOMPARE(page.view()->objectName(), view);
            QCOMPARE(page.section(), std::clamp(section, 0, 4));
            const auto *title = page.findChild<QLabel *>(QStringLiteral("vatTaxesTitle"));
            QVERIFY(title);
            QCOMPARE(title->text(), inEnglish ? english : german);
        }
    }

    void keyValueRow()
    {
        // No parent is passed, so the test deletes the label itself. The colon and the space
        // belong to the bold part, and the value follows unformatted.
        QLabel *row = vatKeyValue(QStringLiteral("Netto"), QStringLiteral("12.5 EUR"));
        QCOMPARE(row->text(), QStringLiteral("<span style=\"font-weight:600\">Netto: </span>12.5 EUR"));
        delete row;
    }

    void rateDialogChecksItsFields_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("rateMessage");
        QTest::addColumn<double>("sentRate");
        // An empty rate counts as 0 and is sent, while "19,5" and "19 %" are refused with a
        // message. A blank code also stops the request, but without the rate message. The sentRate
        // column matters only where sent is true.
        QTest::newRow("point") << "AT20" << "19.5" << true << false << 19.5;
        QTest::newRow("empty rate") << "AT20" << "" << true << false << 0.0;
        QTest::newRow("blank code") << "   " << "19" << false << false << 0.0;
        QTest::newRow("comma") << "AT20" << "19,5" << false << true << 0.0;
        QTest::newRow("percent sign") << "AT20" << "19 %" << false << true << 0.0;
    }
    void rateDialogChecksItsFields()
    {
        QFETCH(QString, code);
        QFETCH(QString, rate);
        QFETCH(bool, sent);
        QFETCH(bool, rateMessage);
        useEnglish(true);
        // The reply is repeated so that the list can be fetched more than once during the test.
        backend().on("GET", kRates + "list", reply(200, listOf("tax_rates", Json::array())).repeated());
        backend().on("POST", kRates + "create", reply(200, Json::object()));
        auto view = shown<TaxRatesView>();
        view->findChild<QPushButton *>(QStringLiteral("taxRatesNew"))->click();
        QDialog *dialog = openDialog(*view, "taxRateDialog");
        auto *rateField = dialog->findChild<QLineEdit *>(QStringLiteral("taxRateRate"));
        QCOMPARE(rateField->text(), QStringLiteral("0.0"));
        dialog->findChild<QLineEdit *>(QStringLiteral("taxRateCode"))->setText(code);
        dialog->findChild<QLineEdit *>(QStringLiteral("taxRateName"))->setText(QStringLiteral("Österreich"));
        rateField->setText(rate);
        // A successful confirm may close and destroy the dialog. The QPointer then turns null,
        // where the raw pointer would dangle.
        const QPointer<QDialog> guard(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("taxRateDialogConfirm"))->click();
        if (sent) {
            QTRY_COMPARE(_fixture->requestsTo("accounting/tax-rates/create").size(), 1);
            const Json body = _fixture->requestsTo("accounting/tax-rates/create").first().json();
            QFETCH(double, sentRate);
            // Reading the value as a double also checks its type: the JSON library throws if the
            // rate was sent as a string such as "19.5".
            QCOMPARE(body["tax_rate"]["rate"].get<double>(), sentRate);
            QCOMPARE(body["tax_rate"]["active"], Json(true));
            return;
        }
        // Refused input must leave the dialog open, so that the user can correct it.
        QVERIFY(guard && guard->isVisible());
        QCOMPARE(guard->findChild<QLabel *>(QStringLiteral("taxRateRateError"))->isVisible(), rateMessage);
        // The message is compared even in the blank code row, where it stays hidden: the label
        // carries its text from the start and only its visibility changes.
        QCOMPARE(guard->findChild<QLabel *>(QStringLiteral("taxRateRateError"))->text(), QStringLiteral("Invalid rate"));
        QVERIFY(_fixture->requestsTo("accounting/tax-rates/create").isEmpty());
        guard->findChild<QPushButton *>(QStringLiteral("taxRateDialogCancel"))->click();
    }

    void rateRowsShowTheirRules()
    {
        // The first rate is already the default, so its button for making it so must be disabled.
        // The second leaves out is_default and counts as not default. Its rate 7 reads "7.00" in
        // the table but "7.0" in the edit field, and the numeric country id is shown as text.
        const Json rates = Json::array({{{"id", "r1"}, {"code", "DE19"}, {"rate", 19}, {"is_default", true}},
                                        {{"id", "r2"}, {"code", "DE7"}, {"rate", 7}, {"country_id", 276}}});
        backend().on("GET", kRates + "list", reply(200, listOf("tax_rates", rates)).repeated());
        auto view = shown<TaxRatesView>();
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("taxRatesTable"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("7.00"));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("276"));
        QVERIFY(!rowControl(table, 0, "taxRateDefault")->isEnabled());
        QVERIFY(rowControl(table, 1, "taxRateDefault")->isEnabled());
        rowControl(table, 1, "taxRateEdit")->click();
        QDialog *dialog = openDialog(*view, "taxRateDialog");
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("taxRateRate"))->text(), QStringLiteral("7.0"));
        dialog->findChild<QPushButton *>(QStringLiteral("taxRateDialogCancel"))->click();
    }

    void returnActionsFollowStatusAndBusy()
    {
        useEnglish(false);
        const Json period = {{"id", "p1"}, {"period_type", "quarterly"}, {"period_year", 2025}, {"period_no", 1},
                             {"date_from", "2025-01-01"}, {"date_to", "2025-03-31"}};
        // The first return is complete apart from a gross total. The second has no status or
        // totals and names a period that is not in the list, so it must fall back to the draft
        // status and to the bare period id "gone".
        const Json returns = Json::array(
            {{{"id", "v1"}, {"tax_period_id", "p1"}, {"status", "submitted"}, {"submitted_at", "2025-04-10T08:15:30.123Z"},
              {"totals", {{"total_net", 12.5}, {"total_tax", 1.005}, {"currency", "EUR"}, {"document_count", 3}}}},
             {{"id", "v2"}, {"tax_period_id", "gone"}}});
        backend().on("GET", kPeriods + "list", reply(200, listOf("tax_periods", Json::array({period}))).repeated());
        // This reply is not repeated: the first load uses it up, and the refresh further down gets
        // the held one.
        backend().on("GET", kReturns + "list", reply(200, listOf("vat_returns", returns)));
        auto view = shown<VatReturnsView>();
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("vatReturnsTable"));
        QCOMPARE(table->rowCount(), 2);
        QStringList first;
        for (int column = 0; column < 8; ++column)
            first << table->item(0, column)->text();
        // The tax of 1.005 must read "1.01". As a double it lies slightly below 1.005, so plain
        // formatting to two places would give "1.00". The missing gross total reads "0.00", and
        // the submission time appears exactly as received.
        QCOMPARE(first, (QStringList{QStringLiteral("quarterly 2025/1 (2025-01-01\u20132025-03-31)"), "Eingereicht", "EUR", "3",
                                     "12.50", "1.01", "0.00", "2025-04-10T08:15:30.123Z"}));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("gone"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Entwurf"));
        // A submitted return can still be viewed but no longer submitted or deleted, whereas the
        // draft in the second row can be submitted.
        QVERIFY(rowControl(table, 0, "vatReturnDetails")->isEnabled());
        QVERIFY(!rowControl(table, 0, "vatReturnSubmit")->isEnabled());
        QVERIFY(!rowControl(table, 0, "vatReturnDelete")->isEnabled());
        QVERIFY(rowControl(table, 1, "vatReturnSubmit")->isEnabled());

        // While a change runs, only the show-only control stays enabled.
        ReplyHandle held = backend().on("GET", kReturns + "list", reply(200, listOf("vat_returns", returns)).held());
        // The refresh stays unanswered until release(), so the view remains busy for the checks
        // below. The rows of the first load are still in the table meanwhile.
        view->findChild<QToolButton *>(QStringLiteral("vatReturnsRefresh"))->click();
        QTRY_VERIFY(view->state().busy());
        QVERIFY(!view->findChild<QPushButton *>(QStringLiteral("vatReturnsGenerate"))->isEnabled());
        QVERIFY(rowControl(table, 1, "vatReturnDetails")->isEnabled());
        QVERIFY(!rowControl(table, 1, "vatReturnSubmit")->isEnabled());
        held.release();
        QTRY_VERIFY(!view->state().busy());
    }

    // A last day before the first is named under the days, by keys in the date picker, and
    // nothing is sent until the range is whole again.
    void periodDialogRefusesAReversedRange()
    {
        useEnglish(true);
        const Json period = {{"id", "p1"}, {"period_type", "monthly"}, {"period_year", 2026}, {"period_no", 3},
                             {"date_from", "2026-03-01"}, {"date_to", "2026-03-31"}, {"status", "open"}};
        backend().on("GET", kPeriods + "list", reply(200, listOf("tax_periods", Json::array({period}))).repeated());
        backend().on("PUT", kPeriods + "update", reply(200, Json{{"tax_period", period}}));
        auto view = shown<TaxPeriodsView>();
        auto *table = view->findChild<QTableWidget *>(QStringLiteral("taxPeriodsTable"));
        QTest::mouseClick(rowControl(table, 0, "taxPeriodEdit"), Qt::LeftButton);
        QDialog *dialog = openDialog(*view, "taxPeriodDialog");
        auto *to = dialog->findChild<QPushButton *>(QStringLiteral("taxPeriodTo"));
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("taxPeriodToError"));
        // Counts the PUT requests among everything recorded, since loading the view has already
        // produced GET requests.
        const auto updates = [this] {
            const QList<RecordedRequest> requests = backend().requests();
            return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest &r) { return r.method == "PUT"; });
        };
        // Moves the last day by five weeks, one per key press. From 2026-03-31, 35 days up is
        // 2026-02-24, which lies before the first day, and 35 days down leads back.
        const auto pickLastDay = [&](Qt::Key key) {
            QTest::mouseClick(to, Qt::LeftButton);
            QDialog *picker = openDialog(*dialog, "datePickerDialog");
            // Keys go to whichever widget has the focus, so the picker must have it before the
            // first press.
            QTRY_VERIFY(picker->isAncestorOf(QApplication::focusWidget()));
            for (int week = 0; week < 5; ++week)
                QTest::keyClick(QApplication::focusWidget(), key);
            QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("datePickerConfirm")), Qt::LeftButton);
            // The picker must be gone before the next pick, or openDialog could find the old one
            // again.
            QTRY_VERIFY(!dialog->findChild<QDialog *>(QStringLiteral("datePickerDialog")));
        };
        pickLastDay(Qt::Key_Up);
        QTRY_COMPARE(to->text(), QStringLiteral("2026-02-24"));
        // Picking a reversed range shows no error yet; the check comes with the confirm button.
        QVERIFY(error->isHidden());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("taxPeriodDialogConfirm")), Qt::LeftButton);
        QVERIFY(error->isVisibleTo(dialog));
        QCOMPARE(error->text(), QStringLiteral("The last day lies before the first"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(updates(), 0);

        pickLastDay(Qt::Key_Down);
        QTRY_COMPARE(to->text(), QStringLiteral("2026-03-31"));
        // The message disappears as soon as the range is corrected, before the second confirm.
        QVERIFY(error->isHidden());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("taxPeriodDialogConfirm")), Qt::LeftButton);
        QTRY_COMPARE(updates(), 1);
    }

    void detailsShowTheBreakdowns_data()
    {
        QTest::addColumn<Json>("oss");
        QTest::addColumn<QStringList>("countries");
        QTest::newRow("none") << Json::object() << QStringList{};
        // FR stands before AT on purpose: the countries must appear in the order of the reply and
        // not sorted by name.
        QTest::newRow("two countries") << Json{{"FR", {{"20", {{"net", 415.5}}}}}, {"AT", {{"20", {{"net", 240}}}}}}
                                       << QStringList{"FR", "AT"};
    }
    void detailsShowTheBreakdowns()
    {
        QFETCH(Json, oss);
        QFETCH(QStringList, countries);
        useEnglish(true);
        // The totals carry no currency and the breakdown entry has no gross amount, to show what
        // the dialog makes of missing values.
        const Json totals = {{"total_net", 12.5}, {"breakdown", {{"19", {{"net", 12.5}, {"tax", 19}}}}}, {"oss_breakdown", oss}};
        backend().on("GET", kPeriods + "list", reply(200, listOf("tax_periods", Json::array())).repeated());
        backend().on("GET", kReturns + "list",
                     reply(200, listOf("vat_returns", Json::array({{{"id", "v1"}, {"totals", totals}}}))).repeated());
        auto view = shown<VatReturnsView>();
        // Opens the details of row 0 directly, without a click. If null comes back, the state's
        // error becomes the failure message.
        QDialog *dialog = view->showDetails(0);
        QVERIFY2(dialog, qPrintable(view->state().error().value_or(QStringLiteral("no error"))));
        QStringList values;
        // The key and value lines are the labels set to rich text. Converting them to plain text
        // drops the bold markup, so the comparison sees only the words.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->textFormat() == Qt::RichText)
                values << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        // The trailing space is expected: it separates the amount from the currency, which is
        // empty here.
        QVERIFY(values.contains(QStringLiteral("Net: 12.50 ")));
        auto *breakdown = dialog->findChild<QTableWidget *>(QStringLiteral("vatReturnBreakdown"));
        // The breakdown table prints numbers without padding, so 12.5 stays "12.5" while the line
        // above the table reads "12.50". The missing gross amount becomes "0".
        QCOMPARE(breakdown->item(0, 1)->text(), QStringLiteral("12.5"));
        QCOMPARE(breakdown->item(0, 2)->text(), QStringLiteral("19"));
        QCOMPARE(breakdown->item(0, 3)->text(), QStringLiteral("0"));
        // The heading must exist exactly when there are countries, so the empty row also proves
        // its absence.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("vatReturnOssHeading")) != nullptr, !countries.isEmpty());
        QStringList shown;
        for (const QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("vatReturnOssCountry")))
            shown << label->text();
        QCOMPARE(shown, countries);
        dialog->findChild<QPushButton *>(QStringLiteral("vatReturnDetailsClose"))->click();
    }

    void controlsDrawTheirIcons()
    {
        useEnglish(true);
        const Json periods = Json::array({{{"id", "p1"}, {"period_type", "monthly"}, {"status", "open"}},
                                          {{"id", "p2"}, {"period_type", "monthly"}, {"status", "closed"}}});
        backend().on("GET", kPeriods + "list", reply(200, listOf("tax_periods", periods)).repeated());
        backend().on("GET", kReturns + "list",
                     reply(200, listOf("vat_returns", Json::array({{{"id", "v1"}, {"tax_period_id", "p1"}}}))).repeated());
        auto periodsView = shown<TaxPeriodsView>();
        auto *table = periodsView->findChild<QTableWidget *>(QStringLiteral("taxPeriodsTable"));
        expectDrawn(periodsView->findChild<QPushButton *>(QStringLiteral("taxPeriodsNew")), QStringLiteral("New"));
        expectDrawn(periodsView->findChild<QToolButton *>(QStringLiteral("taxPeriodsRefresh")), QString());
        for (const char *name : {"taxPeriodEdit", "taxPeriodToggle", "taxPeriodDelete"})
            expectDrawn(rowControl(table, 0, name), QString());
        // A closed padlock on the open period, an open one on the closed period.
        QVERIFY(iconImage(rowControl(table, 0, "taxPeriodToggle")) != iconImage(rowControl(table, 1, "taxPeriodToggle")));
        // This is the counterpart to the padlock check: equal icons on both rows show that a
        // difference in images comes from the icon and not from the row.
        QCOMPARE(iconImage(rowControl(table, 0, "taxPeriodEdit")), iconImage(rowControl(table, 1, "taxPeriodEdit")));

        auto returnsView = shown<VatReturnsView>();
        table = returnsView->findChild<QTableWidget *>(QStringLiteral("vatReturnsTable"));
        expectDrawn(returnsView->findChild<QPushButton *>(QStringLiteral("vatReturnsGenerate")),
                    QStringLiteral("Generate from period"));
        for (const char *name : {"vatReturnDetails", "vatReturnSubmit", "vatReturnDelete"})
            expectDrawn(rowControl(table, 0, name), QString());

        // The view is never shown here and no report is run, as the buttons have their icons and
        // texts from construction.
        OssReportView oss(context(), QStringLiteral("MOSS / OSS"));
        expectDrawn(oss.findChild<QPushButton *>(QStringLiteral("ossReportRun")), QStringLiteral("Generate"));
        // The dates are literals, so the view's initial range must not depend on the day the test
        // runs.
        expectDrawn(oss.findChild<QPushButton *>(QStringLiteral("ossReportStart")), QStringLiteral("2026-03-01"));
        expectDrawn(oss.findChild<QPushButton *>(QStringLiteral("ossReportEnd")), QStringLiteral("2026-03-31"));
    }

    void ossTotalsTakeTheCurrencyShownAndSurviveAFailedRun()
    {
        useEnglish(false);
        OssReportView view(context(), QStringLiteral("MOSS / OSS"));
        view.show();
        backend().on("POST", "/api/accounting/oss/report", reply(200, {{"total_net", 100}}));
        view.findChild<QPushButton *>(QStringLiteral("ossReportRun"))->click();
        // The first report must have arrived before the failing reply is registered, so that the
        // two runs cannot swap answers.
        QTRY_VERIFY(view.state().report().has_value());
        // The body is not JSON, so the message has to be built from the status and the raw text.
        backend().on("POST", "/api/accounting/oss/report", replyRaw(500, "oops"));
        view.findChild<QPushButton *>(QStringLiteral("ossReportRun"))->click();
        QTRY_COMPARE(view.findChild<QLabel *>(QStringLiteral("ossReportError"))->text(),
                     QStringLiteral("Exception: HTTP 500: oops"));
        QTRY_VERIFY(!view.state().busy());
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("ossReportError"))->isVisible());
        // Collects the labels afresh on every call, so a retry sees the figures as they are drawn
        // at that moment.
        const auto figures = [&view] {
            QStringList values;
            for (const QLabel *label : view.findChild<QWidget *>(QStringLiteral("ossReportFigures"))->findChildren<QLabel *>())
                values << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            return values;
        };
        // The failed run leaves the earlier report in place: the net total of 100 is still shown
        // beside the error. Totals that the reply left out read 0.
        QTRY_COMPARE(figures(), (QStringList{"Belege: 0", "Netto: 100 EUR", "Steuer: 0 EUR", "Brutto: 0 EUR"}));
        // The code is the one selected when the totals are drawn, not the one of their run.
        view.state().setCurrency(QStringLiteral("CHF"));
        // The amount stays 100, so the currency is a mere label and nothing is converted. value(1)
        // yields an empty string if the list is too short, which lets the check retry where an
        // index would be out of range.
        QTRY_COMPARE(figures().value(1), QStringLiteral("Netto: 100 CHF"));
    }

    void ossViewWaitsForGenerate()
    {
        useEnglish(true);
        OssReportView view(context(), QStringLiteral("MOSS / OSS"));
        view.show();
        // Compares the last ten characters, the length of an ISO date, and so ignores anything in
        // front of the date.
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("ossReportStart"))->text().right(10), QStringLiteral("2026-03-01"));
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("ossReportEnd"))->text().right(10), QStringLiteral("2026-03-31"));
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("ossReportEmpty"))->isVisible());
        // Not even from a zero timer: ours fires after one the view started before it.
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        QTRY_VERIFY(!turn.isActive());
        // Looks at both ends: no call may have begun in the client, and none may have reached the
        // backend.
        QCOMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(backend().requests().isEmpty());
        ReplyHandle held = backend().on("POST", "/api/accounting/oss/report",
                                        reply(200, {{"total_net", 100}, {"oss_breakdown", {{"AT", {{"20", {{"net", 100}}}}}}}}).held());
        view.findChild<QPushButton *>(QStringLiteral("ossReportRun"))->click();
        QTRY_VERIFY(view.state().busy());
        // Busy only tells that the run has started. Waiting until the held reply has its request
        // makes the count of one below reliable.
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(backend().requests().size(), 1);
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("ossReportRun"))->isEnabled());
        // The currency may change during a run because it affects how totals are labelled, while a
        // second run must wait for the first.
        QVERIFY(view.findChild<QComboBox *>(QStringLiteral("ossReportCurrency"))->isEnabled());
        held.release();
        QTRY_VERIFY(!view.state().busy());
        // The figures are read once, without retrying, so they must already be drawn when busy
        // ends.
        QStringList values;
        for (const QLabel *label : view.findChild<QWidget *>(QStringLiteral("ossReportFigures"))->findChildren<QLabel *>())
            values << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        QCOMPARE(values, (QStringList{"Docs: 0", "Net: 100 EUR", "Tax: 0 EUR", "Gross: 0 EUR"}));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("ossReportCountry"))->text(), QStringLiteral("AT"));
    }
};

} // namespace tst_vat_taxes_page

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_vat_taxes_page::TestVatTaxesPage)
#include "tst_vat_taxes_page.moc"
