/*
 * Checks the merging of pixel blocks into single summed pixels, both for the image data and for
 * the attributes that describe its size and area. A Binner is built with a horizontal and a
 * vertical factor; transformed then yields the binned frame, or just its size when given a QSize,
 * and update adjusts the attributes in a separate call. Hand-computed frames cover the edge cases,
 * and a plain reference sum is compared over several sizes and factors.
 */
#include "FrameTransformerTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Binner.h"
#include "Tessera/FrameData.h"
#include "Tessera/FrameTransformerUtils.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace binner_test_file {

using DataObjects::AttributesContainer;
using DataObjects::Binner;
using DataObjects::FrameData;

namespace {

// The block sums of the rule, formed pixel by pixel from the definition.
std::vector<unsigned short> binnerBlockSums(const FrameData& frame, int x, int y)
{
    const int width = int(frame.width());
    const int height = int(frame.height());
    // Only whole blocks count: width 5 with x = 2 gives 2 columns and drops the fifth. When the
    // factor exceeds the frame the quotient is 0, and the minimum of 1 leaves one bin. Both
    // factors must be at least 1, or this divides by zero.
    const int columns = std::max(width / x, 1);
    const int rows = std::max(height / y, 1);
    std::vector<unsigned short> sums;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The inner limits cut a block to the frame when the factor is larger, so width 3 with
            // x = 8 sums pixels 0 to 2 and the index stays in range. The sum is limited before the
            // cast, which would otherwise wrap.
            long long sum = 0;
            for (int j = r * y; j < r * y + std::min(height, y); ++j)
                for (int i = c * x; i < c * x + std::min(width, x); ++i)
                    sum += frame.data()[j * width + i];
            sums.push_back(static_cast<unsigned short>(std::min(sum, 65535LL)));
        }
    return sums;
}

TEST(Binning, ConstantsAndTheInactiveDefault)
{
    const Binner binner;
    EXPECT_EQ(binner.id(), QStringLiteral("binning"));
    EXPECT_EQ(binner.label(), QStringLiteral("Bin image"));
    EXPECT_EQ(binner.category(), DataObjects::FrameTransformer::Category::Binning);
    EXPECT_EQ(binner.minimalNoRixVersion(), QVersionNumber(10, 2, 0));
    EXPECT_FALSE(binner.isActive());
    EXPECT_TRUE(Binner(2, 1).isActive());
    EXPECT_TRUE(Binner(1, 3).isActive());

    FrameData frame = framePixelsFrame(QSize(3, 2), {1, 2, 3, 4, 5, 6});
    // Taken before the move, because the contents of frame must not be relied on afterwards. Equal
    // pointers show that the inactive binner hands the same buffer back without copying the
    // pixels.
    const unsigned short* pixels = frame.data();
    const FrameData same = binner.transformed(std::move(frame));
    EXPECT_EQ(same.data(), pixels);
    EXPECT_EQ(binner.transformed(QSize(640, 480)), QSize(640, 480));
    // Even with factors of 1 an empty size becomes one by one.
    EXPECT_EQ(binner.transformed(QSize(0, 0)), QSize(1, 1));

    AttributesContainer attributes;
    attributes.setAttributeValue("RealFrameSize", std::vector<int>{640, 480});
    // An active binner would add AOIused here; an inactive one must leave the attributes as they
    // are.
    binner.update(attributes);
    EXPECT_FALSE(attributes.contains("AOIused"));
    EXPECT_EQ(attributes.attributeValue("RealFrameSize").value<std::vector<int>>(), (std::vector<int>{640, 480}));
}

TEST(Binning, FactorsBelowOneAreRefused)
{
    // The constructor itself throws, for either factor, so later divisions cannot meet a zero.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { Binner(0, 1); }),
              "Cannot assign new value that is not in accepted range");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] { Binner(1, -2); }),
              "Cannot assign new value that is not in accepted range");
}

TEST(Binning, FiveByFourInTwoByTwoBins)
{
    // The first bin is 1 + 2 + 5 + 6 = 14. The fifth column fills no whole block, and its values
    // of 100 would show at once if they leaked into a bin.
    const FrameData frame = framePixelsFrame(QSize(5, 4), {1, 2, 3, 4, 100,   //
                                                     5, 6, 7, 8, 100,    //
                                                     9, 10, 11, 12, 100, //
                                                     13, 14, 15, 16, 100});
    const FrameData binned = Binner(2, 2).transformed(FrameData(frame));
    EXPECT_EQ(binned.frameSize(), QSize(2, 2));
    EXPECT_EQ(framePixels(binned), (std::vector<unsigned short>{14, 22, 46, 54}));
    EXPECT_EQ(Binner(2, 2).transformed(QSize(5, 4)), QSize(2, 2));
}

