/*
 * Checks the documents derived from an existing invoice: the storno that cancels it with negated
 * amounts, and the duplicate that starts over as a draft. Both are built in memory from one shared
 * sample invoice, whose number, positions and links are chosen so that copying a field blindly
 * would show. The negation of the tax breakdown, a free-form JSON tree, is tested first by itself
 * and then as part of the storno. No backend or event loop is involved.
 */
#include "viewmodels/accounting/invoices/invoice_storno.h"

#include <QtTest/QTest>

using namespace palvero;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

InvoiceItem line(qint64 position, double quantity, double price, double net)
{
    InvoiceItem item;
    item.id = QStringLiteral("line-%1").arg(position);
    item.position = position;
    item.name = QStringLiteral("Wartung %1").arg(position);
    item.quantity = quantity;
    item.unit = QStringLiteral("h");
    item.unitPriceNet = price;
    item.discountPercent = 10;
    item.vatRate = 19;
    item.lineNet = net;
    item.lineTax = net * 0.19;
    item.lineGross = net * 1.19;
    item.projectId = QStringLiteral("p-1");
    return item;
}

Invoice finalInvoice()
{
    Invoice invoice;
    invoice.id = QStringLiteral("inv-1");
    invoice.companyId = QStringLiteral("c1");
    invoice.customerId = QStringLiteral("cu-1");
    invoice.buyerName = QStringLiteral("Bäckerei Schulze GmbH");
    invoice.number = QStringLiteral("  RE-2026-000017 ");
    invoice.series = QStringLiteral("RE");
    invoice.year = 2026;
    invoice.no = 17;
    invoice.status = mervane_shared::AccountingDocumentStatus::sent;
    invoice.locked = true;
    invoice.stornoDocumentId = QStringLiteral("old");
    invoice.paymentTermsDays = 30;
    invoice.issuedDate = QDate(2026, 1, 10);
    invoice.dueDate = QDate(2026, 2, 9);
    invoice.serviceFrom = QDate(2026, 1, 1);
    invoice.paymentAccountId = QStringLiteral("acc-1");
    invoice.headerText = QStringLiteral("Kopf");
    invoice.internalNote = QStringLiteral("intern");
    invoice.totalNet = 100;
    invoice.totalTax = 19;
    invoice.totalGross = 119;
    invoice.taxBreakdown = parsed(R"({"19": {"net": 100.0, "tax": 19.0, "label": "USt 19 %"}, "count": 2})");
    // Positions with a gap, starting at 0.
    invoice.items = {line(0, 2, 40, 72), line(5, 1, 28, 28)};
    return invoice;
}

} // namespace

