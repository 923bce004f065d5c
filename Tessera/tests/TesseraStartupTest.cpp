/*
 * Pins down what the library's static data looks like directly after loading, before a
 * QCoreApplication exists. The checks read the shape registry, the memory manager's limits and the
 * label table without setting anything up first, so they depend on no other code in the process
 * having changed that state.
 */
#include "Tessera/I_ParticleShape.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleFieldMemoryManager.h"
#include "Tessera/ProfileDataList.h"
#include "Tessera/TrackFilter.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/SystemInfo.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tessera_startup_test_file {

namespace {

using Manager = DataObjects::ParticleFieldMemoryManager;

// Each test runs in a process of its own, so this one sees the state right after the load.
TEST(TesseraLoad, ParticleRegistriesAndMemoryLimit)
{
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // No shape is registered under id 1 at this point, so creating one throws.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { DataObjects::I_ParticleShape::Create(1); }),
              "Unknown shape of id 1");
    EXPECT_TRUE(DataObjects::ParticleWithScalars::scalarMap.empty());

    const std::uint64_t total = RTE::C_SystemInfo::GetInstance().GetMemoryTotal();
    ASSERT_GT(total, 0u);
    // The limit follows from the machine's memory, so it is computed here: a total of 1000 gives
    // 512000.
    EXPECT_EQ(Manager::GetMemoryManagerLimit(), total * 512);
    EXPECT_TRUE(Manager::IsMemoryManagerActive());
    EXPECT_EQ(Manager::GetMinimalNumberOfLoadedSnapshotsPerParticleField(), 13u);
    EXPECT_EQ(Manager::GetMemoryUsage(), 0u);
    EXPECT_EQ(Manager::m_queuedMaximumMemoryOfSnapshots, 0u);
}

TEST(TesseraLoad, TrackFilterLabelsInTypeOrder)
{
    using namespace DataObjects::TrackFilter;
    const QStringList expected{"Track length",   "x-position",     "y-position",     "z-position",
                               "Velocity u",     "Velocity v",     "Velocity w",     "Velocity |V|",
                               "Acceleration x", "Acceleration y", "Acceleration z", "Acceleration |A|",
                               "Intensity",      "Scalar field"};
    QStringList labels;
    // The type number goes in front of each text, so a label under the wrong key fails as well as
    // one out of order: the first entry must read "0 Track length".
    for (const auto& [type, text] : typeLabels)
        labels << QString::number(type) + ' ' + text;
    QStringList numbered;
    for (int type = 0; type < expected.size(); ++type)
        numbered << QString::number(type) + ' ' + expected[type];
    EXPECT_EQ(labels, numbered);
    EXPECT_EQ(label(ScalarField), QStringLiteral("Scalar field"));
    // The labels cover types 0 to 13, so 14 is the first number past them and gives an empty
    // optional.
    EXPECT_EQ(label(static_cast<Type>(14)), std::nullopt);
}

TEST(TesseraLoad, ProfileListIdentifierIsSet)
{
    EXPECT_EQ(DataObjects::ProfileDataList::TypeIdentifier, QStringLiteral("ProfileDataList"));
    EXPECT_EQ(DataObjects::ProfileDataList().getTypeIdentifier(), QStringLiteral("ProfileDataList"));
}

} // namespace

} // namespace tessera_startup_test_file
