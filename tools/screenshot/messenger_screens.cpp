#include "tools/screenshot/messenger_screens.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "views/desktop/messenger/messenger_message_popup_window_app.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

void buildPopup(EngineContext &context, QWidget &window, const char *type, bool dark)
{
    const nlohmann::ordered_json args = {
        {"kind", "messenger_message_popup"},
        {"mainWindowId", "0"},
        {"companyId", "c1"},
        {"conversationId", "conv-1"},
        {"otherUserId", QLatin1String(type) == QLatin1String("dm") ? "u2" : ""},
        {"conversationType", type},
        {"conversationTitle", "Baustelle Hauptstraße"},
        {"senderName", "Anna Berg"},
        {"preview", "Die Lieferung kommt morgen früh um sieben. Kannst du bitte jemanden zum Abladen einteilen? "
                    "Der Kran steht ab acht bereit, danach wird es eng."},
        {"isDarkMode", dark}};
    window.setFixedSize(360, 124);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MessengerMessagePopupWindowApp(context, QString::fromStdString(args.dump()), &window));
}

} // namespace

QList<Screen> messengerScreens()
{
    return {
        {QStringLiteral("messenger-popup-dm"),
         [](EngineContext &context, QWidget &window) {
             buildPopup(context, window, "dm", context.settings().isDarkMode());
         },
         {}},
        {QStringLiteral("messenger-popup-group"),
         [](EngineContext &context, QWidget &window) {
             buildPopup(context, window, "group", context.settings().isDarkMode());
         },
         {}},
    };
}

} // namespace palvero::screenshot
