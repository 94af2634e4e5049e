/*
 * Checks the German and English texts at three levels. The table kRows lists a lookup function by
 * name, a key and both expected texts; textNamed() turns the name into a member pointer, which is
 * then called on the German and the English object. Further data rows cover keys without a text
 * and the way from a locale setting to one of the two languages. The last test goes through the
 * engine context, where saving a setting must switch the texts and signal a change only if the
 * language shown really differs.
 */
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tests/support/test_app_folder.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

#include <stdexcept>

using namespace palvero;

namespace {

using Text = QString (AppLocalizations::*)(const QString &) const;

// Lets a data row name the function to test, since the row holds text and the call needs a member
// pointer. A name not listed here ends up at accountingItemTitle, so a further lookup function
// needs its own branch before rows can use it.
Text textNamed(const QByteArray &name)
{
    if (name == "statusValue")
        return &AppLocalizations::statusValue;
    if (name == "accountingDocumentEditorTitle")
        return &AppLocalizations::accountingDocumentEditorTitle;
    if (name == "accountingNewDocument")
        return &AppLocalizations::accountingNewDocument;
    if (name == "accountingSectionTitle")
        return &AppLocalizations::accountingSectionTitle;
    return &AppLocalizations::accountingItemTitle;
}

// Holds pointers to string literals and nothing else, which is what allows the whole table to be
// constexpr. Conversion to Qt strings waits until the rows are added.
struct Row {
    // Name of the lookup function as textNamed() knows it. It is a narrow string because it also
    // goes into the row's printf-style name.
    const char *text;
    // The key and both texts are UTF-16, the form QString::fromUtf16 takes, so umlauts as in
    // "Überfällig" need no further decoding.
    const char16_t *key;
    const char16_t *german;
    const char16_t *english;
};

// Every row of the tables, as the screens must show them.
constexpr Row kRows[] = {
    {"statusValue", u"open", u"Offen", u"Open"},
    {"statusValue", u"closed", u"Geschlossen", u"Closed"},
    {"statusValue", u"submitted", u"Eingereicht", u"Submitted"},
    {"statusValue", u"draft", u"Entwurf", u"Draft"},
    {"statusValue", u"final", u"Final", u"Final"},
    {"statusValue", u"sent", u"Gesendet", u"Sent"},
    {"statusValue", u"paid", u"Bezahlt", u"Paid"},
    {"statusValue", u"overdue", u"Überfällig", u"Overdue"},
    {"statusValue", u"canceled", u"Storniert", u"Canceled"},
    {"accountingDocumentEditorTitle", u"offer", u"Angebot bearbeiten", u"Offer editor"},
    {"accountingDocumentEditorTitle", u"estimate", u"Kostenvoranschlag bearbeiten", u"Estimate editor"},
    {"accountingDocumentEditorTitle", u"sales_order", u"Auftrag bearbeiten", u"Sales order editor"},
    {"accountingDocumentEditorTitle", u"delivery_note", u"Lieferschein bearbeiten", u"Delivery note editor"},
    {"accountingDocumentEditorTitle", u"credit_note", u"Gutschrift bearbeiten", u"Credit note editor"},
    {"accountingDocumentEditorTitle", u"proforma_invoice", u"Proforma-Rechnung bearbeiten", u"Proforma invoice editor"},
    {"accountingNewDocument", u"offer", u"Neues Angebot", u"New offer"},
    {"accountingNewDocument", u"estimate", u"Neuer Kostenvoranschlag", u"New estimate"},
    {"accountingNewDocument", u"sales_order", u"Neuer Auftrag", u"New sales order"},
    {"accountingNewDocument", u"delivery_note", u"Neuer Lieferschein", u"New delivery note"},
    {"accountingNewDocument", u"credit_note", u"Neue Gutschrift", u"New credit note"},
    {"accountingNewDocument", u"proforma_invoice", u"Neue Proforma-Rechnung", u"New proforma invoice"},
    {"accountingSectionTitle", u"sales", u"Verkauf", u"Sales"},
    {"accountingSectionTitle", u"purchases", u"Einkauf", u"Purchases"},
    {"accountingSectionTitle", u"bankingCash", u"Bank & Kasse", u"Banking & Cash"},
    {"accountingSectionTitle", u"vatTaxes", u"USt / Steuern", u"VAT / Taxes"},
    {"accountingSectionTitle", u"reporting", u"Berichte", u"Reporting"},
    {"accountingSectionTitle", u"ledgerJournal", u"Hauptbuch & Journal", u"Ledger & Journal"},
    {"accountingSectionTitle", u"settings", u"Einstellungen", u"Settings"},
    {"accountingItemTitle", u"dashboard", u"Dashboard", u"Dashboard"},
    {"accountingItemTitle", u"quotationsOffers", u"Angebote", u"Quotations / Offers"},
    {"accountingItemTitle", u"estimates", u"Kostenvoranschläge", u"Estimates"},
    {"accountingItemTitle", u"orders", u"Aufträge", u"Orders"},
    {"accountingItemTitle", u"deliveryNotes", u"Lieferscheine", u"Delivery Notes"},
    {"accountingItemTitle", u"invoices", u"Rechnungen", u"Invoices"},
    {"accountingItemTitle", u"creditNotes", u"Gutschriften", u"Credit Notes"},
    {"accountingItemTitle", u"stornos", u"Stornos", u"Stornos"},
    {"accountingItemTitle", u"recurringInvoices", u"Wiederkehrende Rechnungen", u"Recurring Invoices"},
    {"accountingItemTitle", u"proformaInvoices", u"Proforma-Rechnungen", u"Proforma Invoices"},
    {"accountingItemTitle", u"customers", u"Kunden", u"Customers"},
    {"accountingItemTitle", u"priceLists", u"Preislisten", u"Price Lists"},
    {"accountingItemTitle", u"productsServices", u"Produkte / Dienstleistungen", u"Products / Services"},
    {"accountingItemTitle", u"purchaseRequests", u"Bestellanfragen", u"Purchase Requests"},
    {"accountingItemTitle", u"supplierQuotes", u"Lieferantenangebote", u"Supplier Quotes"},
    {"accountingItemTitle", u"purchaseOrders", u"Bestellungen", u"Purchase Orders"},
    {"accountingItemTitle", u"goodsReceipts", u"Wareneingänge", u"Goods Receipts"},
    {"accountingItemTitle", u"supplierInvoices", u"Lieferantenrechnungen", u"Supplier Invoices"},
    {"accountingItemTitle", u"supplierCreditNotes", u"Lieferantengutschriften", u"Supplier Credit Notes"},
    {"accountingItemTitle", u"suppliers", u"Lieferanten", u"Suppliers"},
    {"accountingItemTitle", u"expenses", u"Ausgaben", u"Expenses"},
    {"accountingItemTitle", u"bankAccounts", u"Bankkonten", u"Bank Accounts"},
    {"accountingItemTitle", u"cashAccounts", u"Kassen", u"Cash Accounts"},
    {"accountingItemTitle", u"paymentsIn", u"Zahlungseingänge", u"Payments In"},
    {"accountingItemTitle", u"paymentsOut", u"Zahlungsausgänge", u"Payments Out"},
    {"accountingItemTitle", u"transfers", u"Umbuchungen", u"Transfers"},
    {"accountingItemTitle", u"bankTransactions", u"Banktransaktionen", u"Bank Transactions"},
    {"accountingItemTitle", u"bankReconciliation", u"Bankabgleich", u"Bank Reconciliation"},
    {"accountingItemTitle", u"sepaPaymentsBatches", u"SEPA / Zahlungsbatches", u"SEPA / Payment Batches"},
    {"accountingItemTitle", u"taxRates", u"Steuersätze", u"Tax Rates"},
    {"accountingItemTitle", u"taxCodes", u"Steuercodes", u"Tax Codes"},
    {"accountingItemTitle", u"taxPeriods", u"Steuerperioden", u"Tax Periods"},
    {"accountingItemTitle", u"vatReturns", u"USt-Voranmeldungen", u"VAT Returns"},
    {"accountingItemTitle", u"mossOss", u"MOSS / OSS", u"MOSS / OSS"},
    {"accountingItemTitle", u"profitLoss", u"GuV", u"Profit & Loss"},
    {"accountingItemTitle", u"balanceSheet", u"Bilanz", u"Balance Sheet"},
    {"accountingItemTitle", u"trialBalance", u"Summen- und Saldenliste", u"Trial Balance"},
    {"accountingItemTitle", u"generalLedger", u"Hauptbuch", u"General Ledger"},
    {"accountingItemTitle", u"agedReceivables", u"Offene Posten (Debitoren)", u"Aged Receivables"},
    {"accountingItemTitle", u"agedPayables", u"Offene Posten (Kreditoren)", u"Aged Payables"},
    {"accountingItemTitle", u"salesByProduct", u"Umsatz nach Produkt", u"Sales by Product"},
    {"accountingItemTitle", u"purchasesBySupplier", u"Einkäufe nach Lieferant", u"Purchases by Supplier"},
    {"accountingItemTitle", u"cashFlow", u"Cashflow", u"Cash Flow"},
    {"accountingItemTitle", u"ecSalesList", u"Zusammenfassende Meldung", u"EC Sales List"},
    {"accountingItemTitle", u"intrastat", u"Intrastat", u"Intrastat"},
    {"accountingItemTitle", u"chartOfAccounts", u"Kontenplan", u"Chart of Accounts"},
    {"accountingItemTitle", u"journals", u"Journale", u"Journals"},
    {"accountingItemTitle", u"journalEntries", u"Buchungen", u"Journal Entries"},
    {"accountingItemTitle", u"journalLines", u"Buchungszeilen", u"Journal Lines"},
    {"accountingItemTitle", u"openingBalances", u"Eröffnungsbestände", u"Opening Balances"},
    {"accountingItemTitle", u"fixedAssets", u"Anlagevermögen", u"Fixed Assets"},
    {"accountingItemTitle", u"depreciationSchedules", u"Abschreibungspläne", u"Depreciation Schedules"},
    {"accountingItemTitle", u"documentTemplates", u"Dokumentvorlagen", u"Document Templates"},
    {"accountingItemTitle", u"numberRanges", u"Nummernkreise", u"Number Ranges"},
    {"accountingItemTitle", u"paymentTerms", u"Zahlungsbedingungen", u"Payment Terms"},
    {"accountingItemTitle", u"paymentMethods", u"Zahlungsarten", u"Payment Methods"},
    {"accountingItemTitle", u"currencies", u"Währungen", u"Currencies"},
    {"accountingItemTitle", u"units", u"Einheiten", u"Units"},
    {"accountingItemTitle", u"warehouseStock", u"Lager / Bestand", u"Warehouse / Stock"},
    {"accountingItemTitle", u"costCenters", u"Kostenstellen", u"Cost Centers"},
    {"accountingItemTitle", u"permissions", u"Berechtigungen", u"Permissions"},
};

// Goes straight to the lookup, without resolveAppLocale(), so a missing German table would raise
// an error here and not be covered up by a fallback.
const AppLocalizations &german()
{
    return lookupAppLocalizations(QLocale(QStringLiteral("de")));
}

const AppLocalizations &english()
{
    return lookupAppLocalizations(QLocale(QStringLiteral("en")));
}

} // namespace

