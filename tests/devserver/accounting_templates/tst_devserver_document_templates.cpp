/*
 * Starts one dev server on a temporary data directory and checks its document template calls:
 * list, create, update, set default, set active, delete and the logo routes. initTestCase logs in
 * two users and finds a company for each; the later tests pass these values with their requests.
 * Most checks change something through one call and then read it back through named(), which
 * fetches the list anew. The server and its data are shared by all tests, and Qt Test runs them in
 * the order they are declared, so a change one test leaves behind is seen by the next.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_document_templates {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// A missing key and a value that is not a string both give an empty string, so callers can test
// ids and storage keys with isEmpty() alone.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

class TestDevServerDocumentTemplates final : public QObject {
    Q_OBJECT
private:
    // Declared before _server and therefore destroyed after it: the directory must outlive the
    // server that works in it. cleanupTestCase keeps the same order by resetting the server first.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    // _owner and _member hold what login() returned and go out as the last argument of call().
    // _workshop is the owner's company, _assembly one of the member's companies that differs from
    // it.
    QString _owner, _member, _workshop, _assembly;

    // Inactive templates are included by default, so a template stays findable through named()
    // after it has been deactivated.
    Json list(bool inactive = true)
    {
        const DevReply reply = _server->call("GET",
                                             QStringLiteral("accounting/document-templates/list?company_id=%1&include_inactive=%2")
                                                 .arg(_workshop, inactive ? QStringLiteral("true") : QStringLiteral("false")),
                                             QByteArray(), _owner);
        return reply.body["document_templates"];
    }
    // Returns a copy of the first entry with this name, or a null Json when there is none; the
    // delete check relies on that null.
    Json named(const char *name)
    {
        for (const Json &entry : list()) {
            if (text(entry, "name") == QLatin1String(name))
                return entry;
        }
        return Json();
    }
    // Starts with the question mark, so it can only be appended to a path that has no query yet.
    // Both values go into one arg() call, so a percent sign in the first is not taken for the
    // second placeholder.
    QString ids(const QString &company, const QString &id) const
    {
        return QStringLiteral("?company_id=%1&document_template_id=%2").arg(company, id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _workshop = text(_server->call("GET", QStringLiteral("company/list"), QByteArray(), _owner).body["companies"][0],
                         "company_id");
        // Kept in a named variable because the loop below walks a part of its body; a temporary
        // reply could be gone before the first pass.
        const DevReply theirs = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _member);
        // The member may also belong to the workshop, so that company is skipped. With several
        // others the last one wins.
        for (const Json &company : theirs.body["companies"]) {
            if (text(company, "company_id") != _workshop)
                _assembly = text(company, "company_id");
        }
        // When a check fails here, Qt Test skips the test functions, so they can take these values
        // as filled.
        QVERIFY(!_owner.isEmpty() && !_workshop.isEmpty() && !_assembly.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seedHoldsTheFourTemplatesAndALogo()
    {
        QStringList names;
        for (const Json &entry : list())
            names << text(entry, "name");
        // Each name must occur exactly once, which catches a missing and a doubled seed entry
        // alike. Further templates would not fail this loop.
        for (const char *name : {"Standard Rechnung", "Standard Invoice", "Angebot", "Rechnung alt"})
            QCOMPARE(names.count(QLatin1String(name)), 1);
        // Exactly one of the seeded templates is inactive: with N in the full list, the active
        // list holds N - 1.
        QCOMPARE(list(false).size(), list().size() - 1);
        const Json standard = named("Standard Rechnung");
        QVERIFY(!text(standard, "logo_storage_key").isEmpty());
        const DevReply logo = _server->call(
            "GET", QStringLiteral("accounting/document-templates/logo") + ids(_workshop, text(standard, "id")), QByteArray(), _owner);
        QCOMPARE(logo.status, 200);
    }

    // Follows a single template named "Neu" from creation to deletion. The steps build on each
    // other and must stay in this order.
    void createUpdateDefaultAndDelete()
    {
        const DevReply created = _server->call("POST", QStringLiteral("accounting/document-templates/create"),
                                               Json{{"company_id", _workshop.toStdString()},
                                                    {"document_template",
                                                     {{"name", "Neu"}, {"doc_type", "invoice"}, {"language", "de-DE"}}}},
                                               _owner);
        QCOMPARE(created.status, 200);
        const QString id = text(created.body, "id");
        QVERIFY(!id.isEmpty());
        QCOMPARE(text(created.body, "name"), QStringLiteral("Neu"));

        // The name is sent along unchanged, so the lookup by "Neu" still finds the template
        // afterwards.
        QCOMPARE(_server->call("PUT", QStringLiteral("accounting/document-templates/update"),
                               Json{{"company_id", _workshop.toStdString()}, {"document_template_id", id.toStdString()},
                                    {"document_template", {{"name", "Neu"}, {"title", "Rechnung"}}}},
                               _owner).status,
                 200);
        QCOMPARE(text(named("Neu"), "title"), QStringLiteral("Rechnung"));

        QCOMPARE(_server->call("POST", QStringLiteral("accounting/document-templates/set-default"),
                               Json{{"company_id", _workshop.toStdString()}, {"document_template_id", id.toStdString()}},
                               _owner).status,
                 200);
        QCOMPARE(named("Neu")["is_default"], true);
        QCOMPARE(named("Standard Rechnung")["is_default"], false); // same type and language
        QCOMPARE(named("Standard Invoice")["is_default"], true);   // another language

        QCOMPARE(_server->call("POST", QStringLiteral("accounting/document-templates/set-active"),
                               Json{{"company_id", _workshop.toStdString()}, {"document_template_id", id.toStdString()},
                                    {"active", false}},
                               _owner).status,
                 200);
        QCOMPARE(named("Neu")["active"], false);

        // Another company's template is unknown there.
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/document-templates/delete") + ids(_assembly, id),
                               Json::object(), _member).status,
                 404);
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/document-templates/delete") + ids(_workshop, id),
                               Json::object(), _owner).status,
                 200);
        // The list also covers inactive templates, so null here means that the entry is gone and
        // not just deactivated.
        QVERIFY(named("Neu").is_null());
    }

    void logoUploadTakesOnlyImages()
    {
        const QString id = text(named("Angebot"), "id");
        // Returns only the status. The file name is "a.png" for both uploads, so the different
        // answers, 400 and 200, must come from the bytes.
        const auto upload = [&](const QByteArray &bytes) {
            return _server->call("POST", QStringLiteral("accounting/document-templates/logo/upload"),
                                 Json{{"company_id", _workshop.toStdString()}, {"document_template_id", id.toStdString()},
                                      {"data_base64", bytes.toBase64().toStdString()}, {"filename", "a.png"}},
                                 _owner).status;
        };
        QCOMPARE(upload("not an image"), 400);
        QCOMPARE(upload(kPng), 200);
        QVERIFY(!text(named("Angebot"), "logo_storage_key").isEmpty());
        QCOMPARE(_server->call("GET", QStringLiteral("accounting/document-templates/logo") + ids(_workshop, id),
                               QByteArray(), _owner).status,
                 200);
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/document-templates/logo/delete") + ids(_workshop, id),
                               Json::object(), _owner).status,
                 200);
        // Holds whether the server drops the key, sets it to null or stores an empty string, as
        // text() maps all three to empty.
        QVERIFY(text(named("Angebot"), "logo_storage_key").isEmpty());
        QCOMPARE(_server->call("GET", QStringLiteral("accounting/document-templates/logo") + ids(_workshop, id),
                               QByteArray(), _owner).status,
                 404);
    }
};

} // namespace tst_devserver_document_templates

// These tests need an event loop but no GUI, so a QCoreApplication is enough. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_devserver_document_templates::TestDevServerDocumentTemplates)
#include "tst_devserver_document_templates.moc"