class TestInvoiceStorno final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void negatesTheBreakdown_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nested entry beside a count")
            << R"({"19": {"net": 100.0, "tax": 19.0, "label": "USt"}, "count": 2})"
            << R"({"19":{"net":-100.0,"tax":-19.0,"label":"USt"},"count":-2})";
        QTest::newRow("deeper maps, other values copied")
            << R"({"a": {"b": {"c": 1.5}}, "l": [1, 2], "t": true, "n": null, "s": "x"})"
            << R"({"a":{"b":{"c":-1.5}},"l":[1,2],"t":true,"n":null,"s":"x"})";
        QTest::newRow("zero stays zero") << R"({"z": 0.0, "i": 0})" << R"({"z":0.0,"i":0})";
        QTest::newRow("already negative") << R"({"x": -3, "y": -2.25})" << R"({"x":3,"y":2.25})";
        QTest::newRow("keys keep their order") << R"({"z": 1, "a": 2, "m": 3})" << R"({"z":-1,"a":-2,"m":-3})";
    }
    void negatesTheBreakdown()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Json negated = negateTaxBreakdown(Json::parse(input.toStdString()));
        QCOMPARE(QString::fromStdString(negated.dump()), expected);
    }

    // An unsigned count becomes a negative signed integer, never a wrapped unsigned one.
    void unsignedCountsTurnNegative()
    {
        Json breakdown = Json::object();
        breakdown["count"] = std::uint64_t(2);
        breakdown["big"] = std::uint64_t(9'223'372'036'854'775'808ULL);
        const Json negated = negateTaxBreakdown(breakdown);
        QVERIFY(negated["count"].is_number_integer() && !negated["count"].is_number_unsigned());
        QCOMPARE(negated["count"].get<std::int64_t>(), std::int64_t(-2));
        QCOMPARE(negated["big"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    }

    void stornoCancelsTheInvoice()
    {
        const Invoice invoice = finalInvoice();
        const auto storno = buildStornoDocumentFromInvoice(invoice, QDate(2026, 3, 1), true);
        QCOMPARE(storno.docType, QStringLiteral("storno"));
        QCOMPARE(storno.status, QStringLiteral("draft"));
        QVERIFY(!storno.id && !storno.companyId && !storno.number && !storno.series && !storno.year && !storno.no);
        QCOMPARE(storno.relatedDocumentId, invoice.id);
        QCOMPARE(storno.customerId, invoice.customerId);
        QCOMPARE(storno.paymentTermsDays, std::optional<qint64>(0));
        QCOMPARE(storno.issuedDate, std::optional(QDate(2026, 3, 1)));
        QCOMPARE(storno.dueDate, std::optional(QDate(2026, 3, 1)));
        QCOMPARE(storno.serviceFrom, invoice.serviceFrom);
        QCOMPARE(storno.title, std::optional<QString>(QStringLiteral("Storno")));
        QCOMPARE(storno.subject, std::optional<QString>(QStringLiteral("Storno zu Rechnung RE-2026-000017")));
        QCOMPARE(storno.externalNote, storno.subject);
        QCOMPARE(storno.internalNote, invoice.internalNote);
        QCOMPARE(storno.totalNet, -100.0);
        QCOMPARE(storno.totalTax, -19.0);
        QCOMPARE(storno.totalGross, -119.0);
        QCOMPARE(QString::fromStdString(storno.taxBreakdown.dump()),
                 QStringLiteral(R"({"19":{"net":-100.0,"tax":-19.0,"label":"USt 19 %"},"count":-2})"));
        QCOMPARE(storno.items.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto &out = storno.items[i];
            const auto &in = invoice.items[i];
            QCOMPARE(out.position, qint64(i + 1));
            QVERIFY(!out.id);
            QCOMPARE(out.name, in.name);
            QCOMPARE(out.unit, in.unit);
            QCOMPARE(out.projectId, in.projectId);
            QCOMPARE(out.quantity, -in.quantity);
            QCOMPARE(out.lineNet, -in.lineNet);
            QCOMPARE(out.lineTax, -in.lineTax);
            QCOMPARE(out.lineGross, -in.lineGross);
            QCOMPARE(out.unitPriceNet, in.unitPriceNet);
            QCOMPARE(out.discountPercent, in.discountPercent);
            QCOMPARE(out.vatRate, in.vatRate);
        }
    }

    void stornoTexts_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("externalNote");
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("note");
        QTest::newRow("no number, no note") << "" << "" << true << "Storno" << "<none>";
        QTest::newRow("blank number") << "  " << "" << true << "Storno" << "<none>";
        QTest::newRow("note kept") << "RE-1" << "Danke" << true << "Storno zu Rechnung RE-1" << "Danke";
        QTest::newRow("blank note takes the reference") << "RE-1" << "  " << false << "Storno for invoice RE-1"
                                                        << "Storno for invoice RE-1";
    }
    void stornoTexts()
    {
        QFETCH(QString, number);
        QFETCH(QString, externalNote);
        QFETCH(bool, german);
        QFETCH(QString, subject);
        QFETCH(QString, note);
        Invoice invoice = finalInvoice();
        invoice.number = number.isEmpty() ? std::nullopt : std::optional(number);
        invoice.externalNote = externalNote.isEmpty() ? std::nullopt : std::optional(externalNote);
        const auto storno = buildStornoDocumentFromInvoice(invoice, QDate(2026, 3, 1), german);
        QCOMPARE(storno.subject.value_or(QStringLiteral("<none>")), subject);
        QCOMPARE(storno.externalNote.value_or(QStringLiteral("<none>")), note);
    }

    void duplicateIsAFreshDraft()
    {
        const Invoice invoice = finalInvoice();
        const Invoice copy = buildDraftDuplicateFromInvoice(invoice);
        QVERIFY(!copy.id && !copy.number && !copy.series && !copy.year && !copy.no && !copy.stornoDocumentId);
        QCOMPARE(copy.status, mervane_shared::AccountingDocumentStatus::draft);
        QVERIFY(!copy.locked && !copy.hasStorno);
        QCOMPARE(copy.companyId, invoice.companyId);
        QCOMPARE(copy.buyerName, invoice.buyerName);
        QCOMPARE(copy.issuedDate, invoice.issuedDate);
        QCOMPARE(copy.dueDate, invoice.dueDate);
        QCOMPARE(copy.totalGross, invoice.totalGross);
        QCOMPARE(copy.taxBreakdown, invoice.taxBreakdown);
        QCOMPARE(copy.items.size(), 2);
        QCOMPARE(copy.items[0].position, qint64(1));
        QCOMPARE(copy.items[1].position, qint64(2));
        QVERIFY(!copy.items[0].id && !copy.items[1].id);
        QCOMPARE(copy.items[1].lineNet, invoice.items[1].lineNet);
        const Json wire = copy.toJson();
        QVERIFY(!wire.contains("id") && !wire.contains("number") && !wire.contains("storno_document_id"));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceStorno)
#include "tst_invoice_storno.moc"
