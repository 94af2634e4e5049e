/*
 * Tests the shared list page for ledger records with a fake backend, from the HTTP reply through
 * state and table model to the visible widgets. The fixture wires the three parts for a small
 * units list, and each test then drives them with clicks or by starting the state. Replies are
 * registered before the action that requests them, and held ones freeze the page in its busy state
 * so that it can be examined. One test runs for both layouts and covers loading and errors, the
 * other covers the switch in a row and the one for inactive records.
 */
#include "l10n/app_localizations_en.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/spinner.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"
#include "views/desktop/accounting/ledger/ledger_table_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableView>

using namespace palvero;
using namespace palvero::test;

// Lets the enum travel through the test's data table as a QVariant; addColumn() and QFETCH below
// do not compile without it.
Q_DECLARE_METATYPE(LedgerListParams::Layout)

namespace {

const QByteArray kUnitsList = "/api/accounting/units/list";

// Only the flag differs between replies. Id and code stay the same, so a reload shows the same
// unit before and after the switch.
Json unitsReply(bool active)
{
    return {{"units", Json::array({{{"id", "u1"}, {"code", "h"}, {"active", active}}})}};
}

} // namespace

/// One list page on the pattern, in the layout under test.
struct LayoutFixture {
    // Builds from the inside out: state, model bound to it, then layout. The layout gets its model
    // and its link to the state before it is shown, and nothing is loaded until a test calls
    // start(), which leaves time to register replies.
    LayoutFixture(InvoiceFixture &fixture, const AppLocalizations &english, LedgerListParams::Layout form)
    {
        LedgerListParams params;
        params.endpoints = {QStringLiteral("units"), QStringLiteral("units"), QStringLiteral("unit"),
                            QStringLiteral("unit_id")};
        params.setDefault = true;
        params.layout = form;
        params.minimumTableWidth = 800;
        // Holds a reference to the texts, not a copy, so they must outlive the page. The test
        // class keeps them as a member for that reason.
        params.language = RecordLanguage([&english]() -> const AppLocalizations & { return english; }, true);
        state = std::make_unique<LedgerListState>(fixture.session(), fixture.engine.context->api(),
                                                  fixture.engine.context->log(), params);
        // The order matters to the tests: column 1 is the switch that clickCell() hits. A record
        // without an "active" key counts as active.
        model = std::make_unique<LedgerTableModel>(QList<LedgerColumn>{
            {[] { return QStringLiteral("Code"); }, LedgerColumn::Kind::text,
             [](const Json &record) { return QString::fromStdString(record.value("code", std::string())); }},
            {[] { return QStringLiteral("Active"); }, LedgerColumn::Kind::activeSwitch, {},
             [](const Json &record) { return record.value("active", true); }},
            {[] { return QStringLiteral("Actions"); }, LedgerColumn::Kind::actions}});
        model->bind(*state);
        layout = std::make_unique<LedgerListLayout>(
            QStringLiteral("units"), params,
            LedgerListTexts{[] { return QStringLiteral("Units"); }, {}, [] { return QStringLiteral("Show inactive"); }});
        layout->setModel(model.get());
        bindLedgerList(*layout, *state, fixture.engine.context->log());
        layout->resize(1000, 500);
        layout->show();
    }
    // Object names are the list's name plus a suffix, for example "unitsRefreshButton". The result
    // is null if the layout has no such widget of that type, which the tests use to check for
    // absence.
    template <typename T>
    T *find(const char *suffix) const
    {
        return layout->findChild<T *>(QStringLiteral("units") + QLatin1String(suffix));
    }
    /// Clicks the control of `hit` in the cell at `row`, `column`.
    void clickCell(int row, int column, LedgerTableDelegate::Hit hit) const
    {
        // The switch in a cell is painted by the delegate and is no widget of its own. Its place
        // is therefore computed by the delegate from the cell's rectangle, and the click goes to
        // the viewport, whose coordinates visualRect() uses.
        QTableView *table = layout->table();
        const QRect cell = table->visualRect(model->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, LedgerTableDelegate::controlRect(cell, hit).center());
    }

    // Members are destroyed in reverse order: the layout goes first, then the model it displays,
    // then the state the model is bound to. Reordering them would leave the view with a deleted
    // model for a moment.
    std::unique_ptr<LedgerListState> state;
    std::unique_ptr<LedgerTableModel> model;
    std::unique_ptr<LedgerListLayout> layout;
};

