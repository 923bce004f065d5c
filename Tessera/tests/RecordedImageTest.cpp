/*
 * Checks how encoded camera-style frames are stored, decoded on request and gathered into one
 * image, and how the same image type behaves around a ready-made buffer. The helpers turn pixel
 * values into encoded bytes and frames, and read decoded images back into plain vectors, so most
 * comparisons are between short lists of numbers. Two recording writers stand at the output end
 * and note what they are handed. An image holds either recorded frames or a wrapped buffer, and
 * several calls that suit one kind are refused by the other.
 */
#include "Tessera/AddOffset.h"
#include "Tessera/FrameDecoders/Mono12p.h"
#include "Tessera/FrameDecoders/Raw16.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageBufferWriter.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/RecordedFrame.h"
#include "Tessera/RecordedFrameWriter.h"
#include "Tessera/RecordedImage.h"
#include "Tessera/RotateCw90.h"

#include "Keel/Exception.h"
#include "Keel/HeapMemory.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace recorded_image_test_file {

using DataObjects::FrameTransformerChain;
using DataObjects::RecordedFrame;
using DataObjects::RecordedImage;

namespace {

// The block holds its own copy, so the vector may be a temporary, and ownership passes to the
// caller.
std::unique_ptr<RTE::MemoryBlock> recordedBytes(const std::vector<unsigned char>& bytes)
{
    auto block = std::make_unique<RTE::HeapMemory>(bytes.size());
    std::memcpy(block->get(), bytes.data(), bytes.size());
    return block;
}

// Little-endian 16-bit pixels for the raw decoder.
std::vector<unsigned char> recordedRaw16(const std::vector<unsigned short>& pixels)
{
    std::vector<unsigned char> bytes;
    for (const unsigned short pixel : pixels) {
        bytes.push_back(static_cast<unsigned char>(pixel & 0xFF));
        bytes.push_back(static_cast<unsigned char>(pixel >> 8));
    }
    return bytes;
}

std::unique_ptr<RecordedFrame> recordedRawFrame(const QSize& size, const std::vector<unsigned short>& pixels,
                                                const FrameTransformerChain& chain = FrameTransformerChain())
{
    // The frame takes ownership of the bytes and the decoder. Its constructor checks the byte
    // count against what the decoder needs, so pixels must hold width * height values.
    return std::make_unique<RecordedFrame>(size, recordedBytes(recordedRaw16(pixels)),
                                           std::make_unique<DataObjects::FrameDecoder::Raw16>(), chain);
}

std::vector<unsigned short> recordedPixels(const DataObjects::ImageVariant& image)
{
    // The reference cast throws std::bad_cast for an image of another pixel type, so a wrong type
    // fails the test instead of being misread.
    const auto& typed = dynamic_cast<const DataObjects::Image<unsigned short>&>(image);
    std::vector<unsigned short> pixels;
    for (unsigned int y = 0; y < typed.GetHeight(); ++y)
        for (unsigned int x = 0; x < typed.GetWidth(); ++x)
            pixels.push_back(typed.GetPixel(x, y));
    return pixels;
}

struct RecordingFrameWriter : DataObjects::RecordedFrameWriter
{
    void write(const RTE::MemoryBlock& encodedFrame) override
    {
        const auto* bytes = static_cast<const unsigned char*>(encodedFrame.get());
        // The bytes are copied because the block arrives by reference and need not outlive the
        // call.
        written.emplace_back(bytes, bytes + encodedFrame.size());
    }
    std::vector<std::vector<unsigned char>> written;
};

struct RecordingBufferWriter : DataObjects::ImageBufferWriter
{
    void write(const DataObjects::ImageBufferVariant& buffer) override { frames.push_back(buffer.getFrameCount()); }
    std::vector<unsigned int> frames;
};

TEST(RecordedFrame, EncodedSizeIsChecked)
{
    const auto make = [](std::unique_ptr<RTE::MemoryBlock> data) {
        RecordedFrame(QSize(4, 2), std::move(data), std::make_unique<DataObjects::FrameDecoder::Mono12p>(),
                      FrameTransformerChain());
    };
    // 8 pixels of 12 bits make 96 bits, which is 12 bytes. One byte less and one byte more are
    // both refused.
    EXPECT_NO_THROW(make(std::make_unique<RTE::HeapMemory>(12)));
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { make(std::make_unique<RTE::HeapMemory>(11)); }),
              "Size of encoded data is 11 bytes, but decoder requires 12 bytes");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { make(std::make_unique<RTE::HeapMemory>(13)); }),
              "Size of encoded data is 13 bytes, but decoder requires 12 bytes");
    // This case and the next two each supply one more valid argument, which pins the order of the
    // checks: size, then data, then decoder.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  RecordedFrame(QSize(-1, 2), nullptr, nullptr, FrameTransformerChain());
              }),
              "Invalid frame size");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  RecordedFrame(QSize(4, 2), nullptr, nullptr, FrameTransformerChain());
              }),
              "No data provided for recorded frame");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  RecordedFrame(QSize(4, 2), std::make_unique<RTE::HeapMemory>(12), nullptr, FrameTransformerChain());
              }),
              "Frame decoder is null");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  // A width of 0 is refused with a different text from the negative width, even
                  // with data and decoder present.
                  RecordedFrame(QSize(0, 2), std::make_unique<RTE::HeapMemory>(1),
                                std::make_unique<DataObjects::FrameDecoder::Mono12p>(), FrameTransformerChain());
              }),
              "Frame size is invalid");
}

