/*
 * Drives the whole dashboard page through its widgets: tile texts, the members list, row resizing,
 * tile dragging, theme colours and the customise dialog. Before each test init() prepares an
 * engine with a fixed clock, five stored tiles and a signed-in user; the test then sets its
 * company data and calls open(), which builds the DashboardScope and waits until it has loaded.
 * Input goes in as mouse and key events or as presence events on the engine's dispatcher. Results
 * are read back from labels, item models, the view model and the stored preferences, with polling
 * where a write or reload finishes later.
 */
#include "global/event_dispatcher.h"
#include "tests/shell/shell_test_engine.h"

#include "app_modules.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "views/common/application_theme.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/home/dashboard_view_model.h"
#include "viewmodels/home/desktop_dashboard_prefs.h"
#include "viewmodels/home/members_presence_model.h"
#include "views/desktop/home/dashboard_customize_dialog.h"
#include "views/desktop/home/dashboard_scope.h"
#include "views/desktop/home/dashboard_tiles.h"
#include "views/desktop/home/desktop_dashboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;
using test::company;
using test::person;

namespace {

// A missing label yields a marker with its name instead of an empty string, so a failed comparison
// shows which label was not found.
QString labelText(const QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// Searches the top-level rows by group key and not by title, since the title also carries the
// count, as in "Online (1)". The index is invalid when the group has no section. Callers ask again
// after each update, because a plain QModelIndex must not be kept across model changes.
QModelIndex section(const QTreeView *list, const char *group)
{
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(MembersPresenceModel::GroupRole).toString() == QLatin1String(group))
            return index;
    }
    return {};
}

// Works on the model and not on what is visible, so members inside a collapsed section are found
// too. MatchRecursive is what descends from the section rows to the members, and the search stops
// at the first hit.
QModelIndex member(const QTreeView *list, const char *id)
{
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), MembersPresenceModel::MemberIdRole,
                                                       QString::fromLatin1(id), 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// The vertical travel is only in the global position; the local y stays at 6, as if the handle
