/*
 * Checks image frames from creation to destruction, using small frames whose expected values can
 * be worked out by hand. The tests build frames by registry name, by data type, and on plane
 * memory that is either handed over or only lent. They then read and write pixels, change types,
 * clone, and compare the results with exact numbers and message texts. Unique pointers own the
 * frames, so each test cleans up by scope, and reference counts on a shared block show who still
 * holds lent memory. Two parameterised tests run one body over a table of refused arguments and a
 * table of pixel conversions.
 */
#include "Keel/Exception.h"
#include "Stratum/C_Attribute.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_FrameImage.h"
#include "Stratum/C_PlaneRGB.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameProfile.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/PlaneMemory.h"
#include "TestSupport.h"

#include <QMetaType>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace image_frame_test_file {

using namespace BufferApi;

namespace {

std::string FrameType(const I_Frame* frame)
{
    const auto* own = dynamic_cast<const C_Frame*>(frame);
    return own ? own->GetFrameType() : std::string("<none>");
}

TEST(Startup, EveryRegistryIsFilled)
{
    const C_FrameVectorParam vector(2, 2, 1, DT_FLOAT, 1);
    const C_FrameImageParam image(2, 2, 1, DT_WORD);
    const C_FrameProfileParam profile(2, 2, 1, DT_FLOAT);
    // The table holds plain pointers to the three parameter objects above, so those must outlive
    // the loop. One parameter object can serve two kinds: the image one creates both FT_IMAGE and
    // FT_RGB.
    const std::vector<std::pair<std::string, const C_FrameBaseParam*>> kinds = {
        {"FT_IMAGE", &image}, {"FT_PROFILE", &profile}, {"FT_RGB", &image},
        {"FT_VECTOR_2C", &vector}, {"FT_VECTOR_3C", &vector}};
    for (const auto& [name, param] : kinds) {
        std::unique_ptr<I_Frame> frame(C_FrameFactory::GetInstance()->CreateFrame(name, param));
        ASSERT_TRUE(frame) << name;
        EXPECT_EQ(FrameType(frame.get()), name);
    }
    // A name that is already taken is refused with a message, even when the same creator is passed
    // again.
    EXPECT_EQ(MessageOf([] { C_FrameFactory::GetInstance()->Register("FT_IMAGE", &C_FrameImage::Create); }),
              QStringLiteral("Frame type already registered."));
    // An unregistered name yields null, not an exception, so callers have to check the pointer.
    EXPECT_EQ(C_FrameFactory::GetInstance()->CreateFrame("FT_UNKNOWN", &image), nullptr);
    // Lookup by name finds only types already registered with Qt, so a valid result proves that
    // registration ran before the test body.
    EXPECT_TRUE(QMetaType::fromName("BufferApi::Buffer").isValid());
    EXPECT_TRUE(QMetaType::fromName("BufferApi::BufferConst").isValid());
    // The registered name must resolve to the shared pointer type itself; otherwise values stored
    // under the name and under the type would not match.
    EXPECT_EQ(QMetaType::fromName("BufferApi::Buffer"), QMetaType::fromType<std::shared_ptr<I_Buffer>>());
}

TEST(ImageFrame, FreeCreation)
{
    std::unique_ptr<I_FrameImage> words(CreateImageFrame(DT_WORD, 4, 3, 2));
    ASSERT_TRUE(words);
    EXPECT_EQ(FrameType(words.get()), "FT_IMAGE");
    ASSERT_EQ(words->GetNumberOfComponents(), 1u);
    EXPECT_EQ(words->GetComponentName(0), "PIXEL");
    EXPECT_EQ(words->GetDataType(), DT_WORD);
    for (unsigned z = 0; z < 2; ++z) {
        const I_PlaneBase* plane = words->GetImagePlane(z);
        ASSERT_TRUE(plane);
        EXPECT_EQ(plane->GetWidth(), 4u);
        EXPECT_EQ(plane->GetHeight(), 3u);
        // (3, 2) is the last pixel of a 4 x 3 plane, so this also shows that new planes are zeroed
        // to their end.
        EXPECT_EQ(words->GetPixel(3, 2, z), 0.0);
    }
    // Valid z runs from 0 to 1 here; one past the end gives null.
    EXPECT_EQ(words->GetImagePlane(2), nullptr);
    EXPECT_EQ(words->GetComponentScale(0).getUnit(), QStringLiteral("counts"));
    EXPECT_EQ(words->GetScaleI().getUnit(), QStringLiteral("counts"));

    std::unique_ptr<I_FrameImage> rgb(CreateImageFrame(DT_RGB, 4, 3, 1));
    EXPECT_EQ(FrameType(rgb.get()), "FT_RGB");
    // An unusable type is reported by a null result, unlike the plane memory functions below,
    // which throw.
    EXPECT_EQ(CreateImageFrame(DT_UNKNOWN, 4, 3, 1), nullptr);
    EXPECT_EQ(CreateImageFrame(E_DataType(9), 4, 3, 1), nullptr);

    // Zero planes is allowed here, and the component still exists. Reads then give 0.0 and plane
    // lookups give null.
    std::unique_ptr<I_FrameImage> flat(CreateImageFrame(DT_BYTE, 4, 3, 0));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetComponent(0)->GetNumberOfPlanes(), 0u);
    EXPECT_EQ(flat->GetPixel(0, 0, 0), 0.0);
    EXPECT_EQ(flat->GetImagePlane(0), nullptr);
    EXPECT_EQ(flat->GetImagePlaneData(0), nullptr);
    // Nothing is checked after this write: the test passes if the call returns without touching a
    // plane that does not exist.
    flat->SetPixel(0, 0, 0, 1.0);
}

