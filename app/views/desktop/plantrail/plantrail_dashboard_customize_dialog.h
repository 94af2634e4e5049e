#pragma once

#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <optional>

class QVBoxLayout;

namespace palvero {

class EngineContext;
class SessionLog;

/// Chooses the dashboard's cards and panels. Checked items come first in the stored order, the
/// others follow in registry order; "Speichern" stores both groups, nothing else does.
class PlantrailDashboardCustomizeDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxHeight = 560;

    /// The selected sets start as the stored lists, the defaults where nothing is stored.
    PlantrailDashboardCustomizeDialog(PlantrailDashboardPrefs prefs, SessionLog &log, bool german,
                                      std::optional<QStringList> storedSmall,
                                      std::optional<QStringList> storedLarge,
                                      QWidget *parent = nullptr);

    /// The checked ids of a group in the order shown.
    QStringList shownChecked(PlantrailDashboardWidgetGroup group) const;
    /// Every row of a group in the order shown.
    QStringList shownIds(PlantrailDashboardWidgetGroup group) const;
    void setChecked(const QString &id, bool checked);
    void resetToDefaults();
    /// Stores both groups, then closes.
    QCoro::Task<> save();

private:
    void rebuild();
    QStringList order(PlantrailDashboardWidgetGroup group) const;

    PlantrailDashboardPrefs _prefs;
    SessionLog &_log;
    bool _german;
    std::optional<QStringList> _storedSmall;
    std::optional<QStringList> _storedLarge;
    QSet<QString> _selectedSmall;
    QSet<QString> _selectedLarge;
    QList<PlantrailDashboardWidgetDef> _registry;
    QVBoxLayout *_groups;
};

/// Reads the stored lists and opens the dialog over the window of `anchor`; completes when it
/// closes. No dialog opens once `anchor` is gone.
QCoro::Task<> showPlantrailDashboardCustomizeDialog(EngineContext &context, QWidget *anchor);

/// The glyph drawn for an item's icon name.
QString plantrailDashboardGlyph(const QString &icon);

} // namespace palvero