TEST(RecordedFrame, GetDecodesWithTheFramesAttributesAndScales)
{
    auto frame = recordedRawFrame(QSize(3, 2), {1, 2, 3, 4, 5, 6});
    frame->attributes().setAttributeValue("Camera", std::string("left"));
    const auto image = frame->get();
    EXPECT_EQ(image->GetWidth(), 3u);
    EXPECT_EQ(image->GetHeight(), 2u);
    EXPECT_EQ(recordedPixels(*image), (std::vector<unsigned short>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(image->GetScaleX().getUnit(), "pixel");
    EXPECT_EQ(image->GetScaleY().getUnit(), "pixel");
    EXPECT_EQ(image->GetScaleI().getUnit(), "count");
    EXPECT_EQ(image->GetAttributes().attributeValue("Camera").value<std::string>(), "left");
    // Decoding spawns no mask, and a pixel without one counts as valid.
    EXPECT_FALSE(image->IsMaskSpawned());
    EXPECT_TRUE(image->GetMask().IsValid(2, 1));

    Mv::LinearScale scale(Mv::ScalePreset::I);
    scale.setUnit("electrons");
    // The new scale has to show up in the next call to get, so an image from the earlier call must
    // not be handed out again unchanged.
    frame->setIScale(scale);
    EXPECT_EQ(frame->get()->GetScaleI().getUnit(), "electrons");
    EXPECT_EQ(frame->iScale().getUnit(), "electrons");
    EXPECT_EQ(frame->decoderConfiguration().id, "raw-16-bit");
}

TEST(RecordedFrame, AQuarterTurnInTheChain)
{
    const FrameTransformerChain chain = FrameTransformerChain().with(std::make_unique<DataObjects::RotateCw90>());
    const auto frame = recordedRawFrame(QSize(4, 2), {1, 2, 3, 4, 5, 6, 7, 8}, chain);
    // size describes the frame after the chain, untransformedSize the encoded frame before it.
    EXPECT_EQ(frame->size(), QSize(2, 4));
    EXPECT_EQ(frame->untransformedSize(), QSize(4, 2));
    const auto image = frame->get();
    EXPECT_EQ(image->GetWidth(), 2u);
    EXPECT_EQ(image->GetHeight(), 4u);
    // The rows 1 2 3 4 and 5 6 7 8 turn clockwise: each new row is an old column read from bottom
    // to top, so the first is 5 1 and the last 8 4.
    EXPECT_EQ(recordedPixels(*image), (std::vector<unsigned short>{5, 1, 6, 2, 7, 3, 8, 4}));
    EXPECT_EQ(image->GetScaleX().getUnit(), "pixel");
    EXPECT_EQ(image->GetScaleY().getUnit(), "pixel");
    EXPECT_EQ(image->GetScaleI().getUnit(), "count");
    EXPECT_EQ(frame->transformerChain().size(), 1u);
}

TEST(RecordedFrame, ReadReplacesTheEncodedBytes)
{
    auto frame = recordedRawFrame(QSize(3, 2), {0, 0, 0, 0, 0, 0});
    QBuffer device;
    // setData copies the 12 bytes, so the temporary vector may go at the end of the statement.
    device.setData(reinterpret_cast<const char*>(recordedRaw16({9, 8, 7, 6, 5, 4}).data()), 12);
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { frame->read(device, 12); }), "Device is not open");
    device.open(QIODevice::ReadOnly);
    // The requested size must equal the 12 bytes of the frame. The refusal uses up no input, as
    // the next read still finds the data from the start.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { frame->read(device, 10); }),
              "Internal frame size is 12 byte, but got 10");
    frame->read(device, 12);
    EXPECT_EQ(recordedPixels(*frame->get()), (std::vector<unsigned short>{9, 8, 7, 6, 5, 4}));

    // From position 7 only 5 of the 12 bytes are left, so the read comes up short.
    device.seek(7);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { frame->read(device, 12); }), "Could not read all frame data");

    RecordingFrameWriter writer;
    frame->write(writer);
    ASSERT_EQ(writer.written.size(), 1u);
    EXPECT_EQ(writer.written[0].size(), 12u);
}

