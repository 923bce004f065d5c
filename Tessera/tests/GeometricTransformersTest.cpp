/*
 * Checks the seven mirrors and rotations of frames against one table of expected results. Each
 * parameterized test takes a row, makes a fresh transformer from it and compares one aspect:
 * constants, pixel positions, the inverse, attribute changes or file access. Pixel movement is
 * checked twice, by written-out results for a 3 x 2 frame and by a coordinate formula for larger
 * ones. The rotation code links the table, the formula and the map of inverses, so the three must
 * agree. The tests at the end cover attribute updates that are repeated, conflicting or fail
 * midway.
 */
#include "FrameTransformerTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/FrameData.h"
#include "Tessera/HorizontalMirror.h"
#include "Tessera/Rotate180.h"
#include "Tessera/RotateCcw90.h"
#include "Tessera/RotateCcw90VMirror.h"
#include "Tessera/RotateCw90.h"
#include "Tessera/RotateCw90VMirror.h"
#include "Tessera/VerticalMirror.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPoint>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <typeinfo>
#include <vector>

namespace geometric_transformers_test_file {

using DataObjects::AttributesContainer;
using DataObjects::FrameData;
using DataObjects::FrameTransformer;

namespace {

// One row of the table: how to make a transformer and what the tests expect of it.
struct GeometricCase
{
    // Becomes part of the test name, where googletest accepts only letters, digits and
    // underscores, so it can't simply repeat the hyphenated id.
    const char* name;
    std::function<std::unique_ptr<FrameTransformer>()> make;
    const char* id;
    QString label;
    // The value update() must leave in "FrameRotation"; it also selects the formula in landing()
    // and the entry in the map of inverses.
    int rotationCode;
    // True for the four quarter turns, with or without a mirror: they swap width and height and
    // return their result in another buffer.
    bool turns;
    // The 3 x 2 frame 1 2 3 / 4 5 6 afterwards, row by row.
    std::vector<unsigned short> turned3x2;
    // What "RGBFrame" 1, 257, 513 and 769 become.
    std::vector<int> colourFormats;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GeometricCase; failures then show the name instead of raw bytes.
void PrintTo(const GeometricCase& c, std::ostream* os)
{
    *os << c.name;
}

// Returns the base class pointer, so that one function signature fits every row and every entry of
// the map of inverses.
template <class T>
std::unique_ptr<FrameTransformer> makeGeometric()
{
    return std::make_unique<T>();
}

// Has to stay above the table: its labels are built from this string during start-up, and objects
// of one source file are initialized in the order of their definition.
const QString degree = QStringLiteral("\u00B0");

// For example, rotate_ccw_90 turns 1 2 3 / 4 5 6 into the rows 3 6 / 2 5 / 1 4: the right column
// becomes the top row. The last list of a row is matched by position to the inputs 1, 257, 513 and
// 769, so this transformer changes 1 to 513 and 769 to 257.
const GeometricCase geometricCases[] = {
    {"horizontal_mirror", makeGeometric<DataObjects::HorizontalMirror>, "horinzontal-mirror", "Horizontal mirroring", 1,
     false, {3, 2, 1, 6, 5, 4}, {257, 1, 769, 513}},
    {"rotate_ccw_90", makeGeometric<DataObjects::RotateCcw90>, "rotate-ccw-90", "Counterclockwise rotation by 90" + degree,
     2, true, {3, 6, 2, 5, 1, 4}, {513, 1, 769, 257}},
    {"rotate_cw_90_vertical_mirror", makeGeometric<DataObjects::RotateCw90VMirror>, "rotate-cw-90-vertical-mirror",
     "Clockwise rotation by 90" + degree + " plus vertical mirror", 3, true, {6, 3, 5, 2, 4, 1}, {769, 257, 513, 1}},
    {"rotate_180", makeGeometric<DataObjects::Rotate180>, "rotate-180", "Rotation by 180" + degree, 4, false,
     {6, 5, 4, 3, 2, 1}, {769, 513, 257, 1}},
    {"vertical_mirror", makeGeometric<DataObjects::VerticalMirror>, "vertical-mirror", "Vertical mirroring", 5, false,
     {4, 5, 6, 1, 2, 3}, {513, 769, 1, 257}},
    {"rotate_cw_90", makeGeometric<DataObjects::RotateCw90>, "rotate-cw-90", "Clockwise rotation by 90" + degree, 6, true,
     {4, 1, 5, 2, 6, 3}, {257, 769, 1, 513}},
    {"rotate_ccw_90_vertical_mirror", makeGeometric<DataObjects::RotateCcw90VMirror>, "rotate-ccw-90-vertical-mirror",
     "Counterclockwise rotation by 90" + degree + " plus vertical mirror", 7, true, {1, 4, 2, 5, 3, 6},
     {1, 513, 257, 769}},
};

class GeometricTransformers : public ::testing::TestWithParam<GeometricCase>
{
};

TEST_P(GeometricTransformers, ConstantsOfTheTable)
{
    const GeometricCase& c = GetParam();
    const auto transformer = c.make();
    EXPECT_EQ(transformer->id(), QString::fromLatin1(c.id));
    EXPECT_EQ(transformer->label(), c.label);
    EXPECT_EQ(transformer->category(), FrameTransformer::Category::Geometric);
    EXPECT_EQ(transformer->minimalNoRixVersion(), QVersionNumber(10, 2, 0));
    const auto clone = transformer->clone();
    // typeid applied to a reference to a polymorphic object gives its dynamic type, so a clone()
    // that returned another transformer class would be noticed.
    const FrameTransformer& original = *transformer;
    const FrameTransformer& copy = *clone;
    EXPECT_EQ(typeid(copy), typeid(original));
    EXPECT_EQ(transformer->transformed(QSize(640, 480)), c.turns ? QSize(480, 640) : QSize(640, 480));
}

TEST_P(GeometricTransformers, MovePixelsByTheirRule)
{
    const GeometricCase& c = GetParam();
    const auto transformer = c.make();
    FrameData frame = framePixelsFrame(QSize(3, 2), {1, 2, 3, 4, 5, 6});
    // Taken before the frame is handed over, to tell later whether the result uses the same
    // buffer.
    const unsigned short* pixels = frame.data();
    const FrameData result = transformer->transformed(std::move(frame));
    EXPECT_EQ(result.frameSize(), c.turns ? QSize(2, 3) : QSize(3, 2));
    EXPECT_EQ(framePixels(result), c.turned3x2);
    // The mirrors and the half turn work in place; a quarter turn leaves the frame handed in.
    if (c.turns) {
        EXPECT_NE(result.data(), pixels);
        // Reading the frame after std::move is intended: the move is only a cast, and a quarter
        // turn must not have taken or changed the pixels.
        EXPECT_EQ(framePixels(frame), (std::vector<unsigned short>{1, 2, 3, 4, 5, 6}));
    } else {
        EXPECT_EQ(result.data(), pixels);
    }

    // The smallest inputs: a single pixel stays where it is under every rule, and a frame without
    // pixels gives an empty result.
    const FrameData one = transformer->transformed(framePixelsFrame(QSize(1, 1), {7}));
    EXPECT_EQ(one.frameSize(), QSize(1, 1));
    EXPECT_EQ(framePixels(one), std::vector<unsigned short>{7});
    EXPECT_TRUE(transformer->transformed(FrameData(QSize(0, 0))).empty());
}

// Applying a transformer and then its inverse on odd and even frames gives the frame back.
TEST_P(GeometricTransformers, UndoneByTheInverseOnOddAndEvenFrames)
{
    const GeometricCase& c = GetParam();
    // Only codes 2 and 6 undo each other. The mirrors, the half turn and both turns with a mirror
    // are their own inverses. A new code needs an entry here, or at() throws.
    const std::map<int, std::function<std::unique_ptr<FrameTransformer>()>> inverse = {
        {1, makeGeometric<DataObjects::HorizontalMirror>},   {2, makeGeometric<DataObjects::RotateCw90>},
        {3, makeGeometric<DataObjects::RotateCw90VMirror>}, {4, makeGeometric<DataObjects::Rotate180>},
        {5, makeGeometric<DataObjects::VerticalMirror>},     {6, makeGeometric<DataObjects::RotateCcw90>},
        {7, makeGeometric<DataObjects::RotateCcw90VMirror>}};
    for (const QSize size : {QSize(1, 1), QSize(5, 3), QSize(4, 6), QSize(7, 1)}) {
        FrameData frame(size);
        std::iota(frame.begin(), frame.end(), 1);
        // Copied before the frame is moved, because an in-place transformer overwrites its pixels.
        const std::vector<unsigned short> original = framePixels(frame);
        const FrameData there = c.make()->transformed(std::move(frame));
        // The intermediate result is const, so a copy of it is handed over for the inverse to work
        // on.
        const FrameData back = inverse.at(c.rotationCode)()->transformed(FrameData(there));
        EXPECT_EQ(back.frameSize(), size) << size.width() << 'x' << size.height();
        EXPECT_EQ(framePixels(back), original) << size.width() << 'x' << size.height();
    }
}

// Where pixel (x, y) of a w x h frame lands, as column and row of the result, by rotation code.
QPoint landing(int rotationCode, int x, int y, int w, int h)
{
    // In the 3 x 2 example with code 6, value 4 is at x = 0, y = 1 and lands at column 2 - 1 - 1 =
    // 0, row 0, which makes it the first value of that table row. The default branch is the
    // exchange of x and y for code 7, and would also take any unknown code.
    switch (rotationCode) {
    case 1:
        return {w - 1 - x, y};
    case 2:
        return {y, w - 1 - x};
    case 3:
        return {h - 1 - y, w - 1 - x};
    case 4:
        return {w - 1 - x, h - 1 - y};
    case 5:
        return {x, h - 1 - y};
    case 6:
        return {h - 1 - y, x};
    default:
        return {y, x};
    }
}

// Sizes below, at and across the blocks of 8 and the tiles of 64 pixels that quarter turns
// move at once, with sides that leave pixels beyond the last whole block.
TEST_P(GeometricTransformers, EveryPixelLandsByTheRuleAcrossBlocksAndTiles)
{
    const GeometricCase& c = GetParam();
    for (const QSize size : {QSize(1, 9), QSize(9, 1), QSize(7, 5), QSize(8, 8), QSize(16, 24), QSize(9, 17),
                             QSize(64, 64), QSize(65, 130), QSize(130, 65), QSize(200, 72)}) {
        FrameData frame(size);
        // The largest frame here has 200 * 72 = 14400 pixels, which fits in unsigned short, so the
        // values don't repeat and no misplaced pixel can pass for the right one.
        std::iota(frame.begin(), frame.end(), 1);
        const std::vector<unsigned short> original = framePixels(frame);
        const FrameData result = c.make()->transformed(std::move(frame));
        const int w = size.width();
        const int h = size.height();
        // Has to stop the test on failure, since the loop below indexes the result by these
        // dimensions.
        ASSERT_EQ(result.frameSize(), c.turns ? size.transposed() : size);
        const std::size_t resultWidth = result.width();
        // Counting gives one failure per size instead of one for each wrong pixel.
        std::size_t misplaced = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QPoint to = landing(c.rotationCode, x, y, w, h);
                // Both buffers are read row by row, but with their own widths: after a quarter
                // turn the result is h pixels wide, not w.
                if (result.data()[std::size_t(to.y()) * resultWidth + std::size_t(to.x())] !=
                    original[std::size_t(y) * std::size_t(w) + std::size_t(x)])
                    ++misplaced;
            }
        EXPECT_EQ(misplaced, 0u) << w << 'x' << h;
    }
}

TEST_P(GeometricTransformers, RecordCodeBitSizeAndColourFormat)
{
    const GeometricCase& c = GetParam();
    const std::vector<int> formats{1, 257, 513, 769};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // A fresh container for each format, because update() changes the attributes it reads.
        AttributesContainer attributes;
        attributes.setAttributeValue("FrameProcessing", std::string("0"));
        attributes.setAttributeValue("RealFrameSize", std::vector<int>{640, 480});
        attributes.setAttributeValue("RGBFrame", formats[i]);
        c.make()->update(attributes);
        EXPECT_EQ(attributes.attributeValue("FrameRotation").value<int>(), c.rotationCode);
        EXPECT_EQ(attributes.attributeValue("FrameProcessing").value<std::string>(), "2");
        EXPECT_EQ(attributes.attributeValue("RealFrameSize").value<std::vector<int>>(),
                  (c.turns ? std::vector<int>{480, 640} : std::vector<int>{640, 480}));
        EXPECT_EQ(attributes.attributeValue("RGBFrame").value<int>(), c.colourFormats[i]) << formats[i];
    }
    // Values beside the accepted ones make update() throw instead of being passed through.
    for (const int refused : {2, 256, 512}) {
        AttributesContainer attributes;
        attributes.setAttributeValue("FrameProcessing", std::string("0"));
        attributes.setAttributeValue("RealFrameSize", std::vector<int>{640, 480});
        attributes.setAttributeValue("RGBFrame", refused);
        EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { c.make()->update(attributes); }),
                  "Cannot adjust frame attribute RGBFrame");
    }
}

