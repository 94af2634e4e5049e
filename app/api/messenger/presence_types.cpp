/*
 * Converts the presence enums to text and back. wireValue and the read functions use the same
 * lower-case words, so a value written by one is read back unchanged by the other. textForm gives
 * type-qualified names that the readers do not know: readUiStatus turns "UiStatus.away" into
 * online.
 */
#include "api/messenger/presence_types.h"

namespace palvero {

QString wireValue(UiStatus status)
{
    switch (status) {
    case UiStatus::online:
        return QStringLiteral("online");
    case UiStatus::away:
        return QStringLiteral("away");
    case UiStatus::dnd:
        return QStringLiteral("dnd");
    case UiStatus::offline:
        return QStringLiteral("offline");
    }
    // The switch names all four values and has no default. Only a UiStatus cast from some other
    // number could get here, and that would be undefined behaviour.
    Q_UNREACHABLE();
}

QString wireValue(VisibilityScope scope)
{
    return scope == VisibilityScope::selectedCompany ? QStringLiteral("selected_company") : QStringLiteral("global");
}

// The comparison is case-sensitive and, unlike that of readVisibilityScope, untrimmed: " away"
// reads as online.
UiStatus readUiStatus(const QString &text)
{
    if (text == QLatin1String("away"))
        return UiStatus::away;
    if (text == QLatin1String("dnd"))
        return UiStatus::dnd;
    if (text == QLatin1String("offline"))
        return UiStatus::offline;
    return UiStatus::online;
}

VisibilityScope readVisibilityScope(const QString &text)
{
    return text.trimmed() == QLatin1String("selected_company") ? VisibilityScope::selectedCompany
                                                               : VisibilityScope::global;
}

QString textForm(UiStatus status)
{
    return QStringLiteral("UiStatus.") + wireValue(status);
}

QString textForm(VisibilityScope scope)
{
    return scope == VisibilityScope::selectedCompany ? QStringLiteral("VisibilityScope.selectedCompany")
                                                     : QStringLiteral("VisibilityScope.global");
}

QString textForm(PresenceState state)
{
    switch (state) {
    case PresenceState::online:
        return QStringLiteral("PresenceState.online");
    case PresenceState::offline:
        return QStringLiteral("PresenceState.offline");
    case PresenceState::unknown:
        return QStringLiteral("PresenceState.unknown");
    }
    Q_UNREACHABLE();
}

} // namespace palvero
