/*
 * Tests the typed image buffer, a list of image volumes with one global attribute set. Owning
 * buffers hand over or replace their frames on assignment, whereas views on foreign memory only
 * take values and refuse another frame count or size. The tests compare pointers taken before an
 * operation with those found after it, to tell sharing, copying and moving apart. Further tests
 * cover the bundle of all attributes, conversion between pixel types, dispatch on the type code,
 * appending of volumes and scalar fields. Refused operations are checked both for their message
 * and for leaving their operands as they were.
 */
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Stratum/I_Buffer.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace image_buffer_test_file {

using DataObjects::AttributesContainer;
using DataObjects::Image;
// Stratum's test support has a function of the class's name.
template <class T>
using Buffer = DataObjects::ImageBuffer<T>;
using DataObjects::ImageBufferVariant;
using DataObjects::ImageVolume;
using Mv::LinearScale;

namespace {

using Size = Math::Size3T<unsigned int>;

// Shared by the refusals of constructors, factory and size query, which all report an empty list
// in these words.
const QString emptyList = "Image volume list is empty";

// A set with one attribute; the name alone lets a test recognise where the set ended up.
AttributesContainer Global(const char* name)
{
    AttributesContainer attributes;
    attributes.setAttributeValue(name, 1);
    return attributes;
}

// Volumes of depth 1 and 2 x 2 pixels viewing the caller's memory, one block of 4 per frame.
Buffer<float>::Frames Views(std::vector<float>& memory, unsigned int frames)
{
    // The vector must hold at least 4 * frames values, outlive the volumes and not be resized
    // meanwhile, since a reallocation would leave the images pointing at freed memory.
    Buffer<float>::Frames volumes;
    for (unsigned int i = 0; i < frames; ++i)
        volumes.push_back(std::make_shared<ImageVolume<float>>(
            std::make_shared<Image<float>>(memory.data() + 4 * i, 2, 2, false, true)));
    return volumes;
}

// A buffer of another pixel type code than its class holds, for the refusals of dispatch.
class Mislabelled : public Buffer<float>
{
public:
    // The base is an ordinary float buffer with one voxel; the code is just stored and not checked
    // against it.
    explicit Mislabelled(DataObjects::E_DataType type) : Buffer<float>(1, 1, 1, 1, true), m_type(type) {}
    // Dispatch relies on this answer to choose the class to cast to, so overriding it is enough to
    // mislead it.
    DataObjects::E_DataType GetDataType() const override { return m_type; }

private:
    DataObjects::E_DataType m_type;
};

// Empty fixture; its type parameter is the pixel type, and the suite below runs each typed test
// once for each of the six.
template <class T>
class ImageBufferOfEachType : public ::testing::Test
{
};

using PixelTypes = ::testing::Types<unsigned char, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(ImageBufferOfEachType, PixelTypes);

// The type identifier is the same for all pixel types, so the pixel type has to be asked from
// GetDataType. The copy made through the root class must nevertheless have the full class, with
// volumes of its own.
TYPED_TEST(ImageBufferOfEachType, TellsItsKindAndCopiesThroughTheRoot)
{
    const Buffer<TypeParam> buffer(2, 1, 1, 2, TypeParam(3), true);
    const DataObjects::Variant& root = buffer;
    EXPECT_EQ(root.getTypeIdentifier(), "ImageBufferVariant");
    EXPECT_EQ(buffer.GetDataType(), DataObjects::PixelTypeOf<TypeParam>());
    const auto copy = root.createCopy();
    const auto* typed = dynamic_cast<const Buffer<TypeParam>*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getFrameCount(), 2u);
    EXPECT_EQ(typed->getFrame(1).GetVoxel(1, 0, 0), TypeParam(3));
    EXPECT_NE(typed->getFrameTConstSPtr(1), buffer.getFrameTConstSPtr(1));
}

// Fixes the numeric codes themselves, so a renumbering of the enumeration is noticed even if the
// names still match.
TEST(ImageBuffer, PixelTypeCodes)
{
    // Built by a lambda with emplace_back because an initializer list would have to copy the
    // unique pointers.
    const std::vector<std::pair<std::unique_ptr<ImageBufferVariant>, int>> cases = [] {
        std::vector<std::pair<std::unique_ptr<ImageBufferVariant>, int>> list;
        list.emplace_back(std::make_unique<Buffer<unsigned char>>(1, 1, 1, 1, true), 1);
        list.emplace_back(std::make_unique<Buffer<unsigned short>>(1, 1, 1, 1, true), 7);
        list.emplace_back(std::make_unique<Buffer<int>>(1, 1, 1, 1, true), 5);
        list.emplace_back(std::make_unique<Buffer<unsigned int>>(1, 1, 1, 1, true), 6);
        list.emplace_back(std::make_unique<Buffer<float>>(1, 1, 1, 1, true), 4);
        list.emplace_back(std::make_unique<Buffer<double>>(1, 1, 1, 1, true), 3);
        return list;
    }();
    for (const auto& [buffer, code] : cases)
        EXPECT_EQ(int(buffer->GetDataType()), code);
}

// Within a frame the planes share one attribute set and one set of scales; between frames nothing
// is shared. A write to frame 0 therefore appears in its plane 1 but not in frame 1.
TEST(ImageBuffer, SizeConstructorMakesFramesThatShareNothing)
{
    Buffer<unsigned short> buffer(Size(4, 3, 2), 5, 7, true);
    ASSERT_EQ(buffer.getFrameCount(), 5u);
    for (const auto& frame : buffer) {
        EXPECT_EQ(frame->GetWidth(), 4u);
        EXPECT_EQ(frame->GetHeight(), 3u);
        EXPECT_EQ(frame->GetDepth(), 2u);
        for (const auto& plane : *frame)
            for (unsigned int y = 0; y < 3; ++y)
                for (unsigned int x = 0; x < 4; ++x) {
                    EXPECT_EQ(plane->GetPixel(x, y), 7);
                    EXPECT_TRUE(plane->IsMaskValid(x, y));
                }
        // Compares the pointers and not the contents: equal but separate sets would drift apart at
        // the first write.
        EXPECT_EQ(frame->getPlane(1).GetAttributesSPtr(), frame->getPlane(0).GetAttributesSPtr());
        EXPECT_EQ(frame->getPlane(1).GetScaleXShared(), frame->getPlane(0).GetScaleXShared());
        EXPECT_EQ(frame->getPlane(1).GetScaleIShared(), frame->getPlane(0).GetScaleIShared());
    }
    buffer.getFrame(0).GetAttributes().setAttributeValue("First", 1);
    EXPECT_TRUE(buffer.getFrame(0).getPlane(1).GetAttributes().contains("First"));
    EXPECT_FALSE(buffer.getFrame(1).GetAttributes().contains("First"));
    EXPECT_NE(buffer.getFrame(1).getPlane(0).GetScaleXShared(), buffer.getFrame(0).getPlane(0).GetScaleXShared());
    EXPECT_TRUE(buffer.GetGlobalAttributes().isEmpty());
    EXPECT_TRUE(buffer.HasOwnerShip());

    // No frames and no planes are refused with different messages, the first by the buffer and the
    // second by the volume.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { Buffer<float> none(Size(2, 2, 1), 0, 1.0f, true); }),
              emptyList);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { Buffer<float> none(2, 2, 1, 0, true); }), emptyList);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { Buffer<float> flat(2, 2, 0, 1, true); }),
              "ImageVolume must have at least one z-plane");
    // Five frames have the indices 0 to 4, so 5 is the first one out of range, for the reference
    // as well as for the shared pointer.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.getFrame(5); }), "frame does not exist");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.getFrameSPtr(5); }), "frame does not exist");
}

