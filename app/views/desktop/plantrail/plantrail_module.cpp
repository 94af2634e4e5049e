#include "views/desktop/plantrail/plantrail_module.h"

#include "global/module_registry.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"
#include "views/desktop/plantrail/plantrail_scope.h"
#include "views/desktop/shell/shell_icons.h"

namespace palvero {

namespace {

constexpr l10n::TextRow kPlantrailGerman[] = {
    {u"plantrail.moduleLabel", u"Projects & Tasks"},
};
constexpr l10n::TextRow kPlantrailEnglish[] = {
    {u"plantrail.moduleLabel", u"Projects & Tasks"},
};

} // namespace

void registerPlantrailModule(ModuleRegistry &registry)
{
    registry.addTexts({kPlantrailGerman, kPlantrailEnglish});
    registry.addShellEntry({
        QString::fromLatin1(kPlantrailModuleId),
        glyphs::clipboardPerson,
        QStringLiteral("plantrail.moduleLabel"),
        20,
        [](EngineContext &) { return ModulePage{new PlantrailScope(new DesktopPlantrailScreen(true)), {}}; },
        ShellEntry::WhenShown::FreshPage,
    });
}

} // namespace palvero
