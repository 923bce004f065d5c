// Which range of a scale file answers an image: the first in the file that holds it, whether
// the ranges come in order (searched by halves) or not.
#include "SideStreamFixtures.h"

#include "Cohort/ReaderWriter/C_ScaleReader.h"

#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace scale_lookup_test_file {

namespace {

using SideStreamFixtures::ScalesEntry;

// A range whose x factor names it.
ScalesEntry range(unsigned first, unsigned last, int name)
{
    ScalesEntry entry;
    entry.range = true;
    entry.first = first;
    entry.last = last;
    entry.x.factor = QByteArray::number(name);
    return entry;
}

struct LookupCase
{
    const char* name;
    std::vector<ScalesEntry> entries;
    // Image and the range that answers it, none when no range holds it.
    std::vector<std::pair<unsigned, std::optional<int>>> lookups;
};

TEST(ScaleLookup, TheFirstRangeHoldingTheImageAnswers)
{
    const std::vector<LookupCase> cases = {
        {"ordered with gaps",
         {range(0, 0, 1), range(1, 4, 2), range(7, 7, 3), range(9, 20, 4)},
         {{0, 1}, {1, 2}, {4, 2}, {5, std::nullopt}, {7, 3}, {8, std::nullopt}, {20, 4}, {21, std::nullopt}}},
        {"overlapping", {range(0, 10, 1), range(5, 5, 2), range(2, 30, 3)}, {{5, 1}, {11, 3}, {31, std::nullopt}}},
        {"out of order", {range(10, 12, 1), range(0, 3, 2), range(11, 11, 3)}, {{11, 1}, {2, 2}, {5, std::nullopt}}},
        {"a reversed range", {range(0, 2, 1), range(6, 4, 2), range(5, 5, 3)}, {{5, 3}, {1, 1}}},
    };
    QTemporaryDir folder;
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = folder.path() + QStringLiteral("/lookup");
        FileTest::write(base + QStringLiteral(".scales"), SideStreamFixtures::ScalesFile(c.entries));
        SetApi::C_ScaleReader reader;
        reader.Open(base);
        for (const auto& [image, answer] : c.lookups) {
            SCOPED_TRACE(image);
            Mv::LinearScale x, y, z, i;
            if (answer) {
                reader.ReadScales(image, x, y, z, i);
                EXPECT_EQ(x.getFactor(), double(*answer));
            } else {
                EXPECT_THROW(reader.ReadScales(image, x, y, z, i), RTE::Exception);
            }
        }
    }
}

} // namespace

} // namespace scale_lookup_test_file