// The way an image is passed decides its fate: a moved one gives up its pixels and attributes, a
// constant one is copied deeply, and a shared pointer keeps the caller's object in use.
TEST(ImageBuffer, ConstructorsFromImagesTakeShareOrCopyThem)
{
    const AttributesContainer global = Global("G");

    Image<int> moved(2, 2, 1, true);
    // Fetched before the move, since the image no longer has to hold them afterwards.
    const auto movedData = moved.GetImageDataSPtr();
    const auto movedSet = moved.GetAttributesSPtr();
    const Buffer<int> fromMoved(std::move(moved), global);
    EXPECT_EQ(fromMoved.getFrame(0).getPlane(0).GetImageDataSPtr(), movedData);
    EXPECT_EQ(fromMoved.getFrame(0).getPlane(0).GetAttributesSPtr(), movedSet);
    EXPECT_TRUE(fromMoved.GetGlobalAttributes().contains("G"));
    // The caller's global set is copied, so its later changes cannot reach the buffer.
    EXPECT_NE(&fromMoved.GetGlobalAttributes(), &global);

    const Image<int> kept(2, 2, 4, true);
    const Buffer<int> fromCopy(kept, global);
    EXPECT_NE(fromCopy.getFrame(0).getPlane(0).GetImageDataSPtr(), kept.GetImageDataSPtr());
    EXPECT_NE(fromCopy.getFrame(0).getPlane(0).GetAttributesSPtr(), kept.GetAttributesSPtr());
    EXPECT_EQ(fromCopy.getFrame(0).GetVoxel(1, 1, 0), 4);

    const auto shared = std::make_shared<Image<int>>(2, 2, 0, true);
    Buffer<int> fromShared(shared, global);
    EXPECT_EQ(&fromShared.getFrame(0).getPlane(0), shared.get());
    // A write by the caller must show in the buffer, because both hold the same image.
    shared->SetPixel(1, 0, 9);
    EXPECT_EQ(fromShared.getFrame(0).GetVoxel(1, 0, 0), 9);
    DataObjects::GlobalAndFrameAttributes bundle = fromShared.getAllAttributes();
    // The bundle itself is a copy. Its content reaches the shared image, and so the caller, only
    // through setAllAttributes.
    bundle.frames[0].setAttributeValue("Written", 1);
    fromShared.setAllAttributes(bundle);
    EXPECT_TRUE(shared->GetAttributes().contains("Written"));

    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Buffer<int> none(std::shared_ptr<Image<int>>(), global); }),
              "ImageVolume must have at least one z-plane");
}

