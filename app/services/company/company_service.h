#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace palvero {

class Api;

/// The company operations the app shell uses; stateless, it forwards to the backend client.
class CompanyService final {
public:
    explicit CompanyService(Api &api) : _api(api) {}

    /// See `CompanyApi::setDefaultCompany`.
    QCoro::Task<bool> setDefaultCompany(QString companyId);

private:
    Api &_api;
};

} // namespace palvero
