// A working day in accounting, walked in the real program against the development backend: the
// owner sets the module up, bills a customer, pays a supplier, books the bank, the ledger and a
// fixed asset, files the VAT return, reads the reports and takes a right away from a member. Every
// step checks what the screen shows (widgets found by objectName through the preloaded widget
// probe) and what the backend stored, and keeps a screenshot. The walk is taken once in each
// theme.

#include "tests/e2e/e2e_records.h"
#include "tests/e2e/hub_walk.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>
#include <QtTest/QtTest>

#include <algorithm>

namespace {

/// The text of a PDF's first page; empty when it does not load. (Before Xlib, whose `Status`
/// macro would stand for the document's own.)
QString firstPdfPageText(const QByteArray &bytes)
{
    // Declared before the document, so it is destroyed after it: the document reads from this
    // device for as long as it lives.
    QBuffer buffer;
    // The bytes go in before the buffer is opened, because an open QBuffer does not take new data.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    // Nothing is read from the call itself. Whether the bytes were a usable PDF is judged by the
    // document's status, for which the next statement waits.
    document.load(&buffer);
    // The wait keeps the event loop running for up to ten seconds. Bytes that never make the
    // document ready cost that whole time and then give an empty text, which fails the caller's
    // search for the invoice number with an empty message.
    if (!QTest::qWaitFor([&] { return document.status() == QPdfDocument::Status::Ready; }, 10000))
        return {};
    // Pages count from 0, so this is the first one; later pages are not read.
    return document.getAllText(0).text();
}

} // namespace

#include <X11/Xlib.h>

using namespace palvero::test;

// One test function, run once per data row, whose steps are private members called in a fixed
// order. The steps hand results on through the fields: `_entryId` is set when the journal is
// booked and read when its postings are listed, and `_seedReturn` is taken before the first step
// and read when the VAT return is checked. Qt Test runs both rows on the same object, so a field
// keeps its value from the first walk until the second one overwrites it.
class TestWalkthroughAccounting : public QObject, private HubWalk {
    Q_OBJECT
private Q_SLOTS:
    // A new X server for each theme: typing through the first one's keymap after a whole walk
    // lost the dark walk's ß, which a first walk on a new server never does.
    void init() { openDesktop(); }

    // Runs after each row, a failed one too. The scope guard in the test function has ended the
    // program and the backend by then, so the desktop is the last thing to close.
    void cleanup() { closeDesktop(); }

