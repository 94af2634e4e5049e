/*
 * Turns a quick-punch window's JSON arguments into typed fields. Absent and null values are
 * treated alike and a wrong type throws, while blank ids pass through and are caught only by
 * isValid.
 */
#include "viewmodels/timetracking/quick_punch_window_args.h"

#include <stdexcept>
#include <string>

namespace palvero {

namespace {

// The returned pointer refers into the object and is good only while that object lives unchanged.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString text(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> flag(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw std::runtime_error(std::string("\"") + key + "\" is not a boolean");
    return value->get<bool>();
}

} // namespace

QuickPunchWindowArgs QuickPunchWindowArgs::fromJson(const Json &object, bool darkModeSetting)
{
    QuickPunchWindowArgs args;
    args.token = text(object, "token");
    args.userId = text(object, "userId");
    args.companyId = text(object, "companyId");
    // An explicit false is kept even when the setting is true.
    args.darkMode = flag(object, "isDarkMode").value_or(darkModeSetting);
    args.isProd = flag(object, "isProd");
    return args;
}

bool QuickPunchWindowArgs::isValid() const
{
    // Text made only of spaces counts as missing, but the stored fields themselves stay untrimmed.
    return !token.trimmed().isEmpty() && !userId.trimmed().isEmpty() && !companyId.trimmed().isEmpty();
}

} // namespace palvero
