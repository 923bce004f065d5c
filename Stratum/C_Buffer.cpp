/*
 * Implements a buffer that owns an ordered list of frames and a map of named attributes. Frames
 * are made by filling a parameter object, passing it to the frame factory and handing the result
 * to AppendCreated, which stores it or deletes it. Attribute work is passed on to the shared
 * helpers in Private. Removing, replacing or clearing deletes the frames concerned, so pointers
 * obtained earlier from the buffer become invalid, while moving between buffers transfers the same
 * objects.
 */
#include "Stratum/C_Buffer.h"

#include "Keel/Exception.h"
#include "Stratum/AttributeStore.h"
#include "Stratum/C_Frame.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_Plane.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameProfile.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/IndexMessage.h"

#include <memory>
#include <typeinfo>

namespace BufferApi {

// The caller owns the new buffer and has to delete it.
I_Buffer* CreateBuffer()
{
    return new C_Buffer();
}

C_Buffer::~C_Buffer()
{
    RemoveAllAttributes();
    RemoveAllFrames();
}

void C_Buffer::AddAttribute(I_AttributeBase* attribute)
{
    if (!attribute)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Attribute does not exist"));
    Private::PutAttribute(m_attributes, attribute->GetName(), attribute);
}

// The buffer takes over the frame and will delete it. A null pointer or a frame that is not a
// C_Frame is ignored without an error and stays with the caller.
void C_Buffer::AddFrame(I_Frame* frame)
{
    if (auto* own = dynamic_cast<C_Frame*>(frame))
        m_frames.push_back(own);
}

void C_Buffer::Clear()
{
    RemoveAllAttributes();
    RemoveAllFrames();
}

void C_Buffer::CopyAttributes(const AttributeMap& attributes)
{
    Private::CopyAttributes(m_attributes, attributes);
}

void C_Buffer::CopyFrom(const I_Buffer* source)
{
    if (!source)
        RTE_THROW(RTE::Exception, QStringLiteral("Source buffer must not be NULL."));
    // Copying a buffer onto itself has to stop here, because Clear would delete the frames that
    // are about to be cloned.
    if (source == this)
        return;
    Clear();
    CopyAttributes(source->GetAttributes());
    // Frames are cloned in order together with their data. A frame whose clone is null is skipped,
    // which moves the following ones down by one index.
    for (unsigned i = 0; i < source->GetNumberOfFrames(); ++i)
        if (I_Frame* clone = source->GetFrame(i)->Clone(true))
            AddFrame(clone);
}

I_AttributePlane* C_Buffer::CreateAttributePlane(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                 E_DataType type)
{
    return Private::CreateAttributePlane(m_attributes, name, sizeX, sizeY, type);
}

I_AttributeVolume* C_Buffer::CreateAttributeVolume(const std::string& name, unsigned sizeX, unsigned sizeY,
                                                   unsigned sizeZ, unsigned frameCount, E_DataType type)
{
    return Private::CreateAttributeVolume(m_attributes, name, sizeX, sizeY, sizeZ, frameCount, type);
}

I_Frame* C_Buffer::AddFrameCopy(const I_Frame* frame, bool withData)
{
    if (!frame)
        RTE_THROW(RTE::Exception, QStringLiteral("Source frame must not be NULL."));
    return AppendCreated<I_Frame>(frame->Clone(withData));
}

// Two casts are needed: C_Frame for the list and Result for the caller. If either fails nothing is
// stored, and deleting a null frame is harmless. The returned pointer is only borrowed, as the
// buffer keeps ownership.
template <class Result>
Result* C_Buffer::AppendCreated(I_Frame* frame)
{
    auto* own = dynamic_cast<C_Frame*>(frame);
    auto* result = dynamic_cast<Result*>(frame);
    if (!own || !result) {
        delete frame;
        return nullptr;
    }
    m_frames.push_back(own);
    return result;
}

I_FrameImage* C_Buffer::CreateImageFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type)
{
    const C_FrameImageParam param(sizeX, sizeY, sizeZ, type);
    // RGB data needs its own frame kind; all other data types share the general image frame.
    const std::string& frameType = type == DT_RGB ? I_FrameRGB32::FT_RGB : I_FrameImage::FT_IMAGE;
    return AppendCreated<I_FrameImage>(C_FrameFactory::GetInstance()->CreateFrame(frameType, &param));
}

// The plane only supplies width, height and data type for a frame of depth 1; its pixels are not
// copied.
I_FrameImage* C_Buffer::CreateImageFrameFromPlane(const I_PlaneBase* plane)
{
    if (!plane)
        RTE_THROW(RTE::Exception, QStringLiteral("Source plane must not be NULL."));
    const C_FrameImageParam param(plane->GetWidth(), plane->GetHeight(), 1, plane->GetDataType());
    return AppendCreated<I_FrameImage>(C_FrameFactory::GetInstance()->CreateFrame(I_FrameImage::FT_IMAGE, &param));
}

