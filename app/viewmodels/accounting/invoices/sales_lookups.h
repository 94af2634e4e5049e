#pragma once

// Reading the replies of the sales editors' lookups (customers, units, currencies, templates).

#include "api/accounting/accounting_request.h"
#include "api/api_reply.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_unit.h"
#include "toolkit/change_notifier.h"
#include "toolkit/mounted.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <optional>

namespace palvero {

/// The reply's body as JSON; anything but an object reads as an empty object. Throws
/// `AccountingJsonError` for a body that is no JSON at all.
Json salesReplyObject(const ApiReply &reply);

/// The records of the reply's list under `key`; entries that are not objects are skipped, a
/// missing list reads as empty.
template <typename Record>
QList<Record> readSalesList(const ApiReply &reply, const char *key)
{
    const Json body = salesReplyObject(reply);
    QList<Record> records;
    const auto list = body.find(key);
    if (list == body.end() || !list->is_array())
        return records;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        if (std::optional<Record> record = Record::fromJson(element))
            records.append(std::move(*record));
    }
    return records;
}

/// A lookup the editor may do without: the records of `request`'s list under `key`, or none
/// when it failed in any way (no reply, another status than 200, a body that is no JSON).
template <typename Record>
QCoro::Task<std::optional<QList<Record>>> fetchOptionalList(QCoro::Task<std::optional<ApiReply>> request,
                                                            const char *key)
{
    try {
        const ApiReply reply = co_await expectStatus(std::move(request));
        co_return readSalesList<Record>(reply, key);
    } catch (...) { // a failed lookup is silent: the caller keeps what it held
        co_return std::nullopt;
    }
}

/// Loads the list under `key` with `flag` raised for the whole load (each change notified through
/// `owner`); `apply` takes the records while `owner` lives. The flag goes down whether the load
/// failed or not; the failure, if any, is answered for the caller to pass on.
struct FlaggedLoad {
    std::exception_ptr failure;
};
template <typename Record, typename Apply>
QCoro::Task<FlaggedLoad> loadFlaggedList(ChangeNotifier &owner, bool &flag, QCoro::Task<std::optional<ApiReply>> request,
                                         const char *key, Apply apply)
{
    flag = true;
    owner.notifyListeners();
    Mounted mounted(&owner);
    std::exception_ptr failure;
    try {
        const ApiReply reply = co_await expectStatus(std::move(request));
        QList<Record> loaded = readSalesList<Record>(reply, key);
        if (mounted) {
            apply(std::move(loaded));
            owner.notifyListeners();
        }
    } catch (...) { // answered below, after the flag is down
        failure = std::current_exception();
    }
    if (mounted) {
        flag = false;
        owner.notifyListeners();
    }
    co_return FlaggedLoad{failure};
}

/// The first record of every trimmed, non-empty code, in order of first appearance.
template <typename Record>
QList<Record> uniqueByCode(QList<Record> records)
{
    QList<Record> unique;
    QList<QString> seen;
    for (Record &record : records) {
        const QString code = record.code.trimmed();
        if (code.isEmpty() || seen.contains(code))
            continue;
        seen.append(code);
        unique.append(std::move(record));
    }
    return unique;
}

/// The code of the first default unit, else of the first unit, else "pc"; trimmed, none when blank.
std::optional<QString> defaultUnitCodeOf(const QList<mervane_shared::AccountingUnit> &units);

} // namespace palvero
