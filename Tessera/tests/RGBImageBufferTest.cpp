/*
 * Checks a sequence of colour images that carries one set of global attributes beside the
 * attributes of its frames. A central point is ownership: the frames are held through shared
 * pointers, so copy construction shares the pixels, while CreateCopy(), createCopy() and operator+
 * produce separate ones. In-place operators therefore also show through in buffers that share the
 * frames. Further tests cover attribute transfer, moves and the split into channel buffers and
 * back.
 */
#include "PixelTestSupport.h"
#include "Rgb16Printer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"

#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace rgb_image_buffer_test_file {

using DataObjects::AttributesContainer;
using DataObjects::GlobalAndFrameAttributes;
using DataObjects::RGBImage;
using DataObjects::RGBImageBuffer;
using DataObjects::Rgb16;

namespace {

// Tags the frames with their index and the buffer with "Run", so tests can see which frame or
// level an attribute belongs to.
RGBImageBuffer Labelled(unsigned int frames)
{
    RGBImageBuffer buffer(2, 2, frames, Rgb16(1, 2, 3), true);
    buffer.GetGlobalAttributes().setAttributeValue("Run", QStringLiteral("a"));
    for (unsigned int i = 0; i < frames; ++i)
        buffer.getFrame(i).GetAttributes().setAttributeValue("Frame", int(i));
    return buffer;
}

TEST(RGBImageBuffer, DefaultBufferIsEmpty)
{
    const RGBImageBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(buffer.AllFramesHaveSameSize());
    // Without frames, size queries answer 0 and getFrameSPtr() gives null, while getFrame() throws
    // because it has no object to refer to.
    EXPECT_EQ(buffer.GetWidth(0), 0u);
    EXPECT_EQ(buffer.GetSize(0), Math::Size2T<unsigned int>());
    EXPECT_EQ(buffer.getFrameSPtr(0), nullptr);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { (void)buffer.getFrame(0); }),
              QStringLiteral("Invalid frame index"));
    EXPECT_EQ(buffer.getTypeIdentifier(), QStringLiteral("RGBImageBuffer"));
}

TEST(RGBImageBuffer, SizeConstructorMakesSeparateFrames)
{
    // The last argument is the initial mask state of the pixels, here invalid.
    RGBImageBuffer buffer(2, 2, 3, Rgb16(1, 2, 3), false);
    ASSERT_EQ(buffer.getFrameCount(), 3u);
    EXPECT_FALSE(buffer.getFrame(2).IsMaskValid(1, 1));
    // If the constructor put one image into several slots, this write would also change frame 1.
    buffer.getFrame(0)(0, 0) = Rgb16(9, 9, 9);
    EXPECT_EQ(buffer.getFrame(1)(0, 0), Rgb16(1, 2, 3));
    // Appending accepts an image of another size, so code that needs equal sizes has to ask
    // AllFramesHaveSameSize() first.
    buffer.AppendImage(RGBImage(3, 1, Rgb16(), true));
    EXPECT_FALSE(buffer.AllFramesHaveSameSize());
    EXPECT_EQ(buffer.GetHeight(3), 1u);
}

