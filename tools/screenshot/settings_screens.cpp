/*
 * Describes the pictures of the settings page and of the close-to-tray hint. settingsScreen()
 * makes a standard entry that opens the page at one section, and settingsScreens() adjusts some of
 * these entries by replacing their build or afterShow function. The dialogs are coroutines started
 * from afterShow without waiting, so the event loop keeps running while they are open.
 */
#include "tools/screenshot/settings_screens.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/desktop/keybindings_service.h"
#include "toolkit/confirm_dialog.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/settings/controls_section.h"
#include "views/desktop/settings/desktop_settings_scope.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

void buildSettings(EngineContext &context, QWidget &window, const QString &category)
{
    // The service is passed on by reference, so the window owns it and keeps it alive for as long
    // as the page is shown.
    auto *keybindings = new KeybindingsService(context, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopSettingsScope(context, *keybindings, category, &window));
}

Screen settingsScreen(const char *name, const char *category)
{
    // The lambda below captures this QString by value, so the entry holds its own copy of the
    // section name until it is built.
    const QString section = QString::fromLatin1(category);
    return {QString::fromLatin1(name),
            [section](EngineContext &context, QWidget &window) { buildSettings(context, window, section); },
            {}};
}

} // namespace

QList<Screen> settingsScreens()
{
    Screen language = settingsScreen("app-settings-language", "language");
    // Replaces the standard build, because the setting has to be on before the page is created.
    language.build = [](EngineContext &context, QWidget &window) {
        // With autostart on, its card shows the note below the switch.
        context.settings().autoStartNotifier.setValue(true);
        buildSettings(context, window, QStringLiteral("language"));
    };
    Screen recorder = settingsScreen("app-settings-recorder", "controls");
    recorder.afterShow = [](EngineContext &context, QWidget &window) {
        // The recorder is opened through the section widget of the finished page; without such a
        // widget nothing happens.
        if (auto *controls = window.findChild<ControlsSection *>())
            fireAndForget(controls->openRecorder(QStringLiteral("general.quick_punch")), context.log(),
                          QStringLiteral("Recorder"));
    };
    Screen hint = settingsScreen("close-to-tray-hint", "appearance");
    hint.afterShow = [](EngineContext &context, QWidget &window) {
        fireAndForget(
            [](QWidget *anchor, QString title, QString text, QString quit, QString ok) -> QCoro::Task<> {
                // Title and texts come in as parameters and not as captures: parameters are copied
                // into the coroutine frame, while captures would die with the temporary lambda as
                // soon as the dialog waits. The answer is dropped, as only the open dialog
                // matters.
                auto asking = ConfirmDialog::ask(anchor, title, text, quit, ok);
                co_await asking;
            }(&window, context.moduleText(QStringLiteral("tray.hint.title")),
              context.moduleText(QStringLiteral("tray.hint.text")), context.moduleText(QStringLiteral("tray.hint.quit")),
              context.moduleText(QStringLiteral("tray.hint.ok"))),
            context.log(), QStringLiteral("Hint"));
    };
    // The narrow entry opens the language section through the standard build, not through the one
    // with autostart switched on.
    return {settingsScreen("app-settings-appearance", "appearance"), language,
            settingsScreen("app-settings-controls", "controls"), recorder,
            settingsScreen("app-settings-narrow", "language"), hint};
}

} // namespace palvero::screenshot