// Each form of list has to keep the order of its elements. Where the caller gives elements away,
// the very same images, planes or volumes must be found in the buffer.
TEST(ImageBuffer, ListConstructorsKeepOrderAndIdentity)
{
    const AttributesContainer global = Global("G");

    std::vector<Image<float>> images;
    // The value v goes into pixels, Index and X factor alike, so image i must show i + 1 in all
    // three places.
    for (float v : {1.0f, 2.0f, 3.0f}) {
        images.emplace_back(2, 1, v, true);
        images.back().GetAttributes().setAttributeValue("Index", int(v));
        images.back().SetScaleX(LinearScale(v));
    }
    const auto secondData = images[1].GetImageDataSPtr();
    const Buffer<float> fromImages(std::move(images), global);
    ASSERT_EQ(fromImages.getFrameCount(), 3u);
    // The images were moved out one by one; the caller's vector itself keeps its three elements.
    EXPECT_EQ(images.size(), 3u);
    EXPECT_EQ(fromImages.getFrame(1).getPlane(0).GetImageDataSPtr(), secondData);
    const DataObjects::GlobalAndFrameAttributes all = fromImages.getAllAttributes();
    ASSERT_EQ(all.frames.size(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(fromImages.getFrame(i).GetDepth(), 1u);
        EXPECT_EQ(fromImages.getFrame(i).GetVoxel(0, 0, 0), float(i + 1));
        EXPECT_EQ(all.frames[i].attributeValue("Index").value<int>(), int(i + 1));
        EXPECT_EQ(all.scalesX[i].getFactor(), double(i + 1));
    }
    EXPECT_TRUE(all.global.contains("G"));

    std::vector<std::unique_ptr<Image<float>>> owned;
    owned.push_back(std::make_unique<Image<float>>(2, 1, true));
    owned.push_back(std::make_unique<Image<float>>(2, 1, true));
    // Raw addresses are noted because the unique pointers are null after the buffer has taken the
    // objects.
    const Image<float>* firstImage = owned[0].get();
    auto globalSet = std::make_unique<AttributesContainer>(global);
    const DataObjects::Attributes* globalObject = globalSet.get();
    const Buffer<float> fromOwned(std::move(owned), std::move(globalSet));
    EXPECT_EQ(&fromOwned.getFrame(0).getPlane(0), firstImage);
    // A global set passed as a unique pointer is adopted as the same object, not copied into a new
    // one.
    EXPECT_EQ(&fromOwned.GetGlobalAttributes(), globalObject);
    // The vector keeps its length, but its pointers are null now that the buffer owns the images.
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_FALSE(owned[0]);
    EXPECT_FALSE(owned[1]);

    std::vector<std::unique_ptr<ImageVolume<float>>> volumes;
    volumes.push_back(std::make_unique<ImageVolume<float>>(2, 1, 2, true));
    const ImageVolume<float>* firstVolume = volumes[0].get();
    // A null global set is allowed and replaced by an empty AttributesContainer, so
    // GetGlobalAttributes has something to return.
    const Buffer<float> fromVolumes(std::move(volumes), std::unique_ptr<DataObjects::Attributes>());
    EXPECT_EQ(&fromVolumes.getFrame(0), firstVolume);
    EXPECT_FALSE(volumes[0]);
    EXPECT_TRUE(fromVolumes.GetGlobalAttributes().isEmpty());
    EXPECT_NE(dynamic_cast<const AttributesContainer*>(&fromVolumes.GetGlobalAttributes()), nullptr);

    const Buffer<float>::Frames sharedVolumes{std::make_shared<ImageVolume<float>>(2, 1, 1, true),
                                                   std::make_shared<ImageVolume<float>>(2, 1, 1, true)};
    // Shared volumes remain the caller's as well: voxels written through the buffer and attributes
    // written by the caller are seen on both sides.
    Buffer<float> fromShared(sharedVolumes, global);
    EXPECT_EQ(fromShared.getFrameTSPtr(1), sharedVolumes[1]);
    fromShared.getFrame(1).SetVoxel(0, 0, 0, 8.0f);
    EXPECT_EQ(sharedVolumes[1]->GetVoxel(0, 0, 0), 8.0f);
    sharedVolumes[0]->GetAttributes().setAttributeValue("Caller", 1);
    EXPECT_TRUE(fromShared.getFrame(0).GetAttributes().contains("Caller"));

    std::vector<ImageVolume<float>> byValue;
    byValue.emplace_back(2, 1, 2, true);
    // Holding the last plane shows that a volume passed by value is moved with its planes instead
    // of being copied.
    const auto plane = byValue[0].getPlaneSPtrT(1);
    const Buffer<float> fromByValue(std::move(byValue), global);
    EXPECT_EQ(fromByValue.getFrame(0).getPlaneSPtrT(1), plane);

    ImageVolume<float> single(2, 1, 3, true);
    const auto singlePlane = single.getPlaneSPtrT(2);
    const Buffer<float> fromSingle(std::move(single), global);
    EXPECT_EQ(fromSingle.getFrame(0).getPlaneSPtrT(2), singlePlane);
}

// Checks that each list constructor refuses an empty list, and that a null element gets a message
// according to its kind: a missing image leaves a volume without planes, a missing volume is named
// as a null pointer.
TEST(ImageBuffer, RefusedListsLeaveTheCallersElements)
{
    const AttributesContainer global;
    using Build = std::function<void()>;
    const std::vector<std::pair<Build, QString>> empties = {
        {[&] { Buffer<int> b(std::vector<Image<int>>(), global); }, emptyList},
        {[&] { Buffer<int> b(std::vector<ImageVolume<int>>(), global); }, emptyList},
        {[&] { Buffer<int> b(std::vector<std::unique_ptr<Image<int>>>(), global); }, emptyList},
        {[&] {
             Buffer<int> b(std::vector<std::unique_ptr<Image<int>>>(), std::make_unique<AttributesContainer>());
         },
         emptyList},
        {[&] { Buffer<int> b(std::vector<std::unique_ptr<ImageVolume<int>>>(), global); }, emptyList},
        {[&] {
             Buffer<int> b(std::vector<std::unique_ptr<ImageVolume<int>>>(),
                                std::make_unique<AttributesContainer>());
         },
         emptyList},
        {[&] { Buffer<int> b(Buffer<int>::Frames(), global); }, emptyList},
        {[&] { Buffer<int> b(Buffer<int>::Frames{nullptr}, global); }, "Given image volume pointer is null!"},
    };
    for (const auto& [build, message] : empties)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(build), message);

    // An empty element is refused before any element is taken.
    std::vector<std::unique_ptr<Image<int>>> images;
    // The valid element stands before the null one on purpose. Taking elements while checking
    // would already have emptied it when the error is raised.
    images.push_back(std::make_unique<Image<int>>(1, 1, true));
    images.push_back(nullptr);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Buffer<int> b(std::move(images), global); }),
              "ImageVolume must have at least one z-plane");
    EXPECT_TRUE(images[0]);

    std::vector<std::unique_ptr<ImageVolume<int>>> volumes;
    volumes.push_back(std::make_unique<ImageVolume<int>>(1, 1, 1, true));
    volumes.push_back(nullptr);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Buffer<int> b(std::move(volumes), global); }),
              "Given image volume pointer is null!");
    EXPECT_TRUE(volumes[0]);

    // A volume whose planes were moved away.
    ImageVolume<int> drained(1, 1, 1, true);
    ImageVolume<int> taker(std::move(drained));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Buffer<int> b(std::move(drained), global); }),
              "ImageVolume must have at least one z-plane");
}

