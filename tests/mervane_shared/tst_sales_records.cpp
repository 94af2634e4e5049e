/*
 * Checks how sales records pass from JSON to C++ and back: defaults, tolerant spellings, refused
 * input and normalised output. A round-trip case carries a kind name and JSON text; kindNamed
 * turns the name into a reader function, and the test judges the JSON that comes back or its
 * absence. The round-trip and display-name cases live in tables declared by the fixtures header,
 * so the kind names there have to agree with the table here. Enum texts, times taken from the
 * clock and records built without JSON are checked directly, without the kind table.
 */
#include "mervane_shared/models/accounting_currency.h"
#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/accounting_price_list.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "mervane_shared/models/payment_account.h"

#include "tst_sales_records_fixtures.h"

#include <QtTest/QtTest>

using namespace mervane_shared;
using namespace palvero::test::sales;

namespace {

using RoundTrip = std::optional<Json> (*)(const Json &);

// Wraps a type's static fromJson and its toJson in a plain function, so that unrelated record
// types fit one function pointer type and can share one table. An empty result means that the read
// was refused.
template <typename T> std::optional<Json> roundTrip(const Json &input)
{
    const std::optional<T> record = T::fromJson(input);
    if (!record)
        return std::nullopt;
    return record->toJson();
}

struct Kind {
    const char *name;
    RoundTrip read;
    // True where fromJson may refuse input of a wrong kind. For a record with false here, the
    // wrong-kind sweep fails on the first read that comes back empty.
    bool strict;
};

// Each row instantiates roundTrip for one type, so a new record needs a row here and fixtures that
// use the same name. Names are compared exactly, including capitals.
constexpr Kind kinds[] = {
    {"document", roundTrip<AccountingDocument>, false},
    {"documentItem", roundTrip<AccountingDocumentItem>, false},
    {"listRow", roundTrip<AccountingDocumentListRow>, false},
    {"invoice", roundTrip<Invoice>, true},
    {"invoiceItem", roundTrip<InvoiceItem>, false},
    {"template", roundTrip<DocumentTemplate>, false},
    {"customer", roundTrip<Customer>, true},
    {"assignment", roundTrip<CustomerDocumentTemplateAssignment>, false},
    {"priceList", roundTrip<AccountingPriceList>, false},
    {"priceListItem", roundTrip<AccountingPriceListItem>, false},
    {"customerPriceList", roundTrip<AccountingCustomerPriceList>, false},
    {"recurring", roundTrip<AccountingRecurringInvoice>, false},
    {"recurringRun", roundTrip<AccountingRecurringInvoiceRun>, false},
    {"paymentAccount", roundTrip<PaymentAccount>, false},
    {"currency", roundTrip<AccountingCurrency>, false},
    {"unit", roundTrip<AccountingUnit>, false},
    {"product", roundTrip<AccountingProduct>, false},
};

// The returned reference points into the constant table and stays valid for the whole run. An
// unknown name ends the program through qFatal, so a misspelt kind in a fixture cannot pass for a
// refused read.
const Kind &kindNamed(const QString &name)
{
    for (const Kind &kind : kinds) {
        if (name == QLatin1String(kind.name))
            return kind;
    }
    qFatal("unknown record kind %s", qPrintable(name));
}

// Malformed text makes Json::parse throw, so a broken fixture shows up as an exception and not as
// a refused record.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

} // namespace