// Creates several frames of depth 1 whose planes lie in one common memory block, frame i using
// plane i. If a frame cannot be made the result is false, and the frames appended before it stay
// in the buffer.
bool C_Buffer::CreateImageFrames(unsigned sizeX, unsigned sizeY, E_DataType type, unsigned count)
{
    if (count == 0)
        return true;
    auto block = std::make_shared<C_ConsecutivePlaneMemory>(sizeX, sizeY, type, count);
    const std::string& frameType = type == DT_RGB ? I_FrameRGB32::FT_RGB : I_FrameImage::FT_IMAGE;
    for (unsigned i = 0; i < count; ++i) {
        C_FrameImageParam param(sizeX, sizeY, 1, type);
        // Each frame's parameters carry a share of the block, so the memory can outlive this
        // function for as long as a share is kept.
        param.blockShare = block;
        param.blockPlanes = {block->GetPlaneMemory(i)};
        if (!AppendCreated<I_FrameImage>(C_FrameFactory::GetInstance()->CreateFrame(frameType, &param)))
            return false;
    }
    return true;
}

I_FrameProfile* C_Buffer::CreateProfileFrame(unsigned sizeX, unsigned sizeY, E_DataType type)
{
    const C_FrameProfileParam param(sizeX, sizeY, 1, type);
    return AppendCreated<I_FrameProfile>(
        C_FrameFactory::GetInstance()->CreateFrame(I_FrameProfile::FT_PROFILE, &param));
}

// No data type is passed, since the frame kind already fixes it.
I_FrameRGB32* C_Buffer::CreateRGBFrame(unsigned sizeX, unsigned sizeY, unsigned sizeZ)
{
    const C_FrameBaseParam param(sizeX, sizeY, sizeZ);
    return AppendCreated<I_FrameRGB32>(C_FrameFactory::GetInstance()->CreateFrame(I_FrameRGB32::FT_RGB, &param));
}

I_FrameVector2C* C_Buffer::CreateVectorFrame2C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                               E_DataType type, unsigned gridX, unsigned gridY, unsigned gridZ)
{
    const C_FrameVectorParam param(sizeX, sizeY, sizeZ, type, choices);
    auto* frame = AppendCreated<I_FrameVector2C>(
        C_FrameFactory::GetInstance()->CreateFrame(I_FrameVector2C::FT_VECTOR_2C, &param));
    if (frame) {
        frame->SetGridX(gridX);
        // A grid size of 0 in y or z means the same as in x: 16, 0, 8 becomes 16, 16, 8.
        frame->SetGridY(gridY != 0 ? gridY : gridX);
        frame->SetGridZ(gridZ != 0 ? gridZ : gridX);
    }
    return frame;
}

I_FrameVector3C* C_Buffer::CreateVectorFrame3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, unsigned choices,
                                               E_DataType type, unsigned gridX, unsigned gridY, unsigned gridZ)
{
    const C_FrameVectorParam param(sizeX, sizeY, sizeZ, type, choices);
    auto* frame = AppendCreated<I_FrameVector3C>(
        C_FrameFactory::GetInstance()->CreateFrame(I_FrameVector3C::FT_VECTOR_3C, &param));
    if (frame) {
        frame->SetGridX(gridX);
        // The fallback to gridX is written out here as in CreateVectorFrame2C, so a change to the
        // rule has to be made in both.
        frame->SetGridY(gridY != 0 ? gridY : gridX);
        frame->SetGridZ(gridZ != 0 ? gridZ : gridX);
    }
    return frame;
}

void C_Buffer::RemoveAttribute(const std::string& name)
{
    Private::RemoveAttribute(m_attributes, name);
}

void C_Buffer::RemoveAllAttributes()
{
    Private::ClearAttributes(m_attributes);
}

// An index past the end is ignored. Later frames move down by one, so after removing frame 1 the
// former frame 2 is found at index 1.
void C_Buffer::RemoveFrame(unsigned index)
{
    if (index >= m_frames.size())
        return;
    C_Frame* frame = m_frames[index];
    // Taken out of the list before the delete, so the list holds no pointer to a dead frame while
    // the destructor runs.
    m_frames.erase(m_frames.begin() + index);
    delete frame;
}

void C_Buffer::RemoveAllFrames()
{
    // The list still holds the old pointers until the loop is done, so a frame's destructor must
    // not look into this buffer.
    for (C_Frame* frame : m_frames)
        delete frame;
    m_frames.clear();
}

int C_Buffer::GetFrameIndex(const I_Frame* frame) const
{
    // Compares object identity, not content. The stored pointer is converted to I_Frame first,
    // because the base part may lie at another address. Null or an unknown frame gives -1.
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        if (static_cast<const I_Frame*>(m_frames[i]) == frame)
            return int(i);
    return -1;
}