// All ways of copying must give independent pixels, attributes and scales. A move must pass on the
// volume objects and the global set themselves.
TEST(ImageBuffer, CopySharesNothingAndMoveHandsOverEverything)
{
    Buffer<double> source(Size(2, 2, 2), 2, 1.0, true);
    source.GetGlobalAttributes().setAttributeValue("G", 1);
    using Copy = std::function<std::unique_ptr<Buffer<double>>(const Buffer<double>&)>;
    // Five ways: copy constructor, CreateCopy, copy assignment, Assign, and the conversion
    // function with the same type on both sides.
    const std::vector<Copy> copies = {
        [](const Buffer<double>& b) { return std::make_unique<Buffer<double>>(b); },
        [](const Buffer<double>& b) {
            // A failed cast yields null and is caught by the assertion on the copy below.
            return std::unique_ptr<Buffer<double>>(dynamic_cast<Buffer<double>*>(b.CreateCopy().release()));
        },
        [](const Buffer<double>& b) {
            // Starts with three frames of another size, so that assignment has to replace both the
            // frame count and the dimensions with those of the source.
            auto target = std::make_unique<Buffer<double>>(1, 1, 1, 3, true);
            *target = b;
            return target;
        },
        [](const Buffer<double>& b) {
            auto target = std::make_unique<Buffer<double>>(1, 1, 1, 1, true);
            target->Assign(b);
            return target;
        },
        [](const Buffer<double>& b) {
            return std::unique_ptr<Buffer<double>>(
                dynamic_cast<Buffer<double>*>(CreateImageBufferCopyOfOtherType(b, b).release()));
        },
    };
    for (const Copy& make : copies) {
        const auto copy = make(source);
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->getFrameCount(), 2u);
        EXPECT_TRUE(copy->GetGlobalAttributes().contains("G"));
        EXPECT_NE(&copy->GetGlobalAttributes(), &source.GetGlobalAttributes());
        for (unsigned int i = 0; i < 2; ++i) {
            EXPECT_NE(copy->getFrameTSPtr(i), source.getFrameTSPtr(i));
            EXPECT_EQ(copy->getFrame(i).GetSize().depth, 2u);
            for (unsigned int z = 0; z < 2; ++z) {
                const Image<double>& plane = copy->getFrame(i).getPlane(z);
                const Image<double>& original = source.getFrame(i).getPlane(z);
                EXPECT_NE(plane.GetImageDataSPtr(), original.GetImageDataSPtr());
                EXPECT_NE(plane.GetAttributesSPtr(), original.GetAttributesSPtr());
                EXPECT_NE(plane.GetScaleXShared(), original.GetScaleXShared());
                EXPECT_EQ(plane.GetPixel(1, 1), 1.0);
            }
            // Separate from the source, but still shared among the planes of one frame: a copy
            // that gave each plane its own set would break writes meant for the whole volume.
            EXPECT_EQ(copy->getFrame(i).getPlane(1).GetAttributesSPtr(),
                      copy->getFrame(i).getPlane(0).GetAttributesSPtr());
            EXPECT_EQ(copy->getFrame(i).getPlane(1).GetScaleZShared(),
                      copy->getFrame(i).getPlane(0).GetScaleZShared());
        }
        // The source has to keep its 1.0 after this write, in the last frame and plane.
        copy->getFrame(1).SetVoxel(0, 0, 1, 5.0);
        EXPECT_EQ(source.getFrame(1).GetVoxel(0, 0, 1), 1.0);
    }

    // Identities recorded before the move, to be found again in the new buffer.
    const auto frame0 = source.getFrameTSPtr(0);
    const DataObjects::Attributes* global = &source.GetGlobalAttributes();
    Buffer<double> moved(std::move(source));
    EXPECT_EQ(source.getFrameCount(), 0u);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(moved.getFrameTSPtr(0), frame0);
    EXPECT_EQ(&moved.GetGlobalAttributes(), global);
    // Decided: a buffer moved from has no global set and says so instead of failing silently.
    const QString gone = "The image buffer has been moved from";
    // Reading the global set, copying and being the source of an assignment all need that set, so
    // each of them is refused.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { source.GetGlobalAttributes(); }), gone);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { Buffer<double> copy(source); }), gone);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { moved = source; }), gone);
    // The refused assignment must not have cleared its target first; frame 0 is still the same
    // volume.
    EXPECT_EQ(moved.getFrameTSPtr(0), frame0);
    // Assigning into it gives it a set again.
    source = moved;
    EXPECT_TRUE(source.GetGlobalAttributes().contains("G"));
}

