/*
 * Drives the view model of the template page against a scripted backend and checks both what it
 * sends and what it shows. Each test gets a fresh fixture, scripts replies by method and path,
 * runs the model's coroutines to their end and then inspects the form, the error text, the dialogs
 * and the recorded requests. Held replies stop a call halfway, which makes busy states, shared
 * fetches and late answers testable. Time moves only through the fixture's clock. Replies have to
 * be scripted before the call that needs them, as other routes answer 500.
 */
#include "api/api.h"
#include "tests/viewmodels/accounting_templates/templates_fixture.h"
#include "viewmodels/accounting/document_templates_controller.h"

#include <QtTest/QSignalSpy>

namespace tst_document_templates_view_model {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::DocumentTemplate;
using Field = DocumentTemplatesViewModel::Field;

namespace {

const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
// The company id of the fixture in percent encoding: the blank becomes %20, the slash %2F and the
// umlaut its two UTF-8 bytes, %C3%A4.
const QByteArray kEncodedCompany = "co%201%2F%C3%A4";

// Keeps the order in which the body holds its keys, so a comparison covers order as well as names:
// the update body has document_template_id before document_template, which is not alphabetical.
// Anything but an object gives an empty list.
QStringList keysOf(const Json &body)
{
    QStringList keys;
    if (body.is_object()) {
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
    }
    return keys;
}

} // namespace

class TestDocumentTemplatesViewModel final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TemplatesFixture> _f;

    /// A model that loaded `list` (repeated for every reload) and settled.
    std::unique_ptr<DocumentTemplatesViewModel> loaded(const Json &list)
    {
        _f->answerList(list, true);
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        return model;
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each test and each data row, so scripted replies,
    // dialog answers and recorded requests do not carry over.
    void init() { _f = std::make_unique<TemplatesFixture>(); }
    void cleanup() { _f.reset(); }

    void everyRequestHasItsMethodQueryAndBody()
    {
        FakeBackend &backend = _f->backend();
        // The slash in "t/1" makes the id need encoding in a query, and is_default makes this
        // template the selected one.
        auto model = loaded(templateList({templateJson("t/1", "Rechnung", {{"is_default", true}, {"logo_storage_key", "k"}}),
                                          templateJson("t2", "Offer")}));
        // Set after the list has loaded: from here on, routes without their own script succeed and
        // reply with an id.
        backend.setDefaultReply(reply(200, Json{{"id", "new"}}));
        // A copy, because the calls below reload the list and change the selection.
        const DocumentTemplate first = *model->selected();
        // With a template the form is saved through update; with nullopt it goes to create.
        TemplatesFixture::run(model->createOrUpdate(first));
        TemplatesFixture::run(model->createOrUpdate(std::nullopt));
        TemplatesFixture::run(model->setActive(first, false));
        TemplatesFixture::run(model->setDefault(first));
        // Deleting asks first, and the request is sent only after this yes.
        _f->ui.confirmAnswers = {true};
        TemplatesFixture::run(model->remove(first));
        // The list reply still contains "t/1" after the delete, so it can be selected again. Its
        // stored logo key is what makes switching the logo off send a request.
        TemplatesFixture::run(model->selectTemplate(first));
        TemplatesFixture::run(model->setLogoEnabled(false));
        _f->ui.openFileAnswer = AccountingUi::PickedFile{QStringLiteral("mark.jpg"), kPng};
        TemplatesFixture::run(model->selectTemplate(first));
        TemplatesFixture::run(model->uploadLogoFromFile());

        // Gives an empty request when the path was never called, so a missing call fails its
        // comparison instead of reading from an empty list.
        const auto one = [&](const char *path) {
            const QList<RecordedRequest> found = _f->requestsTo(path);
            return found.isEmpty() ? RecordedRequest{} : found.first();
        };
        const QByteArray ids = "company_id=" + kEncodedCompany + "&document_template_id=t%2F1";
        QCOMPARE(one("list").method, QByteArray("GET"));
        QCOMPARE(one("list").query(), "company_id=" + kEncodedCompany + "&include_inactive=false");
        QCOMPARE(one("create").method, QByteArray("POST"));
        QCOMPARE(keysOf(one("create").json()), (QStringList{"company_id", "document_template"}));
        QCOMPARE(one("update").method, QByteArray("PUT"));
        QCOMPARE(keysOf(one("update").json()), (QStringList{"company_id", "document_template_id", "document_template"}));
        QCOMPARE(one("delete").method, QByteArray("DELETE"));
        // Deletes carry their ids in the query, with the slash encoded, and leave the body empty.
        QCOMPARE(one("delete").query(), ids);
        QCOMPARE(one("delete").json(), Json::object());
        QCOMPARE(one("set-active").method, QByteArray("POST"));
        QCOMPARE(keysOf(one("set-active").json()), (QStringList{"company_id", "document_template_id", "active"}));
        QCOMPARE(one("set-default").method, QByteArray("POST"));
        QCOMPARE(keysOf(one("set-default").json()), (QStringList{"company_id", "document_template_id"}));
        QCOMPARE(one("logo").method, QByteArray("GET"));
        QCOMPARE(one("logo").query(), ids);
        QCOMPARE(one("logo/delete").method, QByteArray("DELETE"));
        QCOMPARE(one("logo/delete").query(), ids);
        // The file upload is the final step above, so its request is the last one on this path.
        const RecordedRequest upload = _f->requestsTo("logo/upload").last();
        QCOMPARE(upload.method, QByteArray("POST"));
        // A picked file goes up without a content type; the logo set aside for a new template
        // sends one, as a later test checks.
        QCOMPARE(keysOf(upload.json()), (QStringList{"company_id", "document_template_id", "data_base64", "filename"}));
        QCOMPARE(upload.json()["filename"], "mark.jpg");
        QCOMPARE(upload.json()["data_base64"], kPng.toBase64().toStdString());

        // The e-mail texts never travel, the draft's own texts do.
        const Json sent = one("update").json()["document_template"];
        QVERIFY(!sent.contains("email_subject") && !sent.contains("email_body"));
        QCOMPARE(sent["name"], "Rechnung");
    }

    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status") << 500 << "Exception: HTTP 500: {\"error\":\"boom\"}";
        // Only 200 counts as success, even though 201 is in the success range of HTTP.
        QTest::newRow("201 counts as failure") << 201 << "Exception: HTTP 201: {\"error\":\"boom\"}";
    }
    void failuresShowTheirTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        _f->backend().on("GET", "/api/accounting/document-templates/list", reply(status, Json{{"error", "boom"}}));
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        // The fallback turns a missing error into a failed comparison instead of a read from an
        // empty optional.
        QCOMPARE(model->error().value_or(QString()), expected);
        QVERIFY(!model->busy());

        // Without a company the reload ends with its own message, which has no "Exception:" prefix
        // and no status.
        _f->engine.context->session().setSelectedCompany(std::nullopt);
        TemplatesFixture::run(model->reload());
        QCOMPARE(model->error().value_or(QString()), QStringLiteral("No company selected"));
    }

