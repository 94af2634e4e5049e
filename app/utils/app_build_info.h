#pragma once

#include <QtCore/QString>

namespace palvero {

/// The label of this build: "<branch>-<commit>", taken from git when the build was configured.
struct AppBuildInfo final {
    /// The label as the build fixed it.
    static QString buildLabel();
    /// The label the login screen shows (see `displayLabelFor`).
    static QString displayLabel() { return displayLabelFor(buildLabel()); }
    /// Trimmed; "dev" when empty; with a "-" inside (not first, not last) the part after the
    /// last "-" is cut to its last 8 characters.
    static QString displayLabelFor(const QString &label);
};

} // namespace palvero
