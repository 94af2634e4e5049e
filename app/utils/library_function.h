#pragma once

#include <QtCore/QLibrary>

#include <type_traits>

namespace palvero {

/// Points `function` at the symbol `name` of `library` (loading it on first use); answers
/// whether it was found. For libraries opened at first use rather than linked.
template <typename Function>
bool resolveLibraryFunction(QLibrary &library, Function &function, const char *name)
{
    static_assert(std::is_pointer_v<Function>);
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace palvero
