/*
 * Creates the view model from the engine's services, builds the screen on top of it and then
 * starts loading. The screen keeps a reference to the view model, so the model has to be made
 * first and destroyed last.
 */
#include "views/desktop/profile/profile_scope.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/profile/profile_view_model.h"
#include "views/desktop/profile/desktop_profile_screen.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

ProfileViewModel::Services servicesOf(EngineContext &context)
{
    MainAppProviders *providers = MainAppProviders::of(context);
    return {context.api(),
            context.session(),
            context.settings(),
            context.token(),
            ChatApi(context.api(), context.settings()),
            &context.ws(),
            providers ? &providers->quickPunchWindows() : nullptr};
}

} // namespace

ProfileScope::ProfileScope(EngineContext &context, const QString &category, QWidget *parent)
    : QWidget(parent), _vm(std::make_unique<ProfileViewModel>(servicesOf(context)))
{
    setObjectName(QStringLiteral("ProfileScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new DesktopProfileScreen(context, *_vm, category, this);
    layout->addWidget(_screen);
    fireAndForget(_vm->init(), context.log(), QStringLiteral("Load profile"));
}

ProfileScope::~ProfileScope()
{
    // Member destruction would free the view model before QWidget deletes its children, leaving
    // the screen with a dangling reference. Deleting the screen here, while _vm still exists,
    // keeps the order right.
    delete _screen;
}

} // namespace palvero
