#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace mervane_shared {

/// An instant with microsecond precision that remembers whether it was read as local time
/// (no zone in its text) or as UTC (a "Z" or a numeric offset, already applied).
/// QDateTime alone keeps only milliseconds, so the remaining microseconds ride along.
class Timestamp final {
public:
    Timestamp() = default;
    /// `dateTime` is taken as it is (local or UTC); `extraMicros` (0..999) are added to it.
    explicit Timestamp(const QDateTime &dateTime, int extraMicros = 0);

    static Timestamp fromLocal(const QDate &date, const QTime &time = QTime(0, 0), int extraMicros = 0);
    static Timestamp fromUtc(const QDate &date, const QTime &time = QTime(0, 0), int extraMicros = 0);
    static Timestamp currentLocal();
    static Timestamp currentUtc();

    bool isValid() const { return _dateTime.isValid(); }
    bool isUtc() const;

    /// The value as QDateTime (millisecond precision), local or UTC as read.
    const QDateTime &dateTime() const { return _dateTime; }
    /// Microseconds beyond the milliseconds of `dateTime()` (0..999).
    int extraMicros() const { return _extraMicros; }
    /// Microsecond of the second (0..999999).
    int microsecond() const;
    qint64 toMicrosSinceEpoch() const;

    Timestamp toLocal() const;
    Timestamp toUtc() const;

    /// Year, month and day as they stand in this value, with no zone conversion.
    QDate date() const { return _dateTime.date(); }

    friend bool operator==(const Timestamp &a, const Timestamp &b)
    {
        return a.isUtc() == b.isUtc() && a.toMicrosSinceEpoch() == b.toMicrosSinceEpoch();
    }
    friend bool operator<(const Timestamp &a, const Timestamp &b)
    {
        return a.toMicrosSinceEpoch() < b.toMicrosSinceEpoch();
    }

private:
    QDateTime _dateTime;
    int _extraMicros = 0;
};

} // namespace mervane_shared