class TestLedgerListLayout final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    AppLocalizationsEn _english;

    FakeBackend &backend() { return _fixture->backend(); }

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test and every data row, so the two layouts
    // never share registered replies or recorded requests. The page is a local of the test and is
    // gone before the fixture it refers to is reset.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void busyAndErrorByForm_data()
    {
        QTest::addColumn<LedgerListParams::Layout>("form");
        QTest::newRow("compact") << LedgerListParams::Layout::compact;
        QTest::newRow("framed") << LedgerListParams::Layout::framed;
    }
    // Goes through one good load and one failed load. The framed form swaps the table for a
    // spinner while loading; the compact form keeps the table visible but disabled under a thin
    // progress bar.
    void busyAndErrorByForm()
    {
        QFETCH(LedgerListParams::Layout, form);
        const bool framed = form == LedgerListParams::Layout::framed;
        LayoutFixture page(*_fixture, _english, form);
        QCOMPARE(page.find<QPushButton>("RefreshButton") != nullptr, framed);
        QCOMPARE(page.find<QProgressBar>("Progress") != nullptr, !framed);

        // The held reply keeps the load open until release(), so the busy state can be checked
        // without a race against the answer.
        ReplyHandle held = backend().on("GET", kUnitsList, reply(200, unitsReply(true)).held());
        page.state->start();
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(!page.find<ToggleSwitch>("ShowInactiveSwitch")->isEnabled());
        QVERIFY(!page.layout->newButton()->isEnabled());
        if (framed) {
            QVERIFY(page.find<Spinner>("Loading")->isVisible());
            QVERIFY(!page.layout->table()->isVisible());
            QVERIFY(!page.layout->refreshButton()->isEnabled());
        } else {
            QProgressBar *bar = page.find<QProgressBar>("Progress");
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->height(), 2);
            QVERIFY(page.layout->table()->isVisible());
            QVERIFY(!page.layout->table()->isEnabled());
        }
        held.release();
        // The reply arrives through the event loop, so the end of the load has to be waited for.
        // The checks after it can then be immediate.
        QTRY_VERIFY(!page.state->busy());
        QVERIFY(page.layout->table()->isVisible());
        QVERIFY(page.layout->table()->isEnabled());
        QVERIFY(page.layout->newButton()->isEnabled());
        QCOMPARE(page.model->rowCount(), 1);

        backend().on("GET", kUnitsList, replyRaw(500, "down"));
        // Only the framed form has a refresh button; in the compact one the state is started again
        // directly.
        if (framed)
            page.layout->refreshButton()->click();
        else
            page.state->start();
        // The error is awaited first, since it proves that the second load was answered. Waiting
        // only for an idle state could succeed before that load had begun.
        QTRY_VERIFY(page.state->error().has_value());
        QTRY_VERIFY(!page.state->busy());
        // Both forms use the object name "unitsError" but different widgets, so the text is read
        // in different ways and must come out the same.
        const QString shown = framed ? page.find<RecordErrorCard>("Error")->message()
                                     : page.find<QLabel>("Error")->text();
        QCOMPARE(shown, QStringLiteral("Exception: HTTP 500: down"));
        QVERIFY(page.find<QWidget>("Error")->isVisible());
        // The rows of the last good load stay.
        QCOMPARE(page.model->rowCount(), 1);
        // The minimum width given in the parameters ends up on the content of the scroll area,
        // which is looked up only for the framed form.
        if (framed)
            QCOMPARE(page.find<QScrollArea>("TableArea")->widget()->minimumWidth(), 800);
    }

    // A click asks for the other value; the switch shows the stored one until the reload.
    void rowSwitchAndShowInactive()
    {
        LayoutFixture page(*_fixture, _english, LedgerListParams::Layout::compact);
        backend().on("GET", kUnitsList, reply(200, unitsReply(true)));
        page.state->start();
        QTRY_COMPARE(page.model->rowCount(), 1);
        // Drops the request of the first load from the record, so the count further down covers
        // only what the clicks cause.
        backend().takeRequests();

        // Both answers are registered before the click: the held one for the change itself and the
        // list for the reload that follows it.
        ReplyHandle held = backend().on("POST", "/api/accounting/units/set-active", reply(200, Json::object()).held());
        backend().on("GET", kUnitsList, reply(200, unitsReply(false)));
        page.clickCell(0, 1, LedgerTableDelegate::Hit::activeSwitch);
        QTRY_VERIFY(held.isWaiting());
        // Compared as text, so the order of the keys counts too. The value is false because the
        // stored one was true.
        QCOMPARE(backend().lastRequest().json().dump(), std::string(R"({"company_id":"c1","unit_id":"u1","active":false})"));
        QVERIFY(page.model->index(0, 1).data(LedgerTableModel::FlagRole).toBool());
        // Busy: a second click sends nothing.
        page.clickCell(0, 1, LedgerTableDelegate::Hit::activeSwitch);
        held.release();
        QTRY_VERIFY(!page.state->busy());
        QVERIFY(!page.model->index(0, 1).data(LedgerTableModel::FlagRole).toBool());
        // One POST and one GET for the reload. A second click that got through would have raised
        // the number.
        QCOMPARE(backend().takeRequests().size(), 2);

        backend().on("GET", kUnitsList, reply(200, unitsReply(false)));
        QTest::mouseClick(page.find<ToggleSwitch>("ShowInactiveSwitch"), Qt::LeftButton);
        // This wait counts on the click making the state busy at once; otherwise it would pass
        // before the new load had begun.
        QTRY_VERIFY(!page.state->busy());
        QVERIFY(page.state->showInactive());
        QVERIFY(page.find<ToggleSwitch>("ShowInactiveSwitch")->isChecked());
        // Showing inactive records is decided by the server: the switch adds a parameter to the
        // list request.
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=true"));
    }
};

// The include after this line brings in the generated meta-object code, which is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLedgerListLayout)
#include "tst_ledger_list_layout.moc"
