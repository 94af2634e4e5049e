#pragma once

#include "devserver/api_kit.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <string>

namespace devserver::accounting {

/// The sort, direction and page of a sales list GET ("sort_by", "sort_dir", "limit", "cursor").
struct ListQuery {
    std::string sortBy;
    bool ascending = false;
    int limit = 0;
    int offset = 0;
};

/// Reads the list query; a field outside `sortable`, a bad direction, limit or cursor answers 400.
ListQuery readListQuery(const ApiCall &call, const QStringList &sortable);

/// Orders the rows by the query's field (ties by id) and answers {key: page, "next_cursor"}.
Json listPage(QList<Json> rows, const ListQuery &query, const char *key,
              int (*compare)(const Json &, const Json &, const std::string &));

} // namespace devserver::accounting
