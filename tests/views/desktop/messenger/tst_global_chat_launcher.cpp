/*
 * Drives the chat launcher widget over a scripted backend and checks what it shows and sends. Each
 * test makes a Fixture, signs a user in through the session, calls build() to put a
 * GlobalChatLauncher into a window, and then clicks child widgets found by their object names.
 * Data comes in by two roads: replies that the launcher's loads fetch, and events or unread counts
 * pushed straight into the event bus or the shared state. Loads end in the event loop, so what
 * depends on them is awaited with the QTRY macros, while effects of a click alone are checked at
 * once. Routes a test needs have to be set before the build() or click that starts the load.
 */
#include "app_modules.h"
#include "api/messenger/chat_api.h"
#include "global/session_state.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/collapsible_section.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "views/common/chat/create_group_dialog.h"
#include "views/common/chat/global_chat_launcher.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_global_chat_launcher {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Company;
using mervane_shared::User;

namespace {

// The names go through UTF-8 so that umlauts in a literal survive; the id is plain Latin-1.
// Without a last name the user is shown by first name alone, which is why tests can compare a
// title with "Anna".
User member(const char *id, const char *first, const char *last = "")
{
    User u;
    u.id = QString::fromLatin1(id);
    u.firstname = QString::fromUtf8(first);
    u.lastname = QString::fromUtf8(last);
    return u;
}

// The member list is taken by value and moved in, so a caller can pass a temporary list without a
// second copy.
Company company(const char *id, const char *name, QList<User> members)
{
    Company c;
    c.companyId = QString::fromLatin1(id);
    c.companyName = QString::fromUtf8(name);
    c.member = std::move(members);
    return c;
}

/// The conversations reply of a company with one group, "Bau Team".
FakeReply oneGroupReply()
{
    // Repeated, so that a second load of the list in the same test gets the same group again.
    return reply(200, Json{{"conversations", Json::array({Json{{"id", "g1"}, {"type", "group"}, {"title", "Bau Team"}}})}})
        .repeated();
}

// Reads the section headings in the order findChildren yields them. A heading carries the number
// of colleagues in brackets, as in "Alpha (1)", so one comparison covers order, names and counts.
QStringList sectionTitles(QWidget *launcher)
{
    QStringList titles;
    for (auto *section : launcher->findChildren<CollapsibleSection *>(QStringLiteral("chatCompanySection")))
        titles << section->title();
    return titles;
}

} // namespace

class TestGlobalChatLauncher final : public QObject {
    Q_OBJECT

    struct Fixture {
        // The engine stands first because the services and the state below are built from its
        // context. Members are destroyed in reverse order, so it also outlives them.
        MessengerTestEngine engine;
        ChatService chat{ChatApi(engine.context->api(), engine.context->settings())};
        MessengerService messenger{engine.messengerApi()};
        MessengerState state{engine.context->events(), engine.context->log(), nullptr};
        // Made in the constructor body, after the state has its messenger service, and taken down
        // in a fixed order by the destructor.
        std::unique_ptr<GlobalChatLauncherViewModel> model;
        std::unique_ptr<QWidget> window;
        // Null until build(). The window is its parent and deletes it, so nothing here may delete
        // it as well.
        GlobalChatLauncher *launcher = nullptr;

