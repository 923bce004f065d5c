/*
 * Copies single planes between frames and fills planes with a constant. The overloads that take a
 * component index turn it into a name with NameOf and go on in the overload that takes a name, so
 * both sides are matched by name. A copy checks its frames and plane indices, finds or adds the
 * destination component, and hands both planes to CopyArea. The constant setters either write
 * through the frame's SetValue or, for images, convert the value once to the stored type and fill
 * the typed plane. Failures leave through Fail, which does not return.
 */
#include "Stratum/C_ComponentOp.h"

#include "Keel/Exception.h"
#include "Stratum/C_FrameFactory.h"
#include "Stratum/C_Plane.h"
#include "Stratum/I_FrameImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace BufferApi {

namespace {

// Being marked noreturn, it lets the checks below stand as plain statements: the code after them
// can rely on the tested pointer or index.
[[noreturn]] void Fail(const char* message)
{
    RTE_THROW(RTE::Exception, QString::fromLatin1(message));
}

const char* const bothNull = "The source and the destination frame must not be NULL.";
const char* const sourcePlaneOut = "The source frame's plane index must not exceed the frame's boundaries.";
const char* const destinationPlaneOut = "The destination frame's plane index must not exceed the frame's boundaries.";
const char* const notInSource = "The component does not exist in the source frame.";
const char* const missingPlane = "The component has fewer planes than its frame.";

// The checks of a copy between two frames, in their order.
void CheckCopy(const I_Frame* source, std::uint32_t sourcePlane, const I_Frame* destination,
               std::uint32_t destinationPlane)
{
    if (!source || !destination)
        Fail(bothNull);
    if (sourcePlane >= source->GetSizeZ())
        Fail(sourcePlaneOut);
    if (destinationPlane >= destination->GetSizeZ())
        Fail(destinationPlaneOut);
}

// The name of the component of that index, for the operations that go on by name.
std::string NameOf(const I_Frame* frame, std::uint32_t component, const char* noFrame, const char* noComponent)
{
    // The null test has to come first, since the next check already calls the frame. Callers pass
    // their own messages because the frame may be the source or the destination.
    if (!frame)
        Fail(noFrame);
    if (component >= frame->GetNumberOfComponents())
        Fail(noComponent);
    return frame->GetComponentName(int(component));
}

int SourceComponent(const I_Frame* source, const std::string& name)
{
    const int index = source->GetComponentIndex(name);
    if (index < 0)
        Fail(notInSource);
    return index;
}

// A component's plane z; a component with fewer planes than its frame is refused.
I_PlaneBase* PlaneOf(const I_Frame* frame, int component, unsigned z)
{
    // GetPlane answers null for a z the component does not have, which can happen even when z lies
    // within the frame's own depth. The callers dereference the result without testing it again.
    I_PlaneBase* plane = frame->GetPlane(component, z);
    if (!plane)
        Fail(missingPlane);
    return plane;
}

// CopyArea resets elements through C_PlaneBase, so a destination plane of another implementation
// is refused here, before a value is written.
C_PlaneBase* Writable(I_PlaneBase* plane)
{
    auto* own = dynamic_cast<C_PlaneBase*>(plane);
    if (!own)
        Fail("Invalid component type.");
    return own;
}

// The destination takes the source values in the common area and its fill value elsewhere.
void CopyArea(const I_PlaneBase& source, C_PlaneBase& destination)
{
    const unsigned width = destination.GetWidth();
    const unsigned height = destination.GetHeight();
    // Only the overlap is copied, which keeps the unchecked reads and writes inside both planes.
    // With a 4 x 3 source and a 6 x 5 destination, w is 4 and h is 3: 12 elements are copied,
    // columns 4 and 5 of the first three rows are reset, and rows 3 and 4 are reset whole.
    const unsigned w = std::min(source.GetWidth(), width);
    const unsigned h = std::min(source.GetHeight(), height);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x)
            destination.SetValueUnchecked(x, y, source.GetValueUnchecked(x, y));
        for (unsigned x = w; x < width; ++x)
            destination.ResetValue(x, y);
    }
    for (unsigned y = h; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            destination.ResetValue(x, y);
}

