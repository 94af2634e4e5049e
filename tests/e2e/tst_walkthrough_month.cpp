// An ordinary month of the workshop, booked in the real program against the development backend:
// two new customers billed at mixed rates, last quarter's invoice cancelled by a final storno, a
// supplier's invoice with input tax, money in and out, a statement line matched, a transfer
// between two payment accounts and the month's VAT return. The reports the month ends with (trial
// balance, balance sheet, aged receivables, VAT return, the dashboard's VAT figure) are then read
// from the screens and held to figures worked out by hand: what the seed alone gives, taken over
// HTTP before the walk books anything, moved by what the walk books.

#include "tests/e2e/e2e_records.h"
#include "tests/e2e/hub_walk.h"

#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>
#include <tuple>

#include <X11/Xlib.h>

using namespace palvero::test;

namespace {

/// The object under `key` of a backend answer; empty when there is none (a failed call).
E2eJson partOf(const E2eJson &answer, const char *key)
{
    return answer.is_object() && answer.value(key, E2eJson()).is_object() ? answer[key] : E2eJson::object();
}

/// The balance (debit less credit) of each account of a trial balance, in cents.
QMap<QString, qint64> balancesOf(const E2eJson &trialBalance)
{
    QMap<QString, qint64> balances;
    for (const E2eJson &row : listOf(trialBalance, "trial_balance"))
        balances[textOf(row, "account_no")] = centsOf(row, "debit_sum") - centsOf(row, "credit_sum");
    return balances;
}

/// The net and tax of a document's breakdown under `rate` ("19", "7"), in cents.
std::pair<qint64, qint64> shareAt(const E2eJson &document, const char *rate)
{
    const E2eJson breakdown = partOf(document, "tax_breakdown");
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it)
        if (QString::fromStdString(it.key()).toDouble() == QString::fromLatin1(rate).toDouble())
            return {centsOf(it.value(), "net"), centsOf(it.value(), "tax")};
    return {0, 0};
}

} // namespace

class TestWalkthroughMonth : public QObject, private HubWalk {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { openDesktop(); }

    void cleanupTestCase() { closeDesktop(); }

    void anOrdinaryMonth()
    {
        QTemporaryDir serverData;
        Hub owner;
        const auto endAll = qScopeGuard([&] {
            endProcess(owner.process);
            endProcess(_server);
        });
        QVERIFY(startServer(_server, serverData.path()));
        const Credentials ownerLogin = demoOwner();
        QVERIFY2(!ownerLogin.email.isEmpty(), qPrintable(_serverLog));
        _ownerToken = signInOverHttp(ownerLogin.email, ownerLogin.password);
        QVERIFY(!_ownerToken.isEmpty());
        const E2eJson companies = getOverHttp(QStringLiteral("company/list"), _ownerToken);
        QVERIFY(!listOf(companies, "companies").empty());
        _companyId = textOf(companies["companies"][0], "company_id");

        QVERIFY(takeTheSeedsFigures());

        QVERIFY(launch(owner));
        QVERIFY2(signInAtLoginWindow(_server, _display, owner.window, ownerLogin), qPrintable(_serverLog));
        QVERIFY2(waitForWidget(owner, QStringLiteral("DashboardScope")), qPrintable(names(owner)));

        for (const auto step : {
                 &TestWalkthroughMonth::openTheModule,
                 &TestWalkthroughMonth::addTheCustomers,
                 &TestWalkthroughMonth::billTheMonth,
                 &TestWalkthroughMonth::cancelLastQuartersInvoice,
                 &TestWalkthroughMonth::recordASupplierInvoice,
                 &TestWalkthroughMonth::takeAndPayMoney,
                 &TestWalkthroughMonth::matchTheBankLine,
                 &TestWalkthroughMonth::moveCashToTheTill,
                 &TestWalkthroughMonth::fileTheMonthsReturn,
                 &TestWalkthroughMonth::readTheTrialBalance,
                 &TestWalkthroughMonth::readTheBalanceSheet,
                 &TestWalkthroughMonth::readTheAgedReceivables,
                 &TestWalkthroughMonth::readTheDashboardsVat,
             }) {
            (this->*step)(owner);
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // ---- the walk's own figures, worked out by hand ------------------------------------------
    //
    // Invoice to the new customer: 2 × 150.00 at 19 % (tax 57.00), 4 × 12.50 at 7 % (tax 3.50)
    // and 1 × 80.00 tax free: net 430.00, tax 60.50, gross 490.50. The payment in of 490.50
    // settles it whole. Invoice to the French business customer (a VAT id, no country): 1850.00,
    // an intra-community delivery without tax. The supplier's invoice: 2 × 45.50 at 19 %, net
    // 91.00, input tax 17.29, gross 108.29, paid out to the supplier. The transfer moves 200.00
    // from the bank to the till.
    static constexpr qint64 kNet19 = 30000, kTax19 = 5700, kNet7 = 5000, kTax7 = 350, kTaxFree = 8000;
    static constexpr qint64 kGrossA = kNet19 + kTax19 + kNet7 + kTax7 + kTaxFree; // 490.50
    static constexpr qint64 kIntraCommunity = 185000;
    static constexpr qint64 kPurchaseNet = 9100, kInputTax = 1729, kPurchaseGross = 10829;
    static constexpr qint64 kTransfer = 20000;

    // ---- steps ------------------------------------------------------------------------------

    // The first visit sets the module up showing everything.
    void openTheModule(Hub &hub)
    {
        QVERIFY(clickWidget(hub, QStringLiteral("moduleButton:") + QString::fromLatin1(kAccountingId)));
        QVERIFY2(waitForWidget(hub, QStringLiteral("AccountingPluginOnboardingDialog")), qPrintable(names(hub)));
        QVERIFY(clickWidget(hub, QStringLiteral("setupShowAll")));
        QVERIFY(clickWidget(hub, QStringLiteral("setupContinue")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("AccountingPluginOnboardingDialog")));
        QVERIFY(openPage(hub, QStringLiteral("dashboard"), QStringLiteral("DesktopAccountingDashboardContent")));
        saveStep(_display, QStringLiteral("month-dashboard-before"));
    }

    // A new company customer at home, and a French business customer known only by its VAT id.
    void addTheCustomers(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("customers"), QStringLiteral("DesktopCustomersContent")));
        for (const auto &[name, email, vatId] : {std::tuple{kHomeCustomer, QStringLiteral("buero@holzwerk-lindner.de"), QString()},
                                                 std::tuple{kFrenchCustomer, QStringLiteral("contact@atelier-dubois.fr"),
                                                            QStringLiteral("FR40303265045")}}) {
            QVERIFY(clickWidget(hub, QStringLiteral("customersNewButton")));
            QVERIFY2(waitForWidget(hub, QStringLiteral("customerCreateDialog")), qPrintable(names(hub)));
            QVERIFY(typeInto(hub, QStringLiteral("customerCompanyName"), name));
            QVERIFY(typeInto(hub, QStringLiteral("customerEmail"), email));
            if (!vatId.isEmpty())
                QVERIFY(scrollAndClick(hub, QStringLiteral("customerDialogScroll"), QStringLiteral("customerVatId"))
                        && typeInto(hub, QStringLiteral("customerVatId"), vatId));
            saveStep(_display, QStringLiteral("month-customer-dialog"));
            QVERIFY(clickWidget(hub, QStringLiteral("customerDialogConfirm")));
            QVERIFY(waitForWidgetGone(hub, QStringLiteral("customerCreateDialog")));
            E2eJson customer;
            QTRY_VERIFY_WITH_TIMEOUT(!(customer = customerNamed(name)).is_null(), 15000);
            QCOMPARE(textOf(customer, "customer_type"), QStringLiteral("company"));
            QCOMPARE(textOf(customer, "vat_id"), vatId);
            QVERIFY2(textOf(customer, "country").isEmpty(), customer.dump().c_str());
        }
        saveStep(_display, QStringLiteral("month-customers"));
    }

