/*
 * Checks how purchase documents, their lines and list rows, suppliers, payment allocations and
 * payment terms are read from JSON and written back. One table compares whole records, a second
 * compares a single written key, and both reach the record types through the shared readers()
 * table. The rows pin where the records differ: which accept alternate keys, which put in
 * defaults, and which refuse a number of the wrong kind instead of converting or dropping it.
 * Separate tests cover the supplier's display name, a document built in code, and inputs whose
 * values have the wrong JSON kind.
 */
#include "mervane_shared/models/payment_term.h"
#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/supplier.h"
#include "mervane_shared/models/supplier_payment_allocation.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_purchase_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// Built on the first call and kept for the whole run, so the reference stays valid. Both helpers
// that follow look kinds up here, which means one new entry serves the whole-record rows and the
// single-key rows alike.
const QHash<QString, palvero::test::ReadWrite> &readers()
{
    static const QHash<QString, palvero::test::ReadWrite> table{
        {QStringLiteral("document"), &readWrite<PurchaseDocument>},
        {QStringLiteral("item"), &readWrite<PurchaseDocumentItem>},
        {QStringLiteral("row"), &readWrite<PurchaseDocumentListRow>},
        {QStringLiteral("supplier"), &readWrite<Supplier>},
        {QStringLiteral("allocation"), &readWrite<SupplierPaymentAllocation>},
        {QStringLiteral("term"), &readWrite<PaymentTerm>},
    };
    return table;
}

QByteArray readWriteAs(const QString &kind, const QByteArray &input)
{
    return palvero::test::readWriteAs(readers(), kind, input);
}

// Gives the JSON text of one written key, so a text value keeps its quotes: a status of draft is
// expected as "draft" with them. The rows also expect two bare words, absent when the key is not
// written and FAIL when the read is refused.
QByteArray writtenField(const QString &kind, const QByteArray &input, const char *key)
{
    return palvero::test::writtenField(readers(), kind, input, key);
}

// moc reads raw strings as plain ones: quotes inside JSON texts are written \u0022 and braces
// inside texts kept balanced.
constexpr const char *kFullDocument = R"({"id":"p1","id_companies":"c1","doc_type":" supplier_invoice ","status":" final ","locked":true,"supplier_id":"s1","currency":" EUR ","language":"de-DE","payment_terms_days":"30","issued_date":"2024-03-01","due_date":"2024-03-31T12:00:00Z","service_from":"2024-02-01","service_to":"2024-02-29","title":"T","subject":"S","header_text":"H","footer_text":"F","external_note":"E","internal_note":"I","doc_year":2024,"doc_series":"ER","doc_no":7,"doc_no_text":"ER-2024-7","total_net":100,"total_tax":"19","total_gross":119.0,"tax_breakdown":"{\u002219\u0022:{\u0022net\u0022:100}}","items":[{"id":"i1","position":2,"name":" Paper ","description":"A4","quantity":"5","unit":"pc","unit_price_net":20,"discount_percent":0,"vat_rate":"7","line_net":100,"line_tax":7,"line_gross":107,"product_id":"pr1","expense_account":"4930","cost_center":"cc","cost_unit":"cu"},3,{}]})";

} // namespace

class TestPurchaseRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readThenWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // The alternate keys id_companies, doc_year, doc_series, doc_no and doc_no_text come back
        // as company_id, year, series, no and number. Numbers given as text are converted, "19" to
        // 19.0, and the breakdown text is decoded into an object. Of the three items the stray 3
        // is skipped, while the empty object becomes a line with defaults: position 1, quantity
        // 1.0 and a VAT rate of 19.0.
        QTest::newRow("document with alternates, text breakdown and a stray line")
            << QStringLiteral("document") << QByteArray(kFullDocument)
            << QByteArray(R"({"id":"p1","company_id":"c1","doc_type":"supplier_invoice","status":"final","locked":true,"supplier_id":"s1","currency":"EUR","language":"de-DE","payment_terms_days":30,"issued_date":"2024-03-01T00:00:00.000","due_date":"2024-03-31T12:00:00.000Z","service_from":"2024-02-01T00:00:00.000","service_to":"2024-02-29T00:00:00.000","title":"T","subject":"S","header_text":"H","footer_text":"F","external_note":"E","internal_note":"I","year":2024,"series":"ER","no":7,"number":"ER-2024-7","total_net":100.0,"total_tax":19.0,"total_gross":119.0,"tax_breakdown":{"19":{"net":100}},"items":[{"id":"i1","position":2,"name":"Paper","description":"A4","quantity":5.0,"unit":"pc","unit_price_net":20.0,"discount_percent":0.0,"vat_rate":7.0,"line_net":100.0,"line_tax":7.0,"line_gross":107.0,"product_id":"pr1","expense_account":"4930","cost_center":"cc","cost_unit":"cu"},{"position":1,"name":"","quantity":1.0,"unit_price_net":0.0,"discount_percent":0.0,"vat_rate":19.0,"line_net":0.0,"line_tax":0.0,"line_gross":0.0}]})");
        // Fields with a default are written even when the input has none of them, whereas ids,
        // dates and texts such as the title are left out.
        QTest::newRow("empty document")
            << QStringLiteral("document") << QByteArray("{}")
            << QByteArray(R"({"doc_type":"","status":"draft","locked":false,"total_net":0.0,"total_tax":0.0,"total_gross":0.0,"tax_breakdown":{},"items":[]})");
        // The list row carries the issue date as plain text, so 01.03.2024 survives here although
        // a document drops a date in that form. The text "true" does not count as locked; that
        // takes a JSON true.
        QTest::newRow("list row keeps the issue date text")
            << QStringLiteral("row")
            << QByteArray(R"({"id":"p1","doc_type":"purchase_order","status":"final","locked":"true","doc_no_text":"PO-1","issued_date":"01.03.2024","currency":"  ","total_gross":"119.5","supplier_id":"s1","supplier_name":"Acme"})")
            << QByteArray(R"({"id":"p1","doc_type":"purchase_order","status":"final","locked":false,"number":"PO-1","issued_date":"01.03.2024","currency":"","total_gross":119.5,"supplier_id":"s1","supplier_name":"Acme"})");
        // Unlike the document, the list row has no draft fallback: a missing status is written as
        // an empty text, and so is a missing id.
        QTest::newRow("empty list row")
            << QStringLiteral("row") << QByteArray("{}")
            << QByteArray(R"({"id":"","doc_type":"","status":"","locked":false,"total_gross":0.0})");
        // The supplier number is cut to a whole number, 12.9 to 12, not rounded. An active value
        // of the wrong kind reads as false.
        QTest::newRow("supplier")
            << QStringLiteral("supplier")
            << QByteArray(R"({"id":"s1","company_id":"c1","supplier_no":12.9,"company_name":"Acme","first_name":"Ann","last_name":"Lee","vat_id":"DE1","tax_number":"T","phone":"1","email":"a@b","note":"n","payment_terms_days":30,"active":"true"})")
            << QByteArray(R"({"id":"s1","company_id":"c1","supplier_no":12,"company_name":"Acme","first_name":"Ann","last_name":"Lee","vat_id":"DE1","tax_number":"T","phone":"1","email":"a@b","note":"n","payment_terms_days":30,"active":false})");
        QTest::newRow("supplier has no alternate company key")
            << QStringLiteral("supplier") << QByteArray(R"({"id_companies":"c1","supplier_no":null})")
            << QByteArray("{}");
        // The supplier's numbers are strict: a text or a flag refuses the whole record, while the
        // document and the payment term convert "30" to 30.
        QTest::newRow("supplier number as text fails")
            << QStringLiteral("supplier") << QByteArray(R"({"supplier_no":"12"})") << QByteArray("FAIL");
        QTest::newRow("supplier terms as flag fails")
            << QStringLiteral("supplier") << QByteArray(R"({"payment_terms_days":true})") << QByteArray("FAIL");
        QTest::newRow("allocation")
            << QStringLiteral("allocation")
            << QByteArray(R"({"id":7,"payment_id":"p","purchase_document_id":"d","amount":50})")
            << QByteArray(R"({"id":"7","payment_id":"p","purchase_document_id":"d","amount":50.0})");
        // The two references are written even when empty, but a missing id leaves its key out.
        QTest::newRow("allocation without amount")
            << QStringLiteral("allocation") << QByteArray("{}")
            << QByteArray(R"({"payment_id":"","purchase_document_id":"","amount":0.0})");
        QTest::newRow("allocation amount as text fails")
            << QStringLiteral("allocation") << QByteArray(R"({"amount":"5"})") << QByteArray("FAIL");
        QTest::newRow("payment term")
            << QStringLiteral("term")
            << QByteArray(R"({"id":"t1","id_companies":"c1","name":" 30 days ","days_net":"30","discount_percent":"2","discount_days":10,"text_template":"Pay","is_default":true,"active":"true","created_at":"2024-03-01T08:30:00Z"})")
            << QByteArray(R"({"id":"t1","company_id":"c1","name":"30 days","days_net":30,"discount_percent":2.0,"discount_days":10,"text_template":"Pay","is_default":true,"active":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        // A missing active flag means true, yet the text "true" in the row before gives false.
        // Absent and wrong kind therefore need separate handling, and merging them would change
        // one of the two results.
        QTest::newRow("empty payment term")
            << QStringLiteral("term") << QByteArray("{}")
            << QByteArray(R"({"name":"","days_net":14,"is_default":false,"active":true})");
    }
    void readThenWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWriteAs(kind, input), expected);
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        // Each row looks at one key only, so a rule can be pinned without repeating the whole
        // written record.
        const auto row = [](const char *name, const char *kind, const char *input, const char *key,
                            const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(input) << QByteArray(key)
                                << QByteArray(expected);
        };
        row("document blank status", "document", R"({"status":"  "})", "status", R"("draft")");
        row("document no from doc_no", "document", R"({"doc_no":7})", "no", "7");
        // A null no counts as missing, so doc_no steps in and gives 7. When both hold a number, as
        // in the next row, no wins with 5.
        row("document no null falls back", "document", R"({"no":null,"doc_no":7})", "no", "7");
        row("document no wins over doc_no", "document", R"({"no":5,"doc_no":7})", "no", "5");
        // A breakdown text is used only if it decodes to an object. Broken JSON and a list both
        // end as an empty object, and the read still succeeds.
        row("document breakdown text no JSON", "document", R"({"tax_breakdown":"{oops}"})",
            "tax_breakdown", "{}");
        row("document breakdown text of a list", "document", R"({"tax_breakdown":"[1]"})",
            "tax_breakdown", "{}");
        row("document items not a list", "document", R"({"items":{"id":"x"}})", "items", "[]");
        // Blanks are trimmed to an empty text that is still written, while a currency that arrives
        // empty is left out. The order of trimming and testing for empty therefore matters.
        row("document currency of blanks", "document", R"({"currency":"  "})", "currency", R"("")");
        row("document empty currency", "document", R"({"currency":""})", "currency", "absent");
        row("document empty title", "document", R"({"title":""})", "title", "absent");
        row("document unreadable due date", "document", R"({"due_date":"31.03.2024"})", "due_date",
            "absent");
        row("document locked text", "document", R"({"locked":"true"})", "locked", "false");
        row("item vat rate text", "item", R"({"vat_rate":"7"})", "vat_rate", "7.0");
        row("item position decimal truncated", "item", R"({"position":3.7})", "position", "3");
        row("row status absent", "row", "{}", "status", R"("")");
        // The list row passes its status through with its blanks, whereas the full document trims
        // " final " to final.
        row("row status not trimmed", "row", R"({"status":" final "})", "status", R"(" final ")");
        row("row empty number falls to nothing", "row", R"({"number":""})", "number", "absent");
        // Truncation goes toward zero, so -3.9 becomes -3; rounding down would give -4.
        row("supplier number negative decimal", "supplier", R"({"supplier_no":-3.9})", "supplier_no", "-3");
        // 1e30 is far above the largest signed 64-bit value, about 9.2e18. It is a number, so the
        // read does not fail, but the field is dropped rather than filled with an overflowed
        // value.
        row("supplier number beyond 64 bits", "supplier", R"({"supplier_no":1e30})", "supplier_no", "absent");
        row("supplier active true", "supplier", R"({"active":true})", "active", "true");
        // A null active leaves the supplier's key out, while a payment term without the flag
        // writes true.
        row("supplier active null", "supplier", R"({"active":null})", "active", "absent");
        row("allocation decimal amount", "allocation", R"({"amount":12.25})", "amount", "12.25");
        row("allocation amount list fails", "allocation", R"({"amount":[5]})", "amount", "FAIL");
        row("term days net absent", "term", R"({"days_net":null})", "days_net", "14");
        // Text that is no number falls back to the same 14 days as a missing value. The discount
        // has no such default, so a blank one is left out.
        row("term days net unreadable", "term", R"({"days_net":"soon"})", "days_net", "14");
        row("term discount blank", "term", R"({"discount_percent":" "})", "discount_percent", "absent");
        row("term active absent", "term", "{}", "active", "true");
        row("term active false", "term", R"({"active":false})", "active", "false");
    }
    void fieldRules()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(writtenField(kind, input, key.constData()), expected);
    }

    // The company name wins when anything is left after trimming. Otherwise the trimmed first and
    // last names are joined by one space, without a stray space when one is missing, and
    // (Supplier) is the last resort.
    void supplierDisplayName_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("company name trimmed")
            << QByteArray(R"({"company_name":" Acme ","first_name":"Ann"})") << QStringLiteral("Acme");
        QTest::newRow("blank company, padded first name, no last name")
            << QByteArray(R"({"company_name":"  ","first_name":" Ann "})") << QStringLiteral("Ann");
        QTest::newRow("first and last name")
            << QByteArray(R"({"first_name":"Ann","last_name":" Lee"})") << QStringLiteral("Ann Lee");
        QTest::newRow("last name alone") << QByteArray(R"({"last_name":"Lee"})") << QStringLiteral("Lee");
        QTest::newRow("nothing usable")
            << QByteArray(R"({"company_name":"","first_name":" ","last_name":null})")
            << QStringLiteral("(Supplier)");
    }
    void supplierDisplayName()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        // The result is used without a check, so the read has to succeed. These inputs hold only
        // name keys and none of the strict numbers that could refuse it.
        QCOMPARE(Supplier::fromJson(Json::parse(input.toStdString()))->displayName(), expected);
    }

    // The document is filled in by hand, so no reader has tidied it. The writer itself must turn a
    // blank status into draft and a JSON null breakdown into an empty object.
    void builtDocumentWritesDraftForBlankStatus()
    {
        PurchaseDocument doc;
        doc.docType = QStringLiteral("expense");
        doc.status = QStringLiteral("  ");
        doc.taxBreakdown = nullptr;
        const Json out = doc.toJson();
        QCOMPARE(out["status"], Json("draft"));
        QCOMPARE(out["tax_breakdown"].dump(), std::string("{}"));
    }

    void wrongKindsNeverThrow()
    {
        Json document = Json::parse(kFullDocument);
        QCOMPARE(sweepWrongKinds<PurchaseDocument>(document), QString());
        // The first line of the full document serves as the item fixture, so a key added to a line
        // belongs in kFullDocument too.
        QCOMPARE(sweepWrongKinds<PurchaseDocumentItem>(document["items"][0]), QString());
        QCOMPARE(sweepWrongKinds<PurchaseDocumentListRow>(Json::parse(R"({"id":"p","doc_type":"d","status":"s","locked":true,"number":"n","doc_no_text":"n","issued_date":"i","currency":"c","total_gross":1,"supplier_id":"s","supplier_name":"n"})")), QString());
        QCOMPARE(sweepWrongKinds<Supplier>(Json::parse(R"({"id":"s","company_id":"c","supplier_no":1,"company_name":"n","first_name":"f","last_name":"l","vat_id":"v","tax_number":"t","phone":"p","email":"e","note":"n","payment_terms_days":1,"active":true})")), QString());
        QCOMPARE(sweepWrongKinds<SupplierPaymentAllocation>(Json::parse(R"({"id":"a","payment_id":"p","purchase_document_id":"d","amount":1})")), QString());
        QCOMPARE(sweepWrongKinds<PaymentTerm>(Json::parse(R"({"id":"t","company_id":"c","id_companies":"c","name":"n","days_net":1,"discount_percent":1,"discount_days":1,"text_template":"t","is_default":true,"active":true,"created_at":"2024-03-01"})")), QString());
        // Only the strict numbers of the supplier and the allocation may fail a read.
        for (const Json &value : palvero::test::wrongKinds()) {
            // The document has neither of these keys, so the assignments add them. A wrong
            // days_net reaches the payment term this way, and supplier_no shows that these four
            // kinds do not trip over the supplier's strict number.
            Json input = document;
            input["supplier_no"] = value;
            input["days_net"] = value;
            const QByteArray text = QByteArray::fromStdString(input.dump());
            // The same text is read as four different records, each taking the keys it knows. The
            // supplier and the allocation are left out because a wrong kind in their numbers is
            // meant to refuse the read.
            for (const char *kind : {"document", "item", "row", "term"})
                QVERIFY2(readWriteAs(QString::fromLatin1(kind), text) != "FAIL", kind);
        }
    }
};

} // namespace tst_purchase_records

// The macro defines main, so this file builds into a test program of its own, apart from the
// payment records.
QTEST_MAIN(tst_purchase_records::TestPurchaseRecords)
#include "tst_purchase_records.moc"
