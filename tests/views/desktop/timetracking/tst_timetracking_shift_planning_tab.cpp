#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/confirm_dialog.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "views/desktop/timetracking/shift_member_list.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_timetracking_shift_planning_tab {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// The engine's clock stands on Saturday 7 March 2026, 09:05 local time.
Json shift(const char *id, const char *user, const char *start, const char *end, const char *series = nullptr)
{
    Json a{{"id", id}, {"company_id", "c1"}, {"user_id", user}, {"start", start}, {"end", end},
           {"title", "Früh"}, {"notes", "__vrk_shift__"}};
    if (series)
        a["series_id"] = series;
    return a;
}

User member(const char *id, const char *first, const char *last)
{
    User u;
    u.id = QString::fromUtf8(id);
    u.firstname = QString::fromUtf8(first);
    u.lastname = QString::fromUtf8(last);
    return u;
}

const QByteArray kList = "/api/timetracking/appointments/list";

} // namespace

class TestShiftPlanningTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _engine->backend.setDefaultReply(reply(200, Json{{"appointments", Json::array()}, {"departments", Json::array()}}).repeated());
        _vm = std::make_unique<TimetrackingShiftPlanningViewModel>(_engine->context->api());
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 800);
        _tab = new TimetrackingShiftPlanningTab(_window.get());
        _tab->resize(1100, 800);
        _days.clear();
    }
    void cleanup()
    {
        _window.reset();
        _vm.reset();
        _engine.reset();
    }

    void firstFrameLoadsDepartmentsThenTheWeek()
    {
        setInputs(true);
        _window->show();
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        const QList<RecordedRequest> sent = _engine->backend.requests();
        QCOMPARE(sent[0].target, QByteArray("/api/timetracking/departments/list?company_id=c1"));
        QCOMPARE(sent[1].target, kList + "?user_id=u1&company_id=c1&from=2026-03-01T23%3A00%3A00.000Z"
                                         "&to=2026-03-08T23%3A00%3A00.000Z");
        QCOMPARE(label("shiftRangeLabel"), QStringLiteral("02.03.2026 – 08.03.2026"));
        QTRY_COMPARE(label("shiftEmpty"), QStringLiteral("Keine Schichten in dieser Woche"));
    }

    void weekButtonsStepByCalendarDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("range");
        QTest::newRow("next into winter time") << QDate(2026, 10, 19) << "shiftWeekNext" << QDate(2026, 10, 26)
                                               << "26.10.2026 – 01.11.2026";
        QTest::newRow("previous out of summer time") << QDate(2026, 3, 30) << "shiftWeekPrev" << QDate(2026, 3, 23)
                                                     << "23.03.2026 – 29.03.2026";
        QTest::newRow("today while on today") << QDate(2026, 3, 7) << "shiftWeekToday" << QDate(2026, 3, 7)
                                              << "02.03.2026 – 08.03.2026";
    }
    void weekButtonsStepByCalendarDays()
    {
        QFETCH(QDate, from);
        QFETCH(QString, button);
        QFETCH(QDate, to);
        QFETCH(QString, range);
        setInputs(true);
        _tab->setFocusedDay(from);
        QTRY_VERIFY(!_vm->busy());
        _days.clear();
        _engine->backend.takeRequests();
        _tab->findChild<QToolButton *>(button)->click();
        QCOMPARE(_tab->focusedDay(), to);
        QCOMPARE(label("shiftRangeLabel"), range);
        QCOMPARE(_days.size(), from == to ? 0 : 1);
        if (from != to) {
            QTRY_COMPARE(_engine->backend.requests().size(), 2);
            const QByteArray expectedFrom = QByteArray("from=") +
                QUrl::toPercentEncoding(QDate(to).addDays(-(to.dayOfWeek() - 1)).startOfDay().toUTC().toString(Qt::ISODateWithMs));
            QVERIFY2(_engine->backend.requests().first().target.contains(expectedFrom),
                     _engine->backend.requests().first().target.constData());
        }
    }

    void managerSeesSeriesDatesAndLocks()
    {
        setInputs(true);
        loadShifts(Json::array({shift("s1", "u1", "2026-03-02T06:00:00Z", "2026-03-02T14:00:00Z", "ser"),
                                shift("s2", "u1", "2026-03-05T06:00:00Z", "2026-03-05T14:00:00Z", "ser"),
                                shift("p1", "u2", "2026-03-06T06:00:00Z", "2026-03-06T14:00:00Z"),
                                shift("f1", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z"),
                                shift("f2", "ghost", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        QVERIFY(_tab->findChild<QWidget *>(QStringLiteral("shiftSeriesCard")));
        QCOMPARE(_tab->findChild<QLabel *>(QStringLiteral("shiftSeriesSubtitle"))->text(),
                 QStringLiteral("02.03.2026 – 05.03.2026  •  2 Schichten (diese Woche)  •  alle 3 Tage  •  Jonas Keller"));
        // A series row starts folded and builds its occurrences when first unfolded, once.
        auto *series = _tab->findChild<CollapsibleSection *>(QStringLiteral("shiftSeriesSection"));
        QVERIFY(!series->findChild<QWidget *>(QStringLiteral("shiftGroupBox")));
        series->setExpanded(true);
        series->setExpanded(false);
        series->setExpanded(true);
        QCOMPARE(series->findChildren<QPushButton *>(QStringLiteral("shiftSeriesOpen")).size(), 2);
        auto *past = _tab->findChild<QWidget *>(QStringLiteral("shiftDateCard:2026-03-06"));
        auto *future = _tab->findChild<QWidget *>(QStringLiteral("shiftDateCard:2026-03-08"));
        QVERIFY(past && future);
        QCOMPARE(past->findChild<QLabel *>(QStringLiteral("shiftDateHeading"))->text(), QStringLiteral("Freitag, 06.03.2026"));
        auto *pastMenu = past->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu"));
        QVERIFY(!pastMenu->isEnabled());
        QCOMPARE(pastMenu->toolTip(), QStringLiteral("Vergangene Schichten sind gesperrt"));
        QVERIFY(future->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu"))->isEnabled());
        QCOMPARE(future->findChild<ShiftMemberList *>()->names(), (QStringList{"Anna Berger", "ghost"}));
        QVERIFY(past->findChild<ShiftMemberList *>()->focusPolicy() == Qt::NoFocus);
        QVERIFY(!_tab->findChild<QPushButton *>(QStringLiteral("shiftCreate"))->isHidden());
    }

    void memberSeesOnlyHisShiftsWithoutControls()
    {
        setInputs(false);
        loadShifts(Json::array({shift("f1", "u1", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        QVERIFY(_tab->findChild<QPushButton *>(QStringLiteral("shiftCreate"))->isHidden());
        QVERIFY(_tab->findChild<QPushButton *>(QStringLiteral("shiftUsers"))->isHidden());
        QVERIFY(!_tab->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu")));
        QVERIFY(!_tab->findChild<ShiftMemberList *>()->hasRemoveControls());
        QCOMPARE(_tab->effectiveSelectedUserIds(), QStringList{"u1"});
    }

    void failedDeleteShowsItsTextAndReloads()
    {
        _window->show();
        setInputs(true);
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        QTRY_VERIFY(!_vm->busy());
        loadShifts(Json::array({shift("f1", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                            reply(409, Json{{"error", "Appointment has a booking"}}));
        _engine->backend.takeRequests();
        auto *members = _tab->findChild<ShiftMemberList *>();
        QTRY_VERIFY(members->isVisible() && !members->removeRect(0).isEmpty());
        QTest::mouseClick(members, Qt::LeftButton, {}, members->removeRect(0).center());
        ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = _window->findChild<ConfirmDialog *>()));
        confirm->accept();
        QTRY_COMPARE(label("shiftError"), QStringLiteral("Exception: [Appointment has a booking] (409)"));
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        QVERIFY(requestLines(_engine->backend.requests()).at(1).startsWith(QStringLiteral("GET ") + QLatin1String(kList)));
    }

private:
    void setInputs(bool manager)
    {
        TimetrackingShiftPlanningTab::Inputs inputs;
        inputs.companyId = QStringLiteral("c1");
        inputs.ownUserId = QStringLiteral("u1");
        inputs.manager = manager;
        inputs.members = {member("u1", "Jonas", "Keller"), member("u2", "Anna", "Berger")};
        inputs.viewModel = _vm.get();
        inputs.clock = &_engine->context->clock();
        inputs.log = &_engine->context->log();
        inputs.onFocusedDayChanged = [this](const QDate &day) { _days << day; };
        _tab->setInputs(std::move(inputs));
    }

    void loadShifts(const Json &shifts)
    {
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", shifts}}));
        QVERIFY(QCoro::waitFor(finished(_tab->reload())));
    }

    QString label(const char *name) const
    {
        auto *found = _tab->findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QString();
    }

    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> _vm;
    std::unique_ptr<QWidget> _window;
    TimetrackingShiftPlanningTab *_tab = nullptr;
    QList<QDate> _days;
};

} // namespace tst_timetracking_shift_planning_tab

QTEST_MAIN(tst_timetracking_shift_planning_tab::TestShiftPlanningTab)
#include "tst_timetracking_shift_planning_tab.moc"
