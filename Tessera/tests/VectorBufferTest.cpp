/*
 * Exercises a buffer of vector volumes, one volume per frame. It covers construction and the
 * agreement rules between frames, copying and moving with the destruction callback, attributes,
 * scalar fields, arithmetic and the validity check. Many tests pair a refused operation with a
 * check that nothing was written, because the buffer must validate its whole input before it
 * changes the first frame. RaisedBy yields the text of the expected exception, so the messages are
 * compared literally.
 */
#include "PixelTestSupport.h"

#include "Tessera/AllValuesValid.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ScalarFieldVariant.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include "Trellis/LinearScale.h"

#include <QMetaType>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vector_buffer_test_file {

using DataObjects::VectorBuffer;
using DataObjects::VectorField;
using DataObjects::VectorVolume;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

// Builds the reference frame: 2 by 1 vectors, one plane deep, grid 8, 8, 4 and one choice. Tests
// vary one argument to get a frame that disagrees with it.
std::shared_ptr<VectorVolume> Volume(unsigned int width = 2, unsigned int depth = 1, bool hasVz = false)
{
    return std::make_shared<VectorVolume>(width, 1, depth, 8, 8, 4, hasVz, 1);
}

TEST(VectorBuffer, SizeConstructor)
{
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorBuffer(2, 1, 1, 0, 8, 8, 1, false, 1); }),
              "Size of VectorBuffer must be > 0");
    // The arguments are width 2, height 1, depth 2, then 3 frames, grid 8, 8, 4, a z component and
    // 4 choices.
    const VectorBuffer buffer(2, 1, 2, 3, 8, 8, 4, true, 4);
    EXPECT_EQ(buffer.getFrameCount(), 3u);
    EXPECT_EQ(buffer.getFrame(2).GetGridZ(), 4u);
    EXPECT_EQ(buffer.GetVectorField(2, 1).GetChoicesCount(), 4u);
    EXPECT_TRUE(buffer.GetGlobalAttributes().isEmpty());
    EXPECT_EQ(buffer.getTypeIdentifier(), QStringLiteral("VectorBuffer"));
    EXPECT_TRUE(buffer.HasOwnerShip());
}

TEST(VectorBuffer, CheckFramesRefusesDisagreeingFrames)
{
    using Make = std::function<std::shared_ptr<VectorVolume>()>;
    // Each factory makes a frame that differs from Volume() in one property, paired with the
    // message for that property. The frames are built when the case runs, so no case shares data
    // with another.
    const std::vector<std::pair<Make, QString>> cases = {
        {[] { return Volume(3); }, "volumes have different sizes."},
        {[] { return Volume(2, 2); }, "volumes have different sizes."},
        {[] { auto v = Volume(); v->SetGrid(4, 8, 1); return v; }, "planes have different grids in x."},
        {[] { auto v = Volume(); v->SetGrid(8, 4, 1); return v; }, "planes have different grids in y."},
        {[] { return std::make_shared<VectorVolume>(2, 1, 1, 8, 8, 4, false, 4); },
         "planes have different choices counts."},
        {[] { return Volume(2, 1, true); }, "planes must have same HasVz-state."},
        {[] { auto v = Volume(); v->getPlane(0).GetScalarFields().Add(QStringLiteral("q")); return v; },
         "scalar field names are different."},
    };
    // The init capture gives the lambda an ordinary reference, since a structured binding could
    // not be captured directly before C++20.
    for (const auto& [make, message] : cases)
        EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&make = make] { VectorBuffer({Volume(), make()}); }), message);
    // Grid z differs only between deep frames.
    auto deep = std::make_shared<VectorVolume>(2, 1, 2, 8, 8, 4, false, 1);
    // Both frames are two planes deep and differ in grid z alone, 4 against 6.
    auto other = std::make_shared<VectorVolume>(2, 1, 2, 8, 8, 6, false, 1);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { VectorBuffer({deep, other}); }),
              "planes have different grids in z.");
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorBuffer(VectorBuffer::Frames{}); }),
              "Size of VectorBuffer must be > 0");

    // This factory accepts frames 2 and 3 vectors wide, which the constructor would refuse. A null
    // attribute pointer means an empty global set.
    const VectorBuffer mixed = VectorBuffer::CreateWithDifferentVolumeSizes({Volume(), Volume(3)}, nullptr);
    EXPECT_FALSE(mixed.AllFramesHaveSameSize());
    EXPECT_TRUE(mixed.GetGlobalAttributes().isEmpty());
    // Dropping the size comparison does not drop the rule that a buffer needs at least one frame.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] { VectorBuffer::CreateWithDifferentVolumeSizes({}, nullptr); }),
              "Size of VectorBuffer must be > 0");
}

