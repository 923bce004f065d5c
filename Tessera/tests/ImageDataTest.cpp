/*
 * Checks the pixel container ImageData<T> for six pixel types: arithmetic at the limits of a type,
 * conversion between types, and who owns the memory behind the pixels. The arithmetic runs from
 * tables of doubles: DispatchPixelType turns the type number of a row into a C++ type, the
 * operator runs on a small image, and the result is widened to double for comparison. The
 * ownership tests copy, move and destroy containers over own arrays, views and LoggingBlock, then
 * compare raw pointers or read the shared log to see whether memory was copied, handed over or
 * released. Refusals are compared by exception class and exact message through RaisedBy.
 */
#include "PixelTestSupport.h"

#include "Tessera/ImageData.h"
#include "Tessera/PixelTypeDispatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace image_data_test_file {

using DataObjects::E_DataType;
using DataObjects::ImageData;
using DataObjects::ImageDataVariant;

namespace {

// The largest finite float, written as a double so that a float pixel widened to double can be
// compared with it. It is the expected result where a nonzero or NaN float pixel is divided by
// zero.
constexpr double floatMax = 3.4028234663852886e+38;
constexpr double doubleMax = 1.7976931348623157e+308;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// A memory block that reports its release and its destruction into a shared log.
class LoggingBlock : public RTE::MemoryBlock
{
public:
    // The log is held by reference and must outlive the block. With null set, get() returns a null
    // pointer while size() still reports the full size, so the null check of the container can be
    // reached apart from its size check.
    LoggingBlock(std::uint64_t size, std::vector<std::string>& log, bool null = false)
        : m_bytes(size)
        , m_log(log)
        , m_null(null)
    {
    }
    ~LoggingBlock() override { m_log.push_back("destroyed"); }

