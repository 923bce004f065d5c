/*
 * Builds image and vector buffers from data stored as one run of equally sized planes. WholeData
 * hands out the planes strictly in file order, whether they are raw or packed, and the two Create
 * functions call Next once per plane, so the nesting of their loops is the file layout. Images
 * take the planes of a frame followed by its extra scalar fields; vectors first gather a frame's
 * components, because one vector field needs values from planes that lie far apart.
 * FillVectorField then sets vectors, enabled flags, active choices and the peak ratio of one
 * plane.
 */
#include "Cohort/DataObjectSerialization/BufferLibReading.h"
#include "Cohort/DataObjectSerialization/TypedImageBuilders.h"

#include "Keel/Exception.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace SetApi::Private {

namespace IM7 = BufferApi::IM7;

namespace {

const QString PeakRatio = QStringLiteral("Peak ratio");

// The memory is left uninitialised because the decoder fills it. A size beyond size_t and a failed
// allocation both leave the pointer null and end in the same exception.
std::unique_ptr<std::uint8_t[]> AllocateUnfilled(std::uint64_t bytes)
{
    std::unique_ptr<std::uint8_t[]> block;
    if (bytes <= std::numeric_limits<std::size_t>::max())
        block.reset(new (std::nothrow) std::uint8_t[std::size_t(bytes)]);
    if (!block)
        RTE_THROW(RTE::Exception, QStringLiteral("Out of memory when reading the packed data."));
    return block;
}

} // namespace

// Nothing is read here. The source must stand at the start of the data when Next is first called,
// and for raw data also at each later call, as those planes are read one after another.
WholeData::WholeData(FileSource& source, const SectionStarts& sections, int packType, unsigned width,
                     std::size_t planeBytes, std::uint64_t planeCount, ByteTail tail)
    : m_source(source)
    , m_sections(sections)
    , m_packType(packType)
    , m_width(width)
    , m_planeBytes(planeBytes)
    , m_planeCount(planeCount)
    , m_tail(tail)
{
}

// Gives the next plane in file order and writes exactly m_planeBytes to the destination. Raw
// planes are read directly, a single packed plane is decoded directly, and several packed planes
// share one block that is decoded as a whole.
void WholeData::Next(void* destination)
{
    const std::uint64_t index = m_next++;
    if (m_packType == 0) {
        m_source.Read(destination, m_planeBytes);
        return;
    }
    if (m_planeCount == 1) {
        ReadPackedBlock(m_source, m_sections, destination, m_planeBytes, m_packType, m_width, true, m_tail);
        return;
    }
    // Only the first call decodes; later ones just copy their slice. With planes of 1000 bytes,
    // the third call has index 2 and copies from byte 2000.
    if (!m_block) {
        const std::size_t bytes = m_planeBytes * std::size_t(m_planeCount);
        m_block = AllocateUnfilled(bytes);
        ReadPackedBlock(m_source, m_sections, m_block.get(), bytes, m_packType, m_width, true, m_tail);
    }
    std::memcpy(destination, m_block.get() + std::size_t(index) * m_planeBytes, m_planeBytes);
}

