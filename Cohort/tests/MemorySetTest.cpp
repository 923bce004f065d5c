/*
 * Exercises the sets that keep their elements in memory. MemorySet copies whatever is stored into
 * it, grows to reach the index given, and stamps its own path, type and position on what it hands
 * out. The ImageBufferMemorySet and VectorBufferMemorySet further down hold the caller's shared
 * object instead and refuse to be written through the set interface. The helpers build small word
 * buffers and turn attributes, exceptions and pixels into plain values, so that a failed
 * comparison shows what was read.
 */
#include "Cohort/BufferMemorySets.h"
#include "Cohort/MemorySet.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/ParticleField.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorVolume.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace memory_set_test_file {

using SetApi::MemorySet;

namespace {

// Just the first pixel gets the value, which is what FirstPixel reads back. The frame pointer is
// borrowed from the buffer, so the shared pointer must outlive any use of it.
std::shared_ptr<BufferApi::I_Buffer> WordBuffer(unsigned short value)
{
    std::shared_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
    static_cast<unsigned short*>(frame->GetImagePlaneData(0))[0] = value;
    return buffer;
}

std::string Global(const DataObjects::GlobalAndFrameAttributes& attributes, const char* name)
{
    const auto found = attributes.getGlobalAttribute(QString::fromLatin1(name));
    // An absent attribute becomes a text of its own, so it can't be mistaken for one that is
    // present but empty.
    return found ? found->value.toStdString() : std::string("(none)");
}

// Catches RTE::Exception and nothing else; another exception type goes on to the test framework
// and fails the test there. A call that doesn't throw gives "(no exception)", which matches none
// of the expected messages.
template <class F>
std::string MessageOf(F&& call)
{
    try {
        call();
    } catch (const RTE::Exception& e) {
        return e.message().toStdString();
    }
    return "(no exception)";
}

// The plane is read as 16-bit words without a check of its data type. A frame that is missing or
// no image reads as 0, so expected values should be other than 0 to prove anything.
unsigned short FirstPixel(const BufferApi::I_Buffer& buffer)
{
    const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer.GetFrame(0));
    return frame ? static_cast<const unsigned short*>(frame->GetImagePlaneData(0))[0] : 0;
}

} // namespace

TEST(MemorySet, StoringPastTheEndLeavesEmptyElementsThatReadAsNothing)
{
    MemorySet set(QStringLiteral("SET_TYPE_ID_IMAGE"));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(MessageOf([&] { set.LoadBuffer(0); }), "Invalid set index");
    // The temporary buffer dies at the end of this statement, so the read of element 5 below works
    // only because the set took a copy. Storing at 5 in an empty set makes six elements, with 0 to
    // 4 left empty.
    set.StoreBuffer(WordBuffer(7).get(), 5);
    EXPECT_EQ(set.getSize(), 6u);
    // An empty element lies within the size, so it is no index error: LoadBuffer throws the copy's
    // complaint about a null source, load returns null, and the structure information reports no
    // frames.
    EXPECT_EQ(MessageOf([&] { set.LoadBuffer(2); }), "Source buffer must not be NULL.");
    EXPECT_EQ(set.load(2u), nullptr);
    EXPECT_EQ(set.GetBufferStructureInformation(2).frameCount, 0u);
    const std::unique_ptr<BufferApi::I_Buffer> read = set.LoadBuffer(5);
    EXPECT_EQ(FirstPixel(*read), 7);
    EXPECT_EQ(MessageOf([&] { set.removeItem(6); }), "Invalid set index");
    // Element 5 exists here; it is the second argument, 1, that is out of range, as the stored
    // buffer has a single frame. The message is the same as for a bad element index.
    EXPECT_EQ(MessageOf([&] { set.loadPlane(5u, 1u, 0u); }), "Invalid set index");
    EXPECT_EQ(set.getSize(), 6u);
}

TEST(MemorySet, AStoreWhoseCopyFailsLeavesTheSetAsItWas)
{
    MemorySet set({WordBuffer(1), WordBuffer(2)}, QStringLiteral("SET_TYPE_ID_IMAGE"));
    // The copy has to be made before the set grows: index 5 would otherwise leave six elements
    // behind after the throw instead of two.
    EXPECT_EQ(MessageOf([&] { set.StoreBuffer(nullptr, 5); }), "Source buffer must not be NULL.");
    EXPECT_EQ(set.getSize(), 2u);
    // A particle field refuses to be copied: the element keeps its buffer.
    const DataObjects::ParticleField field(1, 1, 0);
    // Index 1 would replace an element and index 4 would extend the set to five, so both ways of
    // storing are tried with a copy that throws.
    for (const unsigned int index : {1u, 4u})
        EXPECT_EQ(MessageOf([&] { set.store(field, index); }), "ParticleField does not support creating copies.");
    EXPECT_EQ(set.getSize(), 2u);
    EXPECT_EQ(FirstPixel(*set.LoadBuffer(1)), 2);
}

