#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace RTE::Parameter {

class C_Tree;

using TreeFactory = std::function<std::shared_ptr<C_Tree>()>;

struct DefinitionRegistryData
{
    std::map<QString, TreeFactory> definitions;
    std::recursive_mutex mutex;
};

// The process-wide map from a definition name to the factory that builds a fresh tree of it.
// Copies share the one map.
class DefinitionRegistry
{
public:
    static DefinitionRegistry& Instance();

    DefinitionRegistry(const DefinitionRegistry&) = default;

    void Register(const QString& name, TreeFactory factory);
    void Deregister(const QString& name);
    void Clear();
    bool Contains(const QString& name);
    // Runs the factory under the registry's lock, so that it may use the registry itself.
    std::shared_ptr<C_Tree> Create(const QString& name);

private:
    DefinitionRegistry();

    std::shared_ptr<DefinitionRegistryData> m_data;
};

} // namespace RTE::Parameter
