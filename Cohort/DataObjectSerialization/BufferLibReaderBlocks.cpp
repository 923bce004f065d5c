/*
 * Reads packed data blocks and plane masks from a buffer file, and derives masks from a replace
 * value kept in attributes. ReadPackedBlock serves the other readers as well; it decodes at the
 * source's current position, so the source has to stand there first. Masks come from one block
 * over all planes, from a block per plane, or from comparing pixels, and end as 1 for valid and 0
 * for invalid.
 */
#include "Cohort/DataObjectSerialization/BufferLibReading.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Tessera/Attributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/Image.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace SetApi::Private {

namespace IM7 = BufferApi::IM7;

namespace {

const QString Incomplete = QStringLiteral("File corrupt with incomplete data");

std::vector<std::uint8_t> AllocateMaskBytes(std::uint64_t bytes)
{
    try {
        return std::vector<std::uint8_t>(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
    }
}

// Mask bytes as the mask keeps them: 1 valid, 0 invalid.
void CopyMaskBytes(const std::uint8_t* bytes, DataObjects::Mask& mask)
{
    IM7::ToMaskValues(bytes, reinterpret_cast<std::uint8_t*>(mask.GetRawPointer()), std::size_t(mask.GetRawSize()));
}

} // namespace

// The source's position also selects the section start that bounds the block, so it must not move
// before the call. None leaves the mask flag off, Always sets it alone, and Optional sets
// optionalTail with it.
void ReadPackedBlock(FileSource& source, const SectionStarts& sections, void* destination, std::size_t bytes,
                     int packType, unsigned columns, bool prelude, ByteTail tail)
{
    IM7::BlockFraming framing;
    framing.packType = packType;
    framing.width = columns;
    framing.prefix = prelude;
    framing.mask = tail != ByteTail::None;
    framing.optionalTail = tail == ByteTail::Optional;
    framing.end = sections.After(source.Position());
    IM7::ReadDataBlock(source, framing, destination, bytes);
}

// Needs at least one non-zero position. The block holds the planes of frame 0, then those of frame
// 1, and so on.
void ReadMaskBlock(FileSource& source, const MaskTargets& targets, unsigned width, unsigned height, unsigned depth,
                   unsigned frameCount, std::uint64_t rawMaskPosition, std::uint64_t packedMaskPosition)
{
    const std::uint64_t planeBytes = IM7::CheckedProduct(width, height);
    const std::uint64_t total = IM7::CheckedProduct(IM7::CheckedProduct(planeBytes, depth), frameCount);
    // The block must come from the file's bytes before it is allocated.
    if (rawMaskPosition != 0) {
        source.Seek(rawMaskPosition);
        source.RequireRemaining(total, 1);
    } else {
        source.Seek(packedMaskPosition);
        // The packed size is not known yet, so the limit is the rest of the file times the largest
        // possible expansion.
        if (total > IM7::CheckedProduct(source.Remaining(), IM7::LargestExpansion))
            RTE_THROW(RTE::VerificationFailed, Incomplete);
    }
    std::vector<std::uint8_t> bytes = AllocateMaskBytes(total);
    if (rawMaskPosition != 0) {
        source.Seek(rawMaskPosition);
        source.Read(bytes.data(), bytes.size());
    }
    // With both positions given, the packed block is decoded last into the same buffer, so its
    // bytes reach the masks.
    if (packedMaskPosition != 0) {
        source.Seek(packedMaskPosition);
        if (!IM7::ReadPackedMaskBlock(source, bytes.data(), bytes.size()))
            RTE_THROW(RTE::Exception, QStringLiteral("Can't decompress this format yet."));
    }
    // Frames and planes without a target are passed over. With 4 x 3 pixels and depth 2, plane 1
    // of frame 1 starts at (1 * 2 + 1) * 12 = 36. The copy takes as many bytes as the mask holds,
    // so targets must have the plane's size.
    for (unsigned f = 0; f < frameCount && f < targets.size(); ++f)
        for (unsigned z = 0; z < depth && z < targets[f].size(); ++z)
            if (DataObjects::Mask* mask = targets[f][z])
                CopyMaskBytes(bytes.data() + (std::size_t(f) * depth + z) * planeBytes, *mask);
}

void ReadPlaneMask(FileSource& source, const SectionStarts& sections, const std::vector<std::uint64_t>& table,
                   unsigned width, unsigned height, unsigned depth, unsigned plane, unsigned frame,
                   DataObjects::Mask& mask)
{
    // With depth 3, plane 1 of frame 2 has entry 2 * 3 + 1 = 7; at() throws if the table is
    // shorter.
    const std::uint64_t position = table.at(std::size_t(frame) * depth + plane);
    // A plane without a stored mask keeps its mask valid.
    if (position == 0)
        return;
    source.Seek(position);
    const std::int32_t packType = source.ReadI32();
    const std::size_t bytes = std::size_t(IM7::CheckedProduct(width, height));
    // The block is decoded straight into the mask's memory and converted there in place, so the
    // size must match beforehand.
    RTE_VERIFY(mask.GetRawSize() == bytes, QStringLiteral("Mask size does not match the plane size."));
    ReadPackedBlock(source, sections, mask.GetRawPointer(), bytes, packType, width, false, ByteTail::Always);
    CopyMaskBytes(reinterpret_cast<const std::uint8_t*>(mask.GetRawPointer()), mask);
}

void MaskFromReplaceValue(DataObjects::ImageVariant& image, const QString& globalValue, const QString& frameValue)
{
    // The frame's own value wins over the global one; with neither, the mask stays as it is.
    const QString text = frameValue.isEmpty() ? globalValue : frameValue;
    if (text.isEmpty())
        return;
    const int type = image.GetDataType();
    if (type != BufferApi::DT_WORD && type != BufferApi::DT_FLOAT && type != BufferApi::DT_DOUBLE)
        return;
    const double value = std::atof(text.toLatin1().constData());
    DataObjects::Private::DispatchPixelType(type, QStringLiteral("Unsupported image type"), [&](auto tag) {
        using T = typename decltype(tag)::type;
        const auto& pixels = dynamic_cast<DataObjects::Image<T>&>(image);
        auto* valid = reinterpret_cast<std::uint8_t*>(image.GetMask().GetRawPointer());
        const std::uint64_t count = pixels.size();
        const T* values = pixels.GetRawPointer();
        // Valid pixels are written too, which overrides what the mask held: for a replace value of
        // 0, pixels 0, 7, 0 give 0, 1, 0.
        for (std::uint64_t i = 0; i < count; ++i)
            valid[i] = double(values[i]) != value ? 1 : 0;
    });
}

void ApplyDisplayReplaceByZero(DataObjects::ImageBufferVariant& buffer)
{
    const std::string& name = Attr::displayReplaceByZero;
    DataObjects::Attributes& global = buffer.GetGlobalAttributes();
    const QString globalValue = Text(global, name);
    for (unsigned f = 0; f < buffer.getFrameCount(); ++f) {
        DataObjects::ImageVolumeVariant& frame = buffer.getFrame(f);
        const QString frameValue = Text(frame.GetAttributes(), name);
        for (unsigned z = 0; z < frame.GetDepth(); ++z)
            MaskFromReplaceValue(frame.getPlane(z), globalValue, frameValue);
        // The masks now carry the result, so the attribute is dropped, also where the pixel type
        // left a plane unmasked.
        frame.GetAttributes().remove(name);
    }
    global.remove(name);
}

} // namespace SetApi::Private
