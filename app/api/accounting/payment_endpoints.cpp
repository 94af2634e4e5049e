#include "api/accounting/payment_endpoints.h"

namespace palvero {

RecordEndpoints paymentAccountEndpoints()
{
    return {QStringLiteral("accounting/payment-accounts/list"),
            QStringLiteral("payment_accounts"),
            QStringLiteral("payment_account_id"),
            QStringLiteral("payment_account"),
            QStringLiteral("accounting/payment-accounts/create"),
            QStringLiteral("accounting/payment-accounts/update"),
            QString()};
}

QString paymentAccountSetActivePath()
{
    return QStringLiteral("accounting/payment-accounts/set-active");
}

QString paymentAccountSetDefaultPath()
{
    return QStringLiteral("accounting/payment-accounts/set-default");
}

RecordEndpoints paymentTermEndpoints()
{
    return {QStringLiteral("accounting/payment-terms/list"),
            QStringLiteral("payment_terms"),
            QStringLiteral("payment_term_id"),
            QStringLiteral("payment_term"),
            QStringLiteral("accounting/payment-terms/create"),
            QStringLiteral("accounting/payment-terms/update"),
            QStringLiteral("accounting/payment-terms/delete")};
}

QString paymentTermSetActivePath()
{
    return QStringLiteral("accounting/payment-terms/set-active");
}

QString paymentTermSetDefaultPath()
{
    return QStringLiteral("accounting/payment-terms/set-default");
}

RecordEndpoints transferEndpoints()
{
    return {QStringLiteral("accounting/transfers/list"),
            QStringLiteral("transfers"),
            QStringLiteral("transfer_id"),
            QStringLiteral("transfer"),
            QStringLiteral("accounting/transfers/create"),
            QStringLiteral("accounting/transfers/update"),
            QStringLiteral("accounting/transfers/delete")};
}

} // namespace palvero
