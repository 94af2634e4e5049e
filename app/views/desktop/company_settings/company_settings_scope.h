#pragma once

#include "mervane_shared/models/company_role.h"
#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class CompanySettingsScope final : public QWidget {
    Q_OBJECT
public:
    explicit CompanySettingsScope(QString companyId, std::optional<mervane_shared::CompanyRole> companyRole, QWidget * child, QWidget *parent = nullptr);

    const QString &companyId() const { return _companyId; }
    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }

private:
    void sync();

    QLabel *_label;
    QString _companyId;
    std::optional<mervane_shared::CompanyRole> _companyRole;
};

} // namespace palvero
