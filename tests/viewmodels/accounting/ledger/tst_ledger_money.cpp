/*
 * Checks how typed amounts, entry lines and whole journal entries turn into cents, messages and
 * JSON. Amount text runs through parseMoney, toCents and moneyText. Lines run through
 * entryLinesProblem and entryTotals, and a form runs from entryFormFor through entryToSave to
 * entrySaveBody. Table-driven tests come as a pair: the slot ending in _data fills the rows, and
 * the slot of the same name runs once for each row. The class holds no state, so every test builds
 * its own input and the order of the tests does not matter.
 */
#include "viewmodels/accounting/ledger/journal_entry_rules.h"
#include "viewmodels/accounting/ledger/ledger_money.h"

#include <QtTest/QTest>

namespace tst_ledger_money {

using namespace palvero;
using mervane_shared::AccountingJournal;
using mervane_shared::AccountingJournalEntry;
using mervane_shared::AccountingJournalLine;

namespace {

// Debit and credit stay text as typed, so parsing and rounding happen in the code under test.
// Fields other than these three keep their defaults, and a test that needs one sets it afterwards.
EditableLine line(const char *account, const char *debit, const char *credit)
{
    EditableLine out;
    out.accountNo = QString::fromUtf8(account);
    out.debit = QString::fromUtf8(debit);
    out.credit = QString::fromUtf8(credit);
    return out;
}

// Keys come back in the object's own iteration order, so comparing with a list checks the order as
// well as the names. The lists expected below are not alphabetical, so a Json type that sorted its
// keys would fail them.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    // Explicit iterators are needed because a range-based for over a Json object yields the values
    // without their keys.
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

} // namespace tst_ledger_money
// The macro specialises a template of Qt's and has to stand at global scope, which is why the
// namespace is closed before it and reopened after it. It lets a list of lines serve as a test
// column.
Q_DECLARE_METATYPE(QList<tst_ledger_money::EditableLine>)
namespace tst_ledger_money {

class TstLedgerMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Text that is no amount ends as 0.00, just like a blank field, so this table cannot tell
    // refused from zero. The rows of checksLinesInOrder_data cover that difference.
    void parsesTypedAmountsIntoCents_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cents");
        QTest::newRow("comma") << "12,50"
                               << "12.50";
        // A point and a comma together are refused as a whole: the result is neither 1234.56 nor a
        // 1.23 read up to the comma.
        QTest::newRow("grouping is no number") << "1.234,56"
                                               << "0.00";
        QTest::newRow("blank") << "   "
                               << "0.00";
        QTest::newRow("negative, trimmed") << " -3 "
                                           << "-3.00";
        // The double nearest to 1.005 lies slightly below it, so scaling it by 100 and rounding
        // would give 1.00. Expecting 1.01 holds the parser to the decimal digits as typed.
        QTest::newRow("half cent up, exact") << "1.005"
                                             << "1.01";
        QTest::newRow("half cent up") << "2.675"
                                      << "2.68";
        QTest::newRow("below half a cent") << "0.004"
                                           << "0.00";
        QTest::newRow("half a cent") << "0.005"
                                     << "0.01";
        // Halves round by magnitude, so -0.005 mirrors 0.005. Rounding halves towards positive
        // infinity would give 0.00 here.
        QTest::newRow("negative half away from zero") << "-0.005"
                                                      << "-0.01";
        // An amount that rounds to zero loses its sign, so the text is 0.00 and not -0.00.
        QTest::newRow("negative below half a cent") << "-0.004"
                                                    << "0.00";
        // An exponent is no amount: it would stand for a far larger or smaller one than typed.
        QTest::newRow("exponent") << "1.5e2"
                                  << "0.00";
        QTest::newRow("negative exponent") << "125E-2"
                                           << "0.00";
        QTest::newRow("comma") << "12,50"
                               << "12.50";
        QTest::newRow("grouping") << "1.234,56"
                                  << "0.00";
        QTest::newRow("point first") << ".5"
                                     << "0.50";
        // As a double this is the same value as 0.005 and would round up to a cent. The digits
        // themselves stay below the half, so the result must be zero.
        QTest::newRow("many fraction digits") << "0.00499999999999999999999999"
                                              << "0.00";
        // Common number parsers accept the words for infinity and not-a-number, so these rows make
        // sure that such text never becomes an amount.
        QTest::newRow("infinity") << "inf"
                                  << "0.00";
        QTest::newRow("infinity word") << "-Infinity"
                                       << "0.00";
        QTest::newRow("nan") << "NaN"
                             << "0.00";
        QTest::newRow("out of range") << "1e400"
                                      << "0.00";
        QTest::newRow("too many digits") << "1234567890123456789012345678901"
                                         << "0.00";
        QTest::newRow("tiny") << "1e-400"
                              << "0.00";
        QTest::newRow("letters") << "abc"
                                 << "0.00";
        QTest::newRow("trailing text") << "12 EUR"
                                       << "0.00";
        QTest::newRow("two points") << "1.2.3"
                                    << "0.00";
        QTest::newRow("bare exponent") << "1e"
                                       << "0.00";
    }
    void parsesTypedAmountsIntoCents()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cents);
        QCOMPARE(moneyText(toCents(parseMoney(typed))), cents);
    }

    // An integer stays without a point and 100.0 keeps its fraction digit. The last check holds
    // however 1e-7 is written out: as plain digits it is below half a cent, and as an exponent it
    // is no amount.
    void amountsFromRecordsKeepTheirForm()
    {
        QCOMPARE(plainAmountText(Json(100)), QStringLiteral("100"));
        QCOMPARE(plainAmountText(Json(12.5)), QStringLiteral("12.5"));
        QCOMPARE(plainAmountText(Json(100.0)), QStringLiteral("100.0"));
        QCOMPARE(moneyText(toCents(parseMoney(plainAmountText(Json(1e-7))))),
                 QStringLiteral("0.00"));
    }

    // An empty problem means the lines are accepted. The rows fix which message wins when several
    // apply: lines are judged from first to last, and the balance counts only once each line is
    // sound by itself.
    void checksLinesInOrder_data()
    {
        QTest::addColumn<QList<EditableLine>>("lines");
        QTest::addColumn<QString>("problem");
        const QString account = QStringLiteral("Each line needs an account number");
        const QString negative = QStringLiteral("Debit/Credit must be non-negative");
        const QString oneSide =
            QStringLiteral("Each line must have either debit or credit (> 0), not both");
        const QString unbalanced =
            QStringLiteral("Entry must be balanced (total debit == total credit)");
        QTest::newRow("no lines") << QList<EditableLine>{} << "At least one line is required";
        // Untouched lines have neither account nor amounts, and the account is what gets reported.
        QTest::newRow("new entry unchanged")
            << QList<EditableLine>{EditableLine(), EditableLine()} << account;
        QTest::newRow("blank account") << QList<EditableLine>{line("  ", "5", "0")} << account;
        QTest::newRow("one line") << QList<EditableLine>{line("4200", "100", "0")} << unbalanced;
        QTest::newRow("balanced") << QList<EditableLine>{line("4200", "100", "0"),
                                                         line("1200", "0", "100")}
                                  << QString();
        QTest::newRow("neither side")
            << QList<EditableLine>{line("4200", "100", "0"), line("1200", "0", "0")} << oneSide;
        QTest::newRow("both sides")
            << QList<EditableLine>{line("4200", "5", "5"), line("1200", "0", "0")} << oneSide;
        QTest::newRow("negative although balancing")
            << QList<EditableLine>{line("4200", "-5", "0"), line("1200", "-5", "0"),
                                   line("1000", "0", "0")}
            << negative;
        // The first line's negative credit is reported although the second line lacks an account,
        // so one line is checked completely before the next is looked at.
        QTest::newRow("account before negative on a later line")
            << QList<EditableLine>{line("4200", "0", "-1"), line("", "1", "0")} << negative;
        // Here both faults sit in the same line, and there the account comes before the sign.
        QTest::newRow("first line's fault first")
            << QList<EditableLine>{line("", "-1", "0"), line("1200", "-1", "0")} << account;
        // Letters are no amount rather than a silent 0.
        QTest::newRow("letters are refused")
            << QList<EditableLine>{line("4200", "abc", "10"), line("1200", "10", "xyz")}
            << "Debit/Credit must be a number";
        // Read as a number, 1e2 would be 100 and balance the other line, so only refusing the
        // notation gives this message.
        QTest::newRow("exponent is refused")
            << QList<EditableLine>{line("4200", "1e2", "0"), line("1200", "0", "100")}
            << "Debit/Credit must be a number";
        QTest::newRow("comma and point balance")
            << QList<EditableLine>{line("4200", "10,50", "0"), line("1200", "0", "10.5")}
            << QString();
        // What the lines post is checked: 0.004 posts nothing, 0.005 posts a cent.
        QTest::newRow("sub-cent amount posts nothing")
            << QList<EditableLine>{line("4200", "0.004", "0"), line("4200", "0.004", "0"),
                                   line("1200", "0", "0.01")}
            << oneSide;
        // Each line is rounded before the sum: 0.005 and 0.005 become 1 + 1 = 2 cents against 1.
        // Adding first would give 0.01 and wrongly balance.
        QTest::newRow("half cents post a cent each")
            << QList<EditableLine>{line("4200", "0.005", "0"), line("4200", "0.005", "0"),
                                   line("1200", "0", "0.01")}
            << unbalanced;
        QTest::newRow("half cents against two cents")
            << QList<EditableLine>{line("4200", "0.005", "0"), line("4200", "0.005", "0"),
                                   line("1200", "0", "0.02")}
            << QString();
        // Rounding also comes before the sign check: -0.004 is zero cents, which leaves a debit of
        // 1 against a credit of 1.
        QTest::newRow("negative sub-cent is no negative")
            << QList<EditableLine>{line("4200", "1", "-0.004"), line("1200", "0", "1")}
            << QString();
        QTest::newRow("infinity is no amount")
            << QList<EditableLine>{line("4200", "inf", "0"), line("1200", "0", "inf")} << "Debit/Credit must be a number";
    }
    void checksLinesInOrder()
    {
        QFETCH(QList<EditableLine>, lines);
        QFETCH(QString, problem);
        // No problem arrives as an empty optional, which is mapped to the empty text that the
        // table uses for accepted lines.
        QCOMPARE(entryLinesProblem(lines).value_or(QString()), problem);
    }

    void totalsTextFollowsTheLines()
    {
        // An entry without lines opens with two blank ones, and their zero totals count as
        // balanced. Stored lines are not padded, as editedLinesCarryNoStoredIds shows with a
        // single one.
        const EntryForm fresh = entryFormFor(AccountingJournalEntry{}, {});
        QCOMPARE(fresh.lines.size(), 2);
        QVERIFY(entryTotals(fresh.lines).balanced());
        QCOMPARE(entryTotalsText(entryTotals(fresh.lines)),
                 QStringLiteral("Total debit: 0.00   Total credit: 0.00"));

        // Debit is 1.01 + 2.68 = 3.69 against a credit of 1.01. Removing the third line leaves
        // 1.01 on both sides.
        QList<EditableLine> lines{line("4200", "1.005", "0"), line("1200", "0", "1.01"),
                                  line("1000", "2,675", "0")};
        EntryTotals totals = entryTotals(lines);
        QCOMPARE(entryTotalsText(totals), QStringLiteral("Total debit: 3.69   Total credit: 1.01"));
        QVERIFY(!totals.balanced());
        lines.removeLast();
        QVERIFY(entryTotals(lines).balanced());
    }

    // The entry to save is merged from three sources: the id passed in, the working entry for
    // fields such as export_id, and the form for what was edited. Texts are trimmed, and one that
    // is blank after trimming is saved as null.
    void savesTheEntryKeyByKey()
    {
        AccountingJournalEntry working;
        working.id = QStringLiteral("fetched-id");
        working.companyId = QStringLiteral("c1");
        working.exportId = QStringLiteral("x9");
        working.entryDate = QDate(2026, 1, 2);
        EntryForm form = entryFormFor(working, {});
        form.date = QDate(2026, 3, 4);
        form.journalId = QStringLiteral("j1");
        form.description = QStringLiteral("  Miete März ");
        form.sourceType = QStringLiteral("   ");
        form.lines = {line(" 4210 ", "1.005", "0"), line("1200", "0", "1,01")};
        form.lines[1].bookingText = QStringLiteral(" Bank ");

        const Json body = entrySaveBody(QStringLiteral("c1"),
                                        entryToSave(QStringLiteral("list-id"), working, form));
        // A failed QCOMPARE leaves the test at once, so checking the keys first also guards the
        // lookups below, which need their keys to exist.
        QCOMPARE(keysOf(body), (QStringList{"company_id", "entry", "lines"}));
        const Json &entry = body["entry"];
        QCOMPARE(keysOf(entry), (QStringList{"id", "company_id", "entry_date", "description",
                                             "source_type", "source_id", "export_id", "exported_at",
                                             "created_at", "journal_id"}));
        // The id passed to entryToSave wins over the fetched-id held by the working entry.
        QCOMPARE(entry["id"], Json("list-id"));
        QCOMPARE(entry["entry_date"], Json("2026-03-04"));
        QCOMPARE(entry["description"], Json("Miete März"));
        QVERIFY(entry["source_type"].is_null());
        QVERIFY(entry["source_id"].is_null());
        QCOMPARE(entry["export_id"], Json("x9"));
        QCOMPARE(entry["journal_id"], Json("j1"));

        const Json &lines = body["lines"];
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(
            keysOf(lines[0]),
            (QStringList{"id", "entry_id", "account_no", "contra_account_no", "debit", "credit",
                         "vat_rate", "tax_key", "cost_center", "cost_unit", "document_id",
                         "payment_id", "customer_no", "due_date", "booking_text", "created_at"}));
        QVERIFY(lines[0]["id"].is_null());
        QVERIFY(lines[0]["entry_id"].is_null());
        QCOMPARE(lines[0]["account_no"], Json("4210"));
        // Comparing the dumped text also pins the number's form: the typed 1.005 is sent as
        // rounded cents, and zero goes out as 0.0, which a comparison of values could not tell
        // from 0.
        QCOMPARE(lines[0]["debit"].dump(), std::string("1.01"));
        QCOMPARE(lines[0]["credit"].dump(), std::string("0.0"));
        QCOMPARE(lines[1]["credit"].dump(), std::string("1.01"));
        QCOMPARE(lines[1]["booking_text"], Json("Bank"));
        QVERIFY(lines[0]["booking_text"].is_null());

        // Without an id the entry is saved as new, so the working entry's own id must not slip
        // through.
        QVERIFY(entrySaveBody(QStringLiteral("c1"),
                              entryToSave(std::nullopt, working, form))["entry"]["id"]
                    .is_null());
    }

    // A stored line that passes through the form loses its id, its entry_id and also its tax_key,
    // while the booking text survives.
    void editedLinesCarryNoStoredIds()
    {
        const Json stored = {
            {"id", "l1"},     {"entry_id", "e1"}, {"account_no", "1200"},  {"debit", 0},
            {"credit", 12.5}, {"tax_key", "9"},   {"booking_text", "Bank"}};
        const EntryForm form =
            entryFormFor(AccountingJournalEntry{}, {*AccountingJournalLine::fromJson(stored)});
        QCOMPARE(form.lines.size(), 1);
        QCOMPARE(form.lines[0].debit, QStringLiteral("0"));
        QCOMPARE(form.lines[0].credit, QStringLiteral("12.5"));
        const Json saved = form.lines[0].toModel().toJson();
        QVERIFY(saved["id"].is_null());
        QVERIFY(saved["entry_id"].is_null());
        QVERIFY(saved["tax_key"].is_null());
        QCOMPARE(saved["booking_text"], Json("Bank"));
    }

    // A line count of -1 stands for a refused body, which keeps it apart from an entry whose list
    // is merely empty.
    void fetchedEntryNeedsEntryAndLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("lines");
        // The 7 is no object and is skipped without failing the rest, so three elements give two
        // lines.
        QTest::newRow("whole")
            << QByteArray(
                   R"({"entry":{"id":"e1"},"lines":[{"account_no":"1"},7,{"account_no":"2"}]})")
            << 2;
        QTest::newRow("no lines") << QByteArray(R"({"entry":{"id":"e1"}})") << -1;
        QTest::newRow("lines not a list")
            << QByteArray(R"({"entry":{"id":"e1"},"lines":{}})") << -1;
        QTest::newRow("no entry") << QByteArray(R"({"lines":[]})") << -1;
        QTest::newRow("entry not an object") << QByteArray(R"({"entry":"e1","lines":[]})") << -1;
        QTest::newRow("array body") << QByteArray("[]") << -1;
    }
    void fetchedEntryNeedsEntryAndLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, lines);
        const auto fetched = entryWithLinesOf(Json::parse(body.toStdString()));
        QCOMPARE(fetched ? int(fetched->lines.size()) : -1, lines);
    }

    // A missing id and an empty one both show a dash. An id that matches no journal is shown as it
    // is, so the reference stays visible.
    void labelsJournals()
    {
        AccountingJournal general;
        general.id = QStringLiteral("j1");
        general.code = QStringLiteral("AL");
        general.name = QStringLiteral("Allgemein");
        const QList<AccountingJournal> journals{general};
        QCOMPARE(journalLabel(journals, std::nullopt), QStringLiteral("—"));
        QCOMPARE(journalLabel(journals, QString()), QStringLiteral("—"));
        QCOMPARE(journalLabel(journals, QStringLiteral("j1")), QStringLiteral("AL – Allgemein"));
        QCOMPARE(journalLabel(journals, QStringLiteral("gone")), QStringLiteral("gone"));
    }
};

} // namespace tst_ledger_money

// The tests run without a GUI application. The moc include has to follow the class, because
// Q_OBJECT is used in a source file and the generated code needs the full definition.
QTEST_GUILESS_MAIN(tst_ledger_money::TstLedgerMoney)
#include "tst_ledger_money.moc"
