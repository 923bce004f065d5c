#pragma once

// What the units of the buffer-library reader share: block reading over the byte-level layout of
// IM7/VC7 files, masks, the extended header as data-object attributes and the typed scalars.

#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Trellis/LinearScale.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DataObjects {
class Attributes;
class AttributesContainer;
class ImageBufferVariant;
class ImageVariant;
class Mask;
class ScalarFields;
class Variant;
class VectorBuffer;
class VectorField;
struct BufferStructureInformation;
} // namespace DataObjects

namespace SetApi::Private {

using BufferApi::IM7::FileSource;

// Where the sections of a file start, so that no block reads into the next one.
class SectionStarts
{
public:
    void Add(std::uint64_t position)
    {
        if (position != 0)
            m_starts.insert(position);
    }
    template <class Positions>
    void AddAll(const Positions& positions)
    {
        for (std::uint64_t position : positions)
            Add(position);
    }
    // The first start after the position; 0 when none is known.
    std::uint64_t After(std::uint64_t position) const
    {
        const auto next = m_starts.upper_bound(position);
        return next == m_starts.end() ? 0 : *next;
    }

private:
    std::set<std::uint64_t> m_starts;
};

// How the bytes that the row codecs leave over are stored behind a block of byte elements.
enum class ByteTail
{
    None,     // no byte elements: wider elements, whose rows of words cover every byte
    Optional, // pixels and flags: behind the block where the file has room for them before the next section
    Always,   // masks: always behind the block
};

// Fills destination with bytes decoded bytes of the packed block at the current position and
// leaves the position behind the block. A block that the file cannot hold is refused.
void ReadPackedBlock(FileSource& source, const SectionStarts& sections, void* destination, std::size_t bytes,
                     int packType, unsigned columns, bool prelude, ByteTail tail);

// The planes of a file stored as one block, in file order: frame after frame, component after
// component, plane after plane. Unpacked planes and a packed block of one plane go straight into
// their destination; other packed blocks are unpacked once, whole.
class WholeData
{
public:
    WholeData(FileSource& source, const SectionStarts& sections, int packType, unsigned width,
              std::size_t planeBytes, std::uint64_t planeCount, ByteTail tail);

    void Next(void* destination);

private:
    FileSource& m_source;
    const SectionStarts& m_sections;
    int m_packType;
    unsigned m_width;
    std::size_t m_planeBytes;
    std::uint64_t m_planeCount;
    ByteTail m_tail;
    std::unique_ptr<std::uint8_t[]> m_block;
    std::uint64_t m_next = 0;
};

// The frames of an image file from its whole data: an image buffer of the element type (unsigned
// short for bytes with convertByteToWord) or an RGB image buffer; extra components become
// scalar fields of the file's element type named by their number.
std::unique_ptr<DataObjects::Variant> CreateImagesFromWholeData(WholeData& data, const BufferApi::IM7::FormatInfo& format,
                                                                unsigned width, unsigned height, unsigned depth,
                                                                unsigned frameCount, unsigned extra,
                                                                bool convertByteToWord);
// The frames of a vector file from its whole data; extra components become float scalar fields.
struct VectorLayout
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 0;
    unsigned frameCount = 0;
    unsigned gridX = 0;
    unsigned gridY = 0;
    unsigned gridZ = 0;
    unsigned extra = 0;
    bool enabledAsScalar = false;
};
std::unique_ptr<DataObjects::VectorBuffer> CreateVectorsFromWholeData(WholeData& data,
                                                                      const BufferApi::IM7::FormatInfo& format,
                                                                      const VectorLayout& layout);
// One plane of vectors from its components, stride floats apart: the active choice first with
// four choices, then U, V (and W) per choice, the peak ratio last.
void FillVectorField(DataObjects::VectorField& field, const float* components, std::size_t stride,
                     const BufferApi::IM7::FormatInfo& format, bool peakRatio, bool enabledAsScalar);

// Masks per frame, per plane; null where a plane takes none.
using MaskTargets = std::vector<std::vector<DataObjects::Mask*>>;
// The mask block of the whole file, raw and/or packed, spread over the targets; planes without
// a target are passed over.
void ReadMaskBlock(FileSource& source, const MaskTargets& targets, unsigned width, unsigned height, unsigned depth,
                   unsigned frameCount, std::uint64_t rawMaskPosition, std::uint64_t packedMaskPosition);
