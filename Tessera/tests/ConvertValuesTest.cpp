/*
 * Pins down what happens to a number when pixels change their type, for values inside and outside
 * the range of the target. Convert sends a list of doubles through a chosen source and target type
 * and back to doubles, so that one table of cases can serve many pairs. Two further tests cover
 * all pairs with small values and the copy within one type, which is compared bit by bit.
 */
#include "PixelTestSupport.h"

#include "Tessera/ConvertValues.h"
#include "Tessera/ImageData.h"
#include "Tessera/PixelTypeDispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace convert_values_test_file {

using DataObjects::E_DataType;

namespace {

// The largest finite float, written as a double so that results can be compared with it exactly.
constexpr double floatMax = 3.4028234663852886e+38;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const E_DataType allTypes[] = {DataObjects::DT_BYTE,   DataObjects::DT_WORD,  DataObjects::DT_INT32,
                               DataObjects::DT_UINT32, DataObjects::DT_FLOAT, DataObjects::DT_DOUBLE};

// The values (each one the source type holds) converted from one pixel type into another,
// read back as doubles.
std::vector<double> Convert(E_DataType from, const std::vector<double>& values, E_DataType to)
{
    // The two nested dispatches turn the runtime types into template types, so the body is
    // compiled for each pair. All of them must return the same type, and double holds every value
    // of the six pixel types exactly.
    return DataObjects::Private::DispatchPixelType(from, QString(), [&](auto source) {
        using S = typename decltype(source)::type;
        std::vector<S> input;
        // A floating-point value outside the range of an integer S would make this cast undefined,
        // so a case may list only what S can hold. A fraction such as 0.1 is rounded to float
        // here, which is why the table expects double(0.1f).
        for (double value : values)
            input.push_back(static_cast<S>(value));
        return DataObjects::Private::DispatchPixelType(to, QString(), [&](auto target) {
            using T = typename decltype(target)::type;
            std::vector<T> output(input.size());
            DataObjects::Private::convertValues(input.data(), output.data(), input.size());
            return std::vector<double>(output.begin(), output.end());
        });
    });
}

class ValueRule : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(ValueRule, SaturatesTruncatesAndRounds)
{
    const ConversionCase& c = GetParam();
    const std::vector<double> result = Convert(c.from, c.values, c.to);
    ASSERT_EQ(result.size(), c.expected.size());
    // A predicate does the comparison because NaN is not equal to itself under ==.
    for (std::size_t i = 0; i < result.size(); ++i)
        EXPECT_PRED2(SameValue, result[i], c.expected[i]) << "value " << c.values[i];
}

using namespace DataObjects;

// Integers are cut toward zero and held at the limits of the target: 254.9 gives 254 in a byte and
// -0.5 gives 0. NaN becomes the lowest value, 0 or -2147483648. From double to float, NaN stays
// and infinities become the largest finite values. Integers above 16777216 may fall between two
// floats and go to the even neighbour: 16777217 gives 16777216, and -16777219 gives -16777220.
INSTANTIATE_TEST_SUITE_P(
    ConvertValues, ValueRule,
    ::testing::Values(
        ConversionCase{DT_FLOAT, {254.9, 255, 1e9, -0.5, nan, inf, -inf}, DT_BYTE, {254, 255, 255, 0, 0, 255, 0}},
        ConversionCase{DT_FLOAT, {65534.9, 65535, 7e4, -1, nan}, DT_WORD, {65534, 65535, 65535, 0, 0}},
        ConversionCase{DT_FLOAT,
                       {-2.9, 3e9, -3e9, nan, 2147483520, 2147483648.0, inf, -inf},
                       DT_INT32,
                       {-2, 2147483647, -2147483648.0, -2147483648.0, 2147483520, 2147483647, 2147483647,
                        -2147483648.0}},
        ConversionCase{DT_FLOAT,
                       {4294967040.0, 4294967296.0, nan, -1, 0.7},
                       DT_UINT32,
                       {4294967040.0, 4294967295, 0, 0, 0}},
        ConversionCase{DT_DOUBLE, {255.5, -1e300, nan, 17.99}, DT_BYTE, {255, 0, 0, 17}},
        ConversionCase{DT_DOUBLE,
                       {2147483646.9, 2147483647, -2147483648.5, nan, -2.7},
                       DT_INT32,
                       {2147483646, 2147483647, -2147483648.0, -2147483648.0, -2}},
        ConversionCase{DT_DOUBLE, {nan, 4294967295.5, 1e300, -1e-300}, DT_UINT32, {0, 4294967295, 4294967295, 0}},
        ConversionCase{DT_DOUBLE,
                       {1e39, inf, -inf, nan, 0.1, floatMax},
                       DT_FLOAT,
                       {floatMax, floatMax, -floatMax, nan, double(0.1f), floatMax}},
        ConversionCase{DT_UINT32,
                       {4294967295, 4294967294, 2147483648.0, 2147483647},
                       DT_INT32,
                       {2147483647, 2147483647, 2147483647, 2147483647}},
        ConversionCase{DT_INT32, {-1, 2147483647}, DT_UINT32, {0, 2147483647}},
        ConversionCase{DT_INT32, {-5, 300, 17}, DT_BYTE, {0, 255, 17}},
        ConversionCase{DT_INT32, {-5, 70000}, DT_WORD, {0, 65535}},
        ConversionCase{DT_WORD, {300, 255}, DT_BYTE, {255, 255}},
        ConversionCase{DT_UINT32, {70000, 256}, DT_WORD, {65535, 256}},
        ConversionCase{DT_INT32, {16777217, -16777219, 16777218}, DT_FLOAT, {16777216, -16777220, 16777218}},
        ConversionCase{DT_UINT32, {4294967295}, DT_FLOAT, {4294967296.0}},
        ConversionCase{DT_INT32, {-2147483648.0, 2147483647}, DT_DOUBLE, {-2147483648.0, 2147483647}},
        ConversionCase{DT_UINT32, {4294967295}, DT_DOUBLE, {4294967295}},
        ConversionCase{DT_WORD, {65535}, DT_INT32, {65535}},
        ConversionCase{DT_FLOAT, {-0.0, 0.1}, DT_DOUBLE, {-0.0, double(0.1f)}}));

TEST(ConvertValues, SmallValuesCrossEveryPairUnchanged)
{
    // The three values fit even a byte, so none of the 36 pairs, including each type with itself,
    // may change them.
    for (E_DataType from : allTypes) {
        for (E_DataType to : allTypes)
            EXPECT_EQ(Convert(from, {0, 7, 200}, to), (std::vector<double>{0, 7, 200}))
                << int(from) << " -> " << int(to);
    }
}

TEST(ConvertValues, SameTypeCopyKeepsEveryBit)
{
    // A NaN with extra bits and a negative zero show what == can't: NaN equals nothing, and -0.0
    // equals 0.0. The patterns are moved with memcpy and compared as integers.
    const std::uint32_t payloadNaN = 0x7fc12345;
    const std::uint32_t negativeZero = 0x80000000;
    float source[2];
    std::memcpy(&source[0], &payloadNaN, 4);
    std::memcpy(&source[1], &negativeZero, 4);

    // The target starts at 1.0, so a copy that did nothing would fail.
    DataObjects::ImageData<float> target(2, 1, 1.0f);
    target.CopyFrom(DataObjects::ImageData<float>(source, 2, 1, false));
    std::uint32_t bits[2];
    std::memcpy(bits, target.GetRawPointer(), 8);
    EXPECT_EQ(bits[0], payloadNaN);
    EXPECT_EQ(bits[1], negativeZero);
}

} // namespace

} // namespace convert_values_test_file
