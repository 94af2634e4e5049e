#pragma once

#include "mervane_shared/models/user.h"
#include "mervane_shared/models/company.h"
#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class HomeDesktop final : public QWidget {
    Q_OBJECT
public:
    explicit HomeDesktop(std::optional<mervane_shared::User> user, QList<mervane_shared::Company> companies, std::optional<mervane_shared::Company> selectedCompany, QWidget *parent = nullptr);

    const std::optional<mervane_shared::User> &user() const { return _user; }
    const QList<mervane_shared::Company> &companies() const { return _companies; }
    const std::optional<mervane_shared::Company> &selectedCompany() const { return _selectedCompany; }

private:
    void sync();

    QLabel *_label;
    std::optional<mervane_shared::User> _user;
    QList<mervane_shared::Company> _companies;
    std::optional<mervane_shared::Company> _selectedCompany;
};

} // namespace palvero
