/*
 * Keeps an ordered list of shared image volumes of one pixel type together with one global
 * attribute set, and builds, copies, converts and assigns such buffers. Constructors check their
 * input and wrap it as frames; assignment then depends on HasOwnerShip, since an owning buffer
 * replaces its frame list while any other keeps its volumes and writes into them. Buffers known
 * only as ImageBufferVariant reach the typed code through a dispatch on their pixel type followed
 * by a dynamic_cast. The move constructor leaves its source without a global set, and GlobalSet
 * refuses such a buffer until an assignment gives it a new one. The template bodies are defined
 * here, so the explicit instantiations at the end decide which pixel types and conversions other
 * translation units can link.
 */
#include "Tessera/ImageBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace DataObjects {

namespace {

const QString emptyList = QStringLiteral("Image volume list is empty");
// Also the message for a null image pointer in TakeImages, because each image there is to become
// the single plane of its frame.
const QString noPlane = QStringLiteral("ImageVolume must have at least one z-plane");
const QString unsupportedType = QStringLiteral("Unsupported image type");

// Compares each dimension, not the pixel count: 4 x 6 x 1 and 6 x 4 x 1 both hold 24 pixels but
// are different sizes.
bool SameSize(const Math::Size3T<unsigned int>& a, const Math::Size3T<unsigned int>& b)
{
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

// Whatever kind of Attributes comes in, the result is an AttributesContainer of its own, so a
// buffer built with it does not depend on the lifetime of the source set.
std::unique_ptr<Attributes> CopiedSet(const Attributes& attributes)
{
    return std::make_unique<AttributesContainer>(attributes);
}

// Keeps the given set itself rather than a copy, so a set that views attributes held elsewhere
// goes on viewing them. Null becomes an empty container, which lets the other methods count on a
// set being present after construction.
std::unique_ptr<Attributes> SetOrEmpty(std::unique_ptr<Attributes> attributes)
{
    return attributes ? std::move(attributes) : std::make_unique<AttributesContainer>();
}

// A volume whose planes were moved away has nothing a frame could be read through.
template <class T>
void VerifyHasPlanes(const ImageVolume<T>& volume)
{
    RTE_VERIFY(!volume.empty(), noPlane);
}

} // namespace

template <class T>
ImageBuffer<T>::ImageBuffer() : m_globalAttributes(std::make_unique<AttributesContainer>())
{
}

template <class T>
ImageBuffer<T>::ImageBuffer(ImageBuffer&& other) noexcept
    : ImageBufferVariant(other), m_frames(std::move(other.m_frames)),
      m_globalAttributes(std::move(other.m_globalAttributes))
{
    // The source ends with no frames and a null global set. It can still be destroyed or assigned
    // to, while reading its attributes or copying it is refused by GlobalSet.
    other.m_frames.clear();
}

// GlobalSet runs in the initializer list, so a moved-from source is refused before any frame is
// copied. Each volume is copied through its pointer; copying the pointers alone would make both
// buffers share pixels.
template <class T>
ImageBuffer<T>::ImageBuffer(const ImageBuffer& other)
    : ImageBufferVariant(other), m_globalAttributes(CopiedSet(other.GlobalSet()))
{
    m_frames.reserve(other.m_frames.size());
    for (const auto& frame : other.m_frames)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(*frame));
}

template <class T>
ImageBuffer<T>::ImageBuffer(Image<T>&& image, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(image)));
}

template <class T>
ImageBuffer<T>::ImageBuffer(const Image<T>& image, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    // The named copy is a temporary, so the volume is built from an rvalue as in the overload
    // above and the caller's image stays unchanged.
    m_frames.push_back(std::make_shared<ImageVolume<T>>(Image<T>(image)));
}

template <class T>
ImageBuffer<T>::ImageBuffer(const std::shared_ptr<Image<T>>& image, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    // The pointer is passed on without a copy of the image, so the frame and the caller refer to
    // the same pixels.
    m_frames.push_back(std::make_shared<ImageVolume<T>>(image));
}

template <class T>
ImageBuffer<T>::ImageBuffer(ImageVolume<T>&& volume, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    // Checked before the move, so a refused volume still belongs to the caller unchanged.
    VerifyHasPlanes(volume);
    m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(volume)));
}

