/*
 * Checks how images are made from the frames of a buffer, either as views that write into the
 * frame or as moved images that take its memory. Buffer builds the common frame with optional mask
 * and scalar components, and FrameOf and PlaneData look into it to see what a view changed or a
 * move took away. The tests compare the lvalue, const, pointer and move forms of GetImage and
 * GetImageT, as well as AttachMaskAndGetImage, with the state of the frame afterwards. Because a
 * move empties planes, the order of calls on one buffer matters.
 */
#include "PixelTestSupport.h"

#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageFromBuffer.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/PlaneMemory.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace image_from_buffer_test_file {

using DataObjects::AttachMaskAndGetImage;
using DataObjects::GetImage;
using DataObjects::GetImageT;
using DataObjects::Image;
using Mv::LinearScale;

namespace {

const std::string mask = BufferApi::I_Frame::COMPONENT_MASK;

// Selects the optional components of the frame; with both flags at their default, Buffer({}) gives
// a frame of pixels, scales and an attribute.
struct Content
{
    bool mask = false;
    bool scalars = false;
};

// A buffer whose frame 0 is a 3 x 2 unsigned short image of two planes, pixel (x, y) of
// plane z holding 100 z + 10 y + x, with scales, the attribute "Exposure" and, as asked,
// a mask (valid but at (1, 0) of plane z = 1) and the typed scalars "b" (int, z + 1 at
// (0, 1)) and "a" (float, scale 0.5 "m/s").
std::unique_ptr<BufferApi::I_Buffer> Buffer(Content content)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(3, 2, 2, BufferApi::DT_WORD);
    for (unsigned z = 0; z < 2; ++z)
        for (unsigned y = 0; y < 2; ++y)
            for (unsigned x = 0; x < 3; ++x)
                frame->SetPixel(x, y, z, 100 * z + 10 * y + x);
    frame->SetScaleX(LinearScale(0.5, 1.0, "mm", "x"));
    frame->SetScaleY(LinearScale(0.25, 2.0, "mm", "y"));
    frame->SetScaleZ(LinearScale(3.0, 4.0, "mm", "z"));
    frame->SetScaleI(LinearScale(2.0, -1.0, "counts", "i"));
    DataObjects::BufferAttributes(*frame).setAttributeValue("Exposure", 5);
    if (content.mask) {
        frame->AddMaskComponent();
        // p counts the pixels row by row at width 3, so p = 1 is (1, 0) and p = 5 is (2, 1).
        for (unsigned z = 0; z < 2; ++z)
            for (unsigned p = 0; p < 6; ++p)
                frame->SetValid(p % 3, p / 3, z, !(p == 1 && z == 1));
    }
    if (content.scalars) {
        // "b" is added before "a" so that the expected name list "a", "b" tells sorted order from
        // order of creation. The scalar fields of an image carry these names without the "TS:"
        // prefix.
        frame->AddComponent("TS:b", BufferApi::DT_INT32);
        frame->AddComponent("TS:a", BufferApi::DT_FLOAT);
        for (unsigned z = 0; z < 2; ++z)
            frame->SetValue(frame->GetComponentIndex("TS:b"), 0, 1, z, z + 1);
        frame->GetComponentByName("TS:a")->SetScale(LinearScale(0.5, 0.0, "m/s", "speed"));
    }
    return buffer;
}

BufferApi::I_FrameImage& FrameOf(BufferApi::I_Buffer& buffer)
{
    return dynamic_cast<BufferApi::I_FrameImage&>(*buffer.GetFrame(0));
}

// Returns the raw memory of one component plane. It is null once a move has taken that memory,
// which the move tests rely on.
void* PlaneData(const BufferApi::I_Frame& frame, const std::string& component, unsigned z)
{
    return frame.GetPlane(frame.GetComponentIndex(component), z)->GetData();
}

