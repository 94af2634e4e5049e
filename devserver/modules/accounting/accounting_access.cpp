/*
 * Small helpers for accounting calls that read a company id from the query or the body and require
 * the caller's membership before returning it, fetch a nested object, and give the current time as
 * text.
 */
#include "devserver/modules/accounting/accounting_access.h"

#include "devserver/api_kit.h"

#include <QtCore/QDateTime>

namespace devserver::accounting {

QString memberCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

QString managedCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

QString managedCompanyOfBody(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

Json bodyObject(const Json &body, const char *key)
{
    // The test for the end comes first, since it must not be dereferenced.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_object())
        badRequest(key, "must be an object");
    return *it;
}

std::string utcNowText()
{
    // UTC with milliseconds has a fixed width, as in "2024-01-31T08:05:00.000Z", so these texts
    // sort by time.
    return str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

} // namespace devserver::accounting