    // The two invoices, each finalized under the next number.
    void billTheMonth(Hub &hub)
    {
        const struct Line {
            const char *name, *quantity, *price, *vat;
        } home[] = {{"Werkbank Eiche", "2", "150.00", "19"}, {"Fachbuch Holzbau", "4", "12.50", "7"},
                    {"Schulung Sicherheit", "1", "80.00", "0"}},
          french[] = {{"Hobelmaschine", "1", "1850.00", "0"}};
        const struct {
            QString customer, search;
            const Line *lines;
            int count;
            qint64 net, tax, gross;
        } invoices[] = {{kHomeCustomer, QStringLiteral("Lindner"), home, 3, kNet19 + kNet7 + kTaxFree, kTax19 + kTax7, kGrossA},
                        {kFrenchCustomer, QStringLiteral("Dubois"), french, 1, kIntraCommunity, 0, kIntraCommunity}};
        for (const auto &invoice : invoices) {
            QVERIFY(openPage(hub, QStringLiteral("invoices"), QStringLiteral("DesktopInvoicesContent")));
            QVERIFY(clickWidget(hub, QStringLiteral("newInvoiceButton")));
            QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoiceEditor")), qPrintable(names(hub)));
            QVERIFY(pickCustomer(hub, invoice.search, invoice.customer));
            for (int i = 0; i < invoice.count; ++i)
                QVERIFY(fillLine(hub, QStringLiteral("invoiceEditorScroll"), QStringLiteral("invoiceItemEditor"), i,
                                 QString::fromUtf8(invoice.lines[i].name), QString::fromLatin1(invoice.lines[i].quantity),
                                 QString::fromLatin1(invoice.lines[i].price), QString::fromLatin1(invoice.lines[i].vat)));
            QVERIFY(scrollUntilShown(hub, QStringLiteral("invoiceEditorScroll"), QStringLiteral("totalGross")));
            QTRY_VERIFY2_WITH_TIMEOUT(centsIn(widgetText(hub, QStringLiteral("totalGross"))) == invoice.gross,
                                      qPrintable(widgetText(hub, QStringLiteral("totalGross"))), 10000);
            QCOMPARE(centsIn(widgetText(hub, QStringLiteral("totalTax"))), invoice.tax);
            saveStep(_display, QStringLiteral("month-invoice-editor"));
            // "Finalize", the menu's first entry.
            QVERIFY(clickWidget(hub, QStringLiteral("finalizeButton")));
            QVERIFY2(waitForMenu(hub), qPrintable(names(hub)));
            QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Return")}));
            E2eJson stored;
            for (int answered = 0; answered < 3 && textOf(stored = invoiceOf(invoice.customer), "status") != QStringLiteral("final");
                 ++answered)
                if (waitForQuestion(hub, 10000))
                    QVERIFY(confirmQuestion(hub));
            QTRY_COMPARE_WITH_TIMEOUT(textOf(stored = invoiceOf(invoice.customer), "status"), QStringLiteral("final"), 20000);
            QCOMPARE(centsOf(stored, "total_net"), invoice.net);
            QCOMPARE(centsOf(stored, "total_tax"), invoice.tax);
            QCOMPARE(centsOf(stored, "total_gross"), invoice.gross);
            // A finalized invoice stays open in the editor, locked.
            if (widgetOf(hub, QStringLiteral("DesktopInvoiceEditor")))
                QVERIFY(clickWidget(hub, QStringLiteral("invoiceEditorBack")));
            QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopInvoiceEditor")));
            QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopInvoicesContent")), qPrintable(names(hub)));
        }
        saveStep(_display, QStringLiteral("month-invoices"));
    }

