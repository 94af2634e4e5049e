// The client's queue and punch clock against the development backend, through a relay that can
// lose the backend's answers: what reached the backend is made once, also across a restart.
#include "api/api.h"
#include "api/backend_endpoints.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "tests/devserver/devserver_process.h"
#include "tests/services/timetracking/timetracking_test_engine.h"
#include "tests/support/test_app_folder.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <utility>

namespace tst_timetracking_lost_answers {

namespace {

using namespace palvero;

QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// Passes requests from the client to the backend and answers back, unless it loses them: the
/// backend's answer is then swallowed and the client left waiting until `cutClients()` ends the
/// exchange midway.
class Relay final : public QObject {
public:
    // Listening without a port lets the system choose a free one, which port() reports afterwards.
    // Test runs side by side therefore do not collide.
    explicit Relay(quint16 backendPort) : _backendPort(backendPort)
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, &Relay::accept);
    }

    quint16 port() const { return _server.serverPort(); }
    // The count starts again at either switch, so a wait for lostAnswers() above zero cannot be
    // satisfied by a loss from an earlier case. The flag is read when an answer arrives, so it
    // also takes effect on connections already open.
    void setLosingAnswers(bool losing)
    {
        _losing = losing;
        _lost = 0;
    }
    /// Answers swallowed since losing began (reads of the backend's side).
    int lostAnswers() const { return _lost; }
    void cutClients()
    {
        // A bare close would have the client send the request again on its own; a head whose
        // body never comes makes it report the loss.
        for (const QPointer<QTcpSocket> &client : std::as_const(_clients)) {
            // A socket is deleted after it disconnects but its pointer stays in the list; QPointer
            // turns null then, and such entries are skipped.
            if (!client)
                continue;
            // The head promises 1000 bytes and a single one follows. disconnectFromHost() sends
            // what is still waiting before it closes, so the client sees an answer that breaks
            // off.
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
            client->disconnectFromHost();
        }
    }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, hence the loop.
        while (QTcpSocket *client = _server.nextPendingConnection()) {
            _clients.append(client);
            // Owned by the client's socket, so the pair goes away together and neither half is
            // left forwarding to a deleted one.
            auto *backend = new QTcpSocket(client);
            // The client may send its request before the connection to the backend stands. Those
            // bytes are gathered here and written once it does; the buffer is shared because both
            // handlers outlive this function.
            auto early = std::make_shared<QByteArray>();
            connect(backend, &QTcpSocket::connected, backend, [backend, early] { backend->write(*early); });
            connect(client, &QTcpSocket::readyRead, backend, [client, backend, early] {
                if (backend->state() == QAbstractSocket::ConnectedState)
                    backend->write(client->readAll());
                else
                    early->append(client->readAll());
            });
            connect(backend, &QTcpSocket::readyRead, client, [this, client, backend] {
                // The answer is read even when it is to be lost. By then the backend has dealt
                // with the request, and that is the situation the cases are after: done there,
                // unknown here.
                const QByteArray answer = backend->readAll();
                if (_losing)
                    ++_lost;
                else
                    client->write(answer);
            });
            connect(backend, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // Comes last, when the handlers are in place, so that no signal of the new connection
            // is missed.
            backend->connectToHost(QHostAddress::LocalHost, _backendPort);
        }
    }

    QTcpServer _server;
    quint16 _backendPort;
    bool _losing = false;
    int _lost = 0;
    QList<QPointer<QTcpSocket>> _clients;
};

