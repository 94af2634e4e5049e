/*
 * Wraps one AppShell in a plain widget: the constructor moves the user, the companies and the
 * selected company on to the shell, gives it a new DashboardScope as its body and lets it fill the
 * page through a layout without margins.
 */
#include "views/desktop/home/home_desktop.h"

#include "views/desktop/home/dashboard_scope.h"
#include "views/desktop/shell/app_shell.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

HomeDesktop::HomeDesktop(EngineContext &context, std::optional<mervane_shared::User> user,
                         QList<mervane_shared::Company> companies,
                         std::optional<mervane_shared::Company> selectedCompany, QWidget *parent)
    : QWidget(parent),
      _shell(new AppShell(context, new DashboardScope(context), std::move(user), std::move(companies),
                          std::move(selectedCompany), true, std::nullopt, {}, this))
{
    setObjectName(QStringLiteral("HomeDesktop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);
}

} // namespace palvero
