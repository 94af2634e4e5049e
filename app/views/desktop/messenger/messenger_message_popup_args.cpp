/*
 * Turns the pop-up's JSON argument object into plain strings and answers whether they suffice to
 * open a chat and which kind of chat it is.
 */
#include "views/desktop/messenger/messenger_message_popup_args.h"

#include "mervane_shared/models/json_readers.h"

namespace palvero {

namespace {

QString text(const Json &object, const char *key)
{
    return mervane_shared::textForm(mervane_shared::field(object, key));
}

} // namespace

MessengerMessagePopupArgs MessengerMessagePopupArgs::fromJson(const Json &object)
{
    MessengerMessagePopupArgs args;
    args.mainWindowId = text(object, "mainWindowId");
    args.companyId = text(object, "companyId");
    args.conversationId = text(object, "conversationId");
    args.otherUserId = text(object, "otherUserId");
    args.conversationType = text(object, "conversationType");
    args.conversationTitle = text(object, "conversationTitle");
    args.senderName = text(object, "senderName");
    args.preview = text(object, "preview");
    // Only a JSON boolean true gives the dark theme; a string such as "true" or a missing field
    // leaves it light.
    const Json &dark = mervane_shared::field(object, "isDarkMode");
    args.isDarkMode = dark.is_boolean() && dark.get<bool>();
    return args;
}

bool MessengerMessagePopupArgs::isValid() const
{
    return !mainWindowId.trimmed().isEmpty() && !companyId.trimmed().isEmpty()
           && !conversationId.trimmed().isEmpty();
}

bool MessengerMessagePopupArgs::isGroup() const
{
    // An explicit type wins. Without a known one the partner id decides: type "" with otherUserId
    // "7" is a direct chat, and with a blank otherUserId it is a group.
    const QString type = conversationType.trimmed().toLower();
    if (type == QLatin1String("group"))
        return true;
    if (type == QLatin1String("dm"))
        return false;
    return otherUserId.trimmed().isEmpty();
}

} // namespace palvero
