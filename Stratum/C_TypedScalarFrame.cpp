/*
 * Keeps a named scalar field as a component of a frame, or of every frame of a buffer, and copies,
 * imports, exports, scales and removes it. A handle stores the buffer or frame pointer, the name
 * and an existence flag, and looks its components up afresh on each access. The flag is set at
 * construction and changed only by the handle's own calls, so it does not follow changes made
 * elsewhere. Copying between buffers goes through handles, then frame by frame, down to plane
 * copies that need equal sizes. Import checks its whole input before it changes the destination.
 */
#include "Stratum/C_TypedScalarFrame.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_PlaneBase.h"
#include "Trellis/LinearScale.h"

#include <cstring>
#include <memory>
#include <vector>

namespace BufferApi {

namespace {

// Components hand out their scale only through a non-const accessor; it is only read here.
const Mv::LinearScale& ScaleOf(const I_Component* component)
{
    return const_cast<I_Component*>(component)->GetScale();
}

// Copies a plane into one of the same size: one block for equal element types, value by
// value (converted) otherwise.
void CopyPlane(const I_PlaneBase* source, I_PlaneBase* destination)
{
    // The size is taken from the source alone, and neither branch checks the destination. Callers
    // must have made sure that both planes have the same width and height.
    const unsigned width = source->GetWidth();
    const unsigned height = source->GetHeight();
    // A block copy would reinterpret the bytes of another element type, so unequal types go
    // through the value accessors, which convert each element.
    if (source->GetDataType() != destination->GetDataType()) {
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                destination->SetValueUnchecked(x, y, source->GetValueUnchecked(x, y));
        return;
    }
    // Widening the width first makes the product std::size_t arithmetic: on a 64-bit platform a
    // 70000 x 70000 plane gives 4.9 billion elements, which would wrap in unsigned. The single
    // block also relies on rows being stored without padding.
    const std::size_t bytes = std::size_t(width) * height * GetDataTypeSize(source->GetDataType());
    // An empty plane may have no data pointer, and memcpy must not get a null pointer even for
    // zero bytes.
    if (bytes != 0)
        std::memcpy(destination->GetData(), const_cast<I_PlaneBase*>(source)->GetData(), bytes);
}

// A null plane counts as a mismatch, so results of GetPlane can be passed in without a check of
// their own.
bool SameSize(const I_PlaneBase* first, const I_PlaneBase* second)
{
    return first && second && first->GetWidth() == second->GetWidth() && first->GetHeight() == second->GetHeight();
}

} // namespace

// Throws on a null buffer. A buffer without frames gets no component, because the typed scalar
// lives only in frames.
C_TypedScalarFrame CreateTypedScalarFrameBound(I_Buffer* buffer, const std::string& name, E_DataType type)
{
    if (!buffer)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Buffer must not be empty."));
    const unsigned frames = buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < frames; ++i)
        CreateTypedScalarInFrame(buffer->GetFrame(i), name, type);
    // The handle is built after the loop because its constructor looks into frame 0 once to set
    // the existence flag.
    return C_TypedScalarFrame(buffer, name);
}

// FindComponent reads m_buffer, m_frame and m_name, so m_existing has to stay declared after them
// in the class; members are initialised in declaration order.
C_TypedScalarFrame::C_TypedScalarFrame(I_Buffer* buffer, const std::string& name)
    : m_buffer(buffer), m_name(name), m_existing(FindComponent(0) != nullptr)
{
}

// With m_frame set, the index given to FindComponent is ignored and m_buffer stays null. Methods
// that need a whole buffer, such as CopyFrom and ImportFromBuffer, therefore throw on such a
// handle.
C_TypedScalarFrame::C_TypedScalarFrame(I_Frame* frame, const std::string& name)
    : m_frame(frame), m_name(name), m_existing(FindComponent(0) != nullptr)
{
}

