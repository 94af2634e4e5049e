/*
 * Reads sales lookup replies into a form the editors can use without further checks: a reply body
 * that is always an object, and the unit code to preselect.
 */
#include "viewmodels/accounting/invoices/sales_lookups.h"

#include "api/accounting/accounting_request.h"
#include "mervane_shared/json_text.h"

namespace palvero {

Json salesReplyObject(const ApiReply &reply)
{
    const Json &body = reply.decodedJson();
    return body.is_object() ? body : Json::object();
}

std::optional<QString> defaultUnitCodeOf(const QList<mervane_shared::AccountingUnit> &units)
{
    // Stands only when there are no units; a chosen unit with a blank code gives none, not "pc".
    QString code = QStringLiteral("pc");
    if (!units.isEmpty()) {
        code = units.first().code;
        for (const mervane_shared::AccountingUnit &unit : units) {
            if (unit.isDefault) {
                code = unit.code;
                break;
            }
        }
    }
    code = code.trimmed();
    return code.isEmpty() ? std::nullopt : std::optional(code);
}

} // namespace palvero