// One refused call. The flag single picks the overload taking one pointer instead of a list, and
// nullPointer matters only when single is true.
struct MemoryRefusal
{
    const char* name;
    unsigned width, height;
    bool single;
    bool nullPointer;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. It prints the case name in place of raw bytes.
void PrintTo(const MemoryRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class ImageFrameMemoryRefusal : public ::testing::TestWithParam<MemoryRefusal>
{
};

TEST_P(ImageFrameMemoryRefusal, ChecksInOrderAndKeepsNothing)
{
    const MemoryRefusal& c = GetParam();
    try {
        // The address of the case itself serves as a non-null pointer. It is no plane memory, so
        // the call has to be refused before a frame takes it over.
        if (c.single)
            CreateImageFrameWithPlaneMemory(DT_FLOAT, c.width, c.height, c.nullPointer ? nullptr : const_cast<MemoryRefusal*>(&c));
        else
            CreateImageFrameWithPlaneMemory(DT_FLOAT, c.width, c.height, std::vector<void*>{});
        FAIL() << "no exception";
    } catch (const RTE::VerificationFailed& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
    }
}

// Width is checked first, then height, then the memory. The list cases always pass an empty list,
// so listWidth has two faults and must report the width; singleWidthBeforeNull does the same with
// a null pointer.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFrameMemoryRefusal,
                         ::testing::Values(MemoryRefusal{"listWidth", 0, 2, false, false, "Image frame: width is 0."},
                                           MemoryRefusal{"listHeight", 2, 0, false, false, "Image frame: height is 0."},
                                           MemoryRefusal{"listEmpty", 2, 2, false, false,
                                                         "Image frame: Number of z planes is 0."},
                                           MemoryRefusal{"singleWidthBeforeNull", 0, 2, true, true,
                                                         "Image frame: width is 0."},
                                           MemoryRefusal{"singleHeight", 2, 0, true, false, "Image frame: height is 0."},
                                           MemoryRefusal{"singleNull", 2, 2, true, true, "Plane memory must not be null."}));

TEST(ImageFrame, HandedInPlaneMemoryIsUsedAndOwned)
{
    // The frame takes over these arrays, so the test never deletes them. The vector keeps copies
    // of the pointers for comparison, and they are valid only while the frame lives.
    std::vector<void*> blocks{new float[4](), new float[4](), nullptr};
    std::unique_ptr<I_FrameImage> frame(CreateImageFrameWithPlaneMemory(DT_FLOAT, 2, 2, blocks));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetSizeZ(), 3u);
    EXPECT_EQ(frame->GetImagePlaneData(0), blocks[0]);
    EXPECT_EQ(frame->GetImagePlaneData(1), blocks[1]);
    // A null entry in the list is not refused: the frame allocates that plane itself.
    EXPECT_NE(frame->GetImagePlaneData(2), nullptr);
    frame->SetPixel(1, 1, 1, 2.5);
    // Rows are stored one after another, so pixel (1, 1) of a 2-wide plane is element 1 * 2 + 1 =
    // 3.
    EXPECT_EQ(static_cast<float*>(blocks[1])[3], 2.5f);

