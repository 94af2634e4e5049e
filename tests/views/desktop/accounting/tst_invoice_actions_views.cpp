/*
 * Exercises the invoice preview dialog, the invoice editor's finalize flow and the real
 * confirmation dialogs as live widgets against a fake backend. A test registers canned HTTP
 * replies first, then shows a widget or starts an action, lets the event loop run until a signal
 * or label reports the outcome, and finally checks labels, recorded requests and what the fake UI
 * collected. The fixture and the fake UI are rebuilt around each test, so replies, answers and
 * requests don't leak from one to the next. Preview tests share the fake UI held by the class,
 * while the editor tests give the editor a local one.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "tests/views/desktop/accounting/invoice_pdf_fixture.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>
#include <QtPdfWidgets/QPdfView>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;

// Qt Test runs the private slots as tests, except init() and cleanup(), which wrap each run, and
// the slots ending in _data, which supply rows to the slot of the same name. The helpers above the
// slots section are plain methods, so they are not run as tests.
class TestInvoiceActionsViews final : public QObject {
    Q_OBJECT
private:
    // Holds the fake backend and the context that the dialogs and editors are built on, so it has
    // to outlive them. Widgets are locals of the test functions and are gone by the time cleanup()
    // runs.
    std::unique_ptr<InvoiceFixture> _fixture;
    std::shared_ptr<FakeAccountingUi> _ui;

    FakeBackend &backend() { return _fixture->backend(); }
    // Builds the dialog without showing it, so a caller can attach its signal spy first. Passing
    // nullptr for the number turns into std::nullopt, which is how the draft test opens an invoice
    // that has no number yet.
    std::unique_ptr<InvoicePreviewDialog> preview(const char *number = "RE-2026-000017")
    {
        auto dialog = std::make_unique<InvoicePreviewDialog>(*_fixture->engine.context, _ui, QStringLiteral("inv-1"),
                                                             QStringLiteral("c1"), _fixture->first,
                                                             number ? std::optional<QString>(QString::fromLatin1(number))
                                                                    : std::nullopt);
        // A window of 1400 x 900 gives 1200 x 876: the width 1376 is capped at 1200, the height
        // only loses the margin of 24.
        dialog->resize(InvoicePreviewDialog::sizeFor(QSize(1400, 900)));
        return dialog;
    }
    // Reads the whole log on each call. A file that can't be opened gives an empty string, so a
    // contains() check on it fails instead of passing unnoticed.
    QString logText() const
    {
        QFile file(_fixture->engine.context->log().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Registers the replies for a preview that loads. The customer_id in the invoice reply matches
    // the id of the customer reply, whose address ends up in the email line. The reply carries a
    // number even for a draft, yet the draft test expects a title without one, so that title can't
    // come from this reply.
    void serveInvoice(const char *status, const QByteArray &pdf)
    {
        backend().on("GET", "/api/accounting/invoices/get",
                     reply(200, {{"id", "inv-1"}, {"status", status}, {"number", "RE-2026-000017"}, {"customer_id", "cu-1"}}));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, pdf, {{"Content-Type", "application/pdf"}}));
        backend().on("GET", "/api/accounting/document-templates/list", reply(200, {{"document_templates", Json::array()}}));
        backend().on("GET", "/api/accounting/customers/get", reply(200, {{"id", "cu-1"}, {"email", "kunde@example.com"}}));
    }

private Q_SLOTS:
    // Runs before each test function and also before each data row, so the two rows of
    // previewFailures() don't share replies or log checks.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // backend() dereferences _fixture, so this has to follow its creation. A request without a
        // registered reply gets this 404, and its body "nothing" makes such a case recognisable in
        // an error label.
        backend().setDefaultReply(reply(404, {{"error", "nothing"}}));
        _ui = std::make_shared<FakeAccountingUi>();
    }
    void cleanup()
    {
        _ui.reset();
        _fixture.reset();
    }

    // The rows pin the rule that each side is the window less 24, with the width capped at 1200.
    // For 900 x 700 that is 876 x 676; for 1600 x 1000 the width would be 1576 and becomes 1200,
    // while the height is 976.
    void sizeFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1600, 1000) << QSize(1200, 976);
        QTest::newRow("medium") << QSize(900, 700) << QSize(876, 676);
        QTest::newRow("narrow") << QSize(600, 500) << QSize(576, 476);
    }
    void sizeFollowsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, size);
        QCOMPARE(InvoicePreviewDialog::sizeFor(window), size);
    }

    void previewShowsTheStoredPdfAndSavesIt()
    {
        const QByteArray pdf = writerPdf(2);
        serveInvoice("final", pdf);
        auto dialog = preview();
        // A spy records only what is emitted after it is attached, so it is created before show().
        QSignalSpy settled(dialog.get(), &InvoicePreviewDialog::settled);
        dialog->show();
        QVERIFY(settled.wait(10'000));
        QVERIFY(dialog->document());
        QCOMPARE(dialog->document()->pageCount(), 2);
        QVERIFY(dialog->findChild<QPdfView *>(QStringLiteral("invoicePreviewPdf"))->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("invoicePreviewTitle"))->text(),
                 QStringLiteral("Invoice preview • RE-2026-000017"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("invoicePreviewEmail"))->text(),
                 QStringLiteral("Email: kunde@example.com"));
        auto *save = dialog->findChild<QToolButton *>(QStringLiteral("invoicePreviewSave"));
        QVERIFY(save->isEnabled());
        // The fake UI answers the save question with this path. What it records is the suggested
        // file name, built from the invoice number, together with the bytes, so the checks below
        // compare against RE-2026-000017.pdf and not x.pdf.
        _ui->saveAnswer = QStringLiteral("/tmp/x.pdf");
        save->click();
        // Saving finishes after click() returns, so the snack is polled for. Once it is there,
        // savedFiles has its entry and first() is valid.
        QTRY_COMPARE(_ui->snacks, QStringList{"Saved"});
        QCOMPARE(_ui->savedFiles.first().first, QStringLiteral("RE-2026-000017.pdf"));
        QCOMPARE(_ui->savedFiles.first().second, pdf);
    }

    void previewOfADraftBuildsItsOwn()
    {
        serveInvoice("draft", QByteArray());
        auto dialog = preview(nullptr);
        QSignalSpy settled(dialog.get(), &InvoicePreviewDialog::settled);
        dialog->show();
        QVERIFY(settled.wait(10'000));
        QVERIFY(dialog->document() && dialog->document()->pageCount() >= 1);
        // No request for the stored PDF shows that the pages were produced locally. The empty PDF
        // served above could not have supplied a page either.
        QVERIFY(_fixture->requestsTo("accounting/invoices/pdf").isEmpty());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("invoicePreviewTitle"))->text(), QStringLiteral("Invoice preview"));
    }

    // Each row names the label that should appear and how its text begins. In the 500 row the PDF
    // bytes are never registered, because the invoice request itself fails.
    void previewFailures_data()
    {
        QTest::addColumn<int>("invoiceStatus");
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("load failed") << 500 << QByteArray("%PDF-") << "invoicePreviewFailure"
                                     << R"(Preview failed: Exception: HTTP 500: {"error":"x"})";
        QTest::newRow("unreadable PDF") << 200 << QByteArray("%PDF-1.4 broken") << "invoicePreviewDocumentError"
                                        << "Unable to display the document\n\n";
    }
    void previewFailures()
    {
        QFETCH(int, invoiceStatus);
        QFETCH(QByteArray, pdf);
        QFETCH(QString, label);
        QFETCH(QString, text);
        if (invoiceStatus == 200)
            serveInvoice("final", pdf);
        else
            backend().on("GET", "/api/accounting/invoices/get", reply(invoiceStatus, {{"error", "x"}}));
        auto dialog = preview();
        QSignalSpy settled(dialog.get(), &InvoicePreviewDialog::settled);
        dialog->show();
        QVERIFY(settled.wait(10'000));
        auto *shown = dialog->findChild<QLabel *>(label);
        QVERIFY(shown->isVisible());
        // Only the start is compared, since the document error label may continue with details
        // after the blank line. On failure the full text is printed.
        QVERIFY2(shown->text().startsWith(text), qPrintable(shown->text()));
        // The two failures leave different traces: an unreadable document is written to the log,
        // while a failed load leaves the save button disabled.
        if (invoiceStatus == 200)
            QVERIFY(logText().contains(QStringLiteral("[INFO] Invoice PDF preview error: ")));
        else
            QVERIFY(!dialog->findChild<QToolButton *>(QStringLiteral("invoicePreviewSave"))->isEnabled());
    }

    // The editor's finalize runs through the page's dialogs and closes the page with the invoice.
    void editorFinalizeClosesThePage()
    {
        backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "new-1"}}));
        backend().on("POST", "/api/accounting/invoices/finalize",
                     reply(200, {{"id", "new-1"}, {"status", "final"}, {"number", "RE-2026-000013"}}));
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        editor.setUi(&ui);
        editor.viewModel().chooseCustomer(QStringLiteral("cu-1"));
        QSignalSpy closed(&editor, &DesktopInvoiceEditor::closed);
        // waitFor() runs an event loop until the coroutine ends, which lets the fake replies
        // arrive in between. The closed signal is therefore already recorded when its count is
        // checked.
        QVERIFY(QCoro::waitFor(finished(editor.finalize(InvoiceFinalizeAction::confirmClose))));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().value<mervane_shared::Invoice>().number,
                 std::optional<QString>(QStringLiteral("RE-2026-000013")));
        // The fake UI records a question as one string with its parts separated by a bar; section
        // 0 is the title.
        QCOMPARE(ui.confirmations.first().section(u'|', 0, 0), QStringLiteral("Finalize invoice?"));
    }

    // Removing asks with a bin on the confirming button; a plain question carries none.
    void removalQuestionCarriesABin()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        DesktopAccountingUi ui(*_fixture->engine.context, &window);
        // Both questions run in the same window, one after the other, and use the same object name
        // for the confirming button.
        for (const bool removal : {true, false}) {
            auto asking = removal ? ui.confirmRemoval(QStringLiteral("Rechnung löschen?"), QStringLiteral("Rechnung RE-7 löschen?"),
                                                      QStringLiteral("Löschen"), QStringLiteral("Abbrechen"))
                                  : ui.confirm(QStringLiteral("Senden?"), QString(), QStringLiteral("Senden"),
                                               QStringLiteral("Abbrechen"));
            QPushButton *confirm = nullptr;
            // The dialog is looked up while the task is still pending. The pointer is assigned
            // again on each poll until the button exists, and only then is it used.
            QTRY_VERIFY((confirm = window.findChild<QPushButton *>(QStringLiteral("confirmButton"))));
            QCOMPARE(confirm->icon().isNull(), !removal);
            QTest::mouseClick(confirm, Qt::LeftButton);
            QVERIFY(QCoro::waitFor(std::move(asking)));
            // Waits for the old button to disappear. Otherwise the next pass could find it by name
            // and check the icon of the question already answered.
            QTRY_VERIFY(!window.findChild<QPushButton *>(QStringLiteral("confirmButton")));
        }
    }

    // The finalize button opens the three entries, each with its icon; one chosen by the keyboard
    // runs the flow, which here stops at the missing customer.
    void finalizeMenuOffersItsThreeEntries()
    {
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        FakeAccountingUi ui;
        editor.setUi(&ui);
        editor.show();
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("finalizeButton")), Qt::LeftButton);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = editor.findChild<QMenu *>(QStringLiteral("invoiceFinalizeMenu"))) && menu->isVisible());
        QStringList labels;
        for (QAction *entry : menu->actions()) {
            labels.append(entry->text());
            QVERIFY(!entry->icon().isNull());
        }
        QCOMPARE(labels, (QStringList{"Finalize", "Finalize and download", "Finalize and email"}));
        // Attached before the keys are sent, because choosing an entry emits triggered straight
        // from the key press.
        QSignalSpy chosen(menu, &QMenu::triggered);
        // The first Down highlights "Finalize", the second moves to "Finalize and download", and
        // Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<QAction *>()->text(), QStringLiteral("Finalize and download"));
        QTRY_COMPARE(editor.viewModel().error(), std::optional<QString>(QStringLiteral("Customer is required")));
        // No question was recorded, so the missing customer is reported before the user is asked
        // to confirm.
        QVERIFY(ui.confirmations.isEmpty());
    }

    // A finalize that fails after its save leaves the page titled as it was opened, without the
    // id line; the next attempt updates the invoice the first one created.
    void failedFinalizeKeepsTheNewInvoicePage()
    {
        backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "new-1"}}));
        backend().on("POST", "/api/accounting/invoices/finalize", reply(500, {{"error", "busy"}}));
        backend().on("PUT", "/api/accounting/invoices/update", reply(200, {{"id", "new-1"}}));
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        FakeAccountingUi ui;
        // One answer for each of the two attempts.
        ui.confirmAnswers = {true, true};
        editor.setUi(&ui);
        editor.viewModel().chooseCustomer(QStringLiteral("cu-1"));
        editor.show();
        auto *title = editor.findChild<QLabel *>(QStringLiteral("invoiceEditorTitle"));
        auto *idLine = editor.findChild<QLabel *>(QStringLiteral("invoiceIdLine"));
        auto *error = editor.findChild<QLabel *>(QStringLiteral("invoiceEditorError"));
        auto *button = editor.findChild<QPushButton *>(QStringLiteral("finalizeButton"));
        // Goes through the button and menu as a user would. A single Down lands on the first
        // entry, "Finalize".
        const auto finalizeByMenu = [&] {
            QTest::mouseClick(button, Qt::LeftButton);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = editor.findChild<QMenu *>(QStringLiteral("invoiceFinalizeMenu"))) && menu->isVisible());
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        };
        finalizeByMenu();
        QTRY_COMPARE(error->text(), QStringLiteral(R"(Exception: HTTP 500: {"error":"busy"})"));
        // The button has to be enabled again before the second attempt, because a click on a
        // disabled button does nothing.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(title->text(), QStringLiteral("New invoice"));
        QVERIFY(!idLine->isVisible());

        finalizeByMenu();
        // This text is the default reply from init(), and it differs from the first attempt's
        // "busy". Waiting for it can't succeed on the message left over from the first attempt, so
        // the request counts below cover both.
        QTRY_COMPARE(error->text(), QStringLiteral(R"(Exception: HTTP 404: {"error":"nothing"})"));
        QCOMPARE(_fixture->requestsTo("accounting/invoices/update").size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/invoices/create").size(), 1);
        // The id sent is the one the create reply returned, which shows that the editor kept it
        // after the failed finalize.
        QCOMPARE(_fixture->requestsTo("accounting/invoices/update").first().json()["invoice_id"], Json("new-1"));
        QCOMPARE(title->text(), QStringLiteral("New invoice"));
        QVERIFY(!idLine->isVisible());
    }

    // The PDF saved after finalizing is the invoice's stored one, the file every other download
    // of it gives, not one the page builds of its own.
    void editorFinalizeDownloadSavesTheStoredPdf()
    {
        backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "new-1"}}));
        // The reply carries items and totals as well: 100.0 net plus 19.0 tax gives 119.0 gross,
        // while the single line of 3 x 33.335 comes to 100.005.
        backend().on("POST", "/api/accounting/invoices/finalize",
                     reply(200, {{"id", "new-1"}, {"status", "final"}, {"number", "RE-2026-000013"}, {"currency", "EUR"},
                                 {"total_net", 100.0}, {"total_tax", 19.0}, {"total_gross", 119.0},
                                 {"items", Json::array({{{"name", "Wartung"}, {"quantity", 3}, {"unit_price_net", 33.335},
                                                         {"vat_rate", 19}}})}}));
        const QByteArray stored = writerPdf(1);
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, stored, {{"Content-Type", "application/pdf"}}));
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        ui.saveAnswer = QStringLiteral("/tmp/RE-2026-000013.pdf");
        editor.setUi(&ui);
        editor.viewModel().chooseCustomer(QStringLiteral("cu-1"));
        QVERIFY(QCoro::waitFor(finished(editor.finalize(InvoiceFinalizeAction::download))));
        QCOMPARE(ui.savedFiles.size(), 1);
        QCOMPARE(ui.savedFiles.first().first, QStringLiteral("RE-2026-000013.pdf"));
        // A byte comparison with the served PDF, so a document rendered by the page would not pass
        // even if it looked alike.
        QCOMPARE(ui.savedFiles.first().second, stored);
    }

    // The invoice is final on the backend, but its e-mail failed: the page stays, with the reason
    // above the form and its actions usable again.
    void editorFinalizeFollowUpFailureKeepsThePage()
    {
        backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "new-1"}}));
        backend().on("POST", "/api/accounting/invoices/finalize",
                     reply(200, {{"id", "new-1"}, {"status", "final"}, {"number", "RE-2026-000013"}}));
        backend().on("POST", "/api/accounting/invoices/send-email", reply(502, {{"error", "smtp"}}));
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        editor.setUi(&ui);
        editor.viewModel().chooseCustomer(QStringLiteral("cu-1"));
        // The editor must be shown, because isVisible() is false for a child of a hidden window
        // and the error label check below would fail.
        editor.show();
        QSignalSpy closed(&editor, &DesktopInvoiceEditor::closed);
        QVERIFY(QCoro::waitFor(finished(editor.finalize(InvoiceFinalizeAction::email))));
        // No closed signal and no snack: the finalize request succeeded, but the failed e-mail
        // keeps the flow from ending as a success.
        QCOMPARE(closed.size(), 0);
        QVERIFY(ui.snacks.isEmpty());
        auto *error = editor.findChild<QLabel *>(QStringLiteral("invoiceEditorError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral(R"(Exception: HTTP 502: {"error":"smtp"})"));
        QVERIFY(editor.findChild<QPushButton *>(QStringLiteral("finalizeButton"))->isEnabled());
        QVERIFY(editor.findChild<QPushButton *>(QStringLiteral("saveDraftButton"))->isEnabled());
    }
};

// Supplies main(), which creates the application object and runs the slots. The class with
// Q_OBJECT lives in a .cpp file, so its generated moc code is included at the end, after the class
// definition it needs.
QTEST_MAIN(TestInvoiceActionsViews)
#include "tst_invoice_actions_views.moc"
