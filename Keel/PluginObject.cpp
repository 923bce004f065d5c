/*
 * Stores copies of the given texts, so the caller's strings need not outlive the constructor call.
 */
#include "Keel/PluginObject.h"

namespace RTE {

C_PluginObject::C_PluginObject(const std::string& category, const std::string& name,
                               const std::string& description, PluginCreator creator)
    : m_category(category), m_name(name), m_description(description), m_creator(creator)
{
}

C_PluginObject::~C_PluginObject() = default;

} // namespace RTE