// Plain numeric conversions between the value types of SetImagePlaneConst.
template <class To, class From>
To Convert(From value)
{
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_same_v<To, double>) {
        return double(value);
    } else if constexpr (std::is_same_v<To, float>) {
        if constexpr (std::is_floating_point_v<From>) {
            // Beyond the float range the nearest float is an infinity.
            if (std::fabs(value) > std::numeric_limits<float>::max())
                return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        }
        return static_cast<float>(value);
    } else if constexpr (std::is_same_v<To, int>) {
        if constexpr (std::is_floating_point_v<From>)
            return TruncateToInt(double(value));
        else
            return int(value);
    } else {
        static_assert(std::is_same_v<To, unsigned short>);
        // Goes through int and keeps the low 16 bits: 70000 becomes 70000 - 65536 = 4464, and -1
        // becomes 65535. Floating point values are thereby reduced to an int by TruncateToInt
        // before the mask is applied.
        const int whole = Convert<int>(value);
        return static_cast<unsigned short>(static_cast<unsigned>(whole) & 0xFFFFu);
    }
}

void CheckFramePlane(const I_Frame* frame, std::uint32_t component, std::uint32_t plane)
{
    if (!frame)
        Fail("Frame must not be NULL.");
    if (component >= frame->GetNumberOfComponents())
        Fail("Component index is out of bounds.");
    if (plane >= frame->GetSizeZ())
        Fail("Plane index is out of bounds.");
}

// Works in at most two passes. When T is not the component's element type, the switch converts the
// value and calls the function again with the stored type, and that second call lands in the typed
// branch. The conversion therefore happens once and not for each element; an int of 70000 for a
// DT_WORD component is turned into 4464 and then stored everywhere.
template <class T>
void FillImagePlane(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane, T value)
{
    CheckFramePlane(frame, component, plane);
    const int index = int(component);
    const E_DataType type = frame->GetComponentDataType(index);
    if (type == GetDataType<T>()) {
        // Matching type codes alone do not give access to the elements, so the plane must also
        // really be an I_Plane<T>.
        auto* typed = dynamic_cast<I_Plane<T>*>(PlaneOf(frame, index, plane));
        if (!typed)
            Fail("Component's data type is not supported.");
        // The loop runs over the plane's own size, which may differ from the frame's.
        const unsigned width = typed->GetWidth();
        const unsigned height = typed->GetHeight();
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                typed->Set(x, y, value);
        return;
    }
    switch (type) {
    case DT_DOUBLE:
        return FillImagePlane(frame, component, plane, Convert<double>(value));
    case DT_FLOAT:
        return FillImagePlane(frame, component, plane, Convert<float>(value));
    case DT_INT32:
        return FillImagePlane(frame, component, plane, Convert<int>(value));
    case DT_WORD:
        return FillImagePlane(frame, component, plane, Convert<unsigned short>(value));
    default:
        Fail("Component's data type is not supported.");
    }
}

} // namespace

void C_ComponentOp::CopyComponent(const I_Frame* source, std::uint32_t component, std::uint32_t sourcePlane,
                                  I_Frame* destination, std::uint32_t destinationPlane)
{
    // NameOf runs before the checks of the other overload, so a wrong component index is reported
    // ahead of a wrong plane index or a null destination.
    CopyComponent(source, NameOf(source, component, "The source frame must not be NULL.", notInSource), sourcePlane,
                  destination, destinationPlane);
}