template <class T>
ImageBuffer<T>::ImageBuffer(ImageVolume<T>&& volume, std::unique_ptr<Attributes> globalAttributes)
    : m_globalAttributes(SetOrEmpty(std::move(globalAttributes)))
{
    VerifyHasPlanes(volume);
    m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(volume)));
}

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<Image<T>>&& images, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    RTE_VERIFY(!images.empty(), emptyList);
    m_frames.reserve(images.size());
    for (Image<T>& image : images)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(image)));
}

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<ImageVolume<T>>&& volumes, const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    RTE_VERIFY(!volumes.empty(), emptyList);
    // A separate pass over the whole list: if the third of four volumes has no planes, the first
    // two have not been moved out yet.
    std::for_each(volumes.begin(), volumes.end(), VerifyHasPlanes<T>);
    m_frames.reserve(volumes.size());
    for (ImageVolume<T>& volume : volumes)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(volume)));
}

namespace {

// Every element is looked at before the first is taken, so that a refusal leaves the
// caller's list as it was.
template <class T>
std::vector<std::shared_ptr<ImageVolume<T>>> TakeImages(std::vector<std::unique_ptr<Image<T>>>& images)
{
    RTE_VERIFY(!images.empty(), emptyList);
    // A null pointer cannot become a plane, and it has to be found before the loop below starts
    // emptying the caller's pointers.
    for (const auto& image : images)
        RTE_VERIFY(image, noPlane);
    std::vector<std::shared_ptr<ImageVolume<T>>> frames;
    frames.reserve(images.size());
    // Ownership goes from the unique pointer to a shared one and then into a new single-plane
    // volume, without copying pixels. The caller's list keeps its length but its pointers are null
    // afterwards.
    for (auto& image : images)
        frames.push_back(std::make_shared<ImageVolume<T>>(std::shared_ptr<Image<T>>(std::move(image))));
    return frames;
}

// Same order as TakeImages: all checks first, then the transfer. The null test must precede
// VerifyHasPlanes, which dereferences the pointer.
template <class T>
std::vector<std::shared_ptr<ImageVolume<T>>> TakeVolumes(std::vector<std::unique_ptr<ImageVolume<T>>>& volumes)
{
    RTE_VERIFY(!volumes.empty(), emptyList);
    for (const auto& volume : volumes) {
        RTE_VERIFY(volume, QStringLiteral("Given image volume pointer is null!"));
        VerifyHasPlanes(*volume);
    }
    std::vector<std::shared_ptr<ImageVolume<T>>> frames;
    frames.reserve(volumes.size());
    // The unique pointer converts to a shared one, so the caller's volume object itself becomes
    // the frame and its address stays the same.
    for (auto& volume : volumes)
        frames.push_back(std::move(volume));
    return frames;
}

} // namespace

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<std::unique_ptr<Image<T>>>&& images,
                            const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    // Assigned in the body because TakeImages may refuse the list; the list is then untouched and
    // no buffer comes into being.
    m_frames = TakeImages(images);
}

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<std::unique_ptr<Image<T>>>&& images,
                            std::unique_ptr<Attributes> globalAttributes)
    : m_globalAttributes(SetOrEmpty(std::move(globalAttributes)))
{
    m_frames = TakeImages(images);
}

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<std::unique_ptr<ImageVolume<T>>>&& volumes,
                            const AttributesContainer& globalAttributes)
    : m_globalAttributes(CopiedSet(globalAttributes))
{
    m_frames = TakeVolumes(volumes);
}

template <class T>
ImageBuffer<T>::ImageBuffer(std::vector<std::unique_ptr<ImageVolume<T>>>&& volumes,
                            std::unique_ptr<Attributes> globalAttributes)
    : m_globalAttributes(SetOrEmpty(std::move(globalAttributes)))
{
    m_frames = TakeVolumes(volumes);
}

// Copies the pointers only, so the caller and the buffer hold the same volumes and a change made
// through one shows in the other. The checks run on the member after the copy and do not compare
// sizes, as frames may differ.
template <class T>
ImageBuffer<T>::ImageBuffer(const Frames& volumes, const AttributesContainer& globalAttributes)
    : m_frames(volumes), m_globalAttributes(CopiedSet(globalAttributes))
{
    RTE_VERIFY(!m_frames.empty(), emptyList);
    for (const auto& volume : m_frames) {
        RTE_VERIFY(volume, QStringLiteral("Given image volume pointer is null!"));
        VerifyHasPlanes(*volume);
    }
}

