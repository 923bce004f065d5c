/*
 * Holds the texts and the creator of one registered plug-in, with no setters to change them after
 * construction. The text getters return references into the object, so they end with it; the
 * creator is returned by value.
 */
#pragma once

#include "Keel/I_Plugin.h"

#include <string>

namespace RTE {

// One entry of the plug-in factory.
class C_PluginObject
{
public:
    C_PluginObject(const std::string& category, const std::string& name, const std::string& description,
                   PluginCreator creator);
    virtual ~C_PluginObject();

    const std::string& GetCategory() const { return m_category; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    PluginCreator GetCreator() const { return m_creator; }

private:
    std::string m_category;
    std::string m_name;
    std::string m_description;
    PluginCreator m_creator;
};

} // namespace RTE