    void firstLoadSelectsTheDefaultElseTheFirst()
    {
        // The default is second in the list, so picking the first entry would not pass.
        auto model = loaded(templateList({templateJson("a", "A"), templateJson("b", "B", {{"is_default", true}})}));
        QCOMPARE(*model->selected()->id, QStringLiteral("b"));
        QCOMPARE(model->field(Field::name), QStringLiteral("B"));
        // Filling the form from the server is no edit.
        QVERIFY(!model->dirty());

        // A new fixture is needed because the list reply scripted above repeats and would answer
        // this load too.
        _f = std::make_unique<TemplatesFixture>();
        auto plain = loaded(templateList({templateJson("a", "A"), templateJson("b", "B")}));
        QCOMPARE(*plain->selected()->id, QStringLiteral("a"));
    }

    void reloadKeepsTheFormAlsoWhenTheTemplateIsGone()
    {
        // Three single replies, used up in order: the first load, the reload caused by showing
        // inactive templates, and the last reload, where "b" is missing.
        _f->answerList(templateList({templateJson("a", "A"), templateJson("b", "B", {{"is_default", true}})}));
        _f->answerList(templateList({templateJson("a", "A"), templateJson("b", "B", {{"is_default", true}})}));
        _f->answerList(templateList({templateJson("a", "A")}));
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        model->setField(Field::title, QStringLiteral("Edited"));
        // Changing the filter fetches the list again, and the edited title must survive that.
        TemplatesFixture::run(model->setShowInactive(true));
        QVERIFY(model->dirty());
        QCOMPARE(model->field(Field::title), QStringLiteral("Edited"));

        // "b" is gone on the server: it stays in the form with its edits, and leaving still asks.
        TemplatesFixture::run(model->reload());
        QCOMPARE(model->templates().size(), 1);
        QCOMPARE(*model->selected()->id, QStringLiteral("b"));
        QVERIFY(model->dirty());
        QCOMPARE(model->field(Field::title), QStringLiteral("Edited"));
        // Answer 0 is Cancel, so leaving is refused after exactly one question.
        _f->ui.chooseAnswers = {0};
        QVERIFY(!QCoro::waitFor(model->confirmExitIfDirty()));
        QCOMPARE(_f->ui.choiceQuestions.size(), 1);
    }