// Between two owning buffers, move assignment passes the volumes but copies the global attributes.
// The source thus ends without frames yet with a usable global set, unlike after move
// construction.
TEST(ImageBuffer, MoveAssignmentBetweenOwnersHandsOverTheVolumeObjects)
{
    Buffer<int> source(Size(2, 2, 1), 2, 3, true);
    source.GetGlobalAttributes().setAttributeValue("From", 1);
    const auto held = source.getFrameTSPtr(1);
    // Differs from the source in size and frame count, which an owning target has to accept.
    Buffer<int> target(5, 5, 5, 1, true);
    target.GetGlobalAttributes().setAttributeValue("Old", 1);
    target = std::move(source);
    EXPECT_EQ(target.getFrameCount(), 2u);
    EXPECT_EQ(target.getFrameTSPtr(1), held);
    EXPECT_EQ(source.getFrameCount(), 0u);
    EXPECT_TRUE(target.GetGlobalAttributes().contains("From"));
    // The target's earlier attributes are replaced, not merged with the new ones.
    EXPECT_FALSE(target.GetGlobalAttributes().contains("Old"));
    EXPECT_NE(&target.GetGlobalAttributes(), &source.GetGlobalAttributes());
    EXPECT_TRUE(source.GetGlobalAttributes().contains("From"));
}

TEST(ImageBuffer, AttributeBundleRoundTripsAndRefusesAnotherFrameCount)
{
    Buffer<unsigned char> buffer(Size(2, 2, 2), 3, 0, true);
    buffer.GetGlobalAttributes().setAttributeValue("Global", 1);
    for (unsigned int i = 0; i < 3; ++i) {
        buffer.getFrame(i).GetAttributes().setAttributeValue("Frame", int(i));
        // The factor i + 2 is different for each frame; frame 2 has 4.
        buffer.getFrame(i).SetScaleY(LinearScale(double(i + 2)));
    }
    DataObjects::GlobalAndFrameAttributes bundle = buffer.getAllAttributes();
    ASSERT_EQ(bundle.frames.size(), 3u);
    ASSERT_EQ(bundle.scalesI.size(), 3u);
    EXPECT_EQ(bundle.scalesY[2].getFactor(), 4.0);
    // The scales in the bundle are information only: setAllAttributes writes attributes but no
    // scales, so the factor must still be 4 and not 9 afterwards.
    bundle.scalesY[2] = LinearScale(9.0);
    bundle.global.setAttributeValue("Bundle", 1);
    // Changing the bundle has no effect on the buffer until it is handed back.
    EXPECT_FALSE(buffer.GetGlobalAttributes().contains("Bundle"));
    buffer.setAllAttributes(bundle);
    EXPECT_EQ(buffer.getFrame(2).GetScaleY().getFactor(), 4.0);
    EXPECT_TRUE(buffer.GetGlobalAttributes().contains("Bundle"));
    EXPECT_EQ(buffer.getFrame(1).getPlane(1).GetAttributes().attributeValue("Frame").value<int>(), 1);

    // A bundle of two frames: refused before the global attributes are touched.
    DataObjects::GlobalAndFrameAttributes shorter = bundle;
    // Two frame sets against three frames. Both the global set and the first frame set are changed
    // as well, so that a partial write before the refusal would be seen.
    shorter.frames.pop_back();
    shorter.global = Global("Shorter");
    shorter.frames[0] = Global("Replaced");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.setAllAttributes(shorter); }),
              "Mismatch between frame count and frame attributes count");
    EXPECT_TRUE(buffer.GetGlobalAttributes().contains("Bundle"));
    EXPECT_FALSE(buffer.GetGlobalAttributes().contains("Shorter"));
    EXPECT_TRUE(buffer.getFrame(0).GetAttributes().contains("Frame"));
    EXPECT_FALSE(buffer.getFrame(0).GetAttributes().contains("Replaced"));
}

