/*
 * Exercises planes, two-dimensional arrays of one element type, through I_PlaneBase: conversion of
 * stored doubles, creation by the factory, access outside the size, cropping, cloning and
 * ownership of memory. Table-driven suites run one test body over a list of cases, and the plain
 * tests build small planes with MakePlane or CreatePlane. Many tests turn on the difference
 * between the elements and the fill value: SetFillValue leaves the elements as they are, and the
 * value shows up later in what CreateSame, Clone or Crop produces. The last test looks at raw
 * bytes, to see that reused memory starts as zeros.
 */
#include "Keel/Exception.h"
#include "Stratum/C_Plane.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/C_PlaneRGB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace plane_test_file {

using namespace BufferApi;

namespace {

// Takes ownership of the raw pointer at once, so the plane is freed even when an ASSERT leaves the
// test early. A null result stays an empty pointer, which callers check before use.
std::unique_ptr<I_PlaneBase> MakePlane(E_DataType type, unsigned w, unsigned h)
{
    return std::unique_ptr<I_PlaneBase>(CreatePlane(type, w, h));
}

// One conversion: stored goes in as a double, and expected is what GetValue must return for an
// element of that type. An expected NaN means that NaN must be read back.
struct StoreCase
{
    E_DataType type;
    double stored;
    double expected;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to name the case in
// failure messages. It has to stay in the same namespace as StoreCase for that.
void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << "type " << int(c.type) << " stores " << c.stored;
}

class PlaneStore : public ::testing::TestWithParam<StoreCase>
{
};

TEST_P(PlaneStore, ConvertsByTheClampAndTruncateRule)
{
    const StoreCase& c = GetParam();
    auto plane = MakePlane(c.type, 2, 2);
    ASSERT_TRUE(plane);
    // Element (1, 1) is the last one of the 2 x 2 plane, so the checked setter must accept the
    // highest valid index in both directions.
    plane->SetValue(1, 1, c.stored);
    const double read = plane->GetValue(1, 1);
    // NaN is unequal to itself, so EXPECT_EQ could not pass for the cases that expect NaN.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(read));
    else
        EXPECT_EQ(read, c.expected);
    // The unchecked setter and the fill use the same conversion.
    plane->SetValueUnchecked(0, 0, c.stored);
    plane->Fill(c.stored);
    if (!std::isnan(c.expected)) {
        // Reads an element that neither setter has touched, so its value comes from Fill.
        EXPECT_EQ(plane->GetValueUnchecked(0, 1), c.expected);
    }
}

// Inside this namespace the name hides the C library function nan, so the case tables and tests
// below can use it as a plain value.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Integer types drop the fraction toward zero and clamp to their range: 7.9 gives 7, -2.9 gives
// -2, and 300 in a DT_BYTE gives 255. NaN becomes 0 in DT_BYTE and DT_UINT32 but -2147483648 in
// DT_INT32. DT_FLOAT turns an infinity into the largest finite float of the same sign and keeps
// NaN. 0.1 is expected as double(0.1f), because a float cannot hold the double 0.1 exactly.
INSTANTIATE_TEST_SUITE_P(
    Conversions, PlaneStore,
    ::testing::Values(StoreCase{DT_BYTE, 300.0, 255.0}, StoreCase{DT_BYTE, -1.0, 0.0}, StoreCase{DT_BYTE, 7.9, 7.0},
                      StoreCase{DT_BYTE, nan, 0.0}, StoreCase{DT_BYTE, -0.5, 0.0}, StoreCase{DT_BYTE, 254.9, 254.0},
                      StoreCase{DT_WORD, 70000.0, 65535.0}, StoreCase{DT_WORD, -5.0, 0.0},
                      StoreCase{DT_INT32, -3e9, -2147483648.0}, StoreCase{DT_INT32, nan, -2147483648.0},
                      StoreCase{DT_INT32, 3e9, 2147483647.0}, StoreCase{DT_INT32, -2.9, -2.0},
                      StoreCase{DT_UINT32, 4294967295.0, 4294967295.0}, StoreCase{DT_UINT32, 5e9, 4294967295.0},
                      StoreCase{DT_UINT32, nan, 0.0}, StoreCase{DT_FLOAT, inf, 3.4028234663852886e38},
                      StoreCase{DT_FLOAT, -inf, -3.4028234663852886e38}, StoreCase{DT_FLOAT, nan, nan},
                      StoreCase{DT_FLOAT, 0.1, double(0.1f)}, StoreCase{DT_DOUBLE, 1e300, 1e300},
                      StoreCase{DT_DOUBLE, nan, nan}));

// Two conversions in a row: SetValue turns stored into the element type, then GetValueAsInt turns
// that element into an int.
struct AsIntCase
{
    E_DataType type;
    double stored;
    int expected;
};

void PrintTo(const AsIntCase& c, std::ostream* os)
{
    *os << "type " << int(c.type) << " holds " << c.stored;
}

class PlaneAsInt : public ::testing::TestWithParam<AsIntCase>
{
};

TEST_P(PlaneAsInt, ReadsAsInt)
{
    auto plane = MakePlane(GetParam().type, 1, 1);
    plane->SetValue(0, 0, GetParam().stored);
    EXPECT_EQ(plane->GetValueAsInt(0, 0), GetParam().expected);
}

// Reading as int follows other rules than storing. A DT_UINT32 element of 4294967295 wraps to -1,
// and a double of 1e300 gives -2147483648, the same as NaN, where storing into DT_INT32 would
// clamp to the upper end. 2147483647.5 still fits once the fraction is cut. Storing -1 in DT_RGB
// sets the three colour bytes to 255, which read as 255 + 255 * 256 + 255 * 65536 = 16777215.
INSTANTIATE_TEST_SUITE_P(Reads, PlaneAsInt,
                         ::testing::Values(AsIntCase{DT_UINT32, 4294967295.0, -1}, AsIntCase{DT_DOUBLE, 1e300, -2147483648},
                                           AsIntCase{DT_DOUBLE, nan, -2147483648}, AsIntCase{DT_FLOAT, -2.9, -2},
                                           AsIntCase{DT_DOUBLE, 2147483647.5, 2147483647},
                                           AsIntCase{DT_WORD, 65535.0, 65535}, AsIntCase{DT_RGB, -1.0, 16777215}));

TEST(Plane, DataTypeSizes)
{
    // Pairs of type number and element size in bytes. 0, 8 and -1 must give size 0, so
    // GetDataTypeSize has to cope with numbers that stand for no element type.
    const std::vector<std::pair<int, std::size_t>> sizes = {{0, 0}, {1, 1}, {2, 4}, {3, 8}, {4, 4},
                                                            {5, 4}, {6, 4}, {7, 2}, {8, 0}, {-1, 0}};
    for (const auto& [type, size] : sizes)
        EXPECT_EQ(GetDataTypeSize(E_DataType(type)), size) << type;
    // A C++ type without a matching element type maps to DT_UNKNOWN instead of failing to compile.
    EXPECT_EQ(GetDataType<bool>(), DT_UNKNOWN);
    EXPECT_EQ(GetDataType<unsigned short>(), DT_WORD);
}

TEST(Plane, FactoryMakesEveryTypeAndRefusesOthers)
{
    // The factory must know the type numbers 1 to 7. A new plane has to report the requested type
    // and size and read as 0 in each element.
    for (int type = 1; type <= 7; ++type) {
        auto plane = MakePlane(E_DataType(type), 3, 2);
        ASSERT_TRUE(plane) << type;
        EXPECT_EQ(plane->GetDataType(), E_DataType(type));
        EXPECT_EQ(plane->GetWidth(), 3u);
        EXPECT_EQ(plane->GetHeight(), 2u);
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x)
                EXPECT_EQ(plane->GetValue(x, y), 0.0);
    }
    EXPECT_EQ(CreatePlane(DT_UNKNOWN, 3, 2), nullptr);
    EXPECT_EQ(CreatePlane(E_DataType(8), 3, 2), nullptr);
    // DT_BYTE has a creator already, so Register must return false and leave it in place. The
    // plane made next proves this: with the creator replaced, it would report DT_DOUBLE.
    EXPECT_FALSE(C_PlaneFactory::GetInstance()->Register(DT_BYTE, &CreatePlaneOfType<double>));
    auto still = MakePlane(DT_BYTE, 1, 1);
    EXPECT_EQ(still->GetDataType(), DT_BYTE);
    // A size beyond the address range fails inside the creator and gives null.
    EXPECT_EQ(CreatePlane(DT_DOUBLE, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
}

TEST(Plane, IsOfTypeFollowsTheElementType)
{
    auto rgb = MakePlane(DT_RGB, 1, 1);
    auto word = MakePlane(DT_WORD, 1, 1);
    EXPECT_TRUE(IsOfType<RgbQuad>(*rgb));
    EXPECT_FALSE(IsOfType<unsigned short>(*rgb));
    EXPECT_TRUE(IsOfType<unsigned short>(*word));
    EXPECT_FALSE(IsOfType<long long>(*word));
    // short has the same size as the unsigned short of a DT_WORD plane but must not match, so the
    // check goes by the exact element type and not by its size.
    EXPECT_FALSE(IsOfType<short>(*word));
}

TEST(Plane, OutsideAccessIsIgnored)
{
    auto plane = MakePlane(DT_INT32, 2, 2);
    // Index 2 is one past the end in a 2 x 2 plane. Taken as y * width + x, the point (2, 0) would
    // land on offset 2, which is element (0, 1), so a missing range check would show up in the
    // loop below.
    plane->SetValue(2, 0, 5.0);
    plane->SetValueFromInt(0, 2, 5);
    EXPECT_EQ(plane->GetValue(2, 0), 0.0);
    EXPECT_EQ(plane->GetValueAsInt(0, 2), 0);
    // Walks the four elements row by row: i = 2 is (0, 1) and i = 3 is (1, 1).
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(plane->GetValue(i % 2, i / 2), 0.0);
    // A width of 0 still gives a plane, not null, but it has no elements, so even (0, 0) lies
    // outside: the write is dropped and the read gives 0.
    auto empty = MakePlane(DT_FLOAT, 0, 3);
    ASSERT_TRUE(empty);
    empty->SetValue(0, 0, 1.0);
    EXPECT_EQ(empty->GetValue(0, 0), 0.0);
}

TEST(Plane, FillValueSurvivesCloneAndCreateSame)
{
    // DT_RGB is missing from the list because its CreateSame does not take over the fill value; a
    // PlaneRGB test below covers that.
    for (E_DataType type : {DT_BYTE, DT_WORD, DT_INT32, DT_UINT32, DT_FLOAT, DT_DOUBLE}) {
        auto plane = MakePlane(type, 2, 2);
        plane->SetFillValue(5.0);
        plane->SetValue(0, 0, 3.0);
        EXPECT_EQ(plane->GetValue(1, 1), 0.0) << "SetFillValue changes no element";
        // CreateSame and Clone(false) make planes whose elements start at the fill value 5.
        // Clone(true) copies the elements instead, here 3 at (0, 0) and 0 elsewhere.
        std::unique_ptr<I_PlaneBase> same(plane->CreateSame());
        std::unique_ptr<I_PlaneBase> blank(plane->Clone(false));
        std::unique_ptr<I_PlaneBase> copy(plane->Clone(true));
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(same->GetValue(i % 2, i / 2), 5.0);
            EXPECT_EQ(blank->GetValue(i % 2, i / 2), 5.0);
        }
        EXPECT_EQ(copy->GetValue(0, 0), 3.0);
        EXPECT_EQ(copy->GetValue(1, 1), 0.0);
        // The bounds of Crop are inclusive, so x from 0 to 2 and y from 0 to 1 make a 3 x 2 plane.
        // Column 2 is new and shows which fill value the copy carries.
        copy->Crop(0, 2, 0, 1);
        EXPECT_EQ(copy->GetValue(2, 0), 5.0) << "the copy keeps the fill value";
    }
}

TEST(Plane, NaNFillValueCountsAsNotZero)
{
    auto plane = MakePlane(DT_DOUBLE, 2, 1);
    // A zero fill value and a NaN must not be confused when the new plane is set up: a test such
    // as "greater or less than 0" is false for both, and the plane would be left with zeros.
    plane->SetFillValue(nan);
    std::unique_ptr<I_PlaneBase> same(plane->CreateSame());
    EXPECT_TRUE(std::isnan(same->GetValue(1, 0)));
}

// A window with inclusive bounds, so width is x1 - x0 + 1 (from -1 to 1 gives 3), and the elements
// expected afterwards, row by row.
struct CropCase
{
    const char* name;
    int x0, x1, y0, y1;
    unsigned width, height;
    std::vector<double> values;
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaneCrop : public ::testing::TestWithParam<CropCase>
{
};

// The 2 x 2 source holds 1 2 / 3 4 and the fill value 9.
TEST_P(PlaneCrop, KeepsTheWindowAndFillsTheRest)
{
    const CropCase& c = GetParam();
    // The same small numbers serve all three types: below 256 they fit a DT_BYTE, are exact in a
    // float and need just the lowest byte of an RGB element.
    for (E_DataType type : {DT_BYTE, DT_FLOAT, DT_RGB}) {
        auto plane = MakePlane(type, 2, 2);
        plane->SetValue(0, 0, 1);
        plane->SetValue(1, 0, 2);
        plane->SetValue(0, 1, 3);
        plane->SetValue(1, 1, 4);
        // Has to come before Crop, which gives this value to the elements outside the old plane.
        plane->SetFillValue(9);
        plane->Crop(c.x0, c.x1, c.y0, c.y1);
        // Stops here on a wrong size, since the loops below run to the expected size and would
        // read zeros from outside the plane.
        ASSERT_EQ(plane->GetWidth(), c.width);
        ASSERT_EQ(plane->GetHeight(), c.height);
        std::vector<double> values;
        for (unsigned y = 0; y < c.height; ++y)
            for (unsigned x = 0; x < c.width; ++x)
                values.push_back(plane->GetValue(x, y));
        EXPECT_EQ(values, c.values) << "type " << int(type);
    }
}

// A window may reach beyond the source or miss it altogether; the uncovered elements become 9. In
// "around", x runs from -1 to 2 and y from 1 to 2: the first row takes 3 and 4 from source row 1
// with a 9 on each side, and the second row lies below the source and holds 9 throughout.
// "touching_right" starts at x = 2, the first column past the source.
INSTANTIATE_TEST_SUITE_P(
    Windows, PlaneCrop,
    ::testing::Values(CropCase{"grow_up_left", -1, 1, -1, 1, 3, 3, {9, 9, 9, 9, 1, 2, 9, 3, 4}},
                      CropCase{"same", 0, 1, 0, 1, 2, 2, {1, 2, 3, 4}},
                      CropCase{"shrink", 1, 1, 1, 1, 1, 1, {4}},
                      CropCase{"touching_right", 2, 3, 0, 0, 2, 1, {9, 9}},
                      CropCase{"wholly_right", 5, 6, 0, 0, 2, 1, {9, 9}},
                      CropCase{"wholly_above", 0, 1, -5, -4, 2, 2, {9, 9, 9, 9}},
                      CropCase{"around", -1, 2, 1, 2, 4, 2, {9, 3, 4, 9, 9, 9, 9, 9}}));

TEST(Plane, CropWithSwappedBoundsThrowsAndKeepsThePlane)
{
    for (E_DataType type : {DT_WORD, DT_RGB}) {
        auto plane = MakePlane(type, 2, 2);
        plane->Fill(9);
        // Compared after the failed calls, to show that the plane keeps the very same memory and
        // not just equal values.
        void* data = plane->GetData();
        // A try block instead of EXPECT_THROW, because the message text is checked as well.
        try {
            plane->Crop(3, 2, 0, 0);
            FAIL() << "no exception";
        } catch (const RTE::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("One of the lower end of the boundaries is larger than the upper end."));
        }
        // The same refusal for the y bounds, here 1 to 0.
        EXPECT_THROW(plane->Crop(0, 0, 1, 0), RTE::Exception);
        EXPECT_EQ(plane->GetWidth(), 2u);
        EXPECT_EQ(plane->GetHeight(), 2u);
        EXPECT_EQ(plane->GetData(), data);
        EXPECT_EQ(plane->GetValue(1, 1), 9.0);
    }
}

TEST(Plane, HandedInMemoryIsUsedAndOwned)
{
    // Must come from new[] with the element type of the plane, because the plane takes over the
    // array without copying it.
    auto* memory = new float[4]{1.f, 2.f, 3.f, 4.f};
    std::unique_ptr<I_PlaneBase> plane(CreatePlane(DT_FLOAT, 2, 2, memory));
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->GetData(), memory);
    EXPECT_EQ(plane->GetValue(1, 1), 4.0);
    plane->SetValue(0, 0, 8.0);
    EXPECT_EQ(memory[0], 8.f);
    // ReleaseData passes ownership back to the caller and leaves the plane with a null pointer. If
    // the plane kept the pointer, the delete[] below would free the array a second time.
    auto* released = static_cast<float*>(plane->ReleaseData());
    EXPECT_EQ(released, memory);
    EXPECT_EQ(plane->GetData(), nullptr);
    delete[] released;
}

