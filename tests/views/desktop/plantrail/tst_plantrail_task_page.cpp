/*
 * Drives the task page of the Plantrail desktop view against a scripted backend and checks both
 * what the page shows and which requests it sends. A test first adjusts the stored content, then
 * calls open(), which serves that content, builds the page and waits for its first loads. After
 * that it scripts the answers for the writes it will cause, acts on child widgets found by object
 * name, and compares recorded request bodies, label texts and toasts. Content changed after open()
 * is not served by itself, so the order matters. Answers arrive through the event loop, which is
 * why results are polled with the QTRY_ macros.
 */
#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "toolkit/elided_label.h"
#include "toolkit/toast.h"
#include "views/desktop/plantrail/plantrail_task_page.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace tst_plantrail_task_page {

using namespace palvero;
using namespace palvero::test;
using namespace std::chrono_literals;

namespace {

// Gives a null string when there is no toast, so an empty result doubles as the check that nothing
// was reported to the user.
QString toastText()
{
    const Toast *toast = findAnywhere<Toast>();
    return toast ? toast->text() : QString();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot, and again for each row of a slot
// that has a matching _data slot. No test therefore sees the page, requests or content of another.
class TstPlantrailTaskPage final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<PlantrailPageFixture>();
        // Tests edit this copy in place, so it goes back to the defaults each time.
        _content = TaskContent();
    }
    void cleanup()
    {
        // The page was given references to the fixture's context and model, so it has to go first.
        _page.reset();
        _fixture.reset();
    }

    // Covers the state before the details arrive, which open() cannot show because it waits for
    // them to load. The name handed over is two blanks, so the title falls back to "Task", and
    // saving stays locked while there is no form content to send.
    void blankNameReadsTaskWhileTheDetailsLoad()
    {
        // The held answer keeps the load under way for the whole test; with a normal answer the
        // checks below would race against the filled form.
        _fixture->engine.backend.on("GET", api("plantrail/tasks/get"),
                                    reply(200, Json{{"task", _content.details}}).held());
        _page = std::make_unique<PlantrailTaskPage>(*_fixture->engine.context, _fixture->model(),
                                                    QStringLiteral("t1"), QStringLiteral("  "));
        _page->show();
        QCOMPARE(label("plantrailTaskTitle"), QStringLiteral("Task"));
        QCOMPARE(label("plantrailTaskStatusPill"), QStringLiteral("Status: Unassigned"));
        QVERIFY(!label("plantrailTaskLoading").isEmpty());
        QVERIFY(!child<QPushButton>("plantrailTaskSave")->isEnabled());
    }

    // Uses 24 tags, far more than fit side by side on a page 1000 pixels wide, to force several
    // rows.
    void storedTagsWrapOntoFurtherRows()
    {
        Json tags = Json::array();
        for (int i = 0; i < 24; ++i)
            tags.push_back({{"name", "werkstatt-" + std::to_string(i)}});
        _content.details["tags"] = tags;
        open();
        const auto chips = _page->findChildren<QLabel *>(QStringLiteral("taskTagChip"));
        QCOMPARE(chips.size(), 24);
        // Wrapped, and the row grown to hold every chip, once the layout has settled.
        const QWidget *row = child<QWidget>("taskStoredTags");
        // A chip's geometry and the row's rect are compared directly, which works because both are
        // in the row's coordinates. The first condition proves that wrapping took place, the
        // second that no chip is cut off by a row that stayed too low.
        const auto wrappedInside = [&] {
            return chips.last()->y() > chips.first()->y() &&
                   std::all_of(chips.cbegin(), chips.cend(), [row](const QLabel *chip) {
                       return row->rect().contains(chip->geometry());
                   });
        };
        QTRY_VERIFY(wrappedInside());
    }