    auto* quads = new RgbQuad[2]{{1, 2, 3, 0}, {0, 0, 0, 0}};
    std::unique_ptr<I_FrameImage> rgb(CreateImageFrameWithPlaneMemory(DT_RGB, 2, 1, quads));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(FrameType(rgb.get()), "FT_RGB");
    EXPECT_EQ(rgb->GetImagePlaneData(0), quads);
    // Blue is the lowest byte, then green, then red: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(rgb->GetPixelAsInt(0, 0, 0), 1 + 2 * 256 + 3 * 65536);
}

// Planes on memory that stays the caller's: they read and write it, never free it, hold
// the keeper while they live, and give copies when asked for their memory or cropped.
TEST(ImageFrame, PlanesOnMemoryOfTheCaller)
{
    for (E_DataType type : {DT_WORD, DT_RGB}) {
        SCOPED_TRACE(int(type));
        // Size of one plane in bytes; for DT_WORD this is 3 * 2 * 2 = 12.
        const std::size_t planeBytes = 3 * 2 * GetDataTypeSize(type);
        // Both planes share one block. The byte set to 9 is the first of the second plane, and
        // since the low byte comes first, pixel (0, 0, 1) reads as 9 for both types.
        auto memory = std::make_shared<std::vector<std::uint8_t>>(2 * planeBytes, std::uint8_t(0));
        (*memory)[planeBytes] = 9;
        std::vector<void*> planes = {memory->data(), memory->data() + planeBytes};
        std::unique_ptr<I_FrameImage> frame(CreateImageFrameOnMemory(type, 3, 2, planes, memory));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetSizeZ(), 2u);
        EXPECT_EQ(frame->GetImagePlaneData(0), planes[0]);
        EXPECT_EQ(frame->GetImagePlaneData(1), planes[1]);
        EXPECT_EQ(frame->GetPixelAsInt(0, 0, 1), 9);
        frame->SetPixel(2, 1, 0, 7.0);
        EXPECT_EQ(frame->GetPixelAsInt(2, 1, 0), 7);
        // Fewer zero bytes than the plane has means that SetPixel wrote into the caller's block
        // and not into a copy.
        EXPECT_NE(std::count(memory->begin(), memory->begin() + std::ptrdiff_t(planeBytes), 0), planeBytes);
        // Three holders: the test's own pointer and one for each of the two planes.
        EXPECT_EQ(memory.use_count(), 3);

        I_PlaneBase* second = frame->GetPlane(frame->GetComponentIndex("PIXEL"), 1);
        // Lent memory cannot be given away, so the plane hands out a copy with equal content. The
        // receiver owns that copy and frees it with FreePlaneMemory, passing the same type.
        void* copy = second->ReleaseData();
        EXPECT_NE(copy, planes[1]);
        EXPECT_EQ(std::memcmp(copy, planes[1], planeBytes), 0);
        FreePlaneMemory(type, copy);
        frame->GetPlane(frame->GetComponentIndex("PIXEL"), 0)->Crop(0, 0, 0, 0);
        EXPECT_NE(frame->GetImagePlaneData(0), planes[0]);
        // The frame is still alive, yet releasing one plane and cropping the other has dropped
        // both holds on the block.
        EXPECT_EQ(memory.use_count(), 1);

        std::unique_ptr<I_FrameImage> kept(CreateImageFrameOnMemory(type, 3, 2, planes, memory));
        // A full clone owns its planes. Once the source is gone the count is back to 1, although
        // the clone still exists.
        std::unique_ptr<I_Frame> clone(kept->Clone(true));
        kept.reset();
        EXPECT_EQ(memory.use_count(), 1);
        EXPECT_NE(dynamic_cast<I_FrameImage&>(*clone).GetImagePlaneData(0), planes[0]);
    }
    // On lent memory a null entry is an error, whereas the owning variant fills it with a plane of
    // its own. An empty list is refused as well.
    const std::vector<void*> none = {nullptr};
    EXPECT_THROW(CreateImageFrameOnMemory(DT_WORD, 3, 2, none, {}), RTE::VerificationFailed);
    EXPECT_THROW(CreateImageFrameOnMemory(DT_WORD, 3, 2, {}, {}), RTE::VerificationFailed);

    // Without a keeper the caller keeps the memory alive.
    std::uint16_t words[6] = {1, 2, 3, 4, 5, 6};
    std::unique_ptr<I_FrameImage> borrowed(CreateImageFrameOnMemory(DT_WORD, 3, 2, {words}, {}));
    EXPECT_EQ(borrowed->GetPixelAsInt(2, 1, 0), 6);
    borrowed.reset();
    EXPECT_EQ(words[5], 6);
}