TEST(VectorBuffer, ConstructionFromVolumesRegistersTheMetaType)
{
    const char* name = "std::shared_ptr<const DataObjects::VectorBuffer>";
    const VectorBuffer fromFields(std::vector<std::shared_ptr<VectorField>>{std::make_shared<VectorField>(2, 1, 8, 8, false, 1)});
    EXPECT_EQ(fromFields.getFrameCount(), 1u);
    const VectorBuffer fromVolume(Volume());
    // A lookup by name finds registered types only, so it has to come after the buffers have been
    // constructed. The string must match the registered spelling exactly.
    EXPECT_TRUE(QMetaType::fromName(name).isValid());
    // A null element is refused at construction instead of failing later on access.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([] {
                  VectorBuffer(std::vector<std::shared_ptr<VectorField>>{nullptr});
              }),
              "Vector field is NULL");
}

TEST(VectorBuffer, CopyIsDeepAndCarriesNoCallback)
{
    // The test keeps its own pointer to the field, so it can still write to it after the buffer
    // has been built and copied.
    auto field = std::make_shared<VectorField>(2, 1, 8, 8, false, 1);
    DataObjects::AttributesContainer global;
    global.setAttributeValue("Run", 3);
    VectorBuffer buffer({std::make_shared<VectorVolume>(field)}, global);
    int calls = 0;
    buffer.SetDestructionCallback([&calls](VectorBuffer&) { ++calls; });
    {
        const VectorBuffer copy(buffer);
        // The write comes after the copy was made; the copy must go on reading zero.
        field->SetVector(0, 0, Vec(1.0f, 1.0f, 0.0f));
        EXPECT_EQ(copy.GetVectorField(0, 0).GetVector(0, 0), Vec(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(copy.GetGlobalAttributes().contains("Run"));
        const std::unique_ptr<DataObjects::Variant> variant = copy.createCopy();
        EXPECT_EQ(variant->getTypeIdentifier(), QStringLiteral("VectorBuffer"));
    }
    // The copy and the variant made from it have been destroyed by now. Neither may run the
    // callback, which stays with the original buffer.
    EXPECT_EQ(calls, 0);
    {
        // Moving takes the callback along. The moved-from buffer is still alive at the check
        // below, so the single call comes from the destruction of moved.
        const VectorBuffer moved(std::move(buffer));
    }
    EXPECT_EQ(calls, 1);
}

TEST(VectorBuffer, AttributesOfAllFrames)
{
    VectorBuffer buffer(2, 1, 1, 2, 8, 8, 1, false, 1);
    buffer.GetGlobalAttributes().setAttributeValue("Global", 1);
    buffer.getFrame(1).GetAttributes().setAttributeValue("Second", 2);
    buffer.getFrame(1).SetScaleX(LinearScale(3.0, 0.0, QStringLiteral("mm"), QString()));
    const DataObjects::GlobalAndFrameAttributes all = buffer.getAllAttributes();
    ASSERT_EQ(all.frames.size(), 2u);
    // The collected scales hold one element per frame, in frame order, so the factor 3 set on
    // frame 1 appears at index 1.
    EXPECT_EQ(all.scalesX.size(), 2u);
    EXPECT_EQ(all.scalesI.size(), 2u);
    EXPECT_EQ(all.scalesX[1].getFactor(), 3.0);
    EXPECT_TRUE(all.frames[1].contains("Second"));
    EXPECT_TRUE(all.global.contains("Global"));
    // getAttributes leaves the scale lists empty, in contrast to getAllAttributes above.
    EXPECT_TRUE(buffer.getAttributes().scalesX.empty());

    // The replacement describes one frame although the buffer has two. The global set is replaced
    // as a whole, so "Global" disappears; frame 0 receives "First", and frame 1, with no
    // counterpart, keeps "Second".
    DataObjects::GlobalAndFrameAttributes replacement;
    replacement.global.setAttributeValue("New", 1);
    replacement.frames.emplace_back();
    replacement.frames.back().setAttributeValue("First", 1);
    buffer.setAllAttributes(replacement);
    EXPECT_FALSE(buffer.GetGlobalAttributes().contains("Global"));
    EXPECT_TRUE(buffer.GetGlobalAttributes().contains("New"));
    EXPECT_TRUE(buffer.getFrame(0).GetAttributes().contains("First"));
    EXPECT_TRUE(buffer.getFrame(1).GetAttributes().contains("Second"));
}

TEST(VectorBuffer, ScalarFieldsAndFields)
{
    VectorBuffer buffer(2, 1, 2, 2, 8, 8, 1, false, 1);
    // One call on the buffer has to add the field, with its type and scale, to all four planes:
    // two frames of two planes each.
    buffer.AddScalarField(QStringLiteral("peak"), BufferApi::DT_WORD, LinearScale(2.0, 0.0, QStringLiteral("n"), QString()));
    for (unsigned int f = 0; f < 2; ++f)
        for (unsigned int z = 0; z < 2; ++z) {
            const auto field = buffer.GetVectorField(f, z).GetScalarFields().Get(QStringLiteral("peak"));
            EXPECT_EQ(field->GetDataType(), DataObjects::DT_WORD);
            EXPECT_EQ(field->GetScaleI().getFactor(), 2.0);
        }

    // Grid x is 4 against the buffer's 8. The field is refused, and the target plane must still
    // read zero afterwards.
    VectorField field(2, 1, 4, 8, false, 1);
    field.SetVector(1, 0, Vec(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer.SetVectorField(1, 1, field); }), "Grid sizes differ.");
    EXPECT_EQ(buffer.GetVectorField(1, 1).GetVector(1, 0), Vec(0.0f, 0.0f, 0.0f));
    field.SetGrid(8, 8);
    field.SetScaleI(LinearScale(5.0));
    buffer.SetVectorField(1, 1, field);
    EXPECT_EQ(buffer.GetVectorField(1, 1).GetVector(1, 0), Vec(2.0f, 2.0f, 0.0f));
    // The field went into plane 1, yet plane 0 of the same frame reports the new intensity scale
    // as well, so setting one plane affects the scale of its whole volume.
    EXPECT_EQ(buffer.getFrame(1).getPlane(0).GetScaleI().getFactor(), 5.0);
}

TEST(VectorBuffer, Arithmetic)
{
    VectorBuffer a(2, 1, 1, 2, 8, 8, 1, false, 1);
    a.GetVectorField(1, 0).SetVector(0, 0, Vec(1.0f, 2.0f, 0.0f));
    const VectorBuffer three(2, 1, 1, 3, 8, 8, 1, false, 1);
    // The frame counts are 2 and 3. The double blank in the expected text is part of the message.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { a += three; }),
              "Arithmetic operations on VectorBuffer  don't allow different sizes.");
    // The subtraction throws before the assignment runs, so a keeps its values for the sums
    // further down.
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { a = a - three; }),
              "Arithmetic operations on VectorBuffer  don't allow different sizes.");
    // Frame 1 of the other is deeper: frame 0 must stay unchanged too.
    VectorBuffer deeper = VectorBuffer::CreateWithDifferentVolumeSizes({Volume(), Volume(2, 2)}, nullptr);
    // Frame 0 matches in size and would be added first. Its non-zero vector would turn the
    // target's zero into 5 if the depth of frame 1 were checked too late.
    deeper.GetVectorField(0, 0).SetVector(0, 0, Vec(5.0f, 5.0f, 0.0f));
    VectorBuffer target = VectorBuffer::CreateWithDifferentVolumeSizes({Volume(), Volume()}, nullptr);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { target += deeper; }),
              "Arithmetic operations on vector volumes don't allow different grid depths.");
    EXPECT_EQ(target.GetVectorField(0, 0).GetVector(0, 0), Vec(0.0f, 0.0f, 0.0f));

    // The binary operators work on copies: a holds (1, 2, 0) throughout, the sum is (2, 4, 0), and
    // halving it or subtracting a gives (1, 2, 0) again.
    const VectorBuffer sum = a + a;
    EXPECT_EQ(sum.GetVectorField(1, 0).GetVector(0, 0), Vec(2.0f, 4.0f, 0.0f));
    EXPECT_EQ((sum * 0.5f).GetVectorField(1, 0).GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));
    EXPECT_EQ((sum / 2.0f).GetVectorField(1, 0).GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));
    EXPECT_EQ((sum - a).GetVectorField(1, 0).GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));
}

