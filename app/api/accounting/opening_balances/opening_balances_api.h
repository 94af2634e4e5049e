#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the opening balances page (its accounts come from the ledger list
/// requests). Query values are encoded; each call answers the reply as it came.
class OpeningBalancesApi final {
public:
    explicit OpeningBalancesApi(Api &api) : _api(&api) {}

    /// GET "accounting/opening-balances/list?company_id=…".
    QCoro::Task<std::optional<ApiReply>> list(QString companyId) const;
    /// GET "accounting/opening-balances/get?company_id=…&opening_balance_id=…".
    QCoro::Task<std::optional<ApiReply>> get(QString companyId, QString id) const;
    /// POST "accounting/opening-balances/upsert" with the body as given.
    QCoro::Task<std::optional<ApiReply>> upsert(Json body) const;
    /// DELETE "accounting/opening-balances/delete?company_id=…&opening_balance_id=…" with {}.
    QCoro::Task<std::optional<ApiReply>> remove(QString companyId, QString id) const;

private:
    Api *_api;
};

} // namespace palvero
