// The registration table of the set library: what it registers at load and undoes at unload,
// one row per registration. Linked last so that every constant of the library exists before
// these run. Each row runs under the plug-in registry's guard: whatever it throws becomes a
// registration error and the load goes on.
#include "Cohort/CohortStartup.h"

#include "Cohort/C_Set.h"
#include "Cohort/GenericSet.h"
#include "Cohort/HypersamplingSet.h"
#include "Cohort/MultiSet.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/PODSetBase.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ReaderWriter/C_AttributeReader.h"
#include "Cohort/ReaderWriter/C_ScaleReader.h"
#include "Cohort/ReaderWriter/C_TraceReader.h"
#include "Cohort/ReaderWriter/ImageWriterFile.h"
#include "Cohort/ReaderWriter/ImsFrameReader.h"
#include "Cohort/ReaderWriter/MaskReader.h"
#include "Cohort/ReaderWriter/ScalarFieldStream.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetFileDesc.h"
#include "Cohort/SetIndex.h"
#include "Cohort/SetTools.h"
#include "Cohort/StreamSet.h"
#include "Cohort/XYPlotSet.h"

#include "Tessera/SetTypeIds.h"

#include "Keel/FeatureFlags.h"
#include "Keel/PluginRegistry.h"

#include <iterator>

namespace {

// Bound to the unregister function below by the last row of the table, so the flag is registered
// after everything else and is the first thing withdrawn at unload.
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
    // Handed out by loadRegistrations() as the row's label; neither loading nor unloading reads
    // it.
    const char* what;
    void (*load)();
    // Null where a registration has nothing to undo; the destructor tests for that before it
    // calls.
    void (*unload)();
};

namespace Ids = DataObjects::SetTypeIds;
using namespace SetApi::Private;