TEST(MemorySet, ReadsAreStampedWithTheSetsIdentity)
{
    MemorySet set({WordBuffer(1), WordBuffer(2)}, QStringLiteral("SET_TYPE_ID_IMAGE"));
    const DataObjects::GlobalAndFrameAttributes attributes = set.GetAttributes(0);
    // The set was given no path, so it supplies one itself, and isMemorySet can tell from that
    // string alone that the set is in memory.
    const std::string path = Global(attributes, "LoadSet");
    EXPECT_EQ(path, set.GetPath().toStdString());
    EXPECT_EQ(path.size(), 38u);
    EXPECT_TRUE(SetApi::isMemorySet(QString::fromStdString(path)));
    EXPECT_TRUE(SetApi::isMemorySet(set));
    EXPECT_FALSE(SetApi::isMemorySet(QStringLiteral("/data/run.set")));
    // The stamped index counts from one: element 0 reads "1" and element 1 reads "2".
    EXPECT_EQ(Global(attributes, "LoadSetIndex"), "1");
    EXPECT_EQ(Global(attributes, "LoadSetType"), "SET_TYPE_ID_IMAGE");
    EXPECT_EQ(Global(attributes, "_Header_MinimalVersion"), "0.0");
    EXPECT_EQ(Global(set.GetAttributes(1), "LoadSetIndex"), "2");

    const auto object = set.load(1u);
    const auto* images = dynamic_cast<const DataObjects::ImageBuffer<unsigned short>*>(object.get());
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->getFrame(0).getPlane(0).GetRawPointer()[0], 2);
    // The typed object from load carries the same stamp as the attributes read on their own.
    EXPECT_EQ(images->GetGlobalAttributes().attributeValue("LoadSetIndex").toString(), QStringLiteral("2"));

    set.SetName(QStringLiteral("/data/run.set"));
    // The title is the last part of the name, extension included, and renaming leaves the set type
    // alone.
    EXPECT_EQ(set.GetTitle(), QStringLiteral("run.set"));
    EXPECT_EQ(set.GetSetType(), SetApi::I_Set::SET_TYPE_IMAGE);
}

TEST(MemorySet, RemovalsAreLimitedToTheElementsThere)
{
    MemorySet set(QStringLiteral("SET_TYPE_ID_VECTOR"));
    for (unsigned short i = 0; i < 5; ++i)
        set.AppendBuffer(WordBuffer(i).get());
    // A range whose first index lies above its last removes nothing.
    set.removeItemRange(2, 1);
    EXPECT_EQ(set.getSize(), 5u);
    // With five elements both ends lie past the last one, yet the size drops from 5 to 4: such a
    // range still costs one element.
    set.removeItemRange(7, 9);
    EXPECT_EQ(set.getSize(), 4u);
    set.removeItem(0);
    // The index comes from the element's present position, not from the one it was stored at;
    // after the removal the former second element reads "1".
    EXPECT_EQ(Global(set.GetAttributes(0), "LoadSetIndex"), "1");
    EXPECT_EQ(set.GetSetType(), SetApi::I_Set::SET_TYPE_VECTOR);
    // An unknown type identifier is refused on construction, while the RGB one is accepted but has
    // no set type of its own and reports SET_TYPE_NONE.
    EXPECT_THROW(MemorySet(QStringLiteral("SET_TYPE_ID_TRASHCAN")), RTE::InvalidArgumentError);
    EXPECT_EQ(MemorySet(QStringLiteral("SET_TYPE_ID_RGB")).GetSetType(), SetApi::I_Set::SET_TYPE_NONE);
}

