/*
 * Checks the desktop pages for journals and ledger accounts against a scripted backend: what their
 * tables show, what their dialogs send and when nothing may be sent. Each test scripts the list
 * reply, shows the page and waits for its records, then drives it through widgets found by object
 * name or through the list layout's signals. What the page did is read back from the requests the
 * backend recorded, so a test that counts them empties that record after the first load. Changes
 * are told apart from list loads by their path.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/ledger/journals_desktop.h"
#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace tst_ledger_pages {

using namespace palvero;
using namespace palvero::test;

namespace {

// Both bases end in a slash, because the tests append "list", "create" or "update" to them
// directly.
const QByteArray kJournals = "/api/accounting/journals/";
const QByteArray kAccounts = "/api/accounting/ledger-accounts/";

// Carries every key of a journal, so the edit test can see which stored values come back unchanged
// in the update.
const Json kGeneral = {{"id", "j1"},         {"company_id", "c1"}, {"code", "GEN"},
                       {"name", "General"}, {"description", "Main book"}, {"active", true},
                       {"is_default", true}, {"created_at", "2026-01-05T10:00:00Z"}};
/// No "active" and no "is_default": shown as active, without the default mark.
const Json kBank = {{"id", "j2"}, {"code", "BNK"}, {"name", "Bank"}};

// Reads the display text of a whole row. Columns that carry a flag are checked through flagAt
// instead, which is why callers cut the result with mid().
QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.index(row, column).data().toString());
    return texts;
}

QStringList headers(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.headerData(column, Qt::Horizontal).toString());
    return texts;
}

// An index without data for the role gives an invalid variant, which toBool() turns into false, so
// a negated check alone does not prove that the flag is there.
bool flagAt(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data(LedgerTableModel::FlagRole).toBool();
}

} // namespace

class TestLedgerPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

    // Scripts the list reply before the page exists, as the page loads on its own once it is made
    // and shown. `list` needs at least one record: the wait ends only when records have arrived.
    template <typename Page>
    std::unique_ptr<Page> shownPage(const QByteArray &base, const Json &list)
    {
        // Repeated, because a successful save makes the page load its list again.
        backend().on("GET", base + "list", reply(200, list).repeated());
        auto page = std::make_unique<Page>(context(), true);
        page->resize(1000, 700);
        page->show();
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in a
        // function that returns a value. The lambda gives the macro a void function to leave.
        [&] { QTRY_VERIFY(!page->state().busy() && !page->state().records().isEmpty()); }();
        return page;
    }
    /// The open dialog over `page`'s window.
    static QDialog *openDialog(QWidget &page, const char *name)
    {
        QDialog *found = nullptr;
        // The assignment sits inside the condition, so every retry searches again until the dialog
        // has been created.
        [&] { QTRY_VERIFY((found = page.window()->findChild<QDialog *>(QString::fromLatin1(name))) != nullptr); }();
        return found;
    }
    static void clickButton(QDialog *dialog, const QString &name)
    {
        auto *button = dialog->findChild<QPushButton *>(name);
        QVERIFY(button);
        button->click();
    }
    /// The change request sent after the list loads, then cleared.
    QList<RecordedRequest> changesSent()
    {
        QList<RecordedRequest> changes;
        // Taking the requests empties the backend's record. A second call therefore reports just
        // what was sent since the first one.
        for (const RecordedRequest &request : backend().takeRequests()) {
            // List loads are dropped, so the reload after a save does not count as a change.
            if (!request.path().endsWith("/list"))
                changes.append(request);
        }
        return changes;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so neither scripted replies
    // nor recorded requests carry over.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // The pages are locals of the test functions and are gone by now, so none outlives the engine
    // context it was built on.
    void cleanup() { _fixture.reset(); }

    void journalsTable()
    {
        auto page = shownPage<DesktopJournalsContent>(kJournals, {{"journals", Json::array({kGeneral, kBank})}});
        const QAbstractItemModel &model = *page->listLayout().table()->model();
        QCOMPARE(headers(model), (QStringList{"Code", "Name", "Default", "Active", "Actions"}));
        // Just the two text columns are compared as text; the flags and the star follow through
        // their roles.
        QCOMPARE(rowTexts(model, 0).mid(0, 2), (QStringList{"GEN", "General"}));
        QVERIFY(flagAt(model, 0, 2));
        // The second record leaves out both flags and the two defaults differ: a missing
        // "is_default" reads as false, a missing "active" as true.
        QVERIFY(!flagAt(model, 1, 2));
        QVERIFY(flagAt(model, 1, 3));
        QCOMPARE(model.index(0, 2).data(LedgerTableModel::KindRole).toInt(), int(LedgerColumn::Kind::star));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("journalsHeading"))->text(), QStringLiteral("Journals"));
        auto *newJournal = page->findChild<QPushButton *>(QStringLiteral("journalsNewButton"));
        QCOMPARE(newJournal->text(), QStringLiteral("New journal"));
        QVERIFY(!newJournal->icon().isNull());
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("journalsRefreshButton")));
        // The first request is the list load made on showing the page; it names the company and
        // asks for active journals only.
        QCOMPARE(backend().requests().first().query(), QByteArray("company_id=c1&include_inactive=false"));
    }

    void newJournalChecksThenSendsEveryKey()
    {
        auto page = shownPage<DesktopJournalsContent>(kJournals, {{"journals", Json::array({kGeneral})}});
        FakeAccountingUi ui;
        page->setUi(&ui);
        // Forgets the first list load, so that the count of two further down means the create
        // request and the reload after it.
        backend().takeRequests();
        backend().on("POST", kJournals + "create", reply(200, Json::object()));
        page->findChild<QPushButton *>(QStringLiteral("journalsNewButton"))->click();
        QDialog *dialog = openDialog(*page, "journalDialog");
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("journalDialogTitle"))->text(), QStringLiteral("New journal"));
        auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("journalCode"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("journalName"));
        // Blanks instead of an empty field: the check has to trim first. The name is valid, so the
        // code alone is what stops the save.
        code->setText(QStringLiteral("   "));
        name->setText(QStringLiteral("Kasse"));
        clickButton(dialog, QStringLiteral("journalDialogSave"));
        // Compared right after the click without waiting, so the refusal has to come
        // synchronously. The dialog stays open and keeps what was typed.
        QCOMPARE(ui.snacks, QStringList{QStringLiteral("Code and name are required")});
        QVERIFY(dialog->isVisible());
        QCOMPARE(name->text(), QStringLiteral("Kasse"));

        code->setText(QStringLiteral(" KAS "));
        // A description of nothing but blanks and a line break is expected as null in the request,
        // not as an empty string.
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("journalDescription"))->setPlainText(QStringLiteral("  \n "));
        clickButton(dialog, QStringLiteral("journalDialogSave"));
        QTRY_VERIFY(!page->state().busy() && backend().requests().size() >= 2);
        const QList<RecordedRequest> sent = changesSent();
        // The record was not emptied after the refused save, so a count of one also proves that
        // the first click sent nothing.
        QCOMPARE(sent.size(), 1);
        // Compares the serialised text, which pins the order of the keys as well as the nulls: a
        // new journal has null for "id", "company_id" and "created_at", while the company stands
        // beside it in the outer object.
        QCOMPARE(sent.at(0).json().dump(),
                 std::string(R"({"company_id":"c1","journal":{"id":null,"company_id":null,"code":"KAS","name":"Kasse",)"
                             R"("description":null,"active":true,"is_default":false,"created_at":null}})"));
    }

    void editedJournalKeepsItsIdentity()
    {
        auto page = shownPage<DesktopJournalsContent>(kJournals, {{"journals", Json::array({kGeneral})}});
        backend().takeRequests();
        backend().on("PUT", kJournals + "update", reply(200, Json::object()));
        // Raises the layout's signal for row 0 directly, so the test does not depend on where the
        // actions cell paints its edit button.
        Q_EMIT page->listLayout().editRequested(0);
        QDialog *dialog = openDialog(*page, "journalDialog");
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("journalDialogTitle"))->text(), QStringLiteral("Edit journal"));
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(QStringLiteral("journalDescription"))->toPlainText(),
                 QStringLiteral("Main book"));
        QVERIFY(dialog->findChild<ToggleSwitch *>(QStringLiteral("journalDefault"))->isChecked());
        // The stored journal is active, so one click turns it off. The default switch is left
        // alone and must come back as true.
        dialog->findChild<ToggleSwitch *>(QStringLiteral("journalActive"))->click();
        clickButton(dialog, QStringLiteral("journalDialogSave"));
        QTRY_VERIFY(!page->state().busy() && backend().requests().size() >= 2);
        const QList<RecordedRequest> sent = changesSent();
        QCOMPARE(sent.size(), 1);
        const Json body = sent.at(0).json();
        // The id goes out twice, once beside the journal and once inside it.
        QCOMPARE(body["journal_id"], Json("j1"));
        const Json journal = body["journal"];
        QCOMPARE(journal["id"], Json("j1"));
        QCOMPARE(journal["company_id"], Json("c1"));
        QCOMPARE(journal["active"], Json(false));
        QCOMPARE(journal["is_default"], Json(true));
        QVERIFY(journal["created_at"].is_string());
        // Only the date is pinned, which leaves the format of the time of day free.
        QVERIFY(QString::fromStdString(journal["created_at"].get<std::string>()).startsWith(QStringLiteral("2026-01-05")));
    }

    void clickBesideTheDialogSendsNothing()
    {
        auto page = shownPage<DesktopJournalsContent>(kJournals, {{"journals", Json::array({kGeneral})}});
        backend().takeRequests();
        page->findChild<QPushButton *>(QStringLiteral("journalsNewButton"))->click();
        QDialog *dialog = openDialog(*page, "journalDialog");
        // Gives the dialog some input, so the test covers closing with text already entered.
        dialog->findChild<QLineEdit *>(QStringLiteral("journalCode"))->setText(QStringLiteral("X"));
        auto *host = page->window()->findChild<DialogHost *>();
        QVERIFY(host);
        // The point lies in the host's top left corner, outside the dialog, so the click lands on
        // the host itself.
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
        // findChild also finds hidden dialogs, so this waits until the dialog has been destroyed
        // or detached, not merely hidden.
        QTRY_VERIFY(!page->window()->findChild<QDialog *>(QStringLiteral("journalDialog")));
        // Lets calls still under way finish first; otherwise a request sent late could be missed
        // by the check below.
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(changesSent().isEmpty());
        QVERIFY(!page->state().busy());
    }

    void deleteQuestions_data()
    {
        // Chooses the page inside the test, because the two pages are different types and a data
        // row cannot carry a type.
        QTest::addColumn<bool>("journals");
        QTest::addColumn<QString>("confirmation");
        // The fake joins title, question and button text with "|". A journal's code and name stand
        // in quotes, an account's number and name do not.
        QTest::newRow("journal") << true
                                 << QString::fromUtf8("Delete journal?|Delete \"GEN\" \u2013 \"General\"?|Delete");
        QTest::newRow("account") << false << QString::fromUtf8("Delete ledger account?|Delete 8400 \u2013 Sales?|Delete");
    }
    void deleteQuestions()
    {
        QFETCH(bool, journals);
        QFETCH(QString, confirmation);
        FakeAccountingUi ui; // dismissed: nothing is deleted
        if (journals) {
            auto page = shownPage<DesktopJournalsContent>(kJournals, {{"journals", Json::array({kGeneral})}});
            page->setUi(&ui);
            Q_EMIT page->listLayout().deleteRequested(0);
            // Waited for inside the branch, while the page is still alive; it is destroyed at the
            // end of the block.
            QTRY_COMPARE(ui.confirmations.size(), 1);
        } else {
            auto page = shownPage<DesktopLedgerAccountsContent>(
                kAccounts, {{"ledger_accounts", Json::array({{{"id", "a1"}, {"account_no", "8400"}, {"name", "Sales"}}})}});
            page->setUi(&ui);
            Q_EMIT page->listLayout().deleteRequested(0);
            QTRY_COMPARE(ui.confirmations.size(), 1);
        }
        QCOMPARE(ui.confirmations.first(), confirmation);
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        QVERIFY(changesSent().isEmpty());
    }

    void accountsTableShowsWhatIsStored()
    {
        auto page = shownPage<DesktopLedgerAccountsContent>(
            kAccounts, {{"ledger_accounts", Json::array({{{"id", "a1"}, {"account_no", "8400"}, {"name", "Sales"},
                                                          {"account_type", "revenue"}, {"active", false}},
                                                         {{"id", "a2"}}})}});
        const QAbstractItemModel &model = *page->listLayout().table()->model();
        QCOMPARE(headers(model), (QStringList{"Account No.", "Name", "Type", "Active", "Actions"}));
        QCOMPARE(rowTexts(model, 0).mid(0, 3), (QStringList{"8400", "Sales", "revenue"}));
        QVERIFY(!flagAt(model, 0, 3));
        // The second record has nothing but an id: missing texts show as empty cells, and the
        // account still counts as active.
        QCOMPARE(rowTexts(model, 1).mid(0, 3), (QStringList{"", "", ""}));
        QVERIFY(flagAt(model, 1, 3));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ledgerAccountsHeading"))->text(),
                 QStringLiteral("Chart of Accounts"));
    }

    void accountDialog_data()
    {
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("sentType");
        // "Bank" is not among the types on offer, so the box falls back to "asset", and saving
        // then sends "asset" in place of the stored value.
        QTest::newRow("unknown type opens as asset") << "Bank" << "1200" << "asset";
        QTest::newRow("known type kept, number trimmed") << "liability" << " 1600 " << "liability";
    }
    void accountDialog()
    {
        QFETCH(QString, storedType);
        QFETCH(QString, number);
        QFETCH(QString, sentType);
        auto page = shownPage<DesktopLedgerAccountsContent>(
            kAccounts, {{"ledger_accounts", Json::array({{{"id", "a1"}, {"company_id", "c1"}, {"account_no", "1"},
                                                          {"name", "Old"}, {"account_type", storedType.toStdString()}}})}});
        FakeAccountingUi ui;
        page->setUi(&ui);
        backend().takeRequests();
        backend().on("PUT", kAccounts + "update", reply(200, Json::object()));
        Q_EMIT page->listLayout().editRequested(0);
        QDialog *dialog = openDialog(*page, "ledgerAccountDialog");
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("ledgerAccountType"))->currentText(), sentType);
        auto *numberField = dialog->findChild<QLineEdit *>(QStringLiteral("ledgerAccountNumber"));
        // The name "Old" is still filled in, so the blank number alone causes the refusal.
        numberField->setText(QStringLiteral("   "));
        clickButton(dialog, QStringLiteral("ledgerAccountDialogSave"));
        QCOMPARE(ui.snacks, QStringList{QStringLiteral("Account number and name are required")});
        // Also empties the record, so the wait below counts from the second click on.
        QVERIFY(changesSent().isEmpty());
        numberField->setText(number);
        dialog->findChild<QLineEdit *>(QStringLiteral("ledgerAccountName"))->setText(QStringLiteral(" Bank "));
        clickButton(dialog, QStringLiteral("ledgerAccountDialogSave"));
        QTRY_VERIFY(!page->state().busy() && backend().requests().size() >= 2);
        const QList<RecordedRequest> sent = changesSent();
        QCOMPARE(sent.size(), 1);
        // Built from the row's data: " 1600 " is expected as "1600" and the name " Bank " as
        // "Bank". The stored account has neither "active" nor "created_at", which go out as true
        // and null.
        const Json expected = {{"company_id", "c1"},
                               {"ledger_account_id", "a1"},
                               {"ledger_account",
                                {{"id", "a1"}, {"company_id", "c1"}, {"account_no", number.trimmed().toStdString()},
                                 {"name", "Bank"}, {"account_type", sentType.toStdString()}, {"active", true},
                                 {"created_at", nullptr}}}};
        QCOMPARE(sent.at(0).json().dump(), expected.dump());
    }

    void newAccountHasNullIdentity()
    {
        auto page = shownPage<DesktopLedgerAccountsContent>(
            kAccounts, {{"ledger_accounts", Json::array({{{"id", "a1"}, {"account_no", "1"}, {"name", "x"}}})}});
        backend().takeRequests();
        backend().on("POST", kAccounts + "create", reply(200, Json::object()));
        page->findChild<QPushButton *>(QStringLiteral("ledgerAccountsNewButton"))->click();
        QDialog *dialog = openDialog(*page, "ledgerAccountDialog");
        dialog->findChild<QLineEdit *>(QStringLiteral("ledgerAccountNumber"))->setText(QStringLiteral("4400"));
        dialog->findChild<QLineEdit *>(QStringLiteral("ledgerAccountName"))->setText(QStringLiteral("Erlöse 7 %"));
        // Index 3 is the entry that is sent as "revenue", so this test also holds the order of the
        // types.
        dialog->findChild<QComboBox *>(QStringLiteral("ledgerAccountType"))->setCurrentIndex(3);
        clickButton(dialog, QStringLiteral("ledgerAccountDialogSave"));
        QTRY_VERIFY(!page->state().busy() && backend().requests().size() >= 2);
        const QList<RecordedRequest> sent = changesSent();
        QCOMPARE(sent.size(), 1);
        // Compared as QString decoded from UTF-8: the "ö" has to arrive as a plain character and
        // not as an escape sequence.
        QCOMPARE(QString::fromStdString(sent.at(0).json().dump()),
                 QString::fromUtf8(R"({"company_id":"c1","ledger_account":{"id":null,"company_id":null,)"
                                   R"("account_no":"4400","name":"Erlöse 7 %","account_type":"revenue","active":true,)"
                                   R"("created_at":null}})"));
    }
};

} // namespace tst_ledger_pages

QTEST_MAIN(tst_ledger_pages::TestLedgerPages)
#include "tst_ledger_pages.moc"
