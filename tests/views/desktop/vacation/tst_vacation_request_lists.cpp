/*
 * Checks the lists of vacation requests in the shown tab: the user's own lists, the manager's
 * sections, and the dialogs that approve, reject, cancel, edit or show a calendar. Lists are
 * filled by scripting a backend reply and running the matching refresh of the view model; the
 * widgets then rebuild their rows, so tests fetch the rows again after a change. Clicks go to
 * buttons found by object name, and results are read from titles, tooltips and the recorded
 * requests. Two tests need no request data: one follows icons through a palette change, the other
 * paints stripes into an image.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_icon.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/hatched_box.h"
#include "views/desktop/vacation/team_vacation_calendar_dialog.h"
#include "views/desktop/vacation/timetracking_vacation_tab.h"
#include "views/desktop/vacation/vacation_manage_page.h"
#include "views/desktop/vacation/vacation_own_list.h"
#include "views/desktop/vacation/vacation_request_actions.h"
#include "views/desktop/vacation/vacation_request_rows.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_vacation_request_lists {

using namespace palvero;
using namespace palvero::test;

namespace {

// Today is Saturday 7 March 2026 (the engine's clock).
Json request(const char *id, const char *user, const char *start, const char *end, const char *status,
             const char *type = "vacation", bool cancellationPending = false)
{
    // The user id doubles as first name, so titles and rows can be compared with plain ids such as
    // "anna". The creation time is made from the start date: 2026-05-04 gives
    // 2026-05-04T08:00:00Z.
    return {{"id", id},         {"company_id", "c1"},  {"user_id", user},   {"user_firstname", user},
            {"start_date", start}, {"end_date", end}, {"type", type},      {"status", status},
            {"cancellation_pending", cancellationPending}, {"created_at", std::string(start) + "T08:00:00Z"}};
}

// Wraps requests in the object the list calls answer with. An empty list still yields the key with
// an empty array, which is a valid answer and not a failed load.
Json list(std::initializer_list<Json> requests)
{
    Json array = Json::array();
    for (const Json &request : requests)
        array.push_back(request);
    return {{"requests", array}};
}

QStringList comboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Approving and rejecting share this path; the decision is a field in the body.
const QByteArray kDecide = "/api/timetracking/vacation/decide";

/// Once replaced rows are gone and new ones are shown by their layouts.
template <typename T>
QList<T *> shown(const QWidget *where)
{
    // Runs pending layout and rebuild work first. Rows dropped with deleteLater survive
    // processEvents, so their deletion is forced in a second step; otherwise old rows would be
    // counted together with the new ones.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<T *> kept;
    for (T *child : where->findChildren<T *>())
        if (child->isVisibleTo(where))
            kept << child;
    return kept;
}

} // namespace

class TestVacationRequestLists final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _engine->backend.setDefaultReply(reply(200, Json::object()).repeated());
        _vm = std::make_unique<TimetrackingVacationViewModel>(_engine->context->api());
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 900);
        _tab = new TimetrackingVacationTab(_window.get());
        _tab->resize(1200, 900);
        _searches.clear();
        _reloads = 0;
        TimetrackingVacationTab::Inputs inputs;
        inputs.companyId = QStringLiteral("c1");
        // A manager sees the third sub tab, which most of the tests here work in.
        inputs.manager = true;
        inputs.viewModel = _vm.get();
        // The reload is merely counted. No data changes by it, so a test that wants new data runs
        // a refresh itself.
        inputs.reload = [this] { ++_reloads; };
        inputs.onManageSearchChanged = [this](const QString &text) { _searches << text; };
        inputs.clock = &_engine->context->clock();
        inputs.log = &_engine->context->log();
        _tab->setInputs(std::move(inputs));
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        // The tab's own first loads must be through before a test scripts replies, otherwise one
        // of them could take a reply meant for the test.
        QTRY_COMPARE(_engine->backend.requests().size(), 3); // the first loads
    }
    void cleanup()
    {
        // The tab inside the window points to the view model, and the view model works on the
        // engine, so they are taken down from the outside in.
        _window.reset();
        _vm.reset();
        _engine.reset();
    }

    void ownListsShareOneYearAndOfferActionsByStatus()
    {
        // One request for each case: pending, approved, approved with a cancellation asked for,
        // rejected, one in a far year and one sick note in the year before.
        loadMy(list({request("p", "me", "2026-05-04", "2026-05-08", "pending"),
                     request("a", "me", "2026-04-06", "2026-04-10", "approved"),
                     request("h", "me", "2026-03-09", "2026-03-10", "approved", "vacation", true),
                     request("x", "me", "2026-02-02", "2026-02-03", "rejected"),
                     request("f", "me", "2031-06-02", "2031-06-03", "pending", "unpaid"),
                     request("k", "me", "2025-11-03", "2025-11-04", "approved", "sick")}));
        VacationOwnList *requests = _tab->requestsList();
        VacationOwnList *sick = _tab->sickList();
        auto *years = requests->findChild<QComboBox *>("vacationYearChoice");
        // The years around the clock's 2026 are offered even without a request in them. 2031 is
        // added by the request "f", and the sick list leaves it out because it has no sick note
        // there.
        QCOMPARE(comboItems(years), (QStringList{"2025", "2026", "2027", "2031"}));
        QCOMPARE(comboItems(sick->findChild<QComboBox *>("vacationYearChoice")), (QStringList{"2025", "2026", "2027"}));

        const QList<VacationWideRow *> rows = shown<VacationWideRow>(requests);
        // The four requests of 2026. "f" lies in 2031, and "k" belongs to the sick list.
        QCOMPARE(rows.size(), 4);
        QStringList buttons;
        for (VacationWideRow *row : rows) {
            QStringList names;
            // The tooltips of a row's buttons, joined behind its id, show in one string which
            // actions it offers and in what order.
            for (QToolButton *button : row->findChildren<QToolButton *>())
                names << button->toolTip();
            buttons << row->request().id + u':' + names.join(u',');
            // A fixed width keeps the columns behind the date range aligned from row to row.
            QCOMPARE(row->findChild<QLabel *>("vacationRowRange")->width(), vacation_rows::kRangeWidth);
        }
        // A pending request can be edited or deleted, an approved one can just have its
        // cancellation asked for. Once that is done, or after a rejection, no action is left.
        QCOMPARE(buttons, (QStringList{"p:Bearbeiten,Löschen", "a:Storno anfragen", "h:", "x:"}));
        // Row 2 is "h". Its status is still approved, but the open cancellation takes precedence
        // in the pill.
        QCOMPARE(rows[2]->findChild<VacationStatusPill *>()->text(), QStringLiteral("Storno beantragt"));
        QCOMPARE(sick->findChild<QLabel *>("vacationListEmpty")->text(), QStringLiteral("Keine Krankmeldungen für 2026"));

        // 2025 above the requests also shows the sick notes of 2025.
        years->activated(years->findText(QStringLiteral("2025")));
        QCOMPARE(requests->selectedYear(), 2025);
        QCOMPARE(sick->selectedYear(), 2025);
        // The one sick note of 2025 appears although the year was chosen above the other list:
        // both lists share the selected year.
        QCOMPARE(shown<VacationWideRow>(sick).size(), 1);
        QCOMPARE(shown<VacationWideRow>(requests).size(), 0);
        QCOMPARE(requests->findChild<QLabel *>("vacationListEmpty")->text(), QStringLiteral("Keine Urlaubsanträge für 2025"));
        QTest::mouseClick(requests->findChild<QToolButton *>("vacationListReload"), Qt::LeftButton);
        // The button hands the wish on through the reload input.
        QCOMPARE(_reloads, 1);
    }

    // Without requests in any year the text names no year. "Keine Urlaubsanträge für 2025" is kept
    // for a year that is empty while others are not.
    void emptyEverywhereShowsThePlainText()
    {
        loadMy(list({}));
        QCOMPARE(_tab->requestsList()->findChild<QLabel *>("vacationListEmpty")->text(), QStringLiteral("Keine Urlaubsanträge"));
    }

    // A list the backend could not deliver shows its error, never "no requests": the user
    // cannot tell a failed load from an empty one otherwise.
    void failedLoadIsNotShownAsAnEmptyList()
    {
        // An error with its own text, so the label can be checked for the backend's words and not
        // just for being visible.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my", reply(503, Json{{"error", "unavailable"}}));
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
        VacationOwnList *requests = _tab->requestsList();
        // The error label exists from the start and is shown once the view model reports the
        // failure, hence the wait.
        QTRY_VERIFY(requests->findChild<QLabel *>("vacationListError")->isVisibleTo(requests));
        QCOMPARE(requests->findChild<QLabel *>("vacationListError")->text(), QStringLiteral("Exception: unavailable"));
        QVERIFY(!requests->findChild<QLabel *>("vacationListEmpty")->isVisibleTo(requests));

        // The same rule for the manager's open requests, which come from a different call.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_pending", reply(503, Json{{"error", "unavailable"}}));
        QCoro::waitFor(_vm->refreshPending(QStringLiteral("c1")));
        _tab->subTabs()->setCurrentIndex(2);
        CollapsibleSection *open = section("vacationSectionOpen");
        QVERIFY(open);
        // A section may have no such label or a hidden one. Either is fine here; what must not
        // happen is a visible one.
        const auto emptyShown = [open] {
            const QList<QLabel *> labels = open->findChildren<QLabel *>("vacationSectionEmpty");
            return std::any_of(labels.cbegin(), labels.cend(), [open](QLabel *l) { return l->isVisibleTo(open); });
        };
        QVERIFY(!emptyShown());
    }

    void manageSectionsCountCollisionsAndSearch()
    {
        loadManage();
        VacationManagePage *page = _tab->managePage();
        // Sick notes are kept out of the open and approved counts. Three pending requests were
        // loaded, but Jonas's sick note is counted under "Krankmeldungen", together with Anna's
        // approved one.
        QCOMPARE(section("vacationSectionOpen")->title(), QStringLiteral("Offene Anträge (2)"));
        QCOMPARE(section("vacationSectionCancellations")->title(), QStringLiteral("Storno-Anfragen (1)"));
        QCOMPARE(section("vacationSectionApproved")->title(), QStringLiteral("Genehmigte Anträge (1)"));
        QCOMPARE(section("vacationSectionSick")->title(), QStringLiteral("Krankmeldungen (2)"));
        QStringList hints;
        for (VacationCompactRow *row : shown<VacationCompactRow>(section("vacationSectionOpen")))
            hints << row->request().id + u':' + row->collisionText();
        // All three overlap on 10 March, but a collision needs a shared department as well. Jonas
        // and Miriam share none, so each of them collides with Anna alone.
        QCOMPARE(hints, (QStringList{"jonas1:Kollision: 1", "miriam1:Kollision: 1"}));
        // The value call gives a null pointer when there are no rows, so the next check fails
        // cleanly instead of reading past the end.
        const auto *storno = shown<VacationCompactRow>(section("vacationSectionCancellations")).value(0);
        QVERIFY(storno);
        // Anna is in both departments, so Jonas and Miriam both count for her.
        QCOMPARE(storno->collisionText(), QStringLiteral("Kollision: 2"));
        QVERIFY(storno->extraLine().startsWith(QStringLiteral("angefragt: ")));

        auto *search = page->findChild<QLineEdit *>("vacationManageSearch");
        auto *clear = page->findChild<QAction *>("vacationManageSearchClear");
        // With an empty field there is nothing to clear, so the action stays hidden until text is
        // typed.
        QVERIFY(!clear->isVisible());
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral(" zz "));
        // The search text is trimmed before it is reported: " zz " arrives as "zz". Blanks alone
        // would therefore not filter anything.
        QCOMPARE(_searches.last(), QStringLiteral("zz"));
        QVERIFY(clear->isVisible());
        for (const char *name : {"vacationSectionOpen", "vacationSectionCancellations", "vacationSectionApproved",
                                 "vacationSectionSick"}) {
            section(name)->setExpanded(true);
            // A search without results says so in its own words, so nobody takes it for a section
            // without requests.
            QCOMPARE(section(name)->findChild<QLabel *>("vacationSectionEmpty")->text(), QStringLiteral("Keine Treffer"));
        }
        clear->trigger();
        // Clearing is reported like any other change, as an empty text, and the full counts return
        // without a new load.
        QCOMPARE(_searches.last(), QString());
        QCOMPARE(section("vacationSectionOpen")->title(), QStringLiteral("Offene Anträge (2)"));
    }

    // Drawn icons throughout; the manager's secondary buttons are outlined, "Genehmigen" filled.
    void buttonsDrawTheirIconsAndTakeTheirRoles()
    {
        // One pending and one approved request are enough to bring up all row buttons: edit and
        // delete on the first, the request for cancellation on the second.
        loadMy(list({request("p", "me", "2026-05-04", "2026-05-08", "pending"),
                     request("a", "me", "2026-04-06", "2026-04-10", "approved")}));
        const QPair<const char *, LineIcon> own[] = {{"vacationRowEdit", LineIcon::edit},
                                                      {"vacationRowDelete", LineIcon::deleteOutline},
                                                      {"vacationRowRequestCancellation", LineIcon::undo},
                                                      {"vacationListReload", LineIcon::refresh}};
        for (const auto &[name, icon] : own) {
            auto *button = _tab->requestsList()->findChild<QToolButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QCOMPARE(button->property("vacationLineIcon").toInt(), int(icon));
        }

        loadManage();
        section("vacationSectionApproved")->setExpanded(true);
        // The role decides how the button is styled. Approval is the main action of a row, so it
        // alone is filled.
        const QPair<const char *, const char *> roles[] = {{"vacationRowCalendar", "outlined"},
                                                           {"vacationRowApprove", "filled"},
                                                           {"vacationRowReject", "outlined"},
                                                           {"vacationRowCancelManager", "outlined"}};
        for (const auto &[name, role] : roles) {
            auto *button = _tab->managePage()->findChild<QPushButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QCOMPARE(button->property("styleRole").toString(), QString::fromLatin1(role));
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(_tab->managePage()->findChild<QToolButton *>("vacationManageReload")->property("vacationLineIcon").toInt(),
                 int(LineIcon::refresh));

        // Filling the manager's lists moved to the third sub tab; the edit button is on the first.
        _tab->subTabs()->setCurrentIndex(0);
        // Opening the edit dialog asks for an allowance, which the plain default reply does not
        // contain.
        _engine->backend.setDefaultReply(reply(200, Json{{"allowance_days", 30}}).repeated());
        clickIn(_tab->requestsList(), "vacationRowEdit");
        QDialog *dialog = openDialog("vacationEditDialog");
        for (const char *name : {"vacationEditStart", "vacationEditEnd"}) {
            auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(name));
            // The date buttons open a picker and do not finish the dialog, so they take the
            // outlined role.
            QCOMPARE(button->property("styleRole").toString(), QStringLiteral("outlined"));
            QCOMPARE(button->property("vacationLineIcon").toInt(), int(LineIcon::calendarToday));
        }
        QCOMPARE(dialog->findChild<QPushButton *>("vacationEditSave")->property("vacationLineIcon").toInt(),
                 int(LineIcon::save));
        QCOMPARE(dialog->findChild<QLabel *>("vacationEditTypeLabel")->text(), QStringLiteral("Typ"));
        QCOMPARE(dialog->findChild<QLabel *>("vacationEditReasonLabel")->text(), QStringLiteral("Begründung (optional)"));
        QVERIFY(dialog->findChild<QPlainTextEdit *>("vacationEditReason")->placeholderText().isEmpty());
        // Leaves through the cancel path, so nothing is saved and no dialog stays open for
        // cleanup.
        dialog->reject();
    }

    void drawnIconsFollowAThemeChange()
    {
        auto *reload = _tab->requestsList()->findChild<QToolButton *>("vacationListReload");
        // Looks for the first fully opaque pixel and compares its colour. Pixels at the edge of a
        // line are partly transparent and would give a blurred value; an image without an opaque
        // pixel counts as not inked.
        const auto inked = [reload](const QColor &colour) {
            const QImage image = reload->icon().pixmap(18, 18).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() == 255)
                        return image.pixelColor(x, y).rgb() == colour.rgb();
            return false;
        };
        const QColor red(220, 0, 0);
        // Rules out that the icon was red to begin with, which would make the test pass without a
        // redraw.
        QVERIFY(!inked(red));
        QPalette palette = _window->palette();
        // The icon takes its ink from this palette role. The palette is set on the window and
        // passed down to the button, which then has to draw its icon anew.
        palette.setColor(QPalette::PlaceholderText, red);
        _window->setPalette(palette);
        QTRY_VERIFY(inked(red));
    }

    // The slide animates the body's maximum height. It runs from 0 up while opening and down while
    // closing, and afterwards the limit is lifted so the body can grow with its rows.
    void sectionsSlideOpenAndClosed()
    {
        loadManage();
        CollapsibleSection *approved = section("vacationSectionApproved");
        QWidget *body = approved->body();
        QTest::mouseClick(approved->header(), Qt::LeftButton);
        QVERIFY(approved->isExpanded());
        QVERIFY(body->isVisible());
        // Right after the click the body is visible but has no height yet, so the first frame does
        // not flash the full content.
        QCOMPARE(body->maximumHeight(), 0);
        QTRY_COMPARE(body->maximumHeight(), QWIDGETSIZE_MAX);
        QVERIFY(body->height() > 0);
        QTest::mouseClick(approved->header(), Qt::LeftButton);
        // The state changes with the click, not with the end of the slide. Code that asks during
        // the animation already gets the new state.
        QVERIFY(!approved->isExpanded());
        QVERIFY(body->isVisible()); // still sliding closed
        QTRY_VERIFY(!body->isVisible());
        // The limit is lifted even though the body is hidden. If it stayed at 0, a later opening
        // without a slide would show nothing.
        QCOMPARE(body->maximumHeight(), QWIDGETSIZE_MAX);
    }

    void sickGroupsKeepTheirOpenStateAcrossAReload()
    {
        loadManage();
        CollapsibleSection *sick = section("vacationSectionSick");
        sick->setExpanded(true);
        // Sick notes are grouped by person, here Anna and Jonas with one each. The groups start
        // closed.
        QList<CollapsibleSection *> groups = shown<CollapsibleSection>(sick);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0]->title(), QStringLiteral("anna (1)"));
        QVERIFY(!groups[0]->isExpanded());
        // Opens Jonas's group alone, so the check after the reload can tell a kept state from one
        // that is the same for all groups.
        groups[1]->setExpanded(true);
        // This second load gets the same data because the fixture scripts the pending list as a
        // repeated reply.
        QCoro::waitFor(_vm->refreshPending(QStringLiteral("c1")));
        // The groups are fetched again because the reload may have replaced them, which would
        // leave the old pointers dangling.
        groups = shown<CollapsibleSection>(sick);
        QCOMPARE(groups.size(), 2);
        QVERIFY(!groups[0]->isExpanded());
        QVERIFY(groups[1]->isExpanded());
        QCOMPARE(groups[1]->property("userId").toString(), QStringLiteral("jonas"));
    }

    void approvalLeavesNoteOutAndReachesApprovedWithTheNextReload()
    {
        loadManage();
        // The first button found belongs to the first row, Jonas's request, as the description
        // below confirms.
        clickIn(section("vacationSectionOpen"), "vacationRowApprove");
        QDialog *dialog = openDialog("vacationActionDialog");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Genehmigen?"));
        QCOMPARE(dialog->findChild<QLabel *>("vacationActionDescription")->text(),
                 QStringLiteral("jonas: 09.03.2026 – 13.03.2026 (Urlaub)"));
        QCOMPARE(dialog->findChild<QLabel *>("vacationActionNoteLabel")->text(), QStringLiteral("Notiz (optional)"));
        // Blanks count as no note at all. The body sent below therefore has no note field, not
        // even an empty one.
        dialog->findChild<QPlainTextEdit *>("vacationActionNote")->setPlainText(QStringLiteral("   "));
        _engine->backend.on("POST", kDecide, reply(200, request("jonas1", "jonas", "2026-03-09", "2026-03-13", "approved")));
        QTest::mouseClick(dialog->findChild<QPushButton *>("vacationActionConfirm"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<QDialog *>("vacationActionDialog"));
        const Json body = _engine->backend.lastRequest().json();
        QCOMPARE(body, (Json{{"company_id", "c1"}, {"request_id", "jonas1"}, {"decision", "approved"}}));
        // The decided request leaves the open section at once, on the strength of the reply alone.
        // The approved section still shows 1, Anna's request, because its list was not loaded
        // again.
        QCOMPARE(section("vacationSectionOpen")->title(), QStringLiteral("Offene Anträge (1)"));
        QCOMPARE(section("vacationSectionApproved")->title(), QStringLiteral("Genehmigte Anträge (1)"));
    }

    void failureKeepsTheDialogAndASecondPressIsIgnored()
    {
        loadManage();
        clickIn(section("vacationSectionOpen"), "vacationRowReject");
        QDialog *dialog = openDialog("vacationActionDialog");
        dialog->findChild<QPlainTextEdit *>("vacationActionNote")->setPlainText(QStringLiteral("Urlaubssperre"));
        // With the reply held back the dialog can be examined in its busy state, in which the
        // button and the note are locked.
        ReplyHandle held = _engine->backend.on("POST", kDecide, reply(500, Json{{"error", "boom"}}).held());
        auto *confirm = dialog->findChild<QPushButton *>("vacationActionConfirm");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!dialog->findChild<QPlainTextEdit *>("vacationActionNote")->isEnabled());
        QVERIFY(static_cast<VacationActionDialog *>(dialog)->isBusy());
        confirm->click(); // disabled: nothing
        held.release();
        // The failure notice opens on top while the action dialog stays underneath.
        QDialog *notice = openDialog("vacationNoticeDialog");
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeTitle")->text(), QStringLiteral("Aktion fehlgeschlagen"));
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeText")->text(), QStringLiteral("Exception: [boom] (500)"));
        QTest::mouseClick(notice->findChild<QPushButton *>("vacationNoticeOk"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<QDialog *>("vacationNoticeDialog"));
        // The dialog survives its failed action with the note intact and the button enabled again,
        // so the user can repeat the attempt without typing the note a second time.
        QVERIFY(_window->findChild<QDialog *>("vacationActionDialog"));
        QVERIFY(confirm->isEnabled());
        QCOMPARE(dialog->findChild<QPlainTextEdit *>("vacationActionNote")->toPlainText(), QStringLiteral("Urlaubssperre"));
        int decisions = 0;
        // The record also holds the loads made before, so just the calls to the decision path are
        // counted.
        for (const RecordedRequest &sent : _engine->backend.requests())
            decisions += sent.path() == kDecide;
        QCOMPARE(decisions, 1);
        // A failed decision moves nothing: both open requests are still there.
        QCOMPARE(section("vacationSectionOpen")->title(), QStringLiteral("Offene Anträge (2)"));
    }

    // One call serves two purposes, and the backend's answer names what was done. A pending
    // request is deleted, an approved one gets a cancellation request; an answer the client does
    // not know closes the dialog without a notice.
    void cancellationDialogsAndTheirAnswers_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notice");
        QTest::newRow("pending deleted") << "pending" << "deleted" << "Antrag löschen?" << "Antrag gelöscht";
        QTest::newRow("approved requested") << "approved" << "requested" << "Storno anfragen?" << "Storno angefragt";
        QTest::newRow("another word") << "approved" << "ok" << "Storno anfragen?" << "";
    }
    void cancellationDialogsAndTheirAnswers()
    {
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        // The temporary byte array lives until the end of the whole statement, long enough for the
        // request to be built from its pointer.
        loadMy(list({request("r", "me", "2026-05-04", "2026-05-08", status.toLatin1().constData())}));
        _engine->backend.on("POST", "/api/timetracking/vacation/cancel",
                            reply(200, Json{{"action", answer.toStdString()}, {"request_id", "r"}}));
        // The status decides which of the two buttons the row has.
        clickIn(_tab->requestsList(), status == u"pending" ? "vacationRowDelete" : "vacationRowRequestCancellation");
        QDialog *dialog = openDialog("vacationActionDialog");
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->findChild<QLabel *>("vacationActionDescription")->text(),
                 QStringLiteral("04.05.2026 – 08.05.2026 (Urlaub)"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("vacationActionConfirm"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<QDialog *>("vacationActionDialog"));
        if (notice.isEmpty()) {
            // A notice opens as the action dialog closes: it would be there by now.
            QVERIFY(!_window->findChild<QDialog *>("vacationNoticeDialog"));
            return;
        }
        // The notice follows the backend's answer, while the title of the first dialog followed
        // the request's status.
        QCOMPARE(openDialog("vacationNoticeDialog")->findChild<QLabel *>("vacationNoticeTitle")->text(), notice);
        // A requested cancellation changes nothing until the next reload.
        if (answer == u"requested")
            QVERIFY(_tab->requestsList()->findChild<QToolButton *>("vacationRowRequestCancellation"));
        else
            QVERIFY(shown<VacationWideRow>(_tab->requestsList()).isEmpty());
    }

    void editDialogChecks()
    {
        const QByteArray allowance = "/api/timetracking/vacation/allowance/get";
        // Replies are handed out in the order they were scripted. The two with 30 days cover the
        // year 2026, and the one without days is left for the move to 2027.
        _engine->backend.on("GET", allowance, reply(200, Json{{"allowance_days", 30}}));
        _engine->backend.on("GET", allowance, reply(200, Json{{"allowance_days", 30}}));
        _engine->backend.on("GET", allowance, reply(200, Json{{"allowance_days", nullptr}}));
        loadMy(list({request("e", "me", "2026-05-04", "2026-05-08", "pending"),
                     request("o", "me", "2026-05-18", "2026-05-19", "approved", "sick")}));
        clickIn(_tab->requestsList(), "vacationRowEdit");
        auto *dialog = static_cast<VacationEditDialog *>(openDialog("vacationEditDialog"));
        auto *save = dialog->findChild<QPushButton *>("vacationEditSave");
        // The button becomes available once the allowance is in. The edited request is itself
        // pending on these days, so the overlap check has to leave it out or nothing could ever be
        // saved.
        QTRY_VERIFY(save->isEnabled()); // overlapping only itself
        // A start after the end pulls the end along.
        pick(dialog, "vacationEditStart", QDate(2026, 5, 11));
        // The request ran to 8 May and now starts on the 11th. The end moves to the 11th too,
        // which gives a valid range of one day.
        QCOMPARE(dialog->endDate(), QDate(2026, 5, 11));
        QVERIFY(save->isEnabled());
        // An end before the start: off without a message.
        dialog->pickedEnd(QDate(2026, 5, 6));
        // 6 May lies before the start on 11 May. The disabled button is the sole sign of it, as
        // the loop below checks.
        QVERIFY(!save->isEnabled());
        for (const char *line : {"vacationEditAcrossYears", "vacationEditNotSetUp", "vacationEditOverlap"})
            QVERIFY(!dialog->findChild<QLabel *>(line)->isVisible());
        // Over the sick note.
        dialog->pickedEnd(QDate(2026, 5, 18));
        // 11 to 18 May touches the first day of the approved sick note of 18 and 19 May, which is
        // enough to block saving.
        QVERIFY(dialog->findChild<QLabel *>("vacationEditOverlap")->isVisible());
        QVERIFY(!save->isEnabled());
        // A year without an allowance.
        dialog->pickedStart(QDate(2027, 2, 1));
        // The message names the year, so it must wait for the answer: a year still loading is not
        // the same as a year without an account.
        QTRY_VERIFY(_vm->allowanceForYear(2027));
        QCOMPARE(dialog->findChild<QLabel *>("vacationEditNotSetUp")->text(),
                 QStringLiteral("Urlaubskonto für 2027 ist nicht eingerichtet."));
        QVERIFY(dialog->findChild<QLabel *>("vacationEditNotSetUp")->isVisible());
        QVERIFY(!save->isEnabled());
    }

    void calendarShowsHatchedDaysAndTheirPeople()
    {
        loadManage();
        // Without departments every colleague counts.
        _engine->backend.on("GET", "/api/timetracking/departments/list", reply(200, Json{{"departments", Json::array()}}));
        // An empty department list replaces the one from the fixture, in which Jonas and Miriam
        // shared no department. Now both others count for Jonas.
        QCoro::waitFor(_vm->refreshDepartments(QStringLiteral("c1")));
        clickIn(section("vacationSectionOpen"), "vacationRowCalendar");
        auto *dialog = static_cast<TeamVacationCalendarDialog *>(openDialog("teamVacationCalendarDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Urlaubskalender (jonas)"));
        // The calendar opens at the month of the request, 9 to 13 March.
        QCOMPARE(dialog->findChild<QLabel *>("vacationCalendarMonth")->text(), QStringLiteral("März 2026"));
        const QString others = dialog->findChild<QLabel *>("vacationCalendarOthers")->text();
        // Anna and Miriam; the person whose request was opened is not counted among the others.
        QCOMPARE(others, QStringLiteral("Andere: 2 Personen"));
        // 10 March: Anna's approved request and Miriam's open one.
        QWidget *day = nullptr;
        // Day cells share one object name and are told apart by the date in their property.
        for (QWidget *cell : dialog->findChildren<QWidget *>("vacationCalendarDay"))
            if (cell->property("day").toDate() == QDate(2026, 3, 10))
                day = cell;
        QVERIFY(day);
        QVERIFY(day->findChild<HatchedBox *>());
        QCOMPARE(day->findChild<QLabel *>("vacationCalendarDayCount")->text(), QStringLiteral("2"));
        // 10 March lies inside Jonas's own range of 9 to 13 March, which the cell marks separately
        // from the people on that day.
        QVERIFY(day->findChild<HatchedBox *>()->property("inRange").toBool());
        // The press tints the cell's rounded shape; the release takes the tint away and opens the day.
        QWidget *splash = day->findChild<QWidget *>("vacationCalendarSplash");
        QTest::mousePress(day, Qt::LeftButton);
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->geometry(), day->rect());
        // The day opens on the release, so a press alone changes nothing but the tint.
        QTest::mouseRelease(day, Qt::LeftButton);
        QVERIFY(!splash->isVisible());
        QDialog *details = openDialog("vacationDayDialog");
        QCOMPARE(details->windowTitle(), QStringLiteral("10.03.2026"));
        QStringList lines;
        for (QLabel *label : details->findChildren<QLabel *>())
            if (label->objectName() != u"vacationDayTitle")
                lines << label->text();
        // Approved people come first, open ones second under a heading that explains the hatching.
        // The labels are read in the order they were created.
        QCOMPARE(lines, (QStringList{"Genehmigt", "• anna", "Offen (schraffiert)", "• miriam"}));
        details->accept();
        QTRY_VERIFY(!_window->findChild<QDialog *>("vacationDayDialog"));
        QTest::mouseClick(dialog->findChild<QToolButton *>("vacationCalendarNext"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>("vacationCalendarMonth")->text(), QStringLiteral("April 2026"));
        // The number of others belongs to the request and its colleagues, not to the visible
        // month, so paging leaves it alone.
        QCOMPARE(dialog->findChild<QLabel *>("vacationCalendarOthers")->text(), others);
        // Two steps back from April lead through March to February.
        for (int back = 0; back < 2; ++back)
            QTest::mouseClick(dialog->findChild<QToolButton *>("vacationCalendarPrevious"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel *>("vacationCalendarMonth")->text(), QStringLiteral("Februar 2026"));
    }

    void stripesLieWhereTheFormulaPutsThem()
    {
        const QColor red(255, 0, 0);
        QImage image(QSize(60, 30), QImage::Format_ARGB32);
        // On a transparent ground the alpha value alone tells a stripe from a gap.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        HatchedStripesPainter::paintStripes(painter, image.size(), red, 8);
        // The painter has to finish before the image is read.
        painter.end();
        // Lines where x − y = −30 + 9k (−3, 6, 15, ...); (15, 5) lies between two of them.
        QVERIFY(qAlpha(image.pixel(18, 12)) > 150);
        QVERIFY(qAlpha(image.pixel(15, 5)) < 40);
        // The line x − y = −3 is drawn inside the rounded corner and clipped outside it.
        QVERIFY(qAlpha(image.pixel(4, 7)) > 150);
        QVERIFY(qAlpha(image.pixel(0, 3)) < 40);

        // The same drawing through the widget, at the same size, must put the stripes in the same
        // places.
        HatchedStripesPainter widget;
        widget.setStripes(red, 8);
        widget.resize(60, 30);
        const QImage grabbed = widget.grab().toImage();
        // A grab can include the widget's background, so alpha says little here. A stripe shows as
        // strong red with little green; in a gap green is high, or the pixel is nearly
        // transparent.
        QVERIFY(qRed(grabbed.pixel(18, 12)) > 150 && qGreen(grabbed.pixel(18, 12)) < 120);
        QVERIFY(qGreen(grabbed.pixel(15, 5)) > 120 || qAlpha(grabbed.pixel(15, 5)) < 40);
    }

private:
    void loadMy(const Json &body)
    {
        // The reply is scripted first and the refresh awaited, so on return the view model holds
        // the new list.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my", reply(200, body));
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
    }

    // Jonas and Anna share one department, Miriam and Anna another. Jonas's open request
    // collides with Anna's approved one, Miriam's too, Anna's with both. Sick notes of both.
    void loadManage()
    {
        _engine->backend.on("GET", "/api/timetracking/departments/list",
                            reply(200, Json{{"departments", Json::array({{{"id", "d1"}, {"name", "A"}, {"user_ids", {"jonas", "anna"}}},
                                                                         {{"id", "d2"}, {"name", "B"}, {"user_ids", {"miriam", "anna"}}}})}}));
        // Departments come in before the requests, as collisions are counted from them.
        QCoro::waitFor(_vm->refreshDepartments(QStringLiteral("c1")));
        _engine->backend.on("GET", "/api/timetracking/vacation/list_pending",
                            reply(200, list({request("jonas1", "jonas", "2026-03-09", "2026-03-13", "pending"),
                                             request("miriam1", "miriam", "2026-03-10", "2026-03-10", "pending"),
                                             request("js", "jonas", "2026-03-02", "2026-03-02", "pending", "sick")}))
                                .repeated());
        _engine->backend.on("GET", "/api/timetracking/vacation/list_approved",
                            reply(200, list({request("anna1", "anna", "2026-03-10", "2026-03-11", "approved", "vacation", true),
                                             request("as", "anna", "2026-02-02", "2026-02-03", "approved", "sick")})));
        // The cancellation refers to Anna's approved request and carries a copy of it. The same
        // request is in the approved list with its cancellation flag set, so the two have to
        // agree.
        Json cancellation{{"id", "k1"}, {"request_id", "anna1"}, {"requested_at", "2026-03-01T09:30:00Z"},
                          {"request", request("anna1", "anna", "2026-03-10", "2026-03-11", "approved", "vacation", true)}};
        _engine->backend.on("GET", "/api/timetracking/vacation/cancellation/list_pending",
                            reply(200, Json{{"cancellations", Json::array({cancellation})}}));
        // Each refresh runs to its end before the next starts, so all sections are filled when the
        // function returns.
        QCoro::waitFor(_vm->refreshPending(QStringLiteral("c1")));
        QCoro::waitFor(_vm->refreshApproved(QStringLiteral("c1")));
        QCoro::waitFor(_vm->refreshPendingCancellations(QStringLiteral("c1")));
        _tab->subTabs()->setCurrentIndex(2);
    }

    CollapsibleSection *section(const char *name) const
    {
        // Gives a null pointer when there is no section of that name.
        return _tab->managePage()->findChild<CollapsibleSection *>(QString::fromLatin1(name));
    }

    void clickIn(QWidget *where, const char *button)
    {
        // The common base class finds tool buttons in the user's lists as well as push buttons in
        // the manager's rows. With several rows the first match is taken.
        QAbstractButton *found = where->findChild<QAbstractButton *>(QString::fromLatin1(button));
        QVERIFY2(found, button);
        QTest::mouseClick(found, Qt::LeftButton);
    }

    QDialog *openDialog(const char *name)
    {
        QDialog *dialog = nullptr;
        const QString objectName = QString::fromLatin1(name);
        // The QtTest macros leave a function with a plain return, which a function with a result
        // does not allow. The lambda gives them a void function to leave, and the pointer is
        // handed out through the captured variable.
        [&] { QTRY_VERIFY((dialog = _window->findChild<QDialog *>(objectName)) && dialog->isVisible()); }();
        return dialog;
    }

    // Goes through the real picker: open, select, confirm, then wait until it is gone, so a later
    // search cannot find the old dialog.
    void pick(QWidget *dialog, const char *button, const QDate &date)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        DatePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = _window->findChild<DatePickerDialog *>("datePickerDialog")) && picker->isVisible());
        picker->calendar()->setSelectedDate(date);
        QTest::mouseClick(picker->findChild<QPushButton *>("datePickerConfirm"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<DatePickerDialog *>("datePickerDialog"));
    }

    // Declared from the bottom up: what comes later uses what comes earlier, and destruction runs
    // the other way round.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingVacationViewModel> _vm;
    std::unique_ptr<QWidget> _window;
    // Belongs to the window and is set anew by init for each test.
    TimetrackingVacationTab *_tab = nullptr;
    // The search texts in the order they were reported, already trimmed by the page.
    QStringList _searches;
    int _reloads = 0;
};

} // namespace tst_vacation_request_lists

// Creates the application and runs the tests of this class. The moc include below is needed
// because the class is declared in this source.
QTEST_MAIN(tst_vacation_request_lists::TestVacationRequestLists)
#include "tst_vacation_request_lists.moc"