template <class T>
ImageBuffer<T>::ImageBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, T value,
                            bool maskValid)
    : m_globalAttributes(std::make_unique<AttributesContainer>())
{
    // Zero frames are refused here; a buffer without frames comes from CreateEmptyImageBuffer
    // instead.
    RTE_VERIFY(frameCount != 0, emptyList);
    m_frames.reserve(frameCount);
    // A new volume is made in each pass. Repeating one pointer frameCount times would make a write
    // to one frame appear in all of them.
    for (unsigned int i = 0; i < frameCount; ++i)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(size, value, maskValid));
}

template <class T>
ImageBuffer<T>::ImageBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, bool maskValid)
    : m_globalAttributes(std::make_unique<AttributesContainer>())
{
    RTE_VERIFY(frameCount != 0, emptyList);
    m_frames.reserve(frameCount);
    for (unsigned int i = 0; i < frameCount; ++i)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(size, maskValid));
}

template <class T>
ImageBuffer<T>::ImageBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount,
                            T value, bool maskValid)
    : ImageBuffer(Math::Size3T<unsigned int>(width, height, depth), frameCount, value, maskValid)
{
}

template <class T>
ImageBuffer<T>::ImageBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount,
                            bool maskValid)
    : ImageBuffer(Math::Size3T<unsigned int>(width, height, depth), frameCount, maskValid)
{
}

// Reads private members of ImageBuffer<S>, a different class from ImageBuffer<T>, which works only
// through the friend template declaration in the header. Each frame is converted by ImageVolume's
// own constructor from a volume of type S. When S equals T, overload resolution prefers the
// ordinary copy constructor.
template <class T>
template <class S>
ImageBuffer<T>::ImageBuffer(const ImageBuffer<S>& other) : m_globalAttributes(CopiedSet(other.GlobalSet()))
{
    m_frames.reserve(other.m_frames.size());
    for (const auto& frame : other.m_frames)
        m_frames.push_back(std::make_shared<ImageVolume<T>>(*frame));
}

template <class T>
ImageBuffer<T>::~ImageBuffer() = default;

template <class T>
std::shared_ptr<ImageBuffer<T>> ImageBuffer<T>::CreateEmptyImageBuffer()
{
    // Plain new is used because the default constructor is private and std::make_shared could not
    // call it.
    return std::shared_ptr<ImageBuffer>(new ImageBuffer());
}

// The single gate to the global set. The pointer is null only after the move constructor has taken
// it; move assignment copies the source's set and leaves the source its own.
template <class T>
const Attributes& ImageBuffer<T>::GlobalSet() const
{
    RTE_VERIFY(m_globalAttributes, QStringLiteral("The image buffer has been moved from"));
    return *m_globalAttributes;
}

// With three frames the indices 0 to 2 pass and 3 is refused; without frames every index is
// refused.
template <class T>
void ImageBuffer<T>::VerifyIndex(std::size_t index) const
{
    RTE_VERIFY(index < m_frames.size(), QStringLiteral("frame does not exist"));
}

template <class T>
ImageBuffer<T>& ImageBuffer<T>::operator=(ImageBuffer&& other)
{
    return MoveFrom(std::move(other));
}

template <class T>
ImageBuffer<T>& ImageBuffer<T>::MoveFrom(ImageBuffer&& other)
{
    // Without this exit, moving an owning buffer onto itself would reach the clear() below and
    // lose all its frames.
    if (this == &other)
        return *this;
    // Copied before anything changes: a moved-from source is refused while this buffer is still
    // intact, and the set installed at the end does not depend on what the write-through below
    // does.
    std::unique_ptr<Attributes> global = CopiedSet(other.GlobalSet());
    // A buffer without frames counts as owning, so an empty or moved-from buffer can receive any
    // number of frames here.
    if (HasOwnerShip()) {
        m_frames = std::move(other.m_frames);
        other.m_frames.clear();
        // Only a set that views a buffer's attributes shows this: the buffer then holds
        // the other's attributes.
        if (m_globalAttributes) {
            // Clearing first removes entries the source does not have; merging alone could leave
            // them behind. The null test above covers a target that was itself moved from.
            m_globalAttributes->clear();
            m_globalAttributes->merge(*other.m_globalAttributes, true);
        }
    } else {
        // A view cannot gain or lose frames, so three frames accept only three. In this branch the
        // source keeps its frame list and only the contents of its volumes are moved.
        RTE_VERIFY(m_frames.size() == other.m_frames.size(), QStringLiteral("Buffers have different number of frames"));
        // Every frame is checked before the first one takes values, so that a refusal
        // leaves the viewed memory as it was.
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i]->VerifyMoveFrom(*other.m_frames[i]);
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i]->MoveFrom(std::move(*other.m_frames[i]));
    }
    // Last step, reached only when all the frames have been taken. The old set is destroyed here,
    // so a reference obtained earlier from GetGlobalAttributes must not be used any more.
    m_globalAttributes = std::move(global);
    return *this;
}