TEST(Plane, SharedBlockPlanesLieBackToBack)
{
    for (E_DataType type : {DT_WORD, DT_RGB, DT_DOUBLE}) {
        // One block for three planes of 3 x 2 elements. Plane i starts i * 6 elements into it, so
        // for the 2-byte DT_WORD the byte offsets are 0, 12 and 24.
        auto block = std::make_shared<C_ConsecutivePlaneMemory>(3, 2, type, 3);
        std::vector<std::unique_ptr<I_PlaneBase>> planes;
        for (unsigned i = 0; i < 3; ++i) {
            C_PlaneBaseParam param(3, 2);
            // The plane gets a share in the block as well as the address of its part, so that the
            // memory lives as long as a plane uses it.
            param.sharedBlock = block;
            param.sharedPlane = block->GetPlaneMemory(i);
            planes.emplace_back(C_PlaneFactory::GetInstance()->CreatePlane(type, param));
            ASSERT_TRUE(planes.back());
        }
        auto* base = static_cast<unsigned char*>(planes[0]->GetData());
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(planes[i]->GetData(), base + i * 3 * 2 * GetDataTypeSize(type));
        // Gives up the test's own reference; from here on the planes have to keep the block alive.
        block.reset();
        planes[1]->SetValue(2, 1, 7.0);
        // A part of a shared block cannot be freed on its own, so ReleaseData returns a separate
        // array with the same bytes, which the caller must delete.
        void* copy = planes[1]->ReleaseData();
        EXPECT_NE(copy, base + 3 * 2 * GetDataTypeSize(type));
        EXPECT_EQ(planes[1]->GetData(), nullptr);
        // The old place in the block is still readable because planes 0 and 2 hold on to the
        // block.
        EXPECT_EQ(std::memcmp(copy, base + 3 * 2 * GetDataTypeSize(type), 3 * 2 * GetDataTypeSize(type)), 0);
        // Crop moves plane 0 into memory of its own. The block must survive that, as plane 2 still
        // points into it.
        planes[0]->Crop(0, 0, 0, 0);
        EXPECT_NE(planes[0]->GetData(), base);
        EXPECT_EQ(planes[2]->GetData(), base + 2 * 3 * 2 * GetDataTypeSize(type)) << "others stay in the block";
        // Frees the planes first; the released copy does not depend on them. Its delete[] needs
        // the real element type, hence the branches.
        planes.clear();
        if (type == DT_RGB)
            delete[] static_cast<RgbQuad*>(copy);
        else if (type == DT_WORD)
            delete[] static_cast<unsigned short*>(copy);
        else
            delete[] static_cast<double*>(copy);
    }
}