// The mask of one plane from the per-plane mask table, whose positions are given.
void ReadPlaneMask(FileSource& source, const SectionStarts& sections, const std::vector<std::uint64_t>& table,
                   unsigned width, unsigned height, unsigned depth, unsigned plane, unsigned frame,
                   DataObjects::Mask& mask);
// Masks from "DisplayReplaceByZero" (a frame's value before the global one) for planes of unsigned
// short, float and double pixels: every pixel equal to the value is invalid.
void MaskFromReplaceValue(DataObjects::ImageVariant& image, const QString& globalValue, const QString& frameValue);
// The same on every plane of the buffer; the attribute is then removed from the frames and the buffer.
void ApplyDisplayReplaceByZero(DataObjects::ImageBufferVariant& buffer);

// The extended header at the current position into the attributes of frameCount frames.
void ReadExtendedHeader(FileSource& source, DataObjects::GlobalAndFrameAttributes& attributes, unsigned frameCount);
// "LoadFile" set to the path; the source and set attributes of an earlier save removed.
void SetLoadAttributes(DataObjects::AttributesContainer& global, const QString& path);
// The frame times of the first 32 frames: "AcqTimeSeries" and "AcqTime" per frame from the global
// "AcqTimeSeries", "FrameTimes" and "PivDt", then the current form of the acquisition time.
void ConvertFrameTimes(DataObjects::GlobalAndFrameAttributes& attributes);
// Whether one frame of several rows is a profile of the older form, one row per frame.
bool IsLegacyProfile(const DataObjects::BufferStructureInformation& structure, DataObjects::AttributesContainer& global);
// The scale of a "ComponentScale<n>" text on the default pixel scale.
Mv::LinearScale ComponentScale(const DataObjects::Attributes& global, int index);
QString ComponentName(const DataObjects::Attributes& global, int index);

// Scalar-field containers per frame, per plane; null where a plane takes none.
using ScalarTargets = std::vector<std::vector<DataObjects::ScalarFields*>>;

// Where the typed scalars of a file are and how they are numbered.
struct TypedScalarSections
{
    std::uint64_t list = 0;
    std::uint64_t packedList = 0;
    int packedListPackType = 0;
    std::uint64_t scales = 0;
    std::uint64_t units = 0;
    int baseIndex = 0;
};
// The typed-scalar lists, then the per-frame scales and units, into the targets.
void ReadTypedScalars(FileSource& source, const SectionStarts& sections, const TypedScalarSections& where,
                      const ScalarTargets& targets);

struct UnitText
{
    QString unit;
    QString description;
};

// The per-plane scalar-field table, read once.
struct PlaneScalarTable
{
    std::int32_t fieldCount = 0;
    std::vector<std::uint64_t> positions;
    // By frame and field: the unit and description that the per-frame unit table gives in UTF-8.
    std::map<std::pair<unsigned, std::size_t>, UnitText> texts;
};
// With the position of the per-frame unit table (0 for none) and the component index of field 0.
PlaneScalarTable ReadPlaneScalarTable(FileSource& source, std::uint64_t position, unsigned depth, unsigned frameCount,
                                      std::uint64_t unitsPosition, int baseIndex);
// The scalar fields of one plane of width x height from the table.
void ReadPlaneScalarFields(FileSource& source, const SectionStarts& sections, const PlaneScalarTable& table,
                           unsigned width, unsigned height, unsigned depth, unsigned frameCount, unsigned plane,
                           unsigned frame, DataObjects::ScalarFields& fields);
// The enabled flags of one-choice vectors from their unsigned short "isValid" fields, which go.
void ApplyIsValidField(DataObjects::VectorBuffer& buffer);

// The names and per-frame scales of the scalar fields that the structure information reports.
struct ScalarInformation
{
    std::vector<QString> names;
    std::vector<std::vector<Mv::LinearScale>> scalesPerFrame;
};
// The scales of every field for every frame count against the budget before they are made.
ScalarInformation ReadScalarInformation(FileSource& source, const DataObjects::Attributes& global,
                                        const BufferApi::IM7::OffsetTable& table, unsigned depth, unsigned frameCount,
                                        int secondPackType, int baseIndex, BufferApi::IM7::StoredBudget& budget);

// The text of an attribute; empty when missing.
QString Text(const DataObjects::Attributes& attributes, const std::string& name);

} // namespace SetApi::Private