    // In this const method m_bytes.data() yields a pointer to const, and the cast restores the
    // writable pointer that the interface returns.
    void* get() const override { return m_null ? nullptr : const_cast<unsigned char*>(m_bytes.data()); }
    std::uint64_t size() const override { return m_bytes.size(); }
    // Notes the call but frees nothing; the bytes go with the destructor. A log of "released" then
    // "destroyed" therefore shows that the holder called release() before it deleted the block.
    void release() override { m_log.push_back("released"); }

private:
    std::vector<unsigned char> m_bytes;
    std::vector<std::string>& m_log;
    bool m_null;
};

// One row of the scalar operator table: a pixel holding before, changed by operation with operand,
// must hold after. All values are doubles so that one table serves every pixel type; before is
// cast to the pixel type and has to fit it.
struct ArithmeticCase
{
    E_DataType type;
    char operation;
    double operand;
    double before;
    double after;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// row in place of a dump of its bytes.
void PrintTo(const ArithmeticCase& c, std::ostream* os)
{
    *os << "type " << int(c.type) << ": " << c.before << ' ' << c.operation << "= " << c.operand << " -> "
        << c.after;
}

class PixelArithmetic : public ::testing::TestWithParam<ArithmeticCase>
{
};

// Every pixel of a 3 x 2 image holding before, after the compound operator, as doubles.
std::vector<double> Compute(const ArithmeticCase& c)
{
    // The generic lambda is instantiated for each pixel type the dispatcher supports, so its body
    // has to compile for all of them. Its return type is the same vector of doubles for each.
    return DataObjects::Private::DispatchPixelType(c.type, QString(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        ImageData<T> data(3, 2, static_cast<T>(c.before));
        // Any character other than *, + and - selects division.
        switch (c.operation) {
        case '*':
            data *= c.operand;
            break;
        case '+':
            data += c.operand;
            break;
        case '-':
            data -= c.operand;
            break;
        default:
            data /= c.operand;
            break;
        }
        // Widening to double is exact for integers of up to 32 bits and for float, so the
        // comparison sees the stored pixel without a second rounding.
        return std::vector<double>(data.begin(), data.end());
    });
}

TEST_P(PixelArithmetic, FollowsTheRuleOfThePixelType)
{
    const ArithmeticCase& c = GetParam();
    // EXPECT_EQ would not do here: NaN compares unequal to itself, and -0.0 compares equal to 0.0,
    // while the table expects both NaN and -0.0 as results.
    for (double value : Compute(c))
        EXPECT_PRED2(SameValue, value, c.after);
}

// Bytes truncate 7 * 0.5 = 3.5 to 3, words round it to 4. Integer results stop at the limits of
// the type, as 200 + 100 does at 255. For words, 10 + 2.5 gives 13 and 10 - 2.5 gives 7, which
// matches an operand rounded to 3 first. A nonzero pixel divided by zero becomes the maximum of
// its type, even -5, while zero stays zero. A NaN product of an integer type becomes its lowest
// value: 0 * inf gives -2147483648 for int. Float overflow gives infinity, not the maximum.
INSTANTIATE_TEST_SUITE_P(
    ImageData, PixelArithmetic,
    ::testing::Values(ArithmeticCase{DataObjects::DT_BYTE, '+', 100, 200, 255},
                      ArithmeticCase{DataObjects::DT_BYTE, '-', 20, 10, 0},
                      ArithmeticCase{DataObjects::DT_BYTE, '*', 0.5, 7, 3},
                      ArithmeticCase{DataObjects::DT_BYTE, '/', 0, 5, 255},
                      ArithmeticCase{DataObjects::DT_BYTE, '/', 0, 0, 0},
                      ArithmeticCase{DataObjects::DT_BYTE, '*', nan, 9, 0},
                      ArithmeticCase{DataObjects::DT_WORD, '*', 0.5, 7, 4},
                      ArithmeticCase{DataObjects::DT_WORD, '/', 3, 1, 0},
                      ArithmeticCase{DataObjects::DT_WORD, '/', 3, 2, 1},
                      ArithmeticCase{DataObjects::DT_WORD, '+', 2.5, 10, 13},
                      ArithmeticCase{DataObjects::DT_WORD, '-', 2.5, 10, 7},
                      ArithmeticCase{DataObjects::DT_WORD, '-', 5, 3, 0},
                      ArithmeticCase{DataObjects::DT_WORD, '*', 40000, 65535, 65535},
                      ArithmeticCase{DataObjects::DT_WORD, '/', 0, 9, 65535},
                      ArithmeticCase{DataObjects::DT_WORD, '*', -1, 9, 0},
                      ArithmeticCase{DataObjects::DT_INT32, '/', 2, -7, -3},
                      ArithmeticCase{DataObjects::DT_INT32, '*', 2, 2000000000, 2147483647},
                      ArithmeticCase{DataObjects::DT_INT32, '-', 2e9, -2000000000, -2147483648.0},
                      ArithmeticCase{DataObjects::DT_INT32, '/', 0, -5, 2147483647},
                      ArithmeticCase{DataObjects::DT_INT32, '*', inf, 0, -2147483648.0},
                      ArithmeticCase{DataObjects::DT_UINT32, '-', 10, 5, 0},
                      ArithmeticCase{DataObjects::DT_UINT32, '+', 1e10, 4000000000, 4294967295},
                      // Float pixels are multiplied and divided in double and rounded once to float.
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e39, 1e-30, 1e9},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e39, 10, inf},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e39, 0, 0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 0.3, 7, 2.0999999046325684},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e-300, inf, inf},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e50, 0, 0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1e-50, 1, 0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 0.3, 7, 23.333333969116211},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 1e300, inf, inf},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 1e-50, 0, 0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 1e-50, 7, inf},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 1e50, 1, 0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 1e-39, 1e38, inf},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 0, -2, floatMax},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', -0.0, -0.0, -0.0},
                      ArithmeticCase{DataObjects::DT_FLOAT, '/', 0, nan, floatMax},
                      // One rounding: an operand rounded to float first would give 3 + 0x1p-21.
                      ArithmeticCase{DataObjects::DT_FLOAT, '*', 1 + 0x1p-24 + 0x1p-40, 3, 3 + 0x1p-22},
                      ArithmeticCase{DataObjects::DT_DOUBLE, '/', 0, 1, doubleMax},
                      ArithmeticCase{DataObjects::DT_DOUBLE, '/', nan, 1, nan}));

// The operand is const, so data * 2 has to build its result in new memory; the second comparison
// confirms that the source still holds 100.
TEST(ImageData, ValueOperatorsLeaveTheirOperandAlone)
{
    const ImageData<unsigned char> data(2, 2, 100);
    const ImageData<unsigned char> doubled = data * 2;
    // Pixels are compared as int so that a failure prints numbers and not characters.
    EXPECT_EQ(std::vector<int>(doubled.begin(), doubled.end()), std::vector<int>(4, 200));
    EXPECT_EQ(std::vector<int>(data.begin(), data.end()), std::vector<int>(4, 100));
    EXPECT_TRUE(doubled.HasOwnerShip());
}