// A view cannot exchange the memory it looks at, so assignment writes values into it and needs the
// same frame count and sizes. The vector is read directly to see what arrived.
TEST(ImageBuffer, ViewsTakeValuesButNoNewFrameCountOrSize)
{
    // Two frames of 2 x 2 pixels make eight values.
    std::vector<float> memory(8, 0.0f);
    Buffer<float> view(Views(memory, 2), AttributesContainer());
    EXPECT_FALSE(view.HasOwnerShip());

    const Buffer<float> three(Size(2, 2, 1), 3, 5.0f, true);
    // The frame count is checked by copy assignment, by move assignment and by Assign from another
    // pixel type.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = three; }), "Buffers have different number of frames");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = Buffer<float>(three); }),
              "Buffers have different number of frames");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view.Assign(Buffer<int>(Size(2, 2, 1), 3, 5, true)); }),
              "Buffers have different number of frames");

    // Frame 0 fits, frame 1 does not: every frame is checked before frame 0 takes values.
    using Source = std::function<Buffer<float>()>;
    const std::vector<std::pair<Source, QString>> misfits = {
        {[] {
             Buffer<float> source(Size(2, 2, 1), 1, 6.0f, true);
             source.AppendImageVolume(ImageVolume<float>(Size(2, 2, 1), 6.0f, true));
             // Exchanges the only plane of frame 1 for one of 3 x 2 pixels, which gets round the
             // size check done when a volume is appended.
             source.getFrame(1)[0] = std::make_shared<Image<float>>(3, 2, 6.0f, true);
             return source;
         },
         "Source and destination have different sizes."},
        {[] {
             Buffer<float> source(Size(2, 2, 1), 1, 6.0f, true);
             // Here frame 1 has the right width and height but two planes instead of one.
             source._appendImageVolumeDontCheckSize(ImageVolume<float>(Size(2, 2, 2), 6.0f, true));
             return source;
         },
         "Depth of image volumes has to be identical!"},
    };
    for (const auto& [make, message] : misfits) {
        Buffer<float> source = make();
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = std::move(source); }), message);
        // The refused move must leave both frames with the source, and the memory still all 0
        // although frame 0 would have fitted.
        EXPECT_EQ(source.getFrameCount(), 2u);
        EXPECT_EQ(memory, std::vector<float>(8, 0.0f));
    }
    Buffer<float> deeper(Size(2, 2, 1), 1, 6.0f, true);
    deeper._appendImageVolumeDontCheckSize(ImageVolume<float>(Size(2, 2, 2), 6.0f, true));
    // Copy assignment reports a wrong depth in other words than move assignment does, but must
    // also refuse before writing.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { view = deeper; }),
              "Assigment of non owning image volume with different size not possible");
    EXPECT_EQ(memory, std::vector<float>(8, 0.0f));

    Buffer<float> fits(Size(2, 2, 1), 2, 2.0f, true);
    fits.GetGlobalAttributes().setAttributeValue("Fits", 1);
    // The volume object has to be the same after the assignment, as only its values change.
    const auto frame = view.getFrameTSPtr(0);
    view = fits;
    EXPECT_EQ(memory, std::vector<float>(8, 2.0f));
    EXPECT_EQ(view.getFrameTSPtr(0), frame);
    EXPECT_TRUE(view.GetGlobalAttributes().contains("Fits"));
    view = std::move(fits);
    // Moving into a view comes down to copying values, so the source keeps its frames.
    EXPECT_EQ(fits.getFrameCount(), 2u);
    // Works in place on the viewed memory: 2 * 2 = 4.
    view *= 2.0;
    EXPECT_EQ(memory, std::vector<float>(8, 4.0f));
    view = 1.0f;
    EXPECT_EQ(memory, std::vector<float>(8, 1.0f));
    // The binary operators, in contrast, return a buffer with memory of its own and leave the view
    // at 1.
    const Buffer<float> doubled = view * 3.0;
    EXPECT_TRUE(doubled.HasOwnerShip());
    EXPECT_EQ(doubled.getFrame(1).GetVoxel(1, 1, 0), 3.0f);
    EXPECT_EQ(memory, std::vector<float>(8, 1.0f));
    EXPECT_EQ((view / 2.0).getFrame(0).GetVoxel(0, 0, 0), 0.5f);
    EXPECT_TRUE(view.CreateCopy() != nullptr);
    // Assign from another pixel type converts and writes through to the viewed memory as well.
    view.Assign(Buffer<unsigned short>(Size(2, 2, 1), 2, 7, true));
    EXPECT_EQ(memory, std::vector<float>(8, 7.0f));
}

// While its global set is a BufferAttributes, a buffer passes global attributes on to the
// recording. After an assignment it has a set in memory, and later writes no longer reach the
// recording.
TEST(ImageBuffer, GlobalSetViewingABufferIsLeftByAssignment)
{
    // Declared before the buffers that refer to it, so it is destroyed after them.
    const std::unique_ptr<BufferApi::I_Buffer> recording(BufferApi::CreateBuffer());
    std::vector<float> memory(4, 0.0f);
    std::vector<std::unique_ptr<ImageVolume<float>>> frames;
    frames.push_back(std::make_unique<ImageVolume<float>>(
        std::make_shared<Image<float>>(memory.data(), 2, 2, false, true)));
    Buffer<float> view(std::move(frames), std::make_unique<DataObjects::BufferAttributes>(*recording));

    view.SetGlobalAttributes(Global("Through"));
    EXPECT_TRUE(DataObjects::BufferAttributes(*recording).contains("Through"));

    Buffer<float> source(Size(2, 2, 1), 1, 4.0f, true);
    view = source;
    EXPECT_EQ(memory, std::vector<float>(4, 4.0f));
    // The view assigned above is now detached: "Later" is found in the view but not in the
    // recording.
    view.SetGlobalAttributes(Global("Later"));
    EXPECT_FALSE(DataObjects::BufferAttributes(*recording).contains("Later"));
    EXPECT_TRUE(view.GetGlobalAttributes().contains("Later"));

    // An owning buffer over the buffer's attributes hands the other's to the buffer before
    // it takes an in-memory set.
    std::vector<std::unique_ptr<ImageVolume<float>>> owned;
    owned.push_back(std::make_unique<ImageVolume<float>>(2, 2, 1, true));
    // Owns its volumes, while its global attributes live in the recording. Only the attributes are
    // foreign here, so the volumes can still be handed over.
    Buffer<float> owner(std::move(owned), std::make_unique<DataObjects::BufferAttributes>(*recording));
    Buffer<float> other(Size(2, 2, 1), 1, 1.0f, true);
    other.GetGlobalAttributes().setAttributeValue("Moved", 1);
    const auto frame = other.getFrameTSPtr(0);
    // The order matters: "Moved" has to be written to the recording first, and only then may the
    // set be exchanged, or the recording would miss it.
    owner = std::move(other);
    EXPECT_EQ(owner.getFrameTSPtr(0), frame);
    EXPECT_TRUE(DataObjects::BufferAttributes(*recording).contains("Moved"));
    owner.SetGlobalAttributes(Global("Afterwards"));
    EXPECT_FALSE(DataObjects::BufferAttributes(*recording).contains("Afterwards"));
}

