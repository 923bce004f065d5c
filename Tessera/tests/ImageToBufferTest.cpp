/*
 * Copies images and bare pixel blocks into planes of existing frames, into typed scalars and into
 * new frames or buffers, then reads the planes back to see what arrived and what stayed. The tests
 * on a frame with several planes start from ExistingFrame, whose mask, attribute and typed scalar
 * show whether each part is overwritten, replaced or left alone. Copies that must fail run as
 * parameterized cases: each clones the frame first, runs the copy, and compares exception text and
 * frame afterwards, so a copy that fails halfway is noticed.
 */
#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageToBuffer.h"

#include "Stratum/C_TypedScalarFrame.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/TypedScalarComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace image_to_buffer_test_file {

using BufferApi::I_Frame;
using BufferApi::I_FrameImage;
using DataObjects::Image;
using DataObjects::ImageData;

namespace {

// A float frame of 3 x 2 x 3 with a mask, an attribute "Old" and a typed scalar "TS:s".
std::unique_ptr<I_FrameImage> ExistingFrame()
{
    auto frame = NewFrame(BufferApi::DT_FLOAT, 3, 2, 3);
    frame->AddMaskComponent({});
    // This name does not occur in the sample image, so finding it after a copy would mean that
    // attributes were merged instead of replaced.
    DataObjects::BufferAttributes(*frame).setAttributeValue("Old", 1);
    // The sample image carries a float scalar field "s" too, so an ordinary copy finds a partner
    // of the same name and type. The frame lists the component with the prefix, as "TS:s".
    BufferApi::CreateTypedScalarInFrame(frame.get(), "s", BufferApi::DT_FLOAT);
    return frame;
}

TEST(ImageToBuffer, CopyIntoExistingFrameWritesEveryPartOfPlaneZ)
{
    auto frame = ExistingFrame();
    const Image<float> image = SampleImage<float>(3, 2, 1.5f);
    DataObjects::CopyImageToFrame(image, *frame, 1);

    // Element i of the sample image holds (i + 1) times the given step, so step 1.5 gives 1.5 for
    // the first pixel and 6 * 1.5 = 9 for the last. Plane 0 must keep its initial zeros, which
    // shows that the plane index was honoured.
    EXPECT_EQ(PlaneValues<float>(*frame, PixelComponent, 1), (std::vector<float>{1.5f, 3, 4.5f, 6, 7.5f, 9}));
    EXPECT_EQ(PlaneValues<float>(*frame, PixelComponent, 0), std::vector<float>(6, 0.0f));
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 1), MaskBytes(image.GetMask()));
    // The sample mask has an invalid pixel at index 1. Without this line the comparison above
    // would also pass for a mask with no invalid pixel at all.
    EXPECT_EQ(PlaneValues<unsigned char>(*frame, MaskComponent, 1)[1], 0);
    EXPECT_EQ(frame->GetScaleX(), image.GetScaleX());
    EXPECT_EQ(frame->GetScaleY(), image.GetScaleY());
    EXPECT_EQ(frame->GetScaleZ(), image.GetScaleZ());
    EXPECT_EQ(frame->GetScaleI(), image.GetScaleI());
    EXPECT_EQ(AttributeNames(*frame), std::vector<std::string>{"Source"});
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:s", 1), (std::vector<float>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:s", 0), std::vector<float>(6, 0.0f));
    EXPECT_EQ(frame->GetComponentByName("TS:s")->GetScale(), Scale(0.5, 0.0, "K", "temperature"));
}

TEST(ImageToBuffer, FrameKeepsNoAttributesTheImageLacks)
{
    auto frame = NewFrame(BufferApi::DT_WORD, 2, 2, 1);
    DataObjects::BufferAttributes(*frame).setAttributeValue("Old", 1);
    // The image has no attributes, so the copy must leave the frame with an empty set: "Old" goes
    // although nothing takes its place.
    const Image<unsigned short> image(2, 2, true);
    DataObjects::CopyImageToFrameT(image, *frame, 0);
    EXPECT_TRUE(AttributeNames(*frame).empty());
}

TEST(ImageToBuffer, MaskGoesOnlyIntoFramesThatHaveOne)
{
    auto bare = NewFrame(BufferApi::DT_FLOAT, 3, 2, 1);
    DataObjects::CopyImageToFrame(SampleImage<float>(3, 2), *bare, 0);
    EXPECT_FALSE(bare->HasMask());

    auto masked = NewFrame(BufferApi::DT_FLOAT, 3, 2, 1);
    masked->AddMaskComponent({});
    // An image built from a bare block has had no pixel marked invalid. Copying it must fill the
    // frame's mask with nonzero bytes, that is, every pixel valid.
    const Image<float> neverMasked(ImageData<float>(3, 2, 1.0f));
    DataObjects::CopyImageToFrame(neverMasked, *masked, 0);
    for (unsigned char byte : PlaneValues<unsigned char>(*masked, MaskComponent, 0))
        EXPECT_NE(byte, 0);
}

