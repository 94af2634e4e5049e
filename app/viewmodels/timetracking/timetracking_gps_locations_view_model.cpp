#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"

#include "api/api.h"
#include "mervane_shared/json_text.h"
#include "toolkit/mounted.h"
#include "utils/query_encoder.h"

#include <algorithm>

namespace palvero {

QCoro::Task<> TimetrackingGpsLocationsViewModel::refresh(QString companyId)
{
    if (!_api)
        co_return;
    Mounted self(this);
    const QueryEncoder::Params query{{QStringLiteral("company_id"), companyId}};
    const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/gps_locations/list"), query);
    auto request = _api->get(path);
    const std::optional<ApiReply> reply = co_await request;
    if (!self || !reply || reply->statusCode < 200 || reply->statusCode > 299)
        co_return;
    const Json body = mervane_shared::parseJson(reply->body);
    QList<mervane_shared::TimeTrackingGpsLocation> loaded;
    if (const auto list = body.is_object() ? body.find("locations") : body.end();
        body.is_object() && list != body.end() && list->is_array()) {
        for (const Json &item : *list) {
            if (auto location = item.is_object() ? mervane_shared::TimeTrackingGpsLocation::fromJson(item) : std::nullopt)
                loaded.append(std::move(*location));
        }
    }
    std::stable_sort(loaded.begin(), loaded.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    _locations = std::move(loaded);
    notifyListeners();
}

} // namespace palvero