TEST(RecordedFrame, FinalizeRunsTheChainOnceWhileTheGuardIsZero)
{
    const FrameTransformerChain chain = FrameTransformerChain().with(std::make_unique<DataObjects::AddOffset>(5));
    auto unguarded = recordedRawFrame(QSize(2, 1), {1, 2}, chain);
    unguarded->finalize();
    EXPECT_FALSE(unguarded->attributes().contains("FrameProcessing"));

    auto guarded = recordedRawFrame(QSize(2, 1), {1, 2}, chain);
    // A guard of 0 lets the first finalize process the attributes and set the guard to 1, after
    // which the second call has nothing to do. The frame above has no guard at all and stays
    // unprocessed.
    guarded->attributes().setAttributeValue("Acq.AttributesTransformed", 0);
    guarded->finalize();
    guarded->finalize();
    EXPECT_EQ(guarded->attributes().attributeValue("FrameProcessing").value<std::string>(), "128");
    EXPECT_EQ(guarded->attributes().attributeValue("Acq.AttributesTransformed").value<std::string>(), "1");
    // get applies the chain to the pixels, giving 1 + 5 and 2 + 5. If finalize had changed the
    // stored bytes as well, the result would be 11 and 12.
    EXPECT_EQ(recordedPixels(*guarded->get()), (std::vector<unsigned short>{6, 7}));
}

TEST(RecordedImage, FramesGiveOneBufferInOrder)
{
    // The frames differ in size, which one buffer has to allow, and the third is turned by its
    // chain on decoding.
    std::vector<std::unique_ptr<RecordedFrame>> frames;
    frames.push_back(recordedRawFrame(QSize(2, 1), {1, 2}));
    frames.push_back(recordedRawFrame(QSize(1, 3), {3, 4, 5}));
    RecordedImage image(std::move(frames));
    image.append(recordedRawFrame(QSize(2, 2), {6, 7, 8, 9},
                                  FrameTransformerChain().with(std::make_unique<DataObjects::RotateCw90>())));
    image.globalAttributes().setAttributeValue("Run", 7);
    EXPECT_EQ(image.frameCount(), 3u);
    EXPECT_FALSE(image.wrapsImageBuffer());
    // Valid indices run from 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { image.frameAttributes(3); }), "Invalid frame index");
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { image.append(nullptr); }), "Cannot append recorded frame");

    const auto buffer = image.get();
    ASSERT_EQ(buffer->getFrameCount(), 3u);
    EXPECT_EQ(recordedPixels(buffer->getFrame(0).getPlane(0)), (std::vector<unsigned short>{1, 2}));
    EXPECT_EQ(recordedPixels(buffer->getFrame(1).getPlane(0)), (std::vector<unsigned short>{3, 4, 5}));
    EXPECT_EQ(buffer->getFrame(1).GetSize().height, 3u);
    EXPECT_EQ(recordedPixels(buffer->getFrame(2).getPlane(0)), (std::vector<unsigned short>{8, 6, 9, 7}));
    EXPECT_EQ(buffer->GetGlobalAttributes().attributeValue("Run").value<int>(), 7);

    EXPECT_EQ(image.frameSize(1), QSize(1, 3));
    EXPECT_EQ(image.untransformedSize(2), QSize(2, 2));
    EXPECT_EQ(image.chainFor(2).size(), 1u);
    EXPECT_EQ(image.frameDecoderConfiguration(0).id, "raw-16-bit");
    EXPECT_EQ(recordedPixels(*image.getFrame(1)), (std::vector<unsigned short>{3, 4, 5}));

    RecordingFrameWriter frameWriter;
    image.writeFrame(frameWriter, 1);
    // The writer receives the bytes still encoded, two per pixel with the low byte first: 3 0 4 0
    // 5 0.
    EXPECT_EQ(frameWriter.written, (std::vector<std::vector<unsigned char>>{recordedRaw16({3, 4, 5})}));
    RecordingBufferWriter bufferWriter;
    // Writing to a buffer writer requires a wrapped buffer; recorded frames are not decoded to
    // make one.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { image.write(bufferWriter); }), "Does not wrap an image buffer");
}

