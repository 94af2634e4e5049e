/*
 * Maps a route's category text to its position on the settings screen and a position back to one
 * route name, so that aliases fold together: "logs" gives 2, and 2 gives "security".
 */
#include "viewmodels/company_settings/company_settings_categories.h"

#include <QtCore/QStringList>

namespace palvero::company_categories {

int indexForCategory(const QString &text)
{
    const QString category = text.trimmed().toLower();
    // The row number is the position, so the rows must keep the order of the enum. Row 0 is empty
    // and not searched: Company is what remains when no other row matches.
    const QStringList aliases[] = {
        {},
        {QStringLiteral("users"), QStringLiteral("user"), QStringLiteral("user-management"), QStringLiteral("members"),
         QStringLiteral("mitglieder")},
        {QStringLiteral("security"), QStringLiteral("logs"), QStringLiteral("security-logs"), QStringLiteral("sicherheit")},
        {QStringLiteral("reports"), QStringLiteral("analytics"), QStringLiteral("reporting")},
        {QStringLiteral("support"), QStringLiteral("external"), QStringLiteral("access")},
    };
    for (int position = Users; position < kCount; ++position)
        if (aliases[position].contains(category))
            return position;
    return Company;
}

QString categoryForIndex(int position)
{
    switch (position) {
    case Users: return QStringLiteral("users");
    case Security: return QStringLiteral("security");
    case Reports: return QStringLiteral("reports");
    case Support: return QStringLiteral("support");
    default: return QStringLiteral("company");
    }
}

} // namespace palvero::company_categories
