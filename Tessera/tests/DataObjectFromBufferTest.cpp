/*
 * Checks how a buffer is turned into a data object, and back, according to what it holds.
 * WordFrame and QuadFrame build tiny buffers with known pixels, which are moved into
 * GetDataObjectFromBuffer or GetDataObjectAsRGBFromBuffer; the resulting type identifier and pixel
 * values are then compared. Both functions take the buffer by value, so a buffer is used up by one
 * conversion. The last tests take the reverse way through createBufferFromVariant, which gives a
 * null pointer for an object it has no buffer form for.
 */
#include "PixelTestSupport.h"

#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/SparseVectorField.h"
#include "Tessera/TypeIds.h"
#include "Tessera/VectorBuffer.h"

#include "Keel/AttributeNames.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace data_object_from_buffer_test_file {

using namespace DataObjects;

namespace {

using BufferPtr = std::unique_ptr<BufferApi::I_Buffer>;

// One 2x2 word frame holding 10, 20, 30, 40, marked with the layout code when given.
BufferPtr WordFrame(const char* code)
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    const unsigned short values[] = {10, 20, 30, 40};
    // Copies eight bytes, two for each of the four pixels, so the frame must have been created as
    // DT_WORD with exactly this size. A larger array would write past the plane.
    std::memcpy(frame->GetImagePlaneData(0), values, sizeof(values));
    // A null code leaves the attribute out altogether, which is a different case from writing the
    // code "0". Both are tested below.
    if (code != nullptr)
        BufferApi::C_FrameAttributes(frame).SetString(Attr::rgbFrame, QString::fromLatin1(code));
    return buffer;
}

BufferPtr QuadFrame()
{
    BufferPtr buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateRGBFrame(1, 1, 1);
    // The quad lists its colours in the reverse order of Rgb16: 3, 2, 1 here is expected to be
    // read back as Rgb16(1, 2, 3).
    const RgbQuad quad{3, 2, 1, 0};
    std::memcpy(frame->GetImagePlaneData(0), &quad, sizeof(quad));
    return buffer;
}

TEST(DataObjectFromBuffer, FrameZeroChoosesTheKind)
{
    using Read = std::unique_ptr<Variant> (*)(BufferPtr);
    // Buffers are move-only and each read consumes one, so the table stores functions that make
    // them and not the buffers themselves. The lambdas capture nothing, which lets them convert to
    // plain function pointers.
    struct Case
    {
        const char* name;
        Read read;
        BufferPtr (*make)();
        QString type;
    };
    const Read plain = &GetDataObjectFromBuffer;
    const Read asColour = &GetDataObjectAsRGBFromBuffer;
    // Colour quads become an RGB buffer on either path. Words become one only if the colour path
    // is used and the frame carries a code other than "0"; the plain path leaves marked words as
    // an ordinary image buffer.
    const Case cases[] = {
        {"quads", plain, &QuadFrame, TypeIds::RGBImageBuffer},
        {"quads as colour", asColour, &QuadFrame, TypeIds::RGBImageBuffer},
        {"marked words", plain, [] { return WordFrame("1"); }, TypeIds::ImageBufferVariant},
        {"marked words as colour", asColour, [] { return WordFrame("1"); }, TypeIds::RGBImageBuffer},
        {"words marked 0 as colour", asColour, [] { return WordFrame("0"); }, TypeIds::ImageBufferVariant},
        {"plain words as colour", asColour, [] { return WordFrame(nullptr); }, TypeIds::ImageBufferVariant},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Variant> object = c.read(c.make());
        ASSERT_TRUE(object) << c.name;
        EXPECT_EQ(object->getTypeIdentifier(), c.type) << c.name;
    }
}

