/*
 * Keeps a named scalar field as one volume attribute of a buffer and copies, imports, exports,
 * scales and removes it. All frames share a single plane: its width is sizeX, and its rows hold
 * the slices one after another, so slice z of frame i starts at row (i * sizeZ + z) * sizeY.
 * Import and export move slices between that plane and image frames by this formula. A handle
 * caches the attribute pointer, and calls that recreate the attribute assign a fresh handle to
 * themselves. The axis scales live in the attribute and are reached through it.
 */
#include "Stratum/C_TypedScalarGlobal.h"

#include "Keel/Exception.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

#include <cstring>
#include <memory>
#include <vector>

namespace BufferApi {

namespace {

// Gives a byte pointer, so that row offsets can be added in bytes whatever the element type is.
unsigned char* Bytes(I_PlaneBase* plane)
{
    return static_cast<unsigned char*>(plane->GetData());
}

// Copies rows [firstRow, firstRow + rows) of one plane to rows starting at targetRow of
// another of the same width: one block for equal element types, value by value otherwise.
void CopyRows(const I_PlaneBase* source, unsigned firstRow, unsigned rows, I_PlaneBase* target, unsigned targetRow)
{
    // Neither the widths nor the row ranges are checked here; both ranges must lie inside their
    // planes.
    const unsigned width = source->GetWidth();
    if (source->GetDataType() != target->GetDataType()) {
        for (unsigned y = 0; y < rows; ++y)
            for (unsigned x = 0; x < width; ++x)
                target->SetValueUnchecked(x, targetRow + y, source->GetValueUnchecked(x, firstRow + y));
        return;
    }
    const std::size_t element = GetDataTypeSize(source->GetDataType());
    // Rows are taken as stored without gaps, so row r starts r * rowBytes into the data: at width
    // 100 and 2 bytes per element, row 28 starts at byte 5600.
    const std::size_t rowBytes = std::size_t(width) * element;
    if (rowBytes * rows != 0)
        std::memcpy(Bytes(target) + std::size_t(targetRow) * rowBytes,
                    Bytes(const_cast<I_PlaneBase*>(source)) + std::size_t(firstRow) * rowBytes, rowBytes * rows);
}

} // namespace

// Throws on a null buffer or an empty name. The handle is built after the attribute is created,
// because its constructor performs the lookup.
C_TypedScalarGlobal CreateTypedScalarGlobal(I_Buffer* buffer, const std::string& name, E_DataType type,
                                            std::uint32_t sizeX, std::uint32_t sizeY, std::uint32_t sizeZ,
                                            std::uint32_t frames)
{
    if (!buffer)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Buffer must not be empty."));
    if (name.empty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Name of typed scalar must not be empty."));
    buffer->CreateAttributeVolume(TYPED_SCALAR_PREFIX + name, sizeX, sizeY, sizeZ, frames, type);
    return C_TypedScalarGlobal(buffer, name);
}

bool HasTypedScalarGlobal(const I_Buffer* buffer, const std::string& name)
{
    // The handle only looks.
    return C_TypedScalarGlobal(const_cast<I_Buffer*>(buffer), name).IsExisting();
}

// Find reads m_buffer and m_name, so m_attribute has to stay declared after them. A null buffer
// gives a handle that does not exist.
C_TypedScalarGlobal::C_TypedScalarGlobal(I_Buffer* buffer, const std::string& name)
    : m_buffer(buffer), m_name(name), m_attribute(Find())
{
}

void C_TypedScalarGlobal::Copy(const I_Buffer* source, const std::list<std::string>& names, I_Buffer* destination)
{
    if (!source || !destination || source == destination)
        return;
    std::list<std::string> chosen = names;
    // The prefix is cut off because the handle adds it again: "TS:abc" becomes "abc" here and is
    // looked up as "TS:abc".
    if (chosen.empty())
        for (const auto& entry : source->GetAttributes())
            if (Private::IsTypedScalarName(entry.first))
                chosen.push_back(entry.first.substr(TYPED_SCALAR_PREFIX.size()));
    for (const std::string& name : chosen) {
        const C_TypedScalarGlobal from(const_cast<I_Buffer*>(source), name);
        if (from.IsExisting())
            C_TypedScalarGlobal(destination, name).CopyFrom(from);
    }
}

// Recreates this volume with the source's type and size, then copies all rows and the four axis
// scales. The destination stays untouched if the source has no volume plane or no valid block
// size.
void C_TypedScalarGlobal::CopyFrom(const C_TypedScalarGlobal& source)
{
    const I_PlaneBase* from = source.GetPlaneWithVolumeData();
    // Two handles with the same buffer and name mean the same attribute, so there is nothing to
    // copy, and recreating it would affect the volume being read.
    if (!from || (source.m_buffer == m_buffer && source.m_name == m_name))
        return;
    std::uint32_t sizeX = 0;
    std::uint32_t sizeY = 0;
    std::uint32_t sizeZ = 0;
    std::uint32_t frames = 0;
    if (!source.GetSize(sizeX, sizeY, sizeZ, frames))
        return;
    *this = CreateTypedScalarGlobal(m_buffer, m_name, from->GetDataType(), sizeX, sizeY, sizeZ, frames);
    I_PlaneBase* to = GetPlaneWithVolumeData();
    // The product is formed in 64 bits. The comparison with the plane height below proves that it
    // fits before it is narrowed to unsigned.
    const std::uint64_t rows = std::uint64_t(sizeY) * sizeZ * frames;
    if (to && to->GetWidth() == sizeX && to->GetHeight() == rows)
        CopyRows(from, 0, unsigned(rows), to, 0);
    // GetScale returns a copy, so the scales of source and destination stay independent. They are
    // set even if the size check above skipped the values.
    for (ScaleAxis_t axis : {ScaleAxis_X, ScaleAxis_Y, ScaleAxis_Z, ScaleAxis_I})
        SetScale(axis, source.GetScale(axis));
}

// Checks every image to be copied before the old volume is removed, so a wrong source throws with
// the old values still there. Only then is the volume created anew and filled slice by slice.
void C_TypedScalarGlobal::ImportFromBuffer(const I_Buffer* source)
{
    if (!source)
        RTE_THROW(RTE::Exception, QStringLiteral("Source is empty!"));
    const I_Frame* first = source->GetNumberOfFrames() > 0 ? source->GetFrame(0) : nullptr;
    if (!dynamic_cast<const I_FrameImage*>(first))
        RTE_THROW(RTE::Exception, QStringLiteral("Source is no image!"));
    if (!m_buffer)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Buffer must not be empty."));
    const unsigned sizeX = first->GetSizeX();
    const unsigned sizeY = first->GetSizeY();
    const unsigned sizeZ = first->GetSizeZ();
    const unsigned count = source->GetNumberOfFrames();
    // The volume gets a block for each source frame, but pixels are copied only for frame indices
    // this buffer has too: 5 images and 3 buffer frames give 5 blocks with the first 3 filled.
    const unsigned copied = std::min(m_buffer->GetNumberOfFrames(), count);

    // Every frame that is copied must have frame 0's shape, so that each block fits its slab.
    std::vector<const I_Component*> pixels(copied);
    for (unsigned i = 0; i < copied; ++i) {
        const I_Frame* frame = source->GetFrame(i);
        if (!dynamic_cast<const I_FrameImage*>(frame))
            RTE_THROW(RTE::Exception, QStringLiteral("Source is no image!"));
        pixels[i] = Private::PixelsOfSize(frame, sizeX, sizeY, sizeZ);
        if (!pixels[i])
            RTE_THROW(RTE::Exception, QStringLiteral("Source images differ in size!"));
    }

    // Has to come after the checks above, and it clears the cached pointer; the assignment below
    // then fetches the new attribute.
    Remove();
    *this = CreateTypedScalarGlobal(m_buffer, m_name, first->GetDataType(), sizeX, sizeY, sizeZ, count);
    I_PlaneBase* volume = GetPlaneWithVolumeData();
    if (!volume)
        RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));
    // The target row counts whole slices before this one: with sizeZ 3 and sizeY 4, slice 1 of
    // frame 2 starts at row (2 * 3 + 1) * 4 = 28.
    for (unsigned i = 0; i < copied; ++i)
        for (unsigned z = 0; z < sizeZ; ++z)
            CopyRows(pixels[i]->GetPlane(z), 0, sizeY, volume, (i * sizeZ + z) * sizeY);
    // The volume has one scale per axis for all frames, so those of the first image are used.
    SetScale(ScaleAxis_X, first->GetScaleX());
    SetScale(ScaleAxis_Y, first->GetScaleY());
    SetScale(ScaleAxis_Z, first->GetScaleZ());
    SetScale(ScaleAxis_I, first->GetScaleI());
}