    void mappingOfTheFormToTheTemplate()
    {
        auto model = loaded(templateList({templateJson(
            "a", "A",
            {{"title", "Rechnung"}, {"subject", "   "}, {"email_subject", "Hi"},
             {"style_json",
              {{"primary_color", "#111111"}, {"font", "serif"}, {"watermark_enabled", "yes"}, {"watermark_scale", 3},
               {"minimal_table_borders", "TRUE"}}}})}));
        // Only true or "true" in any case load a switch on; the PDF would print the "yes".
        QVERIFY(!model->watermarkEnabled());
        QVERIFY(model->minimalTableBorders());
        // The stored 3 lies above the range of the scale and is cut to 1.4.
        QCOMPARE(model->watermarkScale(), 1.4);
        // A value that did not load as on is not written back either, so saving removes the stray
        // "yes".
        QVERIFY(!model->draftTemplateFromFields(true).styleJson.contains("watermark_enabled"));
        model->setWatermarkEnabled(true);
        model->setField(Field::title, QStringLiteral("  "));
        // Emptying the colour field does not remove the colour: the draft below still has the
        // stored #111111.
        model->setField(Field::primaryColor, QString());
        model->setField(Field::docType, QStringLiteral("  "));
        model->setMinimalTableBorders(false);
        DocumentTemplate draft = model->draftTemplateFromFields(true);
        QCOMPARE(*draft.id, QStringLiteral("a"));
        // A blank title over a stored one is sent as an empty string, since leaving it out would
        // not clear it. The stored subject was blank already and the document type was never set,
        // so both stay unset.
        QCOMPARE(draft.title, std::optional(QString())); // clears the stored title
        QVERIFY(!draft.subject);                          // nothing to clear
        QVERIFY(!draft.docType);
        QVERIFY(!draft.emailSubject);
        QCOMPARE(draft.styleJson["primary_color"], "#111111");
        // The form has no input for this key; the draft starts from the stored style and keeps
        // what it does not know.
        QCOMPARE(draft.styleJson["font"], "serif");
        QCOMPARE(draft.styleJson["watermark_enabled"], true);
        QCOMPARE(draft.styleJson["watermark_scale"], 1.4);
        // A switch that is off is expressed by leaving its key out, not by writing false.
        QVERIFY(!draft.styleJson.contains("minimal_table_borders"));
        model->setWatermarkEnabled(false);
        model->setField(Field::name, QStringLiteral(" "));
        draft = model->draftTemplateFromFields(false);
        // The flag decides whether the draft carries the id of the selected template; without it
        // the draft can serve for a create.
        QVERIFY(!draft.id);
        QCOMPARE(draft.name, QStringLiteral("Template"));
        // The scale is written only while the watermark is on, so both keys go together.
        QVERIFY(!draft.styleJson.contains("watermark_enabled") && !draft.styleJson.contains("watermark_scale"));
    }

