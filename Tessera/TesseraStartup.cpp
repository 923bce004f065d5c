// Load and unload steps of the data-object library; linked last so that every
// constant of the library exists before these run.
#include "Tessera/I_ParticleShape.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include "Keel/OperatingSystem/SystemInfo.h"

// Particle shapes come from the host application; the registry starts empty.
std::map<unsigned short, DataObjects::I_ParticleShape::Creator> DataObjects::I_ParticleShape::registry;

namespace {

struct TesseraStartup
{
    TesseraStartup()
    {
        // Half of the physical memory for loaded particle snapshots, set without the manager's lock.
        DataObjects::ParticleFieldMemoryManager::m_maximumMemoryOfSnapshots =
            DataObjects::Private::ParticleMemoryLimitForTotal(RTE::C_SystemInfo::GetInstance().GetMemoryTotal());
    }
};

const TesseraStartup startup;

} // namespace

// Scalar names of particles, empty until a reader or the host maps them.
std::map<QString, unsigned int> DataObjects::ParticleWithScalars::scalarMap;
