#pragma once

#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "views/desktop/shared/module_dashboard_customize_dialog.h"

namespace palvero {

class EngineContext;

/// Chooses the accounting dashboard's cards and panels (German texts only).
class AccountingDashboardCustomizeDialog final : public ModuleDashboardCustomizeDialog {
    Q_OBJECT
public:
    AccountingDashboardCustomizeDialog(AccountingDashboardPrefs prefs, SessionLog &log,
                                       std::optional<QStringList> storedSmall, std::optional<QStringList> storedLarge,
                                       QWidget *parent = nullptr);
};

/// Reads the stored lists and opens the dialog over the window of `anchor`; completes when it
/// closes. No dialog opens once `anchor` is gone.
QCoro::Task<> showAccountingDashboardCustomizeDialog(EngineContext &context, QWidget *anchor);

} // namespace palvero
