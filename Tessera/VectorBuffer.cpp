/*
 * Manages a sequence of vector volumes, the frames, held by shared pointers, together with one set
 * of global attributes. Construction from existing frames shares the volumes and checks that they
 * match, while copy construction makes new volumes. Assignment depends on HasOwnerShip: an owning
 * buffer replaces its frames, any other writes into the volumes it already has. Arithmetic first
 * verifies all frame pairs, then works frame by frame, and the free operators apply the compound
 * ones to a copy.
 */
#include "Tessera/VectorBuffer.h"

#include "Tessera/AttributesContainer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ScalarFieldVariant.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/TypeIds.h"

#include "Keel/Exception.h"
#include "Trellis/LinearScale.h"

#include <QMetaType>

#include <utility>

namespace DataObjects {

namespace {

// The static local makes the registration run once, on the first call, even when several threads
// arrive together.
void RegisterMetaType()
{
    static const int id =
        qRegisterMetaType<std::shared_ptr<const VectorBuffer>>("std::shared_ptr<const DataObjects::VectorBuffer>");
    static_cast<void>(id);
}

// Puts an empty container in place of a missing one, because the other methods dereference the
// global attributes without a check.
std::unique_ptr<Attributes> OrEmpty(std::unique_ptr<Attributes> attributes)
{
    if (attributes == nullptr)
        return std::make_unique<AttributesContainer>();
    return attributes;
}

// Wraps each field in a volume of its own, so three fields become three frames.
VectorBuffer::Frames FramesOf(const std::vector<std::shared_ptr<VectorField>>& fields)
{
    VectorBuffer::Frames frames;
    frames.reserve(fields.size());
    for (const auto& field : fields)
        frames.push_back(std::make_shared<VectorVolume>(field));
    return frames;
}

} // namespace

VectorBuffer::VectorBuffer()
    : m_globalAttributes(std::make_unique<AttributesContainer>())
{
}

// Delegates to the default constructor so that the global attributes exist. CheckFrames is not
// needed, as every frame is built from the same arguments.
VectorBuffer::VectorBuffer(const Math::Size3T<unsigned int>& size, unsigned int frameCount, unsigned int gridX,
                           unsigned int gridY, unsigned int gridZ, bool hasVz, unsigned int choices)
    : VectorBuffer()
{
    RTE_VERIFY(frameCount != 0, QStringLiteral("Size of VectorBuffer must be > 0"));
    m_frames.reserve(frameCount);
    for (unsigned int i = 0; i < frameCount; ++i)
        m_frames.push_back(std::make_shared<VectorVolume>(size, gridX, gridY, gridZ, hasVz, choices));
}

VectorBuffer::VectorBuffer(unsigned int width, unsigned int height, unsigned int depth, unsigned int frameCount,
                           unsigned int gridX, unsigned int gridY, unsigned int gridZ, bool hasVz,
                           unsigned int choices)
    : VectorBuffer(Math::Size3T<unsigned int>(width, height, depth), frameCount, gridX, gridY, gridZ, hasVz, choices)
{
}

VectorBuffer::VectorBuffer(const Frames& frames)
    : VectorBuffer(frames, std::unique_ptr<Attributes>())
{
}

// Copies the attributes, so later changes to the caller's container do not reach the buffer.
VectorBuffer::VectorBuffer(const Frames& frames, const AttributesContainer& globalAttributes)
    : VectorBuffer(frames, std::make_unique<AttributesContainer>(globalAttributes))
{
}

// Copies the pointers, not the volumes: a change made through the buffer is seen by everyone else
// who holds the same frames. The attributes, in contrast, are taken over.
VectorBuffer::VectorBuffer(const Frames& frames, std::unique_ptr<Attributes> globalAttributes)
    : m_frames(frames)
    , m_globalAttributes(OrEmpty(std::move(globalAttributes)))
{
    RegisterMetaType();
    CheckFrames();
}

// The wrapped fields must pass the same checks as ready-made frames, so an empty list is refused
// and so are fields of different sizes.
VectorBuffer::VectorBuffer(const std::vector<std::shared_ptr<VectorField>>& fields)
    : VectorBuffer()
{
    m_frames = FramesOf(fields);
    CheckFrames();
}

VectorBuffer::VectorBuffer(std::shared_ptr<VectorVolume> frame)
    : VectorBuffer(Frames{std::move(frame)})
{
}

VectorBuffer::VectorBuffer(std::shared_ptr<VectorField> field)
    : VectorBuffer(Frames{std::make_shared<VectorVolume>(std::move(field))})
{
}

// Moves the volume into a new shared one, which the buffer holds from then on.
VectorBuffer::VectorBuffer(VectorVolume&& frame)
    : VectorBuffer(Frames{std::make_shared<VectorVolume>(std::move(frame))})
{
}

// Gives the copy a new volume for each frame, so the two buffers hold no volume object in common.
// The destruction callback stays with the original and does not run for the copy.
VectorBuffer::VectorBuffer(const VectorBuffer& other)
    : Variant(other)
    , m_globalAttributes(std::make_unique<AttributesContainer>(*other.m_globalAttributes))
{
    m_frames.reserve(other.m_frames.size());
    for (const auto& frame : other.m_frames)
        m_frames.push_back(std::make_shared<VectorVolume>(*frame));
}

VectorBuffer::VectorBuffer(VectorBuffer&& other) noexcept
    : Variant(other)
    , m_frames(std::move(other.m_frames))
    , m_globalAttributes(std::move(other.m_globalAttributes))
    , m_destructionCallback(std::move(other.m_destructionCallback))
{
    // A moved-from std::function may still hold its target. Resetting it ensures that the callback
    // runs for the new buffer only, not a second time when other is destroyed.
    other.m_frames.clear();
    other.m_destructionCallback = nullptr;
}

VectorBuffer::~VectorBuffer()
{
    if (!m_destructionCallback)
        return;
    // The callback runs before the members are destroyed, so it can still read the frames and
    // attributes of the buffer it is given.
    try {
        m_destructionCallback(*this);
    } catch (...) {
        // A destructor must not throw; the failure has been logged where it was raised.
    }
}

// Starts from the default constructor to bypass CheckFrames, which would refuse unequal volumes.
// Only an empty list is rejected here, so the frames may differ in size, grids, choices or scalar
// field names. The volumes are shared with the caller.
VectorBuffer VectorBuffer::CreateWithDifferentVolumeSizes(const Frames& frames,
                                                          std::unique_ptr<Attributes> globalAttributes)
{
    RTE_VERIFY(!frames.empty(), QStringLiteral("Size of VectorBuffer must be > 0"));
    VectorBuffer buffer;
    buffer.m_frames = frames;
    buffer.m_globalAttributes = OrEmpty(std::move(globalAttributes));
    return buffer;
}

VectorBuffer& VectorBuffer::operator=(const VectorBuffer& other)
{
    DeepCopyFrom(other);
    return *this;
}

void VectorBuffer::DeepCopyFrom(const VectorBuffer& other)
{
    // Without this, a buffer that does not own its frames would assign each volume to itself for
    // nothing.
    if (this == &other)
        return;
    // The other may view the very buffer this one views: its attributes are read first.
    const AttributesContainer globalAttributes(*other.m_globalAttributes);
    // An owning buffer may change its number of frames. The new volumes are built in a local list
    // first, so a failed copy leaves the old frames in place; anyone else holding an old volume
    // keeps it unchanged.
    if (HasOwnerShip()) {
        Frames frames;
        frames.reserve(other.m_frames.size());
        for (const auto& frame : other.m_frames)
            frames.push_back(std::make_shared<VectorVolume>(*frame));
        m_frames = std::move(frames);
    } else {
        // Here the data goes into the existing volumes, so the counts must agree: three frames
        // cannot take two. The check also keeps the index loops below within other's frames.
        RTE_VERIFY(m_frames.size() == other.m_frames.size(), QStringLiteral("Buffers have different number of frames"));
        // Every frame is checked before the first is written, so a refusal changes nothing.
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            m_frames[i]->VerifyAssignable(*other.m_frames[i]);
        for (std::size_t i = 0; i < m_frames.size(); ++i)
            *m_frames[i] = *other.m_frames[i];
    }
    // Clearing first removes attributes that the other buffer does not have; a merge alone would
    // leave them behind.
    m_globalAttributes->clear();
    m_globalAttributes->merge(globalAttributes, false);
}

VectorBuffer& VectorBuffer::operator=(VectorBuffer&& other)
{
    MoveFrom(std::move(other));
    return *this;
}

// Swaps when this buffer owns its frames and copies otherwise, because swapping pointers would
// leave the memory behind a non-owning buffer unwritten. Only the ownership of this side is asked:
// after a swap with a non-owning buffer, this one is non-owning too.
void VectorBuffer::MoveFrom(VectorBuffer&& other)
{
    if (this == &other)
        return;
    if (!HasOwnerShip()) {
        DeepCopyFrom(other);
        return;
    }
    // The old frames and attributes pass to other and live until it lets go of them. The
    // destruction callbacks are not swapped; each stays with its own object.
    m_frames.swap(other.m_frames);
    m_globalAttributes.swap(other.m_globalAttributes);
}

QString VectorBuffer::getTypeIdentifier() const
{
    return TypeIds::VectorBuffer;
}

// Extends getAttributes by the scales. One scale per axis is added for each frame, in frame order,
// so index 2 in each scale list belongs to the third frame.
GlobalAndFrameAttributes VectorBuffer::getAllAttributes() const
{
    GlobalAndFrameAttributes all = getAttributes();
    for (const auto& frame : m_frames) {
        all.scalesX.push_back(frame->GetScaleX());
        all.scalesY.push_back(frame->GetScaleY());
        all.scalesZ.push_back(frame->GetScaleZ());
        all.scalesI.push_back(frame->GetScaleI());
    }
    return all;
}

std::unique_ptr<Variant> VectorBuffer::createCopy() const
{
    return std::make_unique<VectorBuffer>(*this);
}

GlobalAndFrameAttributes VectorBuffer::getAttributes() const
{
    GlobalAndFrameAttributes all;
    all.global = AttributesContainer(*m_globalAttributes);
    all.frames.reserve(m_frames.size());
    for (const auto& frame : m_frames)
        all.frames.emplace_back(frame->GetAttributes());
    return all;
}

void VectorBuffer::setAllAttributes(const GlobalAndFrameAttributes& attributes)
{
    SetGlobalAttributes(attributes.global);
    // The shorter side decides: five attribute sets for three frames apply the first three, and
    // two sets leave the third frame's attributes untouched.
    const std::size_t count = std::min(attributes.frames.size(), m_frames.size());
    for (std::size_t i = 0; i < count; ++i)
        m_frames[i]->SetAttributes(attributes.frames[i]);
}

void VectorBuffer::SetGlobalAttributes(const Attributes& attributes)
{
    if (&attributes == m_globalAttributes.get())
        return;
    // Copied before the clear, so that a source depending on the held attributes is still read in
    // full.
    const AttributesContainer copy(attributes);
    m_globalAttributes->clear();
    m_globalAttributes->merge(copy, true);
}

// A single frame without ownership makes the whole buffer non-owning. A buffer without frames
// counts as owning, which lets a default-constructed one be assigned any number of frames.
bool VectorBuffer::HasOwnerShip() const
{
    for (const auto& frame : m_frames)
        if (!frame->HasOwnerShip())
            return false;
    return true;
}

// Compares width, height and depth with the first frame, but not the grids. The result is true
// without frames, and front() is called only inside the loop, where a first frame exists.
bool VectorBuffer::AllFramesHaveSameSize() const
{
    for (const auto& frame : m_frames) {
        const VectorVolume& first = *m_frames.front();
        if (frame->GetWidth() != first.GetWidth() || frame->GetHeight() != first.GetHeight() ||
            frame->GetDepth() != first.GetDepth())
            return false;
    }
    return true;
}

// Replaces an earlier callback; an empty one switches the call in the destructor off.
void VectorBuffer::SetDestructionCallback(const DestructionCallback& callback)
{
    m_destructionCallback = callback;
}

// Adds the field to every plane of every frame, so two frames of four planes get eight additions.
// This keeps the names alike across frames, as CheckFrames demands of them.
void VectorBuffer::AddScalarField(const QString& name, BufferApi::E_DataType type, const Mv::LinearScale& scale)
{
    for (const auto& frame : m_frames)
        for (unsigned int z = 0; z < frame->GetDepth(); ++z)
            frame->getPlane(z).GetScalarFields().Add(type, name, nullptr)->SetScaleI(scale);
}

void VectorBuffer::AddScalarField(const QString& name, BufferApi::E_DataType type)
{
    AddScalarField(name, type, Mv::LinearScale(1.0, 0.0, QString(), QString()));
}

// Both grids are compared before the copy, so a refused field leaves the plane unchanged.
void VectorBuffer::SetVectorField(unsigned int frame, unsigned int z, const VectorField& field)
{
    VectorField& plane = GetVectorField(frame, z);
    RTE_VERIFY(field.GetGridX() == plane.GetGridX(), QStringLiteral("Grid sizes differ."));
    RTE_VERIFY(field.GetGridY() == plane.GetGridY(), QStringLiteral("Grid sizes differ."));
    plane.DeepCopyFrom(field);
}

// Works by frame, so a volume listed for two frames receives the factor twice.
VectorBuffer& VectorBuffer::operator*=(float factor)
{
    for (const auto& frame : m_frames)
        *frame *= factor;
    return *this;
}

VectorBuffer& VectorBuffer::operator/=(float divisor)
{
    for (const auto& frame : m_frames)
        *frame /= divisor;
    return *this;
}

// Pairs the frames by index. The check has to come first, since it guarantees that other has a
// frame for each index and that no pair is refused halfway.
VectorBuffer& VectorBuffer::operator+=(const VectorBuffer& other)
{
    VerifySameFrameCount(other);
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        *m_frames[i] += *other.m_frames[i];
    return *this;
}

VectorBuffer& VectorBuffer::operator-=(const VectorBuffer& other)
{
    VerifySameFrameCount(other);
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        *m_frames[i] -= *other.m_frames[i];
    return *this;
}

// Measures each later frame against the first, so a single frame has nothing to differ from and
// passes once the list is not empty.
void VectorBuffer::CheckFrames() const
{
    RTE_VERIFY(!m_frames.empty(), QStringLiteral("Size of VectorBuffer must be > 0"));
    const VectorVolume& first = *m_frames.front();
    // The last plane stands for its volume, plane 3 at a depth of 4. The lists are compared in
    // order, so the same names in another order are refused.
    const QList<QString> names = first.getPlane(first.GetDepth() - 1).GetScalarFields().GetNames();
    for (std::size_t i = 1; i < m_frames.size(); ++i) {
        const VectorVolume& frame = *m_frames[i];
        RTE_VERIFY(frame.GetWidth() == first.GetWidth() && frame.GetHeight() == first.GetHeight() &&
                       frame.GetDepth() == first.GetDepth(),
                   QStringLiteral("volumes have different sizes."));
        RTE_VERIFY(frame.GetGridX() == first.GetGridX(), QStringLiteral("planes have different grids in x."));
        RTE_VERIFY(frame.GetGridY() == first.GetGridY(), QStringLiteral("planes have different grids in y."));
        RTE_VERIFY(frame.GetGridZ() == first.GetGridZ(), QStringLiteral("planes have different grids in z."));
        RTE_VERIFY(frame.GetChoicesCount() == first.GetChoicesCount(),
                   QStringLiteral("planes have different choices counts."));
        RTE_VERIFY(frame.HasVz() == first.HasVz(), QStringLiteral("planes must have same HasVz-state."));
        RTE_VERIFY(frame.getPlane(frame.GetDepth() - 1).GetScalarFields().GetNames() == names,
                   QStringLiteral("scalar field names are different."));
    }
}

// Checks more than the count: each pair of volumes must also accept the operation. The count goes
// first because the loop indexes other's frames by this buffer's size.
void VectorBuffer::VerifySameFrameCount(const VectorBuffer& other) const
{
    RTE_VERIFY(m_frames.size() == other.m_frames.size(),
               QStringLiteral("Arithmetic operations on VectorBuffer  don't allow different sizes."));
    // Every frame is checked before the first is written, so a refusal changes nothing.
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        m_frames[i]->VerifyOperands(*other.m_frames[i]);
}

// The sum is built in a copy of a, so neither operand changes; a mismatch throws from the compound
// operator.
VectorBuffer operator+(const VectorBuffer& a, const VectorBuffer& b)
{
    VectorBuffer result(a);
    result += b;
    return result;
}

VectorBuffer operator-(const VectorBuffer& a, const VectorBuffer& b)
{
    VectorBuffer result(a);
    result -= b;
    return result;
}

VectorBuffer operator*(const VectorBuffer& buffer, float factor)
{
    VectorBuffer result(buffer);
    result *= factor;
    return result;
}

VectorBuffer operator/(const VectorBuffer& buffer, float divisor)
{
    VectorBuffer result(buffer);
    result /= divisor;
    return result;
}

} // namespace DataObjects
