/*
 * Tests how recurring invoices are listed, created, edited, switched, deleted and shown, with a
 * scripted backend and a scripted UI in place of the real ones. A backend case registers replies
 * by method and path, runs one coroutine of the view model to its end, then compares the recorded
 * requests, snack messages and confirmations. The view model is created on first use from a
 * fixture that is renewed around a test, and it keeps the pages that loadListed fills for the
 * later calls. The form and text cases at the end call the form and the formatting functions
 * directly and compare exact German strings or serialized JSON.
 */
#include "l10n/app_localizations_de.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/recurring/recurring_invoice_form.h"
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"
#include "viewmodels/accounting/recurring/recurring_invoices_view_model.h"

namespace tst_recurring_invoices {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingDocumentListRow;
using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::AccountingRecurringInvoiceRun;
using mervane_shared::Timestamp;

namespace {

// Used to register replies; kList also serves to check the path of a recorded request.
const QByteArray kCustomers = "/api/accounting/customers/list";
const QByteArray kAccounts = "/api/accounting/payment-accounts/list";
const QByteArray kDocuments = "/api/accounting/documents/list";
const QByteArray kList = "/api/accounting/recurring-invoices/list";

// One schedule as the list endpoint returns it, joined names and created_at included, so tests can
// check which fields are dropped on the way back. A null nextRun leaves the key out altogether
// instead of storing a JSON null.
Json listed(const char *nextRun)
{
    Json schedule = {{"id", "r1"},
                     {"company_id", "c1"},
                     {"template_document_id", "d1"},
                     {"template_number", "RE-2026-0001"},
                     {"customer_id", "k1"},
                     {"customer_name", "Autohaus Krüger KG"},
                     {"payment_account_id", "a1"},
                     {"payment_account_name", "Geschäftskonto"},
                     {"rrule", "FREQ=MONTHLY;INTERVAL=1"},
                     {"timezone", "Europe/Berlin"},
                     {"active", true},
                     {"created_at", "2026-01-01T10:00:00.000Z"}};
    if (nextRun)
        schedule["next_run_at"] = nextRun;
    return schedule;
}

// Returns the keys in iteration order, so comparing with a QStringList checks the order of the
// fields as well as their presence.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// Only the id is set. The label test relies on the number and customer name staying empty.
AccountingDocumentListRow draft(const char *id)
{
    AccountingDocumentListRow row;
    row.id = QString::fromLatin1(id);
    return row;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of a data-driven
// one, so no row sees the view model or replies of another.
class TestRecurringInvoices final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Built from the session, API and log of the fixture, so it has to be destroyed before the
    // fixture.
    std::unique_ptr<RecurringInvoicesViewModel> _model;
    // The view model gets the address of this member; init therefore assigns a new value into it
    // and the address stays the same.
    FakeAccountingUi _ui;
    // Handed out by reference from the RecordLanguage callbacks, so it must live as long as
    // anything that formats text with them.
    AppLocalizationsDe _german;

    // Creates the view model on the first call and returns the same one until cleanup. A test can
    // thus register replies before anything is built.
    RecurringInvoicesViewModel &model()
    {
        if (!_model) {
            // The explicit return type matters: without it the lambda would return a copy of
            // _german, and the reference made from it would dangle.
            _model = std::make_unique<RecurringInvoicesViewModel>(
                _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false));
            _model->setUi(&_ui);
        }
        return *_model;
    }
    FakeBackend &backend() { return _fixture->backend(); }
    // Blocks until the task is done. A failing QVERIFY returns from this helper only, so the
    // calling test still goes on with its next line.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    /// A dialog that records its input and answers `result`.
    RecurringInvoicesViewModel::ScheduleDialog answering(std::optional<AccountingRecurringInvoice> result,
                                                          QList<RecurringDialogInput> *inputs = nullptr)
    {
        // The outer lambda is no coroutine: it notes the input as soon as it is called. It holds
        // inputs as a plain pointer, so the caller's list must outlive the run.
        return [result, inputs](RecurringDialogInput input) -> QCoro::Task<std::optional<AccountingRecurringInvoice>> {
            if (inputs)
                inputs->append(input);
            // The answer goes in as a parameter because a coroutine copies its parameters into its
            // own frame, while captures stay in the lambda object and may be gone before the body
            // resumes.
            return [](std::optional<AccountingRecurringInvoice> value) -> QCoro::Task<std::optional<AccountingRecurringInvoice>> {
                co_return value;
            }(result);
        };
    }
    // Puts one schedule on the page through a real reload, then drops the recorded requests, so a
    // test that follows counts only what its own action sends.
    void loadListed(const Json &schedule)
    {
        backend().on("GET", kList, reply(200, Json{{"recurring_invoices", Json::array({schedule})}}));
        run(model().page().reload());
        backend().takeRequests();
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture brings a new backend, with no replies or requests left from the previous
        // row.
        _fixture = std::make_unique<InvoiceFixture>();
        _ui = FakeAccountingUi();
    }
    void cleanup()
    {
        // The order counts: the view model was built on parts of the fixture and must go first.
        _model.reset();
        _fixture.reset();
    }