void C_TypedScalarFrame::Copy(const I_Buffer* source, const std::list<std::string>& names, I_Buffer* destination)
{
    if (!source || !destination || source == destination)
        return;
    std::list<std::string> chosen = names;
    // Only frame 0 is asked for names, so a typed scalar that exists just in later frames is not
    // picked up by an empty list.
    if (chosen.empty() && source->GetNumberOfFrames() > 0)
        for (const std::string& name : GetNamesOfFrameBoundTypedScalars(source->GetFrame(0)))
            chosen.push_back(name);
    for (const std::string& name : chosen) {
        // The source handle only reads.
        const C_TypedScalarFrame from(const_cast<I_Buffer*>(source), name);
        // Names the source lacks in frame 0 are skipped without an error, and the destination
        // keeps whatever it has under them.
        if (from.IsExisting())
            C_TypedScalarFrame(destination, name).CopyFrom(from);
    }
}

void C_TypedScalarFrame::Copy(const I_Frame* source, const std::list<std::string>& names, I_Frame* destination)
{
    // Source and destination may be the same frame here; the component overload returns when it
    // finds its target to be the source.
    if (!source || !destination)
        return;
    std::list<std::string> chosen = names;
    if (chosen.empty())
        for (const std::string& name : GetNamesOfFrameBoundTypedScalars(source))
            chosen.push_back(name);
    for (const std::string& name : chosen)
        if (const I_Component* component = FindComponent(source, name))
            Copy(component, name, destination);
}

// Creates the typed scalar in all frames of this buffer first, then copies values and scale frame
// by frame. A source handle over one frame supplies that frame's component to every destination
// frame. A source over a buffer is matched by index: with 3 source and 5 destination frames,
// frames 3 and 4 get the component but no copied values. A source that does not exist leaves the
// destination unchanged.
void C_TypedScalarFrame::CopyFrom(const C_TypedScalarFrame& source)
{
    if (!source.m_existing)
        return;
    const I_Component* model = source.FindComponent(0);
    if (!model)
        return;
    // The element type of the source's first component is used for all destination frames. Where a
    // later source frame differs, the component overload of Copy recreates the target in that
    // frame's type.
    const E_DataType type = model->GetDataType();
    if (!m_buffer)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Buffer must not be empty."));
    const unsigned frames = m_buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < frames; ++i)
        CreateTypedScalarInFrame(m_buffer->GetFrame(i), m_name, type);
    // The flag is refreshed before the copying because a handle built before the typed scalar was
    // created still holds false.
    m_existing = FindComponent(0) != nullptr;
    for (unsigned i = 0; i < frames; ++i) {
        I_Frame* frame = m_buffer->GetFrame(i);
        const I_Component* from = source.m_frame ? source.FindComponent(0)
                                  : i < source.FrameCount() ? source.FindComponent(i)
                                                            : nullptr;
        if (from && FindComponent(frame, m_name))
            Copy(from, m_name, frame);
    }
}

