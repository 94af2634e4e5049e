/*
 * Drives a direct-message chat pane, built with its real service, state and view model, against a
 * scripted backend and checks what appears on screen and what goes over the wire. Most tests
 * create a Fixture with a first page of messages, add further backend replies, then call open(),
 * which builds the pane and waits for loading to end. From there they act through key, wheel,
 * mouse and drop events or the view model, and find widgets by object name. A reply has to be
 * registered before the action that asks for it, and a held one keeps the pane in its busy state
 * until it is released. The preview dialog is tested alone, without a Fixture.
 */
#include "app_modules.h"
#include "engine/file_dialogs.h"
#include "global/app_theme.h"
#include "global/session_state.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "tests/support/fake_file_dialogs.h"
#include "toolkit/toast.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "views/common/chat/attachment_preview_dialog.h"
#include "views/common/chat/chat_composer.h"
#include "views/common/chat/chat_message_list.h"
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/desktop/messenger/dm_chat_pane_scope.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtGui/QPdfWriter>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_dm_chat_pane_view {

using namespace palvero;
using namespace palvero::test;

namespace {

// Used both to script the replies for message pages and to pick the page requests out of the
// recorded ones.
constexpr const char *kMessages = "/api/messenger/messages/list";

// Builds one server message whose id, body and time all follow from its number, so a higher number
// is a later message: message(31, ...) is m31, created at 08:31 UTC. Keys in extra replace the
// defaults or are added to them.
Json message(int number, const char *from, Json extra = Json::object())
{
    Json m = {{"id", "m" + std::to_string(number)},
              {"from", from},
              {"body", "Nachricht " + std::to_string(number)},
              {"created_at", QDateTime(QDate(2026, 3, 7), QTime(8, 0), Qt::UTC)
                                 .addSecs(qint64(number) * 60)
                                 .toString(Qt::ISODateWithMs)
                                 .toStdString()}};
    // Merged after the defaults so that extra wins: {"body", ""} blanks the text while the id
    // stays m1, by which the tests find the row.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Messages numbered [first, first + count), newest first as the server lists them.
Json page(int first, int count)
{
    Json list = Json::array();
    // Counts down, so page(31, 30) gives m60 first and m31 last. Odd numbers come from u1, whom
    // the Fixture signs in, and even ones from u2, so a page mixes own and received messages.
    for (int n = first + count - 1; n >= first; --n)
        list.push_back(message(n, n % 2 ? "u1" : "u2"));
    return Json{{"messages", list}};
}

// A structured link body that carries both an in-app location and a full href. Tests overwrite or
// erase the href to choose which of the two the link card has to work from.
Json linkBody(const char *type = "palvero_link", const char *label = "Aktivität → Kalender")
{
    return {{"type", type}, {"v", 1}, {"label", label}, {"location", "/activity/appointments"},
            {"href", "https://share.example/activity/appointments"}};
}

// Encodes a plain red picture in memory. The default few pixels are enough to prove that it
// decodes; the zoom test asks for 300 by 300 so that the enlarged picture outgrows its view.
QByteArray tinyPng(QSize size = {4, 3})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Produces a real one-page PDF, so the preview has a document it can load and not just a matching
// content type.
QByteArray tinyPdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned. The
        // closing part of a PDF is written only when painting ends, so returning from inside the
        // block's lifetime would give a truncated document.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Angebot"));
    }
    return bytes;
}

// Sets only the id and the first name. The ids are the ones message() and page() put into "from",
// which is what makes a message own or received.
mervane_shared::User user(const char *id, const char *first)
{
    mervane_shared::User u;
    u.id = QString::fromLatin1(id);
    u.firstname = QString::fromUtf8(first);
    return u;
}

// Reads the last toast found under the window, so a test that raises two in turn compares the
// later one. With no toast yet it returns an empty string, which lets QTRY_COMPARE keep polling
// until one appears.
QString toastText(QWidget *window)
{
    const QList<Toast *> toasts = window->findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class TestDmChatPaneView final : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of these members matters: service and state are built from the engine, and the
        // scope uses all of them. Destruction runs backwards, so the pane goes first and the
        // engine last.
        MessengerTestEngine engine;
        FakeFileDialogs dialogs;
        MessengerService service{engine.messengerApi()};
        MessengerState state{engine.context->events(), engine.context->log(), nullptr};
        std::unique_ptr<DmChatPaneScope> scope;
        // Null until open() has run. The view is created under the scope and handed to it, so the
        // Fixture does not delete it.
        DmChatPaneView *view = nullptr;

        // Scripts a working conversation: a general success reply for calls no test cares about,
        // then the opening call and the first page. A test that needs other answers registers them
        // after construction and before the action that triggers the request.
        explicit Fixture(Json firstPage = page(1, 6))
        {
            registerAppModules(engine.context->moduleRegistry());
            // Puts the fake under the plugin name the application looks up, so a download asks it
            // for the target path and no dialog blocks the test.
            engine.registrar.registerPlugin(engine::FileDialogs::pluginName(), &dialogs);
            engine.context->session().setUser(user("u1", "Max"));
            state.setMessengerService(&service);
            engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
            // The conversation id v1 is repeated in the payload of the new-message test; the two
            // have to match for the event to reach this pane.
            engine.backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
            engine.backend.on("GET", kMessages, reply(200, firstPage));
        }
        // Builds and shows the pane, then waits for the first page. The size decides how many rows
        // fit, so the scrolling tests depend on it: their pages have to be taller than the view.
        void open(QSize size = {420, 520})
        {
            scope = std::make_unique<DmChatPaneScope>(*engine.context, QStringLiteral("c1"), user("u2", "Anna"),
                                                      std::nullopt, state, service);
            view = new DmChatPaneView(*engine.context, scope->viewModel(), scope.get());
            scope->setView(view);
            scope->resize(size);
            // The pane has to be shown, because the tests check isVisible() and geometry, and a
            // child of a hidden window never counts as visible.
            scope->show();
            // Loading also ends when the opening fails, so the test of the failed opening can use
            // this same wait.
            QTRY_VERIFY(!model().isLoading());
            settle();
        }
        DmChatPaneViewModel &model() const { return scope->viewModel(); }
        // Lets pending work run first and lays the list out afterwards, so positions read next
        // reflect the rows as they are now.
        void settle() const
        {
            MessengerTestEngine::settle();
            view->messageList().relayout();
        }
        // Finds the widget of a message by its id. Only built rows are searched, so the result is
        // null for a message that is loaded but too far from the view to have a widget.
        QWidget *row(const QString &id) const
        {
            for (int r : view->messageList().builtRows()) {
                QWidget *widget = view->messageList().rowWidget(r);
                // While an older page is loading, an extra row stands at the top and shifts the
                // messages by one: row 5 then shows message 4, and row 0 gives -1, which the range
                // check skips.
                const int index = r - (model().isLoadingOlder() ? 1 : 0);
                if (index >= 0 && index < model().messageCount()
                    && QString::fromStdString(model().messageAt(index).value("id", "")) == id)
                    return widget;
            }
            return nullptr;
        }
    };

private Q_SLOTS:
    // Each row gives the message fields, whether a link card is expected, and the text expected
    // beside it; an empty text means that no body is shown.
    void linkCardAndBodyFollowTheStructuredBody_data()
    {
        QTest::addColumn<Json>("extra");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("body");
        const Json link = linkBody();
        QTest::newRow("object, body differs") << Json{{"body_json", link}, {"body", "Schau mal"}} << true
                                              << QStringLiteral("Schau mal");
        // The body repeats the label apart from outer spaces, so it is left out and the link is
        // not shown twice.
        QTest::newRow("body equals label") << Json{{"body_json", link}, {"body", " Aktivität → Kalender "}} << true
                                           << QString();
        // Here the structured body arrives under the key bodyJson and as JSON text, not as an
        // object; it has to lead to the same card.
        QTest::newRow("JSON text") << Json{{"bodyJson", link.dump()}, {"body", ""}} << true << QString();
        Json bytes = Json::array();
        // Reading the dump as unsigned char keeps bytes above 127 positive. The arrow in the label
        // is three UTF-8 bytes, 226, 134 and 146, which a signed char would turn into negative
        // numbers.
        for (const unsigned char c : link.dump())
            bytes.push_back(int(c));
        QTest::newRow("byte list") << Json{{"body_json", bytes}, {"body", ""}} << true << QString();
        // The type is compared exactly: with spaces around it the message is plain text and gets
        // no card.
        QTest::newRow("type with spaces") << Json{{"body_json", linkBody(" palvero_link ")}, {"body", "Text"}}
                                          << false << QStringLiteral("Text");
    }
    void linkCardAndBodyFollowTheStructuredBody()
    {
        QFETCH(Json, extra);
        QFETCH(bool, card);
        QFETCH(QString, body);
        Fixture f(Json{{"messages", Json::array({message(1, "u2", extra)})}});
        f.open();
        QWidget *row = f.row(QStringLiteral("m1"));
        QVERIFY(row);
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("chatLinkCard")) != nullptr, card);
        auto *label = row->findChild<QLabel *>(QStringLiteral("chatMessageBody"));
        // A missing body label and an empty one count as the same, so rows with no expected text
        // pass either way.
        QCOMPARE(label ? label->text() : QString(), body);
        QVERIFY(row->findChild<QLabel *>(QStringLiteral("chatMessageTime")));
    }

    // The sender " u1 " has spaces around it and still has to count as the signed-in user u1, so
    // ids are compared trimmed.
    void ownMessagesStandRightAndEveryMessageLeftWhenSignedOut()
    {
        Fixture f(Json{{"messages", Json::array({message(2, " u1 "), message(1, "u2")})}});
        f.open();
        QCOMPARE(f.row(QStringLiteral("m2"))->property("own").toBool(), true);
        QCOMPARE(f.row(QStringLiteral("m1"))->property("own").toBool(), false);
        QWidget *bubble = f.row(QStringLiteral("m2"))->findChild<QWidget *>(QStringLiteral("chatBubble"));
        // The own property alone would not prove the placement; the bubble's right edge also has
        // to reach into the right half of the row.
        QVERIFY(bubble->geometry().right() > f.row(QStringLiteral("m2"))->width() / 2);

        // With nobody signed in, no message can be own. The row is looked up again afterwards,
        // since the widget from before the change may have been replaced.
        f.engine.context->session().setUser(std::nullopt);
        f.settle();
        QCOMPARE(f.row(QStringLiteral("m2"))->property("own").toBool(), false);
    }

    // Each row names the widget expected for a content type. Type matching ignores case, as
    // image/PNG shows, but a PDF type with parameters is not recognised and falls back to the
    // message, even though its bytes are a valid PDF.
    void previewShowsTheDownloadByItsContentType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("png") << tinyPng() << QStringLiteral("image/PNG") << QStringLiteral("chatPreviewImage") << QString();
        QTest::newRow("pdf") << tinyPdf() << QStringLiteral("application/pdf") << QStringLiteral("chatPreviewPdf")
                             << QString();
        // The type promises a picture but the bytes do not decode, so the picture message appears,
        // not the general one about a missing preview.
        QTest::newRow("bad picture") << QByteArray("not a png") << QStringLiteral("image/png")
                                     << QStringLiteral("chatPreviewMessage")
                                     << QStringLiteral("Bild konnte nicht angezeigt werden.");
        QTest::newRow("pdf with parameters") << tinyPdf() << QStringLiteral("application/pdf; x")
                                             << QStringLiteral("chatPreviewMessage")
                                             << QStringLiteral("Vorschau nicht verfügbar.");
    }
    void previewShowsTheDownloadByItsContentType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        int downloads = 0;
        AttachmentPreviewDialog dialog(QStringLiteral("x"), bytes, contentType,
                                       {QStringLiteral("Close"), QStringLiteral("Download"),
                                        QStringLiteral("Bild konnte nicht angezeigt werden."),
                                        QStringLiteral("Vorschau nicht verfügbar.")},
                                       [&downloads] { ++downloads; });
        QWidget *content = dialog.findChild<QWidget *>(shown);
        QVERIFY(content);
        // Only rows that expect the message widget carry a text, and that widget is a QLabel. The
        // picture and PDF rows leave the text empty, so their widgets are never cast.
        if (!message.isEmpty())
            QCOMPARE(static_cast<QLabel *>(content)->text(), message);
        dialog.findChild<QPushButton *>(QStringLiteral("chatPreviewDownload"))->click();
        QCOMPARE(downloads, 1);
    }

    // Follows one message from typing to sending: Shift+Return breaks the line, Ctrl+V adds a
    // picture and text, and a plain Return sends and empties the field.
    void enterSendsAndCtrlVTakesThePictureAndStillPastesText()
    {
        Fixture f;
        f.open();
        QPlainTextEdit *field = f.view->composer().field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Hallo"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("Anna"));
        QCOMPARE(f.model().composerText(), QStringLiteral("Hallo\nAnna"));

        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // The picture goes into the engine's clipboard and the text into Qt's own, so a single
        // Ctrl+V has to serve both: it attaches the one and inserts the other at the cursor.
        f.engine.clipboard.setImage(picture);
        QGuiApplication::clipboard()->setText(QStringLiteral(" :)"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(f.model().pendingAttachments().size(), 1);
        QCOMPARE(field->toPlainText(), QStringLiteral("Hallo\nAnna :)"));
        QVERIFY(f.view->findChild<QWidget *>(QStringLiteral("chatPendingAttachment")));
        QVERIFY(!f.view->findChild<QLabel *>(QStringLiteral("chatComposerHint"))->isVisible());

        f.engine.backend.takeRequests();
        // With a picture pending, sending needs an upload as well as the message call, so both
        // replies are in place before Return is pressed.
        f.engine.backend.on("POST", "/api/messenger/attachments/upload",
                            reply(200, Json{{"attachment", {{"id", "a9"}, {"filename", "clipboard.png"}}}}));
        f.engine.backend.on("POST", "/api/messenger/messages/send",
                            reply(200, Json{{"message", message(99, "u1")}}));
        QTest::keyClick(field, Qt::Key_Return);
        // Before sending starts, isSending() is false too. Asking for an empty attachment list as
        // well keeps the wait from ending at that moment.
        QTRY_VERIFY(!f.model().isSending() && f.model().pendingAttachments().isEmpty());
        const QStringList lines = requestLines(f.engine.backend.requests());
        QVERIFY2(lines.contains(QStringLiteral("POST /api/messenger/messages/send")), qPrintable(lines.join(u'\n')));
        QCOMPARE(field->toPlainText(), QString());
    }

    void dropsAreTakenOnlyWhileNotSending()
    {
        Fixture f;
        f.open();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        // Drag and drop events keep only a pointer to this object, so it has to outlive all three
        // events below.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});

        f.model().setComposer(QStringLiteral("warte"));
        // The held reply keeps the model in its sending state for as long as the test needs;
        // without it the send could finish before the drag arrives.
        auto held = f.engine.backend.on("POST", "/api/messenger/messages/send", reply(200, Json::object()).held());
        QTest::keyClick(f.view->composer().field(), Qt::Key_Return);
        QTRY_VERIFY(f.model().isSending());
        QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view, &refused);
        QVERIFY(!refused.isAccepted());
        QVERIFY(!f.model().isDraggingOver());
        held.release();
        QTRY_VERIFY(!f.model().isSending());

        // The same drag as before, now with nothing being sent, so the earlier refusal can only be
        // due to the sending state.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(f.model().isDraggingOver());
        QVERIFY(f.view->findChild<QWidget *>(QStringLiteral("chatDropOverlay"))->isVisible());
        // The drop clears the dragging state at once, while the file is attached a little later,
        // which is why only the attachment count is polled.
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view, &drop);
        QVERIFY(!f.model().isDraggingOver());
        QTRY_COMPARE(f.model().pendingAttachments().size(), 1);
        QCOMPARE(f.model().pendingAttachments().first().fileName, QStringLiteral("plan.pdf"));
    }

    // Loads an older page above the messages in view and checks that the first visible one keeps
    // its place on screen. The Fixture starts with m31 to m60, and the older page brings m1 to
    // m30.
    void olderMessagesKeepTheFirstVisibleBubbleInPlace()
    {
        Fixture f(page(31, 30));
        f.open();
        ChatMessageList &list = f.view->messageList();
        // The opening scrolls to the end, animated. Once there, the rest of its animation is cut
        // short: its last frames would pull the list back while the test scrolls.
        QTRY_VERIFY(list.maxOffset() > 0 && list.offset() == list.maxOffset());
        list.scrollToEnd(0);
        auto older = f.engine.backend.on("GET", kMessages, reply(200, page(1, 30)).held());
        // One pixel outside the distance at which older messages load. The anchor can be measured
        // here with no request running, as the isWaiting() check below confirms.
        list.jumpTo(DmChatPaneViewModel::kLoadOlderDistance + 1);
        f.settle();
        QString anchorId;
        int anchorY = 0;
        for (int r : list.builtRows()) {
            // Built rows include some above the view. The first one whose bottom edge is below
            // zero height of the view's top is the first that can be seen, even if only in part.
            if (list.rowWidget(r)->geometry().bottom() > 0) {
                // The row number serves directly as the message index, because no older page is
                // loading yet and so no extra row stands on top.
                anchorId = QString::fromStdString(f.model().messageAt(r).value("id", ""));
                anchorY = list.rowWidget(r)->y();
                break;
            }
        }
        QVERIFY(!anchorId.isEmpty());
        QVERIFY(!older.isWaiting());
        // One pixel further up: within reach of the top, the older page loads.
        list.jumpTo(DmChatPaneViewModel::kLoadOlderDistance);
        QTRY_VERIFY(older.isWaiting());
        older.release();
        QTRY_COMPARE(f.model().messageCount(), 60);
        QTRY_VERIFY(!f.model().isLoadingOlder());
        f.settle();
        // Looked up by id, since 30 messages have gone in above it: m31, for example, moves from
        // index 0 to index 30.
        QWidget *anchor = f.row(anchorId);
        QVERIFY(anchor);
        // The one-pixel jump upwards moves the content down by one. An anchor at -12 is therefore
        // expected at -11, and anything from -13 to -9 passes.
        QVERIFY2(qAbs(anchor->y() - (anchorY + 1)) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(anchor->y()).arg(anchorY + 1)));
        // Thirty rows of more than 40 pixels each now lie above, so the offset has to have grown
        // past 1200; an offset left near the top would mean the list had jumped to the older page.
        QVERIFY(list.offset() > 30 * 40);
    }

    // Turned up by the wheel, a conversation of several pages loads each older page when its top
    // comes near, the message under the pointer stays where it was as the page goes in above it,
    // and the list holds widgets only for the rows about its view, however many are loaded.
    void theWheelPagesInOlderMessagesUnderAFixedPointerWithFewRows()
    {
        // The pane opens with m121 to m150. The loop below queues held pages starting at 91, 61,
        // 31 and 1, so older[0] is the page requested first and the replies are used in that
        // order.
        Fixture f(page(121, 30));
        QList<ReplyHandle> older;
        for (int first = 91; first >= 1; first -= 30)
            older << f.engine.backend.on("GET", kMessages, reply(200, page(first, 30)).held());
        // A request beyond m1 would get an empty page, not the default reply, which contains no
        // message list.
        f.engine.backend.on("GET", kMessages, reply(200, Json{{"messages", Json::array()}}));
        f.open();
        ChatMessageList &list = f.view->messageList();
        QTRY_VERIFY(list.maxOffset() > 0 && list.offset() == list.maxOffset());
        list.scrollToEnd(0);
        QWidget *viewport = list.viewport();
        const QPoint pointer = viewport->rect().center();
        // Some 20 rows fill the view and its margins; a list that kept every row would hold 150.
        constexpr int kMostRows = 30;
        // Counts the widgets really visible in the viewport and not the list's own account of
        // them, so a row dropped from builtRows() but still on screen would be noticed.
        const auto rowsShown = [&] {
            int shown = 0;
            for (QWidget *child : viewport->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                shown += child->isVisible() ? 1 : 0;
            return shown;
        };
        // Returns the id and position of the message under the pointer, or an empty id when the
        // pointer is over a gap or over the loading row, whose index comes out as -1.
        const auto underPointer = [&]() -> std::pair<QString, int> {
            for (int r : list.builtRows()) {
                QWidget *row = list.rowWidget(r);
                const int index = r - (f.model().isLoadingOlder() ? 1 : 0);
                if (row->geometry().contains(pointer) && index >= 0)
                    return {QString::fromStdString(f.model().messageAt(index).value("id", "")), row->y()};
            }
            return {};
        };
        for (int p = 0; p < older.size(); ++p) {
            // Wheel steps up until the list asks for the page before its oldest message.
            for (int step = 0; step < 400 && !f.model().isLoadingOlder(); ++step) {
                // An angle delta of 120 is one notch of an ordinary wheel, and a positive value
                // scrolls up. The limit of 400 steps ends the loop if loading never starts, and
                // the wait after it then fails.
                QWheelEvent wheel(QPointF(pointer), QPointF(viewport->mapToGlobal(pointer)), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
                f.settle();
                QVERIFY2(list.builtRows().size() <= kMostRows && rowsShown() <= kMostRows,
                         qPrintable(QStringLiteral("%1 rows built").arg(list.builtRows().size())));
            }
            QTRY_VERIFY(older[p].isWaiting());
            // Lets the loading row take its place first, so the position measured next already
            // includes it.
            f.settle();
            const auto [id, y] = underPointer();
            QVERIFY(!id.isEmpty());
            // The rows in view are kept as they are, not built again around the page.
            QList<QPointer<QWidget>> inView;
            // A QPointer becomes null when its widget is deleted, so the check after the page has
            // arrived can tell a kept row from one built anew for the same message.
            for (int r : list.builtRows())
                if (list.rowWidget(r)->geometry().intersects(viewport->rect()))
                    inView << list.rowWidget(r);
            older[p].release();
            // Each page adds 30: 60 messages after the first round and 150 after the fourth.
            QTRY_COMPARE(f.model().messageCount(), 30 * (p + 2));
            QTRY_VERIFY(!f.model().isLoadingOlder());
            f.settle();
            QWidget *anchor = f.row(id);
            QVERIFY2(anchor && qAbs(anchor->y() - y) <= 2,
                     qPrintable(QStringLiteral("%1 moved from %2 to %3").arg(id).arg(y).arg(anchor ? anchor->y() : -1)));
            QVERIFY(list.builtRows().size() <= kMostRows && rowsShown() <= kMostRows);
            for (const QPointer<QWidget> &row : std::as_const(inView))
                QVERIFY(row && row->isVisible());
        }
        const QList<RecordedRequest> pages = f.engine.backend.requests();
        QStringList befores;
        // Other recorded calls, such as the opening of the conversation, are passed over. The
        // value is fully decoded so that it can be compared with the plain timestamp.
        for (const RecordedRequest &request : pages)
            if (request.path() == kMessages)
                befores << QUrlQuery(QString::fromUtf8(request.query())).queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
        // The newest page, then each older one before the oldest message held.
        QCOMPARE(befores.size(), 1 + older.size());
        QVERIFY(befores.first().isEmpty());
        // All 150 messages are held by now, oldest first. The first older request has to name
        // index 120, which is m121, and the last one index 30, which is m31: in each case the
        // oldest message held at that time.
        for (int p = 0; p < older.size(); ++p)
            QCOMPARE(befores.at(1 + p), QString::fromStdString(f.model().messageAt(30 * (older.size() - p)).value("created_at", "")));
    }

    // A message that arrives while the newest one is in view scrolls in; one that arrives while
    // the user reads further up leaves the list where it is.
    void aNewMessageScrollsInOnlyAtTheEnd_data()
    {
        QTest::addColumn<int>("wheelSteps");
        QTest::addColumn<bool>("followed");
        QTest::newRow("at the end") << 0 << true;
        QTest::newRow("scrolled up") << 4 << false;
    }
    void aNewMessageScrollsInOnlyAtTheEnd()
    {
        QFETCH(int, wheelSteps);
        QFETCH(bool, followed);
        Fixture f(page(1, 20));
        f.open();
        ChatMessageList &list = f.view->messageList();
        QTRY_VERIFY(list.maxOffset() > 0 && list.offset() == list.maxOffset());
        list.scrollToEnd(0);
        QWidget *viewport = list.viewport();
        const QPoint pointer = viewport->rect().center();
        for (int step = 0; step < wheelSteps; ++step) {
            QWheelEvent wheel(QPointF(pointer), QPointF(viewport->mapToGlobal(pointer)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            f.settle();
        }
        const int offset = list.offset();
        // Confirms the starting position before anything arrives: no wheel step leaves the list at
        // its end, and four steps have to take it away from there.
        QCOMPARE(offset == list.maxOffset(), followed);
        f.engine.context->events().dispatchEvent(
            Json{{"request_id", "messenger.message.new"},
                 {"payload", {{"conversation_id", "v1"}, {"message", message(21, "u2")}}}});
        QTRY_COMPARE(f.model().messageCount(), 21);
        if (followed) {
            // Scrolling to the new message is animated, so its final place is polled. The row is
            // tested for null first, because it may not be built until the list gets near it.
            QTRY_VERIFY(f.row(QStringLiteral("m21")) && list.offset() == list.maxOffset()
                        && f.row(QStringLiteral("m21"))->geometry().bottom() <= viewport->height());
            QVERIFY(f.row(QStringLiteral("m21"))->isVisible());
        } else {
            f.settle();
            // The offset stays put while the largest possible offset grows, which shows that the
            // message did go in below and was not simply ignored.
            QCOMPARE(list.offset(), offset);
            QVERIFY(list.maxOffset() > offset);
        }
    }

    // Web and mail addresses go to the browser; file, share and custom schemes are refused,
    // because a link's href comes from the message's sender.
    void inBrowserOpensOnlyWebAndMailAddresses_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("smb") << QStringLiteral("smb://x/share") << false;
        QTest::newRow("custom") << QStringLiteral("palvero-tool://run?x=1") << false;
        QTest::newRow("https") << QStringLiteral("https://share.example/activity") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:anna@example.org") << true;
    }
    void inBrowserOpensOnlyWebAndMailAddresses()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        Json link = linkBody();
        link["href"] = href.toStdString();
        Fixture f(Json{{"messages", Json::array({message(1, "u2", Json{{"body_json", link}})})}});
        QList<QUrl> handed;
        // Records the address in place of opening it, so no browser starts and a refused link can
        // be shown never to have got this far.
        f.engine.context->setUrlOpener([&handed](const QUrl &url) {
            handed << url;
            return true;
        });
        f.open();
        f.row(QStringLiteral("m1"))->findChild<QToolButton *>(QStringLiteral("chatLinkBrowser"))->click();
        if (opened) {
            QTRY_COMPARE(handed.size(), 1);
            QCOMPARE(handed.first(), QUrl(href));
        } else {
            // Waiting for the toast first makes sure the click has been dealt with before the list
            // of opened addresses is checked for being empty.
            QTRY_COMPARE(toastText(f.view->window()),
                         QStringLiteral("Dieser Link kann nicht im Browser geöffnet werden."));
            QVERIFY(handed.isEmpty());
        }
    }

    void copyPutsTheShareAddressOfALocationOnTheClipboard()
    {
        Json link = linkBody();
        // Without an href the address to copy has to be built from the location. Its path and
        // query are kept, while the #top part is left out.
        link.erase("href");
        link["location"] = "/activity/bookings?day=2026-03-07#top";
        Fixture f(Json{{"messages", Json::array({message(1, "u2", Json{{"body_json", link}})})}});
        f.open();
        f.row(QStringLiteral("m1"))->findChild<QToolButton *>(QStringLiteral("chatLinkCopy"))->click();
        QTRY_COMPARE(toastText(f.view->window()), QStringLiteral("Link kopiert."));
        const QUrl copied(f.engine.clipboard.text());
        QCOMPARE(copied.scheme(), QStringLiteral("https"));
        QCOMPARE(copied.path(), QStringLiteral("/activity/bookings"));
        QCOMPARE(copied.query(), QStringLiteral("day=2026-03-07"));
        QVERIFY(!copied.hasFragment());
    }

    void downloadSavesUnderTheBaseNameAndReportsAFailedWrite()
    {
        // The file name carries folder parts, which must not reach the save dialog: "../../x.pdf"
        // is suggested as "x.pdf". It also ends in .pdf while the type is text/plain, and no
        // preview is offered, so the type decides and not the ending.
        const Json attachment = {{"id", "a1"}, {"filename", "../../x.pdf"}, {"mime_type", "text/plain"}};
        // The number 5 beside the attachment is not an object and has to be skipped, which is why
        // exactly one tile is expected.
        Fixture f(Json{{"messages", Json::array({message(1, "u2", Json{{"attachments", Json::array({attachment, 5})}})})}});
        // Repeated, because the same attachment is downloaded twice: once to a path that can be
        // written and once to one that cannot.
        f.engine.backend.on("GET", "/api/messenger/attachments/a1/download",
                            replyRaw(200, "inhalt", {{"Content-Type", "text/plain"}}).repeated());
        QTemporaryDir dir;
        f.dialogs.setSavePath(dir.filePath(QStringLiteral("gespeichert.pdf")));
        f.open();
        QWidget *row = f.row(QStringLiteral("m1"));
        QCOMPARE(row->findChildren<QWidget *>(QStringLiteral("chatAttachmentTile")).size(), 1);
        QVERIFY(!row->findChild<QPushButton *>(QStringLiteral("chatAttachmentPreview")));
        row->findChild<QPushButton *>(QStringLiteral("chatAttachmentDownload"))->click();
        QTRY_COMPARE(toastText(f.view->window()),
                     QStringLiteral("Datei gespeichert: ") + dir.filePath(QStringLiteral("gespeichert.pdf")));
        QCOMPARE(f.dialogs.saveRequests().first().suggestedName, QStringLiteral("x.pdf"));
        QFile saved(dir.filePath(QStringLiteral("gespeichert.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("inhalt"));

        // The folder "fehlt" is never created inside the temporary directory, so the file cannot
        // be opened for writing and the failure has to be reported.
        f.dialogs.setSavePath(dir.filePath(QStringLiteral("fehlt/x.pdf")));
        row->findChild<QPushButton *>(QStringLiteral("chatAttachmentDownload"))->click();
        QTRY_COMPARE(toastText(f.view->window()), QStringLiteral("Datei konnte nicht gespeichert werden."));
    }

    void sendErrorShowsAsTransientMessage()
    {
        Fixture f;
        f.open();
        // Registered after open(), so only this send fails and the conversation itself has loaded
        // normally.
        f.engine.backend.on("POST", "/api/messenger/messages/send", reply(500, Json::object()));
        f.model().setComposer(QStringLiteral("geht nicht"));
        f.view->findChild<QPushButton *>(QStringLiteral("chatSend"))->click();
        QTRY_COMPARE(toastText(f.view->window()), QStringLiteral("Message could not be sent."));
    }

    void aFailedOpeningShowsItsNotice()
    {
        Fixture f;
        // Removes the replies scripted by the Fixture, so that the opening call itself meets the
        // failing default.
        f.engine.backend.clear();
        f.engine.backend.setDefaultReply(reply(500, Json::object()).repeated());
        f.open();
        auto *notice = f.view->findChild<QLabel *>(QStringLiteral("chatOpenFailed"));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Could not open conversation."));
    }

    void theEmojiPickerInsertsAndAPressInTheListClosesIt()
    {
        Fixture f;
        f.open();
        f.view->findChild<QToolButton *>(QStringLiteral("chatEmoji"))->click();
        QVERIFY(f.model().isEmojiPickerOpen());
        QList<QToolButton *> tiles = f.view->findChildren<QToolButton *>(QStringLiteral("chatEmojiTile"));
        QCOMPARE(tiles.size(), 28);
        QCOMPARE(tiles.at(25)->text(), QStringLiteral("❤️"));
        // Choosing a tile both inserts its emoji and closes the picker, so the next step has to
        // open it again.
        tiles.at(13)->click();
        QCOMPARE(f.model().composerText(), QStringLiteral("👍"));
        QVERIFY(!f.model().isEmojiPickerOpen());

        f.model().toggleEmojiPicker();
        // The press goes to the list's viewport, since that is the widget that receives mouse
        // events in a scroll area.
        QTest::mousePress(f.view->messageList().viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!f.model().isEmojiPickerOpen());

        // Escape in the message field closes it too.
        f.model().toggleEmojiPicker();
        f.view->composer().field()->setFocus();
        QTest::keyClick(f.view->composer().field(), Qt::Key_Escape);
        QVERIFY(!f.model().isEmojiPickerOpen());
    }

    // The message field shows one line while empty and grows with its text up to four lines,
    // scrolling beyond them; the sheet's border and padding are counted once.
    void theMessageFieldGrowsFromOneToFourLines()
    {
        Fixture f;
        // The application's sheet gives the field its padding and border, as on screen.
        qApp->setStyleSheet(f.engine.context->theme().lightTheme().styleSheet());
        // A failed check returns from the test early. The guard removes the sheet on that path
        // too; otherwise it would stay on the application and change sizes in the tests that
        // follow.
        const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        f.open();
        QPlainTextEdit *field = f.view->composer().field();
        const int line = field->fontMetrics().lineSpacing();
        // The part of the height that is not text: the document's margin above and below, plus the
        // contents margins that the sheet's border and padding produce.
        const int chrome = int(field->document()->documentMargin() * 2) + field->contentsMargins().top()
                           + field->contentsMargins().bottom();
        const auto scrolls = [field] { return field->verticalScrollBar()->maximum() > 0; };
        // Allows three pixels for rounding. With a line of 17 and a surround of 20, two lines are
        // expected at 54, and 51 to 57 pass.
        const auto tall = [field, line, chrome](int lines) { return qAbs(field->height() - (lines * line + chrome)) <= 3; };
        QVERIFY(tall(1));
        QVERIFY(!scrolls());
        field->setPlainText(QStringLiteral("eins\nzwei"));
        QVERIFY(tall(2));
        field->setPlainText(QStringLiteral("1\n2\n3\n4"));
        QVERIFY(tall(4));
        QVERIFY(!scrolls());
        // Two lines more than the field may show: the height has to stay at four, and the rest is
        // reached by scrolling.
        field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QVERIFY(tall(4));
        QVERIFY(scrolls());
        field->clear();
        QVERIFY(tall(1));
        QVERIFY(!scrolls());
    }

    // The wheel zooms the picture in up to five times and out down to a fifth; a drag pans it,
    // either way.
    void thePicturePreviewZoomsWithTheWheelAndPansByDragging()
    {
        // The labels for failed previews stay empty and no download handler is given, since this
        // picture decodes and the download button is not pressed.
        AttachmentPreviewDialog dialog(QStringLiteral("x"), tinyPng({300, 300}), QStringLiteral("image/png"),
                                       {QStringLiteral("Close"), QStringLiteral("Download"), QString(), QString()}, {});
        dialog.resize(320, 320);
        dialog.show();
        // The viewport has its final size only once the window is on screen, and the wheel and
        // drag positions below are taken from that size.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = dialog.findChild<QGraphicsView *>(QStringLiteral("chatPreviewImage"));
        QWidget *viewport = view->viewport();
        const QPointF centre = QRectF(viewport->rect()).center();
        const auto wheel = [&](int steps, int delta) {
            for (int i = 0; i < steps; ++i) {
                QWheelEvent event(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &event);
            }
        };
        QCOMPARE(view->transform().m11(), 1.0);
        wheel(1, 120);
        QVERIFY(view->transform().m11() > 1.0);
        // More notches than the limit allows, so the zoom has to stop exactly at the maximum and
        // not overshoot it; the 80 notches back do the same for the minimum.
        wheel(40, 120);
        QCOMPARE(view->transform().m11(), AttachmentPreviewDialog::kMaxZoom);
        wheel(80, -120);
        QCOMPARE(view->transform().m11(), AttachmentPreviewDialog::kMinZoom);
        // Enlarges the picture past its own size again, so that there is something to pan.
        wheel(12, 120);
        QVERIFY(view->transform().m11() > 1.0);

        QScrollBar *across = view->horizontalScrollBar();
        QScrollBar *down = view->verticalScrollBar();
        // Starting from the middle leaves room both ways; at either end of a scroll bar, one of
        // the two drags could not change its value.
        across->setValue((across->minimum() + across->maximum()) / 2);
        down->setValue((down->minimum() + down->maximum()) / 2);
        const int x = across->value();
        const int y = down->value();
        const QPoint grab = viewport->rect().center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, grab);
        // The picture follows the pointer: dragging left and up uncovers what lies to the right
        // and below, so both scroll values rise.
        QTest::mouseMove(viewport, grab + QPoint(-40, -30));
        QVERIFY(across->value() > x);
        QVERIFY(down->value() > y);
        // Goes past the grab point to the other side in the same drag, so both values have to fall
        // below where they started, not merely return there.
        QTest::mouseMove(viewport, grab + QPoint(40, 30));
        QVERIFY(across->value() < x);
        QVERIFY(down->value() < y);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, grab + QPoint(40, 30));
    }
};

} // namespace tst_dm_chat_pane_view

// Supplies main() with an application object for the widgets. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_dm_chat_pane_view::TestDmChatPaneView)
#include "tst_dm_chat_pane_view.moc"
