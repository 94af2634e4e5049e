/*
 * Checks how the bookkeeping records turn JSON into fields and back. Rows name a record kind,
 * readers() maps that name to a read-then-write function, and the written text is compared either
 * whole or for one key. Together the rows fix the fallback rules, which differ between records:
 * what a missing, null or unreadable value becomes, which number kinds survive, and how times and
 * dates are normalised. Separate tests cover dates that default to today, the reset policy, and
 * values of the wrong JSON kind.
 */
#include "mervane_shared/models/accounting_journal.h"
#include "mervane_shared/models/accounting_journal_entry.h"
#include "mervane_shared/models/accounting_ledger_account.h"
#include "mervane_shared/models/accounting_opening_balance.h"
#include "mervane_shared/models/number_range.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_ledger_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// Names used in the kind columns must be keys of this table. It is built on the first call and
// shared afterwards. A further record type needs an entry here and its name in the loop of
// wrongKindsNeverThrowAndAlwaysRead.
const QHash<QString, palvero::test::ReadWrite> &readers()
{
    static const QHash<QString, palvero::test::ReadWrite> table{
        {QStringLiteral("account"), &readWrite<AccountingLedgerAccount>},
        {QStringLiteral("journal"), &readWrite<AccountingJournal>},
        {QStringLiteral("entry"), &readWrite<AccountingJournalEntry>},
        {QStringLiteral("line"), &readWrite<AccountingJournalLine>},
        {QStringLiteral("opening"), &readWrite<AccountingOpeningBalance>},
        {QStringLiteral("openingLine"), &readWrite<AccountingOpeningBalanceLine>},
        {QStringLiteral("range"), &readWrite<NumberRange>},
    };
    return table;
}

QByteArray readWriteAs(const QString &kind, const QByteArray &input)
{
    return palvero::test::readWriteAs(readers(), kind, input);
}

// Gives the JSON text of a single written field, so expected strings keep their quotes and 12
// differs from 12.0.
QByteArray writtenField(const QString &kind, const QByteArray &input, const char *key)
{
    return palvero::test::writtenField(readers(), kind, input, key);
}

} // namespace

class TestLedgerRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readThenWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // The numeric id 42 becomes text, id_companies supplies the missing company_id, and
        // "False" counts as false whatever its capitals. The time gains milliseconds and keeps its
        // Z.
        QTest::newRow("account, alternate company key, text flag")
            << QStringLiteral("account")
            << QByteArray(R"({"id":42,"id_companies":"c1","account_no":1200,"name":"Bank","account_type":"asset","active":"False","created_at":"2024-03-01T08:30:00Z"})")
            << QByteArray(R"({"id":"42","company_id":"c1","account_no":"1200","name":"Bank","account_type":"asset","active":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        // An empty object still reads. Missing ids and times become null, missing texts become
        // empty, and active starts out true.
        QTest::newRow("account without keys writes nulls")
            << QStringLiteral("account") << QByteArray("{}")
            << QByteArray(R"({"id":null,"company_id":null,"account_no":"","name":"","account_type":"","active":true,"created_at":null})");
        // Both company keys are present and company_id wins over id_companies. The time has no
        // zone, so it is written without a Z, and its six fraction digits are kept instead of
        // being cut to three.
        QTest::newRow("journal with microseconds")
            << QStringLiteral("journal")
            << QByteArray(R"({"id":"j1","company_id":"c1","id_companies":"c2","code":"GJ","name":"General","description":"main","active":true,"is_default":"TRUE","created_at":"2024-03-01 08:30:00.123456"})")
            << QByteArray(R"({"id":"j1","company_id":"c1","code":"GJ","name":"General","description":"main","active":true,"is_default":true,"created_at":"2024-03-01T08:30:00.123456"})");
        // The description is null here while code and name are empty texts: only the former can be
        // absent in this record.
        QTest::newRow("journal without keys writes nulls")
            << QStringLiteral("journal") << QByteArray("{}")
            << QByteArray(R"({"id":null,"company_id":null,"code":"","name":"","description":null,"active":true,"is_default":false,"created_at":null})");
        // Three time rules meet in this row. The entry date keeps only its day; 10:00 at +02:00 is
        // written as 08:00 UTC; and a bare date becomes midnight without a zone mark.
        QTest::newRow("entry")
            << QStringLiteral("entry")
            << QByteArray(R"({"id":"e1","id_companies":"c1","entry_date":"2024-05-31T23:00:00Z","description":"d","source_type":"invoice","source_id":"i1","export_id":"x1","exported_at":"2024-06-01T10:00:00+02:00","created_at":"2024-06-01","journal_id":"j1"})")
            << QByteArray(R"({"id":"e1","company_id":"c1","entry_date":"2024-05-31","description":"d","source_type":"invoice","source_id":"i1","export_id":"x1","exported_at":"2024-06-01T08:00:00.000Z","created_at":"2024-06-01T00:00:00.000","journal_id":"j1"})");
        // The text "12.50" turns into the real 12.5 while the integer 0 stays an integer. The
        // customer number goes the other way, 10001.0 to 10001. The due date drops its time and
        // keeps the UTC day, although two hours further east it is already 1 July.
        QTest::newRow("line keeps number kinds, due date written as date")
            << QStringLiteral("line")
            << QByteArray(R"({"id":"l1","entry_id":"e1","account_no":"1200","contra_account_no":"8400","debit":"12.50","credit":0,"vat_rate":19,"tax_key":"9","cost_center":"cc","cost_unit":"cu","document_id":"d1","payment_id":"p1","customer_no":10001.0,"due_date":"2024-06-30T22:00:00Z","booking_text":"t","created_at":"2024-06-01T08:00:00Z"})")
            << QByteArray(R"({"id":"l1","entry_id":"e1","account_no":"1200","contra_account_no":"8400","debit":12.5,"credit":0,"vat_rate":19,"tax_key":"9","cost_center":"cc","cost_unit":"cu","document_id":"d1","payment_id":"p1","customer_no":10001,"due_date":"2024-06-30","booking_text":"t","created_at":"2024-06-01T08:00:00.000Z"})");
        // Missing amounts are written as the integer 0, not 0.0, whereas a missing VAT rate stays
        // null, so that no rate and a rate of zero remain distinct.
        QTest::newRow("line without keys writes integer zeros and nulls")
            << QStringLiteral("line") << QByteArray("{}")
            << QByteArray(R"({"id":null,"entry_id":null,"account_no":"","contra_account_no":null,"debit":0,"credit":0,"vat_rate":null,"tax_key":null,"cost_center":null,"cost_unit":null,"document_id":null,"payment_id":null,"customer_no":null,"due_date":null,"booking_text":null,"created_at":null})");
        QTest::newRow("opening balance")
            << QStringLiteral("opening")
            << QByteArray(R"({"id":"o1","company_id":"c1","fiscal_year":"2024","as_of":"2024-01-01","note":"n","created_at":"2024-01-02T09:00:00Z","created_by":"u1"})")
            << QByteArray(R"({"id":"o1","company_id":"c1","fiscal_year":2024,"as_of":"2024-01-01","note":"n","created_at":"2024-01-02T09:00:00.000Z","created_by":"u1"})");
        // Amounts keep the kind they arrive in: the real 100.0 is written with its decimal, the
        // text "0" as an integer.
        QTest::newRow("opening balance line")
            << QStringLiteral("openingLine")
            << QByteArray(R"({"id":"ol1","opening_balance_id":"o1","account_no":"0800","debit":100.0,"credit":"0","cost_center":null,"cost_unit":"cu","created_at":null})")
            << QByteArray(R"({"id":"ol1","opening_balance_id":"o1","account_no":"0800","debit":100.0,"credit":0,"cost_center":null,"cost_unit":"cu","created_at":null})");
        // Document type and series lose their surrounding blanks, and the start value given as
        // text becomes a number.
        QTest::newRow("number range")
            << QStringLiteral("range")
            << QByteArray(R"({"id":"n1","id_companies":"c1","doc_type":" invoice ","series":" RE ","reset_policy":"never","format":"{SERIES}{NNNN}","padding":4,"start_value":"100","is_default":true,"active":false,"created_at":"2024-03-01T08:30:00Z"})")
            << QByteArray(R"({"id":"n1","company_id":"c1","doc_type":"invoice","series":"RE","reset_policy":"never","format":"{SERIES}{NNNN}","padding":4,"start_value":100,"is_default":true,"active":false,"created_at":"2024-03-01T08:30:00.000Z"})");
        // Unlike the other records, an empty number range leaves out id, company_id and created_at
        // instead of writing null. The remaining keys carry their defaults.
        QTest::newRow("new number range goes out without id and time")
            << QStringLiteral("range") << QByteArray("{}")
            << QByteArray(R"({"doc_type":"","series":"","reset_policy":"yearly","format":"{SERIES}-{YYYY}-{NNNNNN}","padding":6,"start_value":1,"is_default":false,"active":true})");
    }
    void readThenWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Whole texts are compared, so key order and number forms are part of the expectation.
        QCOMPARE(readWriteAs(kind, input), expected);
    }

    void fieldRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        // Keeps the table below to one line per rule. The kind must be a key of readers(), and the
        // expected value is JSON text, quotes included.
        const auto row = [](const char *name, const char *kind, const char *input, const char *key,
                            const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(input) << QByteArray(key)
                                << QByteArray(expected);
        };
        // For an account, only a boolean or a text spelling one decides the flag. "no" and 1 are
        // neither, so the default true stays.
        row("account active text no is the default", "account", R"({"active":"no"})", "active", "true");
        row("account active 1 is the default", "account", R"({"active":1})", "active", "true");
        row("account active TRUE", "account", R"({"active":"TRUE"})", "active", "true");
        row("account name not trimmed", "account", R"({"name":" Bank "})", "name", R"(" Bank ")");
        row("journal default text TRUE", "journal", R"({"is_default":"TRUE"})", "is_default", "true");
        // The same number 1 leaves this flag false, because the default for is_default is false.
        row("journal default 1 is not", "journal", R"({"is_default":1})", "is_default", "false");
        row("journal active text false", "journal", R"({"active":"false"})", "active", "false");
        // One o'clock on 1 March at +02:00 is 23:00 UTC on the day before, and 2024 is a leap
        // year, hence 29 February.
        row("entry date from an offset is the UTC day", "entry",
            R"({"entry_date":"2024-03-01T01:00:00+02:00"})", "entry_date", R"("2024-02-29")");
        row("line debit integer stays integer", "line", R"({"debit":12})", "debit", "12");
        row("line debit decimal stays decimal", "line", R"({"debit":12.0})", "debit", "12.0");
        row("line debit text integer", "line", R"({"debit":" 100 "})", "debit", "100");
        // A comma is no decimal separator here: "12,5" is unreadable as a whole and gives 0, not
        // 12.
        row("line credit unreadable is integer 0", "line", R"({"credit":"12,5"})", "credit", "0");
        row("line vat rate text", "line", R"({"vat_rate":"7"})", "vat_rate", "7");
        row("line customer number text", "line", R"({"customer_no":"10002"})", "customer_no", "10002");
        // An unreadable customer number becomes null, not 0 as an amount would, so it cannot pass
        // for a real number.
        row("line customer number unreadable", "line", R"({"customer_no":"x"})", "customer_no", "null");
        // Without a zone there is nothing to convert, so half past eleven at night stays on the
        // same day.
        row("line local due date keeps its day", "line", R"({"due_date":"2024-06-30T23:30:00"})",
            "due_date", R"("2024-06-30")");
        row("line unreadable due date", "line", R"({"due_date":"30.06.2024"})", "due_date", "null");
        row("opening fiscal year null", "opening", R"({"fiscal_year":null})", "fiscal_year", "0");
        // The fraction is cut off, not rounded; rounding would give 2025.
        row("opening fiscal year decimal truncated", "opening", R"({"fiscal_year":2024.9})",
            "fiscal_year", "2024");
        row("opening as of with time", "opening", R"({"as_of":"2024-01-01T18:00:00"})", "as_of",
            R"("2024-01-01")");
        row("opening line debit integer", "openingLine", R"({"debit":100})", "debit", "100");
        row("opening line credit absent", "openingLine", "{}", "credit", "0");
        // Null and blanks part ways: null takes the default pattern, while a text of blanks is
        // trimmed to an empty pattern and kept.
        row("range format null is the default", "range", R"({"format":null})", "format",
            R"("{SERIES}-{YYYY}-{NNNNNN}")");
        row("range format of blanks stays empty", "range", R"({"format":"   "})", "format", R"("")");
        row("range format trimmed", "range", R"({"format":" {NNN} "})", "format", R"("{NNN}")");
        row("range policy NEVER", "range", R"({"reset_policy":" NEVER "})", "reset_policy", R"("never")");
        // An unknown policy does not fail the record but falls back to yearly.
        row("range policy other text", "range", R"({"reset_policy":"monthly"})", "reset_policy",
            R"("yearly")");
        row("range padding text", "range", R"({"padding":"8"})", "padding", "8");
        row("range padding unreadable", "range", R"({"padding":"eight"})", "padding", "6");
        // 99999999999 exceeds the largest 32-bit int, 2147483647. It is treated as unreadable and
        // gives the default 6, not a wrapped or clamped value.
        row("range padding beyond int", "range", R"({"padding":99999999999})", "padding", "6");
        // Stricter than the account flag: a text never switches a range on, so even "true" gives
        // false. Null, in the next row, gives the default true.
        row("range active text true is inactive", "range", R"({"active":"true"})", "active", "false");
        row("range active null is active", "range", R"({"active":null})", "active", "true");
        row("range default text true is not", "range", R"({"is_default":"true"})", "is_default",
            "false");
    }
    void fieldRules()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(writtenField(kind, input, key.constData()), expected);
    }

    // Unreadable text, a missing key and an empty text all lead to the current day for these two
    // dates. The due date of a journal line differs: it becomes null when unreadable.
    void missingDatesAreToday()
    {
        const QDate today = QDate::currentDate();
        QCOMPARE(AccountingJournalEntry::fromJson(Json::parse(R"({"entry_date":"soon"})"))->entryDate, today);
        QCOMPARE(AccountingJournalEntry::fromJson(Json::object())->entryDate, today);
        QCOMPARE(AccountingOpeningBalance::fromJson(Json::parse(R"({"as_of":""})"))->asOf, today);
    }

    void resetPolicy_data()
    {
        // The column is a QVariant so that a row can carry no text at all, which a QString column
        // could not tell from an empty one.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("never") << QVariant(QStringLiteral("never")) << int(AccountingNumberResetPolicy::never);
        QTest::newRow("Never with blanks") << QVariant(QStringLiteral(" Never ")) << int(AccountingNumberResetPolicy::never);
        QTest::newRow("yearly") << QVariant(QStringLiteral("yearly")) << int(AccountingNumberResetPolicy::yearly);
        // The dotted form that textForm writes is not understood on the way back: it falls to
        // yearly although it ends in never.
        QTest::newRow("dotted") << QVariant(QStringLiteral("AccountingNumberResetPolicy.never")) << int(AccountingNumberResetPolicy::yearly);
        QTest::newRow("none") << QVariant() << int(AccountingNumberResetPolicy::yearly);
    }
    void resetPolicy()
    {
        QFETCH(QVariant, text);
        QFETCH(int, expected);
        // An invalid QVariant, the row named none, is handed over as nullopt.
        const auto policy = accountingNumberResetPolicyFromDb(
            text.isValid() ? std::optional(text.toString()) : std::nullopt);
        QCOMPARE(int(policy), expected);
    }

    // Two written forms exist: the bare name, which reads back from the database, and the one
    // prefixed with the type name.
    void resetPolicyTexts()
    {
        QCOMPARE(valueName(AccountingNumberResetPolicy::never), QStringLiteral("never"));
        QCOMPARE(textForm(AccountingNumberResetPolicy::yearly),
                 QStringLiteral("AccountingNumberResetPolicy.yearly"));
    }

    // These readers must cope with a value of the wrong JSON kind under any key. The fixtures
    // therefore spell out the records' keys, including both company keys where the record knows
    // two; a newly added field belongs in its fixture as well.
    void wrongKindsNeverThrowAndAlwaysRead()
    {
        const auto fixture = [](const char *text) { return Json::parse(text); };
        QCOMPARE(sweepWrongKinds<AccountingLedgerAccount>(fixture(R"({"id":"a","company_id":"c","id_companies":"c","account_no":"1","name":"n","account_type":"t","active":true,"created_at":"2024-03-01"})")), QString());
        QCOMPARE(sweepWrongKinds<AccountingJournal>(fixture(R"({"id":"a","company_id":"c","id_companies":"c","code":"1","name":"n","description":"d","active":true,"is_default":true,"created_at":"2024-03-01"})")), QString());
        QCOMPARE(sweepWrongKinds<AccountingJournalEntry>(fixture(R"({"id":"a","company_id":"c","id_companies":"c","entry_date":"2024-03-01","description":"d","source_type":"s","source_id":"s","export_id":"x","exported_at":"2024-03-01","created_at":"2024-03-01","journal_id":"j"})")), QString());
        QCOMPARE(sweepWrongKinds<AccountingJournalLine>(fixture(R"({"id":"a","entry_id":"e","account_no":"1","contra_account_no":"2","debit":1,"credit":1.5,"vat_rate":19,"tax_key":"9","cost_center":"c","cost_unit":"u","document_id":"d","payment_id":"p","customer_no":1,"due_date":"2024-03-01","booking_text":"b","created_at":"2024-03-01"})")), QString());
        QCOMPARE(sweepWrongKinds<AccountingOpeningBalance>(fixture(R"({"id":"a","company_id":"c","id_companies":"c","fiscal_year":2024,"as_of":"2024-03-01","note":"n","created_at":"2024-03-01","created_by":"u"})")), QString());
        QCOMPARE(sweepWrongKinds<AccountingOpeningBalanceLine>(fixture(R"({"id":"a","opening_balance_id":"o","account_no":"1","debit":1,"credit":2,"cost_center":"c","cost_unit":"u","created_at":"2024-03-01"})")), QString());
        QCOMPARE(sweepWrongKinds<NumberRange>(fixture(R"({"id":"a","company_id":"c","id_companies":"c","doc_type":"i","series":"s","reset_policy":"never","format":"f","padding":6,"start_value":1,"is_default":true,"active":true,"created_at":"2024-03-01"})")), QString());
        // None of these records has a strict field: any value, even a non-object, reads.
        for (const Json &value : palvero::test::wrongKinds()) {
            // One object serves the seven kinds: x is a key none of them has, debit is an amount
            // in the two line records, and format is a text in the number range.
            const QByteArray text = QByteArray::fromStdString(Json::object({{"x", value}, {"debit", value}, {"format", value}}).dump());
            for (const char *kind : {"account", "journal", "entry", "line", "opening", "openingLine", "range"})
                QVERIFY2(readWriteAs(QString::fromLatin1(kind), text) != "FAIL", kind);
            // Here the wrong value is the record itself, not a field in it, so a plain number or
            // text must still give a record.
            QVERIFY(NumberRange::fromJson(value).has_value());
            QVERIFY(AccountingJournalLine::fromJson(value).has_value());
        }
    }
};

} // namespace tst_ledger_records

// The class lives in a named namespace, so it is named in full here, and the .moc is included
// outside that namespace.
QTEST_MAIN(tst_ledger_records::TestLedgerRecords)
#include "tst_ledger_records.moc"
