#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/plantrail/plantrail_service.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/devserver/devserver_process.h"
#include "tests/support/test_app_folder.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace palvero;

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

const PlantrailMap *named(const PlantrailMaps &maps, const QString &name)
{
    for (const PlantrailMap &map : maps) {
        if (map.text("name") == name)
            return &map;
    }
    return nullptr;
}

} // namespace

class TstPlantrailDevServer final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _token = _server->login(kOwner, kPassword);
        QVERIFY(!_token.isEmpty());

        _context = std::make_unique<EngineContext>(&_registrar);
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/").arg(_server->port()));
        _context->setBackendEndpoints(BackendEndpoints::sameForBoth(base, QUrl()));
        _context->setSessionToken(_token);
        const auto user = mervane_shared::User::fromJson(
            _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _token).body);
        QVERIFY(user);
        QList<mervane_shared::Company> companies;
        const DevReply list =
            _server->call("GET", QStringLiteral("company/list"), QByteArray(), _token);
        for (const Json &entry : list.body["companies"])
            companies.append(*mervane_shared::Company::fromJson(entry));
        _context->session().setUser(*user);
        _context->session().setCompanies(companies);
        for (const auto &company : companies) {
            if (company.companyName && company.companyName->startsWith(u"Hoffmann"))
                _context->session().setSelectedCompany(company);
        }
        QVERIFY(_context->session().selectedCompany());
        _service = std::make_unique<PlantrailService>(_context->api());
    }
    void cleanupTestCase()
    {
        _service.reset();
        _context.reset();
        _server->stop();
    }

    void boardChangesReachTheServer()
    {
        QString moved;
        QString archived;
        QString doneColumn;
        {
            PlantrailViewModel model(_context->session(), *_service, _context->log());
            openSeededBoard(model);
            if (QTest::currentTestFailed())
                return;
            doneColumn = named(model.columns(), QStringLiteral("Erledigt"))->trimmedId();
            QVERIFY(named(model.columns(), QStringLiteral("Erledigt"))->value("is_done") ==
                    Json(true));
            QCOMPARE(model.tasks().size(), 5);
            for (const PlantrailMap &task : model.tasks()) {
                if (task.text("column_id") != doneColumn && moved.isEmpty())
                    moved = task.trimmedId();
                else if (task.trimmedId() != moved && archived.isEmpty())
                    archived = task.trimmedId();
            }
            QVERIFY(!moved.isEmpty() && !archived.isEmpty());
            QVERIFY(QCoro::waitFor(model.moveTask(doneColumn, moved)));
            QVERIFY(QCoro::waitFor(model.archiveTask(archived)));
            QCOMPARE(model.tasks().size(), 4);
        }

        PlantrailViewModel fresh(_context->session(), *_service, _context->log());
        openSeededBoard(fresh);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fresh.tasks().size(), 4);
        bool found = false;
        for (const PlantrailMap &task : fresh.tasks()) {
            QVERIFY(task.trimmedId() != archived);
            if (task.trimmedId() == moved) {
                found = true;
                QCOMPARE(task.text("column_id"), doneColumn);
            }
        }
        QVERIFY(found);
        const QString company = *_context->session().selectedCompanyId();
        const QString project = *fresh.selectedProjectId();
        const auto events = QCoro::waitFor(_service->listTaskEvents(company, project, moved));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().text("to_column_id"), doneColumn);
        QCOMPARE(QCoro::waitFor(_service->listTaskDependencies(company, project)).size(), 1);

        // A null in an update clears the field; a key left out keeps it.
        const auto before = QCoro::waitFor(_service->getTaskDetails(company, project, moved));
        QVERIFY(before && !before->value("assigned_to").is_null());
        PlantrailTaskUpdate update{before->text("name"),
                                   QStringLiteral("Neu"),
                                   {},
                                   FieldUpdate<QString>::clear(),
                                   {},
                                   {},
                                   {},
                                   std::nullopt};
        const auto after = QCoro::waitFor(_service->updateTask(company, project, moved, update));
        QVERIFY(after);
        QVERIFY(after->value("assigned_to").is_null());
        QCOMPARE(after->value("priority"), before->value("priority"));
        QCOMPARE(after->text("description"), QStringLiteral("Neu"));
    }

    void otherCompaniesAreRefused()
    {
        QString foreign;
        const QString memberToken =
            _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        const DevReply list =
            _server->call("GET", QStringLiteral("company/list"), QByteArray(), memberToken);
        for (const Json &entry : list.body["companies"]) {
            const QString id = QString::fromStdString(entry["company_id"].get<std::string>());
            if (!_context->session().selectedCompanyId() ||
                id != *_context->session().selectedCompanyId())
                foreign = id;
        }
        QVERIFY(!foreign.isEmpty());
        const DevReply refused =
            _server->call("GET", QStringLiteral("plantrail/spaces/list?company_id=") + foreign,
                          QByteArray(), _token);
        QCOMPARE(refused.status, 403);
        QVERIFY(QCoro::waitFor(_service->listSpaces(foreign)).isEmpty());
    }

private:
    // Opens the seeded customer orders space and its kitchen project.
    void openSeededBoard(PlantrailViewModel &model)
    {
        QCoro::waitFor(model.refresh());
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        QVERIFY(named(model.spaces(), QStringLiteral("Werkstatt")));
        const PlantrailMap *orders = named(model.spaces(), QStringLiteral("Kundenaufträge"));
        QVERIFY(orders);
        QCoro::waitFor(model.setSelectedSpaceId(orders->trimmedId()));
        QVERIFY(named(model.projects(), QStringLiteral("Einbauschrank Meyer")));
        const PlantrailMap *kitchen = named(model.projects(), QStringLiteral("Küche Schulz"));
        QVERIFY(kitchen);
        QCOMPARE(kitchen->text("project_key"), QStringLiteral("KS"));
        QCoro::waitFor(model.setSelectedProjectId(kitchen->trimmedId()));
    }

    QTemporaryDir _data;
    palvero::test::TestAppFolder _folder;
    std::unique_ptr<DevServerProcess> _server;
    QString _token;
    engine::PluginRegistrar _registrar;
    std::unique_ptr<EngineContext> _context;
    std::unique_ptr<PlantrailService> _service;
};

QTEST_GUILESS_MAIN(TstPlantrailDevServer)
#include "tst_plantrail_devserver.moc"