// QTest finds the private slots through the meta-object. Before a test it runs the slot of the
// same name ending in _data, if there is one, then calls the test once per row. Column names and
// types there must match the QFETCH lines.
class TestSalesRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A read followed by toJson: key order, defaults, alternate keys, none rules, number kinds.
    void readThenWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // QTest stores a const char pointer streamed into a row as a QString, which is why the
        // columns have that type.
        for (const JsonCase &c : readThenWriteCases)
            QTest::newRow(c.name) << c.kind << c.input << c.expected;
    }

    void readThenWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const std::optional<Json> written = kindNamed(kind).read(parse(input));
        // QVERIFY leaves the function on failure, so the dereference below runs only when there is
        // a record.
        QVERIFY(written);
        // Whole texts in the message: QCOMPARE would cut them off before the difference.
        const QString actualText = QString::fromStdString(written->dump());
        // The expected text is parsed and dumped again, so blanks in a fixture do not matter.
        // Number kinds still do: 1 and 1.0 dump differently.
        const QString expectedText = QString::fromStdString(parse(expected).dump());
        // One arg call with both texts fills the two places in a single pass. With chained calls,
        // a "%2" inside the actual JSON would be taken for a placeholder.
        QVERIFY2(
            actualText == expectedText,
            qPrintable(
                QStringLiteral("\n  actual:   %1\n  expected: %2").arg(actualText, expectedText)));
    }

    void strictReadFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        for (const JsonCase &c : strictFailureCases)
            QTest::newRow(c.name) << c.kind << c.input;
    }

    void strictReadFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        // Passes only on an empty optional. A reader that put a default in place of the bad value
        // would return a record and fail here.
        QVERIFY(!kindNamed(kind).read(parse(input)));
    }

    // Each key of each record given a value of each wrong kind (one key at a time, then all at
    // once), and wrong kinds in place of the object itself: no exception, and only the strict
    // records may refuse.
    void wrongKindsNeverBreakAReader()
    {
        for (const auto &fixture : fullFixtures) {
            const Kind &kind = kindNamed(QLatin1String(fixture.kind));
            const Json full = Json::parse(fixture.json);
            // The untouched fixture has to be readable first. Otherwise a strict record could
            // refuse every spoiled input for an unrelated reason and the sweep would prove
            // nothing.
            QVERIFY2(kind.read(full), fixture.kind);
            for (const char *wrongText : wrongValues) {
                const Json wrong = Json::parse(wrongText);
                // For an object with three keys the list ends up with five inputs: the bare wrong
                // value, three objects with one spoiled key, and one with all keys spoiled.
                QList<Json> inputs{wrong};
                Json allSpoiled = full;
                for (auto &entry : allSpoiled.items()) {
                    entry.value() = wrong;
                    // Starts again from full, because allSpoiled already holds the wrong value
                    // under the keys visited so far, and an earlier spoiled key could hide the
                    // effect of this one.
                    Json oneSpoiled = full;
                    oneSpoiled[entry.key()] = wrong;
                    inputs.append(std::move(oneSpoiled));
                }
                // Moved only after the loop, which still iterates over allSpoiled.
                inputs.append(std::move(allSpoiled));
                for (const Json &input : std::as_const(inputs)) {
                    // Built before the read, so that a refusal and an exception can both name the
                    // input that caused them.
                    const QByteArray where =
                        QByteArray(fixture.kind) + " <- " + QByteArray::fromStdString(input.dump());
                    try {
                        // Writing stays inside the try as well, since a record filled from odd
                        // values must also survive toJson and dump.
                        const std::optional<Json> written = kind.read(input);
                        QVERIFY2(written || kind.strict, where.constData());
                        if (written)
                            (void)written->dump();
                    } catch (const std::exception &e) {
                        QFAIL((where + ": " + e.what()).constData());
                    }
                }
            }
        }
    }

    void documentStatusWireTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Separates a missing value from an empty text; when true, the row's text is ignored.
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("status");
        using S = AccountingDocumentStatus;
        QTest::newRow("capital, trailing blank") << "Final " << false << int(S::finalized);
        // Unmatched text becomes draft instead of an error. The stored word is "final", so the
        // enumerator's own name falls through to draft, as does "cancelled" with two l's.
        QTest::newRow("value name is no wire text") << "finalized" << false << int(S::draft);
        QTest::newRow("british spelling") << "cancelled" << false << int(S::draft);
        QTest::newRow("canceled") << "canceled" << false << int(S::canceled);
        QTest::newRow("paid") << " PAID" << false << int(S::paid);
        QTest::newRow("sent") << "sent" << false << int(S::sent);
        QTest::newRow("overdue") << "overdue" << false << int(S::overdue);
        QTest::newRow("none") << "" << true << int(S::draft);
    }

    void documentStatusWireTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, none);
        QFETCH(int, status);
        const auto read =
            accountingDocumentStatusFromDb(none ? std::nullopt : std::optional<QString>(text));
        QCOMPARE(int(read), status);
    }

    void enumWritersAndTextForms()
    {
        // The writer must give "final": the reader turns "finalized" into draft, so writing the
        // enumerator's name would lose the status on the next read.
        QCOMPARE(toDbString(AccountingDocumentStatus::finalized), QStringLiteral("final"));
        QCOMPARE(toDbString(AccountingDocumentStatus::canceled), QStringLiteral("canceled"));
        QCOMPARE(textForm(AccountingDocumentStatus::finalized),
                 QStringLiteral("AccountingDocumentStatus.finalized"));
        QCOMPARE(toDbString(PaymentMethodType::bankTransfer), QStringLiteral("bank_transfer"));
        QCOMPARE(toDbString(PaymentMethodType::sepaDd), QStringLiteral("sepa_dd"));
        QCOMPARE(textForm(PaymentMethodType::sepaDd), QStringLiteral("PaymentMethodType.sepaDd"));
        // The enumerator ends in an underscore because private is a C++ keyword; the text form
        // leaves it off.
        QCOMPARE(textForm(CustomerType::private_), QStringLiteral("CustomerType.private"));
        // The customer type reader also has to accept the text form, so "CustomerType.private"
        // leads back to private_.
        for (CustomerType type : {CustomerType::company, CustomerType::private_})
            QCOMPARE(customerTypeFromString(textForm(type)), std::optional(type));
    }

    void customerTypeReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type"); // -1: none
        QTest::newRow("capitals, trailing blank") << "COMPANY " << int(CustomerType::company);
        // Only the part after the last point counts. In "private." that part is empty, so the row
        // below it gives none.
        QTest::newRow("dotted last part") << "a.b.private" << int(CustomerType::private_);
        QTest::newRow("other word") << "person" << -1;
        QTest::newRow("trailing point") << "private." << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void customerTypeReader()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        const auto read = customerTypeFromString(text);
        QCOMPARE(read ? int(*read) : -1, type);
        QVERIFY(!customerTypeFromString(std::nullopt));
    }

    void paymentMethodReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("method"); // -1: none
        QTest::newRow("capitals, blanks") << " SEPA_DD " << int(PaymentMethodType::sepaDd);
        QTest::newRow("bank transfer") << "bank_transfer" << int(PaymentMethodType::bankTransfer);
        QTest::newRow("other") << "Other" << int(PaymentMethodType::other);
        // Ignoring capitals does not supply the missing underscore, so "sepaDd" never matches
        // "sepa_dd".
        QTest::newRow("value name is no wire text") << "sepaDd" << -1;
        QTest::newRow("blank for underscore") << "bank transfer" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void paymentMethodReader()
    {
        QFETCH(QString, text);
        QFETCH(int, method);
        const auto read = paymentMethodTypeFromDb(text);
        QCOMPARE(read ? int(*read) : -1, method);
        QVERIFY(!paymentMethodTypeFromDb(std::nullopt));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        for (const JsonCase &c : displayNameCases)
            QTest::newRow(c.name) << c.kind << c.input << QString::fromUtf8(c.expected);
    }

    void displayNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Json json = parse(input);
        // Any kind other than "customer" is read as a payment account.
        const QString name = kind == QLatin1String("customer")
                                 ? Customer::fromJson(json)->displayName()
                                 : PaymentAccount::fromJson(json)->displayName();
        QCOMPARE(name, expected);
    }

    // Schedules and runs without a readable time take the time of reading.
    void missingRunTimesAreTheTimeOfReading()
    {
        // The clock is read before and after both reads, so the defaulted times must fall within
        // this window, however long the reads take.
        const qint64 before = Timestamp::currentLocal().toMicrosSinceEpoch();
        const auto schedule =
            AccountingRecurringInvoice::fromJson(parse(R"({"next_run_at":"soon"})"));
        const auto run = AccountingRecurringInvoiceRun::fromJson(Json::object());
        const qint64 after = Timestamp::currentLocal().toMicrosSinceEpoch();
        for (const Timestamp &at : {schedule->nextRunAt, run->scheduledFor}) {
            // The default is local time; a UTC value for the same instant would pass the range
            // check below but fail here.
            QVERIFY(!at.isUtc());
            QVERIFY(at.toMicrosSinceEpoch() >= before && at.toMicrosSinceEpoch() <= after);
        }
    }

    // Records built field by field by the screens send what a read record would.
    void builtRecordsNormaliseLikeReadOnes()
    {
        // No reader has run on this record, so toJson itself must turn the blank status into draft
        // and trim " sent ".
        AccountingDocument doc{.docType = QStringLiteral("offer"), .status = QStringLiteral("  ")};
        QCOMPARE(doc.toJson()["status"], Json("draft"));
        doc.status = QStringLiteral(" sent ");
        QCOMPARE(doc.toJson()["status"], Json("sent"));

        // The time is set explicitly, so the output is fixed: a date without a time is midnight
        // UTC, written with three decimals and a Z.
        AccountingRecurringInvoice schedule{.timezone = QStringLiteral(" "),
                                            .nextRunAt = Timestamp::fromUtc(QDate(2025, 2, 1))};
        QCOMPARE(schedule.toJson()["timezone"], Json("UTC"));
        QCOMPARE(schedule.toJson()["next_run_at"], Json("2025-02-01T00:00:00.000Z"));

        // A breakdown left as JSON null by a brace initialiser still travels as an object.
        Invoice invoice{.taxBreakdown = {}};
        QCOMPARE(invoice.toJson()["tax_breakdown"], Json::object());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// for its meta-object code to be compiled.
QTEST_MAIN(TestSalesRecords)
#include "tst_sales_records.moc"
