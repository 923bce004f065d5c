/*
 * Checks the helpers that read and write the used-area attribute, and those that record processing
 * bits, rotation, colour format, real frame size and the transformed guard. Many cases are table
 * rows: a struct holds the input and the expected result, a parameterized test runs each row, and
 * the row's name becomes part of the test name. withAoi prepares the area that readers interpret
 * and that writers must replace or remove. In the processing table, a refused call is checked both
 * for its message and for the attribute it must leave alone.
 */
#include "Tessera/FrameTransformerUtils.h"

#include "Tessera/AttributesContainer.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace frame_transformer_utils_test_file {

using DataObjects::AoiInfo;
using DataObjects::AttributesContainer;
using DataObjects::AttributeValue;

namespace {

// Zero or negative widths and heights are raised to this value. It is 1/1024, which a double holds
// exactly, so the tests can compare with plain equality.
constexpr double Smallest = 0.0009765625;

const std::string Aoi = "AOIused";

AttributesContainer withAoi(const AttributeValue& value)
{
    AttributesContainer attributes;
    attributes.setAttributeValue(Aoi, value);
    return attributes;
}

// One row for reading the area. The container comes from a function, so it is built when the test
// runs and not when the table is set up.
struct Stored
{
    const char* name;
    std::function<AttributesContainer()> attributes;
    std::vector<double> list;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name when a case fails.
void PrintTo(const Stored& c, std::ostream* os)
{
    *os << c.name;
}

class AoiLists : public ::testing::TestWithParam<Stored>
{
};

TEST_P(AoiLists, ReadEveryStoredFormAndFallBackToTheWholeSensor)
{
    const AttributesContainer attributes = GetParam().attributes();
    EXPECT_EQ(DataObjects::GetAOIusedList(attributes), GetParam().list);
}

// Fewer than four numbers, a single number or no attribute give the default area 0, 0, 1, 1. A
// numeric list is otherwise returned whole, even with six values, while text is cut to its first
// four parts. Empty text lines are skipped: in "10, 20, empty, 30, 40" a counted gap would push 30
// into the height. A part that is no number reads as 0 and keeps its slot, so the later parts do
// not move. Only width and height are raised to the minimum.
INSTANTIATE_TEST_SUITE_P(
    UsedArea, AoiLists,
    ::testing::Values(
        Stored{"missing", [] { return AttributesContainer(); }, {0, 0, 1, 1}},
        Stored{"int_list_zero_width", [] { return withAoi(std::vector<int>{10, 20, 0, 5}); }, {10, 20, Smallest, 5}},
        Stored{"negative_height", [] { return withAoi(std::vector<int>{1, 2, 3, -4}); }, {1, 2, 3, Smallest}},
        Stored{"uint16_list",
               [] { return withAoi(std::vector<unsigned short>{1, 2, 640, 480}); },
               {1, 2, 640, 480}},
        Stored{"float_list", [] { return withAoi(std::vector<float>{0.5f, 1, 2.25f, 3}); }, {0.5, 1, 2.25, 3}},
        Stored{"six_doubles_all_kept",
               [] { return withAoi(std::vector<double>{1, 2, 3, 4, 5, 6}); },
               {1, 2, 3, 4, 5, 6}},
        Stored{"three_numbers", [] { return withAoi(std::vector<int>{5, 6, 7}); }, {0, 0, 1, 1}},
        Stored{"text_lines_skip_empty",
               [] { return withAoi(std::string("10\n20\n\n30\n40")); },
               {10, 20, 30, 40}},
        Stored{"text_first_four_parts",
               [] { return withAoi(std::string("1\n2\n3\n4\n5")); },
               {1, 2, 3, 4}},
        Stored{"text_part_no_number", [] { return withAoi(std::string("1\nx\n3\n4")); }, {1, 0, 3, 4}},
        Stored{"text_three_parts", [] { return withAoi(std::string("1\n2\n3")); }, {0, 0, 1, 1}},
        Stored{"single_number", [] { return withAoi(42); }, {0, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsedArea, BothReadFormsRaiseTheExtent)
{
    const AttributesContainer attributes = withAoi(std::vector<double>{3.5, -2, 0, 7});
    const AoiInfo info = DataObjects::GetAOIused(attributes);
    // The negative y stays, since a position has no lower limit; only the zero width below is
    // raised.
    EXPECT_EQ(info.position, Math::Point2T<double>(3.5, -2));
    EXPECT_EQ(info.width, Smallest);
    EXPECT_EQ(info.height, 7);

    Math::Point2T<double> position;
    // Both start at zero, which matches neither expected extent, so the checks fail if the call
    // does not write them.
    double width = 0;
    double height = 0;
    DataObjects::GetAOIused(attributes, position, width, height);
    EXPECT_EQ(position, info.position);
    EXPECT_EQ(width, info.width);
    EXPECT_EQ(height, info.height);
}

struct Written
{
    const char* name;
    AoiInfo info;
    AttributeValue stored; // Null: no "AOIused" afterwards
};

void PrintTo(const Written& c, std::ostream* os)
{
    *os << c.name;
}

class AoiWrites : public ::testing::TestWithParam<Written>
{
};

TEST_P(AoiWrites, StoreWholeNumbersAsIntAndOthersAsDouble)
{
    // An area is present beforehand, so the default case proves that the old value is removed and
    // not merely that nothing was added.
    AttributesContainer attributes = withAoi(std::vector<int>{9, 9, 9, 9});
    DataObjects::SetAOIused(attributes, GetParam().info);
    if (GetParam().stored.IsNull()) {
        EXPECT_FALSE(DataObjects::hasAOIused(attributes));
        return;
    }
    ASSERT_TRUE(DataObjects::hasAOIused(attributes));
    const AttributeValue value = attributes.attributeValue(Aoi);
    // The type is compared on its own, so a list of ints and a list of doubles with the same
    // numbers are told apart however value equality treats them.
    EXPECT_EQ(value.GetType(), GetParam().stored.GetType());
    EXPECT_EQ(value, GetParam().stored);
}

// The default 0, 0, 1, 1 is expressed by having no attribute. An extent of 1 by 1 alone is not the
// default: with x at -8 it is stored. One element decides the type of the whole list, so 1.5 turns
// all four into doubles. 3e9 is whole but exceeds the int maximum of 2147483647, so that list is
// stored as doubles too.
INSTANTIATE_TEST_SUITE_P(
    UsedArea, AoiWrites,
    ::testing::Values(
        Written{"whole_sensor_default_not_stored", AoiInfo{{0, 0}, 1, 1}, AttributeValue()},
        Written{"whole_numbers", AoiInfo{{1, 2}, 3, 4}, AttributeValue(std::vector<int>{1, 2, 3, 4})},
        Written{"negative_whole", AoiInfo{{-8, 0}, 1, 1}, AttributeValue(std::vector<int>{-8, 0, 1, 1})},
        Written{"fraction", AoiInfo{{1.5, 2}, 3, 4}, AttributeValue(std::vector<double>{1.5, 2, 3, 4})},
        Written{"beyond_int", AoiInfo{{0, 0}, 3e9, 4}, AttributeValue(std::vector<double>{0, 0, 3e9, 4})}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for suppression: a single attribute that may forbid a stored area, and whether it does.
struct Suppression
{
    const char* name;
    const char* attribute;
    AttributeValue value;
    bool suppressed;
};

void PrintTo(const Suppression& c, std::ostream* os)
{
    *os << c.name;
}

class AoiSuppression : public ::testing::TestWithParam<Suppression>
{
};

TEST_P(AoiSuppression, LeavesTheAttributeRemovedOnlyWhenSuppressed)
{
    AttributesContainer attributes = withAoi(std::vector<int>{9, 9, 9, 9});
    attributes.setAttributeValue(GetParam().attribute, GetParam().value);
    EXPECT_EQ(DataObjects::isAoiUsedSuppressed(attributes), GetParam().suppressed);

    // The call must do more than skip the write when suppressed: the area of nines set above has
    // to be gone as well.
    DataObjects::SetAOIused(attributes, AoiInfo{{1, 2}, 3, 4});
    EXPECT_EQ(DataObjects::hasAOIused(attributes), !GetParam().suppressed);
}

// Suppression depends on bit 2 of FrameProcessing, value 4, or on a CorrectionMode of 1. 12 is 8 +
// 4 and has the bit. 2147483779 is 2147483648 + 128 + 2 + 1, so bits 31, 7, 1 and 0 are set and
// bit 2 is not. Both attributes are accepted as text or as a number, but the text "1.0" does not
// count as mode 1.
INSTANTIATE_TEST_SUITE_P(
    UsedArea, AoiSuppression,
    ::testing::Values(Suppression{"processing_bit_2_text", "FrameProcessing", AttributeValue("4"), true},
                      Suppression{"processing_bit_2_number", "FrameProcessing", AttributeValue(12u), true},
                      // Every bit up to 31 can be set, so the whole unsigned range must read.
                      Suppression{"processing_all_bits", "FrameProcessing", AttributeValue("4294967295"), true},
                      Suppression{"processing_other_bits", "FrameProcessing", AttributeValue("2147483779"), false},
                      Suppression{"correction_mode_1", "CorrectionMode", AttributeValue("1"), true},
                      Suppression{"correction_mode_number_1", "CorrectionMode", AttributeValue(1), true},
                      Suppression{"correction_mode_0", "CorrectionMode", AttributeValue("0"), false},
                      Suppression{"correction_mode_1_0", "CorrectionMode", AttributeValue("1.0"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsedArea, AnUnreadableProcessingValueLeavesTheAreaAsItWas)
{
    AttributesContainer attributes = withAoi(std::vector<int>{1, 2, 3, 4});
    // A list cannot be read as a bit mask. The failure must come before the area is touched, or a
    // caller that catches the exception would find it changed or missing.
    attributes.setAttributeValue("FrameProcessing", std::vector<int>{4, 4});
    EXPECT_THROW(DataObjects::SetAOIused(attributes, AoiInfo{{5, 6}, 7, 8}), RTE::Exception);
    EXPECT_EQ(attributes.attributeValue(Aoi), AttributeValue(std::vector<int>{1, 2, 3, 4}));
}

TEST(UsedArea, ValueListsUseTheirFirstFourValues)
{
    AttributesContainer attributes;
    // The zero width becomes 1/1024, which is no whole number, so a list of ints ends up stored as
    // doubles.
    DataObjects::SetAOIused(attributes, std::vector<int>{1, 2, 0, 4});
    EXPECT_EQ(attributes.attributeValue(Aoi), AttributeValue(std::vector<double>{1, 2, Smallest, 4}));

    // The fifth value is dropped, and the remaining floats are whole, so they are stored as ints.
    DataObjects::SetAOIused(attributes, std::vector<float>{1, 2, 3, 4, 99});
    EXPECT_EQ(attributes.attributeValue(Aoi), AttributeValue(std::vector<int>{1, 2, 3, 4}));

    DataObjects::SetAOIused(attributes, std::vector<double>{0.25, 2, 3, 4});
    EXPECT_EQ(attributes.attributeValue(Aoi), AttributeValue(std::vector<double>{0.25, 2, 3, 4}));

    // Three values do not make an area. The one stored by the previous call must disappear and not
    // linger as if it were current.
    DataObjects::SetAOIused(attributes, std::vector<double>{1, 2, 3});
    EXPECT_FALSE(DataObjects::hasAOIused(attributes));
}

TEST(UsedArea, ScalingKeepsTheCornerAndStoresTheDefaultWhenMissing)
{
    AttributesContainer stored = withAoi(std::vector<int>{8, 8, 100, 50});
    // Only the extent is scaled: 100 x 2 = 200 and 50 x 0.5 = 25, while the corner stays at 8, 8.
    // The results are whole, so the list remains one of ints.
    DataObjects::ScaleAOIusedByFactor(stored, 2, 0.5);
    EXPECT_EQ(stored.attributeValue(Aoi), AttributeValue(std::vector<int>{8, 8, 200, 25}));

    AttributesContainer missing;
    // Without an attribute the default 0, 0, 1, 1 is scaled, which gives 0, 0, 2, 0.5. The result
    // differs from the default and has a fraction, so it is stored, as doubles.
    DataObjects::ScaleAOIusedByFactor(missing, 2, 0.5);
    EXPECT_EQ(missing.attributeValue(Aoi), AttributeValue(std::vector<double>{0, 0, 2, 0.5}));

    AttributesContainer suppressed;
    suppressed.setAttributeValue("CorrectionMode", std::string("1"));
    // Scaling obeys suppression as well, so it must not bring the attribute into being.
    DataObjects::ScaleAOIusedByFactor(suppressed, 2, 0.5);
    EXPECT_FALSE(DataObjects::hasAOIused(suppressed));
}

// One call of a frame-processing utility on attributes set up before it, and what one
// attribute holds afterwards: changed, or as it was when the call is refused.
struct ProcessingStep
{
    const char* name;
    std::vector<std::pair<std::string, AttributeValue>> before;
    std::function<void(DataObjects::Attributes&)> call;
    std::string attribute;
    AttributeValue after; // Null: the attribute is missing afterwards
    QString message;      // empty: the call succeeds
};

void PrintTo(const ProcessingStep& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessingSteps : public ::testing::TestWithParam<ProcessingStep>
{
};

TEST_P(ProcessingSteps, WriteOrRefuseBeforeWriting)
{
    AttributesContainer attributes;
    for (const auto& [name, value] : GetParam().before)
        attributes.setAttributeValue(name, value);
    QString message;
    // Only the library's own exception type is turned into a message. Anything else escapes and
    // fails the test.
    try {
        GetParam().call(attributes);
    } catch (const RTE::Exception& e) {
        message = e.message();
    }
    // This runs for successful calls too: an empty expected message then requires that nothing was
    // thrown.
    EXPECT_EQ(message.toStdString(), GetParam().message.toStdString());
    EXPECT_EQ(attributes.attributeValue(GetParam().attribute), GetParam().after);
}

// Sets the bits one after another on the same attributes. The vector is captured by value because
// the returned function outlives this call.
std::function<void(DataObjects::Attributes&)> processingBits(std::vector<unsigned int> bits)
{
    return [bits](DataObjects::Attributes& attributes) {
        for (const unsigned int bit : bits)
            DataObjects::setFrameProcessingBit(attributes, bit);
    };
}

// Records the codes in turn; a refused code throws and ends the sequence, so the attribute shows
// the last accepted one.
std::function<void(DataObjects::Attributes&)> rotations(std::vector<int> codes)
{
    return [codes](DataObjects::Attributes& attributes) {
        for (const int code : codes)
            DataObjects::setFrameRotation(attributes, code);
    };
}

// The colour map of a horizontal mirror: red moves to the other column.
std::function<void(DataObjects::Attributes&)> mirrorColours()
{
    return [](DataObjects::Attributes& attributes) {
        // The entries swap in pairs, 1 with 257 and 513 with 769, so mirroring twice restores the
        // format. Zero maps to itself and a format without an entry is refused.
        DataObjects::adjustRGBFrame(attributes, {{0, 0}, {1, 257}, {257, 1}, {513, 769}, {769, 513}});
    };
}

const std::string Processing = "FrameProcessing";
const std::string Rotation = "FrameRotation";
const std::string Colours = "RGBFrame";
const std::string RealSize = "RealFrameSize";
const std::string Guard = "Acq.AttributesTransformed";

// Bits 7, 7 and 0 give 128, 128 and 129, so setting a bit again is harmless. Bit 31 on top of 1
// gives 2147483649, which needs an unsigned read; bit 32 is refused. A processing bit needs
// FrameProcessing to exist, which initFrameProcessing ensures without clearing bits already there.
// A rotation creates its own attribute and accepts the same code again, but not another. The guard
// must exist and be zero to be marked. The refused rows expect the earlier value, or Null where
// there was none.
INSTANTIATE_TEST_SUITE_P(
    FrameProcessing, ProcessingSteps,
    ::testing::Values(
        ProcessingStep{"init_adds_zero", {}, DataObjects::initFrameProcessing, Processing, AttributeValue("0"), ""},
        ProcessingStep{"init_keeps_bits", {{Processing, AttributeValue("8")}}, DataObjects::initFrameProcessing,
                       Processing, AttributeValue("8"), ""},
        ProcessingStep{"bit_7_twice_then_0",
                       {{Processing, AttributeValue("0")}},
                       processingBits({7, 7, 0}),
                       Processing,
                       AttributeValue("129"),
                       ""},
        ProcessingStep{"bit_31_beyond_int", {{Processing, AttributeValue("1")}}, processingBits({31}), Processing,
                       AttributeValue("2147483649"), ""},
        ProcessingStep{"bit_32",
                       {{Processing, AttributeValue("128")}},
                       processingBits({32}),
                       Processing,
                       AttributeValue("128"),
                       "Cannot set bit #32 for attribute FrameProcessing"},
        ProcessingStep{"bit_without_attribute", {}, processingBits({1}), Processing, AttributeValue(),
                       "Attribute FrameProcessing does not exist"},
        ProcessingStep{"rotation_same_code_twice", {}, rotations({2, 2}), Rotation, AttributeValue("2"), ""},
        ProcessingStep{"rotation_after_another", {}, rotations({2, 2, 6}), Rotation, AttributeValue("2"),
                       "Attribute FrameRotation is already updated"},
        ProcessingStep{"colour_mapped", {{Colours, AttributeValue("1")}}, mirrorColours(), Colours,
                       AttributeValue("257"), ""},
        ProcessingStep{"colour_none_stays", {{Colours, AttributeValue(0)}}, mirrorColours(), Colours,
                       AttributeValue("0"), ""},
        ProcessingStep{"colour_not_in_map", {{Colours, AttributeValue("2")}}, mirrorColours(), Colours,
                       AttributeValue("2"), "Cannot adjust frame attribute RGBFrame"},
        ProcessingStep{"colour_no_format", {{Colours, AttributeValue("-1")}}, mirrorColours(), Colours,
                       AttributeValue("-1"), "Invalid color format"},
        ProcessingStep{"colour_missing", {}, mirrorColours(), Colours, AttributeValue(),
                       "Frame attribute RGBFrame does not exist"},
        ProcessingStep{"real_size_swapped",
                       {{RealSize, AttributeValue(std::vector<int>{640, 480})}},
                       DataObjects::swapRealFrameSize,
                       RealSize,
                       AttributeValue(std::vector<int>{480, 640}),
                       ""},
        ProcessingStep{"real_size_one_number",
                       {{RealSize, AttributeValue(std::vector<int>{640})}},
                       DataObjects::swapRealFrameSize,
                       RealSize,
                       AttributeValue(std::vector<int>{640}),
                       "Found invalid frame attribute RealFrameSize"},
        ProcessingStep{"real_size_missing", {}, DataObjects::swapRealFrameSize, RealSize, AttributeValue(),
                       "Attribute RealFrameSize does not exist"},
        ProcessingStep{"guard_zero_marked", {{Guard, AttributeValue(0)}}, DataObjects::markAttributesTransformed,
                       Guard, AttributeValue("1"), ""},
        ProcessingStep{"guard_one", {{Guard, AttributeValue(1)}}, DataObjects::markAttributesTransformed, Guard,
                       AttributeValue(1), "Attribute Acq.AttributesTransformed is not zero"},
        ProcessingStep{"guard_missing", {}, DataObjects::markAttributesTransformed, Guard, AttributeValue(),
                       "Attribute Acq.AttributesTransformed is not set"},
        ProcessingStep{"integer_area",
                       {},
                       [](DataObjects::Attributes& a) { DataObjects::setIntegerAoiUsed(a, {1, 2, 3, 4}); },
                       Aoi,
                       AttributeValue(std::vector<int>{1, 2, 3, 4}),
                       ""},
        ProcessingStep{"integer_area_three_values",
                       {},
                       [](DataObjects::Attributes& a) { DataObjects::setIntegerAoiUsed(a, {1, 2, 3}); },
                       Aoi,
                       AttributeValue(),
                       "Precondition failed: value.size() == 4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameProcessing, TheGuardAsksForAnUpdateOnlyAtZero)
{
    AttributesContainer attributes;
    // A missing guard answers as if the work were done, so attributes that never carried one are
    // left alone. Only an explicit zero asks for an update.
    EXPECT_TRUE(DataObjects::attributesAlreadyTransformed(attributes));
    attributes.setAttributeValue(Guard, std::string("0"));
    EXPECT_FALSE(DataObjects::attributesAlreadyTransformed(attributes));
    attributes.setAttributeValue(Guard, std::string("1"));
    EXPECT_TRUE(DataObjects::attributesAlreadyTransformed(attributes));
}

TEST(FrameProcessing, IntegerAreaOnlyOfFourNumbers)
{
    // Unlike GetAOIusedList, this reader has no default area: a missing or short list yields no
    // value, and the caller has to handle that.
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(AttributesContainer()), std::nullopt);
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<int>{1, 2, 3})), std::nullopt);
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<int>{1, 2, 640, 480})),
              (std::vector<int>{1, 2, 640, 480}));
}

// SetAOIused stores a fractional area as doubles; it is read as int, element by element.
TEST(FrameProcessing, IntegerAreaFromEveryListKind)
{
    AttributesContainer fractional;
    DataObjects::SetAOIused(fractional, AoiInfo{{1.5, 2.0}, 3.75, 4.0});
    // The rest of the case is about reading doubles, so it stops here if the area was stored in
    // another form.
    ASSERT_EQ(fractional.attributeValue(Aoi).GetType(), AttributeValue::DoubleList);
    // Fractions are cut off and not rounded: 3.75 becomes 3. In the next check -1.5 becomes -1, so
    // the cut goes towards zero.
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(fractional), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<float>{-1.5f, 2, 3, 4})), (std::vector<int>{-1, 2, 3, 4}));
    // 65535 must stay positive, which a detour through a signed 16-bit type would break.
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<unsigned short>{1, 2, 3, 65535})),
              (std::vector<int>{1, 2, 3, 65535}));
    // 3e10 does not fit into an int. One such element voids the whole area, so no partly converted
    // list is returned.
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<double>{1, 2, 3e10, 4})), std::nullopt);
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(std::vector<double>{1, 2, 3})), std::nullopt);
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(AttributeValue(7))), std::nullopt);
    // Text is not read here, although GetAOIusedList accepts the same four lines, so the two
    // readers are not interchangeable.
    EXPECT_EQ(DataObjects::getIntegerAoiUsed(withAoi(AttributeValue("1\n2\n3\n4"))), std::nullopt);
}

} // namespace

} // namespace frame_transformer_utils_test_file
