#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <chrono>
#include <functional>

namespace devserver {

/**
 * The guard of "auth/login": password checks on worker threads, and a lock on an e-mail address
 * after repeated failures.
 *
 * Every attempt costs one password check, against a dummy hash when the address has no account,
 * so neither the answer nor its time tells whether an account exists; unknown addresses are
 * locked alike.
 */
class SignIn final : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxFailures = 5;
    /// Both the span in which kMaxFailures lock an address and how long the lock holds.
    static constexpr std::chrono::milliseconds kDefaultLockPeriod{60'000};

    explicit SignIn(std::chrono::milliseconds lockPeriod = kDefaultLockPeriod, QObject *parent = nullptr);
    ~SignIn() override;

    enum class Outcome { Failed, Succeeded, Abandoned };
    /// Starts an attempt for the address; false while the address is locked. Only failures count towards the lock, so correct sign-ins may run side by side.
    bool begin(const QString &email);
    /// Ends an attempt that begin() allowed; a failure counts from when it is told.
    /// False when the address was locked while the check ran: the outcome must not be told, so
    /// that checks started side by side reveal no more than kMaxFailures wrong passwords.
    bool end(const QString &email, Outcome outcome);

    /// Checks the password against the stored hash, or the dummy hash when `hash` is empty, on a
    /// worker thread; `done` runs on this object's thread, unless it is destroyed first.
    void verify(const QByteArray &hash, const QString &password, std::function<void(bool matches)> done);

private:
    struct Attempts {
        QList<Clock::time_point> failures;
        int underWay = 0;
        Clock::time_point lockedUntil;
    };

    static QString keyOf(const QString &email);
    void forgetStale(Attempts &attempts, Clock::time_point now) const;
    void sweep(Clock::time_point now);

    const std::chrono::milliseconds _lockPeriod;
    const QByteArray _dummyHash;
    QHash<QString, Attempts> _attempts;
    qsizetype _sweepAt = 1024;
    QThreadPool _workers;
};

} // namespace devserver
