#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/SourceBuffers.h"

#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace source_buffers_test_file {

using SetApi::C_Set;
using SetApi::I_Set;

namespace {

// Two frames of three 2 x 2 word planes; pixel (0, 0) of frame f, plane z holds
// 1000 * mark + 10 * f + z.
std::unique_ptr<BufferApi::I_Buffer> Marked(unsigned int mark)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (unsigned int f = 0; f < 2; ++f) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(2, 2, 3, BufferApi::DT_WORD);
        for (unsigned int z = 0; z < 3; ++z)
            frame->SetPixel(0, 0, z, 1000.0 * mark + 10.0 * f + z);
    }
    return buffer;
}

double Pixel(const BufferApi::I_Buffer& buffer, unsigned int frame, unsigned int plane)
{
    return buffer.GetFrame(frame)->GetValue(0, 0, 0, plane);
}

void SetText(BufferApi::I_Buffer& buffer, const std::string& name, const QString& value)
{
    BufferApi::C_BufferAttributes(&buffer).SetString(name, value);
}

// An image set of three elements, a vector set computed from it (element i from image i), and a
// volume sub-set of the image set with element 27.
class SourceBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        images = dir.path() + QStringLiteral("/Images");
        vectors = dir.path() + QStringLiteral("/Vectors");
        C_Set imageSet(images, QStringLiteral("Images"), I_Set::SET_TYPE_IMAGE);
        for (unsigned int i = 0; i < 3; ++i)
            imageSet.StoreBuffer(Marked(i + 1).get(), i);
        C_Set volume(images + QStringLiteral("/Volume"), QStringLiteral("Volume"), I_Set::SET_TYPE_IMAGE);
        volume.StoreBuffer(Marked(27).get(), 27);
        C_Set vectorSet(vectors, QStringLiteral("Vectors"), I_Set::SET_TYPE_VECTOR);
        vectorSet.SetSourceName(images);
        vectorSet.SetSourceMapping(0, 1, 2);
        vectorSet.StoreBuffer(Marked(9).get(), 1);
        SetApi::C_SetFactory::Instance().ClearCache();
    }

    // A result buffer loaded from element 1 of the vector set.
    std::unique_ptr<BufferApi::I_Buffer> Result() const
    {
        auto buffer = Marked(9);
        SetText(*buffer, "LoadFile", vectors + QStringLiteral("/B00002.im7"));
        return buffer;
    }

    QTemporaryDir dir;
    QString images;
    QString vectors;
};

TEST_F(SourceBuffers, ANullBufferHasNoSource)
{
    EXPECT_EQ(SetApi::LoadSourceBuffer(nullptr, I_Set::SET_TYPE_IMAGE), nullptr);
    EXPECT_EQ(SetApi::LoadSourcePlane(nullptr, I_Set::SET_TYPE_IMAGE, 0, 0), nullptr);
}

TEST_F(SourceBuffers, ASourceFileOfTheWantedKindIsReadWhole)
{
    auto buffer = Marked(9);
    SetText(*buffer, "SourceFile", images + QStringLiteral("/B00003.im7"));
    for (const auto& source : {SetApi::LoadSourceBuffer(buffer.get(), I_Set::SET_TYPE_IMAGE),
                               SetApi::LoadSourcePlane(buffer.get(), I_Set::SET_TYPE_IMAGE, 1, 2)}) {
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->GetNumberOfFrames(), 2u);
        EXPECT_EQ(Pixel(*source, 0, 0), 3000.0);
        EXPECT_EQ(Pixel(*source, 1, 2), 3012.0);
    }
}

TEST_F(SourceBuffers, ABufferWithoutSourceIsTracedThroughItsLoadFile)
{
    const auto result = Result();
    const auto source = SetApi::LoadSourceBuffer(result.get(), I_Set::SET_TYPE_IMAGE);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Pixel(*source, 0, 0), 2000.0);
    EXPECT_EQ(SetApi::LoadSourceBuffer(result.get(), I_Set::SET_TYPE_CALIBRATION), nullptr);
    EXPECT_EQ(Pixel(*SetApi::LoadSourceBuffer(vectors + QStringLiteral("/B00002.vc7"), I_Set::SET_TYPE_IMAGE), 1, 1),
              2011.0);
}

TEST_F(SourceBuffers, PlanesAreCutToTheFrameAndPlane)
{
    const auto result = Result();
    EXPECT_EQ(SetApi::LoadSourcePlane(result.get(), I_Set::SET_TYPE_IMAGE, 2, 0), nullptr);
    const auto second = SetApi::LoadSourcePlane(result.get(), I_Set::SET_TYPE_IMAGE, 1, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetNumberOfFrames(), 1u);
    EXPECT_EQ(Pixel(*second, 0, 0), 2010.0);
    const auto plane = SetApi::LoadSourcePlane(result.get(), I_Set::SET_TYPE_IMAGE, 0, 2);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->GetNumberOfFrames(), 2u);
    EXPECT_EQ(Pixel(*plane, 0, 0), 2002.0);
    EXPECT_EQ(Pixel(*plane, 0, 1), 2001.0);
    EXPECT_EQ(Pixel(*plane, 0, 2), 2002.0);
}

TEST_F(SourceBuffers, ATomographicSourceIsReadFromItsVolumeSubSet)
{
    // The image of the vector element names the volume sub-set.
    {
        C_Set imageSet(images);
        auto marked = Marked(2);
        SetText(*marked, "TomoVolumeSubSetName", QStringLiteral("Volume"));
        imageSet.StoreBuffer(marked.get(), 1);
    }
    SetApi::C_SetFactory::Instance().ClearCache();
    auto result = Result();
    SetText(*result, "GridZ", QStringLiteral("8"));
    const auto slice = SetApi::LoadSourcePlane(result.get(), I_Set::SET_TYPE_IMAGE, 0, 3);
    ASSERT_NE(slice, nullptr);
    // Element 8 * 3 + 4 - 1 = 27, with all its planes.
    EXPECT_EQ(Pixel(*slice, 0, 0), 27000.0);
    EXPECT_EQ(Pixel(*slice, 0, 2), 27002.0);
    // A slice that the sub-set does not hold gives nothing.
    EXPECT_EQ(SetApi::LoadSourcePlane(result.get(), I_Set::SET_TYPE_IMAGE, 0, 4), nullptr);
}

} // namespace

} // namespace source_buffers_test_file