    void createSelectsByTheRepliedIdAndUploadsTheSetAsideLogo()
    {
        FakeBackend &backend = _f->backend();
        // The older template has the same name as the one to be created. Looking the result up by
        // name would find "old", so only the replied id can lead to "new".
        const Json older = templateJson("old", "Offer", {{"logo_storage_key", "k"}, {"is_default", true}});
        _f->answerList(templateList({older}));
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        backend.on("GET", "/api/accounting/document-templates/logo", replyRaw(200, kPng));
        model->newTemplate();
        model->setField(Field::name, QStringLiteral("Offer"));
        TemplatesFixture::run(model->setLogoEnabled(true)); // takes the company logo of "old"
        QCOMPARE(*model->logoBytes(), kPng);

        backend.on("POST", "/api/accounting/document-templates/create", reply(200, templateJson("new", "Offer")));
        const Json both = templateList({older, templateJson("new", "Offer")});
        // The list is scripted twice, so the reload after the create and the one after the upload
        // both find the new template.
        _f->answerList(both);
        backend.on("POST", "/api/accounting/document-templates/logo/upload", reply(200, Json::object()));
        _f->answerList(both);
        TemplatesFixture::run(model->createOrUpdate(std::nullopt));
        QCOMPARE(*model->selected()->id, QStringLiteral("new"));
        const QList<RecordedRequest> uploads = _f->requestsTo("logo/upload");
        // The logo waited in the form until the create returned an id, and then went up once,
        // under that id.
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().json()["document_template_id"], "new");
        QCOMPARE(uploads.first().json()["filename"], "logo.png");
        QCOMPARE(uploads.first().json()["content_type"], "image/png");
    }

    void createWithoutAnIdFallsBackToTheNameAndUploadsNothing()
    {
        FakeBackend &backend = _f->backend();
        const Json older = templateJson("old", "Offer", {{"logo_storage_key", "k"}});
        _f->answerList(templateList({older}));
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        backend.on("GET", "/api/accounting/document-templates/logo", replyRaw(200, kPng));
        model->newTemplate();
        TemplatesFixture::run(model->setLogoEnabled(true));
        model->setField(Field::name, QStringLiteral("Offer"));
        // The reply names no id, so the model can only look for the name, and the first "Offer" in
        // the list is "old".
        backend.on("POST", "/api/accounting/document-templates/create", reply(200, Json::object()));
        _f->answerList(templateList({older, templateJson("new", "Offer")}), true);
        TemplatesFixture::run(model->createOrUpdate(std::nullopt));
        QCOMPARE(*model->selected()->id, QStringLiteral("old"));
        // A match by name may be the wrong template, as it is here. Uploading would put the new
        // logo on "old", so the logo is not sent.
        QVERIFY(_f->requestsTo("logo/upload").isEmpty());
    }

    void duplicateCopiesTheFormAndItsLogo()
    {
        FakeBackend &backend = _f->backend();
        const Json offer = templateJson("o", "Offer", {{"is_default", true}, {"logo_storage_key", "k"}, {"email_body", "x"}});
        // "Copy of Offer" is already taken, which forces the number 2.
        _f->answerList(templateList({offer, templateJson("c", "Copy of Offer")}));
        auto model = _f->model();
        backend.on("GET", "/api/accounting/document-templates/logo", replyRaw(200, kPng));
        TemplatesFixture::run(model->reload());
        // The copy is made from the form, so this title travels although it was never saved to
        // "Offer".
        model->setField(Field::title, QStringLiteral("Unsaved title"));
        backend.on("POST", "/api/accounting/document-templates/create", reply(200, templateJson("d", "Copy of Offer (2)")));
        _f->answerList(templateList({offer, templateJson("c", "Copy of Offer"), templateJson("d", "Copy of Offer (2)")}), true);
        backend.on("POST", "/api/accounting/document-templates/logo/upload", reply(200, Json::object()));
        TemplatesFixture::run(model->duplicateSelectedTemplate());
        const Json sent = _f->requestsTo("create").first().json()["document_template"];
        QCOMPARE(sent["name"], "Copy of Offer (2)");
        QCOMPARE(sent["title"], "Unsaved title");
        // The source is the default template, but its copy must not take that over.
        QCOMPARE(sent["is_default"], false);
        // The logo key belongs to the source. The copy gets its logo through an upload of its own,
        // checked at the end.
        QVERIFY(!sent.contains("id") && !sent.contains("email_body") && !sent.contains("logo_storage_key"));
        QCOMPARE(*model->selected()->id, QStringLiteral("d"));
        QCOMPARE(_f->requestsTo("logo/upload").first().json()["document_template_id"], "d");
    }

    void concurrentCompanyLogoCallsShareOneFetch()
    {
        auto model = loaded(templateList({templateJson("a", "A", {{"logo_storage_key", "k"}})}));
        // Loading the list may already have asked for the logo, so the test counts from here.
        const int before = _f->requestsTo("logo").size();
        // Holding the reply keeps the first fetch open while the second call comes in; an
        // immediate answer would test only the cache.
        ReplyHandle held = _f->backend().on("GET", "/api/accounting/document-templates/logo", replyRaw(200, kPng).held());
        std::optional<QByteArray> first;
        std::optional<QByteArray> second;
        auto one = caught(model->getOrFetchCompanyLogoBytes(TemplatesFixture::kCompanyId, QStringLiteral("a")));
        auto two = caught(model->getOrFetchCompanyLogoBytes(TemplatesFixture::kCompanyId, QStringLiteral("a")));
        // The request has to reach the backend before it can be released.
        QTRY_VERIFY(held.isWaiting());
        held.release();
        first = QCoro::waitFor(std::move(one)).value_or(QByteArray());
        second = QCoro::waitFor(std::move(two)).value_or(QByteArray());
        QCOMPARE(*first, kPng);
        QCOMPARE(*second, kPng);
        // This call comes after the fetch has ended and is served from the kept bytes: three
        // calls, one request.
        const auto later = QCoro::waitFor(model->getOrFetchCompanyLogoBytes(TemplatesFixture::kCompanyId, QStringLiteral("a")));
        QCOMPARE(later, kPng);
        QCOMPARE(_f->requestsTo("logo").size(), before + 1);
    }

    void logoSwitchPaths()
    {
        FakeBackend &backend = _f->backend();
        auto model = loaded(templateList({templateJson("a", "A")}));
        // No template in the list has a logo to borrow, so nothing is sent. The switch stays on,
        // and the message tells the user what to do.
        TemplatesFixture::run(model->setLogoEnabled(true));
        QVERIFY(model->logoEnabled());
        QCOMPARE(*model->error(), QStringLiteral("No company logo available. Upload a logo on any template first."));
        QVERIFY(_f->requestsTo("logo").isEmpty() && _f->requestsTo("logo/upload").isEmpty());

        // A saved template takes another's logo: fetched, uploaded, reloaded.
        _f = std::make_unique<TemplatesFixture>();
        FakeBackend &next = _f->backend();
        model = loaded(templateList({templateJson("a", "A"), templateJson("b", "B", {{"logo_storage_key", "k"}})}));
        // A reply of 200 without bytes counts as a failed fetch. The path ends there: no upload,
        // and the page is no longer busy.
        next.on("GET", "/api/accounting/document-templates/logo", replyRaw(200, QByteArray()));
        TemplatesFixture::run(model->setLogoEnabled(true));
        QCOMPARE(*model->error(), QStringLiteral("Exception: Failed to load company logo bytes"));
        QVERIFY(_f->requestsTo("logo/upload").isEmpty());
        QVERIFY(!model->busy());
        Q_UNUSED(backend)
    }

    void logoOffDeletesAStoredLogo()
    {
        // The stored key is needed here, since it tells the model that there is a logo on the
        // server to delete.
        auto model = loaded(templateList({templateJson("a", "A", {{"logo_storage_key", "k"}})}));
        _f->backend().on("DELETE", "/api/accounting/document-templates/logo/delete", reply(200, Json::object()));
        TemplatesFixture::run(model->setLogoEnabled(false));
        QCOMPARE(_f->requestsTo("logo/delete").size(), 1);
        QVERIFY(!model->error());
        QVERIFY(!model->busy());
    }

    void leaveGuard_data()
    {
        // In each row, answer is the index of the button in the order Cancel, Discard, Save, and a
        // saveStatus of 0 means that no save is scripted.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("answer"); // -1: closed without a choice
        QTest::addColumn<int>("saveStatus");
        QTest::addColumn<bool>("mayLeave");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("clean") << false << false << -1 << 0 << true << 0;
        // While a call runs, leaving is refused without a question, even though there are edits.
        QTest::newRow("busy") << true << true << -1 << 0 << false << 0;
        QTest::newRow("closed") << true << false << -1 << 0 << false << 1;
        QTest::newRow("cancel") << true << false << 0 << 0 << false << 1;
        QTest::newRow("discard") << true << false << 1 << 0 << true << 1;
        QTest::newRow("save ok") << true << false << 2 << 200 << true << 1;
        // A failed save keeps the user on the page, so the edits are not lost.
        QTest::newRow("save fails") << true << false << 2 << 500 << false << 1;
    }
    void leaveGuard()
    {
        QFETCH(bool, edit);
        QFETCH(bool, busy);
        QFETCH(int, answer);
        QFETCH(int, saveStatus);
        QFETCH(bool, mayLeave);
        QFETCH(int, dialogs);
        auto model = loaded(templateList({templateJson("a", "Offer")}));
        if (edit)
            model->setField(Field::title, QStringLiteral("Changed"));
        ReplyHandle held;
        std::optional<QCoro::Task<>> running;
        if (busy) {
            held = _f->backend().on("POST", "/api/accounting/document-templates/set-default", reply(200, Json::object()).held());
            // The task is kept in a variable and not waited for, because it cannot end before the
            // held reply is released.
            running = model->setDefault(*model->selected()); // holds the page busy
            QTRY_VERIFY(model->busy());
        }
        if (saveStatus)
            _f->backend().on("PUT", "/api/accounting/document-templates/update", reply(saveStatus, Json{{"error", "no"}}));
        _f->ui.chooseAnswers = {answer < 0 ? std::nullopt : std::optional(answer)};
        DocumentTemplatesController controller;
        // The check goes through the controller, which passes it on to the model once bound.
        model->bindController(&controller);
        QCOMPARE(controller.isDirty(), edit);
        QCOMPARE(QCoro::waitFor(controller.confirmExitIfDirty()), mayLeave);
        QCOMPARE(_f->ui.choiceQuestions.size(), dialogs);
        if (dialogs) {
            QCOMPARE(_f->ui.choiceQuestions.first(),
                     QStringLiteral("Unsaved changes|Save changes to \"Offer\" before leaving?|Cancel|Discard|Save"));
            QCOMPARE(_f->ui.choiceIcons, QList<AccountingUi::ChoiceIcon>{AccountingUi::ChoiceIcon::save});
        }
        if (saveStatus == 500)
            QCOMPARE(*model->error(), QStringLiteral("Exception: HTTP 500: {\"error\":\"no\"}"));
        if (busy)
            held.release();
        // After unbinding, the controller reports no edits, even in rows where the form still has
        // some.
        model->bindController(nullptr);
        QVERIFY(!controller.isDirty());
    }

    void newDropsEditsWithoutAsking()
    {
        auto model = loaded(templateList({templateJson("a", "A", {{"logo_storage_key", "k"}})}));
        model->setField(Field::title, QStringLiteral("Changed"));
        // Unlike leaving the page, starting a new template asks nothing; the changed title is
        // gone.
        model->newTemplate();
        QVERIFY(_f->ui.choiceQuestions.isEmpty());
        QVERIFY(model->selectedIsNew());
        QCOMPARE(model->field(Field::name), QStringLiteral("New template"));
        QCOMPARE(model->field(Field::title), QString());
        // The prefilled name belongs to the starting state and does not count as an edit.
        QVERIFY(!model->dirty());
        QVERIFY(!model->logoEnabled() && !model->logoBytes());
    }

    void anotherCompanyReloadsAndDropsTheOldReply()
    {
        ReplyHandle held = _f->backend().on("GET", "/api/accounting/document-templates/list",
                                            reply(200, templateList({templateJson("a", "Old company")})).held());
        auto model = _f->model();
        model->start();
        // The first request must have taken the held reply before the next list is scripted and
        // the company changes.
        QTRY_VERIFY(held.isWaiting());
        _f->answerList(templateList({templateJson("b", "New company")}), true);
        _f->engine.context->session().setSelectedCompany(_f->second);
        // Released after the switch, so the answer for the old company arrives when it is no
        // longer wanted.
        held.release();
        QTRY_VERIFY(model->selected() && !model->busy());
        // Waits until no call is under way; otherwise the checks could run before the late answer
        // had a chance to do harm.
        QTRY_COMPARE(_f->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(*model->selected()->id, QStringLiteral("b"));
        QCOMPARE(model->templates().size(), 1);
        QCOMPARE(_f->requestsTo("list").last().query(), QByteArray("company_id=c2&include_inactive=false"));
    }

    void editsReachThePreviewOnceAfterTheWait()
    {
        _f->answerList(templateList({templateJson("a", "A")}), true);
        auto model = _f->model();
        TemplatesFixture::run(model->reload());
        // Created after the load, so changes to the preview caused by loading are not counted.
        QSignalSpy revisions(model.get(), &DocumentTemplatesViewModel::previewRevisionChanged);
        // Each edit restarts the wait of 150 ms. The last one comes at 400 ms and the loop ends at
        // 500, so only 100 have passed and nothing is sent; 50 more complete the wait and give a
        // single change for five edits.
        for (int i = 0; i < 5; ++i) {
            model->setField(Field::title, QStringLiteral("T%1").arg(i));
            _f->clock->advanceMs(100);
        }
        // The edit mark does not wait for the preview; it is set at once.
        QVERIFY(model->dirty());
        QCOMPARE(revisions.size(), 0);
        _f->clock->advanceMs(50);
        QCOMPARE(revisions.size(), 1);
    }
};

} // namespace tst_document_templates_view_model

// Runs with an event loop but without a GUI application, which is enough for the coroutines and
// for tests of a model without a window.
QTEST_GUILESS_MAIN(tst_document_templates_view_model::TestDocumentTemplatesViewModel)
#include "tst_document_templates_view_model.moc"
