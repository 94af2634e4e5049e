/*
 * Checks the text and list helpers behind the plantrail task page: tag and mention editing at a
 * caret, estimate and date input, assignee lists, attachment details and subtask order. Text goes
 * in with a caret or range, and an edit comes back as new text plus a new caret, or as an empty
 * optional when it cannot be applied. The mention tests cover the steps of one flow: find the
 * query at the caret, list candidates, insert a token and later resolve tokens to member ids.
 * Several tests read the same constant member list.
 */
#include "utils/guess_mime_type.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"

#include <QtTest/QTest>

namespace tst_plantrail_task_page_logic {

using namespace palvero;
using namespace palvero::plantrail_page;

namespace {

PlantrailMaps members(std::initializer_list<Json> items)
{
    PlantrailMaps maps;
    for (const Json &item : items)
        maps.append(PlantrailMap(item));
    return maps;
}

// Builds the shared member list once, on first use. The entries deliberately mix the key spellings
// (id, user_id, id_users, and names with or without the user_ prefix), and the last has an empty
// id, so it must never appear in a result. Changing a name or the order here alters the expected
// lists in the assignee and mention tests.
const PlantrailMaps &space()
{
    static const PlantrailMaps kSpace = members({
        {{"user_id", "u-anna"}, {"firstname", "Anna"}, {"lastname", "Berger"},
         {"email", "anna.berger@example.com"}},
        {{"id_users", "u-andi"}, {"user_firstname", "Andreas"}, {"user_lastname", "Kurz"},
         {"user_email", "andi@example.com"}},
        {{"id", "u-lena"}, {"firstname", "Anna-Lena"}, {"lastname", "Müller"}},
        {{"id", "u-mail"}, {"email", "Ops@Example.com"}},
        {{"id", ""}, {"firstname", "Ghost"}, {"lastname", "Nobody"}},
    });
    return kSpace;
}

// Sets only the id, which is all that the ordering tests compare.
mervane_shared::PlantrailTaskSubtask subtask(const char *id)
{
    mervane_shared::PlantrailTaskSubtask s;
    s.id = QString::fromLatin1(id);
    return s;
}

QStringList idsOf(const Subtasks &list)
{
    QStringList ids;
    for (const auto &s : list)
        ids << s.id;
    return ids;
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. QTEST compares a value with
// the named column of the current row, while QCOMPARE takes both values directly.
class TstPlantrailTaskPageLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tagSuggestionIsInsertedAtTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        // The token around the caret is replaced, and as it is the last one a ", " is added for
        // the next tag: "ui, backend" has 11 characters, so the caret ends at 13.
        QTest::newRow("last token") << "ui, back" << 8 << "backend" << "ui, backend, " << 13;
        // With another tag following, no extra separator is added and the caret stays right behind
        // "backend", at 11.
        QTest::newRow("middle token") << "ui, ba, api" << 6 << "backend" << "ui, backend, api" << 11;
        // A caret of -1 counts as the end of the text, so "ba" is replaced; the suggested name is
        // trimmed.
        QTest::newRow("no selection") << "ui, ba" << -1 << " bug " << "ui, bug, " << 9;
        QTest::newRow("empty field") << "" << 0 << "holz" << "holz, " << 6;
        // The whole field is rejoined with ", ", so spacing also changes in tags that the caret is
        // not in.
        QTest::newRow("commas normalised") << "a,b,   c" << 1 << "x" << "x, b, c" << 1;
    }
    void tagSuggestionIsInsertedAtTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, name);
        const auto edit = insertTagSuggestion(text, caret, name);
        QVERIFY(edit);
        QTEST(edit->text, "expected");
        QTEST(edit->caret, "expectedCaret");
        // A blank name yields no edit, whatever the text and caret of the row.
        QVERIFY(!insertTagSuggestion(text, caret, QStringLiteral("  ")));
    }

    void tagTokenFollowsTheLastComma()
    {
        QCOMPARE(tagToken(QStringLiteral("bug, ba"), 7), QStringLiteral("ba"));
        QCOMPARE(tagToken(QStringLiteral("bug, "), 5), QString());
        // Only the text up to the caret counts, so with the caret at 3 the token is "bug" although
        // another tag follows.
        QCOMPARE(tagToken(QStringLiteral("bug, backend"), 3), QStringLiteral("bug"));
        // Both a negative caret and one beyond the text length become the length.
        QCOMPARE(caretOf(-1, 7), 7);
        QCOMPARE(caretOf(12, 7), 7);
    }

    void estimateIsReadWithEitherSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "1,5" << true << true << 1.5;
        QTest::newRow("whole") << " 2 " << true << true << 2.0;
        // Blank input is valid and means no estimate, which differs from invalid input: both have
        // no hours, but only here is the valid flag set.
        QTest::newRow("empty") << "  " << true << false << 0.0;
        QTest::newRow("two separators") << "1,5.2" << false << false << 0.0;
        QTest::newRow("separator only") << "," << false << false << 0.0;
        // 100000 itself is accepted, while the next row shows that half an hour more is rejected
        // and not clamped.
        QTest::newRow("the most hours") << "100000" << true << true << 100000.0;
        QTest::newRow("beyond the most hours") << "100000,5" << false << false << 0.0;
        QTest::newRow("the reported fault") << "99999999999,5" << false << false << 0.0;
        QTest::newRow("negative") << "-1" << false << false << 0.0;
        QTest::newRow("exponent") << "1e3" << false << false << 0.0;
    }
    void estimateIsReadWithEitherSeparator()
    {
        QFETCH(QString, text);
        const EstimateInput input = parseEstimate(text);
        QTEST(input.valid, "valid");
        QTEST(input.hours.has_value(), "hasValue");
        // The value column holds only a 0.0 placeholder in rows without hours, so it is compared
        // just when a value was parsed.
        if (input.hours)
            QTEST(*input.hours, "value");
    }

    void tagsKeepOrderAndRepeats()
    {
        QCOMPARE(parseTags(QStringLiteral(" a, ,b ,a ")),
                 QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
        QVERIFY(parseTags(QStringLiteral("  ")).isEmpty());
    }

    void datesParseAndFormatInLocalTime()
    {
        QVERIFY(!tryParseDate(QStringLiteral(" ")));
        QVERIFY(!tryParseDate(QStringLiteral("tomorrow")));
        const auto utc = tryParseDate(QStringLiteral("2025-03-07T08:05:00Z"));
        QVERIFY(utc);
        // The date picker starts from the stored UTC day; the field shows local time.
        QCOMPARE(utc->date(), QDate(2025, 3, 7));
        // 08:05 UTC is expected as 09:05, so this line needs a local time zone one hour ahead of
        // UTC on that date.
        QCOMPARE(formatDateTime(utc), QStringLiteral("2025-03-07 09:05"));
        // Text without a zone is taken as local time and comes back unchanged; read as UTC, it
        // would move past midnight in a zone one hour ahead.
        QCOMPARE(formatDateTime(tryParseDate(QStringLiteral("2025-03-07T23:30:00"))),
                 QStringLiteral("2025-03-07 23:30"));
        QCOMPARE(formatDateTime(std::nullopt), QString());
    }

    void columnNameFallsBackToTheId()
    {
        const PlantrailMaps columns = members({{{"id", "c1"}, {"name", "Doing"}}, {{"id", "c2"}}});
        const QString none = QStringLiteral("Unassigned");
        // The id is trimmed before the lookup. A column without a name and an id with no column
        // both show the id, while the unassigned marker and an empty id show the given fallback
        // text.
        QCOMPARE(columnName(QStringLiteral(" c1 "), columns, none), QStringLiteral("Doing"));
        QCOMPARE(columnName(QStringLiteral("c2"), columns, none), QStringLiteral("c2"));
        QCOMPARE(columnName(QStringLiteral("gone"), columns, none), QStringLiteral("gone"));
        QCOMPARE(columnName(kUnassignedColumn, columns, none), none);
        QCOMPARE(columnName(QString(), columns, none), none);
    }

    void assigneeListAddsAnOutsideAssigneeAndSorts()
    {
        const PlantrailMap details(Json{
            {"assigned_to_user",
             {{"id", " u-ext "}, {"firstname", "Zora"}, {"lastname", "Alt"}, {"email", "z@x"}}}});
        // The task's own assignee is added although the space does not list it, with its id
        // trimmed. First and last name are joined without a space for sorting: "anna-lenamüller"
        // comes before "annaberger" because "-" sorts before "b". With a space between the names,
        // u-anna would come first.
        const QList<Member> list = assigneeList(space(), details);
        QStringList ids;
        for (const Member &m : list)
            ids << m.id;
        // Sorted by lower-cased first+last name; the member without a name sorts first.
        QCOMPARE(ids, QStringList({"u-mail", "u-andi", "u-lena", "u-anna", "u-ext"}));
        const PlantrailMap known(Json{{"assigned_to_user", {{"id", "u-anna"}}}});
        // An assignee who is already in the space is not added twice, and the entry with the empty
        // id is dropped, which leaves four of the five.
        QCOMPARE(assigneeList(space(), known).size(), 4);
    }

    void mentionTokens()
    {
        // A token is the lower-cased first and last name joined by a dot. The hyphen and the "ü"
        // are removed and not transliterated, hence "mller".
        QCOMPARE(mentionToken(Json{{"firstname", "Anna-Lena"}, {"lastname", "Müller"}}),
                 QStringLiteral("annalena.mller"));
        QCOMPARE(mentionToken(Json{{"user_firstname", "Anna"}, {"user_lastname", "Berger"}}),
                 QStringLiteral("anna.berger"));
        // Without a last name the token falls back to the trimmed, lower-cased e-mail. The bare
        // "x" below is not accepted as an e-mail, so the token becomes "user".
        QCOMPARE(mentionToken(Json{{"firstname", "Anna"}, {"email", " Ops@Example.com "}}),
                 QStringLiteral("ops@example.com"));
        QCOMPARE(mentionToken(Json{{"email", "x"}}), QStringLiteral("user"));
    }

    void mentionQueryUpToTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("start");
        QTest::newRow("at alone") << "@" << 1 << true << "" << 0;
        // The start is the index of the "@" itself, here 3, and the query after it is lower-cased.
        QTest::newRow("typed an") << "hi @An" << 6 << true << "an" << 3;
        QTest::newRow("umlaut closes") << "hi @anü" << 7 << false << "" << 0;
        QTest::newRow("blank closes") << "hi @an " << 7 << false << "" << 0;
        QTest::newRow("caret moved back") << "@anna hello" << 5 << true << "anna" << 0;
        // An "@" inside a word also opens a query, and the dot is a permitted query character.
        QTest::newRow("inside e-mail") << "mail x@y.de" << 11 << true << "y.de" << 6;
        QTest::newRow("33 characters") << "@" + QString(33, 'a') << 34 << false << "" << 0;
        // Unlike caretOf, which clamps, a caret beyond the text gives no query at all.
        QTest::newRow("caret beyond") << "@an" << 9 << false << "" << 0;
        QTest::newRow("enter after the query closes") << "hi @an\n" << 7 << false << "" << 0;
        QTest::newRow("new line then at") << "hi\n@an" << 6 << true << "an" << 3;
    }
    void mentionQueryUpToTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, open);
        const auto query = mentionQueryAt(text, caret);
        QCOMPARE(query.has_value(), open);
        if (query) {
            QTEST(query->query, "query");
            QTEST(query->start, "start");
            // The end equals the caret, so start and end together cover the "@" and what has been
            // typed so far.
            QCOMPARE(query->end, caret);
        }
    }

    void mentionCandidatesAreEightInNameOrder()
    {
        PlantrailMaps many;
        // The members are added in reverse, so the result m0 to m7 proves that sorting happens
        // before the cut to eight. Cutting first would keep m9 to m2.
        for (int i = 9; i >= 0; --i)
            many.append(PlantrailMap(Json{{"id", "m" + std::to_string(i)},
                                          {"firstname", "Name" + std::to_string(i)}}));
        const QList<Member> all = mentionCandidates(many, QString());
        QCOMPARE(all.size(), 8);
        QCOMPARE(all.first().id, QStringLiteral("m0"));
        QCOMPARE(all.last().id, QStringLiteral("m7"));

        QStringList ids;
        for (const Member &m : mentionCandidates(space(), QStringLiteral("an")))
            ids << m.id;
        QCOMPARE(ids, QStringList({"u-andi", "u-lena", "u-anna"}));
    }

    void insertMentionReplacesTheQuery()
    {
        // The range 3 to 6 includes the "@", which the inserted text supplies again along with a
        // trailing space. The caret lands behind that space, ready for more typing.
        const auto edit = insertMention(QStringLiteral("hi @an"), 3, 6, QStringLiteral("anna.berger"));
        QVERIFY(edit);
        QCOMPARE(edit->text, QStringLiteral("hi @anna.berger "));
        QCOMPARE(edit->caret, int(edit->text.size()));
        // A range beyond the text, or one whose end lies before its start, yields no edit.
        QVERIFY(!insertMention(QStringLiteral("hi"), 3, 6, QStringLiteral("x")));
        QVERIFY(!insertMention(QStringLiteral("hi @an"), 5, 4, QStringLiteral("x")));
    }

    void mentionedIdsByEqualOrPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("one character") << "@a hi" << QStringList();
        QTest::newRow("nobody") << "@zz" << QStringList();
        // Case is ignored, and a member mentioned twice is returned once.
        QTest::newRow("token twice") << "@anna.berger and @Anna.Berger" << QStringList{"u-anna"};
        // When one prefix fits several members, they come in member list order, not in the name
        // order used for the candidates.
        QTest::newRow("prefix names several") << "@an" << QStringList{"u-anna", "u-andi", "u-lena"};
        // "kurz" is not the start of "andreas.kurz", so the last name alone must also be matched.
        QTest::newRow("tokens in text order") << "@kurz @annalena" << QStringList{"u-andi", "u-lena"};
        QTest::newRow("e-mail token") << "see @ops@example.com" << QStringList{"u-mail"};
        // "andi" fits neither his first name nor his token, only the start of his e-mail address;
        // the "x" before the "@" does not prevent the match.
        QTest::newRow("inside an address") << "x@andi" << QStringList{"u-andi"};
    }
    void mentionedIdsByEqualOrPrefix()
    {
        QFETCH(QString, text);
        QTEST(extractMentionUserIds(text, space()), "ids");
    }

    void mentionSpansNeedTwoCharacters()
    {
        QVERIFY(mentionSpans(QStringLiteral("@a")).isEmpty());
        // Each pair is a start and a length, found without looking at any member. The second
        // starts at 11 and is 8 long because the closing full stop counts as a token character.
        const auto spans = mentionSpans(QStringLiteral("hi @ab and @nobody."));
        QCOMPARE(spans.size(), 2);
        QCOMPARE(spans.at(0), qMakePair(3, 3));
        QCOMPARE(spans.at(1), qMakePair(11, 8));
    }

    void attachmentKindsAndSizes()
    {
        // With an empty MIME type the file extension decides, regardless of case. Two lines down,
        // a padded image type wins over the extension "bin".
        QVERIFY(isPdf(QString(), QStringLiteral("Scan.PDF")));
        QVERIFY(!isImage(QString(), QStringLiteral("Scan.PDF")));
        QVERIFY(isImage(QStringLiteral(" Image/PNG"), QStringLiteral("x.bin")));
        QVERIFY(isImage(QString(), QStringLiteral("a.TIFF")));
        QVERIFY(!isImage(QString(), QStringLiteral("notes.txt")));
        QCOMPARE(formatSize(0), QStringLiteral("0 B"));
        QCOMPARE(formatSize(1023), QStringLiteral("1023 B"));
        QCOMPARE(formatSize(1024), QStringLiteral("1.0 KB"));
        QCOMPARE(formatSize(1536), QStringLiteral("1.5 KB"));
        // Units step by 1024: 5000000 / 1048576 is about 4.77, shown with one decimal as 4.8.
        QCOMPARE(formatSize(5000000), QStringLiteral("4.8 MB"));
        // A size stored as a string is parsed; unreadable text and a missing field both give 0.
        QCOMPARE(sizeOf(PlantrailMap(Json{{"size_bytes", "2048"}})), 2048);
        QCOMPARE(sizeOf(PlantrailMap(Json{{"size_bytes", "big"}})), 0);
        QCOMPARE(sizeOf(PlantrailMap(Json::object())), 0);
        QCOMPARE(attachmentFileName(PlantrailMap(Json::object())), QStringLiteral("file"));
        QCOMPARE(attachmentFileName(PlantrailMap(Json{{"file_name", " a.png "}})),
                 QStringLiteral("a.png"));
        QCOMPARE(downloadExtension(QStringLiteral("archive.tar.gz")), QStringLiteral("gz"));
        QCOMPARE(downloadExtension(QStringLiteral("README")), QString());
        QCOMPARE(guessMimeType(QStringLiteral("Photo.JPEG")), QStringLiteral("image/jpeg"));
        QCOMPARE(guessMimeType(QStringLiteral("data.bin")),
                 QStringLiteral("application/octet-stream"));
    }

    void reorderIndexArithmetic_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("ids");
        // The target is a gap in the list as it was before the move, so 3 means behind the last of
        // three items.
        QTest::newRow("first below last") << 0 << 3 << QStringList{"s2", "s3", "s1"};
        QTest::newRow("last to top") << 2 << 0 << QStringList{"s3", "s1", "s2"};
        // Gap 2 lies directly behind item 1, so nothing would move and no new order is returned.
        QTest::newRow("onto itself") << 1 << 2 << QStringList();
        QTest::newRow("same place") << 1 << 1 << QStringList();
        QTest::newRow("outside") << 3 << 0 << QStringList();
        QTest::newRow("negative") << -1 << 0 << QStringList();
    }
    void reorderIndexArithmetic()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, ids);
        const Subtasks shown{subtask("s1"), subtask("s2"), subtask("s3")};
        const auto result = reorderedIds(shown, from, to);
        // A missing result is turned into an empty list, which lets the rows express "no reorder"
        // without a separate column.
        QCOMPARE(result.value_or(QStringList()), ids);
    }

    void pendingOrderAppliesOnlyToTheSameSubtasks()
    {
        const Subtasks held{subtask("s1"), subtask("s2"), subtask("s3")};
        QCOMPARE(idsOf(effectiveSubtasks(held, QStringList{"s3", "s1", "s2"})),
                 QStringList({"s3", "s1", "s2"}));
        // A pending order applies only if it names exactly the held subtasks. One id too few, or
        // the unknown s9 in place of s2, and the held order is kept whole, so no subtask
        // disappears from the result.
        QCOMPARE(idsOf(effectiveSubtasks(held, QStringList{"s3", "s1"})),
                 QStringList({"s1", "s2", "s3"}));
        QCOMPARE(idsOf(effectiveSubtasks(held, QStringList{"s3", "s1", "s9"})),
                 QStringList({"s1", "s2", "s3"}));
        QCOMPARE(idsOf(effectiveSubtasks(held, std::nullopt)), QStringList({"s1", "s2", "s3"}));
    }
};

} // namespace tst_plantrail_task_page_logic

QTEST_GUILESS_MAIN(tst_plantrail_task_page_logic::TstPlantrailTaskPageLogic)
#include "tst_plantrail_task_page_logic.moc"