// A row's position fixes its place in both directions, so a registration that relies on another
// belongs below it. The lambdas capture nothing and therefore convert to plain function pointers,
// which lets the table be constexpr: it is complete before any constructor of a static object
// runs. The set type ids inside them are read only when a row is loaded, not when the table is
// built.
constexpr LoadStep LoadSteps[] = {
    {"ImsFrameReader", &SetApi::ImsFrameReader::pluginRegister, &SetApi::ImsFrameReader::pluginUnregister},
    {"MaskReader", &SetApi::MaskReader::pluginRegister, &SetApi::MaskReader::pluginUnregister},
    {"C_ScalarFieldReader", &SetApi::C_ScalarFieldReader::pluginRegister,
     &SetApi::C_ScalarFieldReader::pluginUnregister},
    {"Set", [] { registerFileSetKind(QStringLiteral("Set")); }, nullptr},
    {"SET_TYPE_ID_RECORDING", [] { registerFileSetKind(Ids::Recording); }, nullptr},
    {"SET_TYPE_ID_IMAGE", [] { registerFileSetKind(Ids::Image); }, nullptr},
    {"SET_TYPE_ID_RGB", [] { registerFileSetKind(Ids::Rgb); }, nullptr},
    {"SET_TYPE_ID_VECTOR", [] { registerFileSetKind(Ids::Vector); }, nullptr},
    {"SET_TYPE_ID_PLOT", [] { registerFileSetKind(Ids::Plot); }, nullptr},
    {"SET_TYPE_ID_FOLDER", [] { registerFileSetKind(Ids::Folder); }, nullptr},
    {"SET_TYPE_ID_TRASHCAN", [] { registerFileSetKind(Ids::Trashcan); }, nullptr},
    {"SET_TYPE_ID_CALIBRATION", [] { registerFileSetKind(Ids::Calibration); }, nullptr},
    {"SET_TYPE_ID_PROPERTIES", [] { registerFileSetKind(Ids::Properties); }, nullptr},
    {"SET_TYPE_ID_STRAIN_PLOT", [] { registerFileSetKind(Ids::StrainPlot); }, nullptr},
    {"OpticalTransferFunctionSet", [] { registerGenericSetKind(Ids::OpticalTransferFunctionSet); }, nullptr},
    {"VolumeSelfCalibrationResultSet", [] { registerGenericSetKind(Ids::VolumeSelfCalibrationResultSet); },
     nullptr},
    {"RamanProcView", [] { registerGenericSetKind(Ids::RamanProcView); }, nullptr},
    {"RamanDBView", [] { registerGenericSetKind(Ids::RamanDBView); }, nullptr},
    {"Object3DFolder", [] { registerGenericSetKind(Ids::Object3DFolder); }, nullptr},
    {"Hypersampling.Parameter", &registerHypersamplingParameters, &unregisterHypersamplingParameters},
    {"HyperSamplingSet", &registerHypersamplingSet, nullptr},
    {"RecordingLoop", &registerMultiSet, nullptr},
    {"Object3D", &registerObject3DSet, nullptr},
    {"PODImage", &registerPODImageSet, nullptr},
    {"PODVector", &registerPODVectorSet, nullptr},
    {"C_AttributeReader", &SetApi::Private::C_AttributeReader::pluginRegister,
     &SetApi::Private::C_AttributeReader::pluginUnregister},
    {"ParticleField", &registerParticleFieldSet, nullptr},
    {"SET_TYPE_ID_SCATTER_PLOT", &registerScatterPlotSet, nullptr},
    {"StreamSet", &registerStreamSet, nullptr},
    {"SET_TYPE_ID_XY_PLOT", &registerXYPlotSet, nullptr},
    {"write semaphore", &createWriteSemaphore, &releaseWriteSemaphore},
    {"C_ScaleReader", &SetApi::C_ScaleReader::pluginRegister, &SetApi::C_ScaleReader::pluginUnregister},
    {"C_TraceReader", &SetApi::C_TraceReader::pluginRegister, &SetApi::C_TraceReader::pluginUnregister},
    {"SetFileDesc", &registerSetFileDescMetaType, nullptr},
    {"SetIndex", &registerSetIndexMetaType, nullptr},
    {"SetApiSupportsDifferentFrameSizes", &RegisterDifferentFrameSizesFlag, &UnregisterDifferentFrameSizesFlag},
};

// Ties the table to the lifetime of one static object, so that construction performs the load and
// destruction the unload.
struct CohortStartup
{
    CohortStartup()
    {
        // The guard is entered once per row rather than once around the loop, which is what lets
        // the rows after a failed one still run.
        for (const LoadStep& step : LoadSteps)
            RTE::C_PluginRegistry::RunRegistration(step.load);
    }

    ~CohortStartup()
    {
        // Walks from the last row to the first. With the present table that withdraws the frame
        // size flag, then C_TraceReader, C_ScaleReader and the write semaphore, and ends with
        // ImsFrameReader; the rows without an unload function in between are passed over.
        for (auto step = std::rbegin(LoadSteps); step != std::rend(LoadSteps); ++step) {
            if (!step->unload)
                continue;
            // The try block sits inside the loop so that one failing step does not keep the
            // remaining ones from running. An exception that left the destructor would end the
            // process, as destructors are noexcept by default.
            try {
                step->unload();
            } catch (...) {
                // An unload step never throws out of the library's unload.
            }
        }
    }

    // A copy would run every unload step again when it is destroyed.
    CohortStartup(const CohortStartup&) = delete;
    CohortStartup& operator=(const CohortStartup&) = delete;
};

// The single instance, whose initialisation runs the load steps. Nothing refers to it by name; it
// exists for its constructor and destructor.
const CohortStartup startup;

} // namespace

// Built from the table alone, not from what the registry accepted: a row whose registration failed
// is listed like the others.
std::vector<std::string> SetApi::Private::loadRegistrations()
{
    std::vector<std::string> rows;
    for (const LoadStep& step : LoadSteps)
        rows.emplace_back(step.what);
    return rows;
}