TEST(ImageBuffer, AssignAndConversionsCarryContentInTheTargetType)
{
    Buffer<float> source(Size(2, 1, 2), 2, 0.0f, true);
    // These values probe the conversion to unsigned char: -3.7 is clamped to 0, 300 to 255, and
    // 12.4 loses its fraction and gives 12.
    source.getFrame(0).SetVoxel(0, 0, 0, -3.7f);
    source.getFrame(0).SetVoxel(1, 0, 0, 300.0f);
    source.getFrame(1).SetVoxel(1, 0, 1, 12.4f);
    // The invalid pixel lies in the second plane of the second frame, to check that masks are
    // carried over by plane.
    source.getFrame(1).SetMaskValid(0, 0, 1, false);
    source.GetGlobalAttributes().setAttributeValue("G", 1);
    source.getFrame(1).GetAttributes().setAttributeValue("F", 1);

    // An owning target takes on the size and frame count of the source but keeps its own pixel
    // type.
    Buffer<unsigned char> target(1, 1, 1, 1, true);
    target.Assign(source);
    EXPECT_EQ(target.GetDataType(), DataObjects::DT_BYTE);
    ASSERT_EQ(target.getFrameCount(), 2u);
    EXPECT_EQ(target.getFrame(0).GetVoxel(0, 0, 0), 0);
    EXPECT_EQ(target.getFrame(0).GetVoxel(1, 0, 0), 255);
    EXPECT_EQ(target.getFrame(1).GetVoxel(1, 0, 1), 12);
    EXPECT_FALSE(target.getFrame(1).IsMaskValid(0, 0, 1));
    EXPECT_TRUE(target.GetGlobalAttributes().contains("G"));
    EXPECT_TRUE(target.getFrame(1).GetAttributes().contains("F"));

    Buffer<double> converted(source);
    ASSERT_EQ(converted.getFrameCount(), 2u);
    // Compares with double(12.4f) because the float nearest to 12.4 is not the same number as the
    // double 12.4.
    EXPECT_EQ(converted.getFrame(1).GetVoxel(1, 0, 1), double(12.4f));
    EXPECT_NE(&converted.GetGlobalAttributes(), &source.GetGlobalAttributes());
    // The converted planes of a frame must again share one attribute set, which is separate from
    // that of the source.
    converted.getFrame(1).getPlane(1).GetAttributes().setAttributeValue("Written", 1);
    EXPECT_TRUE(converted.getFrame(1).getPlane(0).GetAttributes().contains("Written"));
    EXPECT_FALSE(source.getFrame(1).GetAttributes().contains("Written"));
    EXPECT_NE(converted.getFrame(0).getPlane(0).GetScaleXShared(), source.getFrame(0).getPlane(0).GetScaleXShared());

    // The first buffer supplies the content, the second only the pixel type. The value 40000 would
    // not survive a detour through a signed 16-bit type.
    const auto copy = CreateImageBufferCopyOfOtherType(Buffer<unsigned short>(Size(3, 2, 1), 2, 40000, true),
                                                       Buffer<int>(1, 1, 1, 1, true));
    EXPECT_EQ(copy->GetDataType(), DataObjects::DT_INT32);
    ASSERT_EQ(copy->getFrameCount(), 2u);
    EXPECT_EQ(dynamic_cast<const Buffer<int>&>(*copy).getFrame(1).GetVoxel(2, 1, 0), 40000);

    // Takes just the type from the given buffer; width, height, depth and frame count follow as
    // numbers, here 64 x 32 x 3 and two frames.
    const auto made = CreateImageBufferOfOtherType(Buffer<double>(1, 1, 1, 1, true), 64, 32, 3, 2, true);
    EXPECT_EQ(made->GetDataType(), DataObjects::DT_DOUBLE);
    ASSERT_EQ(made->getFrameCount(), 2u);
    EXPECT_EQ(made->getFrame(1).GetWidth(), 64u);
    EXPECT_EQ(made->getFrame(1).GetHeight(), 32u);
    EXPECT_EQ(made->getFrame(1).GetDepth(), 3u);
    // Looks at the last plane of the last frame, where each pixel has to be valid.
    const DataObjects::Mask& mask = made->getFrame(1).getPlane(2).GetMask();
    for (unsigned int y = 0; y < 32; ++y)
        for (unsigned int x = 0; x < 64; ++x)
            ASSERT_TRUE(mask.IsValid(x, y));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>(
                  [] { CreateImageBufferOfOtherType(Buffer<double>(1, 1, 1, 1, true), 4, 4, 1, 0, true); }),
              emptyList);
}

TEST(ImageBuffer, DispatchRefusesUnknownTypesAndClasses)
{
    // Code 2 belongs to none of the six pixel types, so dispatch has to refuse it, whether the
    // buffer is the source or the example for the type.
    const Mislabelled unknown(DataObjects::E_DataType(2));
    Buffer<int> target(Size(1, 1, 1), 1, 5, true);
    const QString unsupported = "Unsupported image type";
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { target.Assign(unknown); }), unsupported);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { CreateImageBufferCopyOfOtherType(unknown, target); }), unsupported);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { CreateImageBufferCopyOfOtherType(target, unknown); }), unsupported);
    EXPECT_EQ(RaisedBy<RTE::Exception>([&] { CreateImageBufferOfOtherType(unknown, 1, 1, 1, 1, true); }),
              unsupported);
    // This code is known, but the object is really a float buffer, so the error comes from the
    // cast and is a VerificationFailed.
    const Mislabelled wrongClass(DataObjects::DT_WORD);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target.Assign(wrongClass); }), "bad image buffer cast");
    // The refused assignments must have left the target's value alone.
    EXPECT_EQ(target.getFrame(0).GetVoxel(0, 0, 0), 5);
}

