#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace palvero {

class EngineContext;

/// Keeps the per-user start-at-sign-in entry in line with the autoStart setting. The entry itself
/// comes with the desktop integration; until then there is nothing to write.
class AutostartService final {
public:
    explicit AutostartService(EngineContext &context) : _context(context) {}

    /// Never fails; an error of the entry is logged as WARN and swallowed.
    QCoro::Task<> ensureMatchesSetting(bool enabled);

    /// The program the entry starts: "<root>/current/<name>" when the running program is
    /// installed, so that the entry follows every update; the running program otherwise.
    static QString launchPath();

private:
    EngineContext &_context;
};

} // namespace palvero