        Fixture()
        {
            registerAppModules(engine.context->moduleRegistry());
            // Answers requests for which a test has set no route of its own, so that the
            // launcher's loads succeed unless a test wants them to fail.
            engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
            state.setMessengerService(&messenger);
            GlobalChatLauncherViewModel::Timing timing;
            // With no span between refreshes, closing and reopening the launcher loads again
            // straight away. The test with the stopped backend depends on that second load.
            timing.snapshotRefresh = std::chrono::milliseconds(0);
            model = std::make_unique<GlobalChatLauncherViewModel>(chat, messenger, engine.context->events(),
                                                                  *engine.clock, engine.context->log(), timing);
            model->init();
            window = std::make_unique<QWidget>();
            // Wide enough for the panel's upper bound of 760 px, so the drag test meets that bound
            // and not the window's edge.
            window->resize(1000, 700);
        }
        ~Fixture()
        {
            // The window goes first and takes the launcher with it, since the launcher holds a
            // reference to the model. Only then is the model disposed of.
            window.reset();
            model->dispose();
        }
        // Signs in as the user "me" and selects the company with the id `selected`. If no company
        // has that id, none gets selected here. Tests that list "me" among a company's members do
        // so to see the user left out of the colleagues.
        void signIn(QList<Company> companies, const char *selected = "c1")
        {
            SessionState &session = engine.context->session();
            session.setUser(member("me", "Max", "Muster"));
            session.setCompanies(companies);
            for (const Company &c : companies)
                if (c.companyId == QString::fromLatin1(selected))
                    session.setSelectedCompany(c);
        }
        // Creates the launcher and waits until its first loads are through. It may run before
        // signIn(), which is how the signed-out case is tested.
        void build()
        {
            launcher = new GlobalChatLauncher(*engine.context, *model, state, messenger, window.get());
            // The launcher covers the whole window, even when collapsed. That makes its mask
            // matter, because the mask decides which clicks it takes.
            launcher->setGeometry(window->rect());
            window->show();
            // The wait applies only with a user signed in; for a signed-out launcher just the
            // settling below is done.
            if (engine.context->session().user())
                QTRY_VERIFY(!model->isPresenceLoading());
            MessengerTestEngine::settle();
        }
        template <typename T>
        T *child(const char *name) const
        {
            // Gives the first match or null. For names that occur once per row, such as
            // "chatMemberRow", that is one row among several, so tests with many rows use
            // findChildren.
            return launcher->findChild<T *>(QString::fromLatin1(name));
        }
    };

private Q_SLOTS:
    // A presence load that breaks ends the waiting: the colleagues show as of unknown presence,
    // with a word on it, until a presence event brings news.
    void brokenPresenceLoadStopsWaitingAndSaysSo()
    {
        Fixture f;
        // The body stops in the middle of the JSON although the status is 200 and the type is
        // JSON. The failure thus lies in reading the reply, not in its status.
        f.engine.backend.on("GET", "/api/chat/online/presence",
                            replyRaw(200, "{\"online_user_presence\":{\"u2\":", {{"Content-Type", "application/json"}})
                                .repeated());
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        QTest::mouseClick(f.child<QToolButton>("chatLauncherButton"), Qt::LeftButton);
        QTRY_VERIFY(f.child<QLabel>("chatLoadFailed")->isVisible());
        QCOMPARE(f.child<QLabel>("chatLoadFailed")->text(), QStringLiteral("Online status could not be loaded"));
        // The colleague is still listed: a failed presence load costs the status, not the row.
        QTRY_COMPARE(f.launcher->findChildren<QPushButton *>(QStringLiteral("chatMemberRow")).size(), 1);
        // Looks the row up afresh on each call, so that a row rebuilt after the event is not read
        // through an old pointer.
        const auto presenceText = [&f] {
            return f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow"))
                ->findChild<QLabel *>(QStringLiteral("chatEntrySubtitle"))
                ->text();
        };
        QCOMPARE(presenceText(), QStringLiteral("Unknown"));
        // The event says both online and "dnd". The row is expected to show the chosen status, "Do
        // not disturb", and not a plain online.
        f.engine.context->events().dispatchEvent(Json{
            {"request_id", "chat.presence.update"}, {"payload", {{"user_id", "u2"}, {"online", true}, {"ui_status", "dnd"}}}});
        QTRY_COMPARE(presenceText(), QStringLiteral("Do not disturb"));
        // One presence event is enough to take the failure line away, without another load.
        QVERIFY(!f.child<QLabel>("chatLoadFailed")->isVisible());
    }

