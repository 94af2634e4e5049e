#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace palvero {

class EngineContext;
class ModuleRegistry;

/// The instances of the services that the modules provide to the main application: each made
/// from its registry entry on first use (or at once, as the entry says) and dropped in reverse
/// order of making.
class ModuleProviders final {
public:
    /// Makes the providers the registry starts at once, in their order.
    ModuleProviders(const ModuleRegistry &registry, EngineContext &context);
    ~ModuleProviders();
    ModuleProviders(const ModuleProviders &) = delete;
    ModuleProviders &operator=(const ModuleProviders &) = delete;

    EngineContext &context() const { return _context; }

    /// The provider of type `T`; throws std::logic_error when no module provides it.
    template <typename T>
    T &get()
    {
        return *static_cast<T *>(instance(std::type_index(typeid(T))));
    }
    /// Whether it has been made.
    template <typename T>
    bool has() const
    {
        return find(std::type_index(typeid(T))) != nullptr;
    }

private:
    void *instance(std::type_index type);
    void *find(std::type_index type) const;

    const ModuleRegistry &_registry;
    EngineContext &_context;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> _made;
    std::vector<std::type_index> _making; ///< guards against providers that need each other
};

} // namespace palvero
