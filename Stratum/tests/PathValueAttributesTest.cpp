/*
 * Checks how name=value pairs in a file path become attributes whose names start with
 * "ExpPathValue_", and how registered system attributes reach a buffer. One overload of
 * CreateAttributesFromPathValues only returns the pairs as a map, which the parameterised cases
 * compare. The other stores them on a buffer and returns how many it stored. The last test shows
 * the contrast: system attributes ending in a digit go to a frame, path values never do.
 */
#include "Keel/SystemAttributes.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/PathValueAttributes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace path_value_attributes_test_file {

using namespace BufferApi;

namespace {

using ValueMap = std::map<std::string, QString>;

// A path, the extension switch and the complete map expected from it; the label identifies the
// case in failure output.
struct PathCase
{
    const char* label;
    const char* path;
    bool removeExtension;
    ValueMap expected;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.label;
}

class PathValues : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathValues, FindsEveryPair)
{
    EXPECT_EQ(CreateAttributesFromPathValues(QString::fromUtf8(GetParam().path), GetParam().removeExtension),
              GetParam().expected);
}

// A value ends at '_' or a path separator, while a name starts after those and also after ':' or
// '.'. So "d:p=1_v.q=x:y" gives p and q, and q keeps its colon. The first '=' splits a pair, which
// makes "a=b=c" the name a with the value "b=c". Removing the extension cuts at the last dot, even
// inside a value: "a_x=1.5" then yields 1.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathValues,
    ::testing::Values(
        PathCase{"folder_and_file",
                 "Run_speed=5.2_T=300/B00001.im7",
                 true,
                 {{"ExpPathValue_speed", "5.2"}, {"ExpPathValue_T", "300"}}},
        PathCase{"windows_separators",
                 "C:\\data\\Run_speed=5.2_T=300\\B00001.im7",
                 true,
                 {{"ExpPathValue_speed", "5.2"}, {"ExpPathValue_T", "300"}}},
        PathCase{"keeping_extension",
                 "C:\\data\\Run_speed=5.2_T=300\\B00001.im7",
                 false,
                 {{"ExpPathValue_speed", "5.2"}, {"ExpPathValue_T", "300"}}},
        PathCase{"value_at_end_cut", "a_x=1.5", true, {{"ExpPathValue_x", "1"}}},
        PathCase{"value_at_end_kept", "a_x=1.5", false, {{"ExpPathValue_x", "1.5"}}},
        PathCase{"equals_in_value", "a=b=c", false, {{"ExpPathValue_a", "b=c"}}},
        PathCase{"pair_at_start", "=7", false, {{"ExpPathValue_", "7"}}},
        PathCase{"later_pair_wins", "r_n=1/s_n=2", false, {{"ExpPathValue_n", "2"}}},
        PathCase{"name_after_colon_or_dot", "d:p=1_v.q=x:y", false,
                 {{"ExpPathValue_p", "1"}, {"ExpPathValue_q", "x:y"}}},
        PathCase{"empty_value", "a_b=_c", false, {{"ExpPathValue_b", ""}}},
        PathCase{"no_pairs", "/data/run/B00001.im7", true, {}}));

TEST(PathValueAttributes, StoredAsBufferTextsWhateverDigitsTheyEndIn)
{
    // The path holds five pairs but only four names, since n occurs twice; the result counts
    // names, and the later value b wins.
    auto buffer = ImageBuffer(3);
    EXPECT_EQ(CreateAttributesFromPathValues(buffer.get(), QStringLiteral("/x/run=1_gain=2_n=a/s_n=b_p1=q.im7"), true),
              4);
    C_BufferAttributes attributes(buffer.get());
    EXPECT_EQ(attributes.GetString("ExpPathValue_run"), QStringLiteral("1"));
    EXPECT_EQ(attributes.GetString("ExpPathValue_n"), QStringLiteral("b"));
    EXPECT_EQ(attributes.GetString("ExpPathValue_p1"), QStringLiteral("q"));
    // The name ends in 1 and frame 1 exists, yet the attribute stays on the buffer under its full
    // name.
    EXPECT_NE(buffer->GetAttribute("ExpPathValue_p1"), nullptr);
    EXPECT_TRUE(buffer->GetFrame(1)->GetAttributes().empty());

    // A path without pairs and a null buffer both store nothing, and the four earlier attributes
    // stay in place.
    EXPECT_EQ(CreateAttributesFromPathValues(buffer.get(), QStringLiteral("/"), true), 0);
    EXPECT_EQ(CreateAttributesFromPathValues(nullptr, QStringLiteral("/a=1"), true), 0);
    EXPECT_EQ(buffer->GetAttributes().size(), 4u);
}

TEST(PathValueAttributes, NonLatinNamesAndValuesSurvive)
{
    auto buffer = ImageBuffer(1);
    const QString path = QStringLiteral("/data/caf\u00e9=\u00e9t\u00e9_\u4e2d=1/B.im7");
    EXPECT_EQ(CreateAttributesFromPathValues(buffer.get(), path, true), 2);
    C_BufferAttributes attributes(buffer.get());
    // Attribute names are UTF-8 byte strings, so the key is converted explicitly before the
    // lookup.
    EXPECT_EQ(attributes.GetString(std::string("ExpPathValue_") + QStringLiteral("caf\u00e9").toUtf8().toStdString()),
              QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(attributes.GetString(std::string("ExpPathValue_") + QStringLiteral("\u4e2d").toUtf8().toStdString()),
              QStringLiteral("1"));
}

TEST(SystemAttributesOfBuffer, AppliedByTheFrameIndexRule)
{
    const QString names[] = {QStringLiteral("Host"), QStringLiteral("Lens1"), QStringLiteral("TS:hidden")};
    SetApi::SystemAttributes::Register(names[0], QStringLiteral("lab"));
    SetApi::SystemAttributes::Register(names[1], QStringLiteral("50mm"));
    SetApi::SystemAttributes::Register(names[2], QStringLiteral("x"));
    auto buffer = ImageBuffer(2);
    SystemAttributes::ApplyToBuffer(*buffer);
    // The registry is shared by the whole process, so the names are withdrawn before anything is
    // checked. The buffer keeps what it was given.
    for (const QString& name : names)
        SetApi::SystemAttributes::Deactivate(name);

    C_BufferAttributes attributes(buffer.get());
    EXPECT_EQ(attributes.GetString("Host"), QStringLiteral("lab"));
    // The trailing 1 of "Lens1" selects frame 1 and is dropped from the name there. "Host" has no
    // digit and stays on the buffer, and the "TS:" name is not applied at all.
    EXPECT_EQ(C_FrameAttributes(buffer->GetFrame(1)).GetString("Lens"), QStringLiteral("50mm"));
    EXPECT_EQ(buffer->GetAttribute("TS:hidden"), nullptr);
}

} // namespace

} // namespace path_value_attributes_test_file