// Returns null when there is no attribute, but an empty buffer when the attribute has no usable
// volume or the index matches no frame.
I_Buffer* C_TypedScalarGlobal::ExportToBuffer(int frameIndex) const
{
    if (!m_attribute)
        return nullptr;
    const Mv::LinearScale scale = GetScale(ScaleAxis_I);
    // Ownership stays with the smart pointer until release(), so an exception while frames are
    // being made does not leak the buffer.
    std::unique_ptr<I_Buffer> result(CreateBuffer());
    std::uint32_t sizeX = 0;
    std::uint32_t sizeY = 0;
    std::uint32_t sizeZ = 0;
    std::uint32_t frames = 0;
    const I_PlaneBase* volume = GetPlaneWithVolumeData();
    // Success here also guarantees that the volume plane is not null, which the loop below depends
    // on.
    if (!GetSize(sizeX, sizeY, sizeZ, frames))
        return result.release();
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Only -1 selects all frames. The comparison is made in 64 bits because an unsigned one
        // would turn -2 into 4294967294.
        if (frameIndex != -1 && std::int64_t(i) != frameIndex)
            continue;
        I_FrameImage* frame = result->CreateImageFrame(sizeX, sizeY, sizeZ, volume->GetDataType());
        I_Component* pixels =
            frame ? Private::FindComponentExactly(frame, I_FrameImage::COMPONENT_PIXEL) : nullptr;
        if (!pixels)
            RTE_THROW(RTE::Exception, QStringLiteral("Can't create an image frame of this data type."));
        // Reverse of the import: the slice's rows in the volume go to rows 0 to sizeY - 1 of image
        // plane z.
        for (unsigned z = 0; z < sizeZ; ++z)
            CopyRows(volume, (i * sizeZ + z) * sizeY, sizeY, pixels->GetPlane(z), 0);
        pixels->SetScale(scale);
    }
    return result.release();
}

