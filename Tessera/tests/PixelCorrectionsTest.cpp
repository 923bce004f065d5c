/*
 * Runs the pixel corrections (offset, dark image, background, white image and sCMOS dark image) on
 * small frames, through their transformer classes and through the bare loops in
 * DataObjects::Private. One table compares pixel values before and after transformed(), another
 * checks the constants, the default image and what update() records. Single tests cover the size
 * comparison, sharing of the correction image and refused constructor arguments. The last test
 * compares the loops with the same rules in plain arithmetic for all 65536 pixel values. The
 * helpers build frames of one row, so the pixel count equals the length of the value list.
 */
#include "Tessera/AddOffset.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BackgroundSubtraction.h"
#include "Tessera/DarkImageSubtraction.h"
#include "Tessera/FrameData.h"
#include "Tessera/PixelCorrections.h"
#include "Tessera/ScmosDarkImageSubtraction.h"
#include "Tessera/WhiteImageCorrection.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace pixel_corrections_test_file {

using DataObjects::FloatFrame;
using DataObjects::FrameData;
using DataObjects::FrameTransformer;

namespace {

// The caller names the frame class and the element type is deduced, so the same helper builds
// 16-bit frames and float white images.
template <class Frame, class T>
std::shared_ptr<Frame> correctionImage(const std::vector<T>& values)
{
    auto image = std::make_shared<Frame>(QSize(int(values.size()), 1));
    std::copy(values.begin(), values.end(), image->begin());
    return image;
}

FrameData correctionFrame(const std::vector<unsigned short>& values)
{
    // The temporary shared_ptr is the sole owner of the frame, so its contents may be moved out
    // before it goes.
    return std::move(*correctionImage<FrameData>(values));
}

// Builds a fresh frame for each call, because transformed() takes its frame as an rvalue and works
// in that frame's memory.
std::vector<unsigned short> corrected(const FrameTransformer& transformer, const std::vector<unsigned short>& values)
{
    const FrameData result = transformer.transformed(correctionFrame(values));
    return std::vector<unsigned short>(result.begin(), result.end());
}

struct PixelCase
{
    const char* name;
    // A factory instead of an object: gtest copies the table entries, and a unique_ptr cannot be
    // copied.
    std::function<std::unique_ptr<FrameTransformer>()> make;
    std::vector<unsigned short> before;
    std::vector<unsigned short> after;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixelCorrections : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(PixelCorrections, GiveTheTableValuesInPlace)
{
    const PixelCase& c = GetParam();
    const auto transformer = c.make();
    FrameData frame = correctionFrame(c.before);
    // The address is noted before the move. If it is still the address of the result, the
    // correction wrote into the frame it was given and allocated no second one.
    const unsigned short* pixels = frame.data();
    const FrameData result = transformer->transformed(std::move(frame));
    EXPECT_EQ(result.data(), pixels);
    EXPECT_EQ(std::vector<unsigned short>(result.begin(), result.end()), c.after);
    // The overload for sizes predicts the size of the result; a correction leaves it unchanged.
    EXPECT_EQ(transformer->transformed(QSize(640, 480)), QSize(640, 480));
    // A clone corrects alike.
    EXPECT_EQ(corrected(*transformer->clone(), c.before), c.after);
}

// The lambda captures the list by value, since the table entry outlives the argument. The image
// itself is built anew each time the factory runs.
template <class T>
std::function<std::unique_ptr<FrameTransformer>()> subtracting(const std::vector<unsigned short>& image)
{
    return [image] { return std::make_unique<T>(correctionImage<FrameData>(image)); };
}

std::function<std::unique_ptr<FrameTransformer>()> offsetBy(int offset)
{
    return [offset] { return std::make_unique<DataObjects::AddOffset>(offset); };
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Results are held in 0 to 65535 instead of wrapping around. With offset 100, pixel 65435 just
// reaches 65535 and 65436 is held there; with offset -100, pixel 50 becomes 0. Subtracting a dark
// value of 150 from 100 gives 0, and 100 from 150 gives 50. The offsets beyond 16 bits, up to the
// limits of int, check that the offset is neither cut to 16 bits nor overflows in the sum.
INSTANTIATE_TEST_SUITE_P(
    Table, PixelCorrections,
    ::testing::Values(
        PixelCase{"offset_plus_100", offsetBy(100), {65500, 0, 65435, 65436}, {65535, 100, 65535, 65535}},
        PixelCase{"offset_minus_100", offsetBy(-100), {50, 1000, 100, 0}, {0, 900, 0, 0}},
        PixelCase{"offset_0", offsetBy(0), {0, 1, 65535}, {0, 1, 65535}},
        PixelCase{"offset_70000", offsetBy(70000), {0, 1, 65535}, {65535, 65535, 65535}},
        PixelCase{"offset_minus_70000", offsetBy(-70000), {0, 1, 65535}, {0, 0, 0}},
        PixelCase{"offset_int_max", offsetBy(std::numeric_limits<int>::max()), {0, 65535}, {65535, 65535}},
        PixelCase{"offset_int_min", offsetBy(std::numeric_limits<int>::min()), {0, 65535}, {0, 0}},
        PixelCase{"dark", subtracting<DataObjects::DarkImageSubtraction>({150, 0, 100, 7}), {100, 65535, 150, 7},
                  {0, 65535, 50, 0}},
        PixelCase{"background", subtracting<DataObjects::BackgroundSubtraction>({150, 0, 100, 65535}),
                  {100, 65535, 150, 65535}, {0, 65535, 50, 0}},
        PixelCase{"white",
                  [] {
                      // Pixels are divided by the white value and the fraction is dropped: 100 / 3
                      // gives 33 and 65535 / 2 gives 32767. White values of 0 and -1 leave the
                      // pixel 1234 as it is. NaN does not count among these: it gives 65535, as
                      // does the huge quotient 1 / 1e-30.
                      return std::make_unique<DataObjects::WhiteImageCorrection>(correctionImage<FloatFrame>(
                          std::vector<float>{0.5f, 0.5f, 3.0f, 0.0f, -1.0f, notANumber, 1e-30f, 2.0f}));
                  },
                  {1000, 60000, 100, 1234, 1234, 5, 1, 65535},
                  {2000, 65535, 33, 1234, 1234, 65535, 65535, 32767}},
        PixelCase{"scmos_dark",
                  [] {
                      // This correction adds 300 after subtracting: 1000 - 900 + 300 = 400, and
                      // 100 - 500 + 300 is negative and becomes 0. Only the final sum is held in
                      // range, so 0 - 0 + 300 gives 300 and 65236 + 300 gives 65535. The image has
                      // eight pixels because the constructor takes only multiples of 4.
                      return std::make_unique<DataObjects::ScmosDarkImageSubtraction>(
                          correctionImage<FrameData>(std::vector<unsigned short>{900, 500, 0, 0, 65535, 0, 0, 0}));
                  },
                  {1000, 100, 65500, 65235, 0, 65236, 0, 1},
                  {400, 0, 65535, 65535, 0, 65535, 300, 301}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for each correction class: its fixed texts and category, and how a default-constructed
// object treats a frame of the wrong size and the processing attribute.
struct FamilyCase
{
    const char* name;
    std::function<std::unique_ptr<FrameTransformer>()> makeDefault;
    const char* id;
    const char* label;
    FrameTransformer::Category category;
    // The "FrameProcessing" that update gives "64"; empty when update records nothing.
    std::string processing;
    // The refusal of a frame of 20 pixels; empty for a transformer of any size.
    QString mismatch;
};

void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorrectionDefaults : public ::testing::TestWithParam<FamilyCase>
{
};

// A named function template lets the table pick the class by writing defaultCorrection<T>, without
// a lambda in each row.
template <class T>
std::unique_ptr<FrameTransformer> defaultCorrection()
{
    return std::make_unique<T>();
}

TEST_P(CorrectionDefaults, ConstantsDefaultImageAndRecordedBit)
{
    const FamilyCase& c = GetParam();
    const auto transformer = c.makeDefault();
    EXPECT_EQ(transformer->id(), QString::fromLatin1(c.id));
    EXPECT_EQ(transformer->label(), QString::fromLatin1(c.label));
    EXPECT_EQ(transformer->category(), c.category);
    EXPECT_EQ(transformer->minimalNoRixVersion(), QVersionNumber(10, 2, 0));

    if (!c.mismatch.isEmpty()) {
        FrameData large(QSize(5, 4));
        std::fill(large.begin(), large.end(), 9);
        // std::move is only a cast, so the frame is lost only if transformed() really takes it.
        // The size check has to come first: after the refusal the caller still holds all 20 pixels
        // with their value 9.
        EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { transformer->transformed(std::move(large)); }), c.mismatch);
        EXPECT_EQ(std::vector<unsigned short>(large.begin(), large.end()), std::vector<unsigned short>(20, 9));
    }

    DataObjects::AttributesContainer attributes;
    // The attribute holds a number as text. 64 is a bit that none of the table's corrections adds,
    // so the result shows that bits already set are kept: 64 + 1 = 65 for background, 64 + 8 = 72
    // for dark, 64 + 16 = 80 for white and 64 + 128 = 192 for the offset.
    attributes.setAttributeValue("FrameProcessing", std::string("64"));
    transformer->update(attributes);
    EXPECT_EQ(attributes.attributeValue("FrameProcessing").value<std::string>(),
              c.processing.empty() ? "64" : c.processing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorrectionDefaults,
    ::testing::Values(
        FamilyCase{"background", defaultCorrection<DataObjects::BackgroundSubtraction>, "background-subtraction",
                   "Background subtraction", FrameTransformer::Category::Background, "65",
                   "Size of camera image and background image do not match"},
        FamilyCase{"dark", defaultCorrection<DataObjects::DarkImageSubtraction>, "dark-image-subtraction",
                   "Dark image subtraction", FrameTransformer::Category::DarkImage, "72",
                   "Size of camera image and dark image do not match"},
        FamilyCase{"white", defaultCorrection<DataObjects::WhiteImageCorrection>, "white-image-correction",
                   "White image subtraction", FrameTransformer::Category::WhiteImage, "80",
                   "Size of camera image and white image do not match"},
        FamilyCase{"scmos_dark", defaultCorrection<DataObjects::ScmosDarkImageSubtraction>, "intensity-correction-1",
                   "Intensity correction 1", FrameTransformer::Category::IntensityCorrection1, "",
                   "Kamvex sCMOS correction 1: Image area mismatch: expected 16, got 20"},
        FamilyCase{"offset", defaultCorrection<DataObjects::AddOffset>, "add-offset", "Add fixed pixel offset",
                   FrameTransformer::Category::Offset, "192", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorrectionImages, DefaultsCorrectOnlyTheirOwnSize)
{
    // The default dark and white images have a single pixel and change nothing, so a frame of one
    // pixel passes unaltered.
    EXPECT_EQ(corrected(DataObjects::DarkImageSubtraction(), {40}), std::vector<unsigned short>{40});
    EXPECT_EQ(corrected(DataObjects::WhiteImageCorrection(), {40}), std::vector<unsigned short>{40});
    // The default sCMOS image has 16 pixels. The added 300 applies here too: 40 becomes 340.
    EXPECT_EQ(corrected(DataObjects::ScmosDarkImageSubtraction(), std::vector<unsigned short>(16, 40)),
              std::vector<unsigned short>(16, 340));
    EXPECT_EQ(corrected(DataObjects::AddOffset(), {0, 65535}), (std::vector<unsigned short>{0, 65535}));
}

TEST(CorrectionImages, OnlyThePixelCountsAreCompared)
{
    // The image is 3 x 2 and the frame 2 x 3. Pixels are paired in storage order, not by
    // coordinates: 10 - 1 = 9 for the first up to 10 - 6 = 4 for the last, and the result keeps
    // the frame's own shape.
    auto image = std::make_shared<FrameData>(QSize(3, 2));
    std::iota(image->begin(), image->end(), 1);
    const DataObjects::DarkImageSubtraction dark(image);
    FrameData frame(QSize(2, 3));
    std::fill(frame.begin(), frame.end(), 10);
    const FrameData result = dark.transformed(std::move(frame));
    EXPECT_EQ(result.frameSize(), QSize(2, 3));
    EXPECT_EQ(std::vector<unsigned short>(result.begin(), result.end()), (std::vector<unsigned short>{9, 8, 7, 6, 5, 4}));
}

TEST(CorrectionImages, ClonesAndCopiesShareTheImage)
{
    auto image = correctionImage<FrameData>(std::vector<unsigned short>{5});
    const DataObjects::BackgroundSubtraction background(image);
    const auto clone = background.clone();
    // The owners are the local pointer, the correction and its clone. A clone that duplicated the
    // pixels would leave the count at 2.
    EXPECT_EQ(image.use_count(), 3);
    const DataObjects::BackgroundSubtraction copy = background;
    EXPECT_EQ(image.use_count(), 4);
}

TEST(CorrectionImages, RefusedImages)
{
    // The expected text stops before the line number, so that edits in the named source file do
    // not break the test.
    const QString nullPointer = "Pointer may not be NULL (CalibrationImageCorrection.cpp, line ";
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] {
                    DataObjects::DarkImageSubtraction(std::shared_ptr<FrameData>());
                }).startsWith(nullPointer));
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] {
                    DataObjects::WhiteImageCorrection(std::shared_ptr<FloatFrame>());
                }).startsWith(nullPointer));
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([] {
                    DataObjects::ScmosDarkImageSubtraction(std::shared_ptr<FrameData>());
                }).startsWith("Pointer may not be NULL (ScmosDarkImageSubtraction.cpp, line "));
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  // 5 x 3 gives 15 pixels, which is not a multiple of 4.
                  DataObjects::ScmosDarkImageSubtraction(std::make_shared<FrameData>(QSize(5, 3)));
              }),
              "Kamvex sCMOS correction 1: Image size must be multiple of 4, but is 15");
}

