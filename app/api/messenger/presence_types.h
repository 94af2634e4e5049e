#pragma once

#include <QtCore/QString>

namespace palvero {

/// The status a user chooses for himself.
enum class UiStatus { online, away, dnd, offline };
/// To whom a user's presence is shown: the members of all his companies, or of the one he has
/// selected at the moment.
enum class VisibilityScope { global, selectedCompany };
/// What the chat launcher derives for a user.
enum class PresenceState { online, offline, unknown };

/// "online", "away", "dnd", "offline".
QString wireValue(UiStatus status);
/// "global", "selected_company".
QString wireValue(VisibilityScope scope);
/// "away", "dnd" and "offline" as they stand; any other text is `online`.
UiStatus readUiStatus(const QString &text);
/// The trimmed text "selected_company" is `selectedCompany`; anything else `global`.
VisibilityScope readVisibilityScope(const QString &text);

/// "UiStatus.online" and so on.
QString textForm(UiStatus status);
QString textForm(VisibilityScope scope);
QString textForm(PresenceState state);

} // namespace palvero
