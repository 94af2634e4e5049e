#include "devserver/sign_in.h"

#include "devserver/store.h"

#include <sodium.h>

#include <algorithm>

namespace devserver {

namespace {

QByteArray dummyHash()
{
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    return hashPassword(QByteArray(reinterpret_cast<const char *>(random), sizeof random));
}

} // namespace

SignIn::SignIn(std::chrono::milliseconds lockPeriod, QObject *parent)
    : QObject(parent), _lockPeriod(lockPeriod), _dummyHash(dummyHash())
{
}

SignIn::~SignIn()
{
    // Finished checks post to this object; they must not find it half destroyed.
    _workers.waitForDone();
}

QString SignIn::keyOf(const QString &email)
{
    return email.trimmed().toLower();
}

void SignIn::forgetStale(Attempts &attempts, Clock::time_point now) const
{
    while (!attempts.failures.isEmpty() && attempts.failures.first() + _lockPeriod <= now)
        attempts.failures.removeFirst();
}

void SignIn::sweep(Clock::time_point now)
{
    for (auto it = _attempts.begin(); it != _attempts.end();) {
        forgetStale(*it, now);
        if (it->underWay == 0 && it->failures.isEmpty() && it->lockedUntil <= now)
            it = _attempts.erase(it);
        else
            ++it;
    }
    _sweepAt = std::max<qsizetype>(1024, 2 * _attempts.size());
}

bool SignIn::begin(const QString &email)
{
    const auto now = Clock::now();
    // Addresses tried once and never again would otherwise pile up.
    if (_attempts.size() >= _sweepAt)
        sweep(now);
    Attempts &attempts = _attempts[keyOf(email)];
    if (attempts.lockedUntil > now)
        return false;
    forgetStale(attempts, now);
    ++attempts.underWay;
    return true;
}

bool SignIn::end(const QString &email, Outcome outcome)
{
    const auto it = _attempts.find(keyOf(email));
    if (it == _attempts.end())
        return false;
    const auto now = Clock::now();
    --it->underWay;
    const bool lockedMeanwhile = it->lockedUntil > now;
    if (outcome == Outcome::Succeeded && !lockedMeanwhile)
        it->failures.clear();
    if (outcome == Outcome::Failed && !lockedMeanwhile) {
        // Counted from when it is told: on a busy machine a check can outlast the lock period,
        // and a failure counted from its start would then be forgotten before it is counted.
        it->failures.append(now);
        forgetStale(*it, now);
        if (it->failures.size() >= kMaxFailures) {
            it->failures.clear();
            it->lockedUntil = now + _lockPeriod;
        }
    }
    if (it->underWay == 0 && it->failures.isEmpty() && it->lockedUntil <= now)
        _attempts.erase(it);
    return !lockedMeanwhile;
}

void SignIn::verify(const QByteArray &hash, const QString &password, std::function<void(bool)> done)
{
    _workers.start([this, hash = hash.isEmpty() ? _dummyHash : hash, utf8 = password.toUtf8(), done = std::move(done)] {
        const bool matches =
            crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
        QMetaObject::invokeMethod(this, [matches, done] { done(matches); }, Qt::QueuedConnection);
    });
}

} // namespace devserver