    // Qt Test finds the rows by this function's name, the test's own with `_data` added.
    void aWorkingDayInAccounting_data()
    {
        // Name and type of the column must agree with the `QFETCH(bool, dark)` in the test.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void aWorkingDayInAccounting()
    {
        // Stops the test when the current row has no such column.
        QFETCH(bool, dark);
        // Set before the first screenshot, since `saveStep` appends it: the step "acc-setup" is
        // kept as "acc-setup-dark" in the dark walk.
        _themeName = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // Declared before the scope guard and so destroyed after it: the backend has been ended
        // when its data directory is removed. Each row gets a new directory, so the fixed names
        // the walk uses for its customer, asset and batch do not meet those of the walk before.
        QTemporaryDir serverData;
        Hub owner;
        // A failing QVERIFY returns from this function on the spot, so the two processes are ended
        // by a guard that runs on every way out. The program goes first, while its backend is
        // still there.
        const auto endAll = qScopeGuard([&] {
            endProcess(owner.process);
            endProcess(_server);
        });
        // The backend comes up first: the sign-ins, the seed's figures and the program's own login
        // all talk to it.
        QVERIFY(startServer(_server, serverData.path()));
        const Credentials ownerLogin = demoOwner();
        QVERIFY2(!ownerLogin.email.isEmpty(), qPrintable(_serverLog));
        // A second way into the backend, apart from the program's own login below. With this token
        // the steps read over HTTP what the backend stored, independently of what the screen says.
        _ownerToken = signInOverHttp(ownerLogin.email, ownerLogin.password);
        QVERIFY(!_ownerToken.isEmpty());
        const E2eJson companies = getOverHttp(QStringLiteral("company/list"), _ownerToken);
        QVERIFY(!listOf(companies, "companies").empty());
        // The first company in the list is the one the walk works in; `companyGet` puts this id
        // into each of its requests, so it has to be known before any of them.
        _companyId = textOf(companies["companies"][0], "company_id");
        // The member of the workshop, who may look at invoices, offers and customers.
        _memberEmail = secondDemoMember();
        // The member never signs in at a window. Her token serves the last step, which asks for
        // lists in her name before and after a right is taken away.
        _memberToken = signInOverHttp(_memberEmail, QString::fromLatin1(kDemoPassword));
        QVERIFY(!_memberToken.isEmpty());

        // Has to come before the steps, because they book sales of this year that would otherwise
        // be counted into the starting figures.
        QVERIFY(takeTheSeedsReturn());

        // Started once the seed's figures are taken, so the program never meets the temporary tax
        // period and return behind them.
        QVERIFY(launch(owner));
        // The theme of the row is chosen here, as part of signing in. On failure the message is
        // the backend's log, which tells a refused login from a window that did not react.
        QVERIFY2(signInAtLoginWindow(_server, _display, owner.window, ownerLogin, true, dark ? Theme::dark : Theme::light),
                 qPrintable(_serverLog));
        QVERIFY2(waitForWidget(owner, QStringLiteral("DashboardScope")), qPrintable(names(owner)));

        // Pointers to the member functions, called one after another on the same window. The order
        // matters: the customer is created before it is billed, the cash deposit is booked before
        // the journal lines and reports look for it, and the VAT return counts the invoice billed
        // earlier. A new step belongs after those whose records it needs, and one that posts sales
        // before the VAT return changes the sums expected there.
        for (const auto step : {
                 &TestWalkthroughAccounting::setUpTheModule,
                 &TestWalkthroughAccounting::addACustomerAndAPriceList,
                 &TestWalkthroughAccounting::billTheCustomer,
                 &TestWalkthroughAccounting::offerTheCustomer,
                 &TestWalkthroughAccounting::payASupplier,
                 &TestWalkthroughAccounting::matchTheBankLine,
                 &TestWalkthroughAccounting::batchATransfer,
                 &TestWalkthroughAccounting::bookTheJournal,
                 &TestWalkthroughAccounting::openTheYear,
                 &TestWalkthroughAccounting::depreciateAnAsset,
                 &TestWalkthroughAccounting::fileTheVatReturn,
                 &TestWalkthroughAccounting::readTheReports,
                 &TestWalkthroughAccounting::agreeWithTheDashboard,
                 &TestWalkthroughAccounting::takeARightAway,
             }) {
            (this->*step)(owner);
            // A failing check inside a step leaves that step and nothing more, so the loop has to
            // ask. Without this the later steps would run on a window in an unknown state and bury
            // the first failure under their own.
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // ---- steps ------------------------------------------------------------------------------

    // The first visit asks how the module should look; "Show all" and "Continue" store the
    // choice and mark the module configured for the owner.
    void setUpTheModule(Hub &hub)
    {
        // The button carries the module's id in its object name, the same id under which the
        // backend lists the module's settings below.
        QVERIFY(clickWidget(hub, QStringLiteral("moduleButton:") + QString::fromLatin1(kAccountingId)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("AccountingPluginOnboardingDialog")), qPrintable(names(hub)));
        saveStep(_display, QStringLiteral("acc-setup"));
        QVERIFY(clickWidget(hub, QStringLiteral("setupShowAll")));
        QVERIFY(clickWidget(hub, QStringLiteral("setupContinue")));
        // The dialog closing says nothing about what was stored, so the check below asks the
        // backend as well. The other steps follow the same pattern: wait for the dialog to go,
        // then poll the backend for the record.
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("AccountingPluginOnboardingDialog")));
        // Polls the owner's own account until its `plugin_configs` hold a record for this module;
        // a null record means it is not there yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            !recordWhere(listOf(getOverHttp(QStringLiteral("auth/me"), _ownerToken), "plugin_configs"), "plugin_id",
                         QString::fromLatin1(kAccountingId))
                 .is_null(),
            15000);
        // Everything is shown: the last section's last page too.
        QVERIFY2(scrollUntilShown(hub, QStringLiteral("accountingSidebar"), QStringLiteral("accountingNavItem:costCenters")),
                 qPrintable(names(hub)));
        // Taken with the sidebar scrolled down to its last entry.
        saveStep(_display, QStringLiteral("acc-dashboard"));
    }

    // A new company customer, then a price list for the shop.
    void addACustomerAndAPriceList(Hub &hub)
    {
        // Each step begins by opening its page from the sidebar, so a step has to leave any
        // full-page editor it opened before it ends.
        QVERIFY(openPage(hub, QStringLiteral("customers"), QStringLiteral("DesktopCustomersContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("customersNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("customerCreateDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("customerCompanyName"), kCustomer));
        QVERIFY(typeInto(hub, QStringLiteral("customerEmail"), QStringLiteral("buero@tischlerei-brandt.de")));
        saveStep(_display, QStringLiteral("acc-customer-dialog"));
        QVERIFY(clickWidget(hub, QStringLiteral("customerDialogConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("customerCreateDialog")));
        E2eJson customer;
        // The assignment sits inside the condition because the macro evaluates it again on each
        // try: once it passes, `customer` holds the record that made it pass, and the checks after
        // it need no further request. The same form is used for the records of the later steps.
        QTRY_VERIFY_WITH_TIMEOUT(!(customer = customerNamed(kCustomer)).is_null(), 15000);
        QCOMPARE(textOf(customer, "email"), QStringLiteral("buero@tischlerei-brandt.de"));
        // A part of the name is typed, while the full name is expected in the list, so the match
        // comes from the list's own row and not from the text in the search field.
        QVERIFY(typeInto(hub, QStringLiteral("customersSearchField"), QStringLiteral("Brandt")));
        QTRY_VERIFY2_WITH_TIMEOUT(cellWith(hub, QStringLiteral("customersList"), kCustomer).has_value(), qPrintable(names(hub)),
                                  15000);
        saveStep(_display, QStringLiteral("acc-customer"));

        QVERIFY(openPage(hub, QStringLiteral("priceLists"), QStringLiteral("DesktopPriceListsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("priceListsNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("priceListDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("priceListName"), kPriceList));
        QVERIFY(clickWidget(hub, QStringLiteral("priceListSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("priceListDialog")));
        E2eJson list;
        // Asks for inactive lists too, so the record is found whatever its active flag says, and a
        // failure here means that it was not stored.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(list = recordWhere(listOf(companyGet(QStringLiteral("accounting/price-lists/list"), QStringLiteral("include_inactive=true")),
                                        "price_lists"),
                                 "name", kPriceList))
                 .is_null(),
            15000);
        // No currency was entered in the dialog, so this checks the one it stores by itself.
        QCOMPARE(textOf(list, "currency"), QStringLiteral("EUR"));
        // Looks through all shown texts and cells, so it does not matter whether the page draws
        // its lists as a table or as separate widgets.
        QTRY_VERIFY_WITH_TIMEOUT(hasText(hub, kPriceList), 15000);
        saveStep(_display, QStringLiteral("acc-price-list"));
    }

    // An invoice for the new customer: two lines whose totals the editor shows to the cent,
    // finalized under the next number, its PDF previewed and saved, marked paid, then cancelled
    // by a storno.
    void billTheCustomer(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("invoices"), QStringLiteral("DesktopInvoicesContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("newInvoiceButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoiceEditor")), qPrintable(names(hub)));
        // Relies on the customer created in the step before; the picker is searched for that name.
        QVERIFY(pickCustomer(hub));

        // 3 × 19.99 at 19 % and 1 × 0.05 at 7 %: each rate's tax is rounded (11.39 and 0.00), the
        // total tax is their sum and gross net plus tax, in the editor as in the stored invoice:
        // net 60.02, tax 11.39, gross 71.41.
        const struct {
            // The texts are typed as they stand, prices with a decimal comma; the offer later
            // types its price with a point. Worked out, 3 × 19.99 is 59.97, whose 19 % are
            // 11.3943, and 7 % of 0.05 are 0.0035. Rounded for each rate that gives 11.39 and
            // 0.00.
            const char *name;
            const char *quantity;
            const char *price;
            const char *vat;
        } lines[] = {{"Eichenbohle geschliffen", "3", "19,99", "19"}, {"Leimprobe", "1", "0,05", "7"}};
        // Filled in rising order, because `fillLine` adds at most one line for each call: index 0
        // has to exist before index 1 can.
        for (int i = 0; i < 2; ++i)
            QVERIFY(fillLine(hub, QStringLiteral("invoiceEditorScroll"), QStringLiteral("invoiceItemEditor"), i, QString::fromUtf8(lines[i].name),
                             QString::fromLatin1(lines[i].quantity), QString::fromLatin1(lines[i].price),
                             QString::fromLatin1(lines[i].vat)));
        // The totals are brought into view after the last line, since the lines filled before may
        // have pushed them out of the visible part.
        QVERIFY(scrollUntilShown(hub, QStringLiteral("invoiceEditorScroll"), QStringLiteral("totalGross")));
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(hub, QStringLiteral("totalGross")).contains(amount("71.41")),
                                  qPrintable(widgetText(hub, QStringLiteral("totalGross"))), 10000);
        // The gross was polled until it was right; net and tax are then read once, without a
        // further wait.
        QVERIFY2(widgetText(hub, QStringLiteral("totalNet")).contains(amount("60.02")),
                 qPrintable(widgetText(hub, QStringLiteral("totalNet"))));
        QVERIFY2(widgetText(hub, QStringLiteral("totalTax")).contains(amount("11.39")),
                 qPrintable(widgetText(hub, QStringLiteral("totalTax"))));
        saveStep(_display, QStringLiteral("acc-invoice-editor"));

        // "Finalize and email", the menu's third entry, sends it to the customer's address: only a
        // sent invoice can be marked paid in the list.
        QVERIFY(clickWidget(hub, QStringLiteral("finalizeButton")));
        QVERIFY2(waitForMenu(hub), qPrintable(names(hub)));
        // With no entry marked at first, the first Down marks the first entry, so three of them
        // reach the third and Return takes it. An entry added above it would need one more Down.
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY2(waitForQuestion(hub), qPrintable(names(hub)));
        saveStep(_display, QStringLiteral("acc-invoice-finalize"));
        // Answers the first question; the loop below answers what may still follow until the
        // invoice counts as sent.
        QVERIFY(confirmQuestion(hub));
        E2eJson invoice;
        // The question, then the notice of the number.
        for (int answered = 0; answered < 3 && textOf(invoice = invoiceOf(kCustomer), "status") != QStringLiteral("sent"); ++answered)
            if (waitForQuestion(hub, 10000))
                QVERIFY(confirmQuestion(hub));
        // The loop can end with its third round while the status is still on its way, so this
        // waits up to 20 more seconds. It also fetches the invoice again, and the number and sums
        // below are read from that copy.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(invoice = invoiceOf(kCustomer), "status"), QStringLiteral("sent"), 20000);
        // Read from the backend and from here on the key to everything on the screen: the search,
        // the table row, the saved file's name, the printed page and the storno's subject.
        const QString number = textOf(invoice, "number");
        // "RE-", four digits, a hyphen and six digits, as in RE-2030-000001. The anchors at both
        // ends refuse anything before or after it.
        QVERIFY2(QRegularExpression(QStringLiteral("^RE-\\d{4}-\\d{6}$")).match(number).hasMatch(), qPrintable(number));
        // Compared as whole cents, so 60.02 is 6002 and no floating-point rounding can enter.
        QCOMPARE(centsOf(invoice, "total_net"), 6002);
        QCOMPARE(centsOf(invoice, "total_tax"), 1139);
        QCOMPARE(centsOf(invoice, "total_gross"), 7141);
        // Back on the list, its search finds the invoice by its number.
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoicesContent")), qPrintable(names(hub)));
        // Checked on top of the list being there, so that the typing below goes to the list's
        // search field and not into an editor still closing.
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopInvoiceEditor")));
        QVERIFY(typeInto(hub, QStringLiteral("invoiceSearchField"), number));
        // The search runs after a pause in typing: until then the table lists every invoice.
        const auto onlyTheInvoice = [&] {
            // One snapshot of the table is judged as a whole. The number has to be in it, and each
            // cell of column 0 has to contain it; cells of the other columns pass unseen. The
            // first condition is needed because `all_of` is also true for a table without cells.
            const std::optional<ProbedWidget> table = widgetOf(hub, QStringLiteral("invoiceTable"));
            return table && cellWith(hub, QStringLiteral("invoiceTable"), number)
                   && std::all_of(table->cells.begin(), table->cells.end(),
                                  [&](const ProbedCell &cell) { return cell.column != 0 || cell.text.contains(number); });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(onlyTheInvoice(), qPrintable(cellTexts(hub, QStringLiteral("invoiceTable"))), 15000);
        saveStep(_display, QStringLiteral("acc-invoice-final"));

        // The row's first button previews the PDF; "Save" writes it where the dialog points.
        QVERIFY(clickRowButton(hub, number, 0));
        // The file is fetched and loaded before the view appears, hence the longer wait of 20
        // seconds.
        QVERIFY2(waitForWidget(hub, QStringLiteral("invoicePreviewPdf"), 20000), qPrintable(names(hub)));
        // The PDF view takes the place of the spinner once the document has loaded.
        QTemporaryDir downloads;
        // Opens a file dialog that is a window of its own, so it is looked for by title among the
        // X windows and not through the widget probe.
        QVERIFY(clickWidget(hub, QStringLiteral("invoicePreviewSave")));
        // Zero stands for "no such window yet" in the poll that follows.
        unsigned long saveDialog = 0;
        QTRY_VERIFY_WITH_TIMEOUT((saveDialog = findViewableWindow(_display, QStringLiteral("Save As"))) != 0, 15000);
        // Keys go to the focused window; without the focus the path would be typed into the
        // program behind the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(focusWindow(_display, saveDialog), 10000);
        // Moves the cursor in front of the proposed file name and drops a selection of it. The
        // directory and a slash typed there complete the path and leave the proposed name as it
        // is, which is why the name can be checked for the invoice number afterwards.
        QVERIFY(keys({QStringLiteral("Home")}));
        QVERIFY(typeText(downloads.path() + QLatin1Char('/')));
        saveStep(_display, QStringLiteral("acc-invoice-save"));
        QVERIFY(keys({QStringLiteral("Return")}));
        QStringList pdfs;
        // The directory was created empty for this one save, so any PDF in it is the one just
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(!(pdfs = QDir(downloads.path()).entryList({QStringLiteral("*.pdf")})).isEmpty(), 15000);
        QVERIFY2(pdfs.first().contains(number), qPrintable(pdfs.first()));
        // An entry in the directory does not mean that the content is complete, so the size is
        // polled before the file is opened and read.
        QFile pdf(QDir(downloads.path()).filePath(pdfs.first()));
        // The backend's own PDF of a final invoice, laid out as the invoice PDF prints it in
        // embedded fonts: its number and its gross read back from the page's text.
        QTRY_VERIFY_WITH_TIMEOUT(pdf.size() > 500, 15000);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray written = pdf.readAll();
        // The signature at the start of a PDF, checked first so that an error page saved under a
        // PDF's name fails here with a clear cause.
        QVERIFY(written.startsWith("%PDF-"));
        // The text is read back from the page, not searched for in the raw bytes, where compressed
        // streams and embedded fonts would hide it. The gross is expected with a point as its
        // decimal mark.
        const QString printed = firstPdfPageText(written);
        QVERIFY2(printed.contains(number) && printed.contains(QStringLiteral("71.41")), qPrintable(printed));
        // The file dialog had the focus, so the program's window is raised again before the
        // picture and the next click.
        QVERIFY(bringForward(_display, hub));
        saveStep(_display, QStringLiteral("acc-invoice-preview"));
        QVERIFY(clickWidget(hub, QStringLiteral("invoicePreviewClose")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("invoicePreviewDialog")));

        // A sent invoice's buttons: preview, save, mark paid, storno.
        QVERIFY(clickRowButton(hub, number, 2));
        // Position 2, counted from 0, is the third button, which asks before it marks the invoice
        // paid.
        QVERIFY2(waitForWidget(hub, QStringLiteral("confirmDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("confirmButton")));
        // The change is awaited in the backend, since the row's buttons depend on the status and
        // the next click counts on the new ones.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(invoiceOf(kCustomer), "status"), QStringLiteral("paid"), 15000);
        saveStep(_display, QStringLiteral("acc-invoice-paid"));

        // Paid: preview, save, storno. The storno menu's first entry cancels the invoice.
        QTRY_VERIFY_WITH_TIMEOUT(cellWith(hub, QStringLiteral("invoiceTable"), number).has_value(), 10000);
        // The same position as before, now with another meaning: a paid invoice has no button for
        // marking it paid, so the storno has moved up to third place.
        QVERIFY(clickRowButton(hub, number, 2));
        QVERIFY2(waitForMenu(hub), qPrintable(names(hub)));
        // One Down for the first entry, then Return, by the same counting as in the finalize menu.
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        // The question is optional: it is confirmed if it comes within five seconds, and its
        // absence is no failure. Whether the storno exists is settled by the next check.
        if (waitForQuestion(hub, 5000))
            QVERIFY(confirmQuestion(hub));
        // The flag counts as false when the record does not have it, so the poll goes on until the
        // backend states it.
        QTRY_VERIFY2_WITH_TIMEOUT(invoiceOf(kCustomer).value("has_storno", false), qPrintable(serverLog(_server)), 20000);
        // The storno opens in the document editor, naming the invoice it cancels.
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopDocumentEditor")), qPrintable(names(hub)));
        // The field is polled because the editor can be there before the document's data has
        // filled it.
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(hub, QStringLiteral("subjectField")).contains(number),
                                  qPrintable(widgetText(hub, QStringLiteral("subjectField"))), 10000);
        // The invoice carries the id of the document that cancels it; following it shows that the
        // link leads to a stored document.
        const E2eJson storno = companyGet(QStringLiteral("accounting/documents/get"),
                                          QStringLiteral("document_id=") + textOf(invoiceOf(kCustomer), "storno_document_id"));
        // Searches the whole answer for the word with both its quotes. They matter: without them a
        // key such as `storno_document_id` would match as well.
        QVERIFY2(storno.dump().find("\"storno\"") != std::string::npos, storno.dump().c_str());
        saveStep(_display, QStringLiteral("acc-invoice-storno"));
        // The editor is left without finalizing, so the storno stays a draft. The sums expected in
        // `fileTheVatReturn` depend on that.
        QVERIFY(clickWidget(hub, QStringLiteral("documentEditorBack")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopDocumentEditor")));
    }

    // An offer to the same customer, kept as a draft.
    void offerTheCustomer(Hub &hub)
    {
        // Offers open in the general document editor, the one the storno used, not in the invoice
        // editor.
        QVERIFY(openPage(hub, QStringLiteral("quotationsOffers"), QStringLiteral("DesktopDocumentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("newDocumentButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopDocumentEditor")), qPrintable(names(hub)));
        QVERIFY(pickCustomer(hub));
        // The same helper as for invoices, with this editor's names for its scroll area and its
        // line cards; the fields inside a card have the same names in both.
        QVERIFY(fillLine(hub, QStringLiteral("documentEditorScroll"), QStringLiteral("documentItemEditor"), 0, QStringLiteral("Einbauschrank nach Maß"),
                         QStringLiteral("1"), QStringLiteral("1850.00"), QStringLiteral("19")));
        saveStep(_display, QStringLiteral("acc-offer-editor"));
        QVERIFY(clickWidget(hub, QStringLiteral("documentSaveButton")));
        // The list of documents is matched by the customer's id, so the name is resolved first.
        const QString customerId = textOf(customerNamed(kCustomer), "id");
        E2eJson offer;
        // The customer was created by this walk and has had no other offer, so the first offer
        // with its id is the one just saved.
        QTRY_VERIFY2_WITH_TIMEOUT(
            !(offer = recordWhere(listOf(companyGet(QStringLiteral("accounting/documents/list"), QStringLiteral("doc_type=offer")),
                                         "documents"),
                                  "customer_id", customerId))
                 .is_null(),
            qPrintable(serverLog(_server)), 15000);
        // Saving alone must not send or finalize the offer.
        QCOMPARE(textOf(offer, "status"), QStringLiteral("draft"));
        // Fetched singly by its id, and the sums are checked on that full record: 1 × 1850.00 net,
        // 19 % of it 351.50, gross 2201.50.
        const E2eJson stored =
            companyGet(QStringLiteral("accounting/documents/get"), QStringLiteral("document_id=") + textOf(offer, "id"));
        QVERIFY2(centsOf(stored, "total_net") == 185000 && centsOf(stored, "total_gross") == 220150, stored.dump().c_str());
        saveStep(_display, QStringLiteral("acc-offer"));
        QVERIFY(clickWidget(hub, QStringLiteral("documentEditorBack")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopDocumentEditor")));
        QTRY_VERIFY_WITH_TIMEOUT(cellWith(hub, QStringLiteral("documentTable"), kCustomer).has_value(), 10000);
    }

    // A supplier's invoice of two pots of glue (91.00 net, 108.29 gross) is recorded, then the
    // outgoing payment of it from the Hausbank account.
    void payASupplier(Hub &hub)
    {
        // Asks the backend again on each call, so the same lambda gives the list before the save
        // and, inside the poll, the lists after it.
        const auto supplierInvoices = [this] {
            return listOf(companyGet(QStringLiteral("accounting/purchase-documents/list"), QStringLiteral("doc_type=supplier_invoice")),
                          "documents");
        };
        // The new invoice is recognised by having an id that is not among these. That holds even
        // if the supplier already has other invoices or one with the same title.
        const QStringList before = idsOf(supplierInvoices());
        QVERIFY(openPage(hub, QStringLiteral("supplierInvoices"), QStringLiteral("DesktopPurchaseDocumentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopPurchaseDocumentEditor")), qPrintable(names(hub)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("purchaseSupplierChoice"), QStringLiteral("Schrauben Meier KG")));
        // The same text becomes the payment's reference further down, which is how the payment is
        // found again.
        QVERIFY(typeInto(hub, QStringLiteral("purchaseTitleField"), kSupplierInvoice));
        // The button can lie below the visible part of the editor, so it is scrolled to before the
        // click.
        QVERIFY(scrollAndClick(hub, QStringLiteral("purchaseEditorScroll"), QStringLiteral("purchaseAddLine")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("purchaseItemDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemName"), QStringLiteral("Holzleim D3, 5 kg")));
        // Two at 45.50 make 91.00 net; 19 % of that are 17.29, which gives the 108.29 expected in
        // the total line.
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemQuantity"), QStringLiteral("2")));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemPrice"), QStringLiteral("45.50")));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemVat"), QStringLiteral("19")));
        saveStep(_display, QStringLiteral("acc-supplier-item"));
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseItemSave")));
        // The dialog stays open when it refuses the item, so the failure message takes the text of
        // its error field.
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("purchaseItemDialog")),
                 qPrintable(widgetText(hub, QStringLiteral("purchaseItemError"))));
        QVERIFY(scrollUntilShown(hub, QStringLiteral("purchaseEditorScroll"), QStringLiteral("purchaseTotalLine")));
        // Waited for, since the total follows from the item the dialog has just handed over.
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(hub, QStringLiteral("purchaseTotalLine")).contains(amount("108.29")),
                                  qPrintable(widgetText(hub, QStringLiteral("purchaseTotalLine"))), 10000);
        saveStep(_display, QStringLiteral("acc-supplier-invoice-editor"));
        // Saves and nothing more: the document stays a draft, which is why its input tax is
        // missing from the sums expected in the VAT return.
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseSaveButton")));
        E2eJson invoice;
        QTRY_VERIFY2_WITH_TIMEOUT(!(invoice = recordNotIn(supplierInvoices(), before)).is_null(),
                                  qPrintable(serverLog(_server)), 15000);
        QCOMPARE(textOf(invoice, "supplier_name"), QStringLiteral("Schrauben Meier KG"));
        // The stored sum is compared in cents with the one the editor showed, 108.29.
        QCOMPARE(centsOf(invoice, "total_gross"), 10829);
        saveStep(_display, QStringLiteral("acc-supplier-invoice"));
        // Back to the list, so that the editor is closed before the next page is opened.
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseEditorBack")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopPurchaseDocumentEditor")));

        QVERIFY(openPage(hub, QStringLiteral("paymentsOut"), QStringLiteral("DesktopPaymentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentsAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("paymentDialog")), qPrintable(names(hub)));
        // Typed by hand, equal to the gross of the invoice above; the reference below carries that
        // invoice's title.
        QVERIFY(typeInto(hub, QStringLiteral("paymentAmount"), QStringLiteral("108.29")));
        QVERIFY(chooseInCombo(hub, QStringLiteral("paymentAccount"), QStringLiteral("Geschäftskonto Hausbank")));
        QVERIFY(typeInto(hub, QStringLiteral("paymentReference"), kSupplierInvoice));
        saveStep(_display, QStringLiteral("acc-payment-dialog"));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("paymentDialog")));
        E2eJson payment;
        // Incoming payments are left out by the query; among the outgoing ones the reference just
        // typed decides.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(payment = recordWhere(listOf(companyGet(QStringLiteral("accounting/payments/list"), QStringLiteral("direction=out")),
                                           "payments"),
                                    "reference", kSupplierInvoice))
                 .is_null(),
            15000);
        QCOMPARE(centsOf(payment, "amount"), 10829);
        // The reference is looked for on the page too, which shows that the list took up the new
        // payment without being opened again.
        QTRY_VERIFY_WITH_TIMEOUT(hasText(hub, kSupplierInvoice), 10000);
        saveStep(_display, QStringLiteral("acc-payment"));
    }

    // The Hausbank statement line of today (-428.00) meets the payment booked from it in a new
    // reconciliation of the account.
    void matchTheBankLine(Hub &hub)
    {
        const E2eJson accounts = listOf(companyGet(QStringLiteral("accounting/payment-accounts/list")), "payment_accounts");
        // The account's id, found by its name. The bank lines and the reconciliation refer to the
        // account by this id.
        const QString house = textOf(recordWhere(accounts, "name", QStringLiteral("Geschäftskonto Hausbank")), "id");
        QVERIFY(!house.isEmpty());
        // The line is read before anything is clicked, so that missing seed data fails here with
        // the list in the message and not later in a dialog. Both the account and the amount,
        // -428.00 as -42800 cents, have to fit; if several lines did, the last one listed would be
        // taken.
        const E2eJson lines = listOf(companyGet(QStringLiteral("accounting/bank-transactions/list")), "bank_transactions");
        E2eJson line;
        for (const E2eJson &candidate : lines)
            if (textOf(candidate, "payment_account_id") == house && centsOf(candidate, "amount") == -42800)
                line = candidate;
        QVERIFY2(!line.is_null(), lines.dump().c_str());
        // The payment has to carry the expected reference and no link to a bank line yet; one that
        // is already linked is passed over.
        const E2eJson payments = listOf(companyGet(QStringLiteral("accounting/payments/list"), QStringLiteral("direction=out")), "payments");
        E2eJson payment;
        for (const E2eJson &candidate : payments)
            if (textOf(candidate, "reference") == QStringLiteral("Stahlprofile Lieferung April") && textOf(candidate, "bank_transaction_id").isEmpty())
                payment = candidate;
        QVERIFY2(!payment.is_null(), payments.dump().c_str());
        // Kept to tell a new reconciliation from one that was there before, as the dates alone
        // would not.
        const qsizetype reconciliationsBefore =
            listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/list")), "bank_reconciliations").size();

        QVERIFY(openPage(hub, QStringLiteral("bankReconciliation"), QStringLiteral("DesktopBankReconciliationContent")));
        QVERIFY(chooseInCombo(hub, QStringLiteral("bankReconciliationAccountFilter"), QStringLiteral("Geschäftskonto Hausbank")));
        QVERIFY(clickWidget(hub, QStringLiteral("bankReconciliationAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("reconciliationDialog")), qPrintable(names(hub)));
        // Taken once and used for the dialog, the stored record and the table row, so the step
        // looks for the same day throughout, even if midnight passes while it runs.
        const QDate today = QDate::currentDate();
        // Start and end are the same day, today, the day of the bank line to be matched.
        QVERIFY(typeInto(hub, QStringLiteral("reconciliationPeriodStart"), today.toString(Qt::ISODate)));
        QVERIFY(typeInto(hub, QStringLiteral("reconciliationPeriodEnd"), today.toString(Qt::ISODate)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("reconciliationAccount"), QStringLiteral("Geschäftskonto Hausbank")));
        QVERIFY(clickWidget(hub, QStringLiteral("reconciliationDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("reconciliationDialog")));
        E2eJson reconciliation;
        // A lambda called on the spot, because the macro wants an expression and this check takes
        // several statements. The list has to have grown, and a record has to run from today to
        // today; `startsWith` accepts the day with or without a time behind it. The record found
        // is left in `reconciliation`.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const E2eJson all = listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/list")),
                                           "bank_reconciliations");
                if (all.size() <= std::size_t(reconciliationsBefore))
                    return false;
                for (const E2eJson &candidate : all)
                    if (textOf(candidate, "period_from").startsWith(today.toString(Qt::ISODate))
                        && textOf(candidate, "period_to").startsWith(today.toString(Qt::ISODate)))
                        reconciliation = candidate;
                return !reconciliation.is_null();
            }(),
            15000);
        QCOMPARE(textOf(reconciliation, "payment_account_id"), house);

        // The new one is selected in the table; its matches panel takes the line and the payment.
        std::optional<ProbedCell> row;
        const QString shownDay = today.toString(Qt::ISODate);
        // Any cell with the day counts, and the lowest such row is taken, as new records are
        // expected at the end of the table.
        QTRY_VERIFY2_WITH_TIMEOUT((row = newestRowWith(hub, QStringLiteral("bankReconciliationTable"), shownDay)).has_value(),
                                  qPrintable(names(hub)), 10000);
        // Selects the row; the match added next belongs to the selected reconciliation.
        QVERIFY(click(hub.window, row->rect.center()));
        QVERIFY(clickWidget(hub, QStringLiteral("bankReconciliationAddMatchButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("matchDialog")), qPrintable(names(hub)));
        // The entry is asked for by the day, two spaces and the amount without its cents, as in
        // "2030-04-05  -428". The format has to follow what the dialog puts into its list.
        QVERIFY(chooseInCombo(hub, QStringLiteral("matchTransaction"), shownDay + QStringLiteral("  -428")));
        // The payment is named by its id, typed in full, which is why its record was fetched at
        // the start of the step.
        QVERIFY(typeInto(hub, QStringLiteral("matchPaymentId"), textOf(payment, "id")));
        // Negative like the bank line, since money leaves the account.
        QVERIFY(typeInto(hub, QStringLiteral("matchAmount"), QStringLiteral("-428.00")));
        saveStep(_display, QStringLiteral("acc-reconciliation-match"));
        QVERIFY(clickWidget(hub, QStringLiteral("matchDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("matchDialog")));
        E2eJson match;
        // Looked up among the matches of this reconciliation alone, by the payment's id. The
        // checks after it then show that the chosen list entry led to the right bank line and that
        // the sign was kept.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(match = recordWhere(listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/matches/list"),
                                                    QStringLiteral("reconciliation_id=") + textOf(reconciliation, "id")),
                                         "matches"),
                                  "payment_id", textOf(payment, "id")))
                 .is_null(),
            15000);
        QCOMPARE(textOf(match, "bank_transaction_id"), textOf(line, "id"));
        QCOMPARE(centsOf(match, "matched_amount"), -42800);
        // The panel lists the match by its line and its payment.
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, QStringLiteral("bankReconciliationMatchesTable"), textOf(line, "id"))
                                      .contains(textOf(payment, "id")),
                                  qPrintable(cellTexts(hub, QStringLiteral("bankReconciliationMatchesTable"))), 10000);
        saveStep(_display, QStringLiteral("acc-reconciliation"));
    }

    // A new credit-transfer batch with one item of 237.50.
    void batchATransfer(Hub &hub)
    {
        // Counted first, so that the check after the save can tell a batch that was added from one
        // that was merely found.
        const qsizetype batchesBefore = listOf(companyGet(QStringLiteral("accounting/sepa-batches/list")), "sepa_batches").size();
        QVERIFY(openPage(hub, QStringLiteral("sepaPaymentsBatches"), QStringLiteral("DesktopSepaBatchesContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("sepaBatchesAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("sepaBatchDialog")), qPrintable(names(hub)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("sepaBatchAccount"), QStringLiteral("Geschäftskonto Hausbank")));
        // Typed by the walk and used three times: in the dialog, to find the stored batch and to
        // find its row.
        QVERIFY(typeInto(hub, QStringLiteral("sepaBatchMessageId"), kBatchMessage));
        QVERIFY(clickWidget(hub, QStringLiteral("sepaBatchDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("sepaBatchDialog")));
        E2eJson batch;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(batch = recordWhere(listOf(companyGet(QStringLiteral("accounting/sepa-batches/list")), "sepa_batches"),
                                  "message_id", kBatchMessage))
                 .is_null(),
            15000);
        // The message id shows that the batch is there, the larger count that it is new.
        QVERIFY(listOf(companyGet(QStringLiteral("accounting/sepa-batches/list")), "sepa_batches").size() > std::size_t(batchesBefore));

        std::optional<ProbedCell> row;
        // Searches the cells of every named view on the page, so the step does not depend on what
        // the table is called.
        QTRY_VERIFY2_WITH_TIMEOUT((row = cellWithAnyView(hub, kBatchMessage)).has_value(), qPrintable(names(hub)), 10000);
        // The item goes into the selected batch, so the row is clicked before the button.
        QVERIFY(click(hub.window, row->rect.center()));
        QVERIFY(clickWidget(hub, QStringLiteral("sepaBatchesAddItemButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("sepaItemDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("sepaItemAmount"), QStringLiteral("237.50")));
        QVERIFY(typeInto(hub, QStringLiteral("sepaItemCounterpartyName"), QStringLiteral("Schrauben Meier KG")));
        QVERIFY(typeInto(hub, QStringLiteral("sepaItemCounterpartyIban"), QStringLiteral("DE44500105175407324931")));
        QVERIFY(clickWidget(hub, QStringLiteral("sepaItemDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("sepaItemDialog")));
        E2eJson item;
        // The query asks for the items of this batch alone, so finding the item also shows that it
        // was added to the selected one.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(item = recordWhere(listOf(companyGet(QStringLiteral("accounting/sepa-batches/items/list"),
                                                   QStringLiteral("batch_id=") + textOf(batch, "id")),
                                        "items"),
                                 "counterparty_name", QStringLiteral("Schrauben Meier KG")))
                 .is_null(),
            15000);
        QCOMPARE(centsOf(item, "amount"), 23750);
        saveStep(_display, QStringLiteral("acc-sepa"));
    }

    // A balanced entry is booked; one whose sides differ is refused and nothing reaches the ledger.
    void bookTheJournal(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("journalEntries"), QStringLiteral("journalEntriesTable")));
        // Both entries put 150.00 on the debit side; the second has 149.00 on the credit side and
        // is off by 1.00. `booked` says which outcome to expect and chooses the branch below.
        const struct {
            const char *description;
            const char *credit;
            bool booked;
        } entries[] = {{"Bareinzahlung Kasse auf Bank", "150,00", true}, {"Einzahlung ohne Gegenbuchung", "149,00", false}};
        for (const auto &entry : entries) {
            // Also the key for finding the entry in the backend and in the table, so the two
            // descriptions have to differ.
            const QString description = QString::fromUtf8(entry.description);
            QVERIFY(clickWidget(hub, QStringLiteral("journalEntriesNewButton")));
            QVERIFY2(waitForWidget(hub, QStringLiteral("entryDialog")), qPrintable(names(hub)));
            QVERIFY(typeInto(hub, QStringLiteral("entryDescription"), description));
            const QString scroll = QStringLiteral("entryDialogScroll");
            // A dialog may open with too few lines or with some outside the visible part;
            // `revealLine` deals with both, so the loop need not know how many there are at the
            // start.
            QVERIFY(revealLine(hub, scroll, QStringLiteral("entryLine0"), QStringLiteral("entryAddLine")));
            // Each line card has fields of the same names, so the search is narrowed to one card.
            // Account 1200, the bank, takes the debit and 1000, the cash, the credit.
            QVERIFY(chooseInCombo(hub, QStringLiteral("lineAccount"), QStringLiteral("1200"), QStringLiteral("entryLine0")));
            QVERIFY(typeIntoInside(hub, QStringLiteral("entryLine0"), QStringLiteral("lineDebit"), QStringLiteral("150,00")));
            QVERIFY(revealLine(hub, scroll, QStringLiteral("entryLine1"), QStringLiteral("entryAddLine")));
            QVERIFY(chooseInCombo(hub, QStringLiteral("lineAccount"), QStringLiteral("1000"), QStringLiteral("entryLine1")));
            QVERIFY(typeIntoInside(hub, QStringLiteral("entryLine1"), QStringLiteral("lineCredit"), QString::fromLatin1(entry.credit)));
            saveStep(_display, entry.booked ? QStringLiteral("acc-entry-balanced") : QStringLiteral("acc-entry-unbalanced"));
            QVERIFY(clickWidget(hub, QStringLiteral("entryDialogSave")));
            if (entry.booked) {
                QVERIFY(waitForWidgetGone(hub, QStringLiteral("entryDialog")));
                QTRY_VERIFY_WITH_TIMEOUT(!entryDescribed(description).is_null(), 15000);
                // Kept for `openTheYear`, which finds this entry's posting on the bank account by
                // its id.
                _entryId = textOf(entryDescribed(description), "id");
                QTRY_VERIFY_WITH_TIMEOUT(cellWith(hub, QStringLiteral("journalEntriesTable"), description).has_value(), 10000);
            } else {
                // The toast is the sign that the save was answered. Asking the backend before it
                // would prove nothing, as the entry could still arrive.
                QVERIFY2(waitForWidget(hub, QStringLiteral("toast"), 5000), qPrintable(names(hub)));
                // The dialog stays open after a refusal, with what was typed still in it.
                QVERIFY(widgetOf(hub, QStringLiteral("entryDialog")).has_value());
                // Asked once and not polled: the refusal is known by now, and the entry must not
                // exist.
                QVERIFY(entryDescribed(description).is_null());
                saveStep(_display, QStringLiteral("acc-entry-refused"));
                // Closed by hand, since an open dialog would stand between the next step and the
                // sidebar.
                QVERIFY(clickWidget(hub, QStringLiteral("entryDialogCancel")));
                QVERIFY(waitForWidgetGone(hub, QStringLiteral("entryDialog")));
            }
        }
        saveStep(_display, QStringLiteral("acc-journal"));
    }

    // Next year's opening balance puts the bank against the subscribed capital; the journal lines
    // of account 1200 then list it among the postings.
    void openTheYear(Hub &hub)
    {
        // Typed as text into the dialog and compared as a number with the stored `fiscal_year`.
        const int year = QDate::currentDate().year() + 1;
        QVERIFY(openPage(hub, QStringLiteral("openingBalances"), QStringLiteral("DesktopOpeningBalancesContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("openingBalancesNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("openingBalanceDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("openingBalanceFiscalYear"), QString::number(year)));
        const QString scroll = QStringLiteral("openingBalanceDialogScroll");
        // The cards work like those of the journal dialog but have names of their own; the fields
        // within them are named alike.
        QVERIFY(revealLine(hub, scroll, QStringLiteral("openingBalanceLine0"), QStringLiteral("openingBalanceAddLine")));
        QVERIFY(chooseInCombo(hub, QStringLiteral("lineAccount"), QStringLiteral("1200"), QStringLiteral("openingBalanceLine0")));
        QVERIFY(typeIntoInside(hub, QStringLiteral("openingBalanceLine0"), QStringLiteral("lineDebit"), QStringLiteral("5000,00")));
        QVERIFY(revealLine(hub, scroll, QStringLiteral("openingBalanceLine1"), QStringLiteral("openingBalanceAddLine")));
        QVERIFY(chooseInCombo(hub, QStringLiteral("lineAccount"), QStringLiteral("0800"), QStringLiteral("openingBalanceLine1")));
        // The same 5000.00 as on the debit side, so that the opening entry balances.
        QVERIFY(typeIntoInside(hub, QStringLiteral("openingBalanceLine1"), QStringLiteral("lineCredit"), QStringLiteral("5000,00")));
        saveStep(_display, QStringLiteral("acc-opening-dialog"));
        QVERIFY(clickWidget(hub, QStringLiteral("openingBalanceDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("openingBalanceDialog")));
        E2eJson balance;
        // A loop of its own, because the year is stored as a number. A record without one counts
        // as year 0, which never equals the year looked for.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const E2eJson &candidate : listOf(companyGet(QStringLiteral("accounting/opening-balances/list")), "opening_balances"))
                    if (candidate.value("fiscal_year", 0) == year)
                        balance = candidate;
                return !balance.is_null();
            }(),
            15000);
        saveStep(_display, QStringLiteral("acc-opening-balance"));

        QVERIFY(openPage(hub, QStringLiteral("journalLines"), QStringLiteral("DesktopJournalLinesContent")));
        QVERIFY(typeInto(hub, QStringLiteral("journalLinesAccountNo"), QStringLiteral("1200")));
        // The account filter takes effect with Return, not while typing.
        QVERIFY(keys({QStringLiteral("Return")}));
        // The lines of the bank account, the cash deposit booked before among them.
        const E2eJson postings =
            recordWhere(listOf(companyGet(QStringLiteral("accounting/journal-lines/list"), QStringLiteral("account_no=1200")), "lines"),
                        "entry_id", _entryId);
        // The debit of the deposit from `bookTheJournal`, 150.00, on the bank account. The record
        // is found by `_entryId`, so another posting of the same amount cannot stand in for it.
        QVERIFY2(centsOf(postings, "debit") == 15000, postings.dump().c_str());
        // Written against the form `cellTexts` gives, with " | " between the cells: account 1200,
        // then a debit of 150 with or without ".00", then a credit that begins with 0. A changed
        // order of columns or another separator has to be followed here.
        const QRegularExpression posted(QStringLiteral("\\| 1200 \\| 150(\\.00)? \\| 0"));
        QTRY_VERIFY2_WITH_TIMEOUT(cellTexts(hub, QStringLiteral("journalLinesTable")).contains(posted),
                                  qPrintable(cellTexts(hub, QStringLiteral("journalLinesTable"))), 15000);
        saveStep(_display, QStringLiteral("acc-journal-lines"));
    }

    // A machine of 12,000.00 over 36 months depreciates 333.33 a month, on its page and in the
    // schedule of a month of its life.
    void depreciateAnAsset(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("fixedAssets"), QStringLiteral("DesktopFixedAssetsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("fixedAssetsNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("fixedAssetDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("fixedAssetNo"), kAssetNo));
        QVERIFY(typeInto(hub, QStringLiteral("fixedAssetName"), QStringLiteral("Kantenanleimmaschine")));
        // 12000 spread over 36 months is 333.33 after rounding, the amount that `kMonthly` looks
        // for in the table and in the schedule.
        QVERIFY(typeInto(hub, QStringLiteral("fixedAssetCost"), QStringLiteral("12000")));
        QVERIFY(typeInto(hub, QStringLiteral("fixedAssetLife"), QStringLiteral("36")));
        saveStep(_display, QStringLiteral("acc-asset-dialog"));
        QVERIFY(clickWidget(hub, QStringLiteral("fixedAssetDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("fixedAssetDialog")));
        E2eJson asset;
        // Inactive assets are included, so the machine is found by its number whatever its active
        // flag says.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(asset = recordWhere(listOf(companyGet(QStringLiteral("accounting/fixed-assets/list"), QStringLiteral("include_inactive=true")),
                                         "fixed_assets"),
                                  "asset_no", kAssetNo))
                 .is_null(),
            15000);
        QCOMPARE(centsOf(asset, "acquisition_cost"), 1200000);
        // The number and the monthly amount have to stand in the same row, so another asset's
        // 333.33 would not do.
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, QStringLiteral("fixedAssetsTable"), kAssetNo).contains(kMonthly),
                                  qPrintable(rowOf(hub, QStringLiteral("fixedAssetsTable"), kAssetNo)), 10000);
        saveStep(_display, QStringLiteral("acc-fixed-asset"));

        // The schedule of this month lists the new machine with its monthly amount.
        QVERIFY(openPage(hub, QStringLiteral("depreciationSchedules"), QStringLiteral("DesktopDepreciationSchedulesContent")));
        // The picker is confirmed with the day it proposes, so no day is clicked; that is enough
        // to choose the current month.
        QVERIFY(clickWidget(hub, QStringLiteral("depreciationSchedulesPickButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("datePickerDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("datePickerConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("datePickerDialog")));
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, QStringLiteral("depreciationSchedulesTable"), kAssetNo).contains(kMonthly),
                                  qPrintable(rowOf(hub, QStringLiteral("depreciationSchedulesTable"), kAssetNo)), 15000);
        // The letters in the format are replaced and the "01" is kept as it stands, so any day of
        // the month becomes its first: 2030-04-17 gives 2030-04-01.
        const E2eJson schedule = companyGet(QStringLiteral("accounting/depreciation-schedules/list"),
                                            QStringLiteral("from_date=") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-01")));
        // The asset number is searched for in the whole answer, so the check does not depend on
        // how the schedule is nested.
        QVERIFY2(schedule.dump().find(kAssetNo.toStdString()) != std::string::npos, schedule.dump().c_str());
        saveStep(_display, QStringLiteral("acc-depreciation"));
    }

    // A tax period with the dialog's proposal (this year, monthly, number 1); the VAT return
    // generated for it is what the year's postings on the revenue and tax accounts say, and is
    // submitted with a reference. The year also holds the seed's sales, so the figures are the
    // return the seed alone gave (taken before the walk booked anything) moved by the walk's own
    // bookings, worked out by hand:
    // - the invoice of today adds one document: net 60.02 (59.97 at 19 % and 0.05 at 7 %), tax
    //   11.39 (11.39 and 0.00), gross 71.41. Its storno was left a draft in the editor, and only
    //   a final storno reverses a posting, so the sale stands;
    // - the supplier's invoice (17.29 input tax on 91.00) is only saved, a draft, and a draft
    //   posts nothing: the input tax stays the seed's; its payment moves money, no tax;
    // - the cash deposit, the opening balance of next year and the machine touch no tax account.
    void fileTheVatReturn(Hub &hub)
    {
        // Closed periods are included, so that none of them can appear as new when the lists
        // before and after are compared.
        const auto periods = [this] {
            return listOf(companyGet(QStringLiteral("accounting/tax-periods/list"), QStringLiteral("include_closed=true")),
                          "tax_periods");
        };
        const QStringList before = idsOf(periods());
        QVERIFY(openPage(hub, QStringLiteral("taxPeriods"), QStringLiteral("taxPeriodsView")));
        QVERIFY(clickWidget(hub, QStringLiteral("taxPeriodsNew")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("taxPeriodDialog")), qPrintable(names(hub)));
        saveStep(_display, QStringLiteral("acc-tax-period-dialog"));
        // Confirmed without typing, since the dialog's own proposal is what the checks below
        // examine.
        QVERIFY(clickWidget(hub, QStringLiteral("taxPeriodDialogConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("taxPeriodDialog")));
        E2eJson period;
        QTRY_VERIFY_WITH_TIMEOUT(!(period = recordNotIn(periods(), before)).is_null(), 15000);
        // The first ten characters are the day, so a time stored behind it is cut off before
        // parsing.
        const QDate first = QDate::fromString(textOf(period, "date_from").left(10), Qt::ISODate);
        const QDate last = QDate::fromString(textOf(period, "date_to").left(10), Qt::ISODate);
        // The proposed dates span the whole year. This is more than a check of the dialog:
        // `takeTheSeedsReturn` used the same first and last day, and only over the same span can
        // its figures be the starting point here.
        QCOMPARE(first, QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(last, QDate(QDate::currentDate().year(), 12, 31));

        const E2eJson &seed = _seedReturn;
        // The seed's figures plus the walk's one invoice: 60.02 net and 11.39 tax, in cents. If
        // the seed had 1000.00 net, 1060.02 would be expected.
        const qint64 net = centsOf(seed, "total_net") + 6002, tax = centsOf(seed, "total_tax") + 1139;
        const qint64 gross = centsOf(seed, "total_gross") + 7141;
        // Taken over unchanged, as the supplier's invoice is still a draft.
        const qint64 inputTax = centsOf(seed, "input_tax");
        // The default of -1 keeps a missing count from passing: with none on either side, 0 would
        // be expected and -1 found.
        const int documents = seed.value("document_count", -1) + 1;
        // The storno exists, and the invoice is still counted in full above. The check makes sure
        // that the expected sums really cover that case.
        QVERIFY(invoiceOf(kCustomer).value("has_storno", false));

        QVERIFY(openPage(hub, QStringLiteral("vatReturns"), QStringLiteral("vatReturnsView")));
        QVERIFY(clickWidget(hub, QStringLiteral("vatReturnsGenerate")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("vatReturnGenerateDialog")), qPrintable(names(hub)));
        // Puts together the text by which the program names the period, as in "monthly 2030/1
        // (2030-01-01–2030-12-31)", with an en dash between the days. It chooses the entry in the
        // dialog and afterwards finds the return's row in the table, so it has to match to the
        // letter.
        const QString label = QStringLiteral("%1 %2/%3 (%4\u2013%5)")
                                  .arg(textOf(period, "period_type"))
                                  .arg(period.value("period_year", 0))
                                  .arg(period.value("period_no", 0))
                                  .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        QVERIFY(chooseInCombo(hub, QStringLiteral("vatReturnPeriod"), label));
        saveStep(_display, QStringLiteral("acc-vat-generate"));
        QVERIFY(clickWidget(hub, QStringLiteral("vatReturnGenerateDialogConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("vatReturnGenerateDialog")));
        // Asks the backend on each call. It first waits for the return to appear and later follows
        // its status, each time through the id of the period.
        const auto returnOfPeriod = [&] {
            return recordWhere(listOf(companyGet(QStringLiteral("accounting/vat-returns/list")), "vat_returns"), "tax_period_id",
                               textOf(period, "id"));
        };
        E2eJson generated;
        QTRY_VERIFY2_WITH_TIMEOUT(!(generated = returnOfPeriod()).is_null(), qPrintable(serverLog(_server)), 15000);
        // An empty object takes the place of missing totals, so the comparisons below have
        // something to read from.
        const E2eJson totals = generated.value("totals", E2eJson::object());
        QCOMPARE(centsOf(totals, "total_net"), net);
        QCOMPARE(centsOf(totals, "total_tax"), tax);
        QCOMPARE(centsOf(totals, "total_gross"), gross);
        QCOMPARE(totals.value("document_count", -1), documents);
        QCOMPARE(centsOf(totals, "input_tax"), inputTax);
        // What remains to be paid: the tax on sales less the input tax.
        QCOMPARE(centsOf(totals, "net_tax"), tax - inputTax);
        QCOMPARE(textOf(generated, "status"), QStringLiteral("draft"));
        // Its row: period, status, currency, documents, net, tax, gross.
        const QString shown = QStringLiteral("%1 | Draft | EUR | %2 | %3 | %4 | %5")
                                  .arg(label)
                                  .arg(documents)
                                  .arg(centsText(net), centsText(tax), centsText(gross));
        // Compared from the row's start, so whatever stands after the gross is not looked at. On
        // failure both the row and the expected text are printed, which shows at once which figure
        // differs.
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, label).startsWith(shown), qPrintable(rowOf(hub, label) + QStringLiteral(" / ") + shown),
                                  15000);
        saveStep(_display, QStringLiteral("acc-vat-return-draft"));

        std::optional<ProbedWidget> submit;
        // Waits for the button itself, because it is a widget beside the cells and need not appear
        // together with the row's text.
        QTRY_VERIFY2_WITH_TIMEOUT((submit = buttonInRowOf(hub, label, QStringLiteral("vatReturnSubmit"))).has_value(),
                                  qPrintable(names(hub)), 15000);
        // Clicked in the window the probe reports for the button and not in a fixed one.
        QVERIFY(click(submit->window, submit->center()));
        QVERIFY2(waitForWidget(hub, QStringLiteral("vatReturnSubmitDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("vatReturnReference"), kVatReference));
        saveStep(_display, QStringLiteral("acc-vat-submit"));
        QVERIFY(clickWidget(hub, QStringLiteral("vatReturnSubmitDialogConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("vatReturnSubmitDialog")));
        // Submitting is over when the backend says so; the dialog closing is not enough.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(returnOfPeriod(), "status"), QStringLiteral("submitted"), 15000);
        // One copy for the checks that follow, so that reference, time and totals come from the
        // same state.
        const E2eJson submitted = returnOfPeriod();
        QCOMPARE(textOf(submitted, "reference"), kVatReference);
        QVERIFY2(!textOf(submitted, "submitted_at").isEmpty(), submitted.dump().c_str());
        // Submitting must leave the figures as they were in the draft.
        QCOMPARE(centsOf(submitted.value("totals", E2eJson::object()), "total_gross"), gross);
        // Submitted, it can be neither submitted again nor deleted.
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, label).startsWith(QStringLiteral("%1 | Submitted").arg(label)), qPrintable(rowOf(hub, label)),
                                  15000);
        // Checked after the row has changed to "Submitted"; earlier, the draft's buttons could
        // still be there. `buttonInRowOf` passes over disabled buttons, so a greyed-out one counts
        // as gone.
        QVERIFY(!buttonInRowOf(hub, label, QStringLiteral("vatReturnSubmit")));
        QVERIFY(!buttonInRowOf(hub, label, QStringLiteral("vatReturnDelete")));
        saveStep(_display, QStringLiteral("acc-vat-return"));
    }

    // The cash deposit booked before shows in the trial balance and in the bank's general ledger;
    // the balance sheet's assets equal liabilities plus equity, on screen and in the backend.
    void readTheReports(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("trialBalance"), QStringLiteral("trialBalanceTable")));
        const E2eJson trial = companyGet(QStringLiteral("accounting/reporting/trial-balance"));
        // The row of the bank account. The deposit booked by the walk is part of its sum.
        const E2eJson bank = recordWhere(listOf(trial, "trial_balance"), "account_no", QStringLiteral("1200"));
        // "At least", because other postings on the account add to the deposit's 150.00.
        QVERIFY2(centsOf(bank, "debit_sum") >= 15000, trial.dump().c_str());
        QTRY_VERIFY2_WITH_TIMEOUT(!rowOf(hub, QStringLiteral("trialBalanceTable"), QStringLiteral("1200")).isEmpty(),
                                  qPrintable(cellTexts(hub, QStringLiteral("trialBalanceTable"))), 15000);
        saveStep(_display, QStringLiteral("acc-trial-balance"));

        QVERIFY(openPage(hub, QStringLiteral("generalLedger"), QStringLiteral("generalLedgerTable")));
        QVERIFY(typeInto(hub, QStringLiteral("generalLedgerAccountFilter"), QStringLiteral("1200")));
        // As on the journal lines page, the filter is applied with Return.
        QVERIFY(keys({QStringLiteral("Return")}));
        const E2eJson ledger = companyGet(QStringLiteral("accounting/reporting/general-ledger"), QStringLiteral("account_no=1200"));
        // The message is cut to 400 characters, since a whole ledger would flood the log.
        QVERIFY2(ledger.dump().find("Bareinzahlung Kasse auf Bank") != std::string::npos, ledger.dump().substr(0, 400).c_str());
        // Adds the page's error text to the table's content, so that a failed wait tells an empty
        // ledger from a request that went wrong.
        const auto ledgerShown = [&] {
            const std::optional<ProbedWidget> error = widgetOf(hub, QStringLiteral("generalLedgerError"));
            return cellTexts(hub, QStringLiteral("generalLedgerTable")) + QStringLiteral(" / error: ") + (error ? error->text : QString());
        };
        // Taken before the wait, so there is a picture of the page even when the wait below fails.
        saveStep(_display, QStringLiteral("acc-general-ledger-filtered"));
        QTRY_VERIFY2_WITH_TIMEOUT(cellTexts(hub, QStringLiteral("generalLedgerTable")).contains(QStringLiteral("1200")),
                                  qPrintable(ledgerShown()), 15000);
        saveStep(_display, QStringLiteral("acc-general-ledger"));

        QVERIFY(openPage(hub, QStringLiteral("balanceSheet"), QStringLiteral("balanceSheetTable")));
        // Asked for as of today.
        const E2eJson sheet = companyGet(QStringLiteral("accounting/reporting/balance-sheet"),
                                         QStringLiteral("as_of=") + QDate::currentDate().toString(Qt::ISODate));
        const E2eJson totals = sheet["balance_sheet"]["totals"];
        // Keeps the equality below from passing on two zeros.
        QVERIFY2(centsOf(totals, "assets") > 0, sheet.dump().c_str());
        QCOMPARE(centsOf(totals, "assets"), centsOf(totals, "liabilities_plus_equity"));
        // A chip reads as a label, a colon with a space, and the value; everything after the first
        // ": " is returned, or an empty text when there is no such chip.
        const auto chipValue = [&](const char *key) {
            const std::optional<ProbedWidget> chip = widgetOf(hub, QStringLiteral("balanceSheetMetric_") + QLatin1String(key));
            return chip ? chip->text.section(QStringLiteral(": "), 1) : QString();
        };
        // A dash stands where no figure has arrived, so neither it nor an empty text counts as
        // loaded. Without this the comparison below could pass on two dashes.
        QTRY_VERIFY_WITH_TIMEOUT(!chipValue("assets").isEmpty() && chipValue("assets") != QStringLiteral("—"), 15000);
        // Compared as text, which works because both chips have the same form.
        QCOMPARE(chipValue("assets"), chipValue("liabilities_plus_equity"));
        saveStep(_display, QStringLiteral("acc-balance-sheet"));
    }

    // Revenue, expense and net profit of the range the accounting dashboard shows agree on its
    // cards, on the "GuV" page for that range and in the backend; the balance sheet's result not
    // yet closed is the profit of all days up to today, and in the trial balance debit and credit
    // agree.
    void agreeWithTheDashboard(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("dashboard"), QStringLiteral("DesktopAccountingDashboardContent")));
        // The cards are loaded anew, so that they include what the earlier steps booked.
        QVERIFY(clickWidget(hub, QStringLiteral("dashboardRefresh")));
        // The parts of a card have the same names in each of them, so the value is looked for
        // inside the card with the given id.
        const auto card = [&](const char *id) {
            const std::optional<ProbedWidget> value =
                widgetInside(hub, QStringLiteral("dashboardItem_") + QLatin1String(id), QStringLiteral("cardValue"));
            return value ? value->text : QString();
        };
        // The revenue card's second line names the range of days its figures cover.
        const auto subtitle = [&] {
            const std::optional<ProbedWidget> text =
                widgetInside(hub, QStringLiteral("dashboardItem_kpi_revenue"), QStringLiteral("cardSubtitle"));
            return text ? text->text : QString();
        };
        // Two ISO dates with an arrow between them, each caught in a group of its own for the
        // parsing below.
        const QRegularExpression range(QStringLiteral("(\\d{4}-\\d{2}-\\d{2}) → (\\d{4}-\\d{2}-\\d{2})"));
        QRegularExpressionMatch shownRange;
        // The match comes first in the condition, so `shownRange` is refreshed on each try. The
        // loading sign has to be gone too, since a range alone does not mean that the figures have
        // arrived.
        QTRY_VERIFY2_WITH_TIMEOUT((shownRange = range.match(subtitle())).hasMatch() && !exists(hub, QStringLiteral("dashboardLoading")),
                                  qPrintable(subtitle() + QLatin1Char(' ') + names(hub)), 20000);
        const QDate from = QDate::fromString(shownRange.captured(1), Qt::ISODate);
        const QDate to = QDate::fromString(shownRange.captured(2), Qt::ISODate);
        QCOMPARE(to, QDate::currentDate());
        // The backend is asked for exactly the range on the screen, so the walk does not have to
        // know which range the dashboard starts with.
        const E2eJson profitLoss = companyGet(QStringLiteral("accounting/reporting/profit-loss"),
                                              QStringLiteral("from=%1&to=%2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
        const E2eJson totals = profitLoss.value("profit_loss", E2eJson::object()).value("totals", E2eJson::object());
        const qint64 revenue = centsOf(totals, "revenue"), expense = centsOf(totals, "expense"), profit = centsOf(totals, "net_profit");
        // A positive revenue makes the comparisons meaningful; empty figures would agree
        // everywhere.
        QVERIFY2(revenue > 0 && expense >= 0, profitLoss.dump().c_str());
        QCOMPARE(profit, revenue - expense);
        // The revenue is polled. Once it is right the other two cards are read directly, as the
        // loading sign was gone before.
        QTRY_COMPARE_WITH_TIMEOUT(centsIn(card("kpi_revenue")), revenue, 15000);
        QCOMPARE(centsIn(card("kpi_expense")), expense);
        QCOMPARE(centsIn(card("kpi_net_profit")), profit);
        saveStep(_display, QStringLiteral("acc-dashboard-figures"));

        QVERIFY(openPage(hub, QStringLiteral("profitLoss"), QStringLiteral("profitLossTable")));
        // The page is set to the dashboard's range, day by day, before its figures are compared
        // with the same backend totals.
        QVERIFY(pickReportDate(hub, QStringLiteral("profitLossFrom"), from));
        QVERIFY(pickReportDate(hub, QStringLiteral("profitLossTo"), to));
        // Reads the figure behind the label as cents. The -1 for a missing chip can equal neither
        // the revenue nor the expense, which were checked to be above zero and not below zero.
        const auto chip = [&](const char *key) {
            const std::optional<ProbedWidget> metric = widgetOf(hub, QStringLiteral("profitLossMetric_") + QLatin1String(key));
            return metric ? centsIn(metric->text.section(QStringLiteral(": "), 1)) : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(chip("revenue"), revenue, 15000);
        QCOMPARE(chip("expense"), expense);
        QCOMPARE(chip("net_profit"), profit);
        saveStep(_display, QStringLiteral("acc-profit-loss"));

        // All days up to today: the profit is the balance sheet's result not yet closed.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // No start date is given, so the profit runs from the first posting up to today, unlike
        // the range above.
        const qint64 profitToDate =
            centsOf(companyGet(QStringLiteral("accounting/reporting/profit-loss"), QStringLiteral("to=") + today)
                        .value("profit_loss", E2eJson::object())
                        .value("totals", E2eJson::object()),
                    "net_profit");
        const E2eJson sheetRows = companyGet(QStringLiteral("accounting/reporting/balance-sheet"), QStringLiteral("as_of=") + today)
                                      .value("balance_sheet", E2eJson::object())
                                      .value("rows", E2eJson::array());
        // The result is a row of the balance sheet without an account number. A missing number and
        // a null one are both accepted, and if there were several such rows the last would count.
        E2eJson result;
        for (const E2eJson &row : sheetRows)
            if (row.value("account_no", E2eJson()).is_null())
                result = row;
        QVERIFY2(!result.is_null(), sheetRows.dump().c_str());
        QCOMPARE(centsOf(result, "balance"), profitToDate);
        // Each account's two sums are added up in cents. Single accounts are rarely even, but over
        // all of them debit and credit have to be equal.
        qint64 debit = 0, credit = 0;
        for (const E2eJson &row : listOf(companyGet(QStringLiteral("accounting/reporting/trial-balance")), "trial_balance")) {
            debit += centsOf(row, "debit_sum");
            credit += centsOf(row, "credit_sum");
        }
        // Rules out an empty trial balance, where the two sums would agree at zero.
        QVERIFY(debit > 0);
        QCOMPARE(debit, credit);
    }

    // The owner switches a member's invoices off in the permissions dialog: the backend keeps the
    // invoices' read right off, refuses the member's next list of invoices and still lets her read
    // offers.
    void takeARightAway(Hub &hub)
    {
        // Put together by hand because `companyGet` sends the owner's token and returns the
        // content, while here the member's token and the status code are needed.
        const QString invoices = QStringLiteral("accounting/invoices/list?company_id=") + _companyId;
        const QString offers = QStringLiteral("accounting/documents/list?doc_type=offer&company_id=") + _companyId;
        // The starting point: she may read invoices now, so the refusal at the end can be put down
        // to the switch.
        QCOMPARE(statusOfGet(invoices, _memberToken), 200);
        // This entry is named differently from the pages that `openPage` reaches, so it is clicked
        // directly.
        QVERIFY(scrollAndClick(hub, QStringLiteral("accountingSidebar"), QStringLiteral("sidebarPermissions")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopAccountingPermissionsContent")), qPrintable(names(hub)));
        // The tiles below show the rights of the member chosen here.
        QVERIFY(chooseInCombo(hub, QStringLiteral("permissionsUser"), _memberEmail));
        const QString tile = QStringLiteral("domainTile:invoices");
        std::optional<ProbedWidget> domain;
        // The switch has to be on and usable before it is clicked. While the member's rights are
        // still loading it could show something else, and a click would then turn the right on
        // instead of off.
        QTRY_VERIFY2_WITH_TIMEOUT((domain = widgetInside(hub, tile, QStringLiteral("domainSwitch"))) && domain->checked && domain->enabled,
                                  qPrintable(names(hub)), 15000);
        saveStep(_display, QStringLiteral("acc-permissions-before"));
        QVERIFY(click(domain->window, domain->center()));
        // Reads the member's rights for this module as the backend keeps them, with the owner's
        // token.
        const auto memberKeys = [&] {
            return getOverHttp(QStringLiteral("company/user-plugin-permissions?company_id=%1&user_id=%2&plugin_id=%3")
                                   .arg(_companyId, memberId(), QString::fromLatin1(kAccountingId)),
                               _ownerToken)
                .value("permissions", E2eJson::object());
        };
        // The default is true, so a key that is not there counts as still granted: the backend has
        // to have stored the refusal expressly.
        QTRY_VERIFY2_WITH_TIMEOUT(!memberKeys().value("accounting.invoices.read", true), memberKeys().dump().c_str(), 15000);
        // The default is false this time, so the right to offers has to be stated and cannot pass
        // by being absent.
        QVERIFY(memberKeys().value("accounting.offers.read", false));
        // Asked with the token she has held since the start, so the change takes effect without a
        // new sign-in. The offers next to it show that nothing beyond the invoices was closed to
        // her.
        QCOMPARE(statusOfGet(invoices, _memberToken), 403);
        QCOMPARE(statusOfGet(offers, _memberToken), 200);
        // The switch is probed anew, since the copy used for the click still holds its old state.
        QTRY_VERIFY2_WITH_TIMEOUT((domain = widgetInside(hub, tile, QStringLiteral("domainSwitch"))) && !domain->checked,
                                  qPrintable(names(hub)), 10000);
        saveStep(_display, QStringLiteral("acc-permissions"));
        // Leaves the permissions as the last step; no later one depends on the right that was
        // taken.
        QVERIFY(clickWidget(hub, QStringLiteral("permissionsClose")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopAccountingPermissionsContent")));
    }

    // ---- the program ------------------------------------------------------------------------

    /// Keeps the screenshot under the theme's name as well, so that each theme's walk keeps its own.
    void saveStep(_XDisplay *display, const QString &step) { HubWalk::saveStep(display, step + u'-' + _themeName); }

    /// Opens the sidebar's page `item` and waits for `shown`.
    bool openPage(const Hub &hub, const QString &item, const QString &shown)
    {
        // The object names of the sidebar's entries are this prefix and the page's key, as in
        // "accountingNavItem:invoices".
        const QString entry = QStringLiteral("accountingNavItem:") + item;
        if (!scrollAndClick(hub, QStringLiteral("accountingSidebar"), entry)) {
            // The caller's QVERIFY would say no more than that the result was false, so the cause
            // and the widgets then on screen are written to the log here. The other helpers do the
            // same.
            qWarning("no sidebar entry %s; shown: %s", qPrintable(item), qPrintable(names(hub)));
            return false;
        }
        if (!waitForWidget(hub, shown)) {
            qWarning("the page %s did not show %s; shown: %s", qPrintable(item), qPrintable(shown), qPrintable(names(hub)));
            return false;
        }
        return true;
    }

    /// Whether a widget `name` is laid out, scrolled into view or not.
    bool exists(const Hub &hub, const QString &name)
    {
        // Held in a variable, because the search needs both its ends from the same snapshot.
        const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
        return std::any_of(widgets.begin(), widgets.end(), [&](const ProbedWidget &widget) { return widget.name == name; });
    }

    /// Brings the line card `card` of a dialog into view, adding it with `add` where it is not there yet.
    bool revealLine(const Hub &hub, const QString &scroll, const QString &card, const QString &add)
    {
        // The card is added only if it does not exist at all. `exists` also finds cards that are
        // scrolled out of sight, so a hidden line is not added a second time. After the click the
        // new card gets five seconds to appear.
        if (!exists(hub, card)
            && !(scrollAndClick(hub, scroll, add) && waitUntil([&] { return exists(hub, card); }, 5000))) {
            qWarning("no %s; shown: %s", qPrintable(card), qPrintable(names(hub)));
            return false;
        }
        // Existing is not enough for typing: the card also has to be in the visible part.
        return scrollUntilShown(hub, scroll, card);
    }

    /// Whether any shown widget says `text`.
    bool hasText(const Hub &hub, const QString &text)
    {
        // A widget's own text counts when the widget is not clipped; the cells of a view are
        // searched in any case, so a match there does not prove that the row is in sight.
        for (const ProbedWidget &widget : probeWidgets(hub.probe)) {
            if (!widget.clipped() && widget.text.contains(text))
                return true;
            for (const ProbedCell &cell : widget.cells)
                if (cell.text.contains(text))
                    return true;
        }
        return false;
    }

    /// Fills the `index`th line of a sales editor whose line editors are all named `editor`,
    /// adding it first where it is not there yet.
    bool fillLine(const Hub &hub, const QString &scroll, const QString &editor, int index, const QString &name,
                  const QString &quantity, const QString &price, const QString &vat)
    {
        // The add button is the fixed point for scrolling, since it has a name of its own while
        // the line cards share one.
        if (!scrollUntilShown(hub, scroll, QStringLiteral("addItemButton")))
            return false;
        // At most one line is added for each call. With one line present, index 0 uses it and
        // index 1 adds a second; index 2 would still lack its line and time out below. Callers
        // therefore go through the lines in order.
        if (count(hub, editor) <= index && !clickWidget(hub, QStringLiteral("addItemButton")))
            return false;
        // A new line can push the button down, so it is scrolled to again; that brings the end of
        // the list back into view.
        if (!scrollUntilShown(hub, scroll, QStringLiteral("addItemButton")))
            return false;
        // The card appears some time after the click, so its number is polled before it is
        // indexed.
        if (!waitUntil([&] { return count(hub, editor) > index; }, 10000)) {
            qWarning("no line %d in %s; shown: %s", index, qPrintable(editor), qPrintable(names(hub)));
            return false;
        }
        QList<ProbedWidget> cards;
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name == editor)
                cards << widget;
        // The cards differ in nothing but their place. Sorted from top to bottom, the index means
        // the line as seen on the screen, whatever order the probe lists them in.
        std::sort(cards.begin(), cards.end(),
                  [](const ProbedWidget &a, const ProbedWidget &b) { return a.rect.top() < b.rect.top(); });
        // Taken once for all four fields, so the card must not move while they are filled.
        const QRect card = cards.at(index).rect;
        const std::pair<const char *, QString> fields[] = {
            {"itemName", name}, {"itemQuantity", quantity}, {"itemUnitPrice", price}, {"itemVat", vat}};
        // Stops at the first field that does not take its text; `typeIntoAt` has then logged which
        // one it was.
        for (const auto &[field, text] : fields)
            if (!typeIntoAt(hub, card, QString::fromLatin1(field), text))
                return false;
        return true;
    }

    /// Types `text` over the field `name` inside the shown widget `container`.
    bool typeIntoInside(const Hub &hub, const QString &container, const QString &name, const QString &text)
    {
        // The container is the frame of the search: two line cards hold fields of the same name,
        // and the place tells them apart.
        const std::optional<ProbedWidget> outer = widgetOf(hub, container);
        if (!outer) {
            qWarning("no %s; shown: %s", qPrintable(container), qPrintable(names(hub)));
            return false;
        }
        return typeIntoAt(hub, outer->rect, name, text);
    }

    /// Types `text` over the field `name` that lies inside `area` of the window.
    bool typeIntoAt(const Hub &hub, const QRect &area, const QString &name, const QString &text)
    {
        // The whole field has to lie within the area and be unclipped. A field half out of sight
        // is not taken, as a click on its centre could miss it.
        const auto find = [&]() -> std::optional<ProbedWidget> {
            for (const ProbedWidget &widget : probeWidgets(hub.probe))
                if (widget.name == name && !widget.clipped() && area.contains(widget.rect))
                    return widget;
            return std::nullopt;
        };
        std::optional<ProbedWidget> field;
        // Each try takes a new snapshot and leaves the field in `field`, whose window and centre
        // the click below uses.
        if (!waitUntil([&] { return (field = find()).has_value(); }, 10000)) {
            qWarning("no %s there; shown: %s", qPrintable(name), qPrintable(names(hub)));
            return false;
        }
        // Again where the field does not show it: a character that the X server's keymap
        // lacks (the ß) is typed through a borrowed key, which a busy program can read wrongly.
        for (int attempt = 0; attempt < 6 && field; ++attempt) {
            // Ctrl+A marks what is there, so the text replaces it; without that a second attempt
            // would be added to the first.
            if (!click(field->window, field->center()) || !keys({QStringLiteral("ctrl+a")}) || !typeText(text))
                return false;
            // Containing the text is enough, so a field that puts something around it passes. Each
            // attempt waits up to five seconds, thirty in all for six. If the field vanishes
            // meanwhile, `field` becomes empty and the loop ends.
            if (waitUntil([&] { return (field = find()) && field->text.contains(text); }, 5000))
                return true;
        }
        qWarning("%s shows \"%s\", not \"%s\"", qPrintable(name), field ? qPrintable(field->text) : "nothing",
                 qPrintable(text));
        return false;
    }

    /// Chooses the walk's customer through the editor's customer picker.
    bool pickCustomer(const Hub &hub)
    {
        // The text is typed without a click into a field, so the picker has to open with its
        // search focused. The three calls are chained, and each is made only if the one before it
        // worked.
        if (!clickWidget(hub, QStringLiteral("customerField")) || !waitForWidget(hub, QStringLiteral("salesPickerDialog"))
            || !typeText(QStringLiteral("Brandt"))) {
            qWarning("no customer picker; shown: %s", qPrintable(names(hub)));
            return false;
        }
        std::optional<ProbedCell> row;
        // The search narrows the rows by a part of the name; the row is then taken by the full
        // one.
        if (!waitUntil([&] { return (row = cellWith(hub, QStringLiteral("pickerRows"), kCustomer)).has_value(); }, 10000))
            return false;
        // A single click on the row chooses the customer and closes the picker, so waiting for it
        // to go confirms the choice.
        return click(hub.window, row->rect.center()) && waitForWidgetGone(hub, QStringLiteral("salesPickerDialog"));
    }

    /// Clicks the `position`th button of the actions cell in the invoice row of `number`.
    bool clickRowButton(const Hub &hub, const QString &number, int position)
    {
        constexpr int kButton = 36; // the row buttons' size
        std::optional<ProbedCell> cell;
        // Needed to learn the row; the number itself stands in another column than the buttons.
        if (!waitUntil([&] { return (cell = cellWith(hub, QStringLiteral("invoiceTable"), number)).has_value(); })) {
            qWarning("no invoice row %s", qPrintable(number));
            return false;
        }
        const std::optional<ProbedWidget> table = widgetOf(hub, QStringLiteral("invoiceTable"));
        std::optional<ProbedCell> actions;
        // The actions are in the rightmost cell of the row, so the highest column wins. Hiding or
        // moving a column to its left changes nothing here.
        for (const ProbedCell &candidate : table->cells)
            if (candidate.row == cell->row && (!actions || candidate.column > actions->column))
                actions = candidate;
        // The place is calculated from the cell: its left edge, an inset of 4, the buttons before
        // it and half a button. Position 0 is clicked 22 pixels from the edge, position 2 at 4 +
        // 72 + 18 = 94. Buttons of another size or spacing would need new numbers.
        const QPoint at(actions->rect.left() + 4 + position * kButton + kButton / 2, actions->rect.center().y());
        return click(hub.window, at);
    }

    /// The last row (the newest) of `view` that shows `text` in a cell.
    std::optional<ProbedCell> newestRowWith(const Hub &hub, const QString &view, const QString &text)
    {
        // One snapshot serves the whole search. A later cell replaces the one found only if its
        // row is greater, so within a row the first matching cell is kept. A view that is not
        // there gives no cell.
        const std::optional<ProbedWidget> table = widgetOf(hub, view);
        std::optional<ProbedCell> found;
        if (table)
            for (const ProbedCell &cell : table->cells)
                if (cell.text.contains(text) && (!found || cell.row > found->row))
                    found = cell;
        return found;
    }

    /// A cell of any named item view that shows `text`.
    std::optional<ProbedCell> cellWithAnyView(const Hub &hub, const QString &text)
    {
        // The first match in the probe's order is returned. Views without an object name are
        // passed over.
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            for (const ProbedCell &cell : widget.cells)
                if (!widget.name.isEmpty() && cell.text.contains(text))
                    return cell;
        return std::nullopt;
    }

    /// The button `name` beside the cell of a named item view that says `text`.
    std::optional<ProbedWidget> buttonInRowOf(const Hub &hub, const QString &text, const QString &name)
    {
        // Buttons are widgets of their own and belong to no cell, so the two are brought together
        // by height: the button's top and bottom have to enclose the middle of the cell. With a
        // cell centred at 210, a button from 195 to 225 fits and one from 231 to 261 does not.
        const std::optional<ProbedCell> cell = cellWithAnyView(hub, text);
        if (!cell)
            return std::nullopt;
        // Clipped and disabled buttons are left out, so the button returned can be clicked, and an
        // empty result means that there is none to use.
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name == name && !widget.clipped() && widget.enabled && widget.rect.top() <= cell->rect.center().y()
                && widget.rect.bottom() >= cell->rect.center().y())
                return widget;
        return std::nullopt;
    }

    /// The texts of the row of a named item view that has a cell saying `text`, joined.
    QString rowOf(const Hub &hub, const QString &text)
    {
        // Finds the first named view with such a cell and leaves the joining to the overload that
        // takes a view, which probes again. It is for tables whose name the caller does not know.
        for (const ProbedWidget &widget : probeWidgets(hub.probe)) {
            if (widget.name.isEmpty())
                continue;
            for (const ProbedCell &cell : widget.cells)
                if (cell.text.contains(text))
                    return rowOf(hub, widget.name, text);
        }
        return {};
    }

    /// Picks `day` for the report's date chip `chip` in its date picker, which opens on the chip's
    /// day or today: the month arrows to its month, then a click on its day.
    bool pickReportDate(const Hub &hub, const QString &chip, const QDate &day)
    {
        // The name Qt itself gives the day grid inside a QCalendarWidget; the two month arrows
        // below have such names too.
        const QString calendar = QStringLiteral("qt_calendar_calendarview");
        // Where the chip does not show an ISO date, the day is invalid and today is taken, as the
        // picker does.
        const QDate shown = QDate::fromString(widgetText(hub, chip + QStringLiteral("Value")), Qt::ISODate);
        const QDate start = shown.isValid() ? shown : QDate::currentDate();
        if (!clickWidget(hub, chip + QStringLiteral("Pick")) || !waitForWidget(hub, calendar)) {
            qWarning("no date picker for %s; shown: %s", qPrintable(chip), qPrintable(names(hub)));
            return false;
        }
        // The distance in months, positive when the target is earlier. From April 2030 to November
        // 2029 it is 12 + 4 - 11 = 5, so five clicks back; a negative result goes forward by as
        // many.
        const int months = (start.year() - day.year()) * 12 + start.month() - day.month();
        for (int step = 0; step < qAbs(months); ++step) {
            // The grid's text is compared before and after each click, so the next one comes only
            // when the month has changed. Clicks sent faster than that could be lost and leave the
            // picker in the wrong month.
            const QString before = cellTexts(hub, calendar);
            if (!clickWidget(hub, months > 0 ? QStringLiteral("qt_calendar_prevmonth") : QStringLiteral("qt_calendar_nextmonth"))
                || !waitUntil([&] { return cellTexts(hub, calendar) != before; }, 5000))
                return false;
        }
        // The grid also shows the last days of the month before and the first of the next: a
        // day up to the 14th is its first cell of that number, a later one its last.
        std::optional<ProbedCell> cell;
        // In a grid that starts with 29, 30 and 31 of the month before, the 30th appears twice,
        // and the later cell is the right one. For the 3rd the first cell is right, as a second
        // would belong to the month after. So a day above 14 lets a later match replace an earlier
        // one.
        if (const std::optional<ProbedWidget> view = widgetOf(hub, calendar))
            for (const ProbedCell &candidate : view->cells)
                if (candidate.text == QString::number(day.day()) && (!cell || day.day() > 14))
                    cell = candidate;
        if (!cell || !click(hub.window, cell->rect.center()) || !clickWidget(hub, QStringLiteral("datePickerConfirm"))
            || !waitForWidgetGone(hub, QStringLiteral("datePickerDialog")))
            return false;
        // The chip is read back: the picker closing does not show which day was taken.
        if (waitUntil([&] { return widgetText(hub, chip + QStringLiteral("Value")) == day.toString(Qt::ISODate); }, 5000))
            return true;
        qWarning("%s shows %s, not %s", qPrintable(chip), qPrintable(widgetText(hub, chip + QStringLiteral("Value"))),
                 qPrintable(day.toString(Qt::ISODate)));
        return false;
    }

    /// What the item view `view` shows, for a failure's message.
    QString cellTexts(const Hub &hub, const QString &view)
    {
        // Its result is also searched and compared, not just printed. A missing view gives a
        // sentence naming it instead of an empty text, so that the message explains itself.
        const std::optional<ProbedWidget> table = widgetOf(hub, view);
        if (!table)
            return QStringLiteral("no %1; shown: %2").arg(view, names(hub));
        // A line break goes before each cell of column 0, so every row starts on a line of its
        // own; the cells are separated by " | ".
        QStringList texts;
        for (const ProbedCell &cell : table->cells)
            texts << (cell.column == 0 ? QStringLiteral("\n") : QString()) + cell.text;
        return texts.join(QStringLiteral(" | "));
    }

    /// The texts of the row of `view` that has a cell saying `text`, joined.
    QString rowOf(const Hub &hub, const QString &view, const QString &text)
    {
        // The cell gives the row number, and a second snapshot supplies the row's texts. If the
        // text or the view is missing, the result is empty, which fails the callers' `contains`
        // and `startsWith` checks.
        const std::optional<ProbedCell> cell = cellWith(hub, view, text);
        if (!cell)
            return {};
        QStringList texts;
        const std::optional<ProbedWidget> table = widgetOf(hub, view);
        if (!table)
            return {};
        for (const ProbedCell &other : table->cells)
            if (other.row == cell->row)
                texts << other.text;
        return texts.join(QStringLiteral(" | "));
    }

    // ---- the backend ------------------------------------------------------------------------

    E2eJson companyGet(const QString &path, const QString &query = {})
    {
        // The company comes first and the query is appended with "&", so callers pass it as
        // "key=value" without a leading sign. The owner's token goes with each request, so the
        // answers show what the owner may see.
        return getOverHttp(path + QStringLiteral("?company_id=") + _companyId + (query.isEmpty() ? QString() : QLatin1Char('&') + query),
                           _ownerToken);
    }

    /// The totals of a return of this year as the seed alone gives them, through a period and a
    /// return of its own that are deleted again.
    bool takeTheSeedsReturn()
    {
        // The whole current year, the same span the dialog proposes in `fileTheVatReturn`. The
        // type differs, yearly here and monthly there, but it is the dates that have to agree for
        // the two returns to be compared.
        const int year = QDate::currentDate().year();
        const E2eJson period = sendOverHttp("POST", QStringLiteral("accounting/tax-periods/create"),
                                            {{"company_id", _companyId.toStdString()},
                                             {"tax_period",
                                              {{"period_type", "yearly"},
                                               {"period_year", year},
                                               {"period_no", 1},
                                               {"date_from", QDate(year, 1, 1).toString(Qt::ISODate).toStdString()},
                                               {"date_to", QDate(year, 12, 31).toString(Qt::ISODate).toStdString()}}}},
                                            _ownerToken);
        const std::string periodId = textOf(period.value("tax_period", E2eJson::object()), "id").toStdString();
        // Generated over HTTP, since the program is not running yet.
        const E2eJson generated = sendOverHttp("POST", QStringLiteral("accounting/vat-returns/generate"),
                                               {{"company_id", _companyId.toStdString()}, {"tax_period_id", periodId}}, _ownerToken);
        const E2eJson vatReturn = generated.is_object() ? generated.value("vat_return", E2eJson::object()) : E2eJson::object();
        // The totals are copied into the field before the return they came from is deleted.
        _seedReturn = vatReturn.value("totals", E2eJson::object());
        // The return goes first, as it refers to the period, and the period is deleted only if
        // that worked. An empty answer counts as a failure. Both have to go, so that the walk
        // creates its own period and return for this year in a clean list.
        const bool removed =
            !sendOverHttp("DELETE", QStringLiteral("accounting/vat-returns/delete"),
                          {{"company_id", _companyId.toStdString()}, {"vat_return_id", textOf(vatReturn, "id").toStdString()}},
                          _ownerToken)
                 .is_null()
            && !sendOverHttp("DELETE", QStringLiteral("accounting/tax-periods/delete"),
                             {{"company_id", _companyId.toStdString()}, {"tax_period_id", periodId}}, _ownerToken)
                    .is_null();
        if (!removed || centsOf(_seedReturn, "total_net") < 0)
            qWarning("no return of the seed: %s", generated.dump().c_str());
        // Without usable starting figures the sums in the VAT step would mean nothing, so the walk
        // ends here if net or input tax is negative.
        return removed && centsOf(_seedReturn, "total_net") >= 0 && centsOf(_seedReturn, "input_tax") >= 0;
    }

    // Matches either name exactly. The list is fetched on each call, so it can stand inside a
    // poll, and a null record is the answer until the customer exists.
    E2eJson customerNamed(const QString &name)
    {
        for (const E2eJson &customer : listOf(companyGet(QStringLiteral("accounting/customers/list")), "customers"))
            if (textOf(customer, "company_name") == name || textOf(customer, "display_name") == name)
                return customer;
        return nullptr;
    }

    /// The one invoice (not its storno) of the customer `name`; null when there is none.
    E2eJson invoiceOf(const QString &name)
    {
        // Resolves the customer first, so each call makes two requests. The storno is skipped by
        // its type because it belongs to the same customer; otherwise it could be returned in the
        // invoice's place once it exists.
        const QString customerId = textOf(customerNamed(name), "id");
        for (const E2eJson &invoice : listOf(companyGet(QStringLiteral("accounting/invoices/list")), "invoices"))
            if (textOf(invoice, "customer_id") == customerId && textOf(invoice, "document_type") != QStringLiteral("storno"))
                return invoice;
        return nullptr;
    }

    // The permissions are stored under the user's id, while the walk knows her by e-mail address.
    // The owner's token is used for the list, and the result is empty when nobody has that
    // address.
    QString memberId()
    {
        for (const E2eJson &user : listOf(getOverHttp(QStringLiteral("company/users?company_id=") + _companyId, _ownerToken), "users"))
            if (textOf(user, "email") == _memberEmail)
                return textOf(user, "id");
        return {};
    }

    // Null when there is no such entry. The journal step uses both answers: a record after the
    // balanced entry, null after the refused one.
    E2eJson entryDescribed(const QString &description)
    {
        return recordWhere(listOf(companyGet(QStringLiteral("accounting/journal-entries/list")), "entries"),
                           "description", description);
    }

    // Part of the module button's object name, and the key to the module's record in the account
    // and to the member's rights.
    static constexpr const char *kAccountingId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";
    // The word typed into the customer search and the picker is a part of this name; a new name
    // has to contain it or those searches change too.
    const QString kCustomer = QStringLiteral("Tischlerei Brandt GmbH");
    const QString kPriceList = QStringLiteral("Ladenpreise Brandt");
    // Serves as the title of the supplier's invoice and as the reference of its payment.
    const QString kSupplierInvoice = QStringLiteral("Holzleim Dezember");
    const QString kBatchMessage = QStringLiteral("MSG-WALK-001");
    const QString kAssetNo = QStringLiteral("AN-WALK-01");
    // A pattern and not a plain text, made by the same helper as the other amounts looked for on
    // the screen.
    const QRegularExpression kMonthly = amount("333.33");
    const QString kVatReference = QStringLiteral("UST-WALK-4711");

    // A member because the steps read its log for their failure messages, long after the test
    // function started it.
    QProcess _server;
    QString _ownerToken;
    QString _memberToken;
    QString _memberEmail;
    QString _companyId;
    // Id of the balanced journal entry; set in `bookTheJournal`, read in `openTheYear`.
    QString _entryId;
    QString _themeName;
    // Totals of the temporary return, kept after it was deleted; `fileTheVatReturn` adds the
    // walk's own sales to them.
    E2eJson _seedReturn;
};

// A main function without a GUI application: this process shows no window itself, it drives the
// program's windows from outside. The include after it is needed because the class with `Q_OBJECT`
// stands in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWalkthroughAccounting)
#include "tst_walkthrough_accounting.moc"