// Each frame takes depth * (1 + extra) planes from data: the pixels first, then every extra field
// over all depths. With depth 2 and extra 1, frame 1 starts at plane 4. The plane size given to
// WholeData must equal width * height * elementSize, since Next writes that much into the buffers
// made here.
std::unique_ptr<DataObjects::Variant> CreateImagesFromWholeData(WholeData& data, const IM7::FormatInfo& format,
                                                                unsigned width, unsigned height, unsigned depth,
                                                                unsigned frameCount, unsigned extra,
                                                                bool convertByteToWord)
{
    const std::size_t planeElements = std::size_t(width) * height;
    const std::size_t planeBytes = planeElements * format.elementSize;
    if (format.dataType == BufferApi::DT_RGB) {
        RTE_VERIFY(depth == 1, QStringLiteral("Can't read multi plane RGB images into DataObjects yet."));
        if (extra > 0)
            RTE_THROW(RTE::Exception, QStringLiteral("Unsupported scalar data type"));
        auto buffer = std::make_unique<DataObjects::RGBImageBuffer>();
        std::vector<RgbQuad> quads(planeElements);
        for (unsigned f = 0; f < frameCount; ++f) {
            data.Next(quads.data());
            buffer->AppendImage(DataObjects::RGBImage(quads.data(), width, height));
        }
        return buffer;
    }
    // Widening changes only the pixel type; a byte 200 becomes the word 200. Extra scalar fields
    // keep the type stored in the file.
    const bool widen = format.dataType == BufferApi::DT_BYTE && convertByteToWord;
    const BufferApi::E_DataType pixelType = widen ? BufferApi::DT_WORD : format.dataType;
    return DataObjects::Private::DispatchPixelType(
        pixelType, QStringLiteral("Data type not supported yet."), [&](auto tag) -> std::unique_ptr<DataObjects::Variant> {
            using T = typename decltype(tag)::type;
            // Needed where a plane cannot go straight to its pixels: before widening, and for
            // extra fields. Otherwise it stays empty.
            std::vector<std::uint8_t> scratch(widen || extra > 0 ? planeBytes : 0);
            std::vector<std::unique_ptr<DataObjects::ImageVolume<T>>> volumes;
            for (unsigned f = 0; f < frameCount; ++f) {
                PlaneBlocks<T> blocks(width, height, depth, 1);
                for (unsigned p = 0; p < depth; ++p) {
                    T* block = blocks.at(0, p);
                    if (widen) {
                        data.Next(scratch.data());
                        std::copy(scratch.begin(), scratch.end(), block);
                    } else {
                        data.Next(block);
                    }
                }
                typename DataObjects::ImageVolume<T>::Planes planes;
                for (unsigned p = 0; p < depth; ++p)
                    planes.push_back(CreatePlaneImage(blocks.at(0, p), width, height));
                // Runs after all pixel planes of the frame, as the file stores them. The fields
                // are named by their number, "0", "1" and so on.
                for (unsigned k = 0; k < extra; ++k)
                    for (unsigned p = 0; p < depth; ++p) {
                        data.Next(scratch.data());
                        AddTypedScalarField(planes[p]->GetScalarFields(), format.dataType, QString::number(k), width,
                                            height, scratch.data());
                    }
                volumes.push_back(std::make_unique<DataObjects::ImageVolume<T>>(planes));
            }
            return std::make_unique<DataObjects::ImageBuffer<T>>(std::move(volumes), DataObjects::AttributesContainer());
        });
}

// Expects planes of width * height floats. A frame is read component by component, each over the
// full depth, with the extra scalar fields after the vector components.
std::unique_ptr<DataObjects::VectorBuffer> CreateVectorsFromWholeData(WholeData& data, const IM7::FormatInfo& format,
                                                                      const VectorLayout& layout)
{
    auto buffer = std::make_unique<DataObjects::VectorBuffer>(
        layout.width, layout.height, layout.depth, layout.frameCount, layout.gridX, layout.gridY, layout.gridZ,
        format.vectorComponents == 3, format.choices);
    const std::size_t planeElements = std::size_t(layout.width) * layout.height;
    // Distance between two components of the same plane. With 100 elements and depth 3 it is 300,
    // so component 2 of plane 1 starts at 2 * 300 + 100 = 700.
    const std::size_t stride = planeElements * layout.depth;
    const unsigned components = format.planesPerVector + layout.extra;
    std::vector<float> frame(stride * components);
    for (unsigned f = 0; f < layout.frameCount; ++f) {
        for (unsigned k = 0; k < components; ++k)
            for (unsigned p = 0; p < layout.depth; ++p)
                data.Next(frame.data() + (std::size_t(k) * layout.depth + p) * planeElements);
        for (unsigned p = 0; p < layout.depth; ++p) {
            DataObjects::VectorField& field = buffer->GetVectorField(f, p);
            const float* plane = frame.data() + std::size_t(p) * planeElements;
            FillVectorField(field, plane, stride, format, format.peakRatio, layout.enabledAsScalar);
            for (unsigned j = 0; j < layout.extra; ++j)
                AddTypedScalarField(field.GetScalarFields(), BufferApi::DT_FLOAT, QString::number(j), layout.width,
                                    layout.height, plane + (std::size_t(format.planesPerVector) + j) * stride);
        }
    }
    return buffer;
}

