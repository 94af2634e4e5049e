/*
 * Hands SQL from awaiting coroutines to a worker thread and brings results or errors back. Each
 * job goes as a queued call to _context, a QObject that lives on _thread, so that thread's event
 * loop runs the jobs one by one in posting order. execute(), select() and close() use post(),
 * which ties a job to a future; the folder and the migration are posted without one. _closing is
 * read and written only on the caller's side, never inside a job.
 */
#include "database/database_connection.h"

#include "database/database_error.h"
#include "database/database_worker.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThread>

namespace palvero {

DatabaseConnection::DatabaseConnection(DatabaseFolderResolver resolveFolder, QString fileName)
    : _fileName(std::move(fileName)), _worker(std::make_unique<DatabaseWorker>(_fileName)),
      _thread(std::make_unique<QThread>()), _context(std::make_unique<QObject>())
{
    _thread->setObjectName(QStringLiteral("database ") + _fileName);
    _context->moveToThread(_thread.get());
    _thread->start();
    DatabaseWorker *worker = _worker.get();
    QMetaObject::invokeMethod(
        _context.get(), [worker, resolve = std::move(resolveFolder)] { worker->resolveFolder(resolve); },
        Qt::QueuedConnection);
}

// _context may be deleted from this thread only once its own thread has stopped. The worker goes
// after that, as a member, so its destructor cannot overlap a job.
DatabaseConnection::~DatabaseConnection()
{
    if (_thread->isRunning()) {
        // Quitting from a job of its own lets every job queued before it run first.
        QMetaObject::invokeMethod(
            _context.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
        _thread->wait();
    }
    _context.reset();
}

// The return type is deduced, so this body has to stand above the first call of post().
template <typename T, typename Work>
auto DatabaseConnection::post(Work work)
{
    // QPromise can only be moved; the shared pointer lets the job be copied and keeps the promise
    // alive until it has run.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    DatabaseWorker *worker = _worker.get();
    QMetaObject::invokeMethod(
        _context.get(),
        [worker, promise, work = std::move(work)] {
            try {
                if constexpr (std::is_void_v<T>)
                    work(*worker);
                else
                    promise->addResult(work(*worker));
            } catch (...) { // not handled here: the awaiting caller gets it from the future
                promise->setException(std::current_exception());
            }
            // Reached after success and after an exception alike, because the awaiting caller
            // resumes only when the future finishes.
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

void DatabaseConnection::setMigration(MigrationStrategy migration)
{
    DatabaseWorker *worker = _worker.get();
    QMetaObject::invokeMethod(
        _context.get(), [worker, migration = std::move(migration)] { worker->setMigration(migration); },
        Qt::QueuedConnection);
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments.
QCoro::Task<void> DatabaseConnection::execute(QString sql, QVariantList args)
{
    if (_closing)
        throw DatabaseError(QStringLiteral("The database is closed"));
    // The future is held in a named local: GCC 12 mishandles temporaries inside co_await.
    QFuture<void> done = post<void>([sql = std::move(sql), args = std::move(args)](DatabaseWorker &worker) {
        worker.run(sql, args);
    });
    co_await done;
}

QCoro::Task<SqlRows> DatabaseConnection::select(QString sql, QVariantList args)
{
    if (_closing)
        throw DatabaseError(QStringLiteral("The database is closed"));
    QFuture<SqlRows> rows = post<SqlRows>([sql = std::move(sql), args = std::move(args)](DatabaseWorker &worker) {
        return worker.query(sql, args);
    });
    co_return co_await rows;
}

QCoro::Task<void> DatabaseConnection::close()
{
    // A stopped thread runs no more jobs, so a close posted to it would never finish.
    if (_closing && !_thread->isRunning())
        co_return;
    // Set before the job is posted, so no statement can be queued behind the close.
    _closing = true;
    try {
        QFuture<void> closed = post<void>([](DatabaseWorker &worker) { worker.close(); });
        co_await closed;
    } catch (...) { // rethrown: only takes statements again first
        _closing = false;
        throw;
    }
    // Connected before the quit is posted, so the end of the thread cannot be missed.
    auto stopped = std::make_shared<QPromise<void>>();
    stopped->start();
    QFuture<void> finished = stopped->future();
    // Direct, so the promise is finished on the ending thread itself and needs no event loop to
    // deliver the signal.
    QObject::connect(_thread.get(), &QThread::finished, _thread.get(), [stopped] { stopped->finish(); },
                     Qt::DirectConnection);
    QMetaObject::invokeMethod(
        _context.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    co_await finished;
}

} // namespace palvero
