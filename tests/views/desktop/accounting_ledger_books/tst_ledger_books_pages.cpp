/*
 * Drives the journal lines and opening balances pages and their dialogs as real widgets against a
 * fake backend, and checks both what they show and which requests they send. A page test registers
 * its replies with backend().on(), builds the page on the fixture's context, shows it and spins
 * the event loop with the QTRY macros until the rows are there and the busy flag is down. It then
 * clicks or types and reads the recorded requests back through the fixture. The opening balance
 * dialog is tested directly, on input built by the small helpers at the top.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/journal_lines/journal_lines_table_model.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/journal_lines/journal_entry_view_dialog.h"
#include "views/desktop/accounting/journal_lines/journal_lines_delegate.h"
#include "views/desktop/accounting/journal_lines/journal_lines_desktop.h"
#include "views/desktop/accounting/opening_balances/opening_balance_dialog.h"
#include "views/desktop/accounting/opening_balances/opening_balances_desktop.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace tst_ledger_books_pages {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingLedgerAccount;

namespace {

// These are the full paths that on() takes; the requestsTo() calls below name the same endpoints
// without the leading "/api/".
const QByteArray kJournals = "/api/accounting/journals/list";
const QByteArray kLines = "/api/accounting/journal-lines/list";
const QByteArray kGet = "/api/accounting/journal-entries/get";

// The two lines differ where it matters to the tests: l1 belongs to entry e1, while l2 has no
// entry_id and also lacks amounts and a booking text. Row 0 can therefore open an entry and row 1
// cannot, so keep this order when adding lines.
Json linesReply()
{
    return {{"lines", Json::array({{{"id", "l1"}, {"entry_id", "e1"}, {"entry_date", "2026-02-03"},
                                    {"account_no", "1200"}, {"debit", 10}, {"booking_text", "Miete"}},
                                   {{"id", "l2"}, {"entry_date", "2026-02-03"}, {"account_no", "4210"}}})}};
}

AccountingLedgerAccount account(const char *number, const char *name, bool active = true)
{
    AccountingLedgerAccount out;
    out.accountNo = QString::fromUtf8(number);
    out.name = QString::fromUtf8(name);
    out.active = active;
    return out;
}

// Amounts are text, as a user would type them, so a test can see how the dialog reads them and
// whether it keeps the spelling.
OpeningBalanceEditableLine typed(const char *account, const char *debit, const char *credit, const char *center = "")
{
    OpeningBalanceEditableLine line;
    line.accountNo = QString::fromUtf8(account);
    line.debit = QString::fromUtf8(debit);
    line.credit = QString::fromUtf8(credit);
    line.costCenter = QString::fromUtf8(center);
    return line;
}

// Offers two active accounts and the inactive 1000. The number 9999 is not among them, which is
// what makes it the unknown account in the tests below.
OpeningBalanceDialogInput balanceInput(QList<OpeningBalanceEditableLine> lines)
{
    OpeningBalanceDialogInput in;
    in.accounts = {account("1200", "Bank"), account("0800", "Kapital"), account("1000", "Kasse alt", false)};
    in.form = {QStringLiteral("2026"), QDate(2026, 1, 1), QString(), std::move(lines)};
    return in;
}

// Finds a widget by line position: first the card, named "openingBalanceLine" plus the zero-based
// index, then the widget inside it. The inner names repeat from card to card, so a search from the
// dialog itself could land in the wrong line. Returns null when the card or the widget is gone,
// which is how a test sees that a removal has taken effect.
template <typename T>
T *inCard(QWidget &dialog, int index, const char *name)
{
    auto *card = dialog.findChild<QWidget *>(QStringLiteral("openingBalanceLine%1").arg(index));
    return card ? card->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// visualRect() answers in viewport coordinates, so the click has to go to table->viewport() and
// not to the table. The place inside the cell comes from the delegate's own buttonRect(), so the
// tests follow when the button moves.
QPoint viewButtonOf(QTableView *table, int row)
{
    const QRect cell = table->visualRect(table->model()->index(row, JournalLinesTableModel::actionsColumn));
    return JournalLinesDelegate::buttonRect(cell).center();
}

} // namespace

// QtTest calls init() before and cleanup() after each test function, so a test starts with a fresh
// backend and context. Pages are locals of the test function and are destroyed before cleanup()
// drops the context they were built on. backend() and context() dereference the fixture and may be
// used only between those two calls.
class TestLedgerBooksPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    // Pins down when the page asks for lines: once on being shown, not while an account number is
    // being typed, and again on Return.
    void linesPageLoadsOnEnterAndKeepsItsTextFieldsOpen()
    {
        backend().on("GET", kJournals, reply(200, {{"journals", Json::array()}}));
        backend().on("GET", kLines, reply(200, linesReply()));
        DesktopJournalLinesContent page(context(), true);
        page.resize(900, 600);
        page.show();
        QTRY_COMPARE(page.model().rowCount(), 2);
        QTRY_VERIFY(!page.state().busy());
        // The columns together must reach the table's minimum width, however little room the 900
        // pixel page leaves them.
        int width = 0;
        for (int column = 0; column < JournalLinesTableModel::columnTotal; ++column)
            width += page.table()->horizontalHeader()->sectionSize(column);
        QVERIFY(width >= DesktopJournalLinesContent::kMinimumTableWidth);
        QCOMPARE(page.table()->horizontalHeader()->sectionSize(JournalLinesTableModel::textColumn), 280);

        // The held reply keeps the second load in flight until release(), so the busy state can be
        // examined without racing against the answer.
        ReplyHandle held = backend().on("GET", kLines, reply(200, linesReply()).held());
        auto *account = page.findChild<QLineEdit *>(QStringLiteral("journalLinesAccountNo"));
        // The leading blank must be gone from the query further down: " 1200" goes out as
        // account_no=1200.
        QTest::keyClicks(account, QStringLiteral(" 1200"));
        // A load would have gone out on the keys themselves; only Return sends one.
        QCOMPARE(context().api().callsUnderWay(), 0);
        QCOMPARE(_fixture->requestsTo("accounting/journal-lines/list").size(), 1);
        QTest::keyClick(account, Qt::Key_Return);
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_fixture->requestsTo("accounting/journal-lines/list").size(), 2);
        QVERIFY(page.state().busy());
        // The text field stays enabled during a load, because Qt takes the focus from a widget
        // that is disabled and typing would break off. The buttons and the switch are locked until
        // the reply is in.
        QVERIFY(account->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("journalLinesRefresh"))->isEnabled());
        QVERIFY(!page.findChild<ToggleSwitch *>(QStringLiteral("journalLinesIncludeExported"))->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("journalLinesFromDate"))->isEnabled());
        // Filters that are not set are left out: neither the cost center nor the from date appears
        // in the query. Comparing the whole string also fixes the order of the parameters.
        QCOMPARE(_fixture->requestsTo("accounting/journal-lines/list").last().query(),
                 QByteArray("company_id=c1&include_exported=true&limit=500&account_no=1200"));
        held.release();
        QTRY_VERIFY(!page.state().busy());
        QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("journalLinesFromDate"))->text(), QStringLiteral("From date"));
    }

    void linesFiltersKeepTheirLabelsAndButtonsDrawTheirIcons()
    {
        backend().on("GET", kJournals, reply(200, {{"journals", Json::array()}}));
        backend().on("GET", kLines, reply(200, linesReply()));
        DesktopJournalLinesContent page(context(), true);
        page.resize(1200, 600);
        page.show();
        QTRY_VERIFY(!page.state().busy());
        auto *refresh = page.findChild<QPushButton *>(QStringLiteral("journalLinesRefresh"));
        QCOMPARE(refresh->text(), QStringLiteral("Refresh"));
        QVERIFY(!refresh->icon().isNull());
        // The label stands inside the empty field and stays above what is typed.
        auto *costCenter = page.findChild<QLineEdit *>(QStringLiteral("journalLinesCostCenter"));
        auto *label = costCenter->findChild<QLabel *>(QStringLiteral("journalLinesCostCenterLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Cost Center"));
        QCOMPARE(costCenter->placeholderText(), QStringLiteral("Cost Center"));
        // While the field is empty the placeholder carries the name and the label is hidden. Once
        // there is text the two swap, so the name is shown exactly once in either state.
        QVERIFY(!label->isVisible());
        QTest::mouseClick(costCenter, Qt::LeftButton);
        QTest::keyClicks(costCenter, QStringLiteral("KST 1"));
        QVERIFY(label->isVisible());
        QVERIFY(costCenter->placeholderText().isEmpty());
        // Moving the focus to another field must not hide the label: it depends on the text, not
        // on the focus.
        page.findChild<QLineEdit *>(QStringLiteral("journalLinesAccountNo"))->setFocus();
        QVERIFY(label->isVisible());
        costCenter->clear();
        QVERIFY(!label->isVisible());
        QCOMPARE(costCenter->placeholderText(), QStringLiteral("Cost Center"));
    }

    void linesDialogsDrawTheirButtonsAsIcons()
    {
        // One empty line is enough to get card 0 with its remove button.
        OpeningBalanceDialog dialog(balanceInput({OpeningBalanceEditableLine()}));
        auto *pick = dialog.findChild<QToolButton *>(QStringLiteral("openingBalancePickDate"));
        auto *remove = inCard<QToolButton>(dialog, 0, "lineRemove");
        auto *add = dialog.findChild<QPushButton *>(QStringLiteral("openingBalanceAddLine"));
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{pick, remove})
            QVERIFY(button->text().isEmpty() && !button->icon().isNull());
        // A button without text is explained by its tool tip alone, so the tips are checked for
        // these two.
        QCOMPARE(pick->toolTip(), QStringLiteral("Pick date"));
        QCOMPARE(remove->toolTip(), QStringLiteral("Remove line"));
        QCOMPARE(add->text(), QStringLiteral("Add line"));
        QVERIFY(!add->icon().isNull());
    }

    void viewEntryIsOnlyForLinesWithAnEntry()
    {
        backend().on("GET", kJournals, reply(200, {{"journals", Json::array()}}));
        backend().on("GET", kLines, reply(200, linesReply()));
        // The entry has no journal, a description of two blanks, and a line with a debit but no
        // credit. The dialog checks at the end rely on these gaps: they expect a dash for the
        // journal, no description label and "0" as the credit.
        backend().on("GET", kGet, reply(200, {{"entry", {{"id", "e1"}, {"entry_date", "2026-02-03"},
                                                         {"description", "  "}}},
                                              {"lines", Json::array({{{"account_no", "1200"}, {"debit", 10.5}}})}}));
        DesktopJournalLinesContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        QList<JournalEntryView> shown;
        // Takes the place of the entry dialog: it records the view and finishes at once, so no
        // window has to be closed. The co_return makes the lambda a coroutine, as its Task return
        // type requires.
        page.setEntryViewer([&shown](JournalEntryView view) -> QCoro::Task<> {
            shown.append(view);
            co_return;
        });
        page.resize(1280, 600);
        page.show();
        QTRY_COMPARE(page.model().rowCount(), 2);
        QTRY_VERIFY(!page.state().busy());
        // The view hands the click on to the page before mouseClick returns; a load would be under
        // way by then.
        QTest::mouseClick(page.table()->viewport(), Qt::LeftButton, {}, viewButtonOf(page.table(), 1));
        QCOMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(_fixture->requestsTo("accounting/journal-entries/get").isEmpty());
        // Row 0 belongs to e1, so the same click now fetches the entry and passes it to the
        // viewer.
        QTest::mouseClick(page.table()->viewport(), Qt::LeftButton, {}, viewButtonOf(page.table(), 0));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/get").size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/get").first().query(),
                 QByteArray("company_id=c1&entry_id=e1"));

        // Blanks alone are no description to show.
        JournalEntryViewDialog dialog(shown.first());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("journalEntryViewDate"))->text(), QStringLiteral("Date: 2026-02-03"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("journalEntryViewJournal"))->text(), QStringLiteral("Journal: —"));
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("journalEntryViewDescription")));
        auto *lines = dialog.findChild<QTableWidget *>(QStringLiteral("journalEntryViewLines"));
        // Amounts appear here without padding, 10.5 as "10.5", unlike the totals of the opening
        // balance dialog, which show two decimals.
        QCOMPARE(lines->item(0, 1)->text(), QStringLiteral("10.5"));
        QCOMPARE(lines->item(0, 2)->text(), QStringLiteral("0"));
    }

    void balanceDialogCardsKeepTheirLinesAfterARemoval()
    {
        // Debits of 10 + 5 + 0 make 15.00 and credits of 0 + 0 + 10 make 10.00. The cost centers
        // A, B and C mark the lines, so they can be told apart once the cards are renumbered.
        OpeningBalanceDialog dialog(
            balanceInput({typed("1200", "10", "0", "A"), typed("9999", "5", "0", "B"), typed("0800", "0", "10", "C")}));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("openingBalanceDialogTitle"))->text(),
                 QStringLiteral("New opening balance"));
        QCOMPARE(dialog.totalsText(), QStringLiteral("Total debit: 15.00   Total credit: 10.00"));
        // An account number no entry has shows the placeholder and stays as it is.
        auto *unknown = inCard<QComboBox>(dialog, 1, "lineAccount");
        QCOMPARE(unknown->currentIndex(), -1);
        QCOMPARE(unknown->placeholderText(), QStringLiteral("Select account"));
        // The list holds the three known accounts and gains no entry for 9999. The inactive
        // account is still offered, with a suffix that marks it.
        QCOMPARE(unknown->count(), 3);
        QCOMPARE(unknown->itemText(2), QStringLiteral("1000 – Kasse alt (inactive)"));

        // Removing the middle line moves C from card 2 to card 1. The wait ends when there is no
        // card 2 any more; looking earlier could find the old widgets. Without the 5 of line B
        // both totals are 10.00.
        inCard<QToolButton>(dialog, 1, "lineRemove")->click();
        QTRY_VERIFY(!inCard<QWidget>(dialog, 2, "lineAccount"));
        QCOMPARE(inCard<QLineEdit>(dialog, 0, "lineCostCenter")->text(), QStringLiteral("A"));
        QCOMPARE(inCard<QLineEdit>(dialog, 1, "lineCostCenter")->text(), QStringLiteral("C"));
        QCOMPARE(inCard<QComboBox>(dialog, 1, "lineAccount")->currentText(), QStringLiteral("0800 – Kapital"));
        QCOMPARE(dialog.totalsText(), QStringLiteral("Total debit: 10.00   Total credit: 10.00"));
        inCard<QLineEdit>(dialog, 1, "lineCredit")->setText(QStringLiteral("10,00"));
        QCOMPARE(dialog.form().lines.at(1).credit, QStringLiteral("10,00"));
        QCOMPARE(dialog.form().lines.at(0).credit, QStringLiteral("0"));
        dialog.findChild<QPushButton *>(QStringLiteral("openingBalanceDialogSave"))->click();
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->lines.size(), 2);
    }

    void balanceDialogKeepsAnUnknownAccountAndRefusesUnbalancedSaves()
    {
        OpeningBalanceDialog dialog(balanceInput({typed("9999", "10", "0"), typed("0800", "0", "9")}));
        auto *save = dialog.findChild<QPushButton *>(QStringLiteral("openingBalanceDialogSave"));
        save->click();
        // result() stays empty until a save is accepted. A debit of 10 against a credit of 9 is
        // refused, and the totals label exposes that state through its "balanced" property.
        QVERIFY(!dialog.result());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("openingBalanceTotals"))->property("balanced").toBool());
        // With 10 on both sides the same button succeeds although 9999 is not in the account list;
        // the unknown number is handed on unchanged.
        inCard<QLineEdit>(dialog, 1, "lineCredit")->setText(QStringLiteral("10"));
        save->click();
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->lines.at(0).accountNo, QStringLiteral("9999"));
    }

    void balancesPageListsRowsAndOpensTheDialog()
    {
        backend().on("GET", "/api/accounting/ledger-accounts/list", reply(200, {{"ledger_accounts", Json::array()}}));
        // The second record has neither date nor note, so its note cell must come out empty.
        backend().on("GET", "/api/accounting/opening-balances/list",
                     reply(200, {{"opening_balances", Json::array({{{"id", "ob1"}, {"fiscal_year", 2026},
                                                                    {"as_of", "2026-01-01"}, {"note", "Vortrag"}},
                                                                   {{"id", "ob0"}, {"fiscal_year", 2025}}})}}));
        DesktopOpeningBalancesContent page(context(), true);
        QList<OpeningBalanceDialogInput> opened;
        // Records the input and answers nullopt, as a cancelled dialog would, so the page gets no
        // form to save.
        page.setDialog([&opened](OpeningBalanceDialogInput input) -> QCoro::Task<std::optional<OpeningBalanceForm>> {
            opened.append(input);
            co_return std::nullopt;
        });
        page.show();
        QTRY_COMPARE(page.model().rowCount(), 2);
        QTRY_VERIFY(!page.state().busy());
        QCOMPARE(page.model().index(0, 0).data().toString(), QStringLiteral("2026"));
        QCOMPARE(page.model().index(0, 1).data().toString(), QStringLiteral("2026-01-01"));
        QCOMPARE(page.model().index(0, 2).data().toString(), QStringLiteral("Vortrag"));
        QCOMPARE(page.model().index(1, 2).data().toString(), QString());
        auto *button = page.findChild<QPushButton *>(QStringLiteral("openingBalancesNewButton"));
        QCOMPARE(button->text(), QStringLiteral("New / Update by year"));
        QVERIFY(!button->icon().isNull());
        button->click();
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().form.fiscalYear, QStringLiteral("2026"));
    }
};

} // namespace tst_ledger_books_pages

// QTEST_MAIN sets up the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_ledger_books_pages::TestLedgerBooksPages)
#include "tst_ledger_books_pages.moc"
