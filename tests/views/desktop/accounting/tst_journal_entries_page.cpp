/*
 * Drives the journal entry dialog and the desktop page around it through real widgets, found by
 * object name, against a fake backend. The dialog tests build an EntryDialog from prepared input,
 * or open one through showEntryDialog, then compare its labels and state() after clicks and
 * typing. The page test runs the whole path: held replies, table rows, a refused save and the
 * dialog that returns. Every test gets a fresh fixture, so registered replies and recorded
 * requests do not carry over from one to the next.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toast.h"
#include "viewmodels/accounting/ledger/journal_entries_table_model.h"
#include "views/desktop/accounting/ledger/entry_dialog.h"
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"
#include "views/desktop/accounting/ledger/ledger_table_delegate.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace tst_journal_entries_page {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingJournal;
using mervane_shared::AccountingLedgerAccount;

namespace {

const QByteArray kJournals = "/api/accounting/journals/list";
const QByteArray kAccounts = "/api/accounting/ledger-accounts/list";
const QByteArray kEntries = "/api/accounting/journal-entries/list";
const QByteArray kUpsert = "/api/accounting/journal-entries/upsert";

AccountingJournal journal(const char *id, const char *code, const char *name)
{
    AccountingJournal out;
    out.id = QString::fromUtf8(id);
    out.code = QString::fromUtf8(code);
    out.name = QString::fromUtf8(name);
    return out;
}

// An inactive account stays in the choices and is marked there: number 1000 is listed as "1000 –
// Kasse alt (inactive)".
AccountingLedgerAccount account(const char *number, const char *name, bool active = true)
{
    AccountingLedgerAccount out;
    out.accountNo = QString::fromUtf8(number);
    out.name = QString::fromUtf8(name);
    out.active = active;
    return out;
}

// The order of these lists fixes the combo box indexes used in the tests, because entry 0 is the
// placeholder. Journal index 1 is therefore ALG, and account indexes 1, 2 and 3 are 1200, 4210 and
// 1000. Without an argument the form starts with two blank lines.
EntryDialogInput input(QList<EditableLine> lines = {EditableLine(), EditableLine()})
{
    EntryDialogInput in;
    in.journals = {journal("j1", "ALG", "Allgemein"), journal("j2", "BNK", "Bank")};
    in.accounts = {account("1200", "Bank"), account("4210", "Miete"), account("1000", "Kasse alt", false)};
    in.state.form.date = QDate(2026, 2, 10);
    in.state.form.lines = std::move(lines);
    return in;
}

// Cards are numbered from 0 by their object name. The result is null when the dialog has no card
// with that index, which the tests use to check how many lines are shown.
QWidget *card(EntryDialog &dialog, int index)
{
    return dialog.findChild<QWidget *>(QStringLiteral("entryLine%1").arg(index));
}

// Field names such as lineDebit repeat in each card, so the search has to start at the card and
// not at the dialog. Gives null when the card is absent or has no child of type T with that name.
template <typename T>
T *inCard(EntryDialog &dialog, int index, const char *name)
{
    QWidget *line = card(dialog, index);
    return line ? line->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Answers at once with a fixed day and ignores both arguments, so the date case needs no calendar
// on screen.
QCoro::Task<std::optional<QDate>> pickedDay(QWidget *, QDate)
{
    co_return QDate(2026, 2, 20);
}

// Searches all descendants of the window, so a toast is found however deeply it is nested.
QStringList toastTexts(QWidget *window)
{
    QStringList texts;
    for (Toast *toast : window->findChildren<Toast *>())
        texts.append(toast->text());
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one. A slot
// whose name ends in _data supplies the rows for its namesake, and each row is a run of its own
// with a new fixture.
class TestJournalEntriesPage final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    // Valid between init() and cleanup(); outside them the fixture pointer is null.
    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void newEntryOpensBlankAndBalanced()
    {
        EntryDialog dialog(input());
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("entryDialogTitle"))->text(), QStringLiteral("New journal entry"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("entryDate"))->text(), QStringLiteral("2026-02-10"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("entryJournal"))->currentText(), QStringLiteral("No journal"));
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the section would appear if the dialog did.
        QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("entryAdvanced"))->isVisibleTo(&dialog));
        // Card 1 present and card 2 absent means the two blank lines gave exactly two cards.
        QVERIFY(card(dialog, 1) && !card(dialog, 2));
        QCOMPARE(inCard<QComboBox>(dialog, 0, "lineAccount")->currentText(), QStringLiteral("Select account"));
        QCOMPARE(inCard<QLineEdit>(dialog, 0, "lineDebit")->text(), QStringLiteral("0"));
        QCOMPARE(dialog.totalsText(), QStringLiteral("Total debit: 0.00   Total credit: 0.00"));
        // Zero against zero counts as balanced.
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("entryTotals"))->property("balanced").toBool());
        auto *accounts = inCard<QComboBox>(dialog, 0, "lineAccount");
        QCOMPARE(accounts->itemText(3), QStringLiteral("1000 – Kasse alt (inactive)"));
    }

    // Typing leaves the totals as they were; the listed events draw them again.
    void totalsAreRedrawnOnTheListedEventsOnly_data()
    {
        // Each row names one event, and the test below turns that name into a click or a signal. A
        // name it does not know falls through to the advanced toggle.
        QTest::addColumn<QString>("event");
        QTest::newRow("add line") << "add";
        QTest::newRow("remove line") << "remove";
        QTest::newRow("choose account") << "account";
        QTest::newRow("choose journal") << "journal";
        QTest::newRow("pick date") << "date";
        QTest::newRow("open advanced") << "advanced";
    }
    void totalsAreRedrawnOnTheListedEventsOnly()
    {
        QFETCH(QString, event);
        // Three lines, so that the remove case can take away card 2 and leave the typed amount in
        // card 0.
        EntryDialog dialog(input({EditableLine(), EditableLine(), EditableLine()}));
        dialog.setDatePicker(pickedDay);
        // The keys are added behind the "0" already in the field, which gives "00.5". The state
        // keeps that raw text, and the totals read it as 0.50.
        QTest::keyClicks(inCard<QLineEdit>(dialog, 0, "lineDebit"), QStringLiteral("0.5"));
        QCOMPARE(dialog.state().form.lines.at(0).debit, QStringLiteral("00.5"));
        const QString before = QStringLiteral("Total debit: 0.00   Total credit: 0.00");
        QCOMPARE(dialog.totalsText(), before);
        if (event == QLatin1String("add")) {
            dialog.findChild<QPushButton *>(QStringLiteral("entryAddLine"))->click();
        } else if (event == QLatin1String("remove")) {
            inCard<QToolButton>(dialog, 2, "lineRemove")->click();
        } else if (event == QLatin1String("account")) {
            auto *choice = inCard<QComboBox>(dialog, 1, "lineAccount");
            // QComboBox emits activated for a user's choice but not for setCurrentIndex(), so the
            // signal is emitted by hand to stand for the click.
            choice->setCurrentIndex(2);
            Q_EMIT choice->activated(2);
        } else if (event == QLatin1String("journal")) {
            auto *choice = dialog.findChild<QComboBox *>(QStringLiteral("entryJournal"));
            choice->setCurrentIndex(1);
            Q_EMIT choice->activated(1);
        } else if (event == QLatin1String("date")) {
            dialog.findChild<QToolButton *>(QStringLiteral("entryPickDate"))->click();
        } else {
            dialog.findChild<QToolButton *>(QStringLiteral("entryAdvancedToggle"))->click();
        }
        // Polls, because the new totals need not be there when the click returns; the date case
        // goes through a coroutine. Debit 0.50 against credit 0.00 also turns the balanced
        // property off.
        QTRY_COMPARE(dialog.totalsText(), QStringLiteral("Total debit: 0.50   Total credit: 0.00"));
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("entryTotals"))->property("balanced").toBool());
        if (event == QLatin1String("date"))
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("entryDate"))->text(), QStringLiteral("2026-02-20"));
    }

    void cardsEditTheirOwnLinesAfterARemoval()
    {
        EditableLine first;
        first.accountNo = QStringLiteral("4210");
        EditableLine unknown;
        unknown.accountNo = QStringLiteral("9999");
        unknown.bookingText = QStringLiteral("second");
        EditableLine third;
        third.bookingText = QStringLiteral("third");
        EntryDialogInput in = input({first, unknown, third});
        in.editing = true;
        // Neither j1 nor j2 has this id, and no account has number 9999. Both combo boxes must
        // then show no choice at all, index -1, and not the placeholder at index 0.
        in.state.form.journalId = QStringLiteral("inactive-journal");
        EntryDialog dialog(in);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("entryDialogTitle"))->text(), QStringLiteral("Edit journal entry"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("entryJournal"))->currentIndex(), -1);
        QCOMPARE(inCard<QComboBox>(dialog, 1, "lineAccount")->currentIndex(), -1);

        inCard<QToolButton>(dialog, 0, "lineRemove")->click();
        // Three cards become two, so the disappearance of card 2 shows that the cards were
        // renumbered: "second" moves from index 1 to 0 and "third" from 2 to 1.
        QTRY_VERIFY(!card(dialog, 2));
        QCOMPARE(inCard<QLineEdit>(dialog, 0, "lineBookingText")->text(), QStringLiteral("second"));
        QCOMPARE(inCard<QLineEdit>(dialog, 1, "lineBookingText")->text(), QStringLiteral("third"));
        inCard<QLineEdit>(dialog, 1, "lineCredit")->setText(QStringLiteral("7"));
        QCOMPARE(dialog.state().form.lines.at(1).credit, QStringLiteral("7"));
        QCOMPARE(dialog.state().form.lines.at(0).credit, QStringLiteral("0"));
        // Numbers and ids that no choice has are kept until another is chosen.
        QCOMPARE(dialog.state().form.lines.at(0).accountNo, QStringLiteral("9999"));
        QCOMPARE(dialog.state().form.journalId, std::optional<QString>(QStringLiteral("inactive-journal")));
        // Index 0 is the placeholder, so choosing it clears the unknown number 9999.
        auto *choice = inCard<QComboBox>(dialog, 0, "lineAccount");
        Q_EMIT choice->activated(0);
        QCOMPARE(dialog.state().form.lines.at(0).accountNo, QString());
    }

    // A click beside it and Escape keep it open; a failed check keeps it open with a message.
    void closesOnlyByItsButtons()
    {
        QWidget window;
        window.resize(1200, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task is kept and awaited later. The dialog is already findable when this call
        // returns, so the test can work it while the task is pending.
        auto opening = showEntryDialog(&window, input());
        auto *dialog = window.findChild<EntryDialog *>();
        QVERIFY(dialog);
        auto *host = window.findChild<QWidget *>(QStringLiteral("dialogHost"));
        // A point near the host's top left corner, outside the dialog that lies on it.
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // Both lines are still blank, so the account check fails: the dialog stays and one toast
        // appears.
        dialog->findChild<QPushButton *>(QStringLiteral("entryDialogSave"))->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(toastTexts(&window), QStringList{"Each line needs an account number"});

        inCard<QLineEdit>(*dialog, 0, "lineDebit")->setText(QStringLiteral("100"));
        auto *account = inCard<QComboBox>(*dialog, 0, "lineAccount");
        // The handler takes the index from the signal, so 4210 is chosen although the combo box's
        // current index was not set.
        Q_EMIT account->activated(2);
        // A decimal comma is accepted: "100" and "100,00" balance, and the saved state keeps the
        // text as typed.
        inCard<QLineEdit>(*dialog, 1, "lineCredit")->setText(QStringLiteral("100,00"));
        Q_EMIT inCard<QComboBox>(*dialog, 1, "lineAccount")->activated(1);
        // Becomes null when the dialog is destroyed, which lets the test wait for the closing
        // without touching a dead pointer.
        QPointer<EntryDialog> open(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("entryDialogSave"))->click();
        // Still the one toast from the first attempt, so this save raised no new message.
        QCOMPARE(toastTexts(&window).size(), 1);
        QTRY_VERIFY(!open);
        // The outer optional tells whether the task delivered a result, the inner one holds the
        // dialog's answer. Saving fills both, while cancelling below leaves the inner one empty.
        const std::optional<std::optional<EntryDialogState>> saved = QCoro::waitFor(caught(std::move(opening)));
        QVERIFY(saved && *saved);
        QCOMPARE((*saved)->form.lines.at(0).accountNo, QStringLiteral("4210"));
        QCOMPARE((*saved)->form.lines.at(1).credit, QStringLiteral("100,00"));

        auto cancelling = showEntryDialog(&window, input());
        QTRY_VERIFY(window.findChild<EntryDialog *>());
        window.findChild<EntryDialog *>()->findChild<QPushButton *>(QStringLiteral("entryDialogCancel"))->click();
        const std::optional<std::optional<EntryDialogState>> cancelled = QCoro::waitFor(caught(std::move(cancelling)));
        QVERIFY(cancelled && !*cancelled);
    }

    // The page: busy while loading, exported rows locked, and a refused save brings the dialog
    // back on what was typed with the failure under the header.
    void pageFlow()
    {
        backend().on("GET", kJournals,
                     reply(200, {{"journals", Json::array({{{"id", "j1"}, {"code", "ALG"}, {"name", "Allgemein"}}})}}));
        backend().on("GET", kAccounts,
                     reply(200, {{"ledger_accounts", Json::array({{{"account_no", "1200"}, {"name", "Bank"}},
                                                                  {{"account_no", "4210"}, {"name", "Miete"}}})}}));
        // Held back until release(), which freezes the page in its loading state so that the
        // progress bar and the disabled controls can be checked. Row e1 has an export time and is
        // locked; e2 has none.
        ReplyHandle entries = backend().on(
            "GET", kEntries,
            reply(200, {{"entries", Json::array({{{"id", "e1"}, {"entry_date", "2026-02-03"}, {"journal_id", "j1"},
                                                  {"exported_at", "2026-02-28T10:00:00Z"}},
                                                 {{"id", "e2"}, {"entry_date", "2026-02-04"}}})}})
                .held());
        DesktopJournalEntriesContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.resize(1100, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *add = page.findChild<QPushButton *>(QStringLiteral("journalEntriesNewButton"));
        auto *filter = page.findChild<QComboBox *>(QStringLiteral("journalEntriesFilter"));
        auto *bar = page.findChild<QProgressBar *>(QStringLiteral("journalEntriesProgress"));
        QTRY_VERIFY(entries.isWaiting());
        QVERIFY(bar->isVisible() && !add->isEnabled() && !filter->isEnabled());
        // Checked without polling, so the journals must have filled the filter by the time the
        // entry list is being waited for.
        QCOMPARE(filter->itemText(1), QStringLiteral("ALG – Allgemein"));
        entries.release();
        QTRY_VERIFY(add->isEnabled());
        QVERIFY(bar->isHidden());
        QTableView *table = page.table();
        QCOMPARE(table->model()->rowCount(), 2);

        // The exported row's buttons do nothing.
        backend().clear();
        // Clicks the centre of the rectangle the delegate gives for a button. visualRect() is in
        // viewport coordinates, so the click goes to the viewport, and the indexAt() check makes
        // sure the point really lies in the intended cell.
        const auto clickButton = [table](int row, LedgerTableDelegate::Hit button) {
            const QModelIndex index = table->model()->index(row, JournalEntriesTableModel::actionsColumn);
            const QPoint at = LedgerTableDelegate::controlRect(table->visualRect(index), button).center();
            QCOMPARE(table->indexAt(at), index);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        };
        clickButton(0, LedgerTableDelegate::Hit::edit);
        clickButton(0, LedgerTableDelegate::Hit::remove);
        // Lets calls that a click might have started finish before the test concludes that nothing
        // was sent.
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(backend().requests().isEmpty());
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(!page.findChild<EntryDialog *>());

        // A raw body, because the error label repeats it character for character after the status.
        backend().on("POST", kUpsert, replyRaw(400, R"({"error":"Entry must be balanced"})"));
        add->click();
        EntryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page.findChild<EntryDialog *>()));
        Q_EMIT inCard<QComboBox>(*dialog, 0, "lineAccount")->activated(2);
        inCard<QLineEdit>(*dialog, 0, "lineDebit")->setText(QStringLiteral("900"));
        Q_EMIT inCard<QComboBox>(*dialog, 1, "lineAccount")->activated(1);
        inCard<QLineEdit>(*dialog, 1, "lineCredit")->setText(QStringLiteral("900.00"));
        inCard<QLineEdit>(*dialog, 1, "lineBookingText")->setText(QStringLiteral("Miete Februar"));
        // Opened on purpose: the dialog that comes back must have this section open too, with the
        // source id still in it.
        dialog->findChild<QToolButton *>(QStringLiteral("entryAdvancedToggle"))->click();
        dialog->findChild<QLineEdit *>(QStringLiteral("entrySourceId"))->setText(QStringLiteral("abc"));
        // Tells the two dialogs apart. Without waiting for the first to go, the search below could
        // find it again and the checks would pass on the old widgets.
        QPointer<EntryDialog> first(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("entryDialogSave"))->click();
        QTRY_VERIFY(!first);
        QTRY_VERIFY((dialog = page.findChild<EntryDialog *>()));
        auto *error = page.findChild<QLabel *>(QStringLiteral("journalEntriesError"));
        QCOMPARE(error->text(), QStringLiteral(R"(Exception: HTTP 400: {"error":"Entry must be balanced"})"));
        QVERIFY(error->isVisible());
        QCOMPARE(inCard<QLineEdit>(*dialog, 0, "lineDebit")->text(), QStringLiteral("900"));
        QCOMPARE(inCard<QComboBox>(*dialog, 1, "lineAccount")->currentText(), QStringLiteral("1200 – Bank"));
        QCOMPARE(inCard<QLineEdit>(*dialog, 1, "lineBookingText")->text(), QStringLiteral("Miete Februar"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("entrySourceId"))->text(), QStringLiteral("abc"));
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("entryAdvanced"))->isVisibleTo(dialog));
        QCOMPARE(dialog->totalsText(), QStringLiteral("Total debit: 900.00   Total credit: 900.00"));
        // Requests were cleared before the clicks on the locked row, so this shows that a refused
        // save does not reload the list.
        QVERIFY(_fixture->requestsTo("accounting/journal-entries/list").isEmpty());
        dialog->findChild<QPushButton *>(QStringLiteral("entryDialogCancel"))->click();
        QTRY_VERIFY(!page.findChild<EntryDialog *>());
        // One upsert in all: the reopened dialog was cancelled and sent nothing.
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/upsert").size(), 1);
    }
};

} // namespace tst_journal_entries_page

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_journal_entries_page::TestJournalEntriesPage)
#include "tst_journal_entries_page.moc"