TEST(ImageFromBuffer, AViewOfAFrameWithMaskWritesEveryPartIntoTheFrame)
{
    auto buffer = Buffer({true, true});
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    // Frame 0, plane 1, with a mask required. The returned image is a view, so the changes made
    // below are looked up in the frame and not in the image.
    Image<unsigned short> image = GetImageT<unsigned short>(*buffer, 0, 1, true);
    EXPECT_EQ(image.GetPixel(2, 1), 112);
    EXPECT_FALSE(image.IsMaskValid(1, 0));
    EXPECT_TRUE(image.IsMaskValid(2, 0));
    EXPECT_EQ(image.GetScaleY(), frame.GetScaleY());
    EXPECT_EQ(image.GetAttributes().attributeValue("Exposure").value<int>(), 5);

    image.SetPixel(0, 1, 77);
    image.SetMaskValid(2, 1, false);
    image.GetAttributes().setAttributeValue("Gain", 3);
    // The scale is changed once through the returned reference and once through the setter; both
    // ways have to reach the frame.
    image.GetScaleX().setFactor(2.0);
    image.SetScaleI(LinearScale(4.0, 0.0, "e", "i"));
    EXPECT_EQ(frame.GetPixel(0, 1, 1), 77.0);
    EXPECT_FALSE(frame.IsValid(2, 1, 1));
    // The same pixel in plane 0 stays valid: the view writes to the mask of its own plane.
    EXPECT_TRUE(frame.IsValid(2, 1, 0));
    // The mask has one byte per pixel, row by row, so (2, 1) is byte 1 * 3 + 2 = 5, and 0 means
    // invalid.
    EXPECT_EQ(static_cast<unsigned char*>(PlaneData(frame, mask, 1))[5], 0);
    EXPECT_TRUE(DataObjects::BufferAttributes(frame).contains("Gain"));
    EXPECT_EQ(frame.GetScaleX(), LinearScale(2.0, 1.0, "mm", "x"));
    EXPECT_EQ(frame.GetScaleI(), LinearScale(4.0, 0.0, "e", "i"));

    DataObjects::ScalarFields& fields = image.GetScalarFields();
    EXPECT_EQ(fields.GetNames(), (QList<QString>{"a", "b"}));
    auto b = fields.Get<int>("b");
    EXPECT_EQ(b->GetPixel(0, 1), 2);
    // A typed scalar field is a view too: writing to it changes the component of the frame in
    // plane 1.
    b->SetPixel(2, 0, -4);
    EXPECT_EQ(frame.GetValue(frame.GetComponentIndex("TS:b"), 2, 0, 1), -4.0);

    // Later changes of the frame's values show in the view.
    frame.SetPixel(1, 1, 1, 5);
    EXPECT_EQ(image.GetPixel(1, 1), 5);
}

TEST(ImageFromBuffer, AFrameWithoutMaskGivesAnAllValidMaskOfTheImagesOwnUnlessOneIsRequired)
{
    auto buffer = Buffer({});
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    Image<unsigned short> image = GetImageT<unsigned short>(frame, 0, false);
    // Made only when it is used: a large frame costs no mask memory until then.
    EXPECT_FALSE(image.IsMaskSpawned());
    // The move form is tried on plane 1, so that plane 0 is left for the checks that follow.
    EXPECT_FALSE(GetImageT<unsigned short>(std::move(FrameOf(*buffer)), 1, false).IsMaskSpawned());
    for (unsigned p = 0; p < 6; ++p)
        EXPECT_TRUE(image.IsMaskValid(p % 3, p / 3));
    image.SetMaskValid(1, 1, false);
    EXPECT_FALSE(image.IsMaskValid(1, 1));
    // The mask set above belongs to the image alone; the frame has not gained a component.
    EXPECT_FALSE(frame.HasMask());

    const QString required = "Frame requires a mask, but has no mask.";
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageT<unsigned short>(frame, 0, true); }), required);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImage(buffer.get(), 0, 0, true); }), required);
    // The const forms and the moves never require one.
    EXPECT_TRUE(GetImageT<unsigned short>(std::as_const(frame), 0).IsMaskValid(0, 0));
    // This stands last because the move form may take the pixels of plane 0. It passes true and
    // still gets a valid mask, where the lvalue form throws.
    EXPECT_TRUE(GetImageT<unsigned short>(std::move(frame), 0, true).IsMaskValid(0, 0));
}