template <class T>
ImageBuffer<T>& ImageBuffer<T>::operator=(const ImageBuffer& other)
{
    return DeepCopyFrom(other);
}

template <class T>
ImageBuffer<T>& ImageBuffer<T>::DeepCopyFrom(const ImageBuffer& other)
{
    if (this == &other)
        return *this;
    std::unique_ptr<Attributes> global = CopiedSet(other.GlobalSet());
    if (HasOwnerShip()) {
        // The copies are collected in a local list and swapped in when complete, so a failure
        // halfway leaves the old frames in place. Volumes are replaced, not overwritten: a frame
        // pointer handed out earlier goes on referring to the old volume.
        Frames frames;
        frames.reserve(other.m_frames.size());
        for (const auto& frame : other.m_frames)
            frames.push_back(std::make_shared<ImageVolume<T>>(*frame));
        m_frames = std::move(frames);
    } else {
        RTE_VERIFY(m_frames.size() == other.m_frames.size(), QStringLiteral("Buffers have different number of frames"));
        // As in MoveFrom, two loops: were checking and copying done in one, a mismatch in the
        // second frame would be found after the first had been overwritten.
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i]->VerifyDeepCopyFrom(*other.m_frames[i]);
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i]->DeepCopyFrom(*other.m_frames[i]);
    }
    m_globalAttributes = std::move(global);
    return *this;
}

// Writes into the existing volumes, so holders of shared frame pointers see the new value. Without
// frames nothing happens, and the global set is left alone.
template <class T>
ImageBuffer<T>& ImageBuffer<T>::operator=(T value)
{
    for (const auto& frame : m_frames)
        *frame = value;
    return *this;
}

template <class T>
ImageBuffer<T> ImageBuffer<T>::operator*(double factor) const
{
    // Works on a deep copy, so this buffer keeps its pixels and the result also carries a copy of
    // the global attributes.
    ImageBuffer result(*this);
    result *= factor;
    return result;
}

template <class T>
ImageBuffer<T> ImageBuffer<T>::operator/(double divisor) const
{
    ImageBuffer result(*this);
    result /= divisor;
    return result;
}

// Changes the volumes in place; for a buffer that views foreign memory this means the viewed
// pixels themselves change.
template <class T>
ImageBuffer<T>& ImageBuffer<T>::operator*=(double factor)
{
    for (const auto& frame : m_frames)
        *frame *= factor;
    return *this;
}

template <class T>
ImageBuffer<T>& ImageBuffer<T>::operator/=(double divisor)
{
    for (const auto& frame : m_frames)
        *frame /= divisor;
    return *this;
}

// Same copy as CreateCopy below, returned through the more general base type.
template <class T>
std::unique_ptr<Variant> ImageBuffer<T>::createCopy() const
{
    return std::make_unique<ImageBuffer>(*this);
}

template <class T>
E_DataType ImageBuffer<T>::GetDataType() const
{
    return PixelTypeOf<T>();
}

template <class T>
Attributes& ImageBuffer<T>::GetGlobalAttributes()
{
    // Called only for its check. Its result is const, so the modifiable reference has to come from
    // the member itself.
    GlobalSet();
    return *m_globalAttributes;
}

template <class T>
const Attributes& ImageBuffer<T>::GetGlobalAttributes() const
{
    return GlobalSet();
}

template <class T>
void ImageBuffer<T>::SetGlobalAttributes(const Attributes& attributes)
{
    // Passing the buffer's own set must be a no-op, because the clear() below would empty the
    // source before it is merged. The comparison also refuses a moved-from buffer.
    if (&GlobalSet() == &attributes)
        return;
    // The set is refilled in place, unlike in assignment, so references to it stay valid and a set
    // that views other attributes passes the change on.
    m_globalAttributes->clear();
    m_globalAttributes->merge(attributes, true);
}

template <class T>
ImageVolume<T>& ImageBuffer<T>::getFrame(unsigned int index)
{
    VerifyIndex(index);
    return *m_frames[index];
}