// components points at the plane's first component and the others follow at multiples of stride,
// so the caller can pass a plane inside a larger frame without copying it.
void FillVectorField(DataObjects::VectorField& field, const float* components, std::size_t stride,
                     const IM7::FormatInfo& format, bool peakRatio, bool enabledAsScalar)
{
    DataObjects::ScalarFields& fields = field.GetScalarFields();
    // An existing field of this name is reused, but it must hold floats because the ratios are
    // copied in as raw memory below.
    if (peakRatio) {
        if (!fields.Contains(PeakRatio))
            fields.Add(PeakRatio);
        RTE_VERIFY(DataObjects::IsScalarFieldOfType<float>(*fields.Get(PeakRatio)),
                   QStringLiteral("Scalar field '%1' is not of given type").arg(PeakRatio));
    }
    const bool hasVz = format.vectorComponents == 3;
    const bool fourChoices = format.choices == 4;
    const unsigned perChoice = hasVz ? 3 : 2;
    const unsigned first = fourChoices ? 1 : 0;
    const unsigned width = field.GetWidth();
    const unsigned height = field.GetHeight();
    for (int c = int(format.choices) - 1; c >= 0; --c) {
        // With four choices, component 0 holds the active choice and the vectors start at 1. For
        // two components per vector, choice 3 has u at 1 + 2 * 3 = 7 and v at 8.
        const float* u = components + (first + perChoice * unsigned(c)) * stride;
        const float* v = u + stride;
        const float* w = hasVz ? v + stride : nullptr;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                const Math::Vector3T<float> vector(u[i], v[i], w ? w[i] : 0.0f);
                field.SetVectorAtChoice(x, y, DataObjects::tChoice(c), vector);
                // Choice 0 decides the flag: a zero vector is disabled unless enabledAsScalar is
                // set. With four choices all start enabled, and the pass below must come later to
                // disable those without a choice.
                if (c == 0)
                    field.SetEnabled(x, y,
                                     fourChoices || enabledAsScalar || vector.x != 0.0f || vector.y != 0.0f
                                         || (hasVz && vector.z != 0.0f));
            }
    }
    if (fourChoices) {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const float a = components[std::size_t(y) * width + x];
                // NaN is no choice; values from 0.5 to 1 give the first choice.
                if (!(a >= 0.5f)) {
                    field.SetActiveChoice(x, y, DataObjects::CHOICE_0);
                    field.SetEnabled(x, y, false);
                } else if (a > 4.5f) {
                    field.SetActiveChoice(x, y, DataObjects::CHOICE_3);
                    field.SetProcessingFlag(x, y,
                                            a < 5.5f ? DataObjects::PROCESSING_FLAG_1 : DataObjects::PROCESSING_FLAG_2);
                } else {
                    // The stored choice counts from 1 and is truncated: 2.0 gives index 1, 4.2
                    // gives index 3, and 0.7 would give -1 but for the max. Above 4.5 the branch
                    // before this one keeps index 3 and adds a flag, so 5 sets the first and 6 the
                    // second.
                    field.SetActiveChoice(x, y, DataObjects::tChoice(std::max(int(a) - 1, 0)));
                }
            }
    }
    if (peakRatio) {
        const float* ratio = components + (fourChoices ? format.planesPerVector - 1 : 0) * stride;
        auto& values = DataObjects::CastScalarFieldTo<float>(*fields.Get(PeakRatio));
        std::memcpy(values.GetDataT().GetRawPointer(), ratio, std::size_t(width) * height * sizeof(float));
    }
}

} // namespace SetApi::Private
