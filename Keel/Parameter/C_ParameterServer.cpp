/*
 * Gives callers a stateless front to the live parameter trees. Lookup, creation on demand, locking
 * and errors are those of the implementation singleton, so a change in behaviour belongs there and
 * not here.
 */
#include "Keel/Parameter/C_ParameterServer.h"

#include "Keel/Parameter/C_ParameterServerImpl.h"

#include <utility>

namespace RTE::Parameter {

using Detail::C_ParameterServerImpl;

C_ParameterServer& C_ParameterServer::GetInstance()
{
    // Built on the first call; C++ lets just one thread run the constructor while others wait.
    static C_ParameterServer server;
    return server;
}

std::shared_ptr<C_Tree> C_ParameterServer::Get(const std::string& name, int key)
{
    return C_ParameterServerImpl::GetInstance().Get(name, key);
}

bool C_ParameterServer::Contains(const std::string& name, int key)
{
    return C_ParameterServerImpl::GetInstance().Contains(name, key);
}

bool C_ParameterServer::Contains(std::shared_ptr<C_Tree> tree)
{
    return C_ParameterServerImpl::GetInstance().Contains(std::move(tree));
}

// A tree that is not stored has no key to report, so the call throws RTE::Exception;
// Contains(tree) tests for that beforehand.
int C_ParameterServer::GetKey(std::shared_ptr<C_Tree> tree)
{
    return C_ParameterServerImpl::GetInstance().GetKey(std::move(tree));
}

std::string C_ParameterServer::GetDefinitionName(std::shared_ptr<C_Tree> tree)
{
    return C_ParameterServerImpl::GetInstance().GetDefinitionName(std::move(tree));
}

std::vector<std::shared_ptr<C_Tree>> C_ParameterServer::GetList(const std::string& name)
{
    return C_ParameterServerImpl::GetInstance().GetList(name);
}

void C_ParameterServer::Remove(const std::string& name, int key)
{
    C_ParameterServerImpl::GetInstance().Remove(name, key);
}

} // namespace RTE::Parameter
