#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace RTE::Parameter {

class C_Tree;

namespace Detail {

// The live trees, one per definition name and key, created from the definition registry on first
// request. Lock order: the server's lock, then the registry's.
class C_ParameterServerImpl
{
public:
    struct S_InstanceKey
    {
        std::string name;
        int key;

        // By name byte by byte (unsigned), then by key.
        bool operator<(const S_InstanceKey& other) const;
    };

    static C_ParameterServerImpl& GetInstance();

    std::shared_ptr<C_Tree> Get(const std::string& name, int key);
    bool Contains(const std::string& name, int key);
    bool Contains(std::shared_ptr<C_Tree> tree);
    int GetKey(std::shared_ptr<C_Tree> tree);
    std::string GetDefinitionName(std::shared_ptr<C_Tree> tree);
    // The instances of one definition, by ascending key.
    std::vector<std::shared_ptr<C_Tree>> GetList(const std::string& name);
    void Remove(const std::string& name, int key);
    void Clear();

private:
    using Instances = std::map<S_InstanceKey, std::shared_ptr<C_Tree>>;

    C_ParameterServerImpl();

    Instances::const_iterator Find(const std::shared_ptr<C_Tree>& tree) const;
    S_InstanceKey GetInstanceKey(const std::shared_ptr<C_Tree>& tree) const;

    Instances m_instances;
    std::recursive_mutex m_mutex;
};

} // namespace Detail

} // namespace RTE::Parameter