template <class T>
const ImageVolume<T>& ImageBuffer<T>::getFrame(unsigned int index) const
{
    VerifyIndex(index);
    return *m_frames[index];
}

// Forwards to the typed accessor, which does the index check, and converts the pointer to the
// base. Shared pointers cannot be covariant return types, so the typed versions need names of
// their own.
template <class T>
std::shared_ptr<const ImageVolumeVariant> ImageBuffer<T>::getFrameConstSPtr(unsigned int index) const
{
    return getFrameTConstSPtr(index);
}

template <class T>
std::shared_ptr<ImageVolumeVariant> ImageBuffer<T>::getFrameSPtr(unsigned int index)
{
    return getFrameTSPtr(index);
}

// Returns shared ownership: the volume outlives the buffer while the pointer is held, and until
// the frame is replaced, changes through it show in the buffer.
template <class T>
std::shared_ptr<ImageVolume<T>> ImageBuffer<T>::getFrameTSPtr(unsigned int index)
{
    VerifyIndex(index);
    return m_frames[index];
}

template <class T>
std::shared_ptr<const ImageVolume<T>> ImageBuffer<T>::getFrameTConstSPtr(unsigned int index) const
{
    VerifyIndex(index);
    return m_frames[index];
}

template <class T>
typename ImageBuffer<T>::VolumeSPtr ImageBuffer<T>::operator[](std::size_t index)
{
    VerifyIndex(index);
    return m_frames[index];
}

template <class T>
std::shared_ptr<const ImageVolume<T>> ImageBuffer<T>::operator[](std::size_t index) const
{
    VerifyIndex(index);
    return m_frames[index];
}

// One frame that does not own its memory makes the whole buffer a view: owning, owning, viewing
// gives false. Assignment then leaves the frame list alone for all three.
template <class T>
bool ImageBuffer<T>::HasOwnerShip() const
{
    return std::all_of(m_frames.begin(), m_frames.end(), [](const auto& frame) { return frame->HasOwnerShip(); });
}

template <class T>
void ImageBuffer<T>::AddScalarField(const QString& name, const Mv::LinearScale& scale)
{
    // Fields belong to planes, not to frames or the buffer, so two frames of three planes lead to
    // six Add calls, each result getting the same scale.
    for (const auto& frame : m_frames)
        for (const auto& plane : *frame)
            plane->GetScalarFields().Add(name)->SetScaleI(scale);
}

template <class T>
void ImageBuffer<T>::VerifyAppendable(const ImageVolume<T>& volume) const
{
    VerifyHasPlanes(volume);
    // Only frame 0 is compared: if it is 64 x 64 x 10, a volume of 64 x 64 x 9 is refused. The
    // empty test must come first, as front() on an empty list is undefined.
    RTE_VERIFY(m_frames.empty() || SameSize(volume.GetSize(), m_frames.front()->GetSize()),
               QStringLiteral("Volumes in the resulting buffer would have different sizes"));
}

template <class T>
void ImageBuffer<T>::AppendImageVolume(ImageVolume<T>&& volume)
{
    // Must run before the move, while the volume still has the planes and size to be checked.
    VerifyAppendable(volume);
    m_frames.push_back(std::make_shared<ImageVolume<T>>(std::move(volume)));
}

template <class T>
void ImageBuffer<T>::AppendImageVolume(const ImageVolume<T>& volume)
{
    VerifyAppendable(volume);
    // The volume may be one of this buffer's own frames. The copy is complete before the list
    // grows, and growing moves only pointers, so references to existing frames stay valid.
    m_frames.push_back(std::make_shared<ImageVolume<T>>(volume));
}

// Skips VerifyAppendable altogether, so neither the size nor the presence of planes is checked;
// both are up to the caller.
template <class T>
void ImageBuffer<T>::_appendImageVolumeDontCheckSize(const ImageVolume<T>& volume)
{
    m_frames.push_back(std::make_shared<ImageVolume<T>>(volume));
}

template <class T>
std::unique_ptr<ImageBufferVariant> ImageBuffer<T>::CreateCopy() const
{
    return std::make_unique<ImageBuffer>(*this);
}

