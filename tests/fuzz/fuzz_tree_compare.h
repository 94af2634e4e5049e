#pragma once

// Helpers of the fuzz targets: walks JSON trees without recursion, so a deep input checks the
// reader rather than the harness's own stack.

#include "mervane_shared/json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace palvero_fuzz {

[[noreturn]] inline void finding(const char *what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char *what)
{
    if (!holds)
        finding(what);
}

/// Same shape, same kinds (integer, unsigned, decimal kept apart), same key order, same values;
/// decimals compared bit for bit so that -0.0 and 0.0 differ.
inline bool sameTree(const Json &a, const Json &b)
{
    std::vector<std::pair<const Json *, const Json *>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->type() != y->type() || x->size() != y->size())
            return false;
        if (x->is_object()) {
            for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                if (i.key() != j.key())
                    return false;
                pending.emplace_back(&*i, &*j);
            }
        } else if (x->is_array()) {
            for (std::size_t i = 0; i < x->size(); ++i)
                pending.emplace_back(&(*x)[i], &(*y)[i]);
        } else if (x->is_number_float()) {
            const double p = x->get<double>();
            const double q = y->get<double>();
            if (std::memcmp(&p, &q, sizeof p) != 0)
                return false;
        } else if (*x != *y) {
            return false;
        }
    }
    return true;
}

/// Levels of arrays and objects: 0 for a scalar, 1 for [] or {}.
inline int treeDepth(const Json &root)
{
    int deepest = 0;
    std::vector<std::pair<const Json *, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, above] = pending.back();
        pending.pop_back();
        if (!node->is_structured())
            continue;
        const int level = above + 1;
        deepest = std::max(deepest, level);
        for (const Json &child : *node)
            pending.emplace_back(&child, level);
    }
    return deepest;
}

/// Every value of the tree, the root first; the readers are run on each of them.
inline std::vector<const Json *> allValues(const Json &root, std::size_t limit)
{
    std::vector<const Json *> out{&root};
    for (std::size_t i = 0; i < out.size() && out.size() < limit; ++i) {
        if (out[i]->is_structured()) {
            for (const Json &child : *out[i])
                out.push_back(&child);
        }
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace palvero_fuzz
