#pragma once

#include <memory>
#include <string>
#include <vector>

namespace RTE::Parameter {

class C_Tree;

// The process-wide server of live parameter trees; every call goes to the one
// Detail::C_ParameterServerImpl.
class C_ParameterServer
{
public:
    static C_ParameterServer& GetInstance();

    // The tree of the definition name and key, created from the definition registry on first request.
    std::shared_ptr<C_Tree> Get(const std::string& name, int key);
    bool Contains(const std::string& name, int key);
    // Whether this very tree (not an equal one) is stored under any key.
    bool Contains(std::shared_ptr<C_Tree> tree);
    int GetKey(std::shared_ptr<C_Tree> tree);
    std::string GetDefinitionName(std::shared_ptr<C_Tree> tree);
    std::vector<std::shared_ptr<C_Tree>> GetList(const std::string& name);
    void Remove(const std::string& name, int key);

private:
    C_ParameterServer() = default;
};

} // namespace RTE::Parameter
