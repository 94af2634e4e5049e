#pragma once

#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "views/desktop/shared/module_dashboard_customize_dialog.h"

namespace palvero {

class EngineContext;

/// Chooses the Plantrail dashboard's cards and panels, titled in the language given.
class PlantrailDashboardCustomizeDialog final : public ModuleDashboardCustomizeDialog {
    Q_OBJECT
public:
    PlantrailDashboardCustomizeDialog(PlantrailDashboardPrefs prefs, SessionLog &log, bool german,
                                      std::optional<QStringList> storedSmall,
                                      std::optional<QStringList> storedLarge,
                                      QWidget *parent = nullptr);
};

/// Reads the stored lists and opens the dialog over the window of `anchor`; completes when it
/// closes. No dialog opens once `anchor` is gone.
QCoro::Task<> showPlantrailDashboardCustomizeDialog(EngineContext &context, QWidget *anchor);

/// An item's icon, by the name its definition gives, drawn `color`, 18 px square.
QPixmap plantrailDashboardPicture(const QString &icon, const QColor &color);

} // namespace palvero
