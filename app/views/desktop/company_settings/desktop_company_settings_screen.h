#pragma once

#include "mervane_shared/models/company_role.h"
#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopCompanySettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopCompanySettingsScreen(std::optional<mervane_shared::CompanyRole> companyRole, QString category, QWidget *parent = nullptr);

    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }
    const QString &category() const { return _category; }
    void setCategory(const QString &category);

private:
    void sync();

    QLabel *_label;
    std::optional<mervane_shared::CompanyRole> _companyRole;
    QString _category;
};

} // namespace palvero