    // Changes name and status together. The new column goes out in a request of its own, before
    // the update that carries the name, and the loads that follow must not fill the form a second
    // time.
    void formIsFilledOnceAndTheMoveGoesFirst()
    {
        open();
        QCOMPARE(label("plantrailTaskTitle"), QStringLiteral("Fronten fräsen"));
        QCOMPARE(child<QLineEdit>("taskName")->text(), QStringLiteral("Fronten fräsen"));
        child<QLineEdit>("taskName")->setText(QStringLiteral("Fronten fräsen und bohren"));
        auto *status = child<QComboBox>("taskStatus");
        choose(status, status->findData(QStringLiteral("b")));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                    reply(200, Json{{"task", {{"id", "t1"}, {"column_id", "b"}}}}));
        // This answer still carries the old name, so a form that refilled itself from it would
        // lose the typed one and fail the last check.
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", _content.details}}));
        save();
        // The update is the second of the two writes, so once it is recorded the move has been
        // recorded too.
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 1);
        QList<QByteArray> order;
        // The page's loads are mixed in with the writes, so only the POST requests are kept for
        // the comparison of order.
        for (const RecordedRequest &request : _fixture->engine.backend.requests())
            if (request.method == "POST")
                order.append(request.path());
        QCOMPARE(order, QList<QByteArray>({api("plantrail/tasks/move"), api("plantrail/tasks/update")}));
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/move").first()["column_id"], Json("b"));
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/update").first()["name"],
                 Json("Fronten fräsen und bohren"));
        // The reloads bring the old name back from the server; the form keeps what was typed.
        QTRY_VERIFY(child<QPushButton>("plantrailTaskSave")->isEnabled());
        QCOMPARE(child<QLineEdit>("taskName")->text(), QStringLiteral("Fronten fräsen und bohren"));
    }

    // Saves three times: without a status change, with a change whose move fails, and once more
    // without touching the form. The update counts 1, 1, 2 and the move counts 0, 1, 2 show that
    // an unchanged status sends no move, a failed move holds the update back, and the next save
    // sends both.
    void noMoveWithoutAChangeAndAFailedMoveIsTriedAgain()
    {
        open();
        // Repeated because two of the three saves get as far as the update.
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", _content.details}}).repeated());
        save();
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 1);
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/move").isEmpty());
        QTRY_VERIFY(child<QPushButton>("plantrailTaskSave")->isEnabled());

        auto *status = child<QComboBox>("taskStatus");
        choose(status, 0); // "Unassigned": out of every column
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"), reply(500, Json{{"error", "x"}}));
        save();
        QTRY_COMPARE(toastText(), QStringLiteral("Status ändern fehlgeschlagen."));
        // Still the one from the first save: the update is not sent when the move before it
        // failed.
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 1);
        // Leaving every column is sent as an explicit null, not as a missing key or an empty text.
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/move").first()["column_id"].is_null());
        QTRY_VERIFY(child<QPushButton>("plantrailTaskSave")->isEnabled());
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                    reply(200, Json{{"task", {{"id", "t1"}, {"column_id", nullptr}}}}));
        // The status box is not touched again here. The move goes out a second time only because
        // the page still counts the failed change as unsent.
        save();
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/move").size(), 2);
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 2);
    }

    // Rows for the test of the same name. An empty sentHours marks input that must be refused, in
    // which case sentTags is not looked at.
    void estimateAndTagsAreSentAsRead_data()
    {
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QByteArray>("sentHours");
        QTest::addColumn<QByteArray>("sentTags");
        // Plain literals are stored as QString, so the byte columns need an explicit QByteArray to
        // match their declared type. Both are JSON text, compared with dump().
        QTest::newRow("comma decimal") << "1,5" << "a" << QByteArray("1.5") << QByteArray(R"(["a"])");
        // Entries are trimmed and blank ones dropped, but order and duplicates stay: " a, ,b ,a "
        // becomes a, b, a. The estimate goes out as 2, not 2.0.
        QTest::newRow("whole number") << "2" << " a, ,b ,a " << QByteArray("2")
                                      << QByteArray(R"(["a","b","a"])");
        QTest::newRow("two separators") << "1,5.2" << "" << QByteArray() << QByteArray();
    }
    void estimateAndTagsAreSentAsRead()
    {
        QFETCH(QString, estimate);
        QFETCH(QString, tags);
        QFETCH(QByteArray, sentHours);
        QFETCH(QByteArray, sentTags);
        open();
        child<QLineEdit>("taskEstimate")->setText(estimate);
        child<QLineEdit>("taskTags")->setText(tags);
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", _content.details}}));
        save();
        // Refused input must stop the whole save, so besides the message there must be no update
        // at all.
        if (sentHours.isEmpty()) {
            QTRY_COMPARE(toastText(), QStringLiteral("Estimate hours ist ungültig."));
            QVERIFY(_fixture->bodiesTo("plantrail/tasks/update").isEmpty());
            return;
        }
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 1);
        const Json body = _fixture->bodiesTo("plantrail/tasks/update").first();
        QCOMPARE(QByteArray::fromStdString(body["estimate_hours"].dump()), sentHours);
        QCOMPARE(QByteArray::fromStdString(body["tags"].dump()), sentTags);
    }

    // Fields that held a value and were emptied go out as null, so the server drops them;
    // fields that were empty all along stay out of the request.
    void emptiedFieldsAreClearedOnTheServer()
    {
        // Replaces the default details completely. There is no due_date in here, which makes it
        // the field that was empty all along.
        _content.details = {{"id", "t1"},          {"name", "Fräsen"},
                            {"column_id", "a"},    {"priority", "high"},
                            {"assigned_to", "m1"}, {"start_date", "2026-03-05T07:00:00Z"},
                            {"estimate_hours", 3}};
        open();
        QCOMPARE(child<QComboBox>("taskAssignee")->currentData().toString(), QStringLiteral("m1"));
        child<QPushButton>("taskClearStart")->click();
        // Clearing a date that was never set must not count as a change; the check on due_date
        // below relies on this click.
        child<QPushButton>("taskClearDue")->click();
        QVERIFY(child<QLineEdit>("taskStart")->text().isEmpty());
        choose(child<QComboBox>("taskAssignee"), 0);
        choose(child<QComboBox>("taskPriority"), 0);
        child<QLineEdit>("taskEstimate")->clear();
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", _content.details}}));
        save();
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/update").size(), 1);
        const Json body = _fixture->bodiesTo("plantrail/tasks/update").first();
        // A key that is present with null tells the server to clear the field, while a missing key
        // leaves it alone, so both halves are checked. The key is passed as the message to show
        // which field failed.
        for (const char *key : {"start_date", "assigned_to", "priority", "estimate_hours"}) {
            QVERIFY2(body.contains(key) && body[key].is_null(), key);
        }
        QVERIFY(!body.contains("due_date"));
        // The answer and the served details still hold the old start date, yet the field the user
        // emptied stays empty after the save.
        QTRY_VERIFY(child<QPushButton>("plantrailTaskSave")->isEnabled());
        QVERIFY(child<QLineEdit>("taskStart")->text().isEmpty());
    }

    // Suggestions belong to the token behind the last comma. Typing "ui, back" asks once, for
    // "back", and a click replaces just that token and leaves "ui" as it was.
    void tagSuggestionsAreAskedForAfterThePauseAndInserted()
    {
        open(20ms);
        auto *tags = child<QLineEdit>("taskTags");
        // The second entry has a blank name and must be left out, so a single button is expected
        // below.
        _fixture->engine.backend.on(
            "GET", api("plantrail/tags/search"),
            reply(200, Json{{"tags", maps({{{"name", "backend"}}, {{"name", " "}}})}}));
        tags->setFocus();
        QTest::keyClicks(tags, QStringLiteral("ui, back"));
        QTRY_COMPARE(_fixture->engine.requestsTo("GET", "plantrail/tags/search").size(), 1);
        QCOMPARE(queryValue(_fixture->engine.requestsTo("GET", "plantrail/tags/search").first(), "q"),
                 QByteArray("back"));
        QTRY_COMPARE(_page->findChildren<QPushButton *>(QStringLiteral("taskTagSuggestion")).size(), 1);
        _page->findChild<QPushButton *>(QStringLiteral("taskTagSuggestion"))->click();
        // A comma and a blank are added behind the inserted tag, and the caret goes to the end so
        // that the next tag can be typed at once.
        QCOMPARE(tags->text(), QStringLiteral("ui, backend, "));
        QCOMPARE(tags->cursorPosition(), int(tags->text().size()));
        QTRY_VERIFY(_page->findChildren<QPushButton *>(QStringLiteral("taskTagSuggestion")).isEmpty());
        // Back to a comma: no token, the suggestions are cleared and nothing more is asked.
        QTest::keyClick(tags, Qt::Key_Backspace);
        // That nothing was sent can only be told once the delay has run out and calls under way
        // have ended; checked at once, the count would be 1 in any case.
        QVERIFY(passTimersOf(20ms));
        QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        QCOMPARE(_fixture->engine.requestsTo("GET", "plantrail/tags/search").size(), 1);
    }

    // Each row gives the text, the caret position and the members expected in the box. What counts
    // is the text between the @ and the caret, not the whole word or line.
    void mentionBoxFollowsTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("candidates");
        const QStringList all = {"m1", "m2", "m3"}; // in name order
        QTest::newRow("at sign alone") << "@" << 1 << all;
        QTest::newRow("part of a name") << "@an" << 3 << QStringList{"m1", "m2"};
        QTest::newRow("umlaut closes") << "@anü" << 4 << QStringList();
        // The caret stands right behind "@anna", so " hallo" is not part of the query and m1 alone
        // is left.
        QTest::newRow("caret back behind a mention") << "@anna hallo" << 5 << QStringList{"m1"};
        // Position 13 is the end of the text. An @ in the middle of a word opens the box as well,
        // here with "st" as the query.
        QTest::newRow("inside an e-mail") << "mail carla@st" << 13 << QStringList{"m3"};
        QTest::newRow("blank closes") << "@anna " << 6 << QStringList();
    }
    void mentionBoxFollowsTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, candidates);
        open();
        auto *composer = child<QPlainTextEdit>("commentComposer");
        composer->setPlainText(text);
        // Setting the text leaves the caret at the start, so it is moved afterwards; the box has
        // to follow this move without any typing.
        QTextCursor cursor = composer->textCursor();
        cursor.setPosition(caret);
        composer->setTextCursor(cursor);
        QStringList shown;
        for (const QPushButton *button :
             _page->findChildren<QPushButton *>(QStringLiteral("mentionCandidate")))
            shown.append(button->property("memberId").toString());
        QCOMPARE(shown, candidates);
        QCOMPARE(child<QWidget>("mentionCandidates")->isVisible(), !candidates.isEmpty());
    }

    // The click replaces the typed "@an" with the member's full token and a blank, keeps the text
    // before it, and closes the box.
    void choosingACandidateInsertsItsToken()
    {
        open();
        auto *composer = child<QPlainTextEdit>("commentComposer");
        composer->setFocus();
        QTest::keyClicks(composer, QStringLiteral("hi @an"));
        const auto found = _page->findChildren<QPushButton *>(QStringLiteral("mentionCandidate"));
        QCOMPARE(found.size(), 2);
        found.at(0)->click(); // Anna Berger
        QCOMPARE(composer->toPlainText(), QStringLiteral("hi @anna.berger "));
        QCOMPARE(composer->textCursor().position(), int(composer->toPlainText().size()));
        QVERIFY(!child<QWidget>("mentionCandidates")->isVisible());
    }

    // Return is not taken as a choice from the open box: it breaks the line, and the unfinished
    // "@an" stays as plain text. A query on the next line then works on its own and leaves the
    // first line alone.
    void enterAfterAQueryClosesTheBoxAndKeepsTheNewLine()
    {
        open();
        auto *composer = child<QPlainTextEdit>("commentComposer");
        composer->setFocus();
        QTest::keyClicks(composer, QStringLiteral("hi @an"));
        QVERIFY(child<QWidget>("mentionCandidates")->isVisible());
        QTest::keyClick(composer, Qt::Key_Return);
        QCOMPARE(composer->toPlainText(), QStringLiteral("hi @an\n"));
        QVERIFY(!child<QWidget>("mentionCandidates")->isVisible());
        QVERIFY(_page->findChildren<QPushButton *>(QStringLiteral("mentionCandidate")).isEmpty());

        QTest::keyClicks(composer, QStringLiteral("@an"));
        // Looked up anew, as the buttons of the first query were removed when the box closed.
        const auto found = _page->findChildren<QPushButton *>(QStringLiteral("mentionCandidate"));
        QCOMPARE(found.size(), 2);
        found.at(0)->click();
        QCOMPARE(composer->toPlainText(), QStringLiteral("hi @an\n@anna.berger "));
    }

    // Goes through three sends: blank text, which is dropped without a message, a refused one,
    // which keeps the text for another try, and one that succeeds and empties the field.
    void sendingHandsOverTheTextAndEachMentionOnce()
    {
        open();
        auto *composer = child<QPlainTextEdit>("commentComposer");
        composer->setPlainText(QStringLiteral("   "));
        child<QPushButton>("commentSend")->click();
        // A send would count as under way from the click until its answer was taken in.
        QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/comments/create").isEmpty());
        QVERIFY(toastText().isEmpty());

        _fixture->engine.backend.on("POST", api("plantrail/tasks/comments/create"),
                                    reply(500, Json{{"error", "down"}}));
        composer->setPlainText(QStringLiteral("@anna.berger und @bernd @anna.berger @a"));
        child<QPushButton>("commentSend")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("Kommentar konnte nicht gesendet werden."));
        QCOMPARE(composer->toPlainText(), QStringLiteral("@anna.berger und @bernd @anna.berger @a"));
        const Json body = _fixture->bodiesTo("plantrail/tasks/comments/create").first();
        // The member mentioned twice is listed once, in order of first mention, and "@a" adds
        // nobody.
        QCOMPARE(body["mention_user_ids"], Json::array({"m1", "m2"}));

        _fixture->engine.backend.on("POST", api("plantrail/tasks/comments/create"),
                                    reply(200, Json{{"comment", {{"id", "c9"}}}}));
        // A click on a disabled button does nothing, so the retry has to wait until the failed
        // send has released it.
        QTRY_VERIFY(child<QPushButton>("commentSend")->isEnabled());
        child<QPushButton>("commentSend")->click();
        QTRY_VERIFY(composer->toPlainText().isEmpty());
    }

    // The second comment has nothing but a body. Its author falls back to "User" and its time
    // label stays hidden.
    void commentsShowAuthorTimeAndHighlightedMentions()
    {
        _content.comments = maps({
            {{"body", "hallo @ab und @a"}, {"created_at", "2026-03-05 09:00"},
             {"user", {{"firstname", "Anna"}, {"lastname", "Berger"}}}},
            {{"body", "ohne alles"}},
        });
        open();
        const auto authors = _page->findChildren<QLabel *>(QStringLiteral("commentAuthor"));
        QCOMPARE(authors.size(), 2);
        QCOMPARE(qobject_cast<ElidedLabel *>(authors.at(0))->fullText(), QStringLiteral("Anna Berger"));
        QCOMPARE(qobject_cast<ElidedLabel *>(authors.at(1))->fullText(), QStringLiteral("User"));
        const auto times = _page->findChildren<QLabel *>(QStringLiteral("commentTime"));
        QCOMPARE(times.at(0)->text(), QStringLiteral("2026-03-05 09:00"));
        QVERIFY(!times.at(1)->isVisible());
        const QString html =
            _page->findChildren<QLabel *>(QStringLiteral("commentBody")).at(0)->text();
        // One highlighted span for two @ words: "@ab" is marked, while "@a" with its single letter
        // stays plain text.
        QCOMPARE(html.count(QStringLiteral("font-weight:600")), 1);
        QVERIFY(html.contains(QStringLiteral("@ab</span>")));
    }

    // The expected times belong to a clock one hour ahead of UTC in winter and two in summer, so
    // the tests must run in such a time zone. For the offset row, 10:05 at +04:00 is 06:05 UTC and
    // shows as 08:05. A time without a zone is shown unchanged, and text that is no date is only
    // trimmed.
    void commentTimeShowsOnTheReadersClock_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc instant, winter") << "2026-12-17T16:22:39.670Z" << "2026-12-17 17:22";
        QTest::newRow("utc instant, summer") << "2026-07-01T06:05:00Z" << "2026-07-01 08:05";
        QTest::newRow("offset") << "2026-07-01T10:05:00+04:00" << "2026-07-01 08:05";
        QTest::newRow("no zone") << "2026-03-05T09:00:00" << "2026-03-05 09:00";
        QTest::newRow("not a date") << " gestern " << "gestern";
    }
    void commentTimeShowsOnTheReadersClock()
    {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        // Spelled createdAt here and created_at in the test above; the page reads both.
        _content.comments = maps({{{"body", "x"}, {"createdAt", sent.toStdString()}}});
        open();
        QCOMPARE(child<QLabel>("commentTime")->text(), shown);
    }

    // Return adds a line and does not send. The height of one line is measured first, as the base
    // for both the growth and the shrinking at the end.
    void returnStartsALineThatStaysInSight()
    {
        open();
        auto *composer = child<QPlainTextEdit>("commentComposer");
        composer->setFocus();
        QTest::keyClicks(composer, QStringLiteral("eins"));
        const int oneLine = composer->height();
        // Each new line grows the field up to four lines; the first line never scrolls away.
        int previous = oneLine;
        for (const char *line : {"zwei", "drei", "vier"}) {
            QTest::keyClick(composer, Qt::Key_Return);
            QTest::keyClicks(composer, QString::fromLatin1(line));
            QTRY_VERIFY(composer->height() > previous);
            previous = composer->height();
            QCOMPARE(composer->verticalScrollBar()->value(), 0);
        }
        QTest::keyClick(composer, Qt::Key_Return);
        QTest::keyClicks(composer, QStringLiteral("fuenf"));
        // The fifth line no longer adds height; from here on the field scrolls.
        QCOMPARE(composer->height(), previous);
        QCOMPARE(composer->toPlainText(), QStringLiteral("eins\nzwei\ndrei\nvier\nfuenf"));
        // Sent, the field is emptied and shrinks back to one line.
        _fixture->engine.backend.on("POST", api("plantrail/tasks/comments/create"),
                                    reply(200, Json{{"comment", {{"id", "c9"}}}}));
        QTest::mouseClick(child<QPushButton>("commentSend"), Qt::LeftButton);
        QTRY_VERIFY(composer->toPlainText().isEmpty());
        QTRY_COMPARE(composer->height(), oneLine);
        // One request in all, from the click: none of the four Return keys sent anything.
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/comments/create").size(), 1);
    }