// moved along with the pointer. sendEvent() delivers at once, so callers can check the state on
// the next line.
void sendMouse(QWidget *widget, QEvent::Type type, double y, double x = 10)
{
    const QPointF local(x, 6);
    const QPointF global(x, y);
    // As in real Qt events, the set of held buttons no longer contains the left button on release,
    // while press and move still report it.
    QMouseEvent event(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Two objects carry each test: the engine, made in init(), and the page, made by open() only once
// the test has set up its data.
class TstHomeDashboard final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        registerAppModules(_engine->context->moduleRegistry());
        // Fixed so that the clock tile has an exact text to compare, 09:05:03 on 2026-03-07. The
        // single-digit parts also show the zero padding.
        _engine->context->setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3))));
        // Has to be stored before open(), as the page reads the enabled tiles while loading.
        allTiles();
        _engine->context->session().setUser(person("me", "Ada", "Lovelace", QStringLiteral("ada@example.com")));
    }
    void cleanup()
    {
        // The page was built on the engine's context, so it has to go before the engine does.
        _scope.reset();
        _engine.reset();
    }

    void tilesFallBackWithoutACompany()
    {
        QWidget &root = open(1000);
        QCOMPARE(labelText(&root, "welcomeText"),
                 QStringLiteral("You are working in your workspace.\nUse the \"+\" button to add or remove dashboard widgets."));
        QCOMPARE(labelText(&root, "profileRole"), QStringLiteral("Role: —"));
        QCOMPARE(labelText(&root, "profileCompany"), QStringLiteral("Company: —"));
        // These keys are also part of the labels' object names, so each value label is found as
        // "companyInfo:" followed by its key.
        for (const char *key : {"Address", "Email", "Phone", "VAT", "Tax ID"})
            QCOMPARE(labelText(&root, QStringLiteral("companyInfo:") + QLatin1String(key)), QStringLiteral("—"));
        QCOMPARE(labelText(&root, "companyInfoId"), QStringLiteral("Company id: —"));
        QCOMPARE(labelText(&root, "membersCount"), QStringLiteral("0"));
        QCOMPARE(labelText(&root, "membersRoles"), QStringLiteral("Owners: 0 · Admins: 0 · Users: 0"));
        QCOMPARE(labelText(&root, "membersNone"), QStringLiteral("No other members"));
        QCOMPARE(labelText(&root, "clockTime"), QStringLiteral("09:05:03"));
        QCOMPARE(labelText(&root, "clockDate"), QStringLiteral("2026-03-07"));
    }

    // A value runs on in a second line, inside a word too when the word is longer than a line
    // (an e-mail address), and only what a second line cannot hold is cut with an ellipsis; the
    // company id is never cut.
    void companyValuesWrapIntoTwoLinesThenCut_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits one line") << "info@alpha.example" << false;
        QTest::newRow("one long word, two lines") << "buchhaltung.und.rechnungswesen@alpha-werkstatt.example" << false;
        QTest::newRow("longer than two lines")
            << "buchhaltung.und.rechnungswesen.und.lohnabrechnung.und.personal@alpha-werkstatt-nord.example" << true;
    }
    void companyValuesWrapIntoTwoLinesThenCut()
    {
        QFETCH(QString, email);
        QFETCH(bool, cut);
        Company c = company("0a3bb4b8-65ce-460c-b052-412330b50ae5-0a3bb4b8", "Alpha");
        c.companyEmail = email;
        _engine->context->session().setCompanies(QList{c});
        _engine->context->session().setSelectedCompany(c);
        // Narrow enough for a single column, so the long addresses do not fit on one line.
        QWidget &root = open(360);
        // The tile puts its line breaks into the label's text, so splitting at newlines gives the
        // lines as shown. Each one is also measured against the label's width, which would reveal
        // a line that runs over the edge.
        const auto lines = [&root](const char *name) {
            auto *label = root.findChild<QLabel *>(QString::fromLatin1(name));
            const QStringList shown = label ? label->text().split(u'\n') : QStringList{};
            for (const QString &line : shown)
                [&] { QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->width(), qPrintable(line)); }();
            return shown;
        };
        const QStringList shownEmail = lines("companyInfo:Email");
        // The short address has 18 characters and stays on one line; the other two are well over
        // 30 and take two.
        QCOMPARE(shownEmail.size(), email.size() < 30 ? 1 : 2);
        QCOMPARE(shownEmail.last().endsWith(QChar(0x2026)), cut);
        // Joined without a separator, the lines must give back the whole address, so wrapping
        // neither drops nor adds a character.
        if (!cut)
            QCOMPARE(shownEmail.join(QString()), email);
        // However many lines the id takes, joining them must give the complete text.
        QCOMPARE(lines("companyInfoId").join(QString()),
                 QStringLiteral("Company id: 0a3bb4b8-65ce-460c-b052-412330b50ae5-0a3bb4b8"));
    }

    void membersLeaveOutTheUserSortAndCount()
    {
        Company c = company("c1", "Alpha");
        // The five cover the special cases: the signed-in user, an address with spaces around it,
        // a missing first name, a member with neither name nor role, and an ordinary one.
        c.member = QList<User>{person("me", "Ada", "Lovelace", {}, CompanyRole::owner),
                               person("m1", "Zoe", "Berg", QStringLiteral(" zoe@x.example "), CompanyRole::owner),
                               person("m2", "", "Adler", {}, CompanyRole::admin),
                               person("m3", "", "", {}, std::nullopt),
                               person("m4", "Bert", "Adler", {}, CompanyRole::user)};
        _engine->context->session().setCompanies(QList{c});
        _engine->context->session().setSelectedCompany(c);
        QWidget &root = open(1000);
        QCOMPARE(labelText(&root, "membersCount"), QStringLiteral("4"));
        // The roles add up to 3 and not to 4, because m3 has no role. The signed-in user is an
        // owner too but is not counted, which leaves m1 as the only one.
        QCOMPARE(labelText(&root, "membersRoles"), QStringLiteral("Owners: 1 · Admins: 1 · Users: 1"));
        // Moves m1 out of the offline section, leaving one member online and three offline.
        presence("m1", true, "online");
        auto *list = root.findChild<QTreeView *>(QStringLiteral("membersList"));
        QVERIFY(list);
        const QModelIndex offline = section(list, "offline");
        const QModelIndex online = section(list, "online");
        QVERIFY(online.isValid() && offline.isValid());
        QCOMPARE(online.data().toString(), QStringLiteral("Online (1)"));
        QVERIFY(list->isExpanded(online));
        QCOMPARE(offline.data().toString(), QStringLiteral("Offline (3)"));
        QVERIFY(!list->isExpanded(offline));
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(offline); ++row)
            names << list->model()->index(row, 0, offline).data().toString();
        // The member without a name is shown as "Unknown" yet comes before "Adler", so the order
        // does not follow the displayed text: an empty name sorts first.
        QCOMPARE(names, (QStringList{"Unknown", "Adler", "Bert Adler"}));
        const QModelIndex zoe = member(list, "m1");
        QCOMPARE(zoe.data(MembersPresenceModel::EmailRole).toString(), QStringLiteral("zoe@x.example"));
        QCOMPARE(zoe.data(MembersPresenceModel::RolePillRole).toString(), QStringLiteral("Owner"));
        // The signed-in user must be missing from the model itself and not just from the counts.
        QVERIFY(!member(list, "me").isValid());

        QList<Json> opened;
        _engine->context->events().registerListener(QStringLiteral("ui.messenger.open_dm"),
                                                    [&opened](const Json &event) { opened << event; });
        // Clicks just inside the row's upper left corner. The viewport is the target because an
        // item view receives its mouse events there, and visualRect() is given in viewport
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(zoe).topLeft() + QPoint(5, 5));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0], (Json{{"request_id", "ui.messenger.open_dm"}, {"payload", {{"other_user_id", "m1"}}}}));

        // A click on a section's title opens it and a second one closes it again.
        const QPoint offlineTitle = list->visualRect(section(list, "offline")).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, offlineTitle);
        QVERIFY(list->isExpanded(section(list, "offline")));
        // The section and its rectangle are looked up again, since opening it may have changed the
        // layout.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(section(list, "offline")).center());
        QVERIFY(!list->isExpanded(section(list, "offline")));
        // Still the one event from the member's row: clicking a section title asks for no
        // conversation.
        QCOMPARE(opened.size(), 1);
    }

    void rowResizeIsClampedAndStoredPerColumnCount_data()
    {
        QTest::addColumn<double>("dragged");
        QTest::addColumn<double>("stored");
        // The row starts at 300, so 100 gives 400, 2000 would give 2300 and is held at 1200, and
        // -500 would give -200 and is held at 140.
        QTest::newRow("inside") << 100.0 << 400.0;
        QTest::newRow("above") << 2000.0 << 1200.0;
        QTest::newRow("below") << -500.0 << 140.0;
    }
    void rowResizeIsClampedAndStoredPerColumnCount()
    {
        QFETCH(double, dragged);
        QFETCH(double, stored);
        open(1150); // 3 columns, rows of 300 (members, company_info, my_profile) and 260
        DashboardGrid *grid = _scope->findChild<DashboardGrid *>();
        QCOMPARE(grid->gridLayout().columns, 3);
        // The first handle belongs to the first row, whose tiles have defaults of 260, 300 and
        // 280, hence the starting height of 300.
        QWidget *handle = grid->handles().at(0);
        sendMouse(handle, QEvent::MouseButtonPress, 100);
        QVERIFY(_scope->viewModel().isResizingRow());
        // While a row is being resized, tiles cannot be dragged, so the two gestures do not mix.
        QVERIFY(!grid->tile(QStringLiteral("clock"))->property("reorderable").toBool());
        sendMouse(handle, QEvent::MouseMove, 100 + dragged);
        // The new height is already in the view model during the move, clamped and filed under 3,
        // the current column count.
        QCOMPARE(_scope->viewModel().rowHeightsByColumns().value(3), QList<double>{stored});
        sendMouse(handle, QEvent::MouseButtonRelease, 100 + dragged);
        QVERIFY(!_scope->viewModel().isResizingRow());
        QCOMPARE(grid->gridLayout().rowHeights.first(), stored);
        // The write finishes some time after the release, so the stored text is read and decoded
        // again until it matches. It must hold the entry for three columns and no other.
        QTRY_COMPARE(DesktopDashboardPrefs::decodeRowHeights(
                         QCoro::waitFor(_engine->context->preferences().getString(
                                            QString::fromLatin1(DesktopDashboardPrefs::kRowHeightsKey)))
                             .value_or(QString())),
                     (RowHeightsByColumns{{3, {stored}}}));
    }

    void membersListKeepsItsScrollAndSectionsAcrossUpdates()
    {
        Company c = company("c1", "Alpha");
        QList<User> members;
        for (int i = 0; i < 40; ++i)
            members << person(QStringLiteral("m%1").arg(i), "Member", QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')));
        c.member = members;
        _engine->context->session().setCompanies(QList{c});
        _engine->context->session().setSelectedCompany(c);
        QWidget &root = open(1000);
        // Leaves m0 to m29 online and m30 to m39 offline, enough rows for the list to scroll.
        for (int i = 0; i < 30; ++i)
            presence(QStringLiteral("m%1").arg(i).toLatin1().constData(), true, "online");
        auto *list = root.findChild<QTreeView *>(QStringLiteral("membersList"));
        QVERIFY(list);
        list->expand(section(list, "offline")); // opened by the user; closed at first
        // Lets the view lay out the opened section first; until then the scroll range may not
        // include its rows, and setting 100 could be cut short.
        QCoreApplication::processEvents();
        QScrollBar *scroll = list->verticalScrollBar();
        QVERIFY(scroll->maximum() > 100);
        scroll->setValue(100);

        // m35 leaves the offline section for one that did not exist before, so the update adds a
        // section as well as moving a row. Selecting the same company again then sends the list
        // through a second kind of update.
        presence("m35", true, "away");
        _engine->context->session().setSelectedCompany(c);
        QCoreApplication::processEvents();

        QVERIFY(section(list, "away").isValid());
        QCOMPARE(scroll->value(), 100);
        QVERIFY(list->isExpanded(section(list, "online")));
        QVERIFY(list->isExpanded(section(list, "offline")));
    }

    void handleClickSavesNothing_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("click") << 0.0 << 0.0;
        // Far sideways but only one pixel down: neither the distance along the row nor so small a
        // vertical step may start a resize.
        QTest::newRow("along the row") << 200.0 << 1.0;
    }
    void handleClickSavesNothing()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        open(1150);
        DashboardGrid *grid = _scope->findChild<DashboardGrid *>();
        QWidget *handle = grid->handles().at(0);
        const QList<double> before = grid->gridLayout().rowHeights;
        sendMouse(handle, QEvent::MouseButtonPress, 100);
        sendMouse(handle, QEvent::MouseMove, 100 + dy, 10 + dx);
        sendMouse(handle, QEvent::MouseButtonRelease, 100 + dy, 10 + dx);
        QVERIFY(!_scope->viewModel().isResizingRow());
        QVERIFY(_scope->viewModel().rowHeightsByColumns().isEmpty());
        QCOMPARE(grid->gridLayout().rowHeights, before);
        // Waits for pending writes first. Otherwise the missing key below could merely mean that a
        // write had not arrived yet.
        QVERIFY(QCoro::waitFor(test::finished(_engine->context->preferences().whenWritesDone())));
        QCOMPARE(QCoro::waitFor(_engine->context->preferences().getString(
                     QString::fromLatin1(DesktopDashboardPrefs::kRowHeightsKey))),
                 std::optional<QString>());
    }

    // A tile is dragged to another tile's place by its handle or by the card's margin, in any
    // direction; a press on its title or content drags nothing. The new order is written
    // without a reload.
    void tilesReorderByDragging_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("grip");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("order"); // empty: no drag begins
        // Three columns: members, company_info, my_profile / clock, welcome.
        QTest::newRow("handle, first to last, downwards")
            << "members" << "handle" << QPoint(0, 30) << "welcome"
            << QStringList{"company_info", "my_profile", "clock", "welcome", "members"};
        QTest::newRow("margin, last to first, upwards")
            << "welcome" << "margin" << QPoint(0, -30) << "members"
            << QStringList{"welcome", "members", "company_info", "my_profile", "clock"};
        QTest::newRow("handle, leftwards along the row")
            << "my_profile" << "handle" << QPoint(-30, 0) << "members"
            << QStringList{"my_profile", "members", "company_info", "clock", "welcome"};
        QTest::newRow("margin, rightwards")
            << "clock" << "margin" << QPoint(30, 0) << "welcome"
            << QStringList{"members", "company_info", "my_profile", "welcome", "clock"};
        QTest::newRow("title drags nothing") << "clock" << "title" << QPoint(0, 30) << "" << QStringList{};
        QTest::newRow("content drags nothing") << "clock" << "content" << QPoint(30, 30) << "" << QStringList{};
    }
    void tilesReorderByDragging()
    {
        QFETCH(QString, from);
        QFETCH(QString, grip);
        QFETCH(QPoint, move);
        QFETCH(QString, to);
        QFETCH(QStringList, order);
        open(1150);
        DashboardGrid *grid = _scope->findChild<DashboardGrid *>();
        QCOMPARE(grid->gridLayout().columns, 3);
        auto *tile = qobject_cast<DashboardTile *>(grid->tile(from));
        QWidget *pressed = tile;
        // The middle of the card's upper margin, used unless a grip inside the tile is chosen
        // below; in that case the press goes to the centre of that widget.
        QPoint at(tile->width() / 2, DashboardTile::kMargin / 2);
        if (grip == u"handle")
            pressed = tile->dragHandle();
        else if (grip == u"title")
            pressed = tile->findChild<QWidget *>(QStringLiteral("tileTitle"));
        else if (grip == u"content")
            pressed = tile->content();
        if (pressed != tile)
            at = pressed->rect().center();
        const QStringList before = _scope->viewModel().enabledIds();
        // Compared with its value at the end, because the reorder must be stored without raising
        // the revision.
        const int revision = _engine->context->dashboardPrefsRevision().value();

        QTest::mousePress(pressed, Qt::LeftButton, {}, at);
        // The moves of 30 are beyond the distance Qt asks for before a drag starts, 10 pixels by
        // default, so a row without a drag is not just a matter of too short a move.
        QTest::mouseMove(pressed, at + move);
        // A QDrag is a child of the widget it starts from, so finding one below the tile shows
        // that the gesture began a drag.
        auto *drag = tile->findChild<QDrag *>();
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, at + move);
        if (order.isEmpty()) {
            QVERIFY(!drag);
            QCOMPARE(_scope->viewModel().enabledIds(), before);
            return;
        }
        QVERIFY(drag);
        // The drag carries the tile's id as UTF-8 under the tile's own MIME type; the grid learns
        // from it which tile to move.
        const QByteArray carried = drag->mimeData()->data(QString::fromLatin1(DashboardTile::kMimeType));
        QCOMPARE(QString::fromUtf8(carried), from);

        // The platform's drag delivers these to the grid under the pointer.
        QMimeData mime;
        mime.setData(QString::fromLatin1(DashboardTile::kMimeType), carried);
        const QPoint target = grid->tile(to)->geometry().center();
        // The enter event has to come first and be accepted, since Qt gives a drop only to a
        // widget that has taken the drag. Both events point at the mime object above, which has to
        // outlive them.
        QDragEnterEvent enter(target, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(target), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &drop);
        QCOMPARE(_scope->viewModel().enabledIds(), order);
        // The view model changes at once, the stored list later, hence the direct comparison
        // before and the polling here.
        QTRY_COMPARE(QCoro::waitFor(_engine->context->preferences().getStringList(
                         QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey))),
                     std::optional<QStringList>(order));
        QCOMPARE(_engine->context->dashboardPrefsRevision().value(), revision);
    }

    // The tiles' buttons take the colours of the theme switched to while the page stays open.
    void tileButtonsFollowTheTheme()
    {
        installThemeOnApplication(_engine->context->theme());
        QWidget &root = open(1000);
        auto *manage = root.findChild<QPushButton *>(QStringLiteral("tileTonalButton"));
        QVERIFY(manage);
        // Reads the current theme on each call, so the same lambda gives the light colour now and
        // the dark one after the switch.
        const auto container = [this] { return _engine->context->theme().current().colors.secondaryContainer.name(); };
        const QString light = container();
        QVERIFY(manage->styleSheet().contains(light));
        _engine->context->settings().isDarkModeNotifier.setValue(true);
        // Guards the next check: if both themes had the same colour, the old style sheet would
        // pass as the new one.
        QVERIFY(container() != light);
        QVERIFY(manage->styleSheet().contains(container()));
    }

    void unchangedCustomiseSaveWritesNothing()
    {
        QWidget &root = open(1000);
        ValueNotifier<int> &revision = _engine->context->dashboardPrefsRevision();
        // init() has already written the file. With it gone, any write during the save would bring
        // it back, which the last check would notice.
        QFile::remove(_engine->context->preferences().filePath());
        auto opening = showDesktopDashboardCustomizeDialog(*_engine->context, &root);
        auto *dialog = waitForDialog(root);
        QVERIFY(dialog);
        QVERIFY(QCoro::waitFor(test::finished(dialog->save())));
        QCOMPARE(revision.value(), 0);
        QVERIFY(!QFile::exists(_engine->context->preferences().filePath()));
    }

    void customiseOrdersNewTilesByTheRegistry()
    {
        _engine->context->session().setUser(std::nullopt);
        // init() stored all five tiles. Removing the key makes the dialog start from the three
        // defaults, which leaves two boxes to tick.
        clearEnabled();
        QWidget &root = open(1000);
        auto opening = showDesktopDashboardCustomizeDialog(*_engine->context, &root);
        auto *dialog = waitForDialog(root);
        QVERIFY(dialog);
        QCOMPARE(dialog->selection(), (QStringList{"members", "company_info", "welcome"}));
        dialog->findChild<QCheckBox *>(QStringLiteral("customizeCheck:clock"))->setChecked(true);
        // Ticked after clock, yet expected before it: new tiles follow the registry order and not
        // the order of the clicks. The box is looked up only now because a toggle makes the rows
        // anew.
        dialog->findChild<QCheckBox *>(QStringLiteral("customizeCheck:my_profile"))->setChecked(true);
        QVERIFY(QCoro::waitFor(test::finished(dialog->save())));
        // One save with two added tiles raises the revision once, and the open page reloads its
        // tiles in response.
        QCOMPARE(_engine->context->dashboardPrefsRevision().value(), 1);
        QTRY_COMPARE(_scope->viewModel().enabledIds(),
                     (QStringList{"members", "company_info", "welcome", "my_profile", "clock"}));
    }

    void customiseKeepsTheKeyboardOnTheRowSpaceToggles()
    {
        QWidget &root = open(1000);
        root.activateWindow();
        // Keyboard focus is only given inside an active window; without this wait
        // QApplication::focusWidget() could stay null.
        QVERIFY(QTest::qWaitForWindowActive(root.window()));
        auto opening = showDesktopDashboardCustomizeDialog(*_engine->context, &root);
        auto *dialog = waitForDialog(root);
        QVERIFY(dialog);
        // It opens on its first row's box, not on "Speichern".
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QCheckBox *>(QApplication::focusWidget()), 20000);
        // A QPointer turns null when its widget is destroyed, which is how the test notices below
        // that the rows have been replaced.
        QPointer<QCheckBox> first = static_cast<QCheckBox *>(QApplication::focusWidget());
        QVERIFY(dialog->isAncestorOf(first));
        // The object name identifies the row across the rebuild, since the box itself does not
        // survive it.
        const QString row = first->objectName();
        const bool wasChecked = first->isChecked();
        QTest::keyClick(first, Qt::Key_Space);
        // The rows are made anew; the focus is on the same row's new box.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        auto *now = qobject_cast<QCheckBox *>(QApplication::focusWidget());
        QVERIFY(now);
        QCOMPARE(now->objectName(), row);
        QCOMPARE(now->isChecked(), !wasChecked);
    }

