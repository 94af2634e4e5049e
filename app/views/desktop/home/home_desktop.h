#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace palvero {

class AppShell;
class EngineContext;

/// The signed-in user's home page: an app shell with the home flag whose body is the dashboard.
class HomeDesktop final : public QWidget {
    Q_OBJECT
public:
    HomeDesktop(EngineContext &context, std::optional<mervane_shared::User> user,
                QList<mervane_shared::Company> companies, std::optional<mervane_shared::Company> selectedCompany,
                QWidget *parent = nullptr);

    AppShell &shell() const { return *_shell; }

private:
    AppShell *_shell;
};

} // namespace palvero