TEST(Plane, IsSameSizeIgnoresTheElementType)
{
    auto bytes = MakePlane(DT_BYTE, 3, 2);
    auto doubles = MakePlane(DT_DOUBLE, 3, 2);
    // 2 x 3 has as many elements as 3 x 2, so comparing the element counts would not be enough.
    auto other = MakePlane(DT_BYTE, 2, 3);
    EXPECT_TRUE(bytes->IsSameSize(doubles.get()));
    EXPECT_FALSE(bytes->IsDifferent(doubles.get()));
    EXPECT_FALSE(bytes->IsSameSize(other.get()));
    EXPECT_FALSE(bytes->IsSameSize(nullptr));
    EXPECT_TRUE(bytes->IsDifferent(nullptr));
}

TEST(Plane, ClearKeepsTheFillValue)
{
    auto plane = MakePlane(DT_INT32, 2, 1);
    plane->SetFillValue(3);
    plane->Fill(-7);
    EXPECT_EQ(plane->GetValue(1, 0), -7.0);
    // Clear writes 0 and not the fill value 3, which CreateSame still uses afterwards.
    plane->Clear();
    EXPECT_EQ(plane->GetValue(1, 0), 0.0);
    std::unique_ptr<I_PlaneBase> same(plane->CreateSame());
    EXPECT_EQ(same->GetValue(0, 0), 3.0);
}