TEST(ImageToBuffer, ImageViewingThePlaneWritesOnlyScales)
{
    auto frame = ExistingFrame();
    auto before = std::unique_ptr<I_Frame>(frame->Clone(true));
    // The image works directly on the memory of plane 2, so source and destination pixels are the
    // same. The mask, attribute and scale changes that follow exist only in the image until the
    // copy runs.
    Image<float> view(static_cast<float*>(frame->GetImagePlaneData(2)), 3, 2, false, true);
    view.SetMaskValid(0, 0, false);
    view.GetAttributes().setAttributeValue("Other", 2);
    view.SetScaleX(Scale(9.0, 0.0, "km", "far"));
    // The view has no scalar field "s", which for an ordinary image is a reason to refuse the
    // copy. Here the call must succeed, because nothing but the scales is transferred.
    DataObjects::CopyImageToFrame(view, *frame, 2);

    EXPECT_EQ(frame->GetScaleX(), Scale(9.0, 0.0, "km", "far"));
    // The scales are the one permitted change. Putting the old ones back lets the comparison with
    // the clone show that pixels, mask, attributes and typed scalar were not touched.
    frame->SetScaleX(before->GetScaleX());
    frame->SetScaleY(before->GetScaleY());
    frame->SetScaleZ(before->GetScaleZ());
    frame->SetScaleI(before->GetScaleI());
    EXPECT_TRUE(frame->IsEqual(before.get()));
}

// One copy that must fail, with the exact text of its exception. The callable receives a fresh
// frame from the test body, so the cases do not influence each other.
struct RefusedCopy
{
    const char* name;
    std::function<void(I_FrameImage&)> copy;
    const char* message;
    // Refusals of the frame's scalar-field view raise the base class, as the view does.
    bool baseClass = false;
};