    // Last quarter's invoice is cancelled: the storno, dated today, is finalized in the document
    // editor, and only then reverses the invoice's posting in this month.
    void cancelLastQuartersInvoice(Hub &hub)
    {
        const QString number = textOf(_cancelled, "number");
        QVERIFY(openPage(hub, QStringLiteral("invoices"), QStringLiteral("DesktopInvoicesContent")));
        QVERIFY(typeInto(hub, QStringLiteral("invoiceSearchField"), number));
        const auto onlyTheInvoice = [&] {
            const std::optional<ProbedWidget> table = widgetOf(hub, QStringLiteral("invoiceTable"));
            return table && cellWith(hub, QStringLiteral("invoiceTable"), number)
                   && std::all_of(table->cells.begin(), table->cells.end(),
                                  [&](const ProbedCell &cell) { return cell.column != 0 || cell.text.contains(number); });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(onlyTheInvoice(), qPrintable(cellTexts(hub, QStringLiteral("invoiceTable"))), 15000);
        // A final invoice's buttons: preview, save, storno.
        QVERIFY(clickRowButton(hub, number, 2));
        QVERIFY2(waitForMenu(hub), qPrintable(names(hub)));
        QVERIFY(keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        if (waitForQuestion(hub, 5000))
            QVERIFY(confirmQuestion(hub));
        QTRY_VERIFY2_WITH_TIMEOUT(invoiceNumbered(number).value("has_storno", false), qPrintable(serverLog(_server)), 20000);
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopDocumentEditor")), qPrintable(names(hub)));
        const QString stornoId = textOf(invoiceNumbered(number), "storno_document_id");
        const auto storno = [&] {
            return companyGet(QStringLiteral("accounting/documents/get"), QStringLiteral("document_id=") + stornoId);
        };
        QTRY_VERIFY_WITH_TIMEOUT(widgetOf(hub, QStringLiteral("documentFinalizeButton")) && widgetOf(hub, QStringLiteral("documentFinalizeButton"))->enabled,
                                 15000);
        saveStep(_display, QStringLiteral("month-storno-draft"));
        QVERIFY(clickWidget(hub, QStringLiteral("documentFinalizeButton")));
        for (int answered = 0; answered < 3 && storno().dump().find("\"final\"") == std::string::npos; ++answered)
            if (waitForQuestion(hub, 10000))
                QVERIFY(confirmQuestion(hub));
        QTRY_VERIFY2_WITH_TIMEOUT(storno().dump().find("\"final\"") != std::string::npos, storno().dump().c_str(), 20000);
        saveStep(_display, QStringLiteral("month-storno-final"));
        if (widgetOf(hub, QStringLiteral("documentEditorBack"))) {
            QVERIFY(clickWidget(hub, QStringLiteral("documentEditorBack")));
            QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopDocumentEditor")));
        }
    }

    // A supplier's invoice of two pots of glue, saved and finalized.
    void recordASupplierInvoice(Hub &hub)
    {
        const auto supplierInvoices = [this] {
            return listOf(companyGet(QStringLiteral("accounting/purchase-documents/list"), QStringLiteral("doc_type=supplier_invoice")),
                          "documents");
        };
        const QStringList before = idsOf(supplierInvoices());
        QVERIFY(openPage(hub, QStringLiteral("supplierInvoices"), QStringLiteral("DesktopPurchaseDocumentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseNewButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("DesktopPurchaseDocumentEditor")), qPrintable(names(hub)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("purchaseSupplierChoice"), kSupplier));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseTitleField"), kSupplierInvoice));
        QVERIFY(scrollAndClick(hub, QStringLiteral("purchaseEditorScroll"), QStringLiteral("purchaseAddLine")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("purchaseItemDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemName"), QStringLiteral("Holzleim D3, 5 kg")));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemQuantity"), QStringLiteral("2")));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemPrice"), QStringLiteral("45.50")));
        QVERIFY(typeInto(hub, QStringLiteral("purchaseItemVat"), QStringLiteral("19")));
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseItemSave")));
        QVERIFY2(waitForWidgetGone(hub, QStringLiteral("purchaseItemDialog")),
                 qPrintable(widgetText(hub, QStringLiteral("purchaseItemError"))));
        QVERIFY(scrollUntilShown(hub, QStringLiteral("purchaseEditorScroll"), QStringLiteral("purchaseTotalLine")));
        QTRY_VERIFY2_WITH_TIMEOUT(widgetText(hub, QStringLiteral("purchaseTotalLine")).contains(amount("108.29")),
                                  qPrintable(widgetText(hub, QStringLiteral("purchaseTotalLine"))), 10000);
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseSaveButton")));
        E2eJson invoice;
        QTRY_VERIFY2_WITH_TIMEOUT(!(invoice = recordNotIn(supplierInvoices(), before)).is_null(), qPrintable(serverLog(_server)), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(widgetOf(hub, QStringLiteral("purchaseFinalizeButton")) && widgetOf(hub, QStringLiteral("purchaseFinalizeButton"))->enabled,
                                 15000);
        QVERIFY(clickWidget(hub, QStringLiteral("purchaseFinalizeButton")));
        const auto status = [&] { return textOf(recordNotIn(supplierInvoices(), before), "status"); };
        for (int answered = 0; answered < 3 && status() != QStringLiteral("final"); ++answered)
            if (waitForQuestion(hub, 10000))
                QVERIFY(confirmQuestion(hub));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("final"), 20000);
        QCOMPARE(centsOf(recordNotIn(supplierInvoices(), before), "total_gross"), kPurchaseGross);
        saveStep(_display, QStringLiteral("month-supplier-invoice"));
        if (widgetOf(hub, QStringLiteral("purchaseEditorBack"))) {
            QVERIFY(clickWidget(hub, QStringLiteral("purchaseEditorBack")));
            QVERIFY(waitForWidgetGone(hub, QStringLiteral("DesktopPurchaseDocumentEditor")));
        }
    }

    // The new customer pays its invoice into the Hausbank account, which settles it; the
    // supplier is paid from the same account.
    void takeAndPayMoney(Hub &hub)
    {
        const QString customerId = textOf(customerNamed(kHomeCustomer), "id");
        QVERIFY(openPage(hub, QStringLiteral("paymentsIn"), QStringLiteral("DesktopPaymentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentsAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("paymentDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("paymentAmount"), centsText(kGrossA)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("paymentAccount"), kHouseBank));
        QVERIFY(typeInto(hub, QStringLiteral("paymentReference"), kPaymentIn));
        QVERIFY(typeInto(hub, QStringLiteral("paymentCustomerId"), customerId));
        saveStep(_display, QStringLiteral("month-payment-in"));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("paymentDialog")));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(invoiceOf(kHomeCustomer), "status"), QStringLiteral("paid"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(hasText(hub, kPaymentIn), 10000);

        QVERIFY(openPage(hub, QStringLiteral("paymentsOut"), QStringLiteral("DesktopPaymentsContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentsAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("paymentDialog")), qPrintable(names(hub)));
        QVERIFY(typeInto(hub, QStringLiteral("paymentAmount"), centsText(kPurchaseGross)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("paymentSupplier"), kSupplier));
        QVERIFY(chooseInCombo(hub, QStringLiteral("paymentAccount"), kHouseBank));
        QVERIFY(typeInto(hub, QStringLiteral("paymentReference"), kSupplierInvoice));
        QVERIFY(clickWidget(hub, QStringLiteral("paymentDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("paymentDialog")));
        E2eJson payment;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(payment = recordWhere(listOf(companyGet(QStringLiteral("accounting/payments/list"), QStringLiteral("direction=out")),
                                           "payments"),
                                    "reference", kSupplierInvoice))
                 .is_null(),
            15000);
        QCOMPARE(centsOf(payment, "amount"), kPurchaseGross);
        QVERIFY(!textOf(payment, "supplier_id").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(hasText(hub, kSupplierInvoice), 10000);
        saveStep(_display, QStringLiteral("month-payments"));
    }

    // The Hausbank statement line of -428.00 meets the seed's payment booked from it in a new
    // reconciliation of the account. The payment's money side then moves from the bank to the
    // clearing account, where the line had booked its counterpart.
    void matchTheBankLine(Hub &hub)
    {
        const E2eJson accounts = listOf(companyGet(QStringLiteral("accounting/payment-accounts/list")), "payment_accounts");
        const QString house = textOf(recordWhere(accounts, "name", kHouseBank), "id");
        QVERIFY(!house.isEmpty());
        const E2eJson lines = listOf(companyGet(QStringLiteral("accounting/bank-transactions/list")), "bank_transactions");
        E2eJson line;
        for (const E2eJson &candidate : lines)
            if (textOf(candidate, "payment_account_id") == house && centsOf(candidate, "amount") == -kMatched)
                line = candidate;
        QVERIFY2(!line.is_null(), lines.dump().c_str());
        const E2eJson payments = listOf(companyGet(QStringLiteral("accounting/payments/list"), QStringLiteral("direction=out")), "payments");
        E2eJson payment;
        for (const E2eJson &candidate : payments)
            if (textOf(candidate, "reference") == QStringLiteral("Stahlprofile Lieferung April") && textOf(candidate, "bank_transaction_id").isEmpty())
                payment = candidate;
        QVERIFY2(!payment.is_null(), payments.dump().c_str());
        const QStringList before = idsOf(listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/list")), "bank_reconciliations"));

        QVERIFY(openPage(hub, QStringLiteral("bankReconciliation"), QStringLiteral("DesktopBankReconciliationContent")));
        QVERIFY(chooseInCombo(hub, QStringLiteral("bankReconciliationAccountFilter"), kHouseBank));
        QVERIFY(clickWidget(hub, QStringLiteral("bankReconciliationAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("reconciliationDialog")), qPrintable(names(hub)));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(typeInto(hub, QStringLiteral("reconciliationPeriodStart"), today));
        QVERIFY(typeInto(hub, QStringLiteral("reconciliationPeriodEnd"), today));
        QVERIFY(chooseInCombo(hub, QStringLiteral("reconciliationAccount"), kHouseBank));
        QVERIFY(clickWidget(hub, QStringLiteral("reconciliationDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("reconciliationDialog")));
        E2eJson reconciliation;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(reconciliation = recordNotIn(listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/list")), "bank_reconciliations"),
                                           before))
                 .is_null(),
            15000);
        QCOMPARE(textOf(reconciliation, "payment_account_id"), house);

        std::optional<ProbedCell> row;
        QTRY_VERIFY2_WITH_TIMEOUT((row = newestRowWith(hub, QStringLiteral("bankReconciliationTable"), today)).has_value(),
                                  qPrintable(names(hub)), 10000);
        QVERIFY(click(hub.window, row->rect.center()));
        QVERIFY(clickWidget(hub, QStringLiteral("bankReconciliationAddMatchButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("matchDialog")), qPrintable(names(hub)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("matchTransaction"), textOf(line, "booking_date").left(10) + QStringLiteral("  -428")));
        QVERIFY(typeInto(hub, QStringLiteral("matchPaymentId"), textOf(payment, "id")));
        QVERIFY(typeInto(hub, QStringLiteral("matchAmount"), centsText(-kMatched)));
        saveStep(_display, QStringLiteral("month-match"));
        QVERIFY(clickWidget(hub, QStringLiteral("matchDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("matchDialog")));
        E2eJson match;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(match = recordWhere(listOf(companyGet(QStringLiteral("accounting/bank-reconciliations/matches/list"),
                                                    QStringLiteral("reconciliation_id=") + textOf(reconciliation, "id")),
                                         "matches"),
                                  "payment_id", textOf(payment, "id")))
                 .is_null(),
            15000);
        QCOMPARE(textOf(match, "bank_transaction_id"), textOf(line, "id"));
        QCOMPARE(centsOf(match, "matched_amount"), -kMatched);
        saveStep(_display, QStringLiteral("month-reconciliation"));
    }

    // 200.00 from the Hausbank account into the workshop's till.
    void moveCashToTheTill(Hub &hub)
    {
        const auto transfers = [this] {
            return listOf(companyGet(QStringLiteral("accounting/transfers/list")), "transfers");
        };
        QVERIFY(openPage(hub, QStringLiteral("transfers"), QStringLiteral("DesktopTransfersContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("transfersAddButton")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("transferDialog")), qPrintable(names(hub)));
        QVERIFY(chooseInCombo(hub, QStringLiteral("transferFrom"), kHouseBank));
        QVERIFY(chooseInCombo(hub, QStringLiteral("transferTo"), kTill));
        QVERIFY(typeInto(hub, QStringLiteral("transferValueDate"), QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(typeInto(hub, QStringLiteral("transferAmount"), centsText(kTransfer)));
        QVERIFY(typeInto(hub, QStringLiteral("transferReference"), kTransferReference));
        saveStep(_display, QStringLiteral("month-transfer-dialog"));
        QVERIFY(clickWidget(hub, QStringLiteral("transferDialogSave")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("transferDialog")));
        E2eJson transfer;
        QTRY_VERIFY2_WITH_TIMEOUT(!(transfer = recordWhere(transfers(), "reference", kTransferReference)).is_null(),
                                  qPrintable(serverLog(_server)), 15000);
        QCOMPARE(centsOf(transfer, "amount"), kTransfer);
        QTRY_VERIFY_WITH_TIMEOUT(hasText(hub, kTransferReference), 10000);
        saveStep(_display, QStringLiteral("month-transfer"));
    }

    // The return of this month's tax period, generated anew. The seed's return of the month, taken
    // before the walk, moves by:
    // - the home invoice: 300.00 at 19 % (57.00), 50.00 at 7 % (3.50), 80.00 tax free;
    // - the French invoice: 1850.00 intra-community, no tax;
    // - the storno of last quarter's invoice, dated today: its rate sums taken off (they were
    //   last quarter's, so nothing of it stood in the seed's month);
    // - three documents more (two invoices, one storno) and 17.29 input tax of the supplier.
    // Payments, the match and the transfer touch no tax account.
    void fileTheMonthsReturn(Hub &hub)
    {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1), last = first.addMonths(1).addDays(-1);
        const auto periods = [this] {
            return listOf(companyGet(QStringLiteral("accounting/tax-periods/list"), QStringLiteral("include_closed=true")), "tax_periods");
        };
        // The books keep a monthly period of each month of the year; this month's is open.
        E2eJson period;
        for (const E2eJson &candidate : periods())
            if (textOf(candidate, "period_type") == QStringLiteral("monthly") && candidate.value("period_year", 0) == today.year()
                && candidate.value("period_no", 0) == today.month())
                period = candidate;
        QVERIFY2(!period.is_null(), periods().dump().c_str());
        QCOMPARE(textOf(period, "date_from").left(10), first.toString(Qt::ISODate));
        QCOMPARE(textOf(period, "date_to").left(10), last.toString(Qt::ISODate));

        const auto [stornoNet19, stornoTax19] = shareAt(_cancelled, "19");
        const auto [stornoNet7, stornoTax7] = shareAt(_cancelled, "7");
        const qint64 net = centsOf(_seedReturn, "total_net") + kNet19 + kNet7 + kTaxFree + kIntraCommunity - stornoNet19 - stornoNet7;
        const qint64 tax = centsOf(_seedReturn, "total_tax") + kTax19 + kTax7 - stornoTax19 - stornoTax7;
        const qint64 gross = net + tax;
        const qint64 inputTax = centsOf(_seedReturn, "input_tax") + kInputTax;
        const int documents = _seedReturn.value("document_count", -1) + 3;
        _monthsNetTax = tax - inputTax;

        QVERIFY(openPage(hub, QStringLiteral("vatReturns"), QStringLiteral("vatReturnsView")));
        QVERIFY(clickWidget(hub, QStringLiteral("vatReturnsGenerate")));
        QVERIFY2(waitForWidget(hub, QStringLiteral("vatReturnGenerateDialog")), qPrintable(names(hub)));
        const QString label = QStringLiteral("monthly %1/%2 (%3\u2013%4)")
                                  .arg(today.year())
                                  .arg(today.month())
                                  .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        QVERIFY(chooseInCombo(hub, QStringLiteral("vatReturnPeriod"), label));
        QVERIFY(clickWidget(hub, QStringLiteral("vatReturnGenerateDialogConfirm")));
        QVERIFY(waitForWidgetGone(hub, QStringLiteral("vatReturnGenerateDialog")));
        // The period's draft return of the seed takes the figures of the books anew.
        E2eJson generated;
        QTRY_VERIFY2_WITH_TIMEOUT(
            centsOf(partOf(generated = recordWhere(listOf(companyGet(QStringLiteral("accounting/vat-returns/list")), "vat_returns"),
                                                   "tax_period_id", textOf(period, "id")),
                           "totals"),
                    "total_net")
                == net,
            qPrintable(QString::fromStdString(generated.dump())), 15000);
        const E2eJson totals = partOf(generated, "totals");
        QCOMPARE(centsOf(totals, "total_net"), net);
        QCOMPARE(centsOf(totals, "total_tax"), tax);
        QCOMPARE(centsOf(totals, "input_tax"), inputTax);
        QCOMPARE(centsOf(totals, "net_tax"), tax - inputTax);
        QCOMPARE(totals.value("document_count", -1), documents);
        // Its row: period, status, currency, documents, net, tax, gross.
        const QString shown = QStringLiteral("%1 | Draft | EUR | %2 | %3 | %4 | %5")
                                  .arg(label)
                                  .arg(documents)
                                  .arg(centsText(net), centsText(tax), centsText(gross));
        QTRY_VERIFY2_WITH_TIMEOUT(rowOf(hub, label).startsWith(shown), qPrintable(rowOf(hub, label) + QStringLiteral(" / ") + shown),
                                  15000);
        saveStep(_display, QStringLiteral("month-vat-return"));
    }

    // Every account the walk touched, on screen, is the seed's balance moved by the walk's
    // postings (debit less credit):
    // - 1400 receivables: +490.50 and +1850.00 billed, -490.50 paid, less the cancelled gross;
    // - 1200 bank: +490.50 in, -108.29 out, -200.00 to the till, and +428.00 where the matched
    //   payment leaves the bank for the clearing account 1590 (-428.00);
    // - 1000 till: +200.00; 1576 input tax: +17.29; 3400 goods: +91.00; 1600 payables: billed
    //   and paid, 0;
    // - revenue and output tax: the walk's sales credited, the cancelled invoice's debited.
    void readTheTrialBalance(Hub &hub)
    {
        const auto [stornoNet19, stornoTax19] = shareAt(_cancelled, "19");
        const auto [stornoNet7, stornoTax7] = shareAt(_cancelled, "7");
        const QList<std::pair<const char *, qint64>> moved{
            {"1400", kIntraCommunity - centsOf(_cancelled, "total_gross")},
            {"1200", kGrossA - kPurchaseGross - kTransfer + kMatched},
            {"1590", -kMatched},
            {"1000", kTransfer},
            {"1576", kInputTax},
            {"3400", kPurchaseNet},
            {"1600", 0},
            {"8400", -kNet19 + stornoNet19},
            {"1776", -kTax19 + stornoTax19},
            {"8300", -kNet7 + stornoNet7},
            {"1771", -kTax7 + stornoTax7},
            {"8200", -kTaxFree},
            {"8125", -kIntraCommunity},
        };
        QVERIFY(openPage(hub, QStringLiteral("trialBalance"), QStringLiteral("trialBalanceTable")));
        for (const auto &[account, delta] : moved) {
            const QString no = QString::fromLatin1(account);
            const qint64 expected = _seedBalances.value(no) + delta;
            QTRY_VERIFY2_WITH_TIMEOUT(balanceShown(hub, no) == expected,
                                      qPrintable(QStringLiteral("%1: %2, not %3").arg(no, rowAt(hub, QStringLiteral("trialBalanceTable"), no), centsText(expected))),
                                      15000);
        }
        saveStep(_display, QStringLiteral("month-trial-balance"));
    }

    // The assets move by what the walk added to the asset accounts above: receivables, bank,
    // till and input tax, 1,910.28 with the seed's cancelled invoice of 339.22, and the clearing
    // account as far as it keeps a debit balance: one in credit stands among the liabilities.
    // Liabilities and equity move by as much.
    void readTheBalanceSheet(Hub &hub)
    {
        const qint64 clearing = _seedBalances.value(QStringLiteral("1590"));
        const qint64 moved = kGrossA - kPurchaseGross + kIntraCommunity - centsOf(_cancelled, "total_gross") + kInputTax + kMatched
                             + std::max<qint64>(clearing - kMatched, 0) - std::max<qint64>(clearing, 0);
        QVERIFY(openPage(hub, QStringLiteral("balanceSheet"), QStringLiteral("balanceSheetTable")));
        const auto chipValue = [&](const char *key) {
            const std::optional<ProbedWidget> chip = widgetOf(hub, QStringLiteral("balanceSheetMetric_") + QLatin1String(key));
            return chip ? centsIn(chip->text.section(QStringLiteral(": "), 1)) : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(chipValue("assets"), centsOf(_seedSheet, "assets") + moved, 15000);
        QCOMPARE(chipValue("liabilities_plus_equity"), centsOf(_seedSheet, "liabilities_plus_equity") + moved);
        saveStep(_display, QStringLiteral("month-balance-sheet"));
    }

    // Open today: the seed's receivables less the cancelled invoice, plus the French invoice
    // not yet due; the home invoice is paid and gone.
    void readTheAgedReceivables(Hub &hub)
    {
        const QString french = textOf(invoiceOf(kFrenchCustomer), "number");
        const QString home = textOf(invoiceOf(kHomeCustomer), "number");
        const QString cancelled = textOf(_cancelled, "number");
        QVERIFY(openPage(hub, QStringLiteral("agedReceivables"), QStringLiteral("agedReceivablesTable")));
        const auto chipValue = [&](const char *key) {
            const std::optional<ProbedWidget> chip = widgetOf(hub, QStringLiteral("agedReceivablesMetric_") + QLatin1String(key));
            return chip ? centsIn(chip->text.section(QStringLiteral(": "), 1)) : -1;
        };
        const qint64 open = centsOf(_cancelled, "total_gross") - std::max<qint64>(centsOf(_cancelled, "paid_amount"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(chipValue("total"), centsOf(_seedAging, "total") - open + kIntraCommunity, 15000);
        QCOMPARE(chipValue("current"), centsOf(_seedAging, "current") + kIntraCommunity);
        const QString row = rowAt(hub, QStringLiteral("agedReceivablesTable"), french);
        QVERIFY2(row.contains(kFrenchCustomer) && row.contains(centsText(kIntraCommunity)), qPrintable(row));
        QVERIFY2(rowAt(hub, QStringLiteral("agedReceivablesTable"), home).isEmpty(), qPrintable(cellTexts(hub, QStringLiteral("agedReceivablesTable"))));
        QVERIFY2(rowAt(hub, QStringLiteral("agedReceivablesTable"), cancelled).isEmpty(),
                 qPrintable(cellTexts(hub, QStringLiteral("agedReceivablesTable"))));
        saveStep(_display, QStringLiteral("month-aged-receivables"));
    }

    // "USt (Periode)" is the net tax of the open tax period, this month's: the output tax less
    // the input tax of the return worked out above.
    void readTheDashboardsVat(Hub &hub)
    {
        QVERIFY(openPage(hub, QStringLiteral("dashboard"), QStringLiteral("DesktopAccountingDashboardContent")));
        QVERIFY(clickWidget(hub, QStringLiteral("dashboardRefresh")));
        QTRY_COMPARE_WITH_TIMEOUT(centsIn(cardText(hub, "kpi_vat_period", "cardValue")), _monthsNetTax, 20000);
        saveStep(_display, QStringLiteral("month-dashboard-vat"));
    }

    // ---- the program ------------------------------------------------------------------------

    /// The text of the child `child` of the dashboard card `card`.
    QString cardText(const Hub &hub, const char *card, const char *child)
    {
        const std::optional<ProbedWidget> value =
            widgetInside(hub, QStringLiteral("dashboardItem_") + QLatin1String(card), QLatin1String(child));
        return value ? value->text : QString();
    }

    /// The texts of the row of `view` whose first cell is `key`, joined; empty when none shows.
    QString rowAt(const Hub &hub, const QString &view, const QString &key)
    {
        const std::optional<ProbedWidget> table = widgetOf(hub, view);
        if (!table)
            return {};
        int row = -1;
        for (const ProbedCell &cell : table->cells)
            if (cell.column == 0 && cell.text == key)
                row = cell.row;
        QStringList texts;
        for (const ProbedCell &cell : table->cells)
            if (cell.row == row)
                texts << cell.text;
        return texts.join(QStringLiteral(" | "));
    }

    /// Turns the wheel over the item view `view` until its row `key` shows: down first, then up.
    bool revealRow(const Hub &hub, const QString &view, const QString &key)
    {
        for (const char *button : {"5", "4"}) {
            for (int turn = 0; turn < 60; ++turn) {
                if (!rowAt(hub, view, key).isEmpty())
                    return true;
                const std::optional<ProbedWidget> table = widgetOf(hub, view);
                if (!table)
                    return false;
                const QString before = cellTexts(hub, view);
                if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(table->window),
                              QString::number(table->center().x()), QString::number(table->center().y()), QStringLiteral("click"),
                              QLatin1String(button)}))
                    return false;
                // At its end the view no longer moves.
                if (!waitUntil([&] { return cellTexts(hub, view) != before; }, 2000))
                    break;
            }
        }
        return !rowAt(hub, view, key).isEmpty();
    }

    /// The balance the trial balance shows for `account`, in cents; -1 without its row.
    qint64 balanceShown(const Hub &hub, const QString &account)
    {
        revealRow(hub, QStringLiteral("trialBalanceTable"), account);
        const QStringList cells = rowAt(hub, QStringLiteral("trialBalanceTable"), account).split(QStringLiteral(" | "));
        return cells.size() >= 6 ? centsIn(cells.at(5)) : -1;
    }

    /// Chooses a customer through the editor's customer picker, found by `search`.
    bool pickCustomer(const Hub &hub, const QString &search, const QString &name)
    {
        if (!clickWidget(hub, QStringLiteral("customerField")) || !waitForWidget(hub, QStringLiteral("salesPickerDialog"))
            || !typeText(search)) {
            qWarning("no customer picker; shown: %s", qPrintable(names(hub)));
            return false;
        }
        std::optional<ProbedCell> row;
        if (!waitUntil([&] { return (row = cellWith(hub, QStringLiteral("pickerRows"), name)).has_value(); }, 10000))
            return false;
        return click(hub.window, row->rect.center()) && waitForWidgetGone(hub, QStringLiteral("salesPickerDialog"));
    }

    /// Opens the sidebar's page `item` and waits for `shown`.
    bool openPage(const Hub &hub, const QString &item, const QString &shown)
    {
        const QString entry = QStringLiteral("accountingNavItem:") + item;
        if (!scrollAndClick(hub, QStringLiteral("accountingSidebar"), entry)) {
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
        const QList<ProbedWidget> widgets = probeWidgets(hub.probe);
        return std::any_of(widgets.begin(), widgets.end(), [&](const ProbedWidget &widget) { return widget.name == name; });
    }

    /// Whether any shown widget says `text`.
    bool hasText(const Hub &hub, const QString &text)
    {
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
        if (!scrollUntilShown(hub, scroll, QStringLiteral("addItemButton")))
            return false;
        if (count(hub, editor) <= index && !clickWidget(hub, QStringLiteral("addItemButton")))
            return false;
        if (!scrollUntilShown(hub, scroll, QStringLiteral("addItemButton")))
            return false;
        if (!waitUntil([&] { return count(hub, editor) > index; }, 10000)) {
            qWarning("no line %d in %s; shown: %s", index, qPrintable(editor), qPrintable(names(hub)));
            return false;
        }
        QList<ProbedWidget> cards;
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            if (widget.name == editor)
                cards << widget;
        std::sort(cards.begin(), cards.end(),
                  [](const ProbedWidget &a, const ProbedWidget &b) { return a.rect.top() < b.rect.top(); });
        const QRect card = cards.at(index).rect;
        const std::pair<const char *, QString> fields[] = {
            {"itemName", name}, {"itemQuantity", quantity}, {"itemUnitPrice", price}, {"itemVat", vat}};
        for (const auto &[field, text] : fields)
            if (!typeIntoAt(hub, card, QString::fromLatin1(field), text))
                return false;
        return true;
    }

    /// Types `text` over the field `name` that lies inside `area` of the window.
    bool typeIntoAt(const Hub &hub, const QRect &area, const QString &name, const QString &text)
    {
        const auto find = [&]() -> std::optional<ProbedWidget> {
            for (const ProbedWidget &widget : probeWidgets(hub.probe))
                if (widget.name == name && !widget.clipped() && area.contains(widget.rect))
                    return widget;
            return std::nullopt;
        };
        std::optional<ProbedWidget> field;
        if (!waitUntil([&] { return (field = find()).has_value(); }, 10000)) {
            qWarning("no %s there; shown: %s", qPrintable(name), qPrintable(names(hub)));
            return false;
        }
        // Once more where the field does not show it: a character that the X server's keymap
        // lacks (the ß) is typed through a borrowed key, which a busy program can read wrongly.
        for (int attempt = 0; attempt < 6 && field; ++attempt) {
            if (!click(field->window, field->center()) || !keys({QStringLiteral("ctrl+a")}) || !typeText(text))
                return false;
            if (waitUntil([&] { return (field = find()) && field->text.contains(text); }, 5000))
                return true;
        }
        qWarning("%s shows \"%s\", not \"%s\"", qPrintable(name), field ? qPrintable(field->text) : "nothing",
                 qPrintable(text));
        return false;
    }

    /// Clicks the `position`th button of the actions cell in the invoice row of `number`.
    bool clickRowButton(const Hub &hub, const QString &number, int position)
    {
        constexpr int kButton = 36; // the row buttons' size
        std::optional<ProbedCell> cell;
        if (!waitUntil([&] { return (cell = cellWith(hub, QStringLiteral("invoiceTable"), number)).has_value(); })) {
            qWarning("no invoice row %s", qPrintable(number));
            return false;
        }
        const std::optional<ProbedWidget> table = widgetOf(hub, QStringLiteral("invoiceTable"));
        std::optional<ProbedCell> actions;
        for (const ProbedCell &candidate : table->cells)
            if (candidate.row == cell->row && (!actions || candidate.column > actions->column))
                actions = candidate;
        const QPoint at(actions->rect.left() + 4 + position * kButton + kButton / 2, actions->rect.center().y());
        return click(hub.window, at);
    }

    /// The last row (the newest) of `view` that shows `text` in a cell.
    std::optional<ProbedCell> newestRowWith(const Hub &hub, const QString &view, const QString &text)
    {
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
        for (const ProbedWidget &widget : probeWidgets(hub.probe))
            for (const ProbedCell &cell : widget.cells)
                if (!widget.name.isEmpty() && cell.text.contains(text))
                    return cell;
        return std::nullopt;
    }

    /// The texts of the row of a named item view that has a cell saying `text`, joined.
    QString rowOf(const Hub &hub, const QString &text)
    {
        for (const ProbedWidget &widget : probeWidgets(hub.probe)) {
            if (widget.name.isEmpty())
                continue;
            for (const ProbedCell &cell : widget.cells)
                if (cell.text.contains(text))
                    return rowOf(hub, widget.name, text);
        }
        return {};
    }

    /// What the item view `view` shows, for a failure's message.
    QString cellTexts(const Hub &hub, const QString &view)
    {
        const std::optional<ProbedWidget> table = widgetOf(hub, view);
        if (!table)
            return QStringLiteral("no %1; shown: %2").arg(view, names(hub));
        QStringList texts;
        for (const ProbedCell &cell : table->cells)
            texts << (cell.column == 0 ? QStringLiteral("\n") : QString()) + cell.text;
        return texts.join(QStringLiteral(" | "));
    }

    /// The texts of the row of `view` that has a cell saying `text`, joined.
    QString rowOf(const Hub &hub, const QString &view, const QString &text)
    {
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
        return getOverHttp(path + QStringLiteral("?company_id=") + _companyId + (query.isEmpty() ? QString() : QLatin1Char('&') + query),
                           _ownerToken);
    }

    /// What the seed alone gives, before the walk books anything: the return of this month
    /// (through a period and a return of its own that are deleted again), the trial balance,
    /// the balance sheet and the aged receivables of today, and the invoice of last quarter
    /// that the walk cancels.
    bool takeTheSeedsFigures()
    {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        const E2eJson period = sendOverHttp("POST", QStringLiteral("accounting/tax-periods/create"),
                                            {{"company_id", _companyId.toStdString()},
                                             {"tax_period",
                                              {{"period_type", "monthly"},
                                               {"period_year", today.year()},
                                               {"period_no", today.month()},
                                               {"date_from", first.toString(Qt::ISODate).toStdString()},
                                               {"date_to", first.addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString()}}}},
                                            _ownerToken);
        const std::string periodId = textOf(period.value("tax_period", E2eJson::object()), "id").toStdString();
        const E2eJson generated = sendOverHttp("POST", QStringLiteral("accounting/vat-returns/generate"),
                                               {{"company_id", _companyId.toStdString()}, {"tax_period_id", periodId}}, _ownerToken);
        const E2eJson vatReturn = partOf(generated, "vat_return");
        _seedReturn = partOf(vatReturn, "totals");
        const bool removed =
            !sendOverHttp("DELETE", QStringLiteral("accounting/vat-returns/delete"),
                          {{"company_id", _companyId.toStdString()}, {"vat_return_id", textOf(vatReturn, "id").toStdString()}},
                          _ownerToken)
                 .is_null()
            && !sendOverHttp("DELETE", QStringLiteral("accounting/tax-periods/delete"),
                             {{"company_id", _companyId.toStdString()}, {"tax_period_id", periodId}}, _ownerToken)
                    .is_null();
        if (!removed || centsOf(_seedReturn, "total_net") < 0 || centsOf(_seedReturn, "input_tax") < 0) {
            qWarning("no return of the seed: %s", generated.dump().c_str());
            return false;
        }
        _seedBalances = balancesOf(companyGet(QStringLiteral("accounting/reporting/trial-balance")));
        const QString asOf = QStringLiteral("as_of=") + today.toString(Qt::ISODate);
        _seedSheet = partOf(partOf(companyGet(QStringLiteral("accounting/reporting/balance-sheet"), asOf), "balance_sheet"), "totals");
        _seedAging =
            partOf(partOf(companyGet(QStringLiteral("accounting/reporting/aged-receivables"), asOf), "aged_receivables"), "totals");
        if (_seedBalances.isEmpty() || centsOf(_seedSheet, "assets") < 0 || centsOf(_seedAging, "total") < 0) {
            qWarning("no reports of the seed");
            return false;
        }
        // The newest open invoice of last quarter; where the seed has none there (its invoices
        // go back three months), the newest one before this month.
        const QDate quarter(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
        E2eJson inQuarter, beforeMonth;
        for (const E2eJson &invoice : listOf(companyGet(QStringLiteral("accounting/invoices/list")), "invoices")) {
            const QString status = textOf(invoice, "status");
            const QDate issued = QDate::fromString(textOf(invoice, "issued_date").left(10), Qt::ISODate);
            if ((status != QStringLiteral("final") && status != QStringLiteral("sent") && status != QStringLiteral("overdue"))
                || invoice.value("has_storno", false) || !issued.isValid() || issued >= first)
                continue;
            const auto newer = [&](const E2eJson &known) {
                return known.is_null() || issued > QDate::fromString(textOf(known, "issued_date").left(10), Qt::ISODate);
            };
            if (issued >= quarter.addMonths(-3) && issued < quarter && newer(inQuarter))
                inQuarter = invoice;
            if (newer(beforeMonth))
                beforeMonth = invoice;
        }
        _cancelled = inQuarter.is_null() ? beforeMonth : inQuarter;
        if (_cancelled.is_null() || centsOf(_cancelled, "total_gross") <= 0) {
            qWarning("no invoice of the seed to cancel");
            return false;
        }
        return true;
    }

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
        const QString customerId = textOf(customerNamed(name), "id");
        for (const E2eJson &invoice : listOf(companyGet(QStringLiteral("accounting/invoices/list")), "invoices"))
            if (textOf(invoice, "customer_id") == customerId && textOf(invoice, "document_type") != QStringLiteral("storno"))
                return invoice;
        return nullptr;
    }

    E2eJson invoiceNumbered(const QString &number)
    {
        return recordWhere(listOf(companyGet(QStringLiteral("accounting/invoices/list")), "invoices"), "number", number);
    }

    static constexpr const char *kAccountingId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";
    static constexpr qint64 kMatched = 42800;
    const QString kHomeCustomer = QStringLiteral("Holzwerkstatt Lindner GmbH");
    const QString kFrenchCustomer = QStringLiteral("Atelier Dubois SARL");
    const QString kSupplier = QStringLiteral("Schrauben Meier KG");
    const QString kSupplierInvoice = QStringLiteral("Holzleim Monat");
    const QString kHouseBank = QStringLiteral("Geschäftskonto Hausbank");
    const QString kTill = QStringLiteral("Barkasse Werkstatt");
    const QString kPaymentIn = QStringLiteral("Zahlung Lindner");
    const QString kTransferReference = QStringLiteral("Wechselgeld Monat");

    QProcess _server;
    QString _ownerToken;
    QString _companyId;
    qint64 _monthsNetTax = 0;
    E2eJson _seedReturn, _seedSheet, _seedAging, _cancelled;
    QMap<QString, qint64> _seedBalances;
};

QTEST_GUILESS_MAIN(TestWalkthroughMonth)
#include "tst_walkthrough_month.moc"
