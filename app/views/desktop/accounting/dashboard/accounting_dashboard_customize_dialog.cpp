/*
 * Supplies the accounting texts, widget registry and icon drawing to the shared dashboard
 * customise dialog, which does the rest. The free function hands the shared opener a factory, and
 * the dialog is built by that factory once it is called with the two stored id lists.
 */
#include "views/desktop/accounting/dashboard/accounting_dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_widgets.h"

namespace palvero {

namespace {

// The shared dialog takes a plain function pointer with two parameters. A pointer cannot carry the
// default size of accountingDashboardPicture, so this wrapper applies it: pictures come out 18
// pixels square.
QPixmap accountingDashboardPictureOf(const QString &icon, const QColor &color)
{
    return accountingDashboardPicture(icon, color);
}

} // namespace

AccountingDashboardCustomizeDialog::AccountingDashboardCustomizeDialog(AccountingDashboardPrefs prefs, SessionLog &log,
                                                                       std::optional<QStringList> storedSmall,
                                                                       std::optional<QStringList> storedLarge,
                                                                       QWidget *parent)
    : ModuleDashboardCustomizeDialog(
          {QStringLiteral("accountingDashboardCustomizeDialog"),
           QStringLiteral("Wähle aus, welche Widgets im Accounting-Dashboard angezeigt werden sollen.\n"
                          "Reihenfolge: per Drag & Drop im Dashboard."),
           QStringLiteral("Accounting dashboard preferences not saved"), accountingDashboardWidgetRegistry(),
           &accountingDashboardPictureOf, true, true, true},
          prefs, log, std::move(storedSmall), std::move(storedLarge), parent)
{
}

QCoro::Task<> showAccountingDashboardCustomizeDialog(EngineContext &context, QWidget *anchor)
{
    SessionLog &log = context.log();
    // The factory holds its own prefs but refers to the log, so the context's log has to outlive
    // the dialog.
    return showModuleDashboardCustomizeDialog(
        anchor, AccountingDashboardPrefs::of(context),
        [prefs = AccountingDashboardPrefs::of(context), &log](std::optional<QStringList> small,
                                                              std::optional<QStringList> large) -> QDialog * {
            return new AccountingDashboardCustomizeDialog(prefs, log, std::move(small), std::move(large));
        });
}

} // namespace palvero