void C_ComponentOp::CopyComponent(const I_Frame* source, std::string name, std::uint32_t sourcePlane,
                                  I_Frame* destination, std::uint32_t destinationPlane)
{
    // Both frames are tested before the name is looked up, as the lookups below dereference them.
    CheckCopy(source, sourcePlane, destination, destinationPlane);
    const int from = SourceComponent(source, name);
    // The source plane is fetched before the destination is touched, so a source without that
    // plane does not leave a new component behind.
    const I_PlaneBase* sourceData = PlaneOf(source, from, sourcePlane);
    int to = destination->GetComponentIndex(name);
    // A negative index means that the destination lacks the name. AddComponent returns the index
    // of the new component, which saves a second lookup.
    if (to < 0)
        to = int(destination->AddComponent(name, source->GetComponentDataType(from)));
    CopyArea(*sourceData, *Writable(PlaneOf(destination, to, destinationPlane)));
}

I_FrameImage* C_ComponentOp::CopyComponentToImage(const I_Frame* source, std::uint32_t component,
                                                  std::uint32_t sourcePlane, I_FrameImage* destination,
                                                  std::uint32_t destinationPlane)
{
    return CopyComponentToImage(source, NameOf(source, component, bothNull, notInSource), sourcePlane, destination,
                                destinationPlane);
}

I_FrameImage* C_ComponentOp::CopyComponentToImage(const I_Frame* source, std::string name,
                                                  std::uint32_t sourcePlane, I_FrameImage* destination,
                                                  std::uint32_t destinationPlane)
{
    // CheckCopy cannot be used here because a null destination is allowed and asks for a new
    // frame.
    if (!source)
        Fail(bothNull);
    if (sourcePlane >= source->GetSizeZ())
        Fail(sourcePlaneOut);
    const int from = SourceComponent(source, name);
    const I_PlaneBase* sourceData = PlaneOf(source, from, sourcePlane);

    // Owns only a frame made here. Any failure before the release below frees it, while a frame
    // passed in by the caller is never owned by this pointer.
    std::unique_ptr<I_FrameImage> created;
    if (!destination) {
        // The new image has a depth of 1, so with a null destination the only destinationPlane
        // that passes the check further down is 0.
        const C_FrameImageParam param(source->GetSizeX(), source->GetSizeY(), 1, source->GetComponentDataType(from));
        I_Frame* frame = C_FrameFactory::GetInstance()->CreateFrame(I_FrameImage::FT_IMAGE, &param);
        created.reset(dynamic_cast<I_FrameImage*>(frame));
        if (!created) {
            // The failed cast left created empty, so the frame from the factory has to be deleted
            // by hand.
            delete frame;
            Fail("Invalid component type.");
        }
        destination = created.get();
    }
    if (destinationPlane >= destination->GetSizeZ())
        Fail(destinationPlaneOut);
    I_PlaneBase* target = destination->GetImagePlane(destinationPlane);
    if (!target)
        Fail(missingPlane);
    CopyArea(*sourceData, *Writable(target));
    // Ownership passes to the caller; for a destination that was passed in, the pointer is empty
    // and this does nothing.
    created.release();
    return destination;
}

I_Frame* C_ComponentOp::CopyImageToComponent(const I_FrameImage* source, std::uint32_t sourcePlane,
                                             I_Frame* destination, std::uint32_t component,
                                             std::uint32_t destinationPlane)
{
    // The index refers to a component of the destination, so this overload cannot add one; only
    // the overload with a name can.
    return CopyImageToComponent(source, sourcePlane, destination,
                                NameOf(destination, component, "The destination frame must not be NULL.",
                                       "The component does not exist in the destination frame."),
                                destinationPlane);
}

I_Frame* C_ComponentOp::CopyImageToComponent(const I_FrameImage* source, std::uint32_t sourcePlane,
                                             I_Frame* destination, std::string name, std::uint32_t destinationPlane)
{
    CheckCopy(source, sourcePlane, destination, destinationPlane);
    const I_PlaneBase* sourceData = source->GetImagePlane(sourcePlane);
    if (!sourceData)
        Fail(missingPlane);
    int to = destination->GetComponentIndex(name);
    // The new component takes the element type of the image plane itself, not one looked up by
    // component.
    if (to < 0)
        to = int(destination->AddComponent(name, sourceData->GetDataType()));
    CopyArea(*sourceData, *Writable(PlaneOf(destination, to, destinationPlane)));
    return destination;
}

