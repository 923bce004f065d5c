// Nothing in this file names the value types, so that only the library's load can have
// registered them with Qt.
#include <QMetaType>

#include <gtest/gtest.h>

namespace value_meta_types_test_file {

namespace {

TEST(KeelLoad, DeclaresTheValueTypesToQt)
{
    for (const char* name :
         {"RTE::CrankAngle", "RTE::DegreesPerCycle", "RTE::Frequency", "RTE::Percentage", "RTE::Rpm", "RTE::TimeSpan"}) {
        const QMetaType type = QMetaType::fromName(name);
        EXPECT_TRUE(type.isValid()) << name;
        EXPECT_STREQ(type.name(), name);
    }
}

} // namespace

} // namespace value_meta_types_test_file