/// One run of the program: its engine, signed in, and its local store, on the user's folder.
struct Program {
    // The members are built in the order they are declared and destroyed in reverse. The sync
    // service and the punch clock hold on to the context and the provider, so they have to stay
    // below them.
    Program(quint16 relayPort, const QString &token, const QString &dataFolder, const QString &userId)
        : context(&registrar),
          provider([dataFolder] { return dataFolder; }, [] { return QDateTime::currentDateTimeUtc(); })
    {
        // HTTP goes to the relay whichever backend the settings choose. The websocket address
        // leads elsewhere, so no socket traffic mixes with the answers the relay counts.
        context.setBackendEndpoints(BackendEndpoints::sameForBoth(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(relayPort)), QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
        context.settings().isProdNotifier.setValue(false);
        context.setSessionToken(token);
        // Waits until the user's store is open, so a case can use the services as soon as the
        // program exists.
        QCoro::waitFor(provider.switchToUser(userId));
    }
    // Closes the store before the provider goes, so the next Program on the same folder finds it
    // released. In the case that plays a kill the store has already been closed by then, and this
    // is a second close.
    ~Program() { QCoro::waitFor(provider.current()->close()); }

    test::TestAppFolder folder;
    engine::PluginRegistrar registrar;
    EngineContext context;
    DatabaseProvider provider;
    TimetrackingSyncService sync{provider, context.api(), context.log()};
    TimetrackingPunchViewModel punch{context.api()};
};

} // namespace

