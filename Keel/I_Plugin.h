#pragma once

#include <memory>
#include <string>

namespace RTE {

// Interface of every object made by the plug-in factory.
class I_Plugin
{
public:
    I_Plugin() = default;
    I_Plugin(const I_Plugin&) = default;
    I_Plugin& operator=(const I_Plugin&) = default;
    virtual ~I_Plugin();

    // The plug-in's category.
    virtual std::string GetPluginName() const = 0;
    // The plug-in's name within its category.
    virtual std::string GetPluginType() const = 0;
    virtual std::string GetPluginDescription() const = 0;
};

// Names the category and name for which a creator is called.
class I_CreationContext
{
public:
    I_CreationContext() = default;
    I_CreationContext(const I_CreationContext&) = default;
    I_CreationContext& operator=(const I_CreationContext&) = default;
    virtual ~I_CreationContext();

    virtual std::string GetPluginName() const = 0;
    virtual std::string GetPluginType() const = 0;
};

// Makes a new plug-in object that the caller owns.
using PluginCreator = std::unique_ptr<I_Plugin> (*)(I_CreationContext* context);

} // namespace RTE