// One conversion: stored goes in through SetPixel, read and readAsInt are expected back from
// GetPixel and GetPixelAsInt.
struct PixelCase
{
    E_DataType type;
    double stored;
    double read;
    int readAsInt;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << "type " << int(c.type) << " stores " << c.stored;
}

class ImageFramePixel : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(ImageFramePixel, ConvertsLikeThePlane)
{
    const PixelCase& c = GetParam();
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(c.type, 2, 2, 1));
    frame->SetPixel(1, 1, 0, c.stored);
    EXPECT_EQ(frame->GetPixel(1, 1, 0), c.read);
    EXPECT_EQ(frame->GetPixelAsInt(1, 1, 0), c.readAsInt);
    // x = 2 is one past the row. It must not wrap to linear index 2, which is pixel (0, 1), so
    // reading there gives 0.0 even after a write.
    frame->SetPixel(2, 0, 0, c.stored);
    EXPECT_EQ(frame->GetPixel(2, 0, 0), 0.0);
}

// Integer pixels clamp to their range: 300 in a byte becomes 255, and -5 in a word becomes 0.
// GetPixelAsInt cuts toward zero, so -2.9 gives -2, and values beyond the int range, such as
// 4294967295 or 1e10, come back as -2147483648.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFramePixel,
                         ::testing::Values(PixelCase{DT_BYTE, 300.0, 255.0, 255}, PixelCase{DT_WORD, -5.0, 0.0, 0},
                                           PixelCase{DT_FLOAT, 2.9, double(2.9f), 2},
                                           PixelCase{DT_DOUBLE, -2.9, -2.9, -2},
                                           PixelCase{DT_UINT32, 4294967295.0, 4294967295.0, -2147483648},
                                           PixelCase{DT_FLOAT, 1e10, 1e10, -2147483648}));

TEST(ImageFrame, PixelTypeChangesInPlaceButTheMaskNever)
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_WORD, 2, 1, 1));
    frame->SetPixel(0, 0, 0, 7);
    ASSERT_TRUE(frame->CreateMask());
    // The value 7 survives the change, and the fraction 0.5 stored next shows that the plane
    // really holds floats now.
    frame->ChangeComponentDataType("PIXEL", DT_FLOAT, true);
    EXPECT_EQ(frame->GetDataType(), DT_FLOAT);
    EXPECT_EQ(frame->GetPixel(0, 0, 0), 7.0);
    frame->SetPixel(1, 0, 0, 0.5);
    EXPECT_EQ(frame->GetPixel(1, 0, 0), 0.5);
    const QString refused = QStringLiteral("Changing of data type of this component now allowed.");
    EXPECT_EQ(MessageOf([&] { frame->ChangeComponentDataType("MASK", DT_WORD, true); }), refused);
    // An unknown component name is refused with the same message as the mask.
    EXPECT_EQ(MessageOf([&] { frame->ChangeComponentDataType("NONE", DT_WORD, true); }), refused);
    EXPECT_EQ(frame->GetComponentDataType(frame->GetComponentIndex("MASK")), DT_BYTE);
    // PIXEL itself cannot be removed, while an added component such as PIXEL2 can.
    EXPECT_EQ(MessageOf([&] { frame->RemoveComponentByName("PIXEL"); }), QStringLiteral("This component must not be deleted."));
}