// Works in three passes: check all frames to be copied, replace the typed scalar in every
// destination frame, then copy pixels and scales. An exception from the checks leaves the old
// typed scalar in place.
void C_TypedScalarFrame::ImportFromBuffer(const I_Buffer* source)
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
    // With 5 destination and 3 source frames only 3 are checked and filled; the other 2 still get
    // a new component in the recreation pass.
    const unsigned frames = std::min(m_buffer->GetNumberOfFrames(), source->GetNumberOfFrames());

    // Every frame that is copied must match, so that the block copies stay inside the planes.
    std::vector<const I_Component*> pixels(frames);
    for (unsigned i = 0; i < frames; ++i) {
        const I_Frame* target = m_buffer->GetFrame(i);
        const I_Frame* from = source->GetFrame(i);
        if (!dynamic_cast<const I_FrameImage*>(from))
            RTE_THROW(RTE::Exception, QStringLiteral("Source is no image!"));
        // A null result is treated as a size mismatch. The component pointers are kept so that the
        // copy pass need not search for them again.
        pixels[i] = Private::PixelsOfSize(from, sizeX, sizeY, sizeZ);
        if (!pixels[i] || target->GetSizeX() != sizeX || target->GetSizeY() != sizeY
            || target->GetSizeZ() != sizeZ)
            RTE_THROW(RTE::Exception,
                      QStringLiteral("Source image has other size than typed scalar in destination!"));
    }
    // With no destination frames the loop above has checked nothing, so this case needs its own
    // error.
    if (m_buffer->GetNumberOfFrames() == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Source image has other size than typed scalar in destination!"));

    // The old components go before the new ones are made, so that none of a former element type
    // stays behind, also in frames beyond the copied range.
    const unsigned all = m_buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < all; ++i)
        if (FindComponent(m_buffer->GetFrame(i), m_name))
            m_buffer->GetFrame(i)->RemoveComponentByName(TYPED_SCALAR_PREFIX + m_name);
    // Frame 0 of the source decides the type for all frames. Later images of another type are
    // converted value by value in CopyPlane.
    const E_DataType type = first->GetDataType();
    for (unsigned i = 0; i < all; ++i)
        CreateTypedScalarInFrame(m_buffer->GetFrame(i), m_name, type);
    m_existing = true;

    for (unsigned i = 0; i < frames; ++i) {
        I_Component* target = FindComponent(m_buffer->GetFrame(i), m_name);
        for (unsigned z = 0; z < sizeZ; ++z) {
            const I_PlaneBase* from = pixels[i]->GetPlane(z);
            I_PlaneBase* to = target->GetPlane(z);
            CopyPlane(from, to);
        }
        // Each frame takes the scale of its own source image, so scales may differ between frames
        // after an import.
        target->SetScale(ScaleOf(pixels[i]));
    }
}

// Returns null only when the typed scalar does not exist. An index past the last frame gives an
// empty buffer, and a missing component in a chosen frame throws.
I_Buffer* C_TypedScalarFrame::ExportToBuffer(int frameIndex) const
{
    if (!m_existing)
        return nullptr;
    double factor = 1.0;
    double offset = 0.0;
    QString unit;
    QString description;
    // This reads the scale of frame 0, and every exported frame gets it, even when a single later
    // frame is chosen.
    GetLinearScale(factor, offset, unit, description);
    const Mv::LinearScale scale(factor, offset, unit, description);

    std::vector<unsigned> chosen;
    // A handle over one frame has a frame count of 0, so its only frame is chosen directly and the
    // requested index plays no part.
    if (m_frame)
        chosen.push_back(0);
    else if (frameIndex < 0)
        for (unsigned i = 0; i < FrameCount(); ++i)
            chosen.push_back(i);
    else if (unsigned(frameIndex) < FrameCount())
        chosen.push_back(unsigned(frameIndex));

    // The smart pointer frees the partly filled buffer if a later frame throws; release() hands it
    // to the caller at the end.
    std::unique_ptr<I_Buffer> result(CreateBuffer());
    for (unsigned index : chosen) {
        const I_Component* component = FindComponent(index);
        if (!component)
            RTE_THROW(RTE::Exception, QStringLiteral("Typed scalar is missing in frame %1.").arg(index));
        const unsigned sizeZ = component->GetNumberOfPlanes();
        // The planes of the component set the image size, not the frame that holds it. A component
        // without planes gives 0 x 0 x 0.
        const I_PlaneBase* first = sizeZ > 0 ? component->GetPlane(0) : nullptr;
        const unsigned sizeX = first ? first->GetWidth() : 0;
        const unsigned sizeY = first ? first->GetHeight() : 0;
        I_FrameImage* frame = result->CreateImageFrame(sizeX, sizeY, sizeZ, component->GetDataType());
        I_Component* pixels =
            frame ? Private::FindComponentExactly(frame, I_FrameImage::COMPONENT_PIXEL) : nullptr;
        if (!pixels)
            RTE_THROW(RTE::Exception, QStringLiteral("Can't create an image frame of this data type."));
        for (unsigned z = 0; z < sizeZ; ++z) {
            const I_PlaneBase* from = component->GetPlane(z);
            I_PlaneBase* to = pixels->GetPlane(z);
            // The image was sized after plane 0 only, so each further plane is checked before its
            // block copy.
            if (!SameSize(from, to))
                RTE_THROW(RTE::Exception, QStringLiteral("Planes of typed scalar differ in size."));
            CopyPlane(from, to);
        }
        pixels->SetScale(scale);
    }
    return result.release();
}