TEST(Binning, SumsSaturateAndFactorsBeyondTheFrame)
{
    // Four times 20000 is 80000, held at 65535. A factor beyond the frame takes what there is: x =
    // 8 on rows of three gives 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15, and y = 5 on two rows gives 1 + 4
    // = 5 in the first column.
    EXPECT_EQ(framePixels(Binner(2, 2).transformed(framePixelsFrame(QSize(2, 2), {20000, 20000, 20000, 20000}))),
              std::vector<unsigned short>{65535});
    const FrameData narrow = Binner(8, 1).transformed(framePixelsFrame(QSize(3, 2), {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(narrow.frameSize(), QSize(1, 2));
    EXPECT_EQ(framePixels(narrow), (std::vector<unsigned short>{6, 15}));
    const FrameData low = Binner(1, 5).transformed(framePixelsFrame(QSize(3, 2), {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(low.frameSize(), QSize(3, 1));
    EXPECT_EQ(framePixels(low), (std::vector<unsigned short>{5, 7, 9}));
}

// A sum of 40000 pixels of 65535 does not fit 32 bits; the bin still holds 65535.
TEST(Binning, WideFactorsSumIn64Bits)
{
    // The row adds up to 2,621,400,000, beyond a signed 32-bit integer; the column below reaches
    // 4,587,450,000, beyond an unsigned one too.
    FrameData row(QSize(40000, 1));
    std::fill(row.begin(), row.end(), 65535);
    EXPECT_EQ(framePixels(Binner(40000, 1).transformed(std::move(row))), std::vector<unsigned short>{65535});
    FrameData column(QSize(1, 70000));
    std::fill(column.begin(), column.end(), 65535);
    EXPECT_EQ(framePixels(Binner(1, 70000).transformed(std::move(column))), std::vector<unsigned short>{65535});
}

TEST(Binning, EveryBinIsTheSumOfItsBlock)
{
    // The combinations mix exact fits, leftover pixels and factors beyond the frame, such as 10 on
    // a width of 7.
    for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(8, 6), QSize(3, 9)})
        for (const auto& [x, y] : {std::pair{1, 2}, {2, 1}, {3, 2}, {4, 4}, {10, 3}}) {
            FrameData frame(size);
            // Stepping by 7919 modulo 9000 gives 0, 7919, 6838, 5757 and so on, so neighbouring
            // pixels differ and a block read one place off is unlikely to match by chance.
            for (std::size_t i = 0; i < frame.size(); ++i)
                frame.data()[i] = static_cast<unsigned short>((i * 7919) % 9000);
            const FrameData binned = Binner(x, y).transformed(FrameData(frame));
            EXPECT_EQ(binned.frameSize(), Binner(x, y).transformed(size));
            EXPECT_EQ(framePixels(binned), binnerBlockSums(frame, x, y))
                << size.width() << 'x' << size.height() << " by " << x << 'x' << y;
        }
}

TEST(Binning, UpdateDividesTheSizeAndWidensTheArea)
{
    AttributesContainer narrow;
    // The attribute is divided as plain integers, so 2 / 4 gives 0, whereas the binned frame keeps
    // at least one pixel each way. The missing AOIused counts as 0, 0, 1, 1 before its last two
    // entries are multiplied.
    narrow.setAttributeValue("RealFrameSize", std::vector<int>{2, 100});
    Binner(4, 1).update(narrow);
    EXPECT_EQ(narrow.attributeValue("RealFrameSize").value<std::vector<int>>(), (std::vector<int>{0, 100}));
    EXPECT_EQ(narrow.attributeValue("AOIused").value<std::vector<int>>(), (std::vector<int>{0, 0, 4, 1}));

    AttributesContainer area;
    // The origin 10, 20 stays and only the last two entries grow, by 2 and 4. A missing
    // RealFrameSize is not created, unlike a missing AOIused, as the empty container below shows.
    area.setAttributeValue("AOIused", std::vector<int>{10, 20, 1, 1});
    Binner(2, 4).update(area);
    EXPECT_EQ(area.attributeValue("AOIused").value<std::vector<int>>(), (std::vector<int>{10, 20, 2, 4}));
    EXPECT_FALSE(area.contains("RealFrameSize"));
    EXPECT_FALSE(area.contains("FrameProcessing"));

    AttributesContainer none;
    Binner(2, 4).update(none);
    EXPECT_EQ(none.attributeValue("AOIused").value<std::vector<int>>(), (std::vector<int>{0, 0, 2, 4}));
}

// An area written with fractions is a list of doubles; binning reads it as whole numbers.
TEST(Binning, UpdateReadsAFractionalArea)
{
    AttributesContainer attributes;
    // The fraction is cut off before multiplying: 100.5 becomes 100 and then 200, whereas
    // multiplying first would give 201. The result is stored as integers.
    DataObjects::SetAOIused(attributes, DataObjects::AoiInfo{{8.0, 8.0}, 100.5, 50.0});
    Binner(2, 2).update(attributes);
    EXPECT_EQ(attributes.attributeValue("AOIused").value<std::vector<int>>(), (std::vector<int>{8, 8, 200, 100}));
}

} // namespace

} // namespace binner_test_file
