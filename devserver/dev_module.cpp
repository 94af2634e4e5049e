#include "devserver/dev_module.h"

#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

std::vector<DevModule> &registeredModules()
{
    static std::vector<DevModule> modules;
    return modules;
}

} // namespace

bool registerDevModule(DevModule module)
{
    auto &modules = registeredModules();
    const auto place = std::upper_bound(modules.begin(), modules.end(), module, [](const DevModule &a, const DevModule &b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    modules.insert(place, std::move(module));
    return true;
}

const std::vector<DevModule> &devModules()
{
    return registeredModules();
}

} // namespace devserver