template <class T>
void ImageBuffer<T>::Assign(const ImageBufferVariant& other)
{
    // The dispatch turns the run-time pixel type into a compile-time one: the lambda gets a tag
    // object whose nested type is S. A type it does not handle is reported with the given message.
    Private::DispatchPixelType(other.GetDataType(), unsupportedType, [&](auto type) {
        using S = typename decltype(type)::type;
        // The reported pixel type alone does not prove the class, so the cast confirms that the
        // source really is an ImageBuffer<S> before its frames are read.
        const auto* source = dynamic_cast<const ImageBuffer<S>*>(&other);
        RTE_VERIFY(source, QStringLiteral("bad image buffer cast"));
        // With equal types DeepCopyFrom copies directly, and its identity test makes assigning a
        // buffer to itself harmless. Otherwise, for instance int into float, a temporary float
        // buffer is built and moved in. Both paths respect views: frames are then written into the
        // existing volumes and the frame count must match.
        if constexpr (std::is_same_v<S, T>)
            DeepCopyFrom(*source);
        else
            MoveFrom(ImageBuffer(*source));
    });
}

std::unique_ptr<ImageBufferVariant> CreateImageBufferCopyOfOtherType(const ImageBufferVariant& source,
                                                                     const ImageBufferVariant& typeSource)
{
    // Two nested dispatches fix first the target type T and then the source type S, so the body is
    // compiled for every pairing of the two. Only the pixel type of typeSource is read.
    return Private::DispatchPixelType(typeSource.GetDataType(), unsupportedType, [&](auto targetType) {
        using T = typename decltype(targetType)::type;
        return Private::DispatchPixelType(source.GetDataType(), unsupportedType, [&](auto sourceType) {
            using S = typename decltype(sourceType)::type;
            const auto* typed = dynamic_cast<const ImageBuffer<S>*>(&source);
            RTE_VERIFY(typed, QStringLiteral("bad image buffer cast"));
            // With S equal to T this is the plain copy constructor, otherwise the converting one.
            // The explicit base pointer type gives the lambda the same return type for each
            // pairing, which a single dispatch result needs.
            return std::unique_ptr<ImageBufferVariant>(std::make_unique<ImageBuffer<T>>(ImageBuffer<T>(*typed)));
        });
    });
}

std::unique_ptr<ImageBufferVariant> CreateImageBufferOfOtherType(const ImageBufferVariant& typeSource,
                                                                 unsigned int width, unsigned int height,
                                                                 unsigned int depth, unsigned int frameCount,
                                                                 bool maskValid)
{
    return Private::DispatchPixelType(typeSource.GetDataType(), unsupportedType, [&](auto type) {
        using T = typename decltype(type)::type;
        // With a size, a count and a flag this selects the constructor that takes no fill value;
        // it also refuses a frameCount of zero.
        return std::unique_ptr<ImageBufferVariant>(std::make_unique<ImageBuffer<T>>(
            Math::Size3T<unsigned int>(width, height, depth), frameCount, maskValid));
    });
}

// Instantiating the class does not instantiate its member templates, so each converting
// constructor has to be named separately or its callers would fail to link.
#define BRINDLE_BUFFER_FROM(T, S) template ImageBuffer<T>::ImageBuffer(const ImageBuffer<S>&);

// Each type with the converting constructors from the five others.
#define BRINDLE_BUFFER(T, S1, S2, S3, S4, S5)                                       \
    template class ImageBuffer<T>;                                                  \
    BRINDLE_BUFFER_FROM(T, S1)                                                      \
    BRINDLE_BUFFER_FROM(T, S2)                                                      \
    BRINDLE_BUFFER_FROM(T, S3)                                                      \
    BRINDLE_BUFFER_FROM(T, S4)                                                      \
    BRINDLE_BUFFER_FROM(T, S5)

// The first argument is the target type, the rest are the source types; the target is not among
// them because the copy constructor covers it. Six lines with five sources each give 30
// conversions. A further pixel type needs its own line, a further source in every existing line
// and macro, and an extern declaration in the header.
BRINDLE_BUFFER(unsigned char, unsigned short, int, unsigned int, float, double)
BRINDLE_BUFFER(unsigned short, unsigned char, int, unsigned int, float, double)
BRINDLE_BUFFER(int, unsigned char, unsigned short, unsigned int, float, double)
BRINDLE_BUFFER(unsigned int, unsigned char, unsigned short, int, float, double)
BRINDLE_BUFFER(float, unsigned char, unsigned short, int, unsigned int, double)
BRINDLE_BUFFER(double, unsigned char, unsigned short, int, unsigned int, float)

#undef BRINDLE_BUFFER
#undef BRINDLE_BUFFER_FROM

} // namespace DataObjects