TEST(DataObjectFromBuffer, ResultsHoldTheFramesValues)
{
    const std::unique_ptr<Variant> words = GetDataObjectFromBuffer(WordFrame("1"));
    const auto& typed = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>&>(*words);
    EXPECT_EQ(typed.getFrame(0).GetVoxel(1, 1, 0), 40);

    const std::unique_ptr<Variant> mosaic = GetDataObjectAsRGBFromBuffer(WordFrame("1"));
    // The marked words are a mosaic with one colour per pixel, and the missing colours come from
    // neighbours. Pixel (1,0) keeps its own 20 as green, takes red 10 from (0,0) and blue 40 from
    // (1,1).
    EXPECT_EQ(dynamic_cast<const RGBImageBuffer&>(*mosaic).getFrame(0)(1, 0), Rgb16(10, 20, 40));

    const std::unique_ptr<Variant> quads = GetDataObjectFromBuffer(QuadFrame());
    EXPECT_EQ(dynamic_cast<const RGBImageBuffer&>(*quads).getFrame(0)(0, 0), Rgb16(1, 2, 3));
}

TEST(DataObjectFromBuffer, BuffersWithoutImageFramesAreRefused)
{
    const QString refused = QStringLiteral("Conversion from this buffer frame type to a DataObject not implemented yet.");
    // A null buffer and a buffer without frames are both refused with an exception, so callers get
    // no null result to test for.
    EXPECT_EQ(RaisedBy<RTE::Exception>([] { GetDataObjectFromBuffer(nullptr); }), refused);
    EXPECT_EQ(RaisedBy<RTE::Exception>([] { GetDataObjectAsRGBFromBuffer(nullptr); }), refused);
    EXPECT_EQ(RaisedBy<RTE::Exception>([] { GetDataObjectFromBuffer(BufferPtr(BufferApi::CreateBuffer())); }),
              refused);
    // The colour path looks at the attributes of frame 0 before it chooses a kind. With no frame
    // to read from, it fails there, with a different message from the plain path.
    EXPECT_EQ(RaisedBy<RTE::Exception>([] { GetDataObjectAsRGBFromBuffer(BufferPtr(BufferApi::CreateBuffer())); }),
              QStringLiteral("Empty frame not allowed for C_FrameAttributes"));
}

TEST(DataObjectFromBuffer, VectorBuffersRoundTripThroughTheDispatch)
{
    const VectorBuffer vectors(3, 2, 1, 2, 8, 8, 1, false, 1);
    BufferPtr buffer = createBufferFromVariant(vectors);
    ASSERT_TRUE(buffer);
    // The buffer is empty after this move, which is why it was asserted to be non-null beforehand.
    const std::unique_ptr<Variant> object = GetDataObjectFromBuffer(std::move(buffer));
    ASSERT_EQ(object->getTypeIdentifier(), TypeIds::VectorBuffer);
    const auto& back = dynamic_cast<const VectorBuffer&>(*object);
    EXPECT_EQ(back.getFrameCount(), 2u);
    EXPECT_EQ(back.getFrame(1).GetWidth(), 3u);
}

TEST(DataObjectFromBuffer, VariantsBecomeBuffersOfTheirKindOrNothing)
{
    const std::unique_ptr<Variant> words = GetDataObjectFromBuffer(WordFrame(nullptr));
    const BufferPtr image = createBufferFromVariant(*words);
    ASSERT_TRUE(image);
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(image->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    // Index 3 of the plane is the pixel (1,1) of the 2x2 frame, the last value copied in by
    // WordFrame. The cast to unsigned short relies on the frame still being made of words.
    EXPECT_EQ(static_cast<const unsigned short*>(frame->GetImagePlaneData(0))[3], 40);

    const std::unique_ptr<Variant> quads = GetDataObjectFromBuffer(QuadFrame());
    const BufferPtr colour = createBufferFromVariant(*quads);
    ASSERT_TRUE(colour);
    // The frame must be a real RGB32 frame. An image frame with converted pixels would not satisfy
    // this cast.
    EXPECT_NE(dynamic_cast<BufferApi::I_FrameRGB32*>(colour->GetFrame(0)), nullptr);

    // An object without a matching buffer form yields an empty pointer and no exception, so
    // callers have to test the result.
    EXPECT_FALSE(createBufferFromVariant(SparseVectorField()));
}

} // namespace

} // namespace data_object_from_buffer_test_file
