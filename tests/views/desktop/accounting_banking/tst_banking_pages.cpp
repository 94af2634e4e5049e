/*
 * Runs the desktop pages for bank reconciliations and SEPA batches, and their dialogs, against a
 * fake backend, then compares tables, headers, field messages and recorded requests with what was
 * scripted. A page test queues its replies first, because a page loads through the fixture's
 * engine context and needs them once it is up. Loading and layout finish later on the event loop,
 * so the QTRY_ checks wait for rows and visible tables before a click is aimed at a cell
 * rectangle. The dialog tests need no replies of their own: they fill inputs, call save() or click
 * Save, and read result() and the message under a field.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/banking/bank_reconciliation_view_model.h"
#include "viewmodels/accounting/banking/banking_table_model.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/check_header_view.h"
#include "views/desktop/accounting/banking/desktop_bank_reconciliation_content.h"
#include "views/desktop/accounting/banking/desktop_sepa_batches_content.h"
#include "views/desktop/accounting/banking/reconciliation_dialogs.h"
#include "views/desktop/accounting/banking/sepa_dialogs.h"
#include "views/desktop/accounting/payments/account_filter_header.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolTip>

#include <algorithm>

namespace tst_banking_pages {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingSepaBatch;
using mervane_shared::AccountingSepaBatchItem;
using mervane_shared::PaymentAccount;
using Action = RowActionsDelegate::Action;

namespace {

// These are paths without a query: RecordedRequest::path() is compared with them as a whole, and
// company_id or batch_id are read from query() instead.
const QByteArray kAccounts = "/api/accounting/payment-accounts/list";
const QByteArray kReconciliations = "/api/accounting/bank-reconciliations/list";
const QByteArray kTransactions = "/api/accounting/bank-transactions/list";
const QByteArray kMatches = "/api/accounting/bank-reconciliations/matches/list";
const QByteArray kBatches = "/api/accounting/sepa-batches/list";
const QByteArray kItems = "/api/accounting/sepa-batches/items/list";

// The ids matter to the other scripts: "a1" is the account of the reconciliation in
// scriptReconciliations() and of batch b1, which is how "Hausbank" gets into their rows.
Json accountList()
{
    return {{"payment_accounts", Json::array({{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Hausbank"}},
                                              {{"id", "a2"}, {"method", "sepa_dd"}, {"name", "Lastschriftkonto"}}})}};
}

// The batches grow sparser on purpose: b1 has an account and a message id, b2 has neither, and b3
// has an unfamiliar type and no status, so the dash for missing values can be checked. A different
// firstMessage makes a reload of b1 distinguishable from the first load.
Json batchList(const char *firstMessage = "MSG-1")
{
    return {{"sepa_batches", Json::array({{{"id", "b1"}, {"batch_type", "credit_transfer"}, {"status", "draft"},
                                           {"payment_account_id", "a1"}, {"message_id", firstMessage}},
                                          {{"id", "b2"}, {"batch_type", "direct_debit"}, {"status", "executed"}},
                                          {{"id", "b3"}, {"batch_type", "odd"}}})}};
}

// The item carries no batch_id, so a batch_id in a later request can only come from the page's
// selection.
Json itemList(const char *id)
{
    return {{"items", Json::array({{{"id", id}, {"amount", 237.5}, {"currency", "EUR"}}})}};
}

// Gives null unless a descendant has both this object name and this widget type. Callers use the
// pointer straight away, so renaming an object in a view means renaming it here too.
template <typename Widget>
Widget *named(QWidget *root, const char *name)
{
    return root->findChild<Widget *>(QString::fromLatin1(name));
}

// Works only for an input whose direct parent is its LabelledField; with another parent it returns
// an empty string, just as for a field without a message. isVisibleTo(field) asks whether the
// label would show if the field did, so it also works for dialogs that are never shown.
QString errorOf(QWidget *input)
{
    auto *field = qobject_cast<LabelledField *>(input->parentWidget());
    return field && field->errorLabel()->isVisibleTo(field) ? field->errorLabel()->text() : QString();
}

qsizetype countOf(const QList<RecordedRequest> &requests, const QByteArray &path)
{
    return std::count_if(requests.begin(), requests.end(), [&path](const RecordedRequest &r) { return r.path() == path; });
}

// Stands in for a dialog that is answered at once. The value is taken by copy and so lives in the
// coroutine frame, even when the caller passed a temporary.
template <typename T>
QCoro::Task<std::optional<T>> answer(std::optional<T> value)
{
    co_return value;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and once
// more for each data row, so no test sees replies or confirmations left by another.
class TestBankingPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Records the questions a page asks; the tests read its confirmations list to see whether a
    // click got as far as asking.
    FakeAccountingUi _ui;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    // Hands over a callback that looks up the localizations when asked, not a reference taken now.
    // It captures this and goes through _fixture, so the result must not be used after cleanup().
    RecordLanguage language() const
    {
        return RecordLanguage([this]() -> const AppLocalizations & { return _fixture->engine.context->localizations(); }, false);
    }
    // Queues one reconciliation without a period_to and an empty transaction list. Call it before
    // building the page.
    void scriptReconciliations(const char *status)
    {
        backend().on("GET", kReconciliations,
                     reply(200, Json{{"bank_reconciliations",
                                      Json::array({{{"id", "r1"}, {"payment_account_id", "a1"}, {"status", status},
                                                    {"period_from", "2026-02-01T00:00:00.000"}}})}}));
        backend().on("GET", kTransactions, reply(200, Json{{"bank_transactions", Json::array()}}));
    }

private Q_SLOTS:
    // The account list is scripted here because the page tests share it; the replies that differ
    // are left to each test.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _ui = FakeAccountingUi();
        backend().on("GET", kAccounts, reply(200, accountList()));
    }
    // The pages are locals of the test functions and hold the fixture's context, so they are
    // already gone when the fixture is destroyed here.
    void cleanup() { _fixture.reset(); }

    // Below 1,100 px the title stands alone over the wrapping filter row; from 1,100 px one row
    // with a 320 px filter.
    void reconciliationHeaderSwitchesAtElevenHundredPixels()
    {
        scriptReconciliations("open");
        DesktopBankReconciliationContent page(context(), true);
        AccountFilterHeader &header = page.header();
        // The header is 32 px narrower than the page, so a page of 1131 px gives a header of 1099
        // px, one below the switch. The width is checked first so that the checks after it look at
        // a settled layout.
        page.resize(1099 + 32, 600);
        page.show();
        QTRY_COMPARE(header.width(), 1099);
        QTRY_VERIFY(!header.isWide());
        QTRY_COMPARE(header.filterField()->width(), 1099);
        // mapTo() puts the field's top into the header's coordinates, the same ones
        // title()->geometry() uses, since the field need not be a direct child of the header.
        QTRY_VERIFY(header.filterField()->mapTo(&header, QPoint()).y() >= header.title()->geometry().bottom() + 12);
        page.resize(1100 + 32, 600);
        QTRY_VERIFY(header.isWide());
        QTRY_COMPARE(header.filterField()->width(), 320);
        // Index 1 is the first account; the entry at index 0 is not one of the scripted accounts.
        QTRY_COMPARE(header.filter()->itemText(1), QStringLiteral("Hausbank"));
    }

    // The account name and the matches' ids give way on half a page: at 1,280 px less the
    // workspace's sidebar the lock button stays in view, and on a page of 1,280 px the amount,
    // the time and the delete button do, the ids cut in the middle and shown whole on hover.
    void longTextsGiveWayOnHalfAPage()
    {
        // This id belongs to neither account in accountList(), so there is no name to look up and
        // the account column has a long text to cope with.
        const std::string account = "5d1e0c7a-93b2-4f6e-a8d4-0b7c2e9f1a63";
        const std::string transaction = "3f6c1d2e-8a4b-4c7e-9d15-2b8e6a0f4c31";
        backend().on("GET", kReconciliations,
                     reply(200, Json{{"bank_reconciliations",
                                      Json::array({{{"id", "r1"}, {"payment_account_id", account}, {"status", "open"},
                                                    {"period_from", "2026-02-01T00:00:00.000"},
                                                    {"period_to", "2026-02-28T00:00:00.000"}}})}}));
        backend().on("GET", kTransactions, reply(200, Json{{"bank_transactions", Json::array()}}));
        backend().on("GET", kMatches,
                     reply(200, Json{{"matches", Json::array({{{"id", "m1"}, {"bank_transaction_id", transaction},
                                                               {"payment_id", "b7e2a9c4-51d3-4f86-a0e7-6c9d3b2f1e58"},
                                                               {"matched_amount", 1190.5},
                                                               {"created_at", "2026-02-28T16:05:12.345Z"}}})}}));
        DesktopBankReconciliationContent page(context(), true);
        // 1280 less 320 leaves 960 px for the page, which the reconciliations share with the other
        // half.
        page.resize(1280 - 320, 720);
        page.show();
        QTableView *reconciliations = page.reconciliationsTable();
        QTRY_COMPARE(reconciliations->model()->rowCount(), 1);
        QTRY_VERIFY(reconciliations->isVisible());
        // A scroll range of 0 means the columns fit the viewport together, so the last one, with
        // the lock, is in view without scrolling.
        QTRY_COMPARE(reconciliations->horizontalScrollBar()->maximum(), 0);
        // Shows that the account column really was squeezed: it is narrower than the full id drawn
        // in the table's font.
        QVERIFY(reconciliations->columnWidth(3) < reconciliations->fontMetrics().horizontalAdvance(QString::fromStdString(account)));

        page.resize(1280, 720);
        page.selectRow(0);
        QTableView *matches = page.matchesTable();
        QTRY_COMPARE(page.matchRows().rowCount(), 1);
        QTRY_VERIFY(matches->isVisible());
        QTRY_COMPARE(matches->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics = matches->fontMetrics();
        // The time must not be cut, so its column has to be wider than the whole timestamp, while
        // the id cell below has to be narrower than its text.
        QVERIFY(matches->columnWidth(3) > metrics.horizontalAdvance(QStringLiteral("2026-02-28T16:05:12.345Z")));
        const QRect id = matches->visualRect(page.matchRows().index(0, 0));
        QVERIFY(id.width() < metrics.horizontalAdvance(QString::fromStdString(transaction)));
        // Sends the tooltip event directly instead of waiting for the hover delay. It goes to the
        // viewport because item views handle tooltips there, with the local position in viewport
        // coordinates and the global one for placing the tip.
        QHelpEvent hover(QEvent::ToolTip, id.center(), matches->viewport()->mapToGlobal(id.center()));
        QCoreApplication::sendEvent(matches->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), QString::fromStdString(transaction));
    }

    // A closed selection shows its matches but takes no change: its lock, "Add match" and the
    // match deletes are off; an open one allows them.
    void closedReconciliationIsReadOnly_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("changeable");
        QTest::newRow("open") << QStringLiteral("open") << true;
        QTest::newRow("closed") << QStringLiteral("closed") << false;
    }
    void closedReconciliationIsReadOnly()
    {
        QFETCH(QString, status);
        QFETCH(bool, changeable);
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid for the whole call.
        scriptReconciliations(status.toLatin1().constData());
        backend().on("GET", kMatches,
                     reply(200, Json{{"matches", Json::array({{{"id", "m1"}, {"bank_transaction_id", "t1"},
                                                               {"created_at", "2026-02-03T09:00:00Z"}}})}}));
        DesktopBankReconciliationContent page(context(), true);
        page.resize(1200, 600);
        page.show();
        QTableView *table = page.reconciliationsTable();
        QTRY_COMPARE(table->model()->rowCount(), 1);
        QTRY_VERIFY(table->isVisible());
        QVERIFY(named<QLabel>(&page, "bankReconciliationSelectHint")->isVisible());
        // Clicks go to the viewport, because visualRect() is given in its coordinates and not in
        // those of the table with its headers.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
        QTRY_COMPARE(page.matchRows().rowCount(), 1);
        // The backend sent "2026-02-03T09:00:00Z"; the cell shows the same moment with
        // milliseconds, ".000Z".
        QCOMPARE(page.matchRows().index(0, 3).data().toString(), QStringLiteral("2026-02-03T09:00:00.000Z"));
        // The scripted match has neither payment_id nor matched_amount, and a missing value
        // appears as a dash, not as an empty cell.
        QCOMPARE(page.matchRows().index(0, 1).data().toString(), QStringLiteral("—"));
        QVERIFY(page.matchesTable()->isVisible());
        QVERIFY(table->selectionModel()->isRowSelected(0, {}));
        auto *addMatch = named<QPushButton>(&page, "bankReconciliationAddMatchButton");
        QCOMPARE(addMatch->isEnabled(), changeable);
        QCOMPARE(page.reconciliationActions().buttonEnabled(0, Action::lock), changeable);
        QCOMPARE(page.matchActions().buttonEnabled(0, Action::remove), changeable);

        // A click on the lock of a closed row asks nothing.
        page.setUi(&_ui);
        // Button 0 is the lock. Its rectangle is derived from the actions cell by the delegate's
        // own function, so the click follows the drawn button if the layout changes.
        const QRect actions = table->visualRect(table->model()->index(0, page.reconciliationRows().actionsColumn()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowActionsDelegate::buttonRect(actions, 0).center());
        // Compared without waiting, so the open row's question has to be recorded while the click
        // is being handled. For the closed row the count stays 0.
        QCOMPARE(_ui.confirmations.size(), changeable ? 1 : 0);
    }

    // A click anywhere on a row selects it, beside its lock and on a faint lock too; a click on
    // a lock that takes clicks asks to close and selects nothing.
    void clicksOnTheActionsCellSelectUnlessTheLockTakesThem()
    {
        // One open and one closed row in the same table: row 0 has a lock that takes clicks, row 1
        // a faint one that does not.
        backend().on("GET", kReconciliations,
                     reply(200, Json{{"bank_reconciliations",
                                      Json::array({{{"id", "r1"}, {"status", "open"}}, {{"id", "r2"}, {"status", "closed"}}})}}));
        backend().on("GET", kTransactions, reply(200, Json{{"bank_transactions", Json::array()}}));
        backend().on("GET", kMatches, reply(200, Json{{"matches", Json::array()}}));
        DesktopBankReconciliationContent page(context(), true);
        page.setUi(&_ui);
        page.resize(1200, 600);
        page.show();
        QTableView *table = page.reconciliationsTable();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QTRY_VERIFY(table->isVisible());
        const int actions = page.reconciliationRows().actionsColumn();
        // Works out the rectangle anew at each call, so it follows the table's current layout.
        const auto lockOf = [table, actions](int row) {
            return RowActionsDelegate::buttonRect(table->visualRect(table->model()->index(row, actions)), 0);
        };

        // The point lies 12 px to the right of the lock, still in the actions cell but off the
        // button, so the click has to count as a click on the row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, lockOf(0).topRight() + QPoint(12, 0));
        QTRY_VERIFY(table->selectionModel()->isRowSelected(0, {}));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, lockOf(1).center());
        QTRY_VERIFY(table->selectionModel()->isRowSelected(1, {}));
        QVERIFY(_ui.confirmations.isEmpty());
        // The faint lock of the selected row still shows against the selection.
        const QImage lock = table->viewport()->grab(lockOf(1)).toImage();
        // The corner pixel serves as the background, which holds as long as the icon does not
        // reach the corner of its button rectangle.
        const QRgb ground = lock.pixel(0, 0);
        int inked = 0;
        for (int y = 0; y < lock.height(); ++y) {
            // A pixel counts as ink when its grey value differs from the ground by more than 24:
            // on a ground of 200, a pixel of 170 counts and one of 180 does not. More than 10 such
            // pixels are needed, so slight blending at the edges is not enough.
            for (int x = 0; x < lock.width(); ++x)
                inked += qAbs(qGray(lock.pixel(x, y)) - qGray(ground)) > 24 ? 1 : 0;
        }
        QVERIFY2(inked > 10, qPrintable(QString::number(inked)));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, lockOf(0).center());
        QTRY_COMPARE(_ui.confirmations.size(), 1);
        // Row 1 has to stay selected although the click landed in row 0; the view model is checked
        // as well, so table and state cannot drift apart unnoticed.
        QVERIFY(table->selectionModel()->isRowSelected(1, {}));
        QCOMPARE(page.viewModel().selectedId(), std::optional<QString>(QStringLiteral("r2")));
    }

    // The reconciliation dialog preselects the filter account, or shows "—" and asks for one;
    // a German date stays silent; the match dialog names an unreadable amount.
    void reconciliationDialogs()
    {
        const QList<PaymentAccount> accounts{*PaymentAccount::fromJson(Json{{"id", "a1"}, {"name", "Hausbank"}})};
        ReconciliationDialog preselected(language(), context().localizations(), QStringLiteral("a1"), accounts, QDate(2026, 3, 1));
        QCOMPARE(named<QComboBox>(&preselected, "reconciliationAccount")->currentText(), QStringLiteral("Hausbank"));
        auto *start = named<QLineEdit>(&preselected, "reconciliationPeriodStart");
        // The date is not in ISO form, so save() leaves result() empty, yet the field shows no
        // message. The ISO date that follows goes through in the same dialog, so a refused save
        // does not block the next one.
        start->setText(QStringLiteral("31.05.2024"));
        preselected.save();
        QVERIFY(!preselected.result());
        QCOMPARE(errorOf(start), QString());
        start->setText(QStringLiteral("2026-03-01"));
        preselected.save();
        QCOMPARE(preselected.result()->paymentAccountId, std::optional<QString>(QStringLiteral("a1")));

        // Without a filter account the box stays on the dash even though there is exactly one
        // account to choose; it is not picked automatically.
        ReconciliationDialog open(language(), context().localizations(), std::nullopt, accounts, QDate(2026, 3, 1));
        auto *account = named<QComboBox>(&open, "reconciliationAccount");
        QCOMPARE(account->currentText(), QStringLiteral("—"));
        open.save();
        QVERIFY(!open.result());
        QCOMPARE(errorOf(account), QStringLiteral("Required"));

        MatchDialog match(language(), {Json{{"id", "t1"}, {"booking_date", "2026-02-10T00:00:00.000"}, {"amount", -428.0}}});
        auto *transaction = named<QComboBox>(&match, "matchTransaction");
        // The first transaction is at index 1, after an entry for no choice. The timestamp is cut
        // to its date and the amount keeps its decimal, "-428.0"; the two closing blanks are part
        // of the text.
        QCOMPARE(transaction->itemText(1), QStringLiteral("2026-02-10  -428.0  "));
        transaction->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it to act like one.
        transaction->activated(1);
        // The blanks around the id are deliberate: the result further down has to hold "p1"
        // without them.
        named<QLineEdit>(&match, "matchPaymentId")->setText(QStringLiteral(" p1 "));
        auto *amount = named<QLineEdit>(&match, "matchAmount");
        // A comma makes the amount unreadable, and this dialog reports that as "Required", unlike
        // the SEPA item dialog with its "Invalid number". A negative amount such as -428 is
        // accepted and clears the message.
        amount->setText(QStringLiteral("12,5"));
        match.save();
        QVERIFY(!match.result());
        QCOMPARE(errorOf(amount), QStringLiteral("Required"));
        amount->setText(QStringLiteral("-428"));
        match.save();
        QCOMPARE(match.result()->paymentId, QStringLiteral("p1"));
        QCOMPARE(errorOf(amount), QString());
    }

    // A message shown under a field after Save takes room of its own: the form grows, and the
    // message lies between its field and the next one.
    void matchDialogMakesRoomForItsMessages()
    {
        MatchDialog match(language(), {Json{{"id", "t1"}, {"booking_date", "2026-02-10T00:00:00.000"}, {"amount", 5}}});
        match.show();
        // Positions and heights mean something only once the window is on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&match));
        auto *transaction = named<QComboBox>(&match, "matchTransaction");
        auto *payment = named<QLineEdit>(&match, "matchPaymentId");
        auto *amount = named<QLineEdit>(&match, "matchAmount");
        // The first parent is the amount's LabelledField, the second the form that holds the
        // fields; its height before saving is the measure for the growth checked later.
        const int formHeight = amount->parentWidget()->parentWidget()->height();
        QTest::mouseClick(named<QPushButton>(&match, "matchDialogSave"), Qt::LeftButton);
        QTRY_COMPARE(errorOf(amount), QStringLiteral("Required"));
        const auto fieldOf = [](QWidget *input) { return qobject_cast<LabelledField *>(input->parentWidget()); };
        QLabel *transactionError = fieldOf(transaction)->errorLabel();
        QLabel *amountError = fieldOf(amount)->errorLabel();
        // Waits, because the layout takes in the newly shown labels only on a later pass of the
        // event loop.
        QTRY_VERIFY(amount->parentWidget()->parentWidget()->height() > formHeight);
        // The inputs and labels have different parents, so their tops are compared in the dialog's
        // coordinates.
        const auto top = [&match](QWidget *widget) { return widget->mapTo(&match, QPoint(0, 0)).y(); };
        QVERIFY(top(transactionError) >= top(transaction) + transaction->height());
        QVERIFY(top(transactionError) + transactionError->height() <= top(payment));
        QVERIFY(top(amountError) >= top(amount) + amount->height());
    }

    // The header box selects each row not yet selected, in order: one item load each, the last
    // stays selected with only its items.
    void headerCheckBoxSelectsEveryRowInTurn()
    {
        backend().on("GET", kBatches, reply(200, batchList()));
        DesktopSepaBatchesContent page(context(), true);
        page.resize(1300, 600);
        page.show();
        QTRY_COMPARE(page.batchRows().rowCount(), 3);
        // b1 has no field for the third column, hence the dash, and its account id "a1" appears as
        // "Hausbank".
        QCOMPARE(page.batchRows().rows().at(0),
                 (QStringList{"credit_transfer", "draft", "—", "Hausbank", "MSG-1"}));
        QCOMPARE(page.batchRows().rows().at(2).at(0), QStringLiteral("—"));
        QTRY_VERIFY(page.batchesTable()->isVisible());
        // Empties the record, so the requests counted below are those caused by the click on the
        // header box.
        backend().takeRequests();
        const QStringList itemIds{"i1", "i2", "i3"};
        QList<ReplyHandle> loads;
        // Queues three replies for one path and holds each back. Which batch gets which item
        // depends on the order of arrival, so i1 does not necessarily belong to b1.
        for (const QString &id : itemIds)
            loads << backend().on("GET", kItems, reply(200, itemList(qPrintable(id))).held());
        CheckHeaderView &header = page.checkHeader();
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, header.boxRect().center());
        // Read right after the click, while the item replies are still held: the selection runs
        // through to the last row without waiting for any load.
        QCOMPARE(*page.controller().selectedId(), QStringLiteral("b3"));
        QTRY_VERIFY(std::all_of(loads.begin(), loads.end(), [](const ReplyHandle &load) { return load.isWaiting(); }));
        // The loads go out side by side, so they may arrive in any order; each took the reply
        // queued next when it arrived.
        QStringList batches;
        for (const RecordedRequest &request : backend().requests())
            if (request.path() == kItems)
                batches << QString::fromLatin1(request.query());
        QCOMPARE(batches.size(), 3);
        // Requests and replies pair up by arrival, so the position of b3's request is also the
        // index of its reply. If b3 arrived second, selection is 1, loads[1] answers it and the
        // expected item is "i2".
        const qsizetype selection = batches.indexOf(QStringLiteral("company_id=c1&batch_id=b3"));
        QVERIFY(selection >= 0);
        // Sort only after the index has been taken; sorted queries no longer line up with loads.
        batches.sort();
        QCOMPARE(batches, (QStringList{"company_id=c1&batch_id=b1", "company_id=c1&batch_id=b2",
                                       "company_id=c1&batch_id=b3"}));
        // The selection's items land first, the older loads after them and change nothing.
        loads[selection].release();
        QTRY_COMPARE(page.itemRows().rowCount(), 1);
        QCOMPARE(RecordPageController::idOf(page.controller().details().first()), itemIds[selection]);
        for (ReplyHandle &load : loads)
            load.release();
        // Once no call is under way the older replies have been taken in too, so the checks after
        // this would notice if one had replaced the items of b3.
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        QCOMPARE(page.itemRows().rowCount(), 1);
        QCOMPARE(RecordPageController::idOf(page.controller().details().first()), itemIds[selection]);
        QCOMPARE(page.batchRows().checkedRow(), 2);
    }

    // Without a company the batches go but the selection and its items stay; an item change
    // sends "batch_id" of the selection (also on edit) and reloads only the items; an edited
    // selected batch is the fresh copy after the reload.
    void selectionAcrossCompanyAndChanges()
    {
        backend().on("GET", kBatches, reply(200, batchList()));
        backend().on("GET", kItems, reply(200, itemList("i1")));
        DesktopSepaBatchesContent page(context(), true);
        page.setUi(&_ui);
        page.show();
        QTRY_COMPARE(page.batchRows().rowCount(), 3);
        page.selectRow(0);
        QTRY_COMPARE(page.itemRows().rowCount(), 1);

        std::optional<QString> editedBatch;
        // Replaces the item dialog with one that notes the batch id it is given and returns the
        // item unchanged. editedBatch is captured by reference, so it has to be alive when the
        // dialog opens.
        page.setItemDialog([&editedBatch](std::optional<AccountingSepaBatchItem> existing, QString batchId) {
            editedBatch = batchId;
            SepaItemForm form = initialSepaItemForm(existing);
            return answer(sepaItemFromForm(existing, batchId, form));
        });
        backend().takeRequests();
        backend().on("PUT", "/api/accounting/sepa-batches/items/update", reply(200, Json::object()));
        backend().on("GET", kItems, reply(200, itemList("i1")));
        // waitFor() runs the event loop until the task is done, so the update and the reload after
        // it are both complete when the requests are examined.
        QVERIFY(QCoro::waitFor(finished(page.createOrUpdateItem(0))));
        QCOMPARE(editedBatch, std::optional<QString>(QStringLiteral("b1")));
        // The scripted item has no batch_id; the one in this body, "b1", was added from the
        // selection.
        QCOMPARE(backend().requests().first().json(),
                 (Json{{"company_id", "c1"}, {"item_id", "i1"},
                       {"item", {{"id", "i1"}, {"batch_id", "b1"}, {"amount", 237.5}, {"currency", "EUR"}}}}));
        QCOMPARE(countOf(backend().requests(), kBatches), 0);
        QCOMPARE(countOf(backend().requests(), kItems), 1);

        page.setBatchDialog([](std::optional<AccountingSepaBatch> existing, QList<PaymentAccount>) {
            // A fixed time keeps the form's defaults independent of the day the test runs.
            SepaBatchForm form = initialSepaBatchForm(existing, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
            form.messageId = QStringLiteral("MSG-NEW");
            return answer(sepaBatchFromForm(existing, form));
        });
        backend().on("PUT", "/api/accounting/sepa-batches/update", reply(200, Json::object()));
        backend().on("GET", kBatches, reply(200, batchList("MSG-NEW")));
        backend().on("GET", kItems, reply(200, itemList("i1")));
        QVERIFY(QCoro::waitFor(finished(page.createOrUpdateBatch(0))));
        // The record was last emptied before the item edit, so 0 is the item update, 1 the item
        // reload and 2 this batch update.
        QCOMPARE(backend().requests().at(2).json()["batch_id"], Json("b1"));
        QCOMPARE(field(*page.controller().selectedRecord(), "message_id"), Json("MSG-NEW"));
        QCOMPARE(page.batchRows().checkedRow(), 0);

        _fixture->session().setSelectedCompany(std::nullopt);
        // The task still finishes normally without a company; the problem is reported through the
        // controller's error().
        QVERIFY(QCoro::waitFor(finished(page.controller().reload())));
        QCOMPARE(page.batchRows().rowCount(), 0);
        QCOMPARE(*page.controller().error(), QStringLiteral("No company selected"));
        QCOMPARE(*page.controller().selectedId(), QStringLiteral("b1"));
        QCOMPARE(page.itemRows().rowCount(), 1);
        QVERIFY(named<QWidget>(&page, "sepaBatchItemsTable")->isVisible());
    }

    // The item dialog reads amounts with a decimal point only; a comma is named at the field.
    void itemDialogAmounts()
    {
        SepaItemDialog dialog(std::nullopt, QStringLiteral("b1"));
        auto *amount = named<QLineEdit>(&dialog, "sepaItemAmount");
        QCOMPARE(named<QLineEdit>(&dialog, "sepaItemCurrency")->text(), QStringLiteral("EUR"));
        dialog.save();
        QCOMPARE(errorOf(amount), QStringLiteral("Required"));
        amount->setText(QStringLiteral("12,50"));
        dialog.save();
        QVERIFY(!dialog.result());
        QCOMPARE(errorOf(amount), QStringLiteral("Invalid number"));
        amount->setText(QStringLiteral("150"));
        dialog.save();
        // A whole amount stays an integer in the JSON, "150" and not "150.0"; comparing the dumped
        // text shows the difference, which comparing numbers would hide.
        QCOMPARE(dialog.result()->toJson()["amount"].dump(), std::string("150"));

        // With no accounts given the box offers just the dash, and the execution date starts as
        // the date part of the time passed in.
        SepaBatchDialog batch(std::nullopt, {}, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        QCOMPARE(named<QComboBox>(&batch, "sepaBatchAccount")->currentText(), QStringLiteral("—"));
        QCOMPARE(named<QLineEdit>(&batch, "sepaBatchExecutionDate")->text(), QStringLiteral("2026-03-01"));
    }
};

} // namespace tst_banking_pages

// Supplies main() with a QApplication, which the widgets need. Since the Q_OBJECT class is defined
// in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(tst_banking_pages::TestBankingPages)
#include "tst_banking_pages.moc"
