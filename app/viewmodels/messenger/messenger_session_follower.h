#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class SessionState;

/// Calls `reset` whenever another user signs in or the user signs out, so that nothing of one
/// user's conversations, counts or presence shows to the next. Make it a child of what it resets.
class MessengerSessionFollower final : public QObject {
    Q_OBJECT
public:
    MessengerSessionFollower(SessionState &session, std::function<void()> reset, QObject *parent = nullptr);

private:
    void follow();

    SessionState &_session;
    std::function<void()> _reset;
    std::optional<QString> _userId;
};

} // namespace palvero
