// Load and unload steps of the data-object library; linked last so that every
// constant of the library exists before these run.
#include "Tessera/I_ParticleShape.h"
#include "Tessera/MetaTypeRegistrar.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/TrackFilter.h"

#include "Keel/OperatingSystem/SystemInfo.h"
#include "Stratum/I_Buffer.h"

#include <QMetaType>

#include <memory>

// Particle shapes come from the host application; the registry starts empty.
std::map<unsigned short, DataObjects::I_ParticleShape::Creator> DataObjects::I_ParticleShape::registry;

namespace {

struct TesseraStartup
{
    TesseraStartup()
    {
        qRegisterMetaType<std::shared_ptr<const BufferApi::I_Buffer>>();
        const DataObjects::Private::MetaTypeRegistrar metaTypes;
        // Half of the physical memory for loaded particle snapshots, set without the manager's lock.
        DataObjects::ParticleFieldMemoryManager::m_maximumMemoryOfSnapshots =
            DataObjects::Private::ParticleMemoryLimitForTotal(RTE::C_SystemInfo::GetInstance().GetMemoryTotal());
    }
};

const TesseraStartup startup;

} // namespace

// Track-filter labels, copies of the quantity names as translated at load.
const std::map<DataObjects::TrackFilter::Type, QString> DataObjects::TrackFilter::typeLabels = [] {
    namespace Names = DataObjects::ParticleQuantityNames;
    const QString* const labels[] = {&Names::trackLength,   &Names::positionX,     &Names::positionY,
                                     &Names::positionZ,     &Names::velocityU,     &Names::velocityV,
                                     &Names::velocityW,     &Names::velocityNorm,  &Names::accelerationX,
                                     &Names::accelerationY, &Names::accelerationZ, &Names::accelerationNorm,
                                     &Names::intensity,     &Names::scalarField};
    std::map<DataObjects::TrackFilter::Type, QString> map;
    for (int type = 0; type < 14; ++type)
        map.emplace(static_cast<DataObjects::TrackFilter::Type>(type), *labels[type]);
    return map;
}();

// Scalar names of particles, empty until a reader or the host maps them.
std::map<QString, unsigned int> DataObjects::ParticleWithScalars::scalarMap;
