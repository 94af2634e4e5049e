/*
 * Checks how the payment, transfer, bank transaction, reconciliation and SEPA batch records turn
 * JSON into typed values and back. A table row names a record kind, readWriteAs picks the matching
 * reader-writer, and the bytes that come out are compared with a fixed text, or with FAIL where
 * the read must be refused. The full fixtures feed both that table and the sweep over wrong JSON
 * kinds, so a key added to a record belongs in its fixture and in the expected text. Further tests
 * pin the mapping between enum values and their stored texts.
 */
#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "mervane_shared/models/accounting_bank_transaction.h"
#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/accounting_sepa_batch.h"
#include "mervane_shared/models/accounting_transfer.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_payment_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// The template instances share one function pointer type, so a row can choose a record type by
// plain text. A new record type needs an entry in this table under the same kind text that its
// rows and its fixture use.
QByteArray readWriteAs(const QString &kind, const QByteArray &input)
{
    using ReadWrite = QByteArray (*)(const QByteArray &);
    const QHash<QString, ReadWrite> readers{
        {QStringLiteral("payment"), &readWrite<AccountingPayment>},
        {QStringLiteral("transfer"), &readWrite<AccountingTransfer>},
        {QStringLiteral("transaction"), &readWrite<AccountingBankTransaction>},
        {QStringLiteral("reconciliation"), &readWrite<AccountingBankReconciliation>},
        {QStringLiteral("match"), &readWrite<AccountingBankReconciliationMatch>},
        {QStringLiteral("batch"), &readWrite<AccountingSepaBatch>},
        {QStringLiteral("item"), &readWrite<AccountingSepaBatchItem>},
    };
    // value() gives a null pointer for a kind that is not in the table, so the pointer is tested
    // before the call. The text returned instead matches no expected value, so a misspelt kind
    // ends as a failed comparison rather than a crash.
    const ReadWrite read = readers.value(kind);
    return read ? read(input) : QByteArrayLiteral("unknown kind");
}