TEST(ImageFromBuffer, RefusalsNameWhatIsMissing)
{
    auto buffer = Buffer({});
    // Adds a frame at index 1 that is not an image. The buffer then has two frames, and index 2 is
    // the first one past the end.
    buffer->CreateVectorFrame2C(3, 2, 1, 1, BufferApi::DT_FLOAT, 1, 1, 1);
    // The null pointers are typed variables so that the pointer overloads are chosen.
    BufferApi::I_Buffer* none = nullptr;
    BufferApi::I_FrameImage* noFrame = nullptr;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        QString message;
    };
    // The texts are compared exactly, and those of GetImage and GetImageT differ slightly. A frame
    // index past the end is reported as a wrong frame type, not as a range error. The cases run in
    // order on one buffer, and some are moves, so a refused move that took anything would upset
    // the later ones.
    const Case cases[] = {
        {"null buffer T", [&] { GetImageT<unsigned short>(none, 0, 0, false); }, "Buffer is NULL"},
        {"null const buffer T", [&] { GetImageT<unsigned short>(std::as_const(none), 0, 0); }, "Buffer is NULL"},
        {"null buffer", [&] { GetImage(none, 0, 0, false); }, "Buffer is NULL"},
        {"null frame T", [&] { GetImageT<unsigned short>(noFrame, 0, false); }, "Frame is NULL."},
        {"null frame", [&] { GetImage(noFrame, 0, false); }, "ImageFrame is NULL"},
        {"null frame attach", [&] { AttachMaskAndGetImage(noFrame, 0); }, "ImageFrame is NULL"},
        {"index = count T", [&] { GetImageT<unsigned short>(*buffer, 2, 0, false); }, "Frame type is not image."},
        {"index = count", [&] { GetImage(std::as_const(*buffer), 2, 0); }, "Frame type is not an image."},
        {"vector frame T", [&] { GetImageT<float>(std::as_const(*buffer), 1, 0); }, "Frame type is not image."},
        {"vector frame", [&] { GetImage(std::move(*buffer), 1, 0, false); }, "Frame type is not an image."},
        {"other type", [&] { GetImageT<float>(*buffer, 0, 0, false); },
         "Pixel-plane of given frame has not the required type"},
        {"other type moved", [&] { GetImageT<float>(std::move(FrameOf(*buffer)), 0, false); },
         "Pixel-plane of given frame has not the required type"},
        {"z = count", [&] { GetImageT<unsigned short>(*buffer, 0, 2, false); }, "Z-Plane for given frame not valid"},
        {"z = count moved", [&] { GetImage(std::move(*buffer), 0, 2, false); }, "Invalid plane-index 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(c.call), c.message) << c.what;
    // After all refused calls, the moves included, plane 0 still has its pixels and plane 1 can
    // still be turned into an image.
    EXPECT_NE(FrameOf(*buffer).GetImagePlaneData(0), nullptr);
    EXPECT_EQ(GetImage(*buffer, 0, 1, false)->GetDataType(), DataObjects::DT_WORD);
}

TEST(ImageFromBuffer, APlaneIndexPastTheFrameFailsFirstInTheScalarFieldsThenInTheMask)
{
    // Plane 2 is one past the two planes. The message shows which part is read first: scalar
    // fields, then the mask, and the pixel plane last, as the bare frame in
    // RefusalsNameWhatIsMissing shows with its own message.
    auto withScalars = Buffer({true, true});
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageT<unsigned short>(*withScalars, 0, 2, false); }),
              "No scalar field of name 'a' found for given plane.");
    auto withMask = Buffer({true, false});
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageT<unsigned short>(*withMask, 0, 2, false); }),
              "Z is out of range");
}

TEST(ImageFromBuffer, RgbFramesAreRefusedByTheBaseClass)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* rgb = buffer->CreateRGBFrame(2, 2, 1);
    const QString message = "RGB image is not supported.";
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetImage(*rgb, 0, false); }), message);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetImage(std::move(*buffer), 0, 0, false); }), message);
    // Asking for the derived class makes RaisedBy report another class together with the message,
    // which shows that this refusal is not a VerificationFailed.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImage(*rgb, 0, false); }), "<other class: " + message + ">");
    // The typed form compares the pixel type first and so fails with a different message and
    // class.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageT<unsigned char>(*rgb, 0, false); }),
              "Pixel-plane of given frame has not the required type");
    EXPECT_NE(rgb->GetImagePlaneData(0), nullptr);
}

TEST(ImageFromBuffer, AttachingAMaskAddsOneThatIsInvalidEverywhere)
{
    auto buffer = Buffer({});
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    // Unlike GetImage, this call changes the frame: it adds a mask component if there is none.
    std::unique_ptr<DataObjects::ImageVariant> image = AttachMaskAndGetImage(&frame, 1);
    ASSERT_TRUE(frame.HasMask());
    EXPECT_EQ(frame.GetComponentByName(mask)->GetScale(), LinearScale(1.0, 0.0, "Valid", "Mask"));
    auto& typed = dynamic_cast<Image<unsigned short>&>(*image);
    for (unsigned p = 0; p < 6; ++p)
        EXPECT_FALSE(typed.IsMaskValid(p % 3, p / 3));
    typed.SetMaskValid(2, 1, true);
    // Plane 1 is the one the image looks at, so its byte 5 becomes 1, while the mask of plane 0,
    // created along with it, stays at 0.
    EXPECT_EQ(static_cast<unsigned char*>(PlaneData(frame, mask, 1))[5], 1);
    EXPECT_EQ(static_cast<unsigned char*>(PlaneData(frame, mask, 0))[5], 0);

    // An existing mask keeps its values.
    auto masked = Buffer({true, false});
    auto again = AttachMaskAndGetImage(&FrameOf(*masked), 1);
    // (1, 0) is the one invalid pixel of the prepared mask and (0, 0) is valid, so the values were
    // neither cleared nor reset.
    EXPECT_FALSE(dynamic_cast<Image<unsigned short>&>(*again).IsMaskValid(1, 0));
    EXPECT_TRUE(dynamic_cast<Image<unsigned short>&>(*again).IsMaskValid(0, 0));
}

