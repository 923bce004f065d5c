// Load and unload steps of the set library; linked last so that every constant of the library
// exists before these run. Each step runs under the plug-in registry's guard: whatever it
// throws becomes a registration error and the load goes on.
#include "Cohort/GenericSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/ImageWriterFile.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetIndex.h"
#include "Cohort/SetTools.h"
#include "Cohort/StreamSet.h"

#include "Keel/FeatureFlags.h"
#include "Keel/PluginRegistry.h"

#include <iterator>

namespace {

void RegisterDifferentFrameSizesFlag()
{
    Service::FeatureFlags::instance().registerFlag(
        SetApi::DifferentFrameSizesFlag, QStringLiteral("N12: Different frame sizes in IM7 and stream sets."),
        QStringLiteral("Support of different frame sizes in IM7 files. Reading images from stream sets with "
                       "different frame sizes. Project reload required."),
        QStringLiteral("NoRix 12"), true);
}

void UnregisterDifferentFrameSizesFlag()
{
    Service::FeatureFlags::instance().unregisterFlag(SetApi::DifferentFrameSizesFlag);
}

// One row per registration, in load order; unloading undoes the rows backwards.
struct LoadStep
{
    void (*load)();
    void (*unload)();
};

constexpr LoadStep LoadSteps[] = {
    {&SetApi::Private::registerGenericSetKinds, nullptr},
    {&SetApi::Private::registerParticleFieldSet, nullptr},
    {&SetApi::Private::registerSetFileDescMetaType, nullptr},
    {&SetApi::Private::registerSetIndexMetaType, nullptr},
    {&RegisterDifferentFrameSizesFlag, &UnregisterDifferentFrameSizesFlag},
    {&SetApi::ImsFrameReader::pluginRegister, &SetApi::ImsFrameReader::pluginUnregister},
    {&SetApi::C_ScalarFieldReader::pluginRegister, &SetApi::C_ScalarFieldReader::pluginUnregister},
    {&SetApi::Private::C_AttributeReader::pluginRegister, &SetApi::Private::C_AttributeReader::pluginUnregister},
    {&SetApi::C_ScaleReader::pluginRegister, &SetApi::C_ScaleReader::pluginUnregister},
    {&SetApi::C_TraceReader::pluginRegister, &SetApi::C_TraceReader::pluginUnregister},
    {&SetApi::Private::createWriteSemaphore, &SetApi::Private::releaseWriteSemaphore},
    {&SetApi::Private::registerStreamSet, nullptr},
};

struct CohortStartup
{
    CohortStartup()
    {
        for (const LoadStep& step : LoadSteps)
            RTE::C_PluginRegistry::RunRegistration(step.load);
    }

    ~CohortStartup()
    {
        for (auto step = std::rbegin(LoadSteps); step != std::rend(LoadSteps); ++step) {
            if (!step->unload)
                continue;
            try {
                step->unload();
            } catch (...) {
                // An unload step never throws out of the library's unload.
            }
        }
    }

    CohortStartup(const CohortStartup&) = delete;
    CohortStartup& operator=(const CohortStartup&) = delete;
};

const CohortStartup startup;

} // namespace