// One row of the image by image division table. Dividend and divisor are cast to the pixel type
// before the division, so both must fit it.
struct QuotientCase
{
    E_DataType type;
    double dividend;
    double divisor;
    double quotient;
};

void PrintTo(const QuotientCase& c, std::ostream* os)
{
    *os << "type " << int(c.type) << ": " << c.dividend << " / " << c.divisor << " -> " << c.quotient;
}

class PixelQuotient : public ::testing::TestWithParam<QuotientCase>
{
};

// Pixel 1 carries the case and pixel 0 divides 1 by 1. The second pixel shows that a special
// divisor affects its own position and not its neighbour.
TEST_P(PixelQuotient, DividesPixelByPixel)
{
    const QuotientCase& c = GetParam();
    const double result = DataObjects::Private::DispatchPixelType(c.type, QString(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        ImageData<T> data(2, 1, T(1));
        ImageData<T> divisor(2, 1, T(1));
        data[1] = static_cast<T>(c.dividend);
        divisor[1] = static_cast<T>(c.divisor);
        data /= divisor;
        // A non-fatal check is needed inside this lambda: the ASSERT macros return without a
        // value, which does not compile in a function that returns double.
        EXPECT_EQ(double(data[0]), 1.0);
        return double(data[1]);
    });
    EXPECT_PRED2(SameValue, result, c.quotient);
}

// Integer quotients truncate towards zero: 7 / 2 gives 3 for words, although the scalar table
// rounds 3.5 to 4, and -7 / 2 gives -3. The lowest int divided by -1 would be 2147483648, one past
// the range and undefined as a plain int division, so the maximum is expected. A zero divisor
// gives the maximum of the type unless the dividend is zero, whose sign is kept for floats.
// Ordinary overflow differs from this: 1e308 / 0.1 is expected as infinity.
INSTANTIATE_TEST_SUITE_P(ImageData, PixelQuotient,
                         ::testing::Values(QuotientCase{DataObjects::DT_BYTE, 5, 0, 255},
                                           QuotientCase{DataObjects::DT_BYTE, 0, 0, 0},
                                           QuotientCase{DataObjects::DT_BYTE, 5, 2, 2},
                                           QuotientCase{DataObjects::DT_WORD, 7, 2, 3},
                                           QuotientCase{DataObjects::DT_INT32, -5, 0, 2147483647},
                                           QuotientCase{DataObjects::DT_INT32, -7, 2, -3},
                                           QuotientCase{DataObjects::DT_INT32, -2147483648.0, -1, 2147483647},
                                           QuotientCase{DataObjects::DT_UINT32, 9, 0, 4294967295},
                                           QuotientCase{DataObjects::DT_FLOAT, -1, 0, floatMax},
                                           QuotientCase{DataObjects::DT_FLOAT, -0.0, 0, -0.0},
                                           QuotientCase{DataObjects::DT_FLOAT, nan, 0, floatMax},
                                           QuotientCase{DataObjects::DT_FLOAT, 1, nan, nan},
                                           QuotientCase{DataObjects::DT_DOUBLE, 1e308, 0.1, inf}));

// Both images have six pixels, so a check of the pixel count alone would let them pass. The
// unchanged 6.0 values show that the refusal comes before the first pixel is written.
TEST(ImageData, QuotientOfDifferentSizesChangesNothing)
{
    ImageData<float> data(2, 3, 6.0f);
    const ImageData<float> divisor(3, 2, 2.0f);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { data /= divisor; }), "Mismatching image sizes");
    EXPECT_EQ(std::vector<float>(data.begin(), data.end()), std::vector<float>(6, 6.0f));
}

TEST(ImageData, CopyAssignmentComparesWidthAndHeightNotPixelCounts)
{
    ImageData<unsigned short> target(2, 3, 4);
    const ImageData<unsigned short> source(3, 2, 9);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target = source; }),
              "Source and destination have different sizes.");
    // The width is still 2: a refused assignment neither reshapes the target nor copies into it.
    EXPECT_EQ(target.GetWidth(), 2u);
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), std::vector<int>(6, 4));

    // The same test guards Assign across pixel types.
    const ImageData<float> floats(3, 2, 1.5f);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target.Assign(floats); }),
              "Source and destination have different sizes.");
    EXPECT_EQ(std::vector<int>(target.begin(), target.end()), std::vector<int>(6, 4));
}