TEST(ImageFrame, CloneWithDataType)
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_FLOAT, 2, 1, 1));
    // Both values lie outside the word range on purpose: 70000.5 clamps to 65535 and -3.0 to 0.
    frame->SetPixel(0, 0, 0, 70000.5);
    frame->SetPixel(1, 0, 0, -3.0);
    frame->SetName("f");
    frame->AddAttribute(new C_Attribute<int>("n", 4));
    ASSERT_TRUE(frame->CreateMask());
    frame->SetValid(1, 0, 0, false);
    EXPECT_EQ(MessageOf([&] { frame->CloneWithDataType(DT_BYTE); }),
              QStringLiteral("The source frame's data type is not supported by this method."));
    std::unique_ptr<I_FrameImage> words(frame->CloneWithDataType(DT_WORD));
    ASSERT_TRUE(words);
    EXPECT_EQ(words->GetDataType(), DT_WORD);
    EXPECT_EQ(words->GetPixel(0, 0, 0), 65535.0);
    EXPECT_EQ(words->GetPixel(1, 0, 0), 0.0);
    EXPECT_EQ(words->GetName(), "f");
    EXPECT_TRUE(words->GetAttribute("n"));
    const int mask = words->GetComponentIndex("MASK");
    ASSERT_GE(mask, 0);
    // The mask arrives as an ordinary component with its 0 for the invalid pixel, but it is not
    // active in the clone. HasMask is false there, so IsValid reports true for that same pixel.
    EXPECT_EQ(words->GetValue(mask, 1, 0, 0), 0.0);
    EXPECT_FALSE(words->HasMask());
    EXPECT_TRUE(words->IsValid(1, 0, 0));
    EXPECT_TRUE(frame->HasMask());
}

TEST(ImageFrame, CloneWithoutDataKeepsComponentsButNotValues)
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_INT32, 2, 2, 1));
    frame->SetPixel(0, 0, 0, 5);
    frame->SetName("f");
    frame->SetScaleI(Mv::LinearScale(2.0, 0.0, QStringLiteral("K"), QString()));
    frame->AddAttribute(new C_Attribute<int>("n", 4));
    ASSERT_TRUE(frame->CreateMask());
    frame->SetValid(0, 0, 0, false);
    // Without data the clone keeps the name and the mask component, but its pixels are zero, its
    // attributes are gone and its scale factor is back to 1.0.
    std::unique_ptr<I_Frame> clone(frame->Clone(false));
    auto* image = dynamic_cast<I_FrameImage*>(clone.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPixel(0, 0, 0), 0.0);
    EXPECT_TRUE(image->HasMask());
    EXPECT_TRUE(image->IsValid(0, 0, 0)) << "mask planes hold their fill value";
    EXPECT_TRUE(image->GetAttributes().empty());
    EXPECT_EQ(image->GetName(), "f");
    EXPECT_EQ(image->GetScaleI().getFactor(), 1.0);

    std::unique_ptr<I_Frame> full(frame->Clone(true));
    EXPECT_TRUE(frame->IsEqual(full.get()));
    EXPECT_EQ(dynamic_cast<I_FrameImage*>(full.get())->GetPixel(0, 0, 0), 5.0);
    EXPECT_FALSE(dynamic_cast<I_FrameImage*>(full.get())->IsValid(0, 0, 0));
}

TEST(ImageFrame, LastPixelNameBindsAfterCopy)
{
    std::unique_ptr<I_FrameImage> frame(CreateImageFrame(DT_WORD, 1, 1, 1));
    frame->AddComponent("PIXEL2", DT_WORD);
    // Index 1 is PIXEL2. The original still reads 0.0 through GetPixel, while the clone reads the
    // 9, so copying binds anew by component name.
    frame->SetValue(1, 0, 0, 0, 9);
    EXPECT_EQ(frame->GetPixel(0, 0, 0), 0.0) << "constructors bind the PIXEL they make";
    std::unique_ptr<I_Frame> copy(frame->Clone(true));
    EXPECT_EQ(dynamic_cast<I_FrameImage*>(copy.get())->GetPixel(0, 0, 0), 9.0);
    // Removing the bound pixel component must not leave a dangling binding.
    copy->RemoveComponentByName("PIXEL2");
    EXPECT_EQ(dynamic_cast<I_FrameImage*>(copy.get())->GetPixel(0, 0, 0), 0.0);
}

TEST(ImageFrame, KindsAreNotEqual)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_FLOAT, 2, 2, 1));
    std::unique_ptr<I_FrameVector2C> vector(CreateVectorFrame2C(2, 2, 1, 1));
    std::unique_ptr<I_FrameImage> rgb(CreateImageFrame(DT_RGB, 2, 2, 1));
    // Both directions are checked because IsEqual runs on the left-hand frame, and each kind has
    // to reject the other. The sizes match, so size cannot be the reason for the difference.
    EXPECT_FALSE(image->IsEqual(vector.get()));
    EXPECT_FALSE(vector->IsEqual(image.get()));
    EXPECT_FALSE(rgb->IsEqual(image.get()));
}