TEST(PlaneRGB, PackedValueLeavesOutTheFourthByte)
{
    std::unique_ptr<I_PlaneBase> plane(CreatePlane(DT_RGB, 2, 1));
    auto* rgb = dynamic_cast<I_PlaneRGB*>(plane.get());
    ASSERT_TRUE(rgb);
    // -1 sets all 32 bits, so the fourth byte becomes 255 too, yet the value read back leaves that
    // byte out.
    plane->SetValue(0, 0, -1.0);
    const RgbQuad all = rgb->GetRgb(0, 0);
    EXPECT_EQ(all.rgbBlue, 255);
    EXPECT_EQ(all.rgbReserved, 255);
    EXPECT_EQ(plane->GetValueAsInt(0, 0), 16777215);
    // Puts a different number into each byte, from blue in the lowest to the reserved byte in the
    // highest. Reading gives 1 + 512 + 196608 = 197121, without the 4.
    const int n = 1 + 2 * 256 + 3 * 65536 + 4 * 16777216;
    plane->SetValueFromInt(1, 0, n);
    const RgbQuad q = rgb->GetRgb(1, 0);
    EXPECT_EQ(q.rgbBlue, 1);
    EXPECT_EQ(q.rgbGreen, 2);
    EXPECT_EQ(q.rgbRed, 3);
    EXPECT_EQ(q.rgbReserved, 4);
    EXPECT_EQ(plane->GetValue(1, 0), 197121.0);
    // NaN must clear all four bytes. The smallest int, which a DT_INT32 plane stores for NaN,
    // would leave 128 in the reserved byte.
    plane->SetValue(1, 0, nan);
    const RgbQuad zero = rgb->GetRgb(1, 0);
    EXPECT_EQ(zero.rgbBlue + zero.rgbGreen + zero.rgbRed + zero.rgbReserved, 0);
    // 256 is bit 8 of the packed value, so green becomes 1 and blue 0.
    plane->Fill(256.0);
    EXPECT_EQ(rgb->GetRgb(1, 0).rgbGreen, 1);
    EXPECT_EQ(rgb->GetRgb(1, 0).rgbBlue, 0);
    EXPECT_EQ(plane->GetValue(0, 0), 256.0);
}

