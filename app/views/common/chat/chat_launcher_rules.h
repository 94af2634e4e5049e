#pragma once

// The launcher panel's orderings and short texts, apart from any widget.

#include "api/messenger/presence_types.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero::chat {

/// The selected company first, then the others with an id, each once; behind the first, by
/// lower-cased name.
QList<mervane_shared::Company> orderedLauncherCompanies(const QList<mervane_shared::Company> &companies,
                                                        const std::optional<mervane_shared::Company> &selected);

/// One row of a company section: a member or a group conversation.
struct LauncherEntry {
    bool isGroup = false;
    mervane_shared::User user;
    QString conversationId;
    QString title;
    std::optional<QDateTime> lastAt;
};

/// The section's entries: the members other than the signed-in user (non-blank ids), then the
/// groups with an id; the latest conversation first, then members by presence (online, unknown,
/// offline) and names, the rest by name or title.
QList<LauncherEntry> launcherSectionEntries(const QList<mervane_shared::User> &members, const QString &myUserId,
                                            const QList<Json> &groups,
                                            const std::function<std::optional<QDateTime>(const QString &userId)> &dmLastAt,
                                            const std::function<PresenceState(const mervane_shared::User &)> &presence);

/// A conversation's time as the backend writes it (ISO 8601, with or without milliseconds);
/// invalid when it is none.
QDateTime launcherTimestamp(const QString &text);

/// "" for nothing unread, the count up to 99, "99+" from 100.
QString unreadPillText(int count);
QString userInitials(const mervane_shared::User &user);
/// Of the title as shown ("Group chat" for a blank one).
QString groupInitials(const QString &title);
QString groupTitleShown(const QString &title);

} // namespace palvero::chat