TEST(RgbFrame, ColourAccess)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_RGB, 2, 1, 1));
    auto* frame = dynamic_cast<I_FrameRGB32*>(image.get());
    ASSERT_TRUE(frame);
    // -1 sets all 32 bits, but only the three colour bytes are kept, so the pixel reads back as
    // 16777215, which is 2^24 - 1.
    frame->SetPixelFromInt(0, 0, 0, -1);
    const RgbQuad quad = frame->GetRgb(0, 0, 0);
    EXPECT_EQ(quad.rgbBlue, 255);
    EXPECT_EQ(quad.rgbGreen, 255);
    EXPECT_EQ(quad.rgbRed, 255);
    EXPECT_EQ(quad.rgbReserved, 0);
    EXPECT_EQ(frame->GetPixelAsInt(0, 0, 0), 16777215);
    EXPECT_EQ(frame->GetPixel(0, 0, 0), 16777215.0);

    // The fourth byte, 4 * 16777216, is dropped on writing, which leaves 1 + 512 + 196608 =
    // 197121.
    const int n = 1 + 2 * 256 + 3 * 65536 + 4 * 16777216;
    frame->SetPixelFromInt(1, 0, 0, n);
    EXPECT_EQ(frame->GetRgb(1, 0, 0).rgbReserved, 0);
    EXPECT_EQ(frame->GetPixelAsInt(1, 0, 0), 197121);
    frame->SetGreen(1, 0, 0, 7);
    EXPECT_EQ(frame->GetBlue(1, 0, 0), 1);
    EXPECT_EQ(frame->GetGreen(1, 0, 0), 7);
    EXPECT_EQ(frame->GetRed(1, 0, 0), 3);
    // The fill value is split into colours like any pixel number: 256 is green 1 with blue 0.
    frame->FillData(256.0);
    EXPECT_EQ(frame->GetGreen(0, 0, 0), 1);
    EXPECT_EQ(frame->GetBlue(0, 0, 0), 0);
    EXPECT_EQ(frame->GetPixel(1, 0, 0), 256.0);
    EXPECT_EQ(frame->GetRgb(5, 0, 0).rgbBlue, 0) << "outside reads a zero quad";
}

TEST(RgbFrame, ConversionsAndClones)
{
    std::unique_ptr<I_FrameImage> image(CreateImageFrame(DT_RGB, 2, 1, 1));
    image->SetPixelFromInt(0, 0, 0, 65536 + 2);
    // Converting to a number type changes the frame kind to FT_IMAGE. Red 1 and blue 2 become the
    // single value 65536 + 2 = 65538.
    std::unique_ptr<I_FrameImage> floats(image->CloneWithDataType(DT_FLOAT));
    ASSERT_TRUE(floats);
    EXPECT_EQ(FrameType(floats.get()), "FT_IMAGE");
    EXPECT_EQ(floats->GetPixel(0, 0, 0), 65538.0);

    ASSERT_TRUE(image->CreateMask());
    // Clone keeps the FT_RGB kind, unlike CloneWithDataType. The two components are PIXEL and the
    // mask.
    std::unique_ptr<I_Frame> blank(image->Clone(false));
    EXPECT_EQ(FrameType(blank.get()), "FT_RGB");
    EXPECT_TRUE(blank->HasMask());
    EXPECT_EQ(blank->GetNumberOfComponents(), 2u);
    EXPECT_EQ(dynamic_cast<I_FrameImage*>(blank.get())->GetPixel(0, 0, 0), 0.0);
    // An RGB frame refuses a type change of PIXEL, which a plain image frame allows; other
    // components, like the added one below, can still change.
    EXPECT_EQ(MessageOf([&] { image->ChangeComponentDataType("PIXEL", DT_FLOAT, true); }),
              QStringLiteral("Changing of data type of this component now allowed."));
    image->AddComponent("extra", DT_BYTE);
    image->ChangeComponentDataType("extra", DT_FLOAT, false);
    EXPECT_EQ(image->GetComponentDataType(image->GetComponentIndex("extra")), DT_FLOAT);
}

} // namespace

} // namespace image_frame_test_file