TEST(MemorySet, DataObjectsStoredAreConvertedOnReadAndCopied)
{
    MemorySet set(QStringLiteral("SET_TYPE_ID_IMAGE"));
    set.StoreBuffer(WordBuffer(3).get(), 0);
    // Replaces the raw buffer at 0 with a typed object. LoadBuffer must then convert it, which the
    // pixel value 9 in place of 3 shows.
    set.store(DataObjects::ImageBuffer<unsigned short>(2, 1, 1, 1, 9, true), 0u);
    auto first = set.LoadBuffer(0);
    const auto second = set.LoadBuffer(0);
    EXPECT_EQ(FirstPixel(*first), 9);
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(first->GetFrame(0));
    // Writes into one result to show that each LoadBuffer call hands out separate pixels: neither
    // the second result nor the set may change from 9 to 1.
    static_cast<unsigned short*>(frame->GetImagePlaneData(0))[0] = 1;
    EXPECT_EQ(FirstPixel(*second), 9);
    EXPECT_EQ(FirstPixel(*set.LoadBuffer(0)), 9);
    const auto plane = set.loadPlane(0u, 0u, 0u);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetWidth(), 2u);

    set.append(DataObjects::RGBImageBuffer(2, 2, 1, DataObjects::Rgb16(1, 2, 3), true));
    // A null from load doesn't prove that an element is empty: this RGB element has no typed form
    // there, but LoadBuffer still returns it.
    EXPECT_EQ(set.load(1u), nullptr);
    EXPECT_NE(set.LoadBuffer(1), nullptr);
    EXPECT_EQ(Global(set.GetAttributes(1), "LoadSetIndex"), "2");
}

TEST(BufferMemorySets, TwinsShareTheCallersObjectsAndRefuseWrites)
{
    SetApi::ImageBufferMemorySet images;
    EXPECT_TRUE(images.isEmpty());
    EXPECT_TRUE(SetApi::isMemorySet(images.GetPath()));
    EXPECT_EQ(images.GetTypeIdentifier(), QStringLiteral("SET_TYPE_ID_IMAGE"));
    auto buffer = std::make_shared<DataObjects::ImageBuffer<unsigned short>>(3, 2, 2, 2, 4, false);
    images.setBuffer(buffer, 3);
    EXPECT_EQ(images.getSize(), 4u);
    // An empty slot gives the index error here, unlike in MemorySet, where the same read complains
    // about a null source buffer.
    EXPECT_EQ(MessageOf([&] { images.LoadBuffer(1); }), "Invalid set index") << "a slot left empty";
    buffer->getFrame(1).getPlane(1).GetRawPointer()[0] = 11;
    const auto plane = images.loadPlane(3u, 1u, 1u);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetWidth(), 3u);
    EXPECT_EQ(MessageOf([&] { images.loadPlane(3u, 2u, 0u); }), "Invalid set index");
    const DataObjects::BufferStructureInformation info = images.GetBufferStructureInformation(3);
    EXPECT_TRUE(info.hasMask);
    EXPECT_TRUE(info.isImage);
    EXPECT_EQ(info.dataType, BufferApi::DT_WORD);
    EXPECT_EQ(info.frameCount, 2u);
    EXPECT_EQ(images.GetAttributes(3).frames.size(), 2u);
    // The refusal comes before any look at the argument, so even a null buffer gives "not
    // implemented" and not the null message.
    EXPECT_EQ(MessageOf([&] { images.AppendBuffer(nullptr); }), "not implemented");
    EXPECT_EQ(MessageOf([&] { images.removeItem(0); }), "not implemented");
    images.Close();
    EXPECT_EQ(MessageOf([&] { images.LoadBuffer(0); }), "Invalid set index");

    SetApi::VectorBufferMemorySet vectors;
    EXPECT_EQ(vectors.GetSetType(), SetApi::I_Set::SET_TYPE_VECTOR);
    auto field = std::make_shared<DataObjects::VectorBuffer>(
        DataObjects::VectorVolume(2, 2, 1, 8, 8, 8, true, 1));
    vectors.setBuffer(field, 0);
    // Single planes can't be read from a vector set, though whole buffers, typed objects and
    // structure information can.
    EXPECT_THROW(vectors.loadPlane(0u, 0u, 0u), RTE::NotImplemented);
    EXPECT_EQ(MessageOf([&] { vectors.StoreBuffer(nullptr, 0); }), "not implemented");
    EXPECT_TRUE(vectors.GetBufferStructureInformation(0).isVector3C);
    EXPECT_EQ(vectors.GetBufferStructureInformation(0).dataType, BufferApi::DT_FLOAT);
    EXPECT_NE(vectors.LoadBuffer(0), nullptr);
    EXPECT_NE(dynamic_cast<DataObjects::VectorBuffer*>(vectors.load(0u).get()), nullptr);
}

} // namespace memory_set_test_file