TEST(ImageFromBuffer, AMovedImageOwnsEverythingAndTheFrameKeepsItsStructure)
{
    auto buffer = Buffer({true, true});
    BufferApi::I_FrameImage& frame = FrameOf(*buffer);
    std::unique_ptr<DataObjects::ImageVariant> moved = GetImage(std::move(*buffer), 0, 1, false);
    auto& image = dynamic_cast<Image<unsigned short>&>(*moved);
    EXPECT_TRUE(image.GetImageData().HasOwnerShip());
    EXPECT_TRUE(image.GetMask().HasOwnerShip());
    // Every component of plane 1 has given up its memory, while plane 0 of the same frame is
    // untouched and the components themselves remain.
    for (const std::string& component : {BufferApi::I_FrameImage::COMPONENT_PIXEL, mask, std::string("TS:a"),
                                         std::string("TS:b")}) {
        EXPECT_EQ(PlaneData(frame, component, 1), nullptr) << component;
        EXPECT_NE(PlaneData(frame, component, 0), nullptr) << component;
    }
    // An emptied plane cannot be viewed again; the null memory is refused by the image data.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { GetImageT<unsigned short>(frame, 1, false); }),
              "data-pointer is null");
    EXPECT_TRUE(DataObjects::BufferAttributes(frame).contains("Exposure"));
    EXPECT_EQ(frame.GetScaleZ(), LinearScale(3.0, 4.0, "mm", "z"));

    // Changes of the image stay in the image.
    image.GetScaleX().setFactor(9.0);
    // Scales and attributes were copied by the move and not shared, so resetting them in the image
    // leaves 0.5 and "m/s" in the frame.
    image.GetScalarFields().Get("a")->SetScaleI(LinearScale());
    EXPECT_EQ(frame.GetScaleX().getFactor(), 0.5);
    EXPECT_EQ(frame.GetComponentByName("TS:a")->GetScale().getUnit(), "m/s");

    // Destroys the frame too, so the reference frame must not be used from here on. What is read
    // below can come from nothing but the image itself.
    buffer.reset();
    EXPECT_EQ(image.GetPixel(2, 1), 112);
    EXPECT_FALSE(image.IsMaskValid(1, 0));
    EXPECT_EQ(image.GetScaleY(), LinearScale(0.25, 2.0, "mm", "y"));
    EXPECT_EQ(image.GetScaleI(), LinearScale(2.0, -1.0, "counts", "i"));
    EXPECT_EQ(image.GetAttributes().attributeValue("Exposure").value<int>(), 5);
    EXPECT_EQ(image.GetScalarFields().GetNames(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(image.GetScalarFields().Get<int>("b")->GetPixel(0, 1), 2);
}

TEST(ImageFromBuffer, ARefusedMoveLeavesTheFrameWhole)
{
    // Each frame fails on a part that the move would take after the pixels.
    const std::function<void(BufferApi::I_FrameImage&)> spoil[] = {
        [](BufferApi::I_FrameImage& frame) { frame.AddComponent("TS:c", BufferApi::DT_RGB); },
        [](BufferApi::I_FrameImage& frame) {
            // Takes the int memory of "b" in plane 1 away from the frame and frees it as the same
            // type, leaving that plane without data for the move to stumble on.
            BufferApi::FreePlaneMemory(BufferApi::DT_INT32, frame.GetComponentByName("TS:b")->GetPlane(1)->ReleaseData());
        },
    };
    const QString messages[] = {"RGB scalar field is not supported.", "data-pointer is null"};
    for (int i = 0; i < 2; ++i) {
        // Each case spoils its frame, so it starts with a new buffer.
        auto buffer = Buffer({true, true});
        BufferApi::I_FrameImage& frame = FrameOf(*buffer);
        spoil[i](frame);
        EXPECT_EQ(RaisedBy<RTE::Exception>([&] { GetImage(std::move(frame), 1, false); }), messages[i]);
        // "b" is left out because the second case has freed its plane. The other parts must still
        // be there, which requires the move to check everything before it takes the first piece of
        // memory.
        for (const std::string& component : {BufferApi::I_FrameImage::COMPONENT_PIXEL, mask, std::string("TS:a")})
            EXPECT_NE(PlaneData(frame, component, 1), nullptr) << component;
    }
}

} // namespace

} // namespace image_from_buffer_test_file