// The cases share one backend and one local folder. They keep apart by time: one books a year
// ahead, one two years ahead, and the punch clock works around the present.
class TestTimetrackingLostAnswers final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Three folders with separate purposes: the backend's data, the client's store, which has
        // to survive a restart of the client, and the flag that stands for a full disk.
        QVERIFY(_data.isValid() && _local.isValid());
        QVERIFY(_flags.isValid());
        // The backend gets the path of a file that does not exist yet. Its writes fail for as long
        // as the file is there, so a case can switch the fault on and off without restarting the
        // process.
        _server = std::make_unique<DevServerProcess>(
            _data.path(), QStringList{QStringLiteral("--fail-writes-while"), diskFullFlag()});
        QVERIFY2(_server->start(), _server->output().constData());
        _token = _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
        QVERIFY(!_token.isEmpty());
        _userId = text(get(QStringLiteral("auth/me")).body, "id");
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        // Only now, since the backend's port is known once it has started.
        _relay = std::make_unique<Relay>(_server->port());
    }
    void cleanup()
    {
        // Runs after each case and each data row. A failed check leaves its function at once, so
        // the relay may still be losing answers here.
        _relay->setLosingAnswers(false);
        // Nobody left clocked in for the next case, whatever this one left behind.
        const Json out = {{"user_id", _userId.toStdString()}, {"company_id", _companyId.toStdString()}};
        // The status is not looked at: usually nobody is clocked in any more and the backend
        // answers with a conflict. It goes straight to the backend, not through the relay.
        _server->call("POST", QStringLiteral("timetracking/clockout"), out, _token);
    }

    // Killed while the create's answer was on its way: the next start sends it again, and the
    // backend holds the booking once, under the id the row is confirmed with.
    void aCreateWhoseAnswerWasLostIsStoredOnce()
    {
        const QDate day = QDate::currentDate().addYears(1);
        const QDateTime start(day, QTime(8, 0), Qt::UTC);
        QString localId;
        {
            // The first run ends with this block. Only the local id and the files in the folder
            // are carried into the second.
            Program program(_relay->port(), _token, _local.path(), _userId);
            localId = QCoro::waitFor(program.sync.createEntry(_userId, _companyId, std::nullopt, std::nullopt,
                                                              QStringLiteral("Aufmaß"), true,
                                                              mervane_shared::Timestamp::fromUtc(day, QTime(8, 0)),
                                                              mervane_shared::Timestamp::fromUtc(day, QTime(9, 0)), false));
            // Switched on after the entry is in the local store, so the create's answer is the one
            // that gets lost.
            _relay->setLosingAnswers(true);
            // The task starts running at once and is kept, not awaited: the request goes out while
            // the next line turns the event loop, and the result is collected after the cut.
            QCoro::Task<> send = program.sync.syncLocalId(localId);
            QVERIFY(QTest::qWaitFor([&] { return _relay->lostAnswers() > 0; }, 10'000));
            // Killed: nothing more reaches the disk, and the answer never arrives.
            QCoro::waitFor(program.provider.current()->close());
            // The order matters: the store is closed first, so the failure this brings about can
            // no longer be noted on the row. What the next start finds is the row as a killed
            // program would leave it.
            _relay->cutClients();
            QVERIFY(!test::failureOf(std::move(send)).isEmpty());
        }
        // Asked of the backend directly. The one entry shows that the request had been carried
        // out, although the client was told of a failure.
        const QStringList made = entriesOn(start);
        QCOMPARE(made.size(), 1);

        _relay->setLosingAnswers(false);
        // Opens the same local folder, so the row left unsent is there again.
        Program restarted(_relay->port(), _token, _local.path(), _userId);
        QCOMPARE(test::failureOf(restarted.sync.syncAll(_companyId, _userId)), QString());
        const auto row = QCoro::waitFor(restarted.sync.getCacheRow(localId));
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
        // The id is the one made in the first run. Had the repeat created a second booking, the
        // row would carry another id and the list below would be longer.
        QCOMPARE(row->value(QStringLiteral("id_server")).toString(), made.first());
        QCOMPARE(entriesOn(start), made);
    }

    // The clock-in's answer lost: sent again its key gets the running entry back; after a restart
    // the screen's refresh shows that entry, and a further clock-in starts no other.
    void aClockInWhoseAnswerWasLostStartsOneEntry_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("clocked in again") << false;
        QTest::newRow("after a restart") << true;
    }
    void aClockInWhoseAnswerWasLostStartsOneEntry()
    {
        QFETCH(bool, restart);
        const QDateTime now = QDateTime::currentDateTime();
        // Both data rows run within minutes of each other, so the entry of the first lies in the
        // window of the second. What is there already is noted and taken off again at the end.
        const QStringList before = entriesBetween(now.addSecs(-600), now.addSecs(600));
        auto program = std::make_unique<Program>(_relay->port(), _token, _local.path(), _userId);
        // Holds the pointer by reference, so after a restart it clocks in with the new program,
        // not the old one.
        const auto clockIn = [&] {
            return test::failureOf(program->punch.clockIn(true, _companyId, QStringLiteral("Montage"), std::nullopt,
                                                          std::nullopt, _userId));
        };
        _relay->setLosingAnswers(true);
        QCoro::Task<Json> lost = program->punch.clockIn(true, _companyId, QStringLiteral("Montage"), std::nullopt,
                                                        std::nullopt, _userId);
        QVERIFY(QTest::qWaitFor([&] { return _relay->lostAnswers() > 0; }, 10'000));
        _relay->cutClients();
        QVERIFY(!test::failureOf(std::move(lost)).isEmpty());
        _relay->setLosingAnswers(false);
        // Read past the relay: the backend has the entry running while the client holds a failure.
        const QString running = text(get(runningPath()).body["entry"], "id");
        QVERIFY(!running.isEmpty());

        if (restart) {
            // The old program has to be gone before the new one opens the same folder. Assigning
            // alone would build the new one first, with the old store still open.
            program.reset();
            program = std::make_unique<Program>(_relay->port(), _token, _local.path(), _userId);
            // A fresh program knows nothing of the entry until it asks. The refresh fetches it,
            // and a further clock-in is then refused as one is already running.
            QCOMPARE(test::failureOf(program->punch.refreshRunning(_companyId, _userId)), QString());
            QCOMPARE(text(*program->punch.runningEntry(), "id"), running);
            QCOMPARE(clockIn(), QStringLiteral("Exception: A time entry is already running"));
        } else {
            // In the same program the second attempt must succeed, not meet a conflict. The checks
            // below make sure it got hold of the entry already running.
            QCOMPARE(clockIn(), QString());
        }
        QCOMPARE(text(*program->punch.runningEntry(), "id"), running);
        QCOMPARE(text(get(runningPath()).body["entry"], "id"), running);

        const Json out = {{"user_id", _userId.toStdString()}, {"company_id", _companyId.toStdString()}};
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/clockout"), out, _token).status, 200);
        // Once clocked out, the one entry is a booking among the others.
        QStringList made = entriesBetween(now.addSecs(-600), now.addSecs(600));
        for (const QString &id : before)
            made.removeOne(id);
        QCOMPARE(made, QStringList{running});
    }

    // The backend's disk is full for a while: each change it gets fails with 507 and leaves
    // nothing behind; the rows wait through every attempt and, once the disk is freed, each
    // reaches the backend once.
    void changesMadeWhileTheBackendsDiskIsFullArriveOnceItIsFreed()
    {
        // Another year than the create case uses, so the lists of that day can be compared
        // exactly.
        const QDate day = QDate::currentDate().addYears(2);
        const auto at = [&day](int hour) { return mervane_shared::Timestamp::fromUtc(day, QTime(hour, 0)); };
        Program program(_relay->port(), _token, _local.path(), _userId);
        TimetrackingSyncService &sync = program.sync;
        const auto create = [&](const QString &description, int hour) {
            return QCoro::waitFor(sync.createEntry(_userId, _companyId, std::nullopt, std::nullopt, description, true,
                                                   at(hour), at(hour + 1), false));
        };
        const auto row = [&](const QString &localId) { return QCoro::waitFor(sync.getCacheRow(localId)); };
        // The hours 6, 8 and 10 do not overlap and give the order in which the descriptions are
        // expected below.
        const QString kept = create(QStringLiteral("Bestand"), 6);
        const QString gone = create(QStringLiteral("Entwurf"), 8);
        // Both rows must be known to the backend first: the update and the delete further down
        // need the ids it gives out.
        QCOMPARE(test::failureOf(sync.syncAll(_companyId, _userId)), QString());
        const QString keptId = row(kept)->value(QStringLiteral("id_server")).toString();
        const QString goneId = row(gone)->value(QStringLiteral("id_server")).toString();
        QVERIFY(!keptId.isEmpty() && !goneId.isEmpty());
        const QStringList before = descriptionsOn(day);
        QCOMPARE(before, (QStringList{"Bestand", "Entwurf"}));

        QFile flag(diskFullFlag());
        // Opening for writing creates the file, and an empty one is enough, as its being there is
        // the signal.
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.close();
        // One change of each kind is now waiting: a create, an update and a delete.
        const QString fresh = create(QStringLiteral("Aufmaß"), 10);
        QCoro::waitFor(sync.updateEntry(kept, keptId, _userId, _companyId, std::nullopt, std::nullopt,
                                        QStringLiteral("Bestand geändert"), false, at(6), at(7)));
        QCoro::waitFor(sync.deleteEntry(gone, goneId, _userId, _companyId, false));
        // The second round shows that a failed attempt does not use a row up: it stays "local" and
        // is tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The run as a whole reports no failure although every change was refused. The reason
            // is found on the row, in its "error" column.
            QCOMPARE(test::failureOf(sync.syncAll(_companyId, _userId)), QString());
            for (const QString &id : {fresh, kept, gone}) {
                const auto waiting = row(id);
                // The deleted entry keeps its row too, since the delete has not reached the
                // backend yet.
                QVERIFY(waiting);
                QCOMPARE(waiting->value(QStringLiteral("status")).toString(), QStringLiteral("local"));
                QVERIFY2(waiting->value(QStringLiteral("error")).toString().startsWith(u"HTTP 507: "),
                         qPrintable(waiting->value(QStringLiteral("error")).toString()));
            }
            QCOMPARE(descriptionsOn(day), before);
        }

        QVERIFY(QFile::remove(diskFullFlag()));
        QCOMPARE(test::failureOf(sync.syncAll(_companyId, _userId)), QString());
        QCOMPARE(row(fresh)->value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
        QCOMPARE(row(kept)->value(QStringLiteral("status")).toString(), QStringLiteral("confirmed"));
        // Only now that the backend has carried out the delete is the local row dropped.
        QVERIFY(!row(gone));
        QCOMPARE(descriptionsOn(day), (QStringList{"Bestand geändert", "Aufmaß"}));
        // Sent once more under its key, the create is answered with its entry and made no second time.
        const DevReply again = _server->call(
            "POST", QStringLiteral("timetracking/create"),
            Json{{"user_id", _userId.toStdString()}, {"company_id", _companyId.toStdString()}, {"description", "Aufmaß"},
                 {"billable", true}, {"start", row(fresh)->value(QStringLiteral("start")).toString().toStdString()},
                 {"end", row(fresh)->value(QStringLiteral("end")).toString().toStdString()}},
            _token, {{"Idempotency-Key", fresh.toUtf8()}});
        QCOMPARE(again.status, 200);
        // The local id is the key the create was first sent with, so the backend recognises it and
        // answers with the id the row already holds.
        QCOMPARE(jsonText(again.body, "id"), row(fresh)->value(QStringLiteral("id_server")).toString());
        QCOMPARE(descriptionsOn(day), (QStringList{"Bestand geändert", "Aufmaß"}));
    }

private:
    // Goes to the backend directly, so the checks also work while the relay swallows answers.
    DevReply get(const QString &path) { return _server->call("GET", path, QByteArray(), _token); }

    // Used both for the backend's start option and for making and removing the file, so the two
    // cannot drift apart.
    QString diskFullFlag() const { return _flags.filePath(QStringLiteral("disk-full")); }

    QStringList descriptionsOn(const QDate &day)
    {
        // The day is cut at UTC midnight, because the entries read with it are also given in UTC
        // hours.
        const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
        const DevReply list = get(QStringLiteral("timetracking/list?user_id=%1&company_id=%2&from=%3&to=%4")
                                      .arg(_userId, _companyId, midnight.toString(Qt::ISODateWithMs),
                                           midnight.addDays(1).toString(Qt::ISODateWithMs)));
        QStringList descriptions;
        for (const Json &entry : list.body["entries"])
            descriptions << text(entry, "description");
        return descriptions;
    }

    QString runningPath() const
    {
        return QStringLiteral("timetracking/running?user_id=%1&company_id=%2").arg(_userId, _companyId);
    }

    QStringList entriesBetween(const QDateTime &from, const QDateTime &to)
    {
        const DevReply list = get(QStringLiteral("timetracking/list?user_id=%1&company_id=%2&from=%3&to=%4")
                                      .arg(_userId, _companyId, from.toUTC().toString(Qt::ISODateWithMs),
                                           to.toUTC().toString(Qt::ISODateWithMs)));
        QStringList ids;
        for (const Json &entry : list.body["entries"])
            ids << text(entry, "id");
        return ids;
    }

    // The window is the local day with the date of the given time, passed on as UTC by
    // entriesBetween().
    QStringList entriesOn(const QDateTime &day)
    {
        const QDateTime midnight(day.date(), QTime(0, 0));
        return entriesBetween(midnight, midnight.addDays(1));
    }

    // Declared above the process and the relay, so the folders are removed only after both are
    // gone.
    QTemporaryDir _data;
    QTemporaryDir _local;
    QTemporaryDir _flags;
    std::unique_ptr<DevServerProcess> _server;
    std::unique_ptr<Relay> _relay;
    QString _token;
    QString _userId;
    QString _companyId;
};

} // namespace tst_timetracking_lost_answers

QTEST_GUILESS_MAIN(tst_timetracking_lost_answers::TestTimetrackingLostAnswers)
#include "tst_timetracking_lost_answers.moc"