TEST(RGBImageBuffer, CopyConstructionSharesFramesButNotGlobalAttributes)
{
    RGBImageBuffer a = Labelled(1);
    RGBImageBuffer b(a);
    // Writing through the copy changes the original, because both hold the same image. The global
    // attributes are a separate member and stay apart.
    b.getFrame(0)(0, 0) = Rgb16(7, 7, 7);
    EXPECT_EQ(a.getFrame(0)(0, 0), Rgb16(7, 7, 7));
    AttributesContainer other;
    other.setAttributeValue("Run", QStringLiteral("b"));
    b.SetGlobalAttributes(other);
    EXPECT_EQ(a.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
}

TEST(RGBImageBuffer, CreatedCopiesShareNothing)
{
    RGBImageBuffer original = Labelled(2);
    const std::unique_ptr<RGBImageBuffer> copy = original.CreateCopy();
    const std::unique_ptr<DataObjects::Variant> variant = original.createCopy();
    // Both operators work on the existing frames of the original. A copy that shared them would
    // read 5, 5, 5 instead of 1, 2, 3.
    original += Rgb16(10, 10, 10);
    original = Rgb16(5, 5, 5);
    EXPECT_EQ(copy->getFrame(1)(1, 1), Rgb16(1, 2, 3));
    auto& fromVariant = dynamic_cast<RGBImageBuffer&>(*variant);
    EXPECT_EQ(fromVariant.getFrame(0)(0, 0), Rgb16(1, 2, 3));
    EXPECT_EQ(fromVariant.getTypeIdentifier(), QStringLiteral("RGBImageBuffer"));
    EXPECT_EQ(copy->getFrame(1).GetAttributes().attributeValue("Frame").value<int>(), 1);
}

TEST(RGBImageBuffer, OperatorsSaturateAndLeaveOperandsAlone)
{
    RGBImageBuffer a(1, 1, 2, Rgb16(65000, 10, 0), true);
    const RGBImageBuffer b(1, 1, 2, Rgb16(1000, 10, 5), true);
    // Shares its frames with a, so it acts as a witness for what happens to them below.
    const RGBImageBuffer shared(a);
    const RGBImageBuffer sum = a + b;
    // 65000 + 1000 would exceed 16 bits and is clamped to 65535. The operands stay as they were,
    // so the sum is built in frames of its own.
    EXPECT_EQ(sum.getFrame(1)(0, 0), Rgb16(65535, 20, 5));
    EXPECT_EQ(a.getFrame(1)(0, 0), Rgb16(65000, 10, 0));
    a -= b;
    // Subtraction stops at zero: 0 - 5 gives 0 and does not wrap to 65531. The change happens in
    // place, which is why the sharing buffer shows it too.
    EXPECT_EQ(a.getFrame(0)(0, 0), Rgb16(64000, 0, 0));
    EXPECT_EQ(shared.getFrame(0)(0, 0), Rgb16(64000, 0, 0));

    const RGBImageBuffer three(1, 1, 3, Rgb16(), true);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { a += three; }), QStringLiteral("Invalid volume sizes"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { (void)(a + three); }), QStringLiteral("Invalid volume sizes"));
    // The frame count matches here, so the first check passes; it is the second frame, 2x1 against
    // 1x1, that is refused, with another message.
    RGBImageBuffer mixed(1, 1, 1, Rgb16(), true);
    mixed.AppendImage(RGBImage(2, 1, Rgb16(), true));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { a += mixed; }), QStringLiteral("Invalid sizes"));
}

TEST(RGBImageBuffer, AllAttributesListEveryFrame)
{
    const RGBImageBuffer buffer = Labelled(2);
    const GlobalAndFrameAttributes all = buffer.getAllAttributes();
    EXPECT_EQ(all.global.attributeValue("Run").value<QString>(), QStringLiteral("a"));
    ASSERT_EQ(all.frames.size(), 2u);
    EXPECT_EQ(all.frames[1].attributeValue("Frame").value<int>(), 1);
    // The scale lists stay empty for this type; an empty list here does not mean that there are no
    // frames.
    EXPECT_TRUE(all.scalesX.empty());
    EXPECT_TRUE(all.scalesI.empty());
}

TEST(RGBImageBuffer, SettingAllAttributesChecksTheFrameCountFirst)
{
    RGBImageBuffer buffer = Labelled(3);
    GlobalAndFrameAttributes all;
    all.global.setAttributeValue("Run", QStringLiteral("b"));
    // Two sets for three frames. The global attributes must keep their old value, which shows that
    // the count is checked before the first write.
    all.frames.resize(2);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.setAllAttributes(all); }),
              QStringLiteral("Mismatch between frame count and frame attributes count"));
    EXPECT_EQ(buffer.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
    EXPECT_TRUE(buffer.getFrame(0).GetAttributes().contains("Frame"));

    all.frames.resize(3);
    // Only the last set gets an entry; the others stay empty. Setting replaces the frame
    // attributes and does not merge them, so an empty set removes "Frame" from frame 0.
    all.frames[2].setAttributeValue("Other", 1);
    buffer.setAllAttributes(all);
    EXPECT_EQ(buffer.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("b"));
    EXPECT_FALSE(buffer.getFrame(0).GetAttributes().contains("Frame"));
    EXPECT_TRUE(buffer.getFrame(2).GetAttributes().contains("Other"));
}