TEST(ImageData, AssignConvertsValuesOfAnyPixelType)
{
    ImageData<int> source(2, 1);
    source[0] = -5;
    source[1] = 300;
    // The start value 7 differs from both expected results, so an assignment that skipped a pixel
    // would show.
    unsigned char viewed[2] = {7, 7};
    ImageData<unsigned char> target(viewed, 2, 1, false);
    // Assign converts and clamps: -5 becomes 0 and 300 becomes 255. It writes through the view
    // into the array, so the target stays a non-owner and keeps its own pixel type.
    target.Assign(source);
    EXPECT_EQ(viewed[0], 0);
    EXPECT_EQ(viewed[1], 255);
    EXPECT_FALSE(target.HasOwnerShip());
    EXPECT_EQ(target.GetDataType(), DataObjects::DT_BYTE);

    // Source and target are the same object here; the values have to survive.
    target.Assign(target);
    EXPECT_EQ(viewed[1], 255);
}

TEST(ImageData, ForeignPixelTypesAreRefused)
{
    ImageData<float> target(1, 1, 2.0f);
    // These numbers are missing from the six that ReportsThePixelTypeNumbers lists, so no
    // conversion exists for them. Both ways in, Assign and the converting constructor, must refuse
    // them with the same message.
    for (int type : {0, 2, 8}) {
        const ForeignData foreign(type);
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { target.Assign(foreign); }), "Unsupported image data type");
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { ImageData<float>(foreign, true); }),
                  "Unsupported image data type");
    }
    EXPECT_EQ(target[0], 2.0f);
}

TEST(ImageData, BuiltFromAnyPixelTypeOwnsConvertedValues)
{
    ImageData<double> source(2, 1);
    source[0] = -3.7;
    source[1] = 1e10;
    // With true the values are converted and clamped to the range of the new type: -3.7 becomes 0
    // and 1e10 becomes 65535.
    const ImageData<unsigned short> converted(source, true);
    EXPECT_TRUE(converted.HasOwnerShip());
    EXPECT_EQ(converted[0], 0);
    EXPECT_EQ(converted[1], 65535);

    // For false just the size and the pixel type are checked; the content of the pixels is left
    // open.
    const ImageData<int> shaped(source, false);
    EXPECT_EQ(shaped.GetWidth(), 2u);
    EXPECT_EQ(shaped.GetHeight(), 1u);
    EXPECT_EQ(shaped.GetDataType(), DataObjects::DT_INT32);
    EXPECT_EQ(source[0], -3.7);
}

TEST(ImageData, CastTestsThePixelType)
{
    ImageData<unsigned char> bytes(2, 2, 1);
    ImageDataVariant& erased = bytes;
    // Equal addresses show that a matching cast yields the very same object and not a converted
    // copy. The unsigned short cast below must fail, since it would read bytes as wider pixels.
    EXPECT_EQ(&DataObjects::ImageDataCast<unsigned char>(erased), &bytes);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { DataObjects::ImageDataCast<unsigned short>(erased); }),
              "bad image data cast");
}

TEST(ImageData, NullMemoryIsRefused)
{
    // A null pointer is refused whether or not ownership is asked for, in both the width and
    // height form and the size form of the constructor.
    for (bool own : {false, true}) {
        // The cast gives the null pointer a type, which selects the constructors that take a raw
        // pixel pointer.
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { ImageData<int>(static_cast<int*>(nullptr), 2, 2, own); }),
                  "data-pointer is null");
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                      [&] { ImageData<int>(static_cast<int*>(nullptr), Math::Size2T<unsigned int>(2, 2), own); }),
                  "data-pointer is null");
    }
    std::vector<std::string> log;
    // Four ints need 16 bytes and the block reports 16, so the size is sufficient and the null
    // result of get() is the one reason to refuse it.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { ImageData<int>(std::make_unique<LoggingBlock>(16, log, true), 2, 2, 1); }),
              "data-pointer is null");
    // The constructor took the unique_ptr by value or by move, so the refused block is still
    // destroyed. No "released" entry appears, because the container was never built.
    EXPECT_EQ(log, std::vector<std::string>{"destroyed"});
}

