/*
 * Registers the project module: its German and English texts and a shell entry whose page is a
 * PlantrailScope.
 */
#include "views/desktop/plantrail/plantrail_module.h"

#include "global/module_registry.h"
#include "views/desktop/plantrail/plantrail_scope.h"
#include "views/desktop/shell/shell_icons.h"

namespace palvero {

namespace {

// Both tables hold the same keys; a new key belongs in each.
constexpr l10n::TextRow kPlantrailGerman[] = {
    {u"plantrail.moduleLabel", u"Projects & Tasks"},
    {u"plantrail.spaces", u"Spaces"},
    {u"plantrail.projects", u"Projekte"},
    {u"plantrail.tasks", u"Aufgaben"},
};
constexpr l10n::TextRow kPlantrailEnglish[] = {
    {u"plantrail.moduleLabel", u"Projects & Tasks"},
    {u"plantrail.spaces", u"Spaces"},
    {u"plantrail.projects", u"Projects"},
    {u"plantrail.tasks", u"Tasks"},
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
        [](EngineContext &context) {
            // The scope is made when the shell entry's function is called, not at registration,
            // because it needs the context passed in then.
            return ModulePage{new PlantrailScope(context), {}};
        },
        ShellEntry::WhenShown::FreshPage,
    });
}

} // namespace palvero
