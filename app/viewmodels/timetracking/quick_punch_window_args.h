#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The session a quick-punch window works in, from its argument text.
struct QuickPunchWindowArgs {
    QString token;
    QString userId;
    QString companyId;
    bool darkMode = false;
    /// The main engine's environment; none when the text does not carry it.
    std::optional<bool> isProd;

    /// "token", "userId" and "companyId" (text or null; empty when absent), "isDarkMode" (bool
    /// or null; `darkModeSetting` when absent or null) and "isProd" (bool or null). Another JSON
    /// type throws std::runtime_error naming the key only, never a value.
    static QuickPunchWindowArgs fromJson(const Json &object, bool darkModeSetting);

    bool isValid() const;
};

} // namespace palvero
