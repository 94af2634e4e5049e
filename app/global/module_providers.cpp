/*
 * Makes module services by type and keeps each for later requests. An entry's make function
 * receives this object and can ask it for other services, so instance may call itself, and what a
 * service needs is finished and stored before it. The destructor relies on that order.
 */
#include "global/module_providers.h"

#include "global/module_registry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace palvero {

ModuleProviders::ModuleProviders(const ModuleRegistry &registry, EngineContext &context)
    : _registry(registry), _context(context)
{
    for (const ModuleRegistry::ProviderEntry *entry : registry.providers())
        if (entry->start == ProviderStart::AtOnce)
            instance(entry->type);
}

ModuleProviders::~ModuleProviders()
{
    // A provider may use those made before it.
    while (!_made.empty())
        _made.pop_back();
}

void *ModuleProviders::find(std::type_index type) const
{
    for (const auto &[madeType, made] : _made)
        if (madeType == type)
            return made.get();
    return nullptr;
}

void *ModuleProviders::instance(std::type_index type)
{
    if (void *made = find(type))
        return made;
    const ModuleRegistry::ProviderEntry *entry = _registry.provider(type);
    if (!entry)
        throw std::logic_error(std::string("no module provides ") + type.name());
    // If A needs B and B needs A, _making holds A and B when A is asked for again, and this throws
    // instead of recursing without end.
    if (std::find(_making.begin(), _making.end(), type) != _making.end())
        throw std::logic_error(std::string("providers need each other: ") + type.name());
    _making.push_back(type);
    // Runs on scope exit, so a make function that throws also clears its mark and a later request
    // can try again.
    struct Unmark {
        std::vector<std::type_index> &making;
        ~Unmark() { making.pop_back(); }
    } unmark{_making};
    std::shared_ptr<void> made = entry->make(*this);
    _made.emplace_back(type, made);
    return made.get();
}

} // namespace palvero
