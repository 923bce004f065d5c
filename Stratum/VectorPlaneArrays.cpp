/*
 * Resolves the components of a vector frame into raw element pointers for one z plane.
 * VectorFrameOf picks the frame out of a buffer, and BindVectorPlane then checks it and fills the
 * struct, sending each component through PlaneArray for the plane, type and size checks. The
 * pointers lead into the planes' data, so they are of use only while those planes exist.
 */
#include "Stratum/VectorPlaneArrays.h"

#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"

namespace BufferApi::Private {

const std::string PEAK_RATIO_COMPONENT = TYPED_SCALAR_PREFIX + "Peak ratio";

namespace {

// The raw elements of plane z, which must exist, hold T and span the frame.
template <class T>
T* PlaneArray(const I_Component* component, unsigned z, const VectorPlaneArrays& arrays, const char* missing)
{
    // A null component counts as a missing plane, so callers need no test of their own for
    // components that must exist.
    I_PlaneBase* plane = component ? component->GetPlane(z) : nullptr;
    if (!plane)
        RTE_THROW(RTE::VerificationFailed, QString::fromLatin1(missing) + QString::number(z) + QStringLiteral(" found"));
    // The type has to be settled before the cast below, as GetData returns an untyped pointer.
    if (!IsOfType<T>(*plane) || plane->GetWidth() != arrays.width || plane->GetHeight() != arrays.height)
        RTE_THROW(RTE::Exception, QStringLiteral("Component %1 does not fit the vector frame.")
                                      .arg(QString::fromStdString(component->GetName())));
    return static_cast<T*>(plane->GetData());
}

} // namespace

VectorPlaneArrays BindVectorPlane(const I_FrameVector* frame, unsigned z, const char* owner, bool withMask)
{
    if (!frame || frame->GetDataType() != DT_FLOAT)
        RTE_THROW(RTE::Exception, QString::fromLatin1(owner) + QStringLiteral(" requires float vector frames!"));
    VectorPlaneArrays arrays;
    // Width and height come first because PlaneArray compares each plane with them.
    arrays.width = frame->GetSizeX();
    arrays.height = frame->GetSizeY();
    if (const I_Component* active = FindComponentExactly(frame, I_FrameVector::COMPONENT_ACTIVE_CHOICE))
        arrays.activeChoice = PlaneArray<int>(active, z, arrays, "No active choice of plane ");
    arrays.choices = frame->GetNumberOfChoices();
    // Must precede the loop, which writes into arrays of MaxChoices entries.
    if (arrays.choices > VectorPlaneArrays::MaxChoices)
        RTE_THROW(RTE::Exception, QString::fromLatin1(owner) + QStringLiteral(" serves at most four choices!"));
    for (unsigned i = 0; i < arrays.choices; ++i) {
        const char* missing = "No vector component of plane ";
        arrays.u[i] = PlaneArray<float>(frame->GetVectorComponent(I_FrameVector::COMPONENT_U, int(i)), z, arrays, missing);
        arrays.v[i] = PlaneArray<float>(frame->GetVectorComponent(I_FrameVector::COMPONENT_V, int(i)), z, arrays, missing);
        const I_Component* w = frame->GetVectorComponent(I_FrameVector::COMPONENT_W, int(i));
        // W is optional and stays null where absent, whereas a missing U or V raises.
        arrays.w[i] = w ? PlaneArray<float>(w, z, arrays, missing) : nullptr;
        arrays.hasW = w != nullptr;
    }
    if (const I_Component* enabled = FindComponentExactly(frame, I_FrameVector::COMPONENT_ENABLED))
        arrays.enabled = PlaneArray<unsigned char>(enabled, z, arrays, "No enabled flag component of plane ");
    // Frames without this typed scalar are accepted and leave peakRatio null.
    if (const I_Component* peakRatio = FindComponentExactly(frame, PEAK_RATIO_COMPONENT))
        arrays.peakRatio = PlaneArray<float>(peakRatio, z, arrays, "No peak ratio component of plane ");
    if (withMask)
        if (const I_Component* mask = FindComponentExactly(frame, I_Frame::COMPONENT_MASK))
            arrays.mask = PlaneArray<unsigned char>(mask, z, arrays, "No mask component of plane ");
    return arrays;
}

const I_FrameVector* VectorFrameOf(const I_Buffer* buffer, unsigned index, const char* owner)
{
    // The cast yields null for a frame of another kind; the element type is left to
    // BindVectorPlane.
    const auto* frame = buffer ? dynamic_cast<const I_FrameVector*>(buffer->GetFrame(index)) : nullptr;
    if (!frame)
        RTE_THROW(RTE::Exception, QString::fromLatin1(owner) + QStringLiteral(" requires float vector frames!"));
    return frame;
}

} // namespace BufferApi::Private