// GoogleTest finds this overload through the namespace of the argument, so it has to stay beside
// the struct. Failed cases are then reported by name.
void PrintTo(const RefusedCopy& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedCopies : public testing::TestWithParam<RefusedCopy>
{
};

TEST_P(RefusedCopies, ChangeNothing)
{
    auto frame = ExistingFrame();
    // The clone must be taken before the copy runs, since it is the only record of the frame's
    // earlier state.
    auto before = std::unique_ptr<I_Frame>(frame->Clone(true));
    const auto copy = [&] { GetParam().copy(*frame); };
    EXPECT_EQ(GetParam().baseClass ? RaisedBy<RTE::Exception>(copy) : RaisedBy<RTE::VerificationFailed>(copy),
              QString::fromUtf8(GetParam().message));
    // This holds only if every check precedes the first write. A copy that wrote the pixels and
    // then stumbled over the typed scalar would fail here.
    EXPECT_TRUE(frame->IsEqual(before.get()));
    EXPECT_EQ(frame->GetScaleI(), before->GetScaleI());
}

// The frame is 3 x 2 with planes 0 to 2, so plane 3 is the first invalid one. The 2 x 3 image has
// the same six pixels as a plane, so comparing pixel counts would not reject it. Likewise int and
// float usually have the same size in bytes, so the element types themselves must be compared.
INSTANTIATE_TEST_SUITE_P(
    ImageToBuffer, RefusedCopies,
    testing::Values(
        RefusedCopy{"plane past the frame",
                    [](I_FrameImage& f) { DataObjects::CopyImageToFrame(SampleImage<float>(3, 2), f, 3); },
                    "Invalid destination plane."},
        RefusedCopy{"other size",
                    [](I_FrameImage& f) { DataObjects::CopyImageToFrame(SampleImage<float>(2, 3), f, 0); },
                    "Size of image and image plane must be equal."},
        RefusedCopy{"other element type",
                    [](I_FrameImage& f) { DataObjects::CopyImageToFrame(SampleImage<int>(3, 2), f, 0); },
                    "Date type of image and image plane must be equal."},
        RefusedCopy{"block past the frame",
                    [](I_FrameImage& f) { DataObjects::CopyImageDataToFrameT(ImageData<float>(3, 2, 1.0f), f, 3); },
                    "Invalid destination plane."},
        RefusedCopy{"typed scalar the image lacks",
                    [](I_FrameImage& f) {
                        Image<float> image = SampleImage<float>(3, 2);
                        // The frame holds "s" for all three planes. Making plane 0 match an image
                        // without it would take the values of planes 1 and 2 away as well.
                        image.GetScalarFields().Remove(QStringLiteral("s"));
                        DataObjects::CopyImageToFrame(image, f, 0);
                    },
                    "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported.", true},
        RefusedCopy{"typed scalar of another type",
                    [](I_FrameImage& f) {
                        Image<float> image = SampleImage<float>(3, 2);
                        // The image now offers "s" as a 32-bit integer field while the frame has
                        // it as float. A change of type would mean removing the old component,
                        // hence the same message as for a missing field.
                        image.GetScalarFields().Add(BufferApi::DT_INT32, QStringLiteral("s"), nullptr);
                        DataObjects::CopyImageToFrame(image, f, 0);
                    },
                    "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported.", true},
        RefusedCopy{"typed-scalar plane past the frame",
                    [](I_FrameImage& f) {
                        DataObjects::CopyImageDataToTypedScalar(ImageData<float>(3, 2, 1.0f), f, "s", 3);
                    },
                    "Invalid destination plane."},
        RefusedCopy{"typed scalar of other size",
                    [](I_FrameImage& f) {
                        // The name "new" is not in the frame, so the comparison with the clone
                        // also shows that no empty component is left behind when the size is
                        // refused.
                        DataObjects::CopyImageDataToTypedScalar(ImageData<float>(2, 2, 1.0f), f, "new", 0);
                    },
                    "Size of image and image plane must be equal."},
        RefusedCopy{"multi-plane typed scalar of another type",
                    [](I_FrameImage& f) {
                        DataObjects::CopyImageDataToTypedScalar(ImageData<double>(3, 2, 1.0), f, "s", 0);
                    },
                    "Assignment not possible: Removing scalar fields of multi-plane-frames is not supported.", true}));

TEST(ImageToBuffer, TypedScalarCopyKeepsOtherPlanesOfTheSameType)
{
    auto frame = ExistingFrame();
    DataObjects::CopyImageDataToTypedScalar(ImageData<float>(3, 2, 2.0f), *frame, "s", 0);
    // The second write goes to another plane of the same component. Plane 0 must still hold 2
    // afterwards, so an existing typed scalar of matching type is reused and not created anew.
    DataObjects::CopyImageDataToTypedScalar(ImageData<float>(3, 2, 5.0f), *frame, "s", 2);
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:s", 0), std::vector<float>(6, 2.0f));
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:s", 2), std::vector<float>(6, 5.0f));

    const Image<float> image = SampleImage<float>(3, 2);
    // No typed scalar "n" exists yet, so the copy has to create it with the image's element type
    // and place the pixels in plane 1.
    DataObjects::CopyImageToTypedScalar(image, *frame, "n", 1);
    EXPECT_EQ(frame->GetComponentByName("TS:n")->GetDataType(), BufferApi::DT_FLOAT);
    EXPECT_EQ(PlaneValues<float>(*frame, "TS:n", 1), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(frame->GetComponentByName("TS:n")->GetScale(), image.GetScaleI());
    // Only the pixels and the intensity scale go there.
    EXPECT_NE(frame->GetScaleX(), image.GetScaleX());
}

TEST(ImageToBuffer, OnePlaneTypedScalarOfAnotherTypeIsReplaced)
{
    auto frame = NewFrame(BufferApi::DT_BYTE, 2, 1, 1);
    BufferApi::CreateTypedScalarInFrame(frame.get(), "v", BufferApi::DT_FLOAT);
    // With a single plane there are no other values to lose, so the float component gives way to
    // an integer one. In a frame of three planes the same change of type is refused.
    DataObjects::CopyImageDataToTypedScalarT(ImageData<int>(2, 1, -4), *frame, "v", 0);
    EXPECT_EQ(frame->GetComponentByName("TS:v")->GetDataType(), BufferApi::DT_INT32);
    EXPECT_EQ(PlaneValues<int>(*frame, "TS:v", 0), (std::vector<int>{-4, -4}));
}

TEST(ImageToBuffer, NewFramesAndBuffers)
{
    const ImageData<double> block(3, 2, 2.5);
    // The creating functions return a raw pointer that the caller owns, so each result goes
    // straight into a unique_ptr.
    std::unique_ptr<I_FrameImage> bare(DataObjects::CreateFrameFromImageData(block));
    EXPECT_EQ(bare->GetDataType(), BufferApi::DT_DOUBLE);
    EXPECT_EQ(bare->GetSizeZ(), 1u);
    EXPECT_EQ(PlaneValues<double>(*bare, PixelComponent, 0), std::vector<double>(6, 2.5));
    // Nothing is set: the scales of any new frame, not the presets that a moved block gets.
    const auto fresh = NewFrame(BufferApi::DT_DOUBLE, 3, 2, 1);
    EXPECT_EQ(bare->GetScaleX(), fresh->GetScaleX());
    EXPECT_EQ(bare->GetScaleY(), fresh->GetScaleY());
    EXPECT_EQ(bare->GetScaleZ(), fresh->GetScaleZ());
    EXPECT_EQ(bare->GetScaleI(), fresh->GetScaleI());
    EXPECT_NE(bare->GetScaleX(), Mv::LinearScale(Mv::ScalePreset::X));
    EXPECT_NE(bare->GetScaleI(), Mv::LinearScale(Mv::ScalePreset::I));
    EXPECT_FALSE(bare->HasMask());

    // The step is 500000000, so the sixth pixel is 3000000000. That exceeds the largest signed
    // 32-bit value, 2147483647, and would expose a detour through int.
    const Image<unsigned int> image = SampleImage<unsigned int>(3, 2, 4000000000u / 8);
    std::unique_ptr<I_FrameImage> plain(DataObjects::CreateFrameFromImage(image, false));
    EXPECT_FALSE(plain->HasMask());
    std::unique_ptr<I_FrameImage> masked(DataObjects::CreateFrameFromImageT(image, true));
    EXPECT_EQ(PlaneValues<unsigned char>(*masked, MaskComponent, 0), MaskBytes(image.GetMask()));
    EXPECT_EQ(PlaneValues<unsigned int>(*masked, PixelComponent, 0)[5], 3000000000u);
    EXPECT_EQ(masked->GetScaleY(), image.GetScaleY());
    EXPECT_EQ(masked->GetScaleI(), image.GetScaleI());
    EXPECT_EQ(AttributeNames(*masked), std::vector<std::string>{"Source"});
    EXPECT_EQ(PlaneValues<float>(*masked, "TS:s", 0), (std::vector<float>{10, 11, 12, 13, 14, 15}));
    // The new frame must have pixel memory of its own, otherwise later writes to one would show in
    // the other.
    EXPECT_NE(PlaneMemory(*masked, PixelComponent, 0), image.GetRawPointer());

    const auto buffer = DataObjects::CreateBufferFromImage(image, true);
    ASSERT_EQ(buffer->GetNumberOfFrames(), 1u);
    // The image's attributes belong to the frame inside the buffer, not to the buffer, which is
    // why this set is empty while the frame equals the one made directly.
    EXPECT_TRUE(buffer->GetAttributes().empty());
    EXPECT_TRUE(buffer->GetFrame(0)->IsEqual(masked.get()));
    const auto fromBlock = DataObjects::CreateBufferFromImageData(block);
    EXPECT_TRUE(fromBlock->GetFrame(0)->IsEqual(bare.get()));
}

TEST(ImageToBuffer, DataTypeOfVariants)
{
    // The list is filled step by step because unique_ptr cannot be copied out of an initializer
    // list.
    const std::vector<std::pair<std::unique_ptr<DataObjects::ImageDataVariant>, BufferApi::E_DataType>> cases = [] {
        std::vector<std::pair<std::unique_ptr<DataObjects::ImageDataVariant>, BufferApi::E_DataType>> all;
        all.emplace_back(std::make_unique<ImageData<unsigned char>>(1, 1), BufferApi::DT_BYTE);
        all.emplace_back(std::make_unique<ImageData<unsigned short>>(1, 1), BufferApi::DT_WORD);
        all.emplace_back(std::make_unique<ImageData<int>>(1, 1), BufferApi::DT_INT32);
        all.emplace_back(std::make_unique<ImageData<unsigned int>>(1, 1), BufferApi::DT_UINT32);
        all.emplace_back(std::make_unique<ImageData<float>>(1, 1), BufferApi::DT_FLOAT);
        all.emplace_back(std::make_unique<ImageData<double>>(1, 1), BufferApi::DT_DOUBLE);
        // For variants without a matching frame type the query answers DT_UNKNOWN and does not
        // throw. Creating a frame or buffer from such data does throw, as checked below.
        all.emplace_back(std::make_unique<ForeignData>(2), BufferApi::DT_UNKNOWN);
        all.emplace_back(std::make_unique<ForeignData>(9), BufferApi::DT_UNKNOWN);
        return all;
    }();
    for (const auto& [data, type] : cases)
        EXPECT_EQ(DataObjects::GetImageDataType(*data), type) << int(data->GetDataType());
    EXPECT_EQ(DataObjects::GetImageDataType(SampleImage<unsigned short>(2, 2)), BufferApi::DT_WORD);

    const ForeignData rgb(2);
    // The delete frees the frame should the call return one unexpectedly, so a failing test does
    // not leak.
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { delete DataObjects::CreateFrameFromImageData(rgb); }),
              QStringLiteral("Unsupported image data type"));
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { DataObjects::CreateBufferFromImageData(rgb); }),
              QStringLiteral("Unsupported image data type"));
}

} // namespace

} // namespace image_to_buffer_test_file