I_AttributeBase* C_Buffer::GetAttribute(const std::string& name) const
{
    return Private::FindAttribute(m_attributes, name);
}

I_Frame* C_Buffer::GetFrame(unsigned index) const
{
    return index < m_frames.size() ? m_frames[index] : nullptr;
}

// Takes over all frames and attributes without copying them, replacing what this buffer had. A
// null source just empties this buffer.
void C_Buffer::MoveFrom(I_Buffer* source)
{
    if (source == this)
        return;
    // A foreign source is refused before this buffer loses anything.
    auto* other = dynamic_cast<C_Buffer*>(source);
    if (source && !other)
        throw std::bad_cast();
    RemoveAllAttributes();
    RemoveAllFrames();
    if (!other)
        return;
    // The frame objects keep their addresses, and the source receives this buffer's emptied frame
    // list.
    m_frames.swap(other->m_frames);
    m_attributes.swap(other->m_attributes);
}

// Without replace the two frames trade places. With replace the first frame takes the slot of the
// second, which is deleted, and the list gets shorter by one. Example with A B C D, first 0 and
// second 2: C is deleted, the list becomes A B A D, and erasing slot 0 leaves B A D. The moved
// frame therefore ends at second - 1 when first is the smaller index, otherwise at second.
void C_Buffer::ExchangeFrames(unsigned first, unsigned second, bool replace)
{
    const auto count = unsigned(m_frames.size());
    if (first >= count)
        STRATUM_THROW_INDEX("The source index is out of bounds.", first, count - 1u);
    if (second >= count)
        STRATUM_THROW_INDEX("The destination index is out of bounds.", second, count - 1u);
    // With replace, equal indices would delete the very frame that is to be kept.
    if (first == second)
        RTE_THROW(RTE::Exception, QStringLiteral("Frames must be different"));
    if (!replace) {
        std::swap(m_frames[first], m_frames[second]);
        return;
    }
    delete m_frames[second];
    m_frames[second] = m_frames[first];
    m_frames.erase(m_frames.begin() + first);
}

// Moves one frame out of the source; it replaces, and thereby deletes, the frame at the
// destination, or is appended when the destination equals the frame count. Within one buffer the
// destination refers to the list after removal: in A B C, moving 0 to 1 deletes C and leaves B A,
// while moving 0 to 2 gives B C A.
void C_Buffer::MoveFrameFrom(I_Buffer* source, unsigned sourceIndex, unsigned destinationIndex)
{
    I_Frame* frame = source ? source->GetFrame(sourceIndex) : nullptr;
    if (!frame) {
        const unsigned sourceCount = source ? source->GetNumberOfFrames() : 0u;
        STRATUM_THROW_INDEX("The source index is out of bounds.", sourceIndex, sourceCount - 1u);
    }
    // Checked against the count after the frame left its source, before anything moves,
    // so that a refused call loses no frame.
    const auto count = unsigned(m_frames.size()) - (source == this ? 1u : 0u);
    if (destinationIndex > count)
        STRATUM_THROW_INDEX("The destination index is out of bounds.", destinationIndex, count);
    auto* other = dynamic_cast<C_Buffer*>(source);
    if (!other)
        throw std::bad_cast();
    C_Frame* moved = other->m_frames[sourceIndex];
    other->m_frames.erase(other->m_frames.begin() + sourceIndex);
    // The size is read again after the erase, which matters when source and destination are the
    // same buffer.
    if (destinationIndex == m_frames.size()) {
        m_frames.push_back(moved);
    } else {
        delete m_frames[destinationIndex];
        m_frames[destinationIndex] = moved;
    }
}

// The old frame is deleted and the new one becomes the buffer's property.
void C_Buffer::ReplaceFrame(unsigned index, I_Frame* frame)
{
    if (!frame)
        RTE_THROW(RTE::Exception, QStringLiteral("The new frame must not be NULL."));
    if (index >= m_frames.size())
        STRATUM_THROW_INDEX("The index is out of bounds.", index, unsigned(m_frames.size()) - 1u);
    auto* own = dynamic_cast<C_Frame*>(frame);
    // A frame that is not a C_Frame is left with the caller. Replacing a frame by itself must do
    // nothing, because the delete below would destroy the frame being stored.
    if (!own || own == m_frames[index])
        return;
    delete m_frames[index];
    m_frames[index] = own;
}

I_AttributeBase* C_Buffer::CreateAttribute(const std::string& name, E_AttributeType type)
{
    return Private::CreateAttribute(m_attributes, name, type);
}

// Past the end GetFrame gives null, and the cast of null is null, so the answer is false.
bool C_Buffer::IsVectorFrame(unsigned index) const
{
    return dynamic_cast<const I_FrameVector*>(GetFrame(index)) != nullptr;
}

} // namespace BufferApi
