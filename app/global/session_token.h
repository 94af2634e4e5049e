#pragma once

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The engine's bearer token, kept in memory only: never logged, printed or written anywhere.
/// `Api` and the event socket send it; the sign-in writes it.
class SessionToken final {
public:
    const std::optional<QString> &value() const { return _value; }
    void set(std::optional<QString> token) { _value = std::move(token); }
    /// Whether a token that is not empty is held.
    bool isFilled() const { return _value && !_value->isEmpty(); }

private:
    std::optional<QString> _value;
};

} // namespace palvero