    // Here build() comes before signIn(): the launcher exists but stays hidden, and it has to
    // appear by itself once the session gets a user.
    void showsNothingWhileSignedOut()
    {
        Fixture f;
        f.build();
        QVERIFY(!f.launcher->isVisible());
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        QVERIFY(f.launcher->isVisible());
        QVERIFY(f.child<QToolButton>("chatLauncherButton")->isVisible());
    }

    // 99 is the last number written out and 100 the first that turns into "99+". Zero stands for
    // an empty text and a hidden badge.
    void badgeAndPillsCapAt99_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
    }
    void badgeAndPillsCapAt99()
    {
        QFETCH(int, count);
        QFETCH(QString, shown);
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        // The unread count belongs to a direct conversation with u2, so it has to reach both the
        // badge on the button and the pill in Anna's row.
        f.state.updateUnreadCountsFromConversations(
            QStringLiteral("c1"), {Json{{"id", "v1"}, {"type", "dm"}, {"other_user_id", "u2"}, {"unread_count", count}}});
        auto *badge = f.child<QLabel>("chatLauncherBadge");
        // isVisibleTo asks whether the badge would show within the launcher, whatever the state of
        // the window around it.
        QCOMPARE(badge->isVisibleTo(f.launcher), count > 0);
        // The badge's text matters only while it shows. The pill further down is held to more: at
        // zero its text must be empty too.
        if (count > 0)
            QCOMPARE(badge->text(), shown);
        f.child<QToolButton>("chatLauncherButton")->click();
        // Rows are built once the panel is open, hence the wait before the pill is looked up.
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow")));
        auto *pill = f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow"))
                         ->findChild<QLabel *>(QStringLiteral("chatUnreadPill"));
        QCOMPARE(pill->isVisibleTo(f.launcher), count > 0);
        QCOMPARE(pill->text(), shown);
    }

    // The collapsed launcher lies over the whole window, yet what is beneath must stay usable. A
    // widget gets no mouse input outside its mask, so the mask is checked to hold the button and
    // to leave out a far corner.
    void collapsedItTakesInputOnlyOverItsButton()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        const QRect button = f.child<QToolButton>("chatLauncherButton")->geometry();
        // QRect::right() is the last column inside the rectangle, hence the 1 taken off: in a
        // launcher 1000 px wide the last column is 999, and the margin counts from there.
        QCOMPARE(button.right(), f.launcher->width() - 1 - GlobalChatLauncher::kEdgeMargin);
        QVERIFY(f.launcher->mask().contains(button.center()));
        QVERIFY(!f.launcher->mask().contains(QPoint(20, 20)));
        f.child<QToolButton>("chatLauncherButton")->click();
        // An empty region from mask() means that no mask is set: the open launcher takes input
        // over its whole area.
        QVERIFY(f.launcher->mask().isEmpty());
        QVERIFY(f.child<QWidget>("chatLauncherPanel")->isVisible());
        QCOMPARE(f.child<QWidget>("chatLauncherPanel")->width(), 420);
    }

    // The launcher's pictograms are drawn, not font glyphs that a desktop font may lack.
    void buttonsAndMarksAreDrawnIcons()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        // A button counts as drawn when it has an icon and no text at all. A button that is not
        // found gives false, so the test fails there and does not follow a null pointer.
        const auto drawn = [&f](const char *name) {
            auto *button = f.child<QAbstractButton>(name);
            return button && button->text().isEmpty() && !button->icon().isNull();
        };
        QVERIFY(drawn("chatLauncherButton"));
        f.child<QToolButton>("chatLauncherButton")->click();
        QVERIFY(drawn("chatLauncherClose"));
        QVERIFY(!f.child<QLabel>("chatLauncherTeamIcon")->pixmap().isNull());
        QVERIFY(!f.child<QLabel>("chatStatusExpand")->pixmap().isNull());
        // This button is awaited because it comes with the loaded content, unlike the header's
        // parts checked above.
        QTRY_VERIFY(f.child<QPushButton>("chatCreateGroup"));
        QCOMPARE(f.child<QPushButton>("chatCreateGroup")->text(), QStringLiteral("Gruppe erstellen"));
        QVERIFY(!f.child<QPushButton>("chatCreateGroup")->icon().isNull());
        f.child<QPushButton>("chatStatusButton")->click();
        for (QLabel *check : f.launcher->findChildren<QLabel *>(QStringLiteral("chatStatusCheck")))
            QVERIFY(!check->pixmap().isNull());
        // The status menu is closed through the model, so that the click on the member row meets
        // the plain list.
        f.model->closeStatusMenu();
        f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow"))->click();
        // The back button shows only with a chat pane open, so its icon can be checked no sooner.
        QTRY_VERIFY(f.child<QToolButton>("chatLauncherBack")->isVisible());
        QVERIFY(drawn("chatLauncherBack"));
    }

    // The strip on the panel's left edge follows the pointer: to the left it widens the panel up
    // to 760 px, to the right it narrows it down to 320 px.
    void draggingTheLeftEdgeResizesWithinItsBounds()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        f.child<QToolButton>("chatLauncherButton")->click();
        auto *panel = f.child<QWidget>("chatLauncherPanel");
        auto *strip = f.child<QWidget>("chatLauncherResize");
        QTRY_VERIFY(strip->isVisible());
        QCOMPARE(strip->width(), 10);
        QCOMPARE(strip->height(), panel->height());
        // The strip moves with the panel's edge: the pointer is followed in screen coordinates.
        const QPoint grip = strip->rect().center();
        // `pointer` holds the screen position across moves and is turned into the strip's own
        // coordinates each time, because the strip shifts as the panel's width changes.
        QPoint pointer = strip->mapToGlobal(grip);
        const auto dragBy = [&](int dx) {
            // The pointer itself is never held back: it moves on by the full `dx` even when the
            // panel has already met a bound.
            pointer += QPoint(dx, 0);
            QTest::mouseMove(strip, strip->mapFromGlobal(pointer));
        };
        QTest::mousePress(strip, Qt::LeftButton, {}, grip);
        dragBy(-100);
        // 420 px at the start and 100 px to the left give 520.
        QCOMPARE(panel->width(), 520);
        // The panel grows to the left only; its right edge stays on the launcher's last column.
        QCOMPARE(panel->geometry().right(), f.launcher->width() - 1);
        dragBy(-300);
        // 520 + 300 would be 820, which is cut to 760.
        QCOMPARE(panel->width(), 760);
        dragBy(60);
        // Each move counts from the width as capped: 760 - 60 = 700. Reckoned from the press, the
        // pointer is 340 px to the left, which would give 420 + 340 = 760 and leave the panel
        // unchanged.
        QCOMPARE(panel->width(), 700);
        dragBy(900);
        // 700 - 900 is far below zero and is raised to the lower bound of 320.
        QCOMPARE(panel->width(), 320);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->mapFromGlobal(pointer));
        // After the release the model holds the final width, not just the widget.
        QCOMPARE(f.model->panelWidth(), 320.0);
    }

    // A long member list exists as widgets only around what is in view; the keyboard still walks
    // every row in order, and the panel scrolls to follow it.
    void tabWalksALongListRowByRow()
    {
        Fixture f;
        QList<User> members{member("me", "Max")};
        for (int i = 0; i < 60; ++i) {
            // Ids and last names are padded to two digits, "u07" and "P07". Sorted as text they
            // then keep the order of the numbers; unpadded, "P10" would come before "P2".
            const QByteArray id = "u" + QByteArray::number(i).rightJustified(2, '0');
            const QByteArray last = "P" + QByteArray::number(i).rightJustified(2, '0');
            members.append(member(id.constData(), "Kim", last.constData()));
        }
        f.signIn({company("c1", "A", members)});
        f.build();
        f.child<QToolButton>("chatLauncherButton")->click();
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow")));
        const qsizetype builtAtFirst = f.launcher->findChildren<QPushButton *>(QStringLiteral("chatMemberRow")).size();
        // Sixty colleagues but fewer than 40 row widgets: the list must not build a widget for
        // each member up front.
        QVERIFY2(builtAtFirst < 40, qPrintable(QString::number(builtAtFirst)));
        // Focus starts on the button just ahead of the rows, so the first Tab has to land on u00.
        f.child<QPushButton>("chatCreateGroup")->setFocus();
        QStringList walked;
        for (int i = 0; i < 60; ++i) {
            // The key goes to whichever widget has the focus now, as it moves with each step.
            // Sending it to a fixed widget would not walk the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            // A widget that is not a member row has no such property and adds an empty text, so a
            // Tab that strays shows up in the comparison below.
            walked.append(focused->property("userId").toString());
            QVERIFY(focused->isVisible());
        }
        QStringList expected;
        for (int i = 0; i < 60; ++i)
            expected.append(QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(walked, expected);
        // The rows scrolled past are gone (or about to go: they are hidden at once).
        const QList<QPushButton *> rows = f.launcher->findChildren<QPushButton *>(QStringLiteral("chatMemberRow"));
        QVERIFY(std::count_if(rows.cbegin(), rows.cend(), [](const QPushButton *row) { return row->isVisible(); }) < 40);
    }

    // A backend that went away leaves the conversations as last loaded, with a word on it.
    void aStoppedBackendKeepsTheLoadedConversations()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        // Set before build(), so the group is in the list that the launcher loads first.
        f.engine.backend.on("GET", "/api/messenger/conversations/list", oneGroupReply());
        f.build();
        f.child<QToolButton>("chatLauncherButton")->click();
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow")));
        // Closing and reopening brings on a second load, this time with the backend refusing.
        f.child<QToolButton>("chatLauncherClose")->click();
        f.engine.backend.setRefusing(true);
        f.child<QToolButton>("chatLauncherButton")->click();
        QTRY_VERIFY(f.child<QLabel>("chatLoadFailed")->isVisible());
        QCOMPARE(f.child<QLabel>("chatLoadFailed")->text(), QStringLiteral("Conversations could not be loaded"));
        // The group row can only stem from the first load, since the second one failed.
        QVERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow")));
        QCOMPARE(f.launcher->findChildren<QPushButton *>(QStringLiteral("chatMemberRow")).size(), 1);
        // The backend answers again before the fixture is taken down.
        f.engine.backend.setRefusing(false);
    }

    void sectionsPutTheSelectedCompanyFirstThenByNameEachOnce()
    {
        Fixture f;
        const Company a = company("c1", "A", {member("u2", "Anna"), member("me", "Max")});
        // The list is out of order on purpose. "A" is selected and leads, "Alpha" and "beta"
        // follow by name. The second entry for c3, "beta again", is dropped in favour of the
        // first, and "Solo" gets no section because its sole member is the user.
        f.signIn({company("c3", "beta", {member("u4", "Bea")}), a, company("c2", "Alpha", {member("u3", "Olaf")}),
                  company("c3", "beta again", {member("u5", "Ben")}), company("c4", "Solo", {member("me", "Max")})});
        f.build();
        f.model->toggleOpen();
        // "A (1)" although that company lists two members: the user is not counted.
        QTRY_COMPARE(sectionTitles(f.launcher),
                     (QStringList{QStringLiteral("A (1)"), QStringLiteral("Alpha (1)"), QStringLiteral("beta (1)")}));
        const auto sections = f.launcher->findChildren<CollapsibleSection *>(QStringLiteral("chatCompanySection"));
        // The selected company's section starts open and the next one closed.
        QVERIFY(sections.at(0)->isExpanded());
        QVERIFY(!sections.at(1)->isExpanded());
        QCOMPARE(f.child<QLabel>("chatLauncherTitle")->text(), QStringLiteral("Team"));
        QCOMPARE(f.child<QLabel>("chatLauncherSubtitle")->text(), QStringLiteral("Select a colleague to start chatting."));
    }

    void noOtherMembersWhenOnlyTheUserIsThere()
    {
        Fixture f;
        // Neither entry counts as a colleague: one is the user, the other has a blank id.
        f.signIn({company("c1", "A", {member("me", "Max"), member(" ", "Leer")})});
        f.build();
        f.model->toggleOpen();
        QTRY_VERIFY(f.child<QLabel>("chatNoMembers")->isVisible());
        QCOMPARE(f.child<QLabel>("chatNoMembers")->text(), QStringLiteral("No other members"));
    }

    // A pane is named by kind, company and id, as in "dm:c1:u2" or "group:c1:g1". Going back
    // empties the key, so each opened chat starts a new pane.
    void aMemberOrGroupGetsAFreshPaneByItsKey()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.engine.backend.on("GET", "/api/messenger/conversations/list", oneGroupReply());
        f.build();
        f.model->toggleOpen();
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow")));
        f.launcher->findChild<QPushButton *>(QStringLiteral("chatMemberRow"))->click();
        QTRY_COMPARE(f.launcher->paneKey(), QStringLiteral("dm:c1:u2"));
        QVERIFY(f.launcher->paneScope());
        QCOMPARE(f.child<QLabel>("chatLauncherTitle")->text(), QStringLiteral("Anna"));
        QCOMPARE(f.child<QLabel>("chatLauncherSubtitle")->text(), QStringLiteral("Direct message"));
        // Opening a chat also makes its company the active one in the shared messenger state.
        QCOMPARE(f.state.activeCompanyId(), std::optional<QString>(QStringLiteral("c1")));

        f.child<QToolButton>("chatLauncherBack")->click();
        QTRY_COMPARE(f.launcher->paneKey(), QString());
        // The list is built again after going back, so the group row is awaited before it is
        // clicked.
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow")));
        f.launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow"))->click();
        QTRY_COMPARE(f.launcher->paneKey(), QStringLiteral("group:c1:g1"));
        QCOMPARE(f.child<QLabel>("chatLauncherTitle")->text(), QStringLiteral("Bau Team"));
        QVERIFY(f.child<QPushButton>("chatLauncherParticipants")->isVisible());

        QList<Json> toggles;
        // The participants button does no more here than send an event, so the test listens for it
        // and checks that one click sends one event naming company and conversation.
        f.engine.context->events().registerListener(QStringLiteral("ui.messenger.participants.toggle"),
                                                    [&toggles](const Json &event) { toggles << event; });
        f.child<QPushButton>("chatLauncherParticipants")->click();
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(toggles.first()["payload"], (Json{{"company_id", "c1"}, {"conversation_id", "g1"}}));
    }

    void statusMenuChoosesAndAnyOtherClickOnlyCloses()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u2", "Anna")})});
        f.build();
        f.model->toggleOpen();
        f.child<QPushButton>("chatStatusButton")->click();
        QVERIFY(f.child<QWidget>("chatStatusMenu")->isVisible());
        // The layer lies around the menu, and a click on it near its corner misses the menu
        // itself.
        QTest::mouseClick(f.child<QWidget>("chatStatusMenuLayer"), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!f.child<QWidget>("chatStatusMenu")->isVisible());
        // Closing the menu by a click elsewhere leaves the status as it was.
        QCOMPARE(f.model->myStatus(), UiStatus::online);

        f.child<QPushButton>("chatStatusButton")->click();
        // The button's rectangle is carried over into the panel's coordinates, to be comparable
        // with the menu's geometry.
        const QRect button(f.child<QWidget>("chatStatusButton")->mapTo(f.child<QWidget>("chatLauncherPanel"), QPoint()),
                           f.child<QWidget>("chatStatusButton")->size());
        const QRect menu = f.child<QWidget>("chatStatusMenu")->geometry();
        QCOMPARE(menu.right(), button.right());
        // QRect::bottom() is the last row inside, so 1 is added to reach the lower edge. The menu
        // starts one more button height and 8 px below: a button at 100 with height 30 ends at
        // 129, and the menu starts at 168.
        QCOMPARE(menu.top(), button.bottom() + 1 + button.height() + 8);
        // Empties the record of requests, so that the PUT found below belongs to the choice made
        // now.
        f.engine.backend.takeRequests();
        // The row is picked by its status value and not by its text, so the wording can change
        // without breaking the choice.
        for (QPushButton *row : f.launcher->findChildren<QPushButton *>(QStringLiteral("chatStatusRow")))
            if (row->property("status").toInt() == int(UiStatus::dnd))
                row->click();
        QVERIFY(!f.child<QWidget>("chatStatusMenu")->isVisible());
        // Menu and label change with the click itself, while the request is awaited afterwards.
        QCOMPARE(f.child<QLabel>("chatStatusLabel")->text(), QStringLiteral("Do not disturb"));
        QTRY_VERIFY(requestLines(f.engine.backend.requests()).contains(QStringLiteral("PUT /api/presence/settings/update")));
    }

    void createGroupChecksTitleThenMembersThenReportsAFailure()
    {
        Fixture f;
        f.signIn({company("c1", "A", {member("u3", "zora"), member("u2", "Anna"), member("me", "Max")})});
        f.build();
        f.model->toggleOpen();
        QTRY_VERIFY(f.launcher->findChild<QPushButton *>(QStringLiteral("chatCreateGroup")));
        f.launcher->findChild<QPushButton *>(QStringLiteral("chatCreateGroup"))->click();
        // The dialog is searched for from the window, not from the launcher, since that is where
        // it hangs in the widget tree.
        auto *dialog = f.window->findChild<CreateGroupDialog *>();
        QVERIFY(dialog);
        const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>(QStringLiteral("createGroupMember"));
        // Two boxes for three members: the user cannot be picked. They are sorted by name, so Anna
        // comes before zora although listed after her.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0)->text(), QStringLiteral("Anna"));
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("createGroupError"));
        auto *submit = dialog->findChild<QPushButton *>(QStringLiteral("createGroupSubmit"));
        QTRY_COMPARE(f.engine.context->api().callsUnderWay(), 0); // the launcher's loads are in
        f.engine.backend.takeRequests();

        // Title and members are both missing at this point, and the title is the one reported.
        submit->click();
        QCOMPARE(error->text(), QStringLiteral("Bitte einen Titel eingeben."));
        // The blanks around the title have to be trimmed; further down the request must carry
        // "Bau".
        dialog->findChild<QLineEdit *>(QStringLiteral("createGroupTitle"))->setText(QStringLiteral("  Bau  "));
        submit->click();
        QCOMPARE(error->text(), QStringLiteral("Bitte mindestens eine Person auswählen."));
        QCOMPARE(f.engine.context->api().callsUnderWay(), 0); // a create goes out with the click
        QVERIFY(f.engine.backend.requests().isEmpty());

        // The held reply keeps the request open, which gives time to check the busy dialog before
        // the failure arrives.
        auto held = f.engine.backend.on("POST", "/api/messenger/groups/create", reply(500, Json::object()).held());
        // The second box is zora, so the request has to name u3 alone.
        boxes.at(1)->setChecked(true);
        submit->click();
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(dialog->isBusy());
        QVERIFY(!submit->isEnabled());
        QVERIFY(!boxes.at(0)->isEnabled());
        QCOMPARE(f.engine.backend.lastRequest().json()["title"], Json("Bau"));
        QCOMPARE(f.engine.backend.lastRequest().json()["participant_user_ids"], Json::array({"u3"}));
        held.release();
        // After a failure the dialog stays open with the button enabled, and the user can try
        // again.
        QTRY_COMPARE(error->text(), QStringLiteral("Konnte Gruppe nicht erstellen."));
        QVERIFY(submit->isEnabled());
        QVERIFY(dialog->isVisible());
    }
};

} // namespace tst_global_chat_launcher

// QTEST_MAIN supplies main() with a QApplication. The .moc file is included below because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_global_chat_launcher::TestGlobalChatLauncher)
#include "tst_global_chat_launcher.moc"