class TestAppLocalizations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Adds one test row per table entry, so a wrong text is reported under its own name and the
    // other entries are still checked.
    void everyKeyResolvesInBothLanguages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        for (const Row &row : kRows) {
            // No length is passed, so the conversion reads up to the literal's terminating zero.
            const QString key = QString::fromUtf16(row.key);
            // Builds names such as "statusValue(open)". The function name is part of it because a
            // key like "offer" occurs under more than one function. The %s needs a narrow string,
            // hence qPrintable.
            QTest::addRow("%s(%s)", row.text, qPrintable(key))
                << QByteArray(row.text) << key << QString::fromUtf16(row.german) << QString::fromUtf16(row.english);
        }
    }

    void everyKeyResolvesInBothLanguages()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, german);
        QFETCH(QString, english);
        // The leading :: is needed because QFETCH has declared a local variable named german that
        // hides the function. The inner brackets are needed too, as a call binds tighter than the
        // .* operator. For statusValue and "open" this line expects "Offen" and the next one
        // "Open".
        QCOMPARE((::german().*textNamed(text))(key), german);
        QCOMPARE((::english().*textNamed(text))(key), english);
    }

    // There are two kinds of fallback. Status, section and item titles give the key back
    // unchanged, while the editor and new-document titles give a general wording in the language
    // asked for.
    void unmatchedKeysGiveTheFallback_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        // The key is "paid" in lower case. "Paid" finds nothing and comes back as it is, in German
        // too, where a match would give "Bezahlt". The plain literals fit the QString columns
        // because Qt Test stores a const char * as a QString; the QByteArray column needs its type
        // spelled out.
        QTest::newRow("status, case matters") << QByteArray("statusValue") << "Paid" << "Paid" << "Paid";
        // Keys are not trimmed: the leading space prevents the match and is still there in the
        // result.
        QTest::newRow("status, padded") << QByteArray("statusValue") << " paid" << " paid" << " paid";
        // "invoice" has no editor title of its own in the table above, so the general one is
        // expected.
        QTest::newRow("editor of an invoice") << QByteArray("accountingDocumentEditorTitle") << "invoice"
                                              << "Dokument bearbeiten" << "Document editor";
        // An empty type is treated like an unknown one and does not give an empty title.
        QTest::newRow("editor, empty type") << QByteArray("accountingDocumentEditorTitle") << ""
                                            << "Dokument bearbeiten" << "Document editor";
        // The key is "Offer" with a capital letter. In lower case it would give "Neues Angebot",
        // so this row shows that case counts for document types as well.
        QTest::newRow("new invoice") << QByteArray("accountingNewDocument") << "Offer" << "Neues Dokument"
                                     << "New document";
        // The table has "bankingCash"; the beginning of a key is not enough for a match.
        QTest::newRow("section") << QByteArray("accountingSectionTitle") << "banking" << "banking" << "banking";
        QTest::newRow("item") << QByteArray("accountingItemTitle") << "payroll" << "payroll" << "payroll";
    }

    // Uses the same calls as the test of the full table; only the expectation differs, as these
    // keys must miss.
    void unmatchedKeysGiveTheFallback()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, german);
        QFETCH(QString, english);
        QCOMPARE((::german().*textNamed(text))(key), german);
        QCOMPARE((::english().*textNamed(text))(key), english);
    }

    // The second column is the language that must be shown for the setting. German is the default:
    // whatever is neither English nor German ends there.
    void localeResolution_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("de") << "de" << "de";
        // Only the language part decides, so Austrian German gets the German texts.
        QTest::newRow("country ignored") << "de_AT" << "de";
        QTest::newRow("en_US") << "en_US" << "en";
        // QLocale turns an empty string into the C locale, which is neither of the two languages
        // and so leads to the default.
        QTest::newRow("empty") << "" << "de";
        QTest::newRow("foreign") << "fr" << "de";
        // An unknown language code also becomes the C locale in QLocale, so it ends like the empty
        // setting.
        QTest::newRow("garbage") << "zz-nonsense" << "de";
    }

    void localeResolution()
    {
        QFETCH(QString, setting);
        QFETCH(QString, language);
        // Resolving has to come before the lookup, because the lookup raises an error for a
        // language it does not have.
        const QLocale resolved = resolveAppLocale(QLocale(setting));
        QCOMPARE(lookupAppLocalizations(resolved).localeName(), language);
        // The setting begins with the resolved language exactly when no fallback was needed.
        // "de_AT" begins with "de" and counts as supported; "fr" was resolved to "de", does not
        // begin with it and counts as unsupported, and so does the empty setting.
        QCOMPARE(AppLocalizationsDelegate().isSupported(QLocale(setting)), setting.startsWith(language));
    }

    // The lookup itself has no default language. A caller that skips resolveAppLocale() gets an
    // exception and not German texts.
    void lookupOfAnUnsupportedLanguageRaisesNamingIt()
    {
        try {
            lookupAppLocalizations(QLocale(QStringLiteral("fr_FR")));
            QFAIL("no error raised");
        } catch (const std::invalid_argument &error) {
            // The message must contain the full locale name, country included. On failure the test
            // prints the message it got.
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"fr_FR"), error.what());
        }
    }

    // The setting reaches the screens through the engine context; a switch to a code that
    // resolves to the language already shown does not make them re-sync.
    void engineFollowsTheLanguageSetting()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        // A new context starts in English, although an empty setting that is saved later resolves
        // to German.
        QCOMPARE(context.localizations().localeName(), QStringLiteral("en"));
        // The spy has to exist before the first save, as it counts only signals sent after its
        // creation.
        QSignalSpy changed(&context.localizationScope(), &ChangeNotifier::changed);

        QCoro::waitFor(context.settings().saveLocale(QStringLiteral("de")));
        // From English to German is a real change, so one signal is due, and the context must
        // already give out the German texts.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(context.localizations().statusValue(QStringLiteral("paid")), QStringLiteral("Bezahlt"));

        QCoro::waitFor(context.settings().saveLocale(QStringLiteral("fr")));
        QCoro::waitFor(context.settings().saveLocale(QString()));
        // "fr" and the empty setting both resolve to German, which is already shown. Two more
        // saves therefore leave the count at 1.
        QCOMPARE(changed.size(), 1);
        // The scope reports the resolved language, not the French that was asked for in between.
        QCOMPARE(context.localizationScope().locale().language(), QLocale::German);

        QCoro::waitFor(context.settings().saveLocale(QStringLiteral("en")));
        // Back to English is the second real change. Four saves have given two signals in all.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(context.localizations().statusValue(QStringLiteral("paid")), QStringLiteral("Paid"));
    }
};

// Supplies main() with the application object and runs the private slots, taking the rows from the
// matching _data slot where there is one.
QTEST_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