TEST(RecordedImage, AFrameListWithAnEmptyEntryIsRefusedAsAppendRefusesIt)
{
    std::vector<std::unique_ptr<RecordedFrame>> frames;
    frames.push_back(recordedRawFrame(QSize(1, 1), {1}));
    frames.push_back(nullptr);
    // The constructor applies the same rule as append, even though the entry before the null one
    // is valid.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { RecordedImage image(std::move(frames)); }),
              "Cannot append recorded frame");
}

TEST(RecordedImage, AWrappedBuffer)
{
    auto images = std::vector<std::unique_ptr<DataObjects::Image<unsigned short>>>();
    images.push_back(std::make_unique<DataObjects::Image<unsigned short>>(2u, 2u, static_cast<unsigned short>(4), true));
    images.push_back(std::make_unique<DataObjects::Image<unsigned short>>(3u, 1u, static_cast<unsigned short>(5), true));
    auto source = std::make_shared<DataObjects::ImageBuffer<unsigned short>>(std::move(images),
                                                                             DataObjects::AttributesContainer());
    // The wrapper gets a pointer to const, while the test keeps a writable one to change the
    // source afterwards.
    const std::shared_ptr<const DataObjects::ImageBufferVariant> shared = source;
    RecordedImage image(shared);
    source->GetGlobalAttributes().setAttributeValue("Changed", 1);
    EXPECT_EQ(image.frameCount(), 2u);
    EXPECT_TRUE(image.wrapsImageBuffer());
    // The global attributes are the wrapper's own from construction on, so the later change to the
    // source does not show.
    EXPECT_FALSE(image.globalAttributes().contains("Changed"));
    EXPECT_EQ(image.frameSize(1), QSize(3, 1));
    // Index 0 exists but has no recorded frame behind it, hence LogicError; index 2 is past the
    // end and gives OutOfRangeError. The range check therefore comes first.
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { image.chainFor(0); }), "No recorded frames available");
    EXPECT_EQ(thrownMessage<RTE::OutOfRangeError>([&] { image.chainFor(2); }), "Invalid frame index");
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { image.untransformedSize(1); }), "No recorded frames available");
    RecordingFrameWriter frameWriter;
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { image.writeFrame(frameWriter, 0); }), "No recorded frames available");
    // Recorded frames and a wrapped buffer do not mix: a valid frame is refused with the text also
    // used for a null one.
    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([&] { image.append(recordedRawFrame(QSize(1, 1), {1})); }),
              "Cannot append recorded frame");

    RecordingBufferWriter bufferWriter;
    image.write(bufferWriter);
    EXPECT_EQ(bufferWriter.frames, std::vector<unsigned int>{2});
    EXPECT_EQ(image.get()->getFrameCount(), 2u);
    EXPECT_EQ(recordedPixels(*image.getFrame(1)), (std::vector<unsigned short>{5, 5, 5}));

    Mv::LinearScale scale(Mv::ScalePreset::X);
    scale.setUnit("mm");
    // Scales and attributes of a frame can be set through the wrapper although the buffer came in
    // as a pointer to const.
    image.setXScaleForFrame(0, scale);
    EXPECT_EQ(image.xScaleForFrame(0).getUnit(), "mm");
    image.frameAttributes(0).setAttributeValue("Mark", 1);
    EXPECT_TRUE(std::as_const(image).frameAttributes(0).contains("Mark"));

    EXPECT_EQ(thrownMessage<RTE::InvalidArgumentError>([] {
                  RecordedImage(std::shared_ptr<const DataObjects::ImageBufferVariant>());
              }),
              "Image pointer is null");
    // A null unique_ptr is accepted and leaves nothing wrapped, whereas the null shared_ptr just
    // above raises an exception.
    EXPECT_FALSE(RecordedImage(std::unique_ptr<DataObjects::ImageBufferVariant>()).wrapsImageBuffer());
}

TEST(RecordedImage, WithoutFrames)
{
    const RecordedImage image;
    EXPECT_EQ(image.frameCount(), 0u);
    RecordingBufferWriter writer;
    EXPECT_EQ(thrownMessage<RTE::LogicError>([&] { image.write(writer); }), "Does not wrap an image buffer");
    // With no frames, get raises an exception instead of returning an empty buffer.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { image.get(); }), "Image volume list is empty");
}

} // namespace

} // namespace recorded_image_test_file