// store() must create nothing, and load() must accept a path that doesn't exist without throwing.
TEST_P(GeometricTransformers, TouchNoFile)
{
    const QTemporaryDir folder;
    const auto transformer = GetParam().make();
    transformer->store(folder.filePath("stream"));
    transformer->load(folder.filePath("missing"));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, GeometricTransformers, ::testing::ValuesIn(geometricCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeometricUpdate, ClockwiseTurnOfTheExample)
{
    AttributesContainer attributes;
    attributes.setAttributeValue("FrameProcessing", std::string("0"));
    attributes.setAttributeValue("RealFrameSize", std::vector<int>{640, 480});
    attributes.setAttributeValue("RGBFrame", 1);
    DataObjects::RotateCw90().update(attributes);
    // Reads the code and the format as strings, where the table test reads them as int; both ways
    // have to work.
    EXPECT_EQ(attributes.attributeValue("FrameRotation").value<std::string>(), "6");
    EXPECT_EQ(attributes.attributeValue("FrameProcessing").value<std::string>(), "2");
    EXPECT_EQ(attributes.attributeValue("RealFrameSize").value<std::vector<int>>(), (std::vector<int>{480, 640}));
    EXPECT_EQ(attributes.attributeValue("RGBFrame").value<std::string>(), "257");
}

TEST(GeometricUpdate, RepeatedAndConflictingChanges)
{
    AttributesContainer attributes;
    attributes.setAttributeValue("FrameProcessing", std::string("0"));
    attributes.setAttributeValue("RGBFrame", 1);
    DataObjects::HorizontalMirror().update(attributes);
    // Repeating the same code is accepted. The format is converted again, from 1 to 257 and back
    // to 1, while "FrameRotation" stays 1. No "RealFrameSize" is set, so a mirror must work
    // without it.
    DataObjects::HorizontalMirror().update(attributes);
    EXPECT_EQ(attributes.attributeValue("FrameRotation").value<int>(), 1);
    EXPECT_EQ(attributes.attributeValue("RGBFrame").value<int>(), 1);
    // Code 5 meets the recorded 1 and is refused; the codes are not combined into one for both
    // changes.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::VerticalMirror().update(attributes); }),
              "Attribute FrameRotation is already updated");
    EXPECT_EQ(attributes.attributeValue("FrameRotation").value<int>(), 1);
}

