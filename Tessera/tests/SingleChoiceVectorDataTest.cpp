#include "FrameConversionTestSupport.h"
#include "PixelTestSupport.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/Mask.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/SingleChoiceVectorData.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace single_choice_vector_data_test_file {

using DataObjects::createSingleChoiceDataFromMultiChoice;
using DataObjects::createSingleChoiceFromMultiChoice;
using DataObjects::VectorBuffer;
using DataObjects::VectorField;
using DataObjects::VectorFieldData;
using DataObjects::VectorVolume;
using Mv::LinearScale;
using Vec = Math::Vector3T<float>;

namespace {

const Vec zero(0.0f, 0.0f, 0.0f);

DataObjects::tChoice Choice(unsigned int c)
{
    return static_cast<DataObjects::tChoice>(c);
}

// A distinct vector for each choice at each position.
Vec Candidate(unsigned int x, unsigned int y, unsigned int choice)
{
    return Vec(float(x + 1), float(10 * (y + 1)), float(100 * (choice + 1)));
}

// Every choice filled; active choice 2 at (2, 3), processing flag 1 at (1, 1), (0, 0)
// disabled, (3, 4) masked out; scales, an attribute and a scalar field set.
void FillFourChoices(VectorField& field)
{
    for (unsigned int y = 0; y < field.GetHeight(); ++y)
        for (unsigned int x = 0; x < field.GetWidth(); ++x)
            for (unsigned int c = 0; c < 4; ++c)
                field.SetVectorAtChoice(x, y, Choice(c), Candidate(x, y, c));
    for (unsigned int y = 0; y < field.GetHeight(); ++y)
        for (unsigned int x = 0; x < field.GetWidth(); ++x)
            field.SetActiveChoice(x, y, Choice((x + y) % 4));
    field.SetActiveChoice(2, 3, DataObjects::CHOICE_2);
    field.SetProcessingFlag(1, 1, DataObjects::PROCESSING_FLAG_1);
    field.SetEnabled(0, 0, false);
    field.SetMaskValid(3, 4, false);
    field.SetScaleX(LinearScale(0.5, 1.0, "mm", "x"));
    field.SetScaleY(LinearScale(0.25, 2.0, "mm", "y"));
    field.SetScaleZ(LinearScale(2.0, 3.0, "mm", "z"));
    field.SetScaleI(LinearScale(4.0, 0.0, "m/s", "velocity"));
    field.GetAttributes().setAttributeValue("Camera", 7);
    field.GetScalarFields().Add(QStringLiteral("peak"), 1.5f);
}

VectorField FourChoiceField()
{
    VectorField field(4, 5, 16, 8, true, 4);
    FillFourChoices(field);
    return field;
}

// What the reduction must leave at (x, y) of a field filled by FillFourChoices.
Vec Expected(const VectorField& source, unsigned int x, unsigned int y)
{
    if (x == 0 && y == 0)
        return zero;
    if (x == 1 && y == 1)
        return Candidate(x, y, 3);
    return Candidate(x, y, source.GetActiveChoice(x, y));
}

TEST(SingleChoiceVectorData, FieldKeepsTheSelectedVectorOfEachPosition)
{
    const VectorField source = FourChoiceField();
    const VectorField result = createSingleChoiceFromMultiChoice(source);
    EXPECT_EQ(result.GetChoicesCount(), 1u);
    EXPECT_TRUE(result.HasVz());
    EXPECT_EQ(result.GetGridX(), 16u);
    EXPECT_EQ(result.GetGridY(), 8u);
    EXPECT_EQ(result.GetVector(2, 3), Candidate(2, 3, 2));
    for (unsigned int y = 0; y < 5; ++y)
        for (unsigned int x = 0; x < 4; ++x) {
            EXPECT_EQ(result.GetVector(x, y), Expected(source, x, y)) << x << ' ' << y;
            EXPECT_EQ(result.IsEnabled(x, y), x != 0 || y != 0) << x << ' ' << y;
            EXPECT_EQ(result.GetActiveChoiceRawPointer()[y * 4 + x], 0) << x << ' ' << y;
            EXPECT_EQ(result.IsMaskValid(x, y), x != 3 || y != 4) << x << ' ' << y;
        }
    EXPECT_EQ(result.GetProcessingFlag(1, 1), DataObjects::NO_PROCESSING_FLAG);
    EXPECT_EQ(result.GetScaleX(), source.GetScaleX());
    EXPECT_EQ(result.GetScaleY(), source.GetScaleY());
    EXPECT_EQ(result.GetScaleZ(), source.GetScaleZ());
    EXPECT_EQ(result.GetScaleI(), source.GetScaleI());
    EXPECT_EQ(result.GetAttributes().attributeValue("Camera").value<int>(), 7);
    ASSERT_TRUE(result.GetScalarFields().Contains(QStringLiteral("peak")));
    EXPECT_EQ(result.GetScalarFields().Get<float>(QStringLiteral("peak"))->GetPixel(3, 4), 1.5f);

    // The source is untouched, and the result shares nothing with it.
    EXPECT_EQ(source.GetChoicesCount(), 4u);
    EXPECT_EQ(source.GetProcessingFlag(1, 1), DataObjects::PROCESSING_FLAG_1);
    EXPECT_NE(&result.GetAttributes(), &source.GetAttributes());
    EXPECT_NE(&result.GetScaleX(), &source.GetScaleX());
    EXPECT_NE(result.GetScalarFields().Get(QStringLiteral("peak")), source.GetScalarFields().Get(QStringLiteral("peak")));
}

TEST(SingleChoiceVectorData, DataHoldsOnlyTheSelectedVectors)
{
    const VectorField source = FourChoiceField();
    const VectorFieldData data = createSingleChoiceDataFromMultiChoice(source);
    EXPECT_TRUE(data.HasOwnerShip());
    EXPECT_TRUE(data.HasVz());
    EXPECT_EQ(data.GetGridX(), 16u);
    EXPECT_EQ(data.GetGridY(), 8u);
    ASSERT_EQ(data.GetSize(), source.GetSize());
    for (unsigned int y = 0; y < 5; ++y)
        for (unsigned int x = 0; x < 4; ++x)
            EXPECT_EQ(data.GetVector(x, y), Expected(source, x, y)) << x << ' ' << y;
}

TEST(SingleChoiceVectorData, OneChoiceFieldIsCopiedUnchanged)
{
    VectorField source(3, 2, 8, 8, false, 1);
    source.SetVector(1, 0, Vec(1.0f, 2.0f, 0.0f));
    source.SetVector(2, 1, Vec(3.0f, 4.0f, 0.0f));
    source.SetEnabled(0, 1, false);
    // A one-choice field keeps a processing flag, which a reduction would drop.
    source.SetProcessingFlag(2, 1, DataObjects::PROCESSING_FLAG_2);
    source.SetMaskValid(1, 1, false);
    source.SetScaleI(LinearScale(2.0, 0.0, "m/s", "v"));
    source.GetAttributes().setAttributeValue("Kept", 1);
    source.GetScalarFields().Add(QStringLiteral("q"), 2.0f);

    const VectorField result = createSingleChoiceFromMultiChoice(source);
    EXPECT_TRUE(result.HasOwnerShip());
    EXPECT_EQ(result.GetVector(1, 0), Vec(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(result.GetVector(2, 1), Vec(3.0f, 4.0f, 0.0f));
    EXPECT_FALSE(result.IsEnabled(0, 1));
    EXPECT_EQ(result.GetProcessingFlag(2, 1), DataObjects::PROCESSING_FLAG_2);
    EXPECT_FALSE(result.IsMaskValid(1, 1));
    EXPECT_EQ(result.GetScaleI(), source.GetScaleI());
    EXPECT_TRUE(result.GetAttributes().contains("Kept"));
    EXPECT_EQ(result.GetScalarFields().GetNames(), source.GetScalarFields().GetNames());

    const VectorFieldData data = createSingleChoiceDataFromMultiChoice(source);
    EXPECT_EQ(data.GetVector(2, 1), Vec(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(data.GetGridX(), 8u);
}

// A four-choice volume of depth 3 whose plane z holds z + 1 as the x of every vector of
// choice 1, which is active everywhere.
VectorVolume FourChoiceVolume()
{
    VectorVolume volume(3, 2, 3, 8, 8, 2, false, 4);
    for (unsigned int z = 0; z < 3; ++z) {
        VectorField& plane = volume.getPlane(z);
        for (unsigned int y = 0; y < 2; ++y)
            for (unsigned int x = 0; x < 3; ++x) {
                plane.SetVectorAtChoice(x, y, DataObjects::CHOICE_0, Vec(-1.0f, 0.0f, 0.0f));
                plane.SetVectorAtChoice(x, y, DataObjects::CHOICE_1, Vec(float(z + 1), float(x), float(y)));
            }
        plane.GetScalarFields().Add(QStringLiteral("q"), float(z));
    }
    volume.SetEnabled(2, 1, 1, false);
    volume.SetMaskValid(0, 1, 2, false);
    volume.SetScaleX(LinearScale(0.5, 0.0, "mm", "x"));
    volume.SetScaleZ(LinearScale(0.25, 1.0, "mm", "z"));
    volume.SetScaleI(LinearScale(3.0, 0.0, "m/s", "v"));
    volume.GetAttributes().setAttributeValue("Run", 4);
    return volume;
}

TEST(SingleChoiceVectorData, VolumePlanesShareAttributesAndScales)
{
    const VectorVolume source = FourChoiceVolume();
    const VectorVolume result = createSingleChoiceFromMultiChoice(source);
    EXPECT_EQ(result.GetDepth(), 3u);
    EXPECT_EQ(result.GetGridZ(), 2u);
    EXPECT_EQ(result.GetChoicesCount(), 1u);
    EXPECT_TRUE(result.HasOwnerShip());
    for (unsigned int z = 0; z < 3; ++z) {
        const VectorField& plane = result.getPlane(z);
        EXPECT_EQ(&plane.GetAttributes(), &result.getPlane(0).GetAttributes()) << z;
        EXPECT_EQ(plane.GetScaleXShared(), result.getPlane(0).GetScaleXShared()) << z;
        EXPECT_EQ(plane.GetScaleZShared(), result.getPlane(0).GetScaleZShared()) << z;
        EXPECT_EQ(plane.GetScaleIShared(), result.getPlane(0).GetScaleIShared()) << z;
        EXPECT_EQ(plane.GetVector(1, 0), Vec(float(z + 1), 1.0f, 0.0f)) << z;
        EXPECT_EQ(plane.GetScalarFields().Get<float>(QStringLiteral("q"))->GetPixel(0, 0), float(z)) << z;
    }
    EXPECT_FALSE(result.IsEnabled(2, 1, 1));
    EXPECT_EQ(result.GetVector(2, 1, 1), zero);
    EXPECT_TRUE(result.IsEnabled(2, 1, 0));
    EXPECT_FALSE(result.IsMaskValid(0, 1, 2));
    EXPECT_TRUE(result.IsMaskValid(0, 1, 1));
    EXPECT_EQ(result.GetScaleX(), source.GetScaleX());
    EXPECT_EQ(result.GetScaleZ(), source.GetScaleZ());
    EXPECT_EQ(result.GetScaleI(), source.GetScaleI());
    EXPECT_EQ(result.GetAttributes().attributeValue("Run").value<int>(), 4);
    EXPECT_NE(&result.GetAttributes(), &source.GetAttributes());
}

TEST(SingleChoiceVectorData, RvalueVolumeIsMovedOnlyWithOneChoice)
{
    VectorVolume single(2, 2, 2, 8, 8, 4, false, 1);
    single.SetVector(1, 1, 1, Vec(5.0f, 6.0f, 0.0f));
    const VectorField* plane = &single.getPlane(1);
    const VectorVolume moved = createSingleChoiceFromMultiChoice(std::move(single));
    EXPECT_EQ(&moved.getPlane(1), plane);
    EXPECT_EQ(moved.GetVector(1, 1, 1), Vec(5.0f, 6.0f, 0.0f));

    VectorVolume multi = FourChoiceVolume();
    const VectorVolume reduced = createSingleChoiceFromMultiChoice(std::move(multi));
    EXPECT_EQ(reduced.GetChoicesCount(), 1u);
    EXPECT_EQ(reduced.GetVector(1, 0, 2), Vec(3.0f, 1.0f, 0.0f));
    ASSERT_EQ(multi.GetDepth(), 3u);
    EXPECT_EQ(multi.GetChoicesCount(), 4u);
    EXPECT_EQ(multi.GetVectorAtChoice(1, 0, 2, DataObjects::CHOICE_0), Vec(-1.0f, 0.0f, 0.0f));
}

VectorBuffer FourChoiceBuffer()
{
    VectorBuffer buffer({std::make_shared<VectorVolume>(FourChoiceVolume()),
                         std::make_shared<VectorVolume>(FourChoiceVolume())});
    buffer.getFrame(1).SetVector(0, 0, 0, Vec(9.0f, 9.0f, 0.0f));
    buffer.GetGlobalAttributes().setAttributeValue("Global", 2);
    return buffer;
}

TEST(SingleChoiceVectorData, BufferReducesEveryFrame)
{
    const VectorBuffer source = FourChoiceBuffer();
    const VectorBuffer result = createSingleChoiceFromMultiChoice(source);
    ASSERT_EQ(result.getFrameCount(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_EQ(result.getFrame(i).GetChoicesCount(), 1u);
        EXPECT_EQ(result.getFrame(i).GetGridZ(), 2u);
        EXPECT_EQ(result.getFrame(i).GetVector(1, 0, 2), Vec(3.0f, 1.0f, 0.0f));
    }
    EXPECT_EQ(result.getFrame(1).GetVector(0, 0, 0), Vec(9.0f, 9.0f, 0.0f));
    EXPECT_EQ(result.getFrame(0).GetVector(0, 0, 0), Vec(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(result.GetGlobalAttributes().attributeValue("Global").value<int>(), 2);
    EXPECT_NE(&result.GetGlobalAttributes(), &source.GetGlobalAttributes());
    EXPECT_EQ(source.getFrame(0).GetChoicesCount(), 4u);

    // A four-choice rvalue is reduced and left as it was.
    VectorBuffer rvalue = FourChoiceBuffer();
    const VectorBuffer fromRvalue = createSingleChoiceFromMultiChoice(std::move(rvalue));
    EXPECT_EQ(fromRvalue.getFrame(1).GetChoicesCount(), 1u);
    ASSERT_EQ(rvalue.getFrameCount(), 2u);
    EXPECT_EQ(rvalue.getFrame(1).GetChoicesCount(), 4u);
    EXPECT_EQ(rvalue.GetGlobalAttributes().attributeValue("Global").value<int>(), 2);
}

TEST(SingleChoiceVectorData, BufferWithoutFrames)
{
    VectorBuffer emptied(2, 1, 1, 1, 8, 8, 1, false, 4);
    const VectorBuffer taker(std::move(emptied));
    ASSERT_EQ(emptied.getFrameCount(), 0u);
    EXPECT_EQ(RaisedBy<RTE::VerificationFailed>([&] { createSingleChoiceFromMultiChoice(std::as_const(emptied)); }),
              "Size of VectorBuffer must be > 0");
    EXPECT_EQ(createSingleChoiceFromMultiChoice(std::move(emptied)).getFrameCount(), 0u);
}

TEST(SingleChoiceVectorData, OneChoiceViewIsMovedWithItsGridWriteBack)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int i = 0; i < 2; ++i) {
        auto* frame = BufferApi::CreateVectorFrame2C(2, 1, 3, 1);
        frame->SetGridZ(8);
        buffer->AddFrame(frame);
    }
    {
        VectorBuffer view = DataObjects::GetVectorBufferFromBuffer(*buffer);
        VectorBuffer moved = createSingleChoiceFromMultiChoice(std::move(view));
        EXPECT_EQ(view.getFrameCount(), 0u);
        ASSERT_EQ(moved.getFrameCount(), 2u);
        EXPECT_FALSE(moved.HasOwnerShip());
        moved.getFrame(1).SetVector(1, 0, 2, Vec(4.0f, 0.0f, 0.0f));
        moved.getFrame(1).SetGridZ(4);
    }
    EXPECT_EQ(Value(*buffer->GetFrame(1), "U0", 1, 0, 2), 4.0);
    EXPECT_EQ(dynamic_cast<BufferApi::I_FrameVector&>(*buffer->GetFrame(1)).GetGridZ(), 4u);
}

TEST(SingleChoiceVectorData, ViewOfFourChoiceFramesGivesAnOwningResult)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->AddFrame(BufferApi::CreateVectorFrame3C(2, 1, 2, 4));
    VectorBuffer view = DataObjects::GetVectorBufferFromBuffer(*buffer);
    view.GetVectorField(0, 1).SetVectorAtChoice(1, 0, DataObjects::CHOICE_3, Vec(1.0f, 2.0f, 3.0f));
    view.GetVectorField(0, 1).GetScalarFields().Add(QStringLiteral("q"), 2.0f);
    VectorBuffer result = createSingleChoiceFromMultiChoice(view);
    EXPECT_TRUE(result.HasOwnerShip());
    EXPECT_EQ(result.getFrame(0).GetVector(1, 0, 1), Vec(1.0f, 2.0f, 3.0f));
    const auto q = result.getFrame(0).getPlane(1).GetScalarFields().Get<float>(QStringLiteral("q"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetPixel(1, 0), 2.0f);
    result.getFrame(0).SetVector(1, 0, 1, Vec(7.0f, 7.0f, 7.0f));
    q->SetPixel(1, 0, 5.0f);
    EXPECT_EQ(Value(*buffer->GetFrame(0), "U3", 1, 0, 1), 1.0);
    EXPECT_EQ(Value(*buffer->GetFrame(0), "TS:q", 1, 0, 1), 2.0);
}

} // namespace

} // namespace single_choice_vector_data_test_file