private:
    void allTiles()
    {
        QVERIFY(QCoro::waitFor(_engine->context->preferences().setStringList(
            QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey),
            {"members", "company_info", "my_profile", "clock", "welcome"})));
    }
    void clearEnabled()
    {
        QVERIFY(QCoro::waitFor(_engine->context->preferences().removeValue(
            QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey))));
    }
    // Plays the part of the messenger by dispatching the event that reports a user's presence; the
    // status names the section in which the member then appears.
    void presence(const char *id, bool online, const char *status)
    {
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "chat.presence.update"}, {"payload", {{"user_id", id}, {"online", online}, {"ui_status", status}}}});
    }
    QWidget &open(int width)
    {
        _scope = std::make_unique<DashboardScope>(*_engine->context);
        // The window is 48 wider than the width asked for, so open(1000) makes it 1048 by 900.
        _scope->resize(width + 48, 900);
        _scope->show();
        // The macro leaves its function with a plain return, which this method cannot do because
        // it returns a reference, so it is wrapped in a void lambda.
        [this] { QTRY_VERIFY(_scope->viewModel().isLoaded()); }();
        // The first presence snapshot is in: the test's own presence events come after it.
        [this] { QTRY_VERIFY(!_scope->presence().isLoading()); }();
        QCoreApplication::processEvents();
        return *_scope;
    }
    // Polls for up to 20 seconds for the dialog to appear below the page's window. On a timeout
    // the result is null, so callers check it before use.
    DashboardCustomizeDialog *waitForDialog(QWidget &root)
    {
        DashboardCustomizeDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            dialog = root.window()->findChild<DashboardCustomizeDialog *>();
            return dialog != nullptr;
        }, 20000);
        return dialog;
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
    // Declared after the engine, so that if both are still alive at the end the page is destroyed
    // first, as in cleanup().
    std::unique_ptr<DashboardScope> _scope;
};

QTEST_MAIN(TstHomeDashboard)
#include "tst_home_dashboard.moc"
