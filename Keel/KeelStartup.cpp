// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
#include "Keel/KeelStartup.h"

#include "Keel/Compression12bit.h"
#include "Keel/CompressionDEZ.h"
#include "Keel/CompressionFixedBitsOfWord.h"
#include "Keel/CompressionLZ4.h"
#include "Keel/CompressionUncompressed.h"
#include "Keel/CompressionZlib.h"
#include "Keel/CrankAngle.h"
#include "Keel/DegreesPerCycle.h"
#include "Keel/Frequency.h"
#include "Keel/InstructionSet.h"
#include "Keel/LibraryManager.h"
#include "Keel/Locations.h"
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/OperatingSystem/ThreadHandle.h"
#include "Keel/Parameter/C_Action.h"
#include "Keel/Parameter/C_Bool.h"
#include "Keel/Parameter/C_Category.h"
#include "Keel/Parameter/C_Double.h"
#include "Keel/Parameter/C_DoubleList.h"
#include "Keel/Parameter/C_Enumeration.h"
#include "Keel/Parameter/C_EnumerationEntry.h"
#include "Keel/Parameter/C_Integer.h"
#include "Keel/Parameter/C_IntegerList.h"
#include "Keel/Parameter/C_List.h"
#include "Keel/Parameter/C_Text.h"
#include "Keel/Parameter/C_TextList.h"
#include "Keel/Parameter/ParameterStorage.h"
#include "Keel/Percentage.h"
#include "Keel/PluginRegistry.h"
#include "Keel/Rpm.h"
#include "Keel/ThreadExceptionReport.h"
#include "Keel/TimeSpan.h"
#include "Keel/XmlSettingsFormat.h"

#include <array>
#include <memory>

namespace RTE::Private {

namespace {

template <class Codec>
std::unique_ptr<I_Plugin> CreateCodec(I_CreationContext*)
{
    return std::make_unique<Codec>();
}

struct CodecEntry
{
    const char* name;
    const char* description;
    PluginCreator creator;
};

template <class Codec>
constexpr CodecEntry Entry()
{
    return {Codec::Name, Codec::Description, &CreateCodec<Codec>};
}

// Registration order; deregistration runs backwards.
constexpr std::array<CodecEntry, 6> Codecs = {Entry<C_12bit>(),   Entry<C_FixedBitsOfWord>(),
                                              Entry<C_DEZ>(),     Entry<C_LZ4>(),
                                              Entry<C_Uncompressed>(), Entry<C_Zlib>()};

} // namespace

void RegisterCompressionCodecs() noexcept
{
    for (const CodecEntry& codec : Codecs)
    {
        C_PluginRegistry::RunRegistration([&codec] {
            C_PluginRegistry::GetInstance().RegisterPlugin(I_Compression::Category, codec.name,
                                                           codec.description, codec.creator);
        });
    }
}

void DeregisterCompressionCodecs() noexcept
{
    for (auto codec = Codecs.rbegin(); codec != Codecs.rend(); ++codec)
    {
        try
        {
            C_PluginRegistry::GetInstance().DeregisterPlugin(I_Compression::Category, codec->name);
        }
        catch (...)
        {
            // An unload step never throws out of its step.
        }
    }
}

void UnloadPluginLibraries() noexcept
{
    try
    {
        LibraryManager::instance().unloadAllLibraries();
    }
    catch (...)
    {
        // An unload step never throws out of its step.
    }
}

} // namespace RTE::Private

namespace {

// The writers and readers of parameter-tree storage, kind by kind.
void RegisterParameterNodeKinds()
{
    using namespace RTE::Parameter;
    RegisterNodeTypeForStorageSerialization<C_Action>();
    RegisterNodeTypeForStorageSerialization<C_Bool>();
    RegisterNodeTypeForStorageSerialization<C_Category>();
    RegisterNodeTypeForStorageSerialization<C_Double>();
    RegisterNodeTypeForStorageSerialization<C_DoubleList>();
    RegisterNodeTypeForStorageSerialization<C_Enumeration>();
    RegisterNodeTypeForStorageSerialization<C_EnumerationEntry>();
    RegisterNodeTypeForStorageSerialization<C_Integer>();
    RegisterNodeTypeForStorageSerialization<C_IntegerList>();
    RegisterNodeTypeForStorageSerialization<C_List>();
    RegisterNodeTypeForStorageSerialization<C_Text>();
    RegisterNodeTypeForStorageSerialization<C_TextList>();
}

struct KeelStartup
{
    KeelStartup()
    {
        RTE::Private::RegisterCompressionCodecs();
        qRegisterMetaType<RTE::CrankAngle>();
        qRegisterMetaType<RTE::DegreesPerCycle>();
        qRegisterMetaType<RTE::Frequency>();
        qRegisterMetaType<RTE::Percentage>();
        qRegisterMetaType<RTE::Rpm>();
        qRegisterMetaType<RTE::TimeSpan>();
        Common::Private::DetectInstructionSet(&Common::Private::NativeCpuid);
        RTE::XmlSettingsFormat();
        RTE::Locations::Private::load();
        RegisterParameterNodeKinds();
        // The thread-report table exists, empty, from the load on.
        RTE::ThreadExceptionReport::Clean();
        RTE::ThreadHandle::Private::recordMainThread();
    }

    // End steps in reverse order of the load: temporary folders, the load sampler, the codecs,
    // the plug-in libraries (the factory ends after this object).
    ~KeelStartup()
    {
        RTE::Locations::Private::unload();
        RTE::C_SystemInfo::GetInstance().StopCPUThread();
        RTE::Private::DeregisterCompressionCodecs();
        RTE::Private::UnloadPluginLibraries();
    }
};

const KeelStartup startup;

} // namespace
