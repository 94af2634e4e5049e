#pragma once

#include "mervane_shared/models/company_role.h"
#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class DesktopCompanySettingsScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit DesktopCompanySettingsScreen(std::optional<mervane_shared::CompanyRole> companyRole, QString category, QWidget *parent = nullptr);

    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }
    const QString &category() const { return _category; }
    void setCategory(const QString &category);

private:
    std::optional<mervane_shared::CompanyRole> _companyRole;
    QString _category;
};

} // namespace palvero
