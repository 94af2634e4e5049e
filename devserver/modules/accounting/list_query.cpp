/*
 * Turns the sort and paging parameters of a request into a ListQuery, then orders the full set of
 * rows and cuts one page from it. The cursor is a row offset written as base64, so nothing is kept
 * between requests. An offset counts rows in one particular order, so the next page fits only when
 * the same sort and direction come with the cursor.
 */
#include "devserver/modules/accounting/list_query.h"

#include "devserver/modules/accounting/document_totals.h"

#include <QtCore/QByteArray>

#include <algorithm>

namespace devserver::accounting {

namespace {

constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 500;

} // namespace

ListQuery readListQuery(const ApiCall &call, const QStringList &sortable)
{
    ListQuery query;
    const QString sortBy = call.query("sort_by").isEmpty() ? QStringLiteral("issued_date") : call.query("sort_by");
    if (!sortable.contains(sortBy))
        badRequest("sort_by", "names no sortable field");
    query.sortBy = str(sortBy);
    const QString direction = call.query("sort_dir").isEmpty() ? QStringLiteral("desc") : call.query("sort_dir");
    if (direction != QLatin1String("asc") && direction != QLatin1String("desc"))
        badRequest("sort_dir", "must be asc or desc");
    query.ascending = direction == QLatin1String("asc");
    query.limit = kDefaultLimit;
    if (!call.query("limit").isEmpty()) {
        bool ok = false;
        query.limit = call.query("limit").toInt(&ok);
        if (!ok || query.limit < 1)
            badRequest("limit", "must be a positive number");
        // Too large a limit is cut, not refused: 2000 reads as 500, while 0 answers 400.
        query.limit = std::min(query.limit, kMaxLimit);
    }
    if (!call.query("cursor").isEmpty()) {
        bool ok = false;
        // "NTA=" decodes to "50", so the page starts at the 51st row.
        query.offset = QByteArray::fromBase64(call.query("cursor").toLatin1()).toInt(&ok);
        if (!ok || query.offset < 0)
            badRequest("cursor", "is no cursor of this list");
    }
    return query;
}

Json listPage(QList<Json> rows, const ListQuery &query, const char *key,
              int (*compare)(const Json &, const Json &, const std::string &))
{
    using accounting_store::textOf;
    std::stable_sort(rows.begin(), rows.end(), [&](const Json &a, const Json &b) {
        const int order = compare(a, b, query.sortBy);
        if (order != 0)
            return query.ascending ? order < 0 : order > 0;
        // Ties go by ascending id in both directions, which keeps rows from changing places
        // between two pages.
        return textOf(a, "id") < textOf(b, "id");
    });
    Json page = Json::array();
    for (int i = query.offset; i < rows.size() && i < query.offset + query.limit; ++i)
        page.push_back(rows.at(i));
    // With 120 rows and limit 50 the cursors are 50, 100, then null.
    const int next = query.offset + query.limit;
    return {{key, std::move(page)},
            {"next_cursor", next < rows.size() ? Json(QByteArray::number(next).toBase64().toStdString()) : Json(nullptr)}};
}

} // namespace devserver::accounting