I_Component* C_TypedScalarFrame::GetComponent(unsigned frameIndex) const
{
    return FindComponent(frameIndex);
}

void C_TypedScalarFrame::GetLinearScale(double& factor, double& offset, QString& unit, QString& description) const
{
    const I_Component* component = m_existing ? FindComponent(0) : nullptr;
    // Without a component the outputs come from a default-constructed scale, so they are assigned
    // in either case.
    const Mv::LinearScale scale = component ? ScaleOf(component) : Mv::LinearScale();
    factor = scale.getFactor();
    offset = scale.getOffset();
    unit = scale.getUnit();
    description = scale.getDescription();
}

void C_TypedScalarFrame::SetLinearScale(double factor, double offset, const QString& unit,
                                        const QString& description)
{
    if (!m_existing)
        return;
    const Mv::LinearScale scale(factor, offset, unit, description);
    // FrameCount is 0 for a handle over one frame, so the loop count is set to 1 there;
    // FindComponent then ignores the index.
    const unsigned frames = m_frame ? 1 : FrameCount();
    for (unsigned i = 0; i < frames; ++i)
        if (I_Component* component = FindComponent(i))
            component->SetScale(scale);
}

void C_TypedScalarFrame::Remove()
{
    if (m_existing) {
        if (m_frame) {
            // A handle over one frame deletes the typed scalar of that frame.
            if (FindComponent(m_frame, m_name))
                m_frame->RemoveComponentByName(TYPED_SCALAR_PREFIX + m_name);
        } else {
            const unsigned frames = FrameCount();
            for (unsigned i = 0; i < frames; ++i)
                m_buffer->GetFrame(i)->RemoveComponentByName(TYPED_SCALAR_PREFIX + m_name);
        }
    }
    // With the flag cleared, a second Remove does nothing and ExportToBuffer returns null.
    m_existing = false;
}

I_Component* C_TypedScalarFrame::FindComponent(unsigned frameIndex) const
{
    // The single frame takes precedence over the index. For a buffer handle FrameAt turns an index
    // out of range into a null frame.
    return FindComponent(m_frame ? m_frame : FrameAt(frameIndex), m_name);
}

I_Component* C_TypedScalarFrame::FindComponent(const I_Frame* frame, const std::string& name)
{
    return Private::FindComponentExactly(frame, TYPED_SCALAR_PREFIX + name);
}

void C_TypedScalarFrame::Copy(const I_Component* source, const std::string& name, I_Frame* destination)
{
    if (!source || !destination)
        return;
    I_Component* target = FindComponent(destination, name);
    // Same component on both sides: returning here keeps memcpy from getting overlapping ranges.
    if (target == source)
        return;
    if (!target || target->GetDataType() != source->GetDataType()) {
        // A typed scalar of another element type is made anew in the source's type.
        CreateTypedScalarInFrame(destination, name, source->GetDataType());
        // The earlier pointer was null or named the component of the other type, so it is looked
        // up again after creation.
        target = FindComponent(destination, name);
    }
    // Differing plane counts are allowed: 5 source planes against 3 target planes copy planes 0 to
    // 2. Planes of unequal size are skipped and keep their values.
    const unsigned planes = std::min(source->GetNumberOfPlanes(), target->GetNumberOfPlanes());
    for (unsigned z = 0; z < planes; ++z) {
        const I_PlaneBase* from = source->GetPlane(z);
        I_PlaneBase* to = target->GetPlane(z);
        if (SameSize(from, to))
            CopyPlane(from, to);
    }
    // The scale is taken over even when planes were skipped for their size.
    target->SetScale(ScaleOf(source));
}

unsigned C_TypedScalarFrame::FrameCount() const
{
    return m_buffer ? m_buffer->GetNumberOfFrames() : 0;
}

I_Frame* C_TypedScalarFrame::FrameAt(unsigned index) const
{
    return index < FrameCount() ? m_buffer->GetFrame(index) : nullptr;
}

} // namespace BufferApi