    // Customers, payment accounts, drafts, then the list: another status moves on, a raised
    // failure (here a key that holds text) ends the lookups.
    void lookupOrder_data()
    {
        QTest::addColumn<int>("accountsStatus");
        QTest::addColumn<QByteArray>("accountsBody");
        QTest::addColumn<QStringList>("sent");
        // Full sequence of paths. The last row leaves out index 2, the drafts, since the failure
        // raised by the accounts body ends the lookups, yet the list itself is still requested.
        const QStringList all{"/api/accounting/customers/list", "/api/accounting/payment-accounts/list",
                              "/api/accounting/documents/list", "/api/accounting/recurring-invoices/list"};
        QTest::newRow("all 200") << 200 << QByteArray(R"({"payment_accounts":[]})") << all;
        QTest::newRow("accounts 500") << 500 << QByteArray("{}") << all;
        QTest::newRow("accounts key holds text") << 200 << QByteArray(R"({"payment_accounts":"none"})")
                                                 << QStringList{all[0], all[1], all[3]};
    }
    // Runs bootstrap with one varying reply, that of the payment accounts, and compares the paths
    // in the order they were sent.
    void lookupOrder()
    {
        QFETCH(int, accountsStatus);
        QFETCH(QByteArray, accountsBody);
        QFETCH(QStringList, sent);
        backend().on("GET", kCustomers, reply(200, Json{{"customers", Json::array({{{"id", "k1"}, {"company_name", "Krüger"}}})}}));
        backend().on("GET", kAccounts, replyRaw(accountsStatus, accountsBody));
        backend().on("GET", kDocuments, reply(200, Json{{"documents", Json::array({{{"id", "d1"}}})}}));
        backend().on("GET", kList, reply(200, Json{{"recurring_invoices", Json::array()}}));
        run(model().page().bootstrap());
        QStringList paths;
        for (const RecordedRequest &request : backend().requests())
            paths.append(QString::fromLatin1(request.path()));
        QCOMPARE(paths, sent);
        // Customers are fetched before the accounts, so they are kept even when the accounts
        // lookup fails.
        QCOMPARE(model().customers().size(), 1);
        // Index 2 is the drafts request only when all four were sent; in the shorter sequence that
        // place holds the list request.
        if (sent.size() == 4)
            QCOMPARE(backend().requests().at(2).query(), QByteArray("company_id=c1&doc_type=invoice&status=draft&limit=200"));
        QCOMPARE(backend().requests().last().query(), QByteArray("company_id=c1&include_inactive=false"));
        // A failed lookup does not become a page error, neither for status 500 nor for the body
        // with the wrong type.
        QCOMPARE(model().page().error(), std::nullopt);
    }

