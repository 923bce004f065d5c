#include "Tessera/I_ParticleShape.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using Manager = DataObjects::ParticleFieldMemoryManager;

// Each test runs in a process of its own, so this one sees the state right after the load.
TEST(TesseraLoad, ParticleRegistriesAndMemoryLimit)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { DataObjects::I_ParticleShape::Create(1); }),
              "Unknown shape of id 1");
    EXPECT_TRUE(DataObjects::ParticleWithScalars::scalarMap.empty());

    const std::uint64_t total = RTE::C_SystemInfo::GetInstance().GetMemoryTotal();
    ASSERT_GT(total, 0u);
    EXPECT_EQ(Manager::GetMemoryManagerLimit(), total * 512);
    EXPECT_TRUE(Manager::IsMemoryManagerActive());
    EXPECT_EQ(Manager::GetMinimalNumberOfLoadedSnapshotsPerParticleField(), 13u);
    EXPECT_EQ(Manager::GetMemoryUsage(), 0u);
    EXPECT_EQ(Manager::m_queuedMaximumMemoryOfSnapshots, 0u);
}

} // namespace
