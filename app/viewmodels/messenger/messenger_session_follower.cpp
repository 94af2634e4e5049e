/*
 * Compares the signed-in user's trimmed id with the last one seen whenever the session changes,
 * and runs the reset callback only when they differ.
 */
#include "viewmodels/messenger/messenger_session_follower.h"

#include "global/session_state.h"

namespace palvero {

namespace {

std::optional<QString> userIdOf(const SessionState &session)
{
    if (!session.user())
        return std::nullopt;
    return session.user()->id.value_or(QString()).trimmed();
}

} // namespace

MessengerSessionFollower::MessengerSessionFollower(SessionState &session, std::function<void()> reset, QObject *parent)
    : QObject(parent), _session(session), _reset(std::move(reset)), _userId(userIdOf(session))
{
    connect(&session, &SessionState::changed, this, &MessengerSessionFollower::follow);
}

void MessengerSessionFollower::follow()
{
    const std::optional<QString> userId = userIdOf(_session);
    if (userId == _userId)
        return;
    // Stored before the callback runs, so a session change raised inside it is compared with the
    // new id.
    _userId = userId;
    if (_reset)
        _reset();
}

} // namespace palvero