// update() does not roll back: the rotation code and "FrameProcessing" are written before the step
// that throws, so a caller that catches the error holds partly changed attributes.
TEST(GeometricUpdate, EarlierStepsStayWhenALaterOneFails)
{
    AttributesContainer attributes;
    attributes.setAttributeValue("FrameProcessing", std::string("8"));
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::Rotate180().update(attributes); }),
              "Frame attribute RGBFrame does not exist");
    EXPECT_EQ(attributes.attributeValue("FrameRotation").value<int>(), 4);
    // The earlier value is kept and extended: 8 becomes 10, just as 0 becomes 2 elsewhere.
    EXPECT_EQ(attributes.attributeValue("FrameProcessing").value<int>(), 10);

    AttributesContainer noSize;
    noSize.setAttributeValue("FrameProcessing", std::string("0"));
    // Format 0 passes without an error, so the quarter turn gets as far as complaining about the
    // absent size.
    noSize.setAttributeValue("RGBFrame", 0);
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { DataObjects::RotateCcw90().update(noSize); }),
              "Attribute RealFrameSize does not exist");
    EXPECT_EQ(noSize.attributeValue("FrameRotation").value<int>(), 2);
    EXPECT_EQ(noSize.attributeValue("FrameProcessing").value<int>(), 2);
}

} // namespace

} // namespace geometric_transformers_test_file