private:
    // Shows the page for task t1 and returns once its first loads are through. Tests that wait for
    // tag suggestions pass a short delay. It has to return void, since the QTRY_ macros leave the
    // function with a plain return on failure.
    void open(std::chrono::milliseconds tagDelay = PlantrailTaskPage::kTagSuggestDelay)
    {
        // The answers must be in place before the page exists, because it starts loading on its
        // own.
        _fixture->serve(_content);
        _page = std::make_unique<PlantrailTaskPage>(*_fixture->engine.context, _fixture->model(),
                                                    QStringLiteral("t1"), QStringLiteral("Fronten"),
                                                    nullptr, tagDelay);
        // A fixed size keeps wrapping and field heights from depending on the platform's default
        // window.
        _page->resize(1000, 1400);
        _page->show();
        QTRY_VERIFY(child<QWidget>("plantrailTaskForm")->isVisible());
        QTRY_VERIFY(!_fixture->model().isTaskDetailsLoading());
        // Waits for the second member list request as well, so that the first loads have gone out
        // before a test scripts or counts requests of its own.
        QTRY_VERIFY(_fixture->engine.requestsTo("GET", "plantrail/spaces/members/list").size() >= 2);
    }
    // Does nothing while the button is disabled, so a test that saves again first waits for it to
    // be enabled.
    void save() { child<QPushButton>("plantrailTaskSave")->click(); }
    // As a user's choice: the page follows `activated`, not programmatic changes.
    static void choose(QComboBox *box, int index)
    {
        // The index is set before the signal, so that a slot reading the box already finds the new
        // entry.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Finds a widget by object name at any depth of the page. A missing name ends the whole run
    // with that name in the output, so callers may use the result without a null check. With
    // several widgets of one name it gives the first.
    template <typename T> T *child(const char *name) const
    {
        T *found = _page->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QString label(const char *name) const
    {
        const auto *label = child<QLabel>(name);
        // An elided label's text() may be cut to fit its width, so the full text is compared
        // instead.
        const auto *elided = qobject_cast<const ElidedLabel *>(label);
        return elided ? elided->fullText() : label->text();
    }

    // Declared before the page, so that it is also destroyed after it.
    std::unique_ptr<PlantrailPageFixture> _fixture;
    TaskContent _content;
    std::unique_ptr<PlantrailTaskPage> _page;
};

} // namespace tst_plantrail_task_page

// QTEST_MAIN supplies the QApplication that widgets need. The class is declared in a .cpp file, so
// the moc output has to be included below it.
QTEST_MAIN(tst_plantrail_task_page::TstPlantrailTaskPage)
#include "tst_plantrail_task_page.moc"
