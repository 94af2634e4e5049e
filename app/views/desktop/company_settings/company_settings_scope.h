#pragma once

#include "mervane_shared/models/company_role.h"
#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class CompanySettingsScope final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit CompanySettingsScope(QString companyId, std::optional<mervane_shared::CompanyRole> companyRole, QWidget * child, QWidget *parent = nullptr);

    const QString &companyId() const { return _companyId; }
    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }

private:
    QString _companyId;
    std::optional<mervane_shared::CompanyRole> _companyRole;
};

} // namespace palvero