    // Edit and switch share method, path and message, because both go through the update endpoint.
    void changesFailAsMessages_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("create") << "create" << QByteArray("POST") << QByteArray("/api/accounting/recurring-invoices/create")
                                << R"(Erstellen fehlgeschlagen: Exception: HTTP 500: {"error":"kaputt"})";
        QTest::newRow("edit") << "edit" << QByteArray("PUT") << QByteArray("/api/accounting/recurring-invoices/update")
                              << R"(Aktualisieren fehlgeschlagen: Exception: HTTP 500: {"error":"kaputt"})";
        QTest::newRow("switch") << "switch" << QByteArray("PUT") << QByteArray("/api/accounting/recurring-invoices/update")
                                << R"(Aktualisieren fehlgeschlagen: Exception: HTTP 500: {"error":"kaputt"})";
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << QByteArray("/api/accounting/recurring-invoices/delete")
                                << R"(Löschen fehlgeschlagen: Exception: HTTP 500: {"error":"kaputt"})";
        QTest::newRow("runs") << "runs" << QByteArray("GET") << QByteArray("/api/accounting/recurring-invoices/runs/list")
                              << R"(Läufe konnten nicht geladen werden: Exception: HTTP 500: {"error":"kaputt"})";
    }
    // Answers one action with status 500 and expects a single snack: the German prefix, then the
    // status and the raw response body.
    void changesFailAsMessages()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        loadListed(listed("2026-04-01T06:00:00.000Z"));
        const Json schedule = model().page().records().first();
        backend().on(method, path, reply(500, Json{{"error", "kaputt"}}));
        // Needed for the delete row, where remove asks before it sends anything.
        _ui.confirmAnswers = {true};
        bool runsShown = false;
        // The flag is set when the dialog is called, and an empty coroutine supplies the task to
        // return. After a failed load it must stay false.
        const RecurringInvoicesViewModel::RunsDialog runs = [&runsShown](QList<AccountingRecurringInvoiceRun>) -> QCoro::Task<> {
            runsShown = true;
            return []() -> QCoro::Task<> { co_return; }();
        };
        // Serves as the dialog's answer for create and edit, so both get past the dialog and reach
        // the backend.
        const AccountingRecurringInvoice result = *AccountingRecurringInvoice::fromJson(schedule);
        if (change == u"create")
            run(model().create(answering(result)));
        else if (change == u"edit")
            run(model().edit(schedule, answering(result)));
        else if (change == u"switch")
            run(model().setActive(schedule, false));
        else if (change == u"delete")
            run(model().remove(schedule));
        else
            run(model().showRuns(schedule, runs));
        QCOMPARE(_ui.snacks, QStringList{message});
        // Exactly one request also means that the list is not reloaded after a failure.
        QCOMPARE(backend().requests().size(), 1);
        QCOMPARE(model().page().error(), std::nullopt);
        QVERIFY(!model().page().loading());
        QVERIFY(!runsShown);
    }

    // What the switch sends: the listed fields without the joined names, the next run as it came.
    void switchBodies_data()
    {
        // An empty sent column stands for a body without next_run_at, not for an empty value.
        QTest::addColumn<QByteArray>("nextRun");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("UTC stays UTC") << QByteArray("2026-04-01T06:00:00Z") << QByteArray("2026-04-01T06:00:00.000Z");
        // 08:00 at offset +02:00 is 06:00 in UTC, so the value goes back with a Z and the offset
        // is gone.
        QTest::newRow("offset read as UTC") << QByteArray("2026-04-01T08:00:00+02:00") << QByteArray("2026-04-01T06:00:00.000Z");
        // With no zone in the input none is added: the clock time stays 08:00 and only the
        // milliseconds are filled in.
        QTest::newRow("local stays local") << QByteArray("2026-04-01T08:00:00") << QByteArray("2026-04-01T08:00:00.000");
        QTest::newRow("missing is left out") << QByteArray() << QByteArray();
        QTest::newRow("unreadable is left out") << QByteArray("bald") << QByteArray();
    }
    void switchBodies()
    {
        QFETCH(QByteArray, nextRun);
        QFETCH(QByteArray, sent);
        // An empty byte array still yields a non-null pointer, which would put an empty string
        // into the JSON. Passing nullptr is what leaves the key out.
        loadListed(listed(nextRun.isEmpty() ? nullptr : nextRun.constData()));
        backend().on("PUT", "/api/accounting/recurring-invoices/update", reply(200, Json::object()));
        // A successful switch reloads the list, hence the second request expected below.
        backend().on("GET", kList, reply(200, Json{{"recurring_invoices", Json::array()}}));
        run(model().setActive(model().page().records().first(), false));
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests.size(), 2);
        const Json body = requests.first().json();
        QCOMPARE(keysOf(body), (QStringList{"company_id", "recurring_id", "recurring_invoice"}));
        // The expected order is the one written by serialization, so next_run_at, when there is
        // one, has to be appended between timezone and active.
        QStringList expected{"id", "company_id", "template_document_id", "customer_id", "payment_account_id", "rrule", "timezone"};
        if (!sent.isEmpty())
            expected.append("next_run_at");
        expected.append("active");
        QCOMPARE(keysOf(body["recurring_invoice"]), expected);
        if (!sent.isEmpty())
            QCOMPARE(QByteArray::fromStdString(body["recurring_invoice"]["next_run_at"].get<std::string>()), sent);
        QVERIFY(body["recurring_invoice"]["active"] == false);
        QCOMPARE(requests.last().path(), kList);
        QVERIFY(_ui.snacks.isEmpty());
    }

    // Follows a schedule from the dialog's answer into the request body, and checks that a new
    // schedule opens the dialog with no existing one in it.
    void createSendsTheDialogsSchedule()
    {
        QList<RecurringDialogInput> inputs;
        AccountingRecurringInvoice schedule;
        schedule.templateDocumentId = QStringLiteral("d1");
        schedule.rrule = QStringLiteral("FREQ=WEEKLY");
        // A local time, so it is sent as 09:30 with no Z, although the timezone field beside it
        // says UTC.
        schedule.nextRunAt = Timestamp::fromLocal(QDate(2026, 3, 2), QTime(9, 30));
        backend().on("POST", "/api/accounting/recurring-invoices/create", reply(200, Json::object()));
        backend().on("GET", kList, reply(200, Json{{"recurring_invoices", Json::array()}}));
        run(model().create(answering(schedule, &inputs)));
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs.first().title, QStringLiteral("Wiederkehrende Rechnung erstellen"));
        QVERIFY(!inputs.first().schedule);
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests.size(), 2);
        // Comparing the dumped text pins the key order too. The timezone and the active flag were
        // not set above and show the defaults, while unset ids are left out.
        QCOMPARE(QByteArray::fromStdString(requests.first().json().dump()),
                 QByteArray(R"({"company_id":"c1","recurring_invoice":{"template_document_id":"d1","rrule":"FREQ=WEEKLY",)"
                            R"("timezone":"UTC","next_run_at":"2026-03-02T09:30:00.000","active":true}})"));
        QVERIFY(_ui.snacks.isEmpty());
    }

    // Without a company the dialog still opens and delete still asks; only sending is skipped.
    // The switch and the runs check the company first.
    void withoutCompanyDialogsOpenButNothingIsSent()
    {
        // Loading comes first because the company is cleared afterwards; the schedule is then
        // passed on by value.
        loadListed(listed("2026-04-01T06:00:00.000Z"));
        const Json schedule = model().page().records().first();
        const AccountingRecurringInvoice saved = *AccountingRecurringInvoice::fromJson(schedule);
        _fixture->session().setSelectedCompany(std::nullopt);
        QList<RecurringDialogInput> inputs;
        run(model().create(answering(saved, &inputs)));
        run(model().edit(schedule, answering(saved, &inputs)));
        // The answer is yes, so a missing DELETE request can only come from the missing company
        // and not from a declined question.
        _ui.confirmAnswers = {true};
        run(model().remove(schedule));
        run(model().setActive(schedule, false));
        bool runsShown = false;
        run(model().showRuns(schedule, [&runsShown](QList<mervane_shared::AccountingRecurringInvoiceRun>) -> QCoro::Task<> {
            runsShown = true;
            co_return;
        }));
        // Create and edit both reached their dialog, in that order.
        QCOMPARE(inputs.size(), 2);
        QCOMPARE(inputs.at(0).title, QStringLiteral("Wiederkehrende Rechnung erstellen"));
        QCOMPARE(inputs.at(1).title, QStringLiteral("Wiederkehrende Rechnung bearbeiten"));
        // The fake UI records a confirmation as title, text and button label joined by bars. A
        // single entry shows that only remove asked.
        QCOMPARE(_ui.confirmations, QStringList{"Wiederkehrende Rechnung löschen?|Zeitplan r1 löschen?|Löschen"});
        QVERIFY(!runsShown);
        QVERIFY(backend().requests().isEmpty());
        QVERIFY(_ui.snacks.isEmpty());
    }

    // The question names the schedule by its id, and the same id goes into the query of the DELETE
    // request.
    void deleteAsksWithTheId()
    {
        loadListed(listed("2026-04-01T06:00:00.000Z"));
        _ui.confirmAnswers = {true};
        backend().on("DELETE", "/api/accounting/recurring-invoices/delete", reply(200, Json::object()));
        backend().on("GET", kList, reply(200, Json{{"recurring_invoices", Json::array()}}));
        run(model().remove(model().page().records().first()));
        QCOMPARE(_ui.confirmations, QStringList{"Wiederkehrende Rechnung löschen?|Zeitplan r1 löschen?|Löschen"});
        QCOMPARE(backend().requests().first().query(), QByteArray("company_id=c1&recurring_id=r1"));
        // Empty because the reload after the delete received the empty list registered above.
        QVERIFY(model().page().records().isEmpty());
    }

    void formDefaults_data()
    {
        QTest::addColumn<bool>("withDrafts");
        // A QDateTime built without a zone is local time, so the summer-time row needs a machine
        // zone that moves its clocks on 2026-03-29, such as Europe/Berlin. There 12:00 is 11:00
        // UTC, and 11:00 UTC a day later reads 13:00.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("nextRun");
        // The 15 seconds are missing from the text alone; the form keeps them, or the exact
        // difference in seconds checked below would not hold.
        QTest::newRow("drafts") << true << QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15)) << "d1" << "2026-03-02 09:30";
        QTest::newRow("no drafts") << false << QDateTime(QDate(2026, 3, 1), QTime(9, 30)) << "" << "2026-03-02 09:30";
        // 86,400 s across the change to summer time are 25 hours on the wall clock.
        QTest::newRow("across 2026-03-29") << true << QDateTime(QDate(2026, 3, 28), QTime(12, 0)) << "d1" << "2026-03-29 13:00";
    }
    // Checks the form for a new schedule: the first draft as template, or an empty id without
    // drafts, and a next run one day after now.
    void formDefaults()
    {
        QFETCH(bool, withDrafts);
        QFETCH(QDateTime, now);
        QFETCH(QString, templateId);
        QFETCH(QString, nextRun);
        const QList<AccountingDocumentListRow> drafts = withDrafts ? QList{draft("d1"), draft("d2")} : QList<AccountingDocumentListRow>{};
        const RecurringInvoiceForm form = RecurringInvoiceForm::of(std::nullopt, drafts, now);
        QCOMPARE(form.templateDocumentId, templateId);
        QCOMPARE(form.rrule, QStringLiteral("FREQ=MONTHLY;INTERVAL=1"));
        QCOMPARE(form.timezone, QStringLiteral("UTC"));
        QVERIFY(form.active);
        QVERIFY(!form.nextRunAt.isUtc());
        QCOMPARE(recurringDateTimeText(form.nextRunAt), nextRun);
        // secsTo counts from the next run back to now, which makes the result negative.
        QCOMPARE(form.nextRunAt.dateTime().secsTo(now), -86'400);
    }

    // A row expects either a message or a schedule: one of the two columns is empty.
    void submit_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("rrule");
        QTest::addColumn<QString>("timezone");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("sent");
        // The template id is one space, so it counts as empty once trimmed.
        QTest::newRow("no template") << " " << "FREQ=DAILY" << "" << "" << "Vorlagen-Dokument ist erforderlich" << QByteArray();
        QTest::newRow("blank rule") << "d1" << "   " << "" << "" << "RRULE ist erforderlich" << QByteArray();
        // Template and rule lose their outer spaces, a blank zone becomes UTC, and without a
        // customer the customer_id key is absent.
        QTest::newRow("trimmed, blank zone, no customer")
            << " d1 " << " FREQ=DAILY " << "  " << ""
            << "" << QByteArray(R"({"id":"r1","company_id":"c1","template_document_id":"d1","rrule":"FREQ=DAILY","timezone":"UTC","next_run_at":"2026-04-01T06:00:00.000Z","active":true})");
        // The customer id is not trimmed: " k1" is sent with its space, while the zone around it
        // loses its own.
        QTest::newRow("customer as held") << "d1" << "FREQ=DAILY" << " Europe/Berlin " << " k1"
            << "" << QByteArray(R"({"id":"r1","company_id":"c1","template_document_id":"d1","customer_id":" k1","rrule":"FREQ=DAILY","timezone":"Europe/Berlin","next_run_at":"2026-04-01T06:00:00.000Z","active":true})");
    }
    void submit()
    {
        QFETCH(QString, templateId);
        QFETCH(QString, rrule);
        QFETCH(QString, timezone);
        QFETCH(QString, customer);
        QFETCH(QString, message);
        QFETCH(QByteArray, sent);
        // The edited schedule supplies the id, company and next run found in the expected JSON;
        // the fields set below replace the rest.
        const AccountingRecurringInvoice edited = *AccountingRecurringInvoice::fromJson(listed("2026-04-01T06:00:00Z"));
        RecurringInvoiceForm form = RecurringInvoiceForm::of(edited, {}, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        form.templateDocumentId = templateId;
        form.rrule = rrule;
        form.timezone = timezone;
        form.customerId = customer.isEmpty() ? std::nullopt : std::optional(customer);
        // Cleared so that the account of the listed schedule does not show up in the expected
        // JSON.
        form.paymentAccountId.reset();
        const RecurringInvoiceForm::Submitted outcome =
            form.submit(edited, RecordLanguage([this]() -> const AppLocalizations & { return _german; }, false));
        QCOMPARE(outcome.message, message);
        // Either a schedule comes back or the row expects none, so a message and a schedule cannot
        // both pass.
        QCOMPARE(outcome.schedule.has_value(), !sent.isEmpty());
        if (outcome.schedule)
            QCOMPARE(QByteArray::fromStdString(outcome.schedule->toJson().dump()), sent);
    }

    // A pick is local: the fields of a UTC value confirmed as shown go back without a zone.
    void pickIsLocal_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("UTC unchanged") << QByteArray("2026-04-01T06:00:00Z") << QDate(2026, 4, 1) << QTime(6, 0)
                                       << QByteArray("2026-04-01T06:00:00.000");
        QTest::newRow("UTC moved") << QByteArray("2026-04-01T06:00:00Z") << QDate(2026, 4, 3) << QTime(7, 15)
                                   << QByteArray("2026-04-03T07:15:00.000");
        // Seconds are dropped on both sides: neither the held 30.250 nor the picked 40 survives,
        // and 08:05:40 is sent as 08:05:00.000.
        QTest::newRow("local") << QByteArray("2026-04-01T08:00:30.250") << QDate(2026, 4, 2) << QTime(8, 5, 40)
                               << QByteArray("2026-04-02T08:05:00.000");
    }
    // Sets a picked date and time on a form that already holds a next run, then reads the result
    // through serialization, where a missing Z shows that the value is local.
    void pickIsLocal()
    {
        QFETCH(QByteArray, held);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QByteArray, sent);
        const AccountingRecurringInvoice schedule = *AccountingRecurringInvoice::fromJson(listed(held.constData()));
        // The current time does not affect the result, since setPicked replaces the next run.
        RecurringInvoiceForm form = RecurringInvoiceForm::of(schedule, {}, QDateTime::currentDateTime());
        form.setPicked(date, time);
        AccountingRecurringInvoice picked;
        picked.nextRunAt = form.nextRunAt;
        QCOMPARE(QByteArray::fromStdString(picked.toJson()["next_run_at"].get<std::string>()), sent);
    }

    // Covers the fallbacks and separators of the row, run and template texts.
    void texts()
    {
        const RecordLanguage german([this]() -> const AppLocalizations & { return _german; }, false);
        // Number and customer name are blank but present. They count as missing: the title falls
        // back to the document id and the subtitle has no customer part.
        AccountingRecurringInvoice schedule = *AccountingRecurringInvoice::fromJson(
            Json{{"template_document_id", "d-7"}, {"template_number", "  "}, {"customer_name", " "},
                 {"next_run_at", "2025-03-09T07:05:00Z"}, {"timezone", "Europe/Berlin"}, {"rrule", "FREQ=WEEKLY"}});
        QCOMPARE(recurringRowTitle(schedule, german), QStringLiteral("Vorlage: d-7"));
        // The UTC time is shown as it stands, 07:05, and is not converted to the schedule's zone.
        QCOMPARE(recurringRowSubtitle(schedule, german),
                 QStringLiteral("Nächster Lauf: 2025-03-09 07:05 · TZ: Europe/Berlin · RRULE: FREQ=WEEKLY"));
        // The blank check does not trim what is shown, so the spaces around the name remain in the
        // text.
        schedule.customerName = QStringLiteral(" Krüger ");
        QVERIFY(recurringRowSubtitle(schedule, german).startsWith(QStringLiteral("Kunde:  Krüger  · ")));
        AccountingRecurringInvoiceRun run = *AccountingRecurringInvoiceRun::fromJson(
            Json{{"scheduled_for", "2026-01-05T06:00:00"}, {"status", "created"}});
        QCOMPARE(recurringRunTitle(run), QStringLiteral("2026-01-05 06:00  ·  CREATED"));
        // With neither a document number nor an error there is nothing to join, and the subtitle
        // is empty.
        QCOMPARE(recurringRunSubtitle(run, german), QString());
        run.documentNumber = QStringLiteral("RE-2026-0004");
        run.error = QStringLiteral("Kunde fehlt");
        QCOMPARE(recurringRunSubtitle(run, german), QStringLiteral("Belege: RE-2026-0004 · Fehler: Kunde fehlt"));
        // Without a number the label starts with the id; the separator stays even when no customer
        // name follows.
        AccountingDocumentListRow row = draft("d9");
        QCOMPARE(recurringTemplateLabel(row), QStringLiteral("d9  ·  "));
        row.number = QStringLiteral("RE-1");
        row.customerName = QStringLiteral("Krüger");
        QCOMPARE(recurringTemplateLabel(row), QStringLiteral("RE-1  ·  Krüger"));
    }
};

} // namespace tst_recurring_invoices

// Starts a QCoreApplication, which gives the waiting coroutines an event loop without needing a
// display. The moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(tst_recurring_invoices::TestRecurringInvoices)
#include "tst_recurring_invoices.moc"