TEST(VectorBuffer, AssignmentIntoAnOwningBuffer)
{
    VectorBuffer target(2, 1, 1, 1, 8, 8, 1, false, 1);
    target.GetGlobalAttributes().setAttributeValue("Old", 1);
    VectorBuffer source(3, 1, 1, 2, 8, 8, 1, false, 1);
    source.GetGlobalAttributes().setAttributeValue("New", 1);
    // Assignment may change both frame count and width. The old global attributes are replaced
    // rather than merged.
    target = source;
    EXPECT_EQ(target.getFrameCount(), 2u);
    EXPECT_FALSE(target.GetGlobalAttributes().contains("Old"));
    EXPECT_TRUE(target.GetGlobalAttributes().contains("New"));
    // Different pointers show that the frames were copied and are not shared between the buffers.
    EXPECT_NE(target.getFrameSPtr(0), source.getFrameSPtr(0));

    VectorBuffer moved(2, 1, 1, 1, 8, 8, 1, false, 1);
    // Taken before the move, because source no longer holds this frame afterwards. Finding the
    // same pointer in moved shows that move assignment hands frames over without copying.
    const auto frame = source.getFrameSPtr(1);
    moved = std::move(source);
    EXPECT_EQ(moved.getFrameSPtr(1), frame);
    // The moved-from buffer is not empty: it has one frame, the count that moved had before the
    // assignment.
    EXPECT_EQ(source.getFrameCount(), 1u);
}