TEST(PlaneRGB, CreateSameIgnoresTheFillValueButCloneKeepsIt)
{
    std::unique_ptr<I_PlaneBase> plane(CreatePlane(DT_RGB, 1, 1));
    auto* rgb = dynamic_cast<C_PlaneRGB*>(plane.get());
    rgb->SetFillRgb(RgbQuad{1, 2, 3, 0});
    std::unique_ptr<I_PlaneBase> same(plane->CreateSame());
    // For RGB, CreateSame starts from zeros and the new plane's own fill value is 0 too, while
    // Clone(true) below carries the fill value over.
    EXPECT_EQ(same->GetValue(0, 0), 0.0);
    EXPECT_EQ(C_PlaneRGB::ToInt(dynamic_cast<C_PlaneRGB*>(same.get())->GetFillRgb()), 0);
    std::unique_ptr<I_PlaneBase> copy(plane->Clone(true));
    EXPECT_EQ(C_PlaneRGB::ToInt(dynamic_cast<C_PlaneRGB*>(copy.get())->GetFillRgb()), 1 + 2 * 256 + 3 * 65536);
}

} // namespace

// Large planes take memory that the allocator may hand out again after a release; they
// still start as zeros, whatever the memory held before.
TEST(PlaneMemory, LargePlanesStartAsZerosAfterMemoryWasReleased)
{
    constexpr unsigned side = 2048;
    // The first round may get fresh memory that is zero anyway; the later rounds can get back what
    // the round before has dirtied.
    for (int round = 0; round < 3; ++round) {
        auto plane = MakePlane(DT_WORD, side, side);
        ASSERT_NE(plane, nullptr);
        const auto* data = static_cast<const unsigned char*>(plane->GetData());
        const std::size_t bytes = std::size_t(side) * side * sizeof(unsigned short);
        EXPECT_EQ(std::count(data, data + bytes, 0), std::ptrdiff_t(bytes)) << round;
        // Dirties 2048 * 2048 * 2 = 8388608 bytes just before the plane is freed, so a plane that
        // relied on clean memory would fail in the next round.
        std::memset(plane->GetData(), 0xFF, bytes);
    }
    for (int round = 0; round < 3; ++round) {
        C_ConsecutivePlaneMemory block(side, side, DT_WORD, 2);
        const auto* data = static_cast<const unsigned char*>(block.GetPlaneMemory(1));
        const std::size_t bytes = std::size_t(side) * side * sizeof(unsigned short);
        EXPECT_EQ(std::count(data, data + bytes, 0), std::ptrdiff_t(bytes)) << round;
        // The two planes lie back to back, so writing 2 * bytes from the start of plane 0 dirties
        // both.
        std::memset(block.GetPlaneMemory(0), 0xFF, 2 * bytes);
    }
}

} // namespace plane_test_file
