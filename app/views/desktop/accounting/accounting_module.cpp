#include "views/desktop/accounting/accounting_module.h"

#include "global/module_registry.h"
#include "viewmodels/accounting/accounting_exit_controller.h"
#include "views/desktop/accounting/desktop_accounting_screen.h"
#include "views/desktop/shell/shell_icons.h"

#include <QtCore/QPointer>

namespace palvero {

namespace {

constexpr l10n::TextRow kAccountingGerman[] = {
    {u"accounting.moduleLabel", u"Accounting"},
};
constexpr l10n::TextRow kAccountingEnglish[] = {
    {u"accounting.moduleLabel", u"Accounting"},
};

QCoro::Task<bool> mayLeave()
{
    co_return true;
}

/// Each page gets its own exit controller; the back request asks it whether the page may go.
ModulePage openAccounting(EngineContext &)
{
    auto *controller = new AccountingExitController;
    auto *body = new DesktopAccountingScreen(true, controller);
    controller->setParent(body);
    return {body, [guard = QPointer<AccountingExitController>(controller)] {
                return guard ? guard->confirmExitIfDirty() : mayLeave();
            }};
}

} // namespace

void registerAccountingModule(ModuleRegistry &registry)
{
    registry.addTexts({kAccountingGerman, kAccountingEnglish});
    registry.addShellEntry({
        QString::fromLatin1(kAccountingModuleId),
        glyphs::documentScanner,
        QStringLiteral("accounting.moduleLabel"),
        30,
        &openAccounting,
        ShellEntry::WhenShown::FreshPage,
    });
}

} // namespace palvero