TEST(VectorBuffer, ArithmeticWithImageBuffers)
{
    VectorBuffer buffer(2, 1, 1, 3, 8, 8, 1, false, 1);
    for (unsigned int f = 0; f < 3; ++f)
        buffer.GetVectorField(f, 0).SetVector(0, 0, Vec(1.0f, 2.0f, 0.0f));
    // Two image frames of constant value 3 meet three vector frames. Frames 0 and 1 become (3, 6,
    // 0), while frame 2 has no image and stays (1, 2, 0).
    const DataObjects::ImageBuffer<float> images(Math::Size3T<unsigned int>(2, 1, 1), 2, 3.0f, true);
    buffer *= images;
    EXPECT_EQ(buffer.GetVectorField(1, 0).GetVector(0, 0), Vec(3.0f, 6.0f, 0.0f));
    EXPECT_EQ(buffer.GetVectorField(2, 0).GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));
    EXPECT_EQ((buffer / images).GetVectorField(0, 0).GetVector(0, 0), Vec(1.0f, 2.0f, 0.0f));

    // Image frame 1 is wider: frame 0 must not be written either.
    const DataObjects::ImageBuffer<float> mixed(
        std::vector<DataObjects::ImageVolume<float>>{
            DataObjects::ImageVolume<float>(Math::Size3T<unsigned int>(2, 1, 1), 2.0f, true),
            DataObjects::ImageVolume<float>(Math::Size3T<unsigned int>(3, 1, 1), 2.0f, true)},
        DataObjects::AttributesContainer());
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { buffer *= mixed; }),
              "The size of the image and this vector field aren't equal.");
    // Image frame 0 fits and holds 2, so multiplying frame by frame without checking first would
    // have left (6, 12, 0) here.
    EXPECT_EQ(buffer.GetVectorField(0, 0).GetVector(0, 0), Vec(3.0f, 6.0f, 0.0f));
}

TEST(VectorBuffer, AllValuesValidWalksEveryMask)
{
    VectorBuffer buffer(2, 1, 3, 2, 8, 8, 1, false, 1);
    EXPECT_TRUE(DataObjects::AllValuesValid(buffer));
    // A single invalid mask in the last plane of the last frame must be found, which fails if the
    // walk ends early at any level.
    buffer.GetVectorField(1, 2).SetMaskValid(1, 0, false);
    EXPECT_FALSE(DataObjects::AllValuesValid(buffer));
    EXPECT_FALSE(DataObjects::AllValuesValid(buffer.getFrame(1)));
    EXPECT_TRUE(DataObjects::AllValuesValid(buffer.getFrame(0)));
    EXPECT_FALSE(DataObjects::AllValuesValid(buffer.GetVectorField(1, 2)));
    // A field without vectors has nothing invalid in it and counts as valid.
    EXPECT_TRUE(DataObjects::AllValuesValid(VectorField(0, 0, 8, 8, false, 1)));
}

} // namespace

} // namespace vector_buffer_test_file
