/*
 * Turns a snapshot of the time-tracking screen into one relative link, without keeping state or
 * touching the router. The tab chooses the path and the query keys, and small helpers bring dates,
 * id sets and view modes into one fixed text form. Equal inputs in the same time zone so give
 * equal text, and two links can be compared as strings.
 */
#include "viewmodels/timetracking/timetracking_share_link.h"

#include "utils/query_encoder.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <algorithm>

namespace palvero::timetracking {

namespace {

// Month is returned after the switch, so a value outside the three modes also ends as "month".
QString viewModeName(TimeViewMode mode)
{
    switch (mode) {
    case TimeViewMode::day:
        return QStringLiteral("day");
    case TimeViewMode::week:
        return QStringLiteral("week");
    case TimeViewMode::month:
        break;
    }
    return QStringLiteral("month");
}

void addIfNotEmpty(QueryEncoder::Params &params, const char *key, const QString &value)
{
    if (!value.isEmpty())
        params.append({QString::fromLatin1(key), value});
}

} // namespace

QString formatCsvIds(const QSet<QString> &ids)
{
    // A set has no fixed iteration order, so sorting is what keeps the text stable: {"b ", "a", "
    // b"} gives "a,b".
    QStringList kept;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !kept.contains(trimmed))
            kept.append(trimmed);
    }
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return kept.join(QLatin1Char(','));
}

QString fmtUrlDate(const QDateTime &date)
{
    // The day is taken in local time: 23:30 UTC on 4 March is written as 5 March in a zone one
    // hour ahead.
    const QDate day = date.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString buildTimetrackingShareUri(const ShareLinkInputs &inputs)
{
    // Clamped before the cast to ScreenTab, so -1 is treated as tab 0.
    const int tab = std::clamp(inputs.tabIndex, 0, kScreenTabCount - 1);
    const QString category = categoryForTabIndex(tab);
    QString path = QStringLiteral("/activity/") + category;
    QueryEncoder::Params params;
    switch (static_cast<ScreenTab>(tab)) {
    case ScreenTab::bookings:
    case ScreenTab::appointments:
        addIfNotEmpty(params, "user", inputs.viewedUserId.trimmed());
        params.append({QStringLiteral("view"), viewModeName(inputs.viewMode)});
        params.append({QStringLiteral("date"), fmtUrlDate(inputs.focusedDate)});
        break;
    case ScreenTab::shiftPlanning: {
        addIfNotEmpty(params, "users", formatCsvIds(inputs.shiftUserIds));
        const QString &filter = inputs.shiftDepartmentFilter;
        // "__all__" adds no "dept" key; its absence stands for all departments.
        if (filter == u"__none__") {
            params.append({QStringLiteral("dept"), QStringLiteral("none")});
        } else if (filter == u"__selected__") {
            params.append({QStringLiteral("dept"), QStringLiteral("sel")});
            addIfNotEmpty(params, "dept_ids", formatCsvIds(inputs.shiftDepartmentIds));
        }
        params.append({QStringLiteral("date"), fmtUrlDate(inputs.shiftFocusedDay)});
        break;
    }
    case ScreenTab::vacation:
        path += QLatin1Char('/') + inputs.vacationSub;
        // A search text is written only for the sub-page being shown.
        if (inputs.vacationSub == u"manage")
            addIfNotEmpty(params, "vac_q", inputs.vacationManageSearch.trimmed());
        break;
    case ScreenTab::administration:
        path += QLatin1Char('/') + inputs.administrationSub;
        if (inputs.administrationSub == u"members")
            addIfNotEmpty(params, "mem_q", inputs.membersSearch.trimmed());
        else if (inputs.administrationSub == u"departments")
            addIfNotEmpty(params, "dept_q", inputs.departmentsSearch.trimmed());
        else if (inputs.administrationSub == u"locations")
            addIfNotEmpty(params, "q", inputs.locationsSearch.trimmed());
        break;
    }
    return QueryEncoder::withQuery(path, params, QueryEncoder::Style::Form);
}

} // namespace palvero::timetracking