// Full fixtures: every key of the record, for the read-write table and the wrong-kind sweep.
QByteArray fixture(const QString &kind)
{
    // Values such as " OUT ", "CLOSED" and " Generated " differ from the form that is written
    // back, so the round trip also shows trimming and lower-casing. Whole amounts like 100 stand
    // beside decimals like 250.0 because the writer keeps the two apart.
    const QHash<QString, const char *> fixtures{
        {QStringLiteral("payment"), R"({"id":"p1","company_id":"c1","customer_id":"cu1","supplier_id":null,"payment_method":"bank_transfer","currency":"EUR","amount":100,"paid_at":"2024-03-01","reference":"R","external_id":"X","note":"","direction":" OUT ","payment_account_id":"pa1","counterparty_name":"Acme","counterparty_iban":"DE00","counterparty_bic":"BIC","end_to_end_id":"E2E","bank_transaction_id":"bt1","fee_amount":0.5,"created_at":"2024-03-01T08:30:00.000005Z"})"},
        {QStringLiteral("transfer"), R"({"id":"t1","company_id":"c1","from_payment_account_id":"a","to_payment_account_id":"b","currency":"EUR","amount":250.0,"value_date":"2024-03-01T10:00:00+01:00","reference":"R","note":"N","from_payment_id":"p1","to_payment_id":"p2","created_at":"2024-03-01T08:30:00Z"})"},
        {QStringLiteral("transaction"), R"({"id":"b1","company_id":"c1","payment_account_id":"pa1","booking_date":"2024-03-01","value_date":"2024-03-02","currency":"EUR","amount":-12,"counterparty_name":"N","counterparty_iban":"I","counterparty_bic":"B","reference":"R","end_to_end_id":"E","bank_ref":"BR","description":"D","running_balance":1000.25,"source":"Import","raw_payload":{"line":1},"created_at":"2024-03-03T00:00:00Z"})"},
        {QStringLiteral("reconciliation"), R"({"id":"r1","company_id":"c1","payment_account_id":"pa1","period_from":"2024-03-01","period_to":"2024-03-31","status":"CLOSED","opened_at":"2024-04-01T08:00:00Z","closed_at":"2024-04-02T08:00:00Z","opened_by":"u1","closed_by":"u2","created_at":"2024-04-01T08:00:00Z"})"},
        {QStringLiteral("match"), R"({"id":"m1","reconciliation_id":"r1","bank_transaction_id":"b1","payment_id":"p1","matched_amount":12,"created_at":"2024-04-01T08:00:00Z"})"},
        {QStringLiteral("batch"), R"({"id":"sb1","company_id":"c1","batch_type":"DIRECT_DEBIT","status":" Generated ","payment_account_id":"pa1","execution_date":"2024-03-05","message_id":"MSG1","file_storage_key":"k","checksum_sha256":"abc","created_by":"u1","created_at":"2024-03-01T08:30:00Z"})"},
        {QStringLiteral("item"), R"({"id":"si1","batch_id":"sb1","payment_id":"p1","customer_id":"cu1","amount":12,"currency":"EUR","counterparty_name":"N","counterparty_iban":"I","counterparty_bic":"B","end_to_end_id":"E","purpose":"P","status":"PENDING Review","error":"","created_at":"2024-03-01T08:30:00Z"})"},
    };
    return QByteArray(fixtures.value(kind, "{}"));
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills a table, and its partner
// without that ending runs once per row. The column names and types must agree with the partner's
// QFETCH lines.
class TestPaymentRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readThenWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // The expected text is compared byte by byte, so key order and number spelling count: the
        // same fields written in another order fail.
        const auto row = [](const char *name, const char *kind, const QByteArray &input,
                            const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << input << QByteArray(expected);
        };
        // The null supplier_id disappears while the empty note stays, so null means absent but an
        // empty text is a value. A bare date becomes midnight without a zone, and a fraction finer
        // than milliseconds keeps six digits, as in 08:30:00.000005Z.
        row("payment", "payment", fixture(QStringLiteral("payment")),
            R"({"id":"p1","company_id":"c1","customer_id":"cu1","payment_method":"bank_transfer","currency":"EUR","amount":100,"paid_at":"2024-03-01T00:00:00.000","reference":"R","external_id":"X","note":"","direction":"out","payment_account_id":"pa1","counterparty_name":"Acme","counterparty_iban":"DE00","counterparty_bic":"BIC","end_to_end_id":"E2E","bank_transaction_id":"bt1","fee_amount":0.5,"created_at":"2024-03-01T08:30:00.000005Z"})");
        row("payment with a numeric id only", "payment", R"({"id":42})", R"({"id":"42"})");
        row("payment decimal amount", "payment", R"({"amount":99.5})", R"({"amount":99.5})");
        // The amount keeps the JSON number kind it was read with: 100 stays 100 in the full row,
        // 100.0 stays 100.0 here. Holding both as a plain double would lose that difference.
        row("payment integral decimal amount", "payment", R"({"amount":100.0})", R"({"amount":100.0})");
        // Unreadable enum texts and dates are dropped without failing the record. Amounts are
        // stricter: in the next rows a text, flag or list refuses the whole read, while null
        // counts as absent.
        row("payment unknown direction, blank date", "payment", R"({"direction":"sideways","paid_at":"  "})", "{}");
        row("payment amount as text fails", "payment", R"({"amount":"100"})", "FAIL");
        row("payment fee as flag fails", "payment", R"({"fee_amount":true})", "FAIL");
        row("payment amount as list fails", "payment", R"({"amount":[1]})", "FAIL");
        row("payment null amounts", "payment", R"({"amount":null,"fee_amount":null})", "{}");
        // Times with an offset are converted to UTC, so 10:00 at +01:00 is written as 09:00Z.
        // Whole seconds gain three zero digits.
        row("transfer", "transfer", fixture(QStringLiteral("transfer")),
            R"({"id":"t1","company_id":"c1","from_payment_account_id":"a","to_payment_account_id":"b","currency":"EUR","amount":250.0,"value_date":"2024-03-01T09:00:00.000Z","reference":"R","note":"N","from_payment_id":"p1","to_payment_id":"p2","created_at":"2024-03-01T08:30:00.000Z"})");
        row("transfer amount as text fails", "transfer", R"({"amount":"250"})", "FAIL");
        // The purchase document and the payment term accept id_companies in place of company_id;
        // this record ignores it.
        row("transfer has no alternate company key", "transfer", R"({"id_companies":"c1"})", "{}");
        row("bank transaction", "transaction", fixture(QStringLiteral("transaction")),
            R"({"id":"b1","company_id":"c1","payment_account_id":"pa1","booking_date":"2024-03-01T00:00:00.000","value_date":"2024-03-02T00:00:00.000","currency":"EUR","amount":-12,"counterparty_name":"N","counterparty_iban":"I","counterparty_bic":"B","reference":"R","end_to_end_id":"E","bank_ref":"BR","description":"D","running_balance":1000.25,"source":"import","raw_payload":{"line":1},"created_at":"2024-03-03T00:00:00.000Z"})");
        row("bank transaction payload list or text", "transaction", R"({"raw_payload":[1],"source":"csv"})", "{}");
        row("bank transaction payload text is not decoded", "transaction", R"({"raw_payload":"{\u0022a\u0022:1}"})", "{}");
        row("bank transaction balance as text fails", "transaction", R"({"running_balance":"1"})", "FAIL");
        row("reconciliation", "reconciliation", fixture(QStringLiteral("reconciliation")),
            R"({"id":"r1","company_id":"c1","payment_account_id":"pa1","period_from":"2024-03-01T00:00:00.000","period_to":"2024-03-31T00:00:00.000","status":"closed","opened_at":"2024-04-01T08:00:00.000Z","closed_at":"2024-04-02T08:00:00.000Z","opened_by":"u1","closed_by":"u2","created_at":"2024-04-01T08:00:00.000Z"})");
        // No default is put in for a missing status, unlike the purchase document, which writes
        // draft.
        row("reconciliation without status", "reconciliation", R"({"status":null})", "{}");
        row("match", "match", fixture(QStringLiteral("match")),
            R"({"id":"m1","reconciliation_id":"r1","bank_transaction_id":"b1","payment_id":"p1","matched_amount":12,"created_at":"2024-04-01T08:00:00.000Z"})");
        row("match amount as text fails", "match", R"({"matched_amount":"12"})", "FAIL");
        row("sepa batch", "batch", fixture(QStringLiteral("batch")),
            R"({"id":"sb1","company_id":"c1","batch_type":"direct_debit","status":"generated","payment_account_id":"pa1","execution_date":"2024-03-05T00:00:00.000","message_id":"MSG1","file_storage_key":"k","checksum_sha256":"abc","created_by":"u1","created_at":"2024-03-01T08:30:00.000Z"})");
        // The stored spelling is credit_transfer, so the C++ value name creditTransfer finds
        // nothing, and pending is not among the batch status texts.
        row("sepa batch value names are no wire texts", "batch", R"({"batch_type":"creditTransfer","status":"pending"})", "{}");
        row("sepa batch type with blanks", "batch", R"({"batch_type":" credit_transfer "})", R"({"batch_type":"credit_transfer"})");
        // An item's status is free text rather than an enum, so its case survives: PENDING Review
        // comes back as it went in, whereas the batch turns " Generated " into generated.
        row("sepa item keeps its status text", "item", fixture(QStringLiteral("item")),
            R"({"id":"si1","batch_id":"sb1","payment_id":"p1","customer_id":"cu1","amount":12,"currency":"EUR","counterparty_name":"N","counterparty_iban":"I","counterparty_bic":"B","end_to_end_id":"E","purpose":"P","status":"PENDING Review","error":"","created_at":"2024-03-01T08:30:00.000Z"})");
        row("sepa item decimal amount", "item", R"({"amount":12.0})", R"({"amount":12.0})");
        row("sepa item amount as text fails", "item", R"({"amount":"12"})", "FAIL");
    }
    void readThenWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWriteAs(kind, input), expected);
    }

    void enumReaders_data()
    {
        QTest::addColumn<QString>("enumName");
        // A QVariant column lets a row hold no text at all: an invalid QVariant stands for absent
        // input, which is not the same as an empty text.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QString>("expected"); // value name, or "none"
        const auto row = [](const char *name, const char *enumName, const QVariant &text,
                            const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(enumName) << text << QString::fromLatin1(expected);
        };
        const auto text = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
        row("direction in", "direction", text("in"), "inFlow");
        row("direction OUT with blanks", "direction", text(" OUT "), "outFlow");
        row("direction transfer", "direction", text("Transfer"), "transfer");
        row("direction value name", "direction", text("inFlow"), "none");
        row("direction empty", "direction", text(""), "none");
        row("direction none", "direction", QVariant(), "none");
        row("source api", "source", text("API"), "api");
        row("source unknown", "source", text("csv"), "none");
        row("reconciliation open", "reconciliation", text(" open"), "open");
        // The dotted form is what textForm gives. Reading refuses it, so it must not be used for
        // stored data.
        row("reconciliation dotted", "reconciliation", text("AccountingReconciliationStatus.open"), "none");
        row("batch type direct debit", "batchType", text("Direct_Debit"), "directDebit");
        row("batch type value name", "batchType", text("directDebit"), "none");
        row("batch status executed", "batchStatus", text("EXECUTED "), "executed");
        row("batch status none", "batchStatus", QVariant(), "none");
    }
    void enumReaders()
    {
        QFETCH(QString, enumName);
        QFETCH(QVariant, text);
        QFETCH(QString, expected);
        // Only an invalid QVariant becomes nullopt. An empty text stays present, so the two cases
        // reach the reader differently and must both end at none.
        const std::optional<QString> input =
            text.isValid() ? std::optional(text.toString()) : std::nullopt;
        // Generic because each reader returns an optional of its own enum type, and that type
        // selects the valueName overload.
        const auto name = [](const auto &value) {
            return value ? valueName(*value) : QStringLiteral("none");
        };
        // The last branch takes every name not listed before it, so an enum added to the rows
        // needs its own branch, or its text would go to the batch status reader.
        QString actual;
        if (enumName == QLatin1String("direction"))
            actual = name(accountingPaymentDirectionFromDb(input));
        else if (enumName == QLatin1String("source"))
            actual = name(accountingBankTxnSourceFromDb(input));
        else if (enumName == QLatin1String("reconciliation"))
            actual = name(accountingReconciliationStatusFromDb(input));
        else if (enumName == QLatin1String("batchType"))
            actual = name(accountingSepaBatchTypeFromDb(input));
        else
            actual = name(accountingSepaBatchStatusFromDb(input));
        QCOMPARE(actual, expected);
    }

    // A payment direction has three spellings: for outFlow, toDbString gives out, textForm gives
    // AccountingPaymentDirection.outFlow and valueName gives outFlow.
    void enumTexts()
    {
        QCOMPARE(toDbString(AccountingPaymentDirection::inFlow), QStringLiteral("in"));
        QCOMPARE(textForm(AccountingPaymentDirection::outFlow), QStringLiteral("AccountingPaymentDirection.outFlow"));
        QCOMPARE(textForm(AccountingBankTxnSource::import), QStringLiteral("AccountingBankTxnSource.import"));
        QCOMPARE(textForm(AccountingReconciliationStatus::closed), QStringLiteral("AccountingReconciliationStatus.closed"));
        QCOMPARE(toDbString(AccountingSepaBatchType::creditTransfer), QStringLiteral("credit_transfer"));
        QCOMPARE(textForm(AccountingSepaBatchType::directDebit), QStringLiteral("AccountingSepaBatchType.directDebit"));
        QCOMPARE(textForm(AccountingSepaBatchStatus::accepted), QStringLiteral("AccountingSepaBatchStatus.accepted"));
        // Every wire text reads back as its own value.
        for (const auto status : kAccountingSepaBatchStatuses)
            QCOMPARE(accountingSepaBatchStatusFromDb(valueName(status)), std::optional(status));
        // Batch statuses can be read back from their value name because it equals the stored text.
        // Directions differ, in against inFlow, so this loop has to go through toDbString.
        for (const auto direction : kAccountingPaymentDirections)
            QCOMPARE(accountingPaymentDirectionFromDb(toDbString(direction)), std::optional(direction));
    }

    void wrongKindsNeverThrow()
    {
        const auto full = [](const char *kind) {
            return Json::parse(fixture(QString::fromLatin1(kind)).toStdString());
        };
        // An empty text is the passing result of a sweep. Each one starts from the full fixture so
        // that all keys are there to be given wrong values.
        QCOMPARE(sweepWrongKinds<AccountingPayment>(full("payment")), QString());
        QCOMPARE(sweepWrongKinds<AccountingTransfer>(full("transfer")), QString());
        QCOMPARE(sweepWrongKinds<AccountingBankTransaction>(full("transaction")), QString());
        QCOMPARE(sweepWrongKinds<AccountingBankReconciliation>(full("reconciliation")), QString());
        QCOMPARE(sweepWrongKinds<AccountingBankReconciliationMatch>(full("match")), QString());
        QCOMPARE(sweepWrongKinds<AccountingSepaBatch>(full("batch")), QString());
        QCOMPARE(sweepWrongKinds<AccountingSepaBatchItem>(full("item")), QString());
        // Records without an amount never fail, whatever their keys hold.
        for (const Json &value : palvero::test::wrongKinds()) {
            // Here all keys hold the same wrong value at once. Only values are replaced, not keys,
            // so the iterators stay valid during the loops.
            Json reconciliation = full("reconciliation");
            Json batch = full("batch");
            for (auto it = reconciliation.begin(); it != reconciliation.end(); ++it)
                it.value() = value;
            for (auto it = batch.begin(); it != batch.end(); ++it)
                it.value() = value;
            QVERIFY(AccountingBankReconciliation::fromJson(reconciliation).has_value());
            QVERIFY(AccountingSepaBatch::fromJson(batch).has_value());
        }
    }
};

} // namespace tst_payment_records

// The class sits in a namespace, so the macro needs the qualified name. The moc output is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_payment_records::TestPaymentRecords)
#include "tst_payment_records.moc"