void C_ComponentOp::CopyNonDataComponents(const I_Frame* source, std::uint32_t sourcePlane, I_Frame* destination,
                                          std::uint32_t destinationPlane)
{
    CheckCopy(source, sourcePlane, destination, destinationPlane);

    // Every pair is found and checked before the first value is written.
    std::vector<std::pair<const I_PlaneBase*, I_PlaneBase*>> pairs;
    for (unsigned i = 0; i < source->GetNumberOfComponents(); ++i) {
        // Components the source frame reports as not deletable are left out, so the frame's own
        // rules decide what is copied.
        if (!source->IsComponentDeletable(int(i)))
            continue;
        const int to = destination->GetComponentIndex(source->GetComponentName(int(i)));
        // A name the destination lacks is skipped and not added, so the component lists stay
        // unchanged and the plane pointers collected here remain usable in the second loop.
        if (to < 0)
            continue;
        pairs.emplace_back(PlaneOf(source, int(i), sourcePlane), PlaneOf(destination, to, destinationPlane));
    }
    for (const auto& [from, to] : pairs) {
        // Each pair has its own overlap, since planes of different components can differ in size.
        // Elements beyond it are not reset, unlike in CopyArea.
        const unsigned w = std::min(from->GetWidth(), to->GetWidth());
        const unsigned h = std::min(from->GetHeight(), to->GetHeight());
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                to->SetValueUnchecked(x, y, from->GetValueUnchecked(x, y));
    }
}

void C_ComponentOp::SetComponentConst(I_Frame* frame, std::uint32_t component, double value, std::uint32_t plane,
                                      bool allPlanes)
{
    CheckFramePlane(frame, component, plane);
    const unsigned first = allPlanes ? 0 : plane;
    // The bounds are inclusive. CheckFramePlane has already shown that plane is below the depth,
    // so the depth is at least 1 and the subtraction cannot wrap; a frame of 3 planes gives 0 to
    // 2.
    const unsigned last = allPlanes ? frame->GetSizeZ() - 1 : plane;
    for (unsigned z = first; z <= last; ++z)
        for (unsigned y = 0; y < frame->GetSizeY(); ++y)
            for (unsigned x = 0; x < frame->GetSizeX(); ++x)
                frame->SetValue(int(component), x, y, z, value);
}

void C_ComponentOp::SetComponentConst(I_Frame* frame, std::string name, double value, std::uint32_t plane,
                                      bool allPlanes)
{
    // The lookup below needs a frame, so this test cannot be left to CheckFramePlane, which runs
    // only after the index is known.
    if (!frame)
        Fail("Frame must not be NULL.");
    const int index = frame->GetComponentIndex(name);
    if (index < 0)
        Fail("The component does not exist.");
    SetComponentConst(frame, std::uint32_t(index), value, plane, allPlanes);
}

void C_ComponentOp::SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane,
                                       unsigned short value)
{
    // The overload fixes T, so the value keeps its own type until FillImagePlane knows what the
    // component stores.
    FillImagePlane(frame, component, plane, value);
}

void C_ComponentOp::SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane, int value)
{
    FillImagePlane(frame, component, plane, value);
}

void C_ComponentOp::SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane,
                                       float value)
{
    FillImagePlane(frame, component, plane, value);
}

void C_ComponentOp::SetImagePlaneConst(I_FrameImage* frame, std::uint32_t component, std::uint32_t plane,
                                       double value)
{
    FillImagePlane(frame, component, plane, value);
}

} // namespace BufferApi
