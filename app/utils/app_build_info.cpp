/*
 * Keeps the label compiled into the program and derives the shorter one for display from it.
 */
#include "utils/app_build_info.h"

#ifndef PALVERO_BUILD_LABEL
#define PALVERO_BUILD_LABEL "main-unknown"
#endif

namespace palvero {

namespace {
constexpr qsizetype kCommitChars = 8;
}

QString AppBuildInfo::buildLabel()
{
    return QStringLiteral(PALVERO_BUILD_LABEL);
}

QString AppBuildInfo::displayLabelFor(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("dev");
    // Branch names may hold dashes too, so the last one splits: "feature-x-0123456789ab" becomes
    // "feature-x-456789ab".
    const qsizetype dash = trimmed.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == trimmed.size() - 1)
        return trimmed;
    const QString commit = trimmed.mid(dash + 1);
    return trimmed.left(dash) + QLatin1Char('-')
        + (commit.size() > kCommitChars ? commit.right(kCommitChars) : commit);
}

} // namespace palvero
