/*
 * Keeps the live trees in a map ordered by definition name and key, guarded by one recursive
 * mutex. Get fills the map through the definition registry, and Remove and Clear drop entries from
 * it. Questions that start from a tree go through Find, which compares pointers, and
 * GetInstanceKey, which turns a miss into an exception. Both helpers take no lock and rely on
 * their caller to hold it.
 */
#include "Keel/Parameter/C_ParameterServerImpl.h"

#include "Keel/Exception.h"
#include "Keel/Parameter/C_Tree.h"
#include "Keel/Parameter/DefinitionRegistry.h"

#include <QString>

#include <climits>
#include <tuple>

namespace RTE::Parameter::Detail {

using Lock = std::lock_guard<std::recursive_mutex>;

// The name decides first, so the instances of one definition lie next to each other, which GetList
// depends on: ("A", 5) comes before ("B", 1).
bool C_ParameterServerImpl::S_InstanceKey::operator<(const S_InstanceKey& other) const
{
    // std::string compares its characters as unsigned char.
    return std::tie(name, key) < std::tie(other.name, other.key);
}

C_ParameterServerImpl& C_ParameterServerImpl::GetInstance()
{
    static C_ParameterServerImpl server;
    return server;
}

C_ParameterServerImpl::C_ParameterServerImpl() = default;

std::shared_ptr<C_Tree> C_ParameterServerImpl::Get(const std::string& name, int key)
{
    const Lock lock(m_mutex);
    const S_InstanceKey instanceKey{name, key};
    const auto found = m_instances.find(instanceKey);
    if (found != m_instances.end())
        return found->second;
    // Create throws for an unknown name before anything is stored, so a later Get tries again. The
    // mutex stays held meanwhile, and being recursive it lets a factory on this thread call the
    // server.
    auto tree = DefinitionRegistry::Instance().Create(QString::fromLatin1(name.data(), qsizetype(name.size())));
    m_instances.emplace(instanceKey, tree);
    return tree;
}

bool C_ParameterServerImpl::Contains(const std::string& name, int key)
{
    const Lock lock(m_mutex);
    return m_instances.count(S_InstanceKey{name, key}) != 0;
}

bool C_ParameterServerImpl::Contains(std::shared_ptr<C_Tree> tree)
{
    const Lock lock(m_mutex);
    return Find(tree) != m_instances.end();
}

int C_ParameterServerImpl::GetKey(std::shared_ptr<C_Tree> tree)
{
    const Lock lock(m_mutex);
    return GetInstanceKey(tree).key;
}

std::string C_ParameterServerImpl::GetDefinitionName(std::shared_ptr<C_Tree> tree)
{
    const Lock lock(m_mutex);
    return GetInstanceKey(tree).name;
}

std::vector<std::shared_ptr<C_Tree>> C_ParameterServerImpl::GetList(const std::string& name)
{
    const Lock lock(m_mutex);
    std::vector<std::shared_ptr<C_Tree>> trees;
    // INT_MIN is the smallest key, so the walk starts at the first instance of the name, negative
    // keys included. With A/-2, A/7 and B/0, the list for A begins at -2 and stops at B.
    for (auto it = m_instances.lower_bound(S_InstanceKey{name, INT_MIN});
         it != m_instances.end() && it->first.name == name; ++it)
        trees.push_back(it->second);
    return trees;
}

void C_ParameterServerImpl::Remove(const std::string& name, int key)
{
    const Lock lock(m_mutex);
    // Drops only the server's reference: holders keep their tree, while the next Get for this pair
    // creates a new one. A pair that is not stored is ignored.
    m_instances.erase(S_InstanceKey{name, key});
}

void C_ParameterServerImpl::Clear()
{
    const Lock lock(m_mutex);
    m_instances.clear();
}

C_ParameterServerImpl::Instances::const_iterator C_ParameterServerImpl::Find(
    const std::shared_ptr<C_Tree>& tree) const
{
    // The map is ordered by key and not by tree, so finding a tree takes a linear scan.
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it->second == tree)
            return it;
    }
    return m_instances.end();
}

C_ParameterServerImpl::S_InstanceKey C_ParameterServerImpl::GetInstanceKey(const std::shared_ptr<C_Tree>& tree) const
{
    const auto found = Find(tree);
    if (found == m_instances.end())
        RTE_THROW(RTE::Exception, QStringLiteral("Given tree not found"));
    // Returned by value, so the name and key stay valid after the entry is removed.
    return found->first;
}

} // namespace RTE::Parameter::Detail
