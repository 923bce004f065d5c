/*
 * Declares the process-wide registry through which attributes are made by type; creators must be
 * registered before CreateAttribute can find them.
 */
#pragma once

#include "Stratum/I_Attribute.h"

#include <map>

namespace BufferApi {

class C_AttributeBaseParam;

class C_AttributeFactory
{
public:
    using Creator = I_AttributeBase* (*)(const C_AttributeBaseParam&);

    // The instance is built on the first call, so code that runs during static initialization can
    // already register creators.
    static C_AttributeFactory& GetInstance();

    C_AttributeFactory& operator=(const C_AttributeFactory&) = default;

    bool Register(const E_AttributeType& type, Creator creator);
    bool UnregisterObject(const E_AttributeType& type);
    // Null when the type has no creator; the creator's exceptions pass through.
    I_AttributeBase* CreateAttribute(const E_AttributeType& type, const C_AttributeBaseParam& param) const;

private:
    C_AttributeFactory() = default;
    C_AttributeFactory(const C_AttributeFactory&) = default;
    virtual ~C_AttributeFactory() = default;

    std::map<E_AttributeType, Creator> m_creators;
};

} // namespace BufferApi