TEST(ImageBuffer, FrameSizesAndAppending)
{
    // A buffer without frames can be had from this factory, while the constructors refuse an empty
    // list.
    const auto empty = Buffer<float>::CreateEmptyImageBuffer();
    EXPECT_EQ(empty->getFrameCount(), 0u);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(empty->HasOwnerShip());
    EXPECT_TRUE(empty->GetGlobalAttributes().isEmpty());
    // Without frames there is no size to compare, so the question is refused rather than answered;
    // two empty buffers, however, do match each other.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { empty->AllVolumesHaveSameSize(); }), emptyList);
    EXPECT_TRUE(empty->HasMatchingFrameSizes(*Buffer<int>::CreateEmptyImageBuffer()));

    ImageVolume<float> first(10, 10, 1, true);
    const auto plane = first.getPlaneSPtrT(0);
    // An empty buffer accepts any first volume and takes its planes; that volume's size then binds
    // the ones appended after it.
    empty->AppendImageVolume(std::move(first));
    EXPECT_EQ(empty->getFrame(0).getPlaneSPtrT(0), plane);
    const ImageVolume<float> deeper(10, 10, 2, true);
    // Only the depth differs, 2 instead of 1. Both the copying and the moving form must refuse it
    // and leave the frame count at 1.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { empty->AppendImageVolume(deeper); }),
              "Volumes in the resulting buffer would have different sizes");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { empty->AppendImageVolume(ImageVolume<float>(10, 10, 2, true)); }),
              "Volumes in the resulting buffer would have different sizes");
    EXPECT_EQ(empty->getFrameCount(), 1u);
    EXPECT_TRUE(empty->AllVolumesHaveSameSize());
    const ImageVolume<float> same(10, 10, 1, true);
    empty->AppendImageVolume(same);
    // A volume passed as a constant is copied, so the planes are not the caller's.
    EXPECT_NE(empty->getFrame(1).getPlaneSPtrT(0), same.getPlaneSPtrT(0));
    // Skips the size check, after which AllVolumesHaveSameSize has to report the difference.
    empty->_appendImageVolumeDontCheckSize(deeper);
    EXPECT_EQ(empty->getFrameCount(), 3u);
    EXPECT_FALSE(empty->AllVolumesHaveSameSize());

    // Each size differs from 2 x 2 x 1 in exactly one dimension, so a comparison that forgets one
    // of them fails.
    const std::vector<Size> others = {Size(3, 2, 1), Size(2, 3, 1), Size(2, 2, 2)};
    for (const Size& other : others) {
        // The buffers compared have different pixel types, since matching concerns only the frame
        // count and sizes.
        Buffer<unsigned char> buffer(Size(2, 2, 1), 2, true);
        const Buffer<double> twin(Size(2, 2, 1), 2, true);
        EXPECT_TRUE(buffer.HasMatchingFrameSizes(twin));
        buffer._appendImageVolumeDontCheckSize(ImageVolume<unsigned char>(other, true));
        EXPECT_FALSE(buffer.AllVolumesHaveSameSize());
        EXPECT_FALSE(buffer.HasMatchingFrameSizes(twin));
        Buffer<double> longer(twin);
        longer._appendImageVolumeDontCheckSize(ImageVolume<double>(Size(2, 2, 1), true));
        // Three frames on both sides now, but the last ones differ in size.
        EXPECT_FALSE(buffer.HasMatchingFrameSizes(longer));
        // Gives the last frame the other size as well. The buffers then match frame by frame,
        // although neither has frames of one size.
        longer.getFrame(2).MoveFrom(ImageVolume<double>(other, true));
        EXPECT_TRUE(buffer.HasMatchingFrameSizes(longer));
    }
}

TEST(ImageBuffer, AddScalarFieldReachesEveryPlane)
{
    Buffer<int> buffer(Size(3, 2, 3), 2, 0, true);
    // Two planes already have a field of the name "q", one of them with int values. Adding must
    // replace both by a float field of zeros with the given scale.
    buffer.getFrame(1).getPlane(2).GetScalarFields().Add(QStringLiteral("q"), 5.0f);
    buffer.getFrame(0).getPlane(1).GetScalarFields().Add(QStringLiteral("q"), std::make_unique<DataObjects::ScalarField<int>>(3, 2, LinearScale()));
    const LinearScale scale(0.5, 1.0, QStringLiteral("K"), QStringLiteral("temperature"));
    buffer.AddScalarField(QStringLiteral("q"), scale);
    for (const auto& frame : buffer)
        for (const auto& plane : *frame) {
            const auto field = plane->GetScalarFields().Get<float>(QStringLiteral("q"));
            ASSERT_TRUE(field);
            EXPECT_EQ(field->GetScaleI(), scale);
            EXPECT_EQ(field->GetWidth(), 3u);
            for (float v : *field)
                EXPECT_EQ(v, 0.0f);
        }
    // An empty name is refused, and the check of the names afterwards shows that no plane received
    // a second field.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.AddScalarField(QString(), scale); }),
              "empty scalar field name is not allowed.");
    for (const auto& frame : buffer)
        for (const auto& plane : *frame)
            EXPECT_EQ(plane->GetScalarFields().GetNames(), QList<QString>{QStringLiteral("q")});
}

} // namespace

} // namespace image_buffer_test_file
