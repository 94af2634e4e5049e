#pragma once

#include "viewmodels/home/dashboard_widget_def.h"
#include "viewmodels/home/desktop_dashboard_prefs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <optional>

class QVBoxLayout;

namespace palvero {

class AppLocalizations;
class EngineContext;
class SessionLog;

/// Chooses which tiles the dashboard shows: selected tiles first in their saved order, then
/// the others; "Speichern" saves the ordered selection.
class DashboardCustomizeDialog final : public QDialog {
    Q_OBJECT
public:
    /// A failed save from the button is logged to `log`; the texts are those of `texts`; the rows
    /// are the tiles of `registry`.
    DashboardCustomizeDialog(DesktopDashboardPrefs prefs, SessionLog &log, const AppLocalizations &texts,
                             QStringList selection, std::optional<QStringList> stored,
                             QList<DashboardWidgetDef> registry, QWidget *parent = nullptr);

    const QStringList &selection() const { return _selection; }
    void setChecked(const QString &id, bool checked);
    void resetToDefaults();
    /// Saves, then closes; a failed save throws and leaves the dialog open.
    QCoro::Task<> save();

private:
    void rebuildRows();

    DesktopDashboardPrefs _prefs;
    SessionLog &_log;
    QStringList _selection;
    std::optional<QStringList> _stored;
    QList<DashboardWidgetDef> _registry;
    QStringList _registryIds;
    QVBoxLayout *_rows;
};

/// Opens the dialog over the window of `anchor`; completes when it closes.
QCoro::Task<> showDesktopDashboardCustomizeDialog(EngineContext &context, QWidget *anchor);

} // namespace palvero