TEST(ImageData, BlockSmallerThanThePixelsIsRefusedAndDestroyed)
{
    std::vector<std::string> log;
    // Four unsigned shorts need 8 bytes and the block has 7, one too few.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [&] { ImageData<unsigned short>(std::make_unique<LoggingBlock>(7, log), 2, 2); }),
              "memory block is smaller than the image data");
    EXPECT_EQ(log, std::vector<std::string>{"destroyed"});

    // Width x height beyond 32 bits must not wrap around to a small byte count.
    log.clear();
    // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, and 0 bytes would seem to fit
    // into the 8 that are there.
    EXPECT_THROW(ImageData<double>(std::make_unique<LoggingBlock>(8, log), 65536, 65536), RTE::VerificationFailed);

    log.clear();
    {
        // Exactly 8 bytes are enough. The fill value 3 has to reach the memory of the block.
        const ImageData<unsigned short> data(std::make_unique<LoggingBlock>(8, log), 2, 2, 3);
        // The flag speaks of arrays the container owns itself. It is false for a block, although
        // the container holds the block and releases it at its end.
        EXPECT_FALSE(data.HasOwnerShip());
        EXPECT_EQ(std::vector<int>(data.begin(), data.end()), std::vector<int>(4, 3));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"released", "destroyed"}));
}

TEST(ImageData, MovingABlockHandsItOver)
{
    std::vector<std::string> log;
    // The source lives on the heap so that it can be destroyed before the target.
    auto source = std::make_unique<ImageData<float>>(std::make_unique<LoggingBlock>(16, log), 2, 2, 1.5f);
    const float* pixels = source->GetRawPointer();
    ImageData<float> target(std::move(*source));
    // If the moved-from source still held the block, this would release it and leave an entry in
    // the log. The empty log and the equal pointer show that the block changed hands without a
    // copy.
    source.reset();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(target.GetRawPointer(), pixels);
    EXPECT_EQ(std::vector<float>(target.begin(), target.end()), std::vector<float>(4, 1.5f));
}

TEST(ImageData, BlockDetachedByAMoveOfAnotherSizeIsReleasedAtTheEnd)
{
    std::vector<std::string> log;
    {
        ImageData<int> target(std::make_unique<LoggingBlock>(16, log), 2, 2, 0);
        // The sizes differ, 2 x 2 against 3 x 1, so the target takes over the array of the source
        // and no longer uses its block.
        target = ImageData<int>(3, 1, 8);
        EXPECT_TRUE(target.HasOwnerShip());
        EXPECT_EQ(std::vector<int>(target.begin(), target.end()), std::vector<int>(3, 8));
        // The block is unused by now but still held: its release waits for the end of the target,
        // so pointers into it remain valid until then.
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"released", "destroyed"}));
}

TEST(ImageData, MoveIntoAViewOfEqualSizeWritesThroughIt)
{
    unsigned short viewed[4] = {1, 2, 3, 4};
    ImageData<unsigned short> view(viewed, 2, 2, false);
    ImageData<unsigned short> source(2, 2, 9);
    // A view of equal size keeps its pointer and receives copied values. A maintainer who turned
    // this into a pointer swap would leave the viewed array unchanged.
    view = std::move(source);
    EXPECT_EQ(std::vector<int>(viewed, viewed + 4), std::vector<int>(4, 9));
    EXPECT_FALSE(view.HasOwnerShip());
    EXPECT_EQ(view.GetRawPointer(), viewed);
    // Reading the source after the move is deliberate: since the pixels were copied, it keeps its
    // own.
    EXPECT_EQ(std::vector<int>(source.begin(), source.end()), std::vector<int>(4, 9));
}

