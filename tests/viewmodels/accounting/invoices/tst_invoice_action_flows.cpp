/*
 * Runs the invoice finalize, download, storno, mark-paid and delete flows against a scripted
 * backend and a fake UI, then checks what was sent and what the user was shown. Each test first
 * queues replies and dialog answers, then drives one InvoiceActionFlows coroutine to its end, and
 * last reads the recorded requests, snacks, progress messages and opened documents. Editor tests
 * also read the view model's error, busy flag and close signal, while list tests read the bool the
 * flow returns. All of that state is rebuilt before each run, so replies or answers left over from
 * one row cannot reach the next.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_action_flows.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Invoice;

namespace {

// The length is given because the bytes hold a NUL: without it the string would end after the nine
// bytes up to the first line break. The NUL and the 0xff byte also expose any step that treats the
// PDF as text.
const QByteArray kStoredPdf = QByteArray("%PDF-1.4\n\x00\xff stored\n%%EOF", 24);

// The backend's answer for a final invoice. Its number is what the tests expect in file names, as
// RE-2026-000013.pdf, and the single item adds up: 2 x 85 = 170 net. Callers pass the id that the
// flow under test asked for.
Json finalizedJson(const char *id = "new-1")
{
    return {{"id", id}, {"status", "final"}, {"locked", true}, {"number", "RE-2026-000013"}, {"customer_id", "cu-1"},
            {"items", Json::array({{{"name", "Wartung"}, {"quantity", 2}, {"unit_price_net", 85}, {"line_net", 170}}})}};
}

} // namespace

class TestInvoiceActionFlows final : public QObject {
    Q_OBJECT
private:
    // Owns the engine whose session, API, clock and log are handed to the flows and editors, so it
    // is created first and released last.
    std::unique_ptr<InvoiceFixture> _fixture;
    std::shared_ptr<FakeAccountingUi> _ui;
    // Stands in for the page that owns the flows. Destroying it in the middle of a request is how
    // a test plays a closed page.
    std::unique_ptr<QObject> _page;
    std::shared_ptr<InvoiceActionFlows> _flows;
    // One "title|type|id" entry for each document a flow asked to open, in order.
    QStringList _openedDocuments;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    QStringList snacks() const { return _ui->snacks; }

    // Builds an editor for an invoice without an id, so its first save goes to the create
    // endpoint. Without a customer the finalize flow stops at validation.
    std::unique_ptr<InvoiceEditorViewModel> editor(bool withCustomer = true)
    {
        auto model = std::make_unique<InvoiceEditorViewModel>(context().session(), context().api(), context().clock(),
                                                              context().log(), std::nullopt, [] { return true; });
        model->applyLocaleDefaults();
        if (withCustomer)
            model->chooseCustomer(QStringLiteral("cu-1"));
        return model;
    }
    // Blocks until the flow ends and hands back its result. QVERIFY cannot be used here because it
    // expands to a plain return, which a function with a result may not have, so a flow that
    // throws ends the whole test program instead.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        const auto result = QCoro::waitFor(caught(std::move(task)));
        if (!result)
            qFatal("flow threw");
        return *result;
    }
    // For flows without a result. A failed check returns from this helper alone: the failure is
    // recorded, but the calling test runs on to its next line.
    void runFlow(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Serves both halves of a stored invoice: its data and its PDF bytes. Downloads and stornos
    // read the two.
    void serveFinalInvoice()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, finalizedJson("inv-1")));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, kStoredPdf, {{"Content-Type", "application/pdf"}}));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // A request no test planned for gets a 404, so it shows up as an error text or a wrong
        // snack rather than as a hang.
        backend().setDefaultReply(reply(404, {{"error", "nothing"}}));
        _ui = std::make_shared<FakeAccountingUi>();
        _page = std::make_unique<QObject>();
        _openedDocuments.clear();
        // The members are filled by position, so their order must match the struct. The last one
        // replaces the opening of a document: it records the request and returns no widget.
        InvoiceFlowEnvironment environment{context().session(), context().api(), context().clock(), context().log(),
                                           _ui, [] { return true; }, {},
                                           [this](QString title, QString type, QString id) -> QWidget * {
                                               _openedDocuments.append(title + u'|' + type + u'|' + id);
                                               return nullptr;
                                           }};
        _flows = std::make_shared<InvoiceActionFlows>(std::move(environment), _page.get());
    }
    // Runs after each test, failed ones included. The flows go first because they were given the
    // page's pointer and the engine's services, which must outlive them.
    void cleanup()
    {
        _flows.reset();
        _page.reset();
        _ui.reset();
        _fixture.reset();
    }

    // Qt Test pairs this with editorFlow by the _data suffix and runs that function once per row.
    // An emailStatus of 0 means no e-mail reply is set up, and closedWith is the status the editor
    // closes with.
    void editorFlow_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<QString>("createReply");
        QTest::addColumn<int>("finalizeStatus");
        QTest::addColumn<int>("emailStatus");
        QTest::addColumn<QString>("emailReply");
        QTest::addColumn<bool>("saveChosen");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("closedWith");
        QTest::addColumn<QStringList>("expectedSnacks");
        // The actions travel through the table as int and are cast back to the enum when the flow
        // is called.
        const int close = int(InvoiceFinalizeAction::confirmClose);
        const int download = int(InvoiceFinalizeAction::download);
        const int email = int(InvoiceFinalizeAction::email);
        const QString created = QStringLiteral(R"({"id": "new-1"})");
        // The confirmation is set to yes here, yet the test expects no question at all: the
        // customer is checked before the dialog opens.
        QTest::newRow("no customer, no dialog") << close << false << true << 200 << created << 200 << 0 << "" << false
                                                << "Kunde ist erforderlich" << "" << QStringList();
        QTest::newRow("cancelled, nothing sent") << close << true << false << 200 << created << 200 << 0 << "" << false
                                                 << "" << "" << QStringList();
        QTest::newRow("new invoice closes") << close << true << true << 200 << created << 200 << 0 << "" << false << ""
                                            << "final" << QStringList();
        // Cancelling the save dialog does not undo the finalize, so the editor still closes with
        // "final"; it just shows no "Gespeichert".
        QTest::newRow("download cancelled") << download << true << true << 200 << created << 200 << 0 << "" << false
                                            << "" << "final" << QStringList();
        QTest::newRow("download saved") << download << true << true << 200 << created << 200 << 0 << "" << true << ""
                                        << "final" << QStringList{"Gespeichert"};
        // Both statuses are present so the row can tell them apart: the nested invoice's "sent"
        // wins over the outer "paid".
        QTest::newRow("email reply with invoice")
            << email << true << true << 200 << created << 200 << 200 << R"({"invoice": {"id": "new-1", "status": "sent"}, "status": "paid"})"
            << false << "" << "sent" << QStringList();
        // With no nested invoice the reply itself is read as the invoice, hence "paid".
        QTest::newRow("email reply without invoice") << email << true << true << 200 << created << 200 << 200
                                                     << R"({"id": "new-1", "status": "paid"})" << false << "" << "paid"
                                                     << QStringList();
        // Final on the backend all the same: the editor stays open with the reason above its form.
        QTest::newRow("follow-up failure stays open") << email << true << true << 200 << created << 200 << 502
                                                      << R"({"error": "smtp"})" << false
                                                      << R"(Exception: HTTP 502: {"error":"smtp"})" << ""
                                                      << QStringList();
        QTest::newRow("finalize refused stays open") << close << true << true << 200 << created << 409 << 0 << "" << false
                                                     << R"(Exception: HTTP 409: {"error":"no"})" << "" << QStringList();
        QTest::newRow("failed save is not saved") << close << true << true << 500 << R"({"error": "db"})" << 200 << 0
                                                  << "" << false << "Exception: Invoice not saved" << ""
                                                  << QStringList();
        // A 200 without an id counts as a failed save, with the same message as the 500 above,
        // since finalize needs an id to name.
        QTest::newRow("saved without id") << close << true << true << 200 << "{}" << 200 << 0 << "" << false
                                          << "Exception: Invoice not saved" << "" << QStringList();
    }
    // Each QFETCH must repeat the name and type of its column, or the row aborts.
    void editorFlow()
    {
        QFETCH(int, action);
        QFETCH(bool, customer);
        QFETCH(bool, confirm);
        QFETCH(int, createStatus);
        QFETCH(QString, createReply);
        QFETCH(int, finalizeStatus);
        QFETCH(int, emailStatus);
        QFETCH(QString, emailReply);
        QFETCH(bool, saveChosen);
        QFETCH(QString, error);
        QFETCH(QString, closedWith);
        QFETCH(QStringList, expectedSnacks);
        backend().on("POST", "/api/accounting/invoices/create", reply(createStatus, Json::parse(createReply.toStdString())));
        backend().on("POST", "/api/accounting/invoices/finalize",
                     finalizeStatus == 200 ? reply(200, finalizedJson()) : reply(finalizeStatus, {{"error", "no"}}));
        // Left out in the rows without an e-mail, so a stray send would meet the default 404 and
        // change the expected error.
        if (emailStatus)
            backend().on("POST", "/api/accounting/invoices/send-email", reply(emailStatus, Json::parse(emailReply.toStdString())));
        const QByteArray stored("%PDF-1.4 the stored one");
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, stored));
        _ui->confirmAnswers = {confirm};
        if (saveChosen)
            _ui->saveAnswer = QStringLiteral("/tmp/RE.pdf");
        auto model = editor(customer);
        std::optional<Invoice> closed;
        // The close signal carries the invoice the flow ended with. If it does not fire, closed
        // stays empty and compares as an empty status below.
        connect(model.get(), &InvoiceEditorViewModel::closeRequested, this, [&closed](const Invoice &invoice) { closed = invoice; });
        QList<bool> busy;
        // Takes the busy flag at each change notice, which gives the order of its values and not
        // just the last one.
        connect(model.get(), &ChangeNotifier::changed, this, [&busy, &model] { busy.append(model->busy()); });

        runFlow(_flows->finalizeFromEditor(*model, InvoiceFinalizeAction(action)));

        QCOMPARE(model->error().value_or(QString()), error);
        QCOMPARE(closed ? mervane_shared::toDbString(closed->status) : QString(), closedWith);
        QCOMPARE(snacks(), expectedSnacks);
        // The question depends on the customer alone: a refused confirmation was still asked.
        QCOMPARE(_ui->confirmations.size(), customer ? 1 : 0);
        QVERIFY(!model->busy());
        // Once the flow is busy it stays so until its very end.
        const qsizetype firstBusy = busy.indexOf(true);
        // The last entry is left out because that is where busy may drop. With {false, true, true,
        // false} firstBusy is 1, so two entries are checked, both true. A false between the save
        // and the finalize would fail here.
        if (firstBusy >= 0)
            QCOMPARE(busy.mid(firstBusy, busy.size() - firstBusy - 1).count(false), 0);
        const QList<RecordedRequest> creates = _fixture->requestsTo("accounting/invoices/create");
        // One create at most, and none when the customer is missing or the user declines.
        QCOMPARE(creates.size(), customer && confirm ? 1 : 0);
        // The rows that close are known to have sent a finalize, so taking first() of the list is
        // valid here.
        if (!closedWith.isEmpty()) {
            QCOMPARE(_fixture->requestsTo("accounting/invoices/finalize").first().json()["invoice_id"], Json("new-1"));
            QCOMPARE(_ui->choiceQuestions.size(), 1);
        }
        if (action == int(InvoiceFinalizeAction::download) && !closedWith.isEmpty()) {
            // One entry is expected in the cancelled row too, so the fake lists what was offered
            // for saving and not what was written.
            QCOMPARE(_ui->savedFiles.size(), 1);
            QCOMPARE(_ui->savedFiles.first().first, QStringLiteral("RE-2026-000013.pdf"));
            // The invoice's one PDF, the backend's, as every other download of it.
            QCOMPARE(_ui->savedFiles.first().second, stored);
            QVERIFY(_fixture->requestsTo("accounting/invoices/pdf").first().query().contains("invoice_id=new-1"));
        }
        if (emailStatus) {
            const Json body = _fixture->requestsTo("accounting/invoices/send-email").first().json();
            QCOMPARE(body["invoice_id"], Json("new-1"));
            QCOMPARE(body["filename"], Json("RE-2026-000013.pdf"));
            // The e-mail request names the invoice and file, and the PDF bytes are not uploaded
            // with it.
            QVERIFY(!body.contains("pdf_base64"));
        }
    }

    // The missing company is reported in the editor before any question or request, even though
    // the customer is set.
    void editorFlowWithoutCompany()
    {
        context().session().setSelectedCompany(std::nullopt);
        auto model = editor();
        runFlow(_flows->finalizeFromEditor(*model, InvoiceFinalizeAction::confirmClose));
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Keine Firma ausgewählt")));
        QVERIFY(_ui->confirmations.isEmpty() && backend().requests().isEmpty());
    }

    // The retry updates the invoice the first attempt created.
    void failedFinalizeRetriedKeepsOneInvoice()
    {
        backend().on("POST", "/api/accounting/invoices/create", reply(200, {{"id", "new-1"}}));
        // Replies to one path are used in the order they were added: the first finalize gets this
        // 500, the second the 200 set up below.
        backend().on("POST", "/api/accounting/invoices/finalize", reply(500, {{"error", "busy"}}));
        backend().on("PUT", "/api/accounting/invoices/update", reply(200, {{"id", "new-1"}}));
        backend().on("POST", "/api/accounting/invoices/finalize", reply(200, finalizedJson()));
        // Two answers, because the retry asks for confirmation again.
        _ui->confirmAnswers = {true, true};
        auto model = editor();
        std::optional<Invoice> closed;
        connect(model.get(), &InvoiceEditorViewModel::closeRequested, this, [&closed](const Invoice &invoice) { closed = invoice; });
        runFlow(_flows->finalizeFromEditor(*model, InvoiceFinalizeAction::confirmClose));
        QVERIFY(!closed && model->error());
        runFlow(_flows->finalizeFromEditor(*model, InvoiceFinalizeAction::confirmClose));
        QVERIFY(closed);
        // One create and one update over two attempts: the editor kept the id "new-1" from the
        // first save. A second create would leave a duplicate draft behind.
        QCOMPARE(_fixture->requestsTo("accounting/invoices/create").size(), 1);
        QCOMPARE(_fixture->requestsTo("accounting/invoices/update").size(), 1);
    }

    // A false result tells the caller that nothing changed. The empty choice list shows that the
    // flow ended before its follow-up step, and the progress dialog must be closed on this path
    // too.
    void listFinalizeFailureLeavesTheList()
    {
        backend().on("POST", "/api/accounting/invoices/finalize", reply(500, {{"error", "x"}}));
        _ui->confirmAnswers = {true};
        QVERIFY(!run(_flows->finalizeFromList(QStringLiteral("inv-1"), InvoiceFinalizeAction::email)));
        QCOMPARE(snacks(), QStringList{R"(Finalisieren fehlgeschlagen: Exception: HTTP 500: {"error":"x"})"});
        QCOMPARE(_ui->progressMessages, QStringList{"Finalisiere Rechnung..."});
        QVERIFY(_ui->openProgress.isEmpty());
        QVERIFY(_ui->choiceQuestions.isEmpty());
    }

    void listFinalizeEmail_data()
    {
        QTest::addColumn<int>("emailStatus");
        QTest::addColumn<QString>("snack");
        QTest::newRow("sent") << 200 << "Rechnung wurde per E-Mail verschickt.";
        QTest::newRow("failed") << 500 << R"(Fehler: Exception: HTTP 500: {"error":"smtp"})";
    }
    // The e-mail of a final invoice names the file only; the list reloads either way.
    void listFinalizeEmail()
    {
        QFETCH(int, emailStatus);
        QFETCH(QString, snack);
        backend().on("POST", "/api/accounting/invoices/finalize", reply(200, finalizedJson("inv-1")));
        serveFinalInvoice();
        backend().on("POST", "/api/accounting/invoices/send-email",
                     emailStatus == 200 ? reply(200, {{"invoice", finalizedJson("inv-1")}}) : reply(500, {{"error", "smtp"}}));
        _ui->confirmAnswers = {true};
        // True even in the failed row, because the invoice is already final by the time the e-mail
        // is refused.
        QVERIFY(run(_flows->finalizeFromList(QStringLiteral("inv-1"), InvoiceFinalizeAction::email)));
        QCOMPARE(snacks(), QStringList{snack});
        QCOMPARE(_ui->progressMessages, (QStringList{"Finalisiere Rechnung...", "Sende Rechnung per E-Mail..."}));
        QVERIFY(_ui->openProgress.isEmpty());
        const Json body = _fixture->requestsTo("accounting/invoices/send-email").first().json();
        // Compares the whole body, so an added field fails the test as surely as a missing one.
        QCOMPARE(body, Json({{"company_id", "c1"}, {"invoice_id", "inv-1"}, {"filename", "RE-2026-000013.pdf"}}));
    }

    void listFinalizeDownloadSavesTheStoredBytes()
    {
        backend().on("POST", "/api/accounting/invoices/finalize", reply(200, finalizedJson("inv-1")));
        serveFinalInvoice();
        _ui->confirmAnswers = {true};
        _ui->saveAnswer = QStringLiteral("/tmp/a.pdf");
        QVERIFY(run(_flows->finalizeFromList(QStringLiteral("inv-1"), InvoiceFinalizeAction::download)));
        QCOMPARE(_ui->savedFiles.size(), 1);
        QCOMPARE(_ui->savedFiles.first().first, QStringLiteral("RE-2026-000013.pdf"));
        // Byte for byte, including the NUL in the middle, so a conversion to text on the way would
        // show.
        QCOMPARE(_ui->savedFiles.first().second, kStoredPdf);
        QCOMPARE(snacks(), QStringList{"Gespeichert"});
        QCOMPARE(_ui->progressMessages, (QStringList{"Finalisiere Rechnung...", "Lade..."}));
        QVERIFY(_ui->openProgress.isEmpty());
    }

    // A 200 with an empty body counts as a failure: the user sees the reason and no save dialog is
    // offered.
    void downloadFailureShowsItsText()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, finalizedJson("inv-1")));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, QByteArray()));
        runFlow(_flows->downloadPdf(QStringLiteral("inv-1"), QStringLiteral("RE 1")));
        QCOMPARE(snacks(), QStringList{"Dokument kann nicht angezeigt werden\n\nException: Empty PDF response"});
        QVERIFY(_ui->savedFiles.isEmpty() && _ui->openProgress.isEmpty());
    }

    // A page that goes while a request runs: its dialogs are closed, nothing more is shown.
    void pageGoneClosesEveryProgress_data()
    {
        QTest::addColumn<QByteArray>("heldMethod");
        QTest::addColumn<QByteArray>("heldPath");
        QTest::addColumn<int>("flow");
        QTest::newRow("download") << QByteArray("GET") << QByteArray("/api/accounting/invoices/get") << 0;
        QTest::newRow("finalize") << QByteArray("POST") << QByteArray("/api/accounting/invoices/finalize") << 1;
        QTest::newRow("storno") << QByteArray("POST") << QByteArray("/api/accounting/documents/create") << 2;
    }
    // Holds one reply back, destroys the page while the flow waits for it, then lets the reply
    // through. The flow must still run to its end, but silently.
    void pageGoneClosesEveryProgress()
    {
        QFETCH(QByteArray, heldMethod);
        QFETCH(QByteArray, heldPath);
        QFETCH(int, flow);
        // Queued first, so the held reply answers the first request to its path.
        ReplyHandle held = backend().on(heldMethod, heldPath, reply(200, finalizedJson("inv-1")).held());
        serveFinalInvoice();
        _ui->confirmAnswers = {true};
        _ui->saveAnswer = QStringLiteral("/tmp/a.pdf");
        bool done = false;
        // Wraps a flow to note when it is over. A lambda coroutine reads its captures from the
        // lambda object, not from its own frame, so this one is a named local that outlives the
        // run.
        const auto finish = [&done](QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        // The finalize and storno flows return a bool, so small wrappers drop it to give all three
        // the same type. Those wrappers are temporaries and capture nothing: the flows come in as
        // a parameter, which the coroutine frame keeps alive.
        QCoro::Task<> running = flow == 0 ? finish(_flows->downloadPdf(QStringLiteral("inv-1"), QString()))
                              : flow == 1 ? finish([](std::shared_ptr<InvoiceActionFlows> flows) -> QCoro::Task<> {
                                    co_await flows->finalizeFromList(QStringLiteral("inv-1"), InvoiceFinalizeAction::email);
                                }(_flows))
                                          : finish([](std::shared_ptr<InvoiceActionFlows> flows) -> QCoro::Task<> {
                                                co_await flows->storno(QStringLiteral("inv-1"), InvoiceStornoAction::storno);
                                            }(_flows));
        // The page may go only once the request is really pending, otherwise the test would cover
        // a flow that had not reached it.
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_ui->openProgress.size(), 1);
        _page.reset();
        // The reply is a success, so the missing snack and missing document below come from the
        // page being gone, not from an error.
        held.release();
        QTRY_VERIFY(done);
        QVERIFY(_ui->openProgress.isEmpty());
        QVERIFY(snacks().isEmpty());
        QVERIFY(_openedDocuments.isEmpty());
    }

    // The copy fails here on purpose: the storno is still created and opened, the result is true,
    // and the failed copy is reported in a snack.
    void stornoWithDuplicateSendsTheCopyFirst()
    {
        serveFinalInvoice();
        backend().on("POST", "/api/accounting/invoices/create", reply(500, {{"error", "dup"}}));
        backend().on("POST", "/api/accounting/documents/create", reply(200, {{"id", "st-1"}, {"doc_type", "storno"}}));
        QVERIFY(run(_flows->storno(QStringLiteral("inv-1"), InvoiceStornoAction::stornoAndDuplicateDraft)));
        QStringList posts;
        for (const RecordedRequest &request : backend().requests()) {
            if (request.method == "POST")
                posts.append(QString::fromUtf8(request.path()));
        }
        QCOMPARE(posts, (QStringList{"/api/accounting/invoices/create", "/api/accounting/documents/create"}));
        const Json duplicate = _fixture->requestsTo("accounting/invoices/create").first().json()["invoice"];
        // The copy must not carry the original's identity: with its id or number it would claim to
        // be the final invoice.
        QVERIFY(!duplicate.contains("id") && !duplicate.contains("number"));
        QCOMPARE(duplicate["status"], Json("draft"));
        const Json storno = _fixture->requestsTo("accounting/documents/create").first().json()["document"];
        QCOMPARE(storno["related_document_id"], Json("inv-1"));
        // The fixture's clock stands at 09:30 on 2026-03-01. The date is sent with the time cut to
        // midnight.
        QCOMPARE(storno["issued_date"], Json("2026-03-01T00:00:00.000"));
        QCOMPARE(snacks(), QStringList{R"(Draft-Duplikat fehlgeschlagen: Exception: HTTP 500: {"error":"dup"})"});
        QCOMPARE(_openedDocuments, QStringList{"Storno|storno|st-1"});
        QCOMPARE(_ui->progressMessages, (QStringList{"Lade Rechnung...", "Erstelle Storno..."}));
        QVERIFY(_ui->openProgress.isEmpty());
    }

    // A 409 that names an existing storno leads to that document. A blank id or one that is not
    // text is treated as an ordinary failure. The spaces around " st-old " are trimmed before it
    // is used.
    void stornoConflict_data()
    {
        QTest::addColumn<QString>("conflict");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("snack");
        QTest::newRow("names the existing storno")
            << R"({"error": "exists", "existing_document_id": " st-old "})" << "Storno|storno|st-old"
            << "Storno existiert bereits – öffne vorhandenes Dokument.";
        QTest::newRow("blank id") << R"({"existing_document_id": "  "})" << ""
                                  << R"(Storno fehlgeschlagen: Exception: HTTP 409: {"existing_document_id":"  "})";
        QTest::newRow("id not a text") << R"({"existing_document_id": 7})" << ""
                                       << R"(Storno fehlgeschlagen: Exception: HTTP 409: {"existing_document_id":7})";
    }
    void stornoConflict()
    {
        QFETCH(QString, conflict);
        QFETCH(QString, opened);
        QFETCH(QString, snack);
        serveFinalInvoice();
        backend().on("POST", "/api/accounting/documents/create", reply(409, Json::parse(conflict.toStdString())));
        backend().on("GET", "/api/accounting/documents/get", reply(200, {{"id", "st-old"}, {"doc_type", "storno"}}));
        const bool reload = run(_flows->storno(QStringLiteral("inv-1"), InvoiceStornoAction::storno));
        // True when the existing storno was opened, false when the conflict ended as an error.
        QCOMPARE(reload, !opened.isEmpty());
        QCOMPARE(_openedDocuments, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(snacks(), QStringList{snack});
        // The existing storno is fetched by its trimmed id before it is opened.
        if (!opened.isEmpty())
            QCOMPARE(_fixture->requestsTo("accounting/documents/get").first().query(),
                     QByteArray("company_id=c1&document_id=st-old"));
        QVERIFY(_ui->openProgress.isEmpty());
    }

    // The invoice loads but its PDF does not, and that alone stops the storno before the draft
    // copy is sent.
    void stornoStopsWhenTheLoadFails()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, finalizedJson("inv-1")));
        backend().on("GET", "/api/accounting/invoices/pdf", reply(500, {{"error", "disk"}}));
        QVERIFY(!run(_flows->storno(QStringLiteral("inv-1"), InvoiceStornoAction::stornoAndDuplicateDraft)));
        QCOMPARE(snacks(), QStringList{R"(Fehler: Exception: HTTP 500: {"error":"disk"})"});
        QVERIFY(_fixture->requestsTo("accounting/invoices/create").isEmpty());
        QVERIFY(_ui->openProgress.isEmpty());
    }

    // Each expected question is "title|text|confirm button". The text names the invoice by its
    // number, trimmed from " RE-7 " to "RE-7", or by the id inv/1.
    void markPaidAndDelete_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("expectedSnacks");
        QTest::newRow("paid by number") << false << " RE-7 " << 200 << "{}" << true
                                        << "Als bezahlt markieren?|Möchtest du die Rechnung RE-7 als bezahlt markieren?\n\n"
                                           "Das kann bei Bedarf später wieder angepasst werden (z. B. über Zahlungen).|Als bezahlt markieren"
                                        << QStringList();
        QTest::newRow("paid refused") << false << "" << 409 << R"({"error":"no"})" << false
                                      << "Als bezahlt markieren?|Möchtest du die Rechnung inv/1 als bezahlt markieren?\n\n"
                                         "Das kann bei Bedarf später wieder angepasst werden (z. B. über Zahlungen).|Als bezahlt markieren"
                                      << QStringList{R"(Konnte nicht als bezahlt markieren: Exception: HTTP 409: {"error":"no"})"};
        QTest::newRow("deleted") << true << "RE-7" << 200 << R"({"deleted": true})" << true
                                 << "Rechnung löschen?|Rechnung RE-7 löschen?|Löschen" << QStringList();
        // A 200 is not enough: deleted must be the JSON value true. The text "yes" gives false,
        // without a snack.
        QTest::newRow("not reported deleted") << true << "" << 200 << R"({"deleted": "yes"})" << false
                                              << "Rechnung löschen?|Rechnung inv/1 löschen?|Löschen" << QStringList();
        QTest::newRow("delete refused") << true << "" << 409 << R"({"error":"final"})" << false
                                        << "Rechnung löschen?|Rechnung inv/1 löschen?|Löschen"
                                        << QStringList{R"(Löschen fehlgeschlagen: Exception: HTTP 409: {"error":"final"})"};
    }
    void markPaidAndDelete()
    {
        QFETCH(bool, remove);
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, expectedSnacks);
        backend().on(remove ? "DELETE" : "POST", remove ? "/api/accounting/invoices/delete" : "/api/accounting/invoices/mark-paid",
                     reply(status, Json::parse(body.toStdString())));
        _ui->confirmAnswers = {true};
        // The slash shows how the id is encoded: inv%2F1 in the delete query, unchanged in the
        // JSON body of mark-paid.
        const QString id = QStringLiteral("inv/1");
        // Both flows take the same arguments and return a bool, so one body can test them.
        QCOMPARE(run(remove ? _flows->deleteInvoice(id, number) : _flows->markPaid(id, number)), answer);
        QCOMPARE(_ui->confirmations, QStringList{question});
        QCOMPARE(snacks(), expectedSnacks);
        const RecordedRequest request = backend().lastRequest();
        if (remove)
            QCOMPARE(request.query(), QByteArray("company_id=c1&invoice_id=inv%2F1"));
        else
            QCOMPARE(request.json(), Json({{"company_id", "c1"}, {"invoice_id", "inv/1"}}));
    }
};

// Generates main(), which runs the private slots above. The moc output is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestInvoiceActionFlows)
#include "tst_invoice_action_flows.moc"
