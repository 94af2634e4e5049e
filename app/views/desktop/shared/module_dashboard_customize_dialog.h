#pragma once

#include "viewmodels/shared/module_dashboard_prefs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace palvero {

class SessionLog;

/// What differs between the modules' customise dialogs.
struct ModuleDashboardCustomizeSetup {
    QString objectName;
    /// The line under the title.
    QString intro;
    /// The log line when saving fails.
    QString saveFailure;
    QList<ModuleDashboardWidgetDef> registry;
    /// An item's drawn icon, by the name its definition gives, in the given colour.
    std::function<QPixmap(const QString &icon, const QColor &color)> picture;
    bool german = true;
    bool flatCancel = false;
    /// "Standard" as a text button, leaving "Speichern" the one emphasised button.
    bool flatDefaults = false;
};

/// Chooses a module dashboard's cards and panels. Checked items come first in the stored order,
/// the others follow in registry order; "Speichern" stores both groups, nothing else does.
class ModuleDashboardCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxHeight = 560;

    /// The selected sets start as the stored lists, the defaults where nothing is stored.
    ModuleDashboardCustomizeDialog(ModuleDashboardCustomizeSetup setup, ModuleDashboardPrefs prefs,
                                   SessionLog &log, std::optional<QStringList> storedSmall,
                                   std::optional<QStringList> storedLarge,
                                   QWidget *parent = nullptr);

    /// The checked ids of a group in the order shown.
    QStringList shownChecked(ModuleDashboardWidgetGroup group) const;
    /// Every row of a group in the order shown.
    QStringList shownIds(ModuleDashboardWidgetGroup group) const;
    /// Ids the registry does not know are left alone.
    void setChecked(const QString &id, bool checked);
    void resetToDefaults();
    /// Stores both groups, then closes.
    QCoro::Task<> save();

private:
    void rebuild();
    QSet<QString> &selected(ModuleDashboardWidgetGroup group);
    const QSet<QString> &selected(ModuleDashboardWidgetGroup group) const;
    const std::optional<QStringList> &stored(ModuleDashboardWidgetGroup group) const;
    QSet<QString> defaultSelection(ModuleDashboardWidgetGroup group) const;

    ModuleDashboardCustomizeSetup _setup;
    ModuleDashboardPrefs _prefs;
    SessionLog &_log;
    std::optional<QStringList> _storedSmall;
    std::optional<QStringList> _storedLarge;
    QSet<QString> _selectedSmall;
    QSet<QString> _selectedLarge;
    QVBoxLayout *_groups;
};

/// Reads the stored lists, then opens the dialog `make` builds from them over the window of
/// `anchor`; completes when it closes. No dialog opens once `anchor` is gone.
QCoro::Task<> showModuleDashboardCustomizeDialog(
    QPointer<QWidget> anchor, ModuleDashboardPrefs prefs,
    std::function<QDialog *(std::optional<QStringList> small, std::optional<QStringList> large)>
        make);

} // namespace palvero
