#include "viewmodels/accounting/customers/customer_list_entry.h"

#include "api/accounting/accounting_request.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::Customer;

RecordPageParams customerPageParams(RecordLanguage language)
{
    RecordPageParams params;
    params.endpoints = customerEndpoints();
    params.language = std::move(language);
    params.checkRecord = [](const Json &record) {
        if (!Customer::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A customer could not be read"));
    };
    return params;
}

QString customerSearchText(const Customer &customer)
{
    QStringList parts{customer.displayName()};
    if (customer.email)
        parts.append(*customer.email);
    if (customer.phone)
        parts.append(*customer.phone);
    if (customer.customerNo)
        parts.append(QString::number(*customer.customerNo));
    return parts.join(u' ').toLower();
}

RecordListEntry customerListEntry(const Customer &customer, const RecordLanguage &language)
{
    QStringList parts;
    if (customer.customerNo)
        parts.append(language.pick(QStringLiteral("Nr."), QStringLiteral("No.")) + u' ' +
                     QString::number(*customer.customerNo));
    if (customer.email && !customer.email->isEmpty())
        parts.append(*customer.email);
    if (customer.phone && !customer.phone->isEmpty())
        parts.append(*customer.phone);
    return {customer.displayName(), parts.join(QStringLiteral(" · ")), customerSearchText(customer)};
}

} // namespace palvero
