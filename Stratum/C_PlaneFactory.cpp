/*
 * Maps element types to creator functions in one process-wide registry. The free CreatePlane
 * functions wrap their arguments in a C_PlaneBaseParam and look the type up there, so a creator
 * must be registered before planes of its type can be made.
 */
#include "Stratum/C_PlaneFactory.h"

namespace BufferApi {

C_PlaneFactory* C_PlaneFactory::GetInstance()
{
    static C_PlaneFactory instance;
    return &instance;
}

bool C_PlaneFactory::Register(const E_DataType& type, Creator creator)
{
    // An existing entry stays: a second creator for the same type is refused with false.
    return m_creators.emplace(type, creator).second;
}

I_PlaneBase* C_PlaneFactory::CreatePlane(const E_DataType& type, const C_PlaneBaseParam& param) const
{
    const auto it = m_creators.find(type);
    if (it == m_creators.end())
        return nullptr;
    try {
        return it->second(param);
    } catch (...) {
        return nullptr;
    }
}

void C_PlaneFactory::Clear()
{
    m_creators.clear();
}

I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height)
{
    return CreatePlane(type, width, height, nullptr);
}

I_PlaneBase* CreatePlane(E_DataType type, unsigned width, unsigned height, void* memory)
{
    return C_PlaneFactory::GetInstance()->CreatePlane(type, C_PlaneBaseParam(width, height, memory));
}

} // namespace BufferApi