TEST(RGBImageBuffer, ScalarFieldsAreAddedToEveryFrame)
{
    RGBImageBuffer buffer(2, 1, 2, Rgb16(), true);
    const Mv::LinearScale scale(2.0, 0.0, QStringLiteral("K"), QStringLiteral("temperature"));
    buffer.AddScalarField(QStringLiteral("T"), scale);
    for (const auto& frame : buffer) {
        // Has to hold before the field is fetched by name and dereferenced in the next line.
        ASSERT_TRUE(frame->GetScalarFields().Contains(QStringLiteral("T")));
        EXPECT_EQ(frame->GetScalarFields()[QStringLiteral("T")]->GetScaleI(), scale);
    }
}

TEST(RGBImageBuffer, MovedFromBufferHoldsNoFrames)
{
    RGBImageBuffer source = Labelled(2);
    RGBImageBuffer target(std::move(source));
    EXPECT_EQ(target.getFrameCount(), 2u);
    // The move takes the frames out of the source, and the class leaves it as an empty buffer.
    EXPECT_TRUE(source.empty());
    RGBImageBuffer assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));

    // The two images differ in width, so the list constructor accepts mixed sizes too.
    const std::vector<RGBImage> images{RGBImage(1, 1, Rgb16(1, 1, 1), true), RGBImage(2, 1, Rgb16(), true)};
    AttributesContainer attributes;
    attributes.setAttributeValue("Run", QStringLiteral("c"));
    const RGBImageBuffer fromList(images, attributes);
    EXPECT_EQ(fromList.GetWidth(1), 2u);
    EXPECT_EQ(fromList.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("c"));
}

TEST(RGBImageBuffer, ChannelBuffersAndBackFromThreeChannels)
{
    RGBImageBuffer colour(4, 3, 2, Rgb16(1, 2, 3), true);
    // One pixel at the far corner of the second frame differs. With a width of 4 and a height of
    // 3, swapped coordinates or a wrong frame would miss it.
    colour.getFrame(1)(3, 2) = Rgb16(40, 50, 60);
    colour.GetGlobalAttributes().setAttributeValue("Run", QStringLiteral("a"));
    const DataObjects::ImageBuffer<unsigned short> red = colour.redImage();
    ASSERT_EQ(red.getFrameCount(), 2u);
    EXPECT_EQ(red.getFrame(1).GetDepth(), 1u);
    EXPECT_EQ(red.getFrame(1).GetVoxel(3, 2, 0), 40);
    EXPECT_EQ(red.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));
    // The intensity is the mean of the channels, (40 + 50 + 60) / 3 = 50.
    EXPECT_EQ(colour.intensityImage().getFrame(1).GetVoxel(3, 2, 0), 50.0f);

    // The global attributes went into the channel buffers above and are taken back from there.
    const RGBImageBuffer back(red, colour.greenImage(), colour.blueImage());
    EXPECT_EQ(back.getFrame(1)(3, 2), Rgb16(40, 50, 60));
    EXPECT_EQ(back.GetGlobalAttributes().attributeValue("Run").value<QString>(), QStringLiteral("a"));

    const RGBImageBuffer three(4, 3, 3, Rgb16(), true);
    // Red is passed twice so that the first two counts agree and the blue buffer, with three
    // frames against two, is the one that differs.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { RGBImageBuffer(red, red, three.blueImage()); }),
              QStringLiteral("The frame count of the R/G/B images aren't equal"));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { RGBImageBuffer().redImage(); }),
              QStringLiteral("Image volume list is empty"));
}

} // namespace

} // namespace rgb_image_buffer_test_file
