/*
 * Keeps a table from attribute type to creator function and makes attributes by looking the type
 * up and calling the creator.
 */
#include "Stratum/C_AttributeFactory.h"

namespace BufferApi {

C_AttributeFactory& C_AttributeFactory::GetInstance()
{
    static C_AttributeFactory instance;
    return instance;
}

// emplace leaves an existing entry alone, so a second creator for the same type is refused with
// false.
bool C_AttributeFactory::Register(const E_AttributeType& type, Creator creator)
{
    return m_creators.emplace(type, creator).second;
}

bool C_AttributeFactory::UnregisterObject(const E_AttributeType& type)
{
    return m_creators.erase(type) != 0;
}

I_AttributeBase* C_AttributeFactory::CreateAttribute(const E_AttributeType& type,
                                                     const C_AttributeBaseParam& param) const
{
    const auto it = m_creators.find(type);
    return it == m_creators.end() ? nullptr : it->second(param);
}

} // namespace BufferApi