// The 16-bit loops against the rules in wide integers, over every pixel value.
TEST(PixelCorrectionLoops, AgreeWithTheRulesForEveryPixelValue)
{
    // Each index equals its pixel value, so p below is both the position and the value before
    // correction.
    std::vector<unsigned short> all(65536);
    std::iota(all.begin(), all.end(), 0);
    // The reference rule is worked out in long long, where no sum in this test can overflow, and
    // narrowed only after clamping.
    const auto held = [](long long value) { return static_cast<unsigned short>(std::clamp(value, 0LL, 65535LL)); };

    // The offsets lie around the points where the result stops depending on the pixel. At 65534
    // pixel 0 still differs from the others, from 65535 on every pixel gives 65535, and from
    // -65535 down every pixel gives 0.
    for (const int offset : {0, 1, -1, 300, -300, 65534, 65535, 65536, -65535, -65536, 1 << 30,
                             std::numeric_limits<int>::min()}) {
        std::vector<unsigned short> pixels = all;
        DataObjects::Private::addOffset(pixels.data(), pixels.size(), offset);
        // ASSERT stops at the first wrong pixel; EXPECT could print up to 65536 messages for one
        // offset.
        for (int p = 0; p < 65536; ++p)
            ASSERT_EQ(pixels[p], held(p + static_cast<long long>(offset))) << p << " + " << offset;
    }
    // The values lie around the pedestal of 300 and the ends of the range. For pixel 0 with
    // pedestal, 299 gives 1, 300 gives exactly 0, and 301 gives -1, which is held at 0.
    for (const unsigned short c : {0, 1, 299, 300, 301, 32768, 65234, 65235, 65535}) {
        const std::vector<unsigned short> image(all.size(), c);
        std::vector<unsigned short> subtracted = all;
        DataObjects::Private::subtractImage(subtracted.data(), image.data(), subtracted.size());
        std::vector<unsigned short> raised = all;
        DataObjects::Private::subtractDarkWithPedestal(raised.data(), image.data(), raised.size(), 300);
        for (int p = 0; p < 65536; ++p) {
            ASSERT_EQ(subtracted[p], held(p - c)) << p << " - " << c;
            ASSERT_EQ(raised[p], held(p - c + 300)) << p << " - " << c << " + 300";
        }
    }
    for (const float c : {0.5f, 1.0f, 3.0f, 7.25f, 0.0009765625f, -2.0f}) {
        const std::vector<float> white(all.size(), c);
        std::vector<unsigned short> divided = all;
        DataObjects::Private::divideByWhite(divided.data(), white.data(), divided.size());
        for (int p = 0; p < 65536; ++p) {
            const float q = float(p) / c;
            // The comparison with 65535 comes before the cast, because converting a float outside
            // the target's range is undefined. The cast drops the fraction: 100 / 7.25 is about
            // 13.79 and gives 13. With 0.0009765625, which is 1/1024, pixel 63 gives 64512 and
            // pixel 64 already reaches the limit.
            const unsigned short expected = c <= 0.0f ? p : q >= 65535.0f ? 65535 : static_cast<unsigned short>(q);
            ASSERT_EQ(divided[p], expected) << p << " / " << c;
        }
    }
}

} // namespace

} // namespace pixel_corrections_test_file
