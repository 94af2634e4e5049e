/*
 * Keeps the process-wide lists through which modules add their routes, guards, raw paths and
 * options. Each list is a static inside a function, built on first use, so registering from
 * another file's initialiser works in whatever order those run. There is no lock: registration has
 * to be over before requests read the lists.
 */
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
    // Sorting by name makes the order independent of initialisation order; an equal name goes
    // behind the earlier one and replaces nothing.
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

namespace {

std::vector<DevGuard> &registeredGuards()
{
    static std::vector<DevGuard> guards;
    return guards;
}

} // namespace

bool registerDevGuard(DevGuard guard)
{
    registeredGuards().push_back(std::move(guard));
    return true;
}

const std::vector<DevGuard> &devGuards()
{
    return registeredGuards();
}

namespace {

std::vector<DevRawRoute> &registeredRawRoutes()
{
    static std::vector<DevRawRoute> routes;
    return routes;
}

std::vector<DevOptions> &registeredOptions()
{
    static std::vector<DevOptions> options;
    return options;
}

} // namespace

bool registerDevRawRoute(DevRawRoute route)
{
    registeredRawRoutes().push_back(std::move(route));
    return true;
}

const DevRawRoute *findDevRawRoute(const QByteArray &method, const QString &path)
{
    // Registration order decides, not length: "/a" registered before "/a/b" takes both. The
    // returned pointer holds until the next registration.
    for (const DevRawRoute &route : registeredRawRoutes())
        if (method == route.method && path.startsWith(QLatin1String(route.pathPrefix)))
            return &route;
    return nullptr;
}

bool registerDevOptions(DevOptions options)
{
    registeredOptions().push_back(std::move(options));
    return true;
}

const std::vector<DevOptions> &devOptions()
{
    return registeredOptions();
}

} // namespace devserver
