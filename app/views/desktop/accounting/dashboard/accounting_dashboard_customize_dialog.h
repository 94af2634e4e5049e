#pragma once

#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <optional>

class QVBoxLayout;

namespace palvero {

class EngineContext;
class SessionLog;

/// Chooses the accounting dashboard's cards and panels (German texts only). Checked items come
/// first in the stored order, the others follow in registry order; "Speichern" stores both
/// groups, nothing else does.
class AccountingDashboardCustomizeDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxHeight = 560;

    /// The selected sets start as the stored lists, the defaults where nothing is stored.
    AccountingDashboardCustomizeDialog(AccountingDashboardPrefs prefs, SessionLog &log,
                                       std::optional<QStringList> storedSmall, std::optional<QStringList> storedLarge,
                                       QWidget *parent = nullptr);

    /// The checked ids of a group in the order shown.
    QStringList shownChecked(AccountingDashboardWidgetGroup group) const;
    /// Every row of a group in the order shown.
    QStringList shownIds(AccountingDashboardWidgetGroup group) const;
    void setChecked(const QString &id, bool checked);
    void resetToDefaults();
    /// Stores both groups, then closes.
    QCoro::Task<> save();

private:
    void rebuild();
    QStringList order(AccountingDashboardWidgetGroup group) const;

    AccountingDashboardPrefs _prefs;
    SessionLog &_log;
    std::optional<QStringList> _storedSmall;
    std::optional<QStringList> _storedLarge;
    QSet<QString> _selectedSmall;
    QSet<QString> _selectedLarge;
    QVBoxLayout *_groups;
};

/// Reads the stored lists and opens the dialog over the window of `anchor`; completes when it
/// closes. No dialog opens once `anchor` is gone.
QCoro::Task<> showAccountingDashboardCustomizeDialog(EngineContext &context, QWidget *anchor);

} // namespace palvero