TEST(ImageData, MoveIntoAViewOfAnotherSizeDetachesIt)
{
    unsigned short viewed[4] = {1, 2, 3, 4};
    ImageData<unsigned short> view(viewed, 2, 2, false);
    // Three pixels do not match the four of the view, so the view lets go of the foreign array and
    // takes over the pixels of the source. The array must keep 1 to 4.
    view.MoveFrom(ImageData<unsigned short>(3, 1, 9));
    EXPECT_TRUE(view.HasOwnerShip());
    EXPECT_EQ(view.GetWidth(), 3u);
    EXPECT_EQ(std::vector<int>(view.begin(), view.end()), std::vector<int>(3, 9));
    EXPECT_EQ(std::vector<int>(viewed, viewed + 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ImageData, MoveIntoAnOwnerTakesThePixels)
{
    ImageData<double> target(5, 5, 0.0);
    ImageData<double> source(2, 1, 4.0);
    const double* pixels = source.GetRawPointer();
    // An owning target needs no equal size: its 25 pixels are replaced by the array of the source,
    // as the equal pointer shows.
    target = std::move(source);
    EXPECT_EQ(target.GetRawPointer(), pixels);
    EXPECT_EQ(target.GetWidth(), 2u);
    EXPECT_TRUE(source.HasOwnerShip());
    // The source ends as an empty owner with null pixels and width 0, a state that can still be
    // queried and copied.
    EXPECT_EQ(source.GetRawPointer(), nullptr);
    EXPECT_EQ(source.GetWidth(), 0u);
    EXPECT_TRUE(source.empty());
    const ImageData<double> copyOfEmpty(source);
    EXPECT_TRUE(copyOfEmpty.empty());
}

TEST(ImageData, ReleaseRawPointerHandsOnlyOwnArraysOver)
{
    int viewed[2] = {1, 2};
    ImageData<int> view(viewed, 2, 1, false);
    // A view has nothing to give away, so the result is null and the view goes on pointing at the
    // array.
    EXPECT_EQ(view.ReleaseRawPointer(), nullptr);
    EXPECT_EQ(view.GetRawPointer(), viewed);

    ImageData<int> owner(2, 1, 6);
    int* released = owner.ReleaseRawPointer();
    // Fatal, because released[1] is read below.
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(owner.GetRawPointer(), nullptr);
    // After the release the pointer is null but the width is still 2, so the size alone does not
    // tell whether pixels are present.
    EXPECT_EQ(owner.GetWidth(), 2u);
    EXPECT_TRUE(owner.HasOwnerShip());
    EXPECT_EQ(released[1], 6);
    // The array is the caller's now; handing it to a new owner frees it once.
    const ImageData<int> adopted(released, 2, 1, true);
    EXPECT_EQ(adopted.GetRawPointer(), released);
}

TEST(ImageData, CopyOfAViewOwnsItsPixels)
{
    float viewed[3] = {1, 2, 3};
    const ImageData<float> view(viewed, 3, 1, false);
    ImageData<float> copy(view);
    EXPECT_TRUE(copy.HasOwnerShip());
    // Writing to the copy and reading the viewed array proves that the two share no memory.
    copy[0] = 7;
    EXPECT_EQ(viewed[0], 1);
    EXPECT_EQ(copy[1], 2);
    // CreateCopy returns the copy through the type-erased base, which still reports ownership and
    // the pixel type.
    const std::unique_ptr<ImageDataVariant> erased = view.CreateCopy();
    EXPECT_TRUE(erased->HasOwnerShip());
    EXPECT_EQ(erased->GetDataType(), DataObjects::DT_FLOAT);
}

TEST(ImageData, EmptyDataHasNoPixelsToVisit)
{
    ImageData<unsigned int> data(0, 0);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(data.GetRawSize(), 0u);
    EXPECT_EQ(data.begin(), data.end());
    // With no pixels to visit, even division by zero and a fill must pass without touching memory.
    data /= 0;
    data.Fill(3);
    EXPECT_TRUE(ImageData<unsigned int>(data).empty());
}

TEST(ImageData, PixelsAreRowMajor)
{
    ImageData<int> data(3, 2, 0);
    // The index is y * width + x: (2, 1) gives 1 * 3 + 2 = 5 and (1, 1) gives 4.
    data.SetPixel(2, 1, 5);
    data(Math::Point2T<unsigned int>(1, 1)) = 4;
    EXPECT_EQ(data[5], 5);
    EXPECT_EQ(data[4], 4);
    EXPECT_EQ(data.GetPixel(Math::Point2T<unsigned int>(2, 1)), 5);
    EXPECT_TRUE(data.IsValidPosition(2, 1));
    // Position (3, 0) would compute to index 3, which lies inside the six pixels, so each
    // coordinate has to be tested against its own dimension.
    EXPECT_FALSE(data.IsValidPosition(3, 0));
    EXPECT_FALSE(data.IsValidPosition(Math::Point2T<unsigned int>(0, 2)));
}

TEST(ImageData, ReportsThePixelTypeNumbers)
{
    // The numbers are written out instead of the enumerators, so that a renumbered enumeration
    // fails here.
    EXPECT_EQ(ImageData<unsigned char>(1, 1).GetDataType(), 1);
    EXPECT_EQ(ImageData<unsigned short>(1, 1).GetDataType(), 7);
    EXPECT_EQ(ImageData<int>(1, 1).GetDataType(), 5);
    EXPECT_EQ(ImageData<unsigned int>(1, 1).GetDataType(), 6);
    EXPECT_EQ(ImageData<float>(1, 1).GetDataType(), 4);
    EXPECT_EQ(ImageData<double>(1, 1).GetDataType(), 3);
}

} // namespace

} // namespace image_data_test_file
