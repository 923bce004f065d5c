#pragma once

#include "Cohort/ReaderWriter/ImsFrameReader.h"

#include "Keel/I_Plugin.h"

#include <memory>
#include <string>

namespace SetApi {

// The reader plug-in "Masks": an IMS frame reader of mask streams under an identity of its own.
class MaskReader : public ImsFrameReader
{
public:
    static constexpr const char* Category = "Cohort.Recording.MaskFrameReader";
    static constexpr const char* PluginName = "Masks";
    static constexpr const char* Description = "Reader for 8-bit (bool) mask data.";

    MaskReader();
    ~MaskReader() override;

    std::string GetPluginName() const override;
    std::string GetPluginType() const override;
    std::string GetPluginDescription() const override;

    // A new, unopened reader; the context is not used.
    static std::unique_ptr<RTE::I_Plugin> CreateObject(RTE::I_CreationContext*);
    // Whatever the registration throws becomes a registration error of the factory.
    static void pluginRegister();
    static void pluginUnregister();
    void pluginAutoRegister() { pluginUnregister(); }
};

} // namespace SetApi
