#include "views/desktop/home/home_desktop.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

HomeDesktop::HomeDesktop(std::optional<mervane_shared::User> user, QList<mervane_shared::Company> companies, std::optional<mervane_shared::Company> selectedCompany, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _user(std::move(user)), _companies(std::move(companies)), _selectedCompany(std::move(selectedCompany))
{
    setObjectName(QStringLiteral("HomeDesktop"));
    _label->setObjectName(QStringLiteral("HomeDesktopLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void HomeDesktop::sync()
{
    const QString details = QStringLiteral("user=") + (_user ? _user->email.value_or(QString()) : QString()) + QStringLiteral(" ") + QStringLiteral("companies=") + QString::number(_companies.size()) + QStringLiteral(" ") + QStringLiteral("selectedCompany=") + (_selectedCompany ? _selectedCompany->companyId.value_or(QString()) : QString());
    _label->setText(details.isEmpty() ? QStringLiteral("HomeDesktop") : QStringLiteral("HomeDesktop ") + details);
}

} // namespace palvero
