/*
 * Checks that string and path constants exported by the library are already constructed when a
 * dependent executable initialises its own globals. The namespace-scope copies are taken before
 * any test body runs, so a constant initialised too late would show up as a wrong copy.
 */
#include "Tessera/AttributeNames.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/TypeIds.h"

#include <gtest/gtest.h>

namespace name_tables_test_file {

namespace {

// Copied while this executable is initialised, after the library has been loaded.
const std::string missingAtLoad = DataObjects::missingAttributeName;
const QString timeUnitAutoAtLoad = DataObjects::TimeUnitAutoId;
const RTE::HierarchyPath miscAtLoad = DataObjects::MiscHierarchyPath;

TEST(NameTables, ExportedConstantsExistBeforeADependentStarts)
{
    EXPECT_EQ(missingAtLoad, "<missing>");
    EXPECT_EQ(timeUnitAutoAtLoad, QStringLiteral("TimeUnitAuto"));
    EXPECT_EQ(miscAtLoad, RTE::HierarchyPath(QStringLiteral("Misc"), QStringLiteral("/")));
    EXPECT_EQ(miscAtLoad.GetDepth(), 1);
}

TEST(NameTables, TheTextAloneDoesNotTellAParticleFieldFromItsSet)
{
    // Equal text in both tables means a caller holding only the string needs other information to
    // choose between them.
    EXPECT_EQ(DataObjects::TypeIds::ParticleField, DataObjects::SetTypeIds::ParticleField);
    EXPECT_EQ(DataObjects::TypeIds::ParticleField, QStringLiteral("ParticleField"));
}

} // namespace

} // namespace name_tables_test_file