// Only sizeY is derived, since the attribute gives the other sizes directly. On failure the
// outputs are left as they were.
bool C_TypedScalarGlobal::GetSize(std::uint32_t& sizeX, std::uint32_t& sizeY, std::uint32_t& sizeZ,
                                  std::uint32_t& frames) const
{
    const I_AttributeVolume* volume = Volume();
    const I_PlaneBase* plane = volume ? volume->GetPlane() : nullptr;
    if (!plane)
        return false;
    // One block is one slice of one frame. With sizeZ 3, 2 frames and a plane height of 24 there
    // are 6 blocks, so sizeY is 4; a height of 25 would leave a remainder and is refused.
    const std::uint64_t blocks = std::uint64_t(volume->GetSizeZ()) * volume->GetNumberOfFrames();
    // A volume of no planes or no frames (possible in files) has no block size to give.
    if (blocks == 0 || plane->GetHeight() % blocks != 0)
        return false;
    sizeX = plane->GetWidth();
    sizeZ = volume->GetSizeZ();
    frames = volume->GetNumberOfFrames();
    sizeY = std::uint32_t(plane->GetHeight() / blocks);
    return true;
}

I_PlaneBase* C_TypedScalarGlobal::GetPlaneWithVolumeData() const
{
    const I_AttributeVolume* volume = Volume();
    return volume ? volume->GetPlane() : nullptr;
}

Mv::LinearScale C_TypedScalarGlobal::GetScale(ScaleAxis_t axis) const
{
    const Mv::LinearScale* scale = ScaleOf(axis);
    // Returned by value, with a default scale when there is no volume or the axis is unknown, so
    // callers need no null check.
    return scale ? Mv::LinearScale(*scale) : Mv::LinearScale();
}

void C_TypedScalarGlobal::GetLinearScale(double& factor, double& offset, QString& unit, QString& description,
                                         ScaleAxis_t axis) const
{
    const Mv::LinearScale scale = GetScale(axis);
    factor = scale.getFactor();
    offset = scale.getOffset();
    unit = scale.getUnit();
    description = scale.getDescription();
}

void C_TypedScalarGlobal::SetScale(ScaleAxis_t axis, const Mv::LinearScale& scale)
{
    // Without a volume, or for an unknown axis, the call has no effect.
    if (Mv::LinearScale* target = ScaleOf(axis))
        *target = scale;
}

void C_TypedScalarGlobal::SetLinearScale(double factor, double offset, const QString& unit,
                                         const QString& description, ScaleAxis_t axis)
{
    SetScale(axis, Mv::LinearScale(factor, offset, unit, description));
}

void C_TypedScalarGlobal::Remove()
{
    // The entry is found by the cached pointer, not by name, so an attribute that has since taken
    // the same name is not removed unless it is the same object.
    if (m_attribute && m_buffer)
        for (const auto& entry : m_buffer->GetAttributes())
            if (entry.second == m_attribute) {
                m_buffer->RemoveAttribute(entry.first);
                // Ends the walk at once, so the loop does not advance over attributes that have
                // just been changed.
                break;
            }
    m_attribute = nullptr;
}

I_AttributeBase* C_TypedScalarGlobal::Find() const
{
    return m_buffer ? m_buffer->GetAttribute(TYPED_SCALAR_PREFIX + m_name) : nullptr;
}

// Gives null for an attribute of another kind too. IsExisting can therefore be true while GetSize
// fails and the scales read as defaults.
I_AttributeVolume* C_TypedScalarGlobal::Volume() const
{
    return dynamic_cast<I_AttributeVolume*>(m_attribute);
}

// The pointer leads into the attribute itself, which is how SetScale changes the stored scale. It
// is valid only as long as the attribute.
Mv::LinearScale* C_TypedScalarGlobal::ScaleOf(ScaleAxis_t axis) const
{
    I_AttributeVolume* volume = Volume();
    if (!volume)
        return nullptr;
    switch (axis) {
    case ScaleAxis_X:
        return &volume->GetScaleX();
    case ScaleAxis_Y:
        return &volume->GetScaleY();
    case ScaleAxis_Z:
        return &volume->GetScaleZ();
    case ScaleAxis_I:
        return &volume->GetScaleI();
    }
    // Reached for values outside the enumerators, such as 3, which lies in the gap before
    // ScaleAxis_I.
    return nullptr;
}

} // namespace BufferApi
