/*
 * Reads and writes single vectors of a vector frame, together with their mask, peak ratio, enabled
 * flag and active choice. Mask and peak ratio components are looked up once at construction, while
 * the vector components are fetched from the frame on each access. Positions are checked against
 * the plane before a value is touched, so missing components and positions outside are handled
 * without an exception. Which choice a read or write uses is decided by DecideRead and
 * DecideWrite. The helper keeps a plain pointer, so the frame must outlive it.
 */
#include "Stratum/C_VectorHelper.h"

#include "Keel/Exception.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/TypedScalarComponent.h"
#include "Stratum/VectorPlaneArrays.h"

namespace BufferApi {

namespace {

// Returns its argument so that the null check can stand inside the constructor's initialiser list.
I_FrameVector* Checked(I_FrameVector* frame)
{
    if (!frame)
        RTE_THROW(RTE::Exception, QStringLiteral("The vector frame must not be NULL."));
    return frame;
}

// Plane z of a component when (x, y) lies inside it.
I_PlaneBase* PlaneAt(const I_Component* component, unsigned x, unsigned y, unsigned z)
{
    // z is tested before GetPlane is called, and a missing component gives null like a position
    // outside, so callers need only one check.
    I_PlaneBase* plane = component && z < component->GetNumberOfPlanes() ? component->GetPlane(z) : nullptr;
    return plane && x < plane->GetWidth() && y < plane->GetHeight() ? plane : nullptr;
}

} // namespace

// The component pointers are not refreshed later: a mask added to the frame after construction is
// not seen by this helper.
C_VectorHelper::C_VectorHelper(I_FrameVector* frame)
    : m_activeChoice(Private::FindComponentExactly(Checked(frame), I_FrameVector::COMPONENT_ACTIVE_CHOICE))
    , m_mask(Private::FindComponentExactly(frame, I_Frame::COMPONENT_MASK))
    , m_peakRatio(Private::FindComponentExactly(frame, Private::PEAK_RATIO_COMPONENT))
    , m_frame(frame)
    , m_frame3C(dynamic_cast<I_FrameVector3C*>(frame))
    , m_choices(frame->GetNumberOfChoices())
{
}

unsigned C_VectorHelper::GetGrid() const
{
    // X stands for all axes, which holds after SetGrid because it writes the same value to each.
    return m_frame->GetGridX();
}

void C_VectorHelper::SetGrid(unsigned grid)
{
    m_frame->SetGridX(grid);
    m_frame->SetGridY(grid);
    m_frame->SetGridZ(grid);
}

bool C_VectorHelper::GetMask(unsigned x, unsigned y, unsigned z) const
{
    // Without a mask every position counts as valid, but with one a position outside it is
    // invalid: in a mask 10 wide, x = 10 gives false.
    if (!m_mask)
        return true;
    const I_PlaneBase* plane = PlaneAt(m_mask, x, y, z);
    return plane && plane->GetValueAsInt(x, y) != 0;
}

void C_VectorHelper::SetMask(unsigned x, unsigned y, unsigned z, bool valid)
{
    // No mask is created here; without one the call changes nothing.
    if (I_PlaneBase* plane = PlaneAt(m_mask, x, y, z))
        plane->SetValueFromInt(x, y, valid ? 1 : 0);
}

double C_VectorHelper::GetPeakRatio(unsigned x, unsigned y, unsigned z) const
{
    const I_PlaneBase* plane = PlaneAt(m_peakRatio, x, y, z);
    // 0.0 is returned both for a stored zero and for a missing component or a position outside, so
    // the caller cannot tell them apart.
    return plane ? plane->GetValue(x, y) : 0.0;
}

void C_VectorHelper::SetPeakRatio(unsigned x, unsigned y, unsigned z, double value)
{
    if (I_PlaneBase* plane = PlaneAt(m_peakRatio, x, y, z))
        plane->SetValue(x, y, value);
}

// The outputs are zeroed first, so they are defined on every return path. The return value comes
// from DecideRead, except outside the frame, where it is VA_NoVector.
E_VectorActive C_VectorHelper::GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, double& w,
                                         E_VectorActive which) const
{
    u = 0.0;
    v = 0.0;
    w = 0.0;
    if (!Inside(x, y, z))
        return VA_NoVector;
    const bool enabled = m_frame->IsEnabled(int(x), int(y), int(z));
    const int active = m_frame->GetActiveChoice(int(x), int(y), int(z));
    const Private::VectorRead read = Private::DecideRead(which, m_choices, enabled, active);
    // A negative choice means that there is no vector to read; u, v and w stay 0.
    if (read.choice < 0)
        return read.result;
    // PlaneAt has checked the position against this very plane, which is what allows the unchecked
    // read.
    const auto value = [&](const std::string& name) {
        const I_PlaneBase* plane = PlaneAt(m_frame->GetVectorComponent(name, read.choice), x, y, z);
        return plane ? plane->GetValueUnchecked(x, y) : 0.0;
    };
    u = value(I_FrameVector::COMPONENT_U);
    v = value(I_FrameVector::COMPONENT_V);
    // Frames that are not I_FrameVector3C have no W to read, so w keeps its 0.
    if (m_frame3C)
        w = value(I_FrameVector::COMPONENT_W);
    return read.result;
}

E_VectorActive C_VectorHelper::GetVectorActive(unsigned x, unsigned y, unsigned z) const
{
    if (x >= m_frame->GetSizeX() || y >= m_frame->GetSizeY() || !m_frame->IsEnabled(int(x), int(y), int(z)))
        return VA_NoVector;
    // The enumerators lie one above the choice index: choice 0 gives 1 and choice 2 gives 3.
    // Adding in unsigned lets -1 wrap to 0.
    return E_VectorActive(int(unsigned(m_frame->GetActiveChoice(int(x), int(y), int(z))) + 1u));
}

void C_VectorHelper::SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w)
{
    SetVector(x, y, z, u, v, w, VA_Choice0);
}

// Positions outside the frame are ignored. Otherwise the enabled flag, the components and the
// active choice are updated as DecideWrite prescribes.
void C_VectorHelper::SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w,
                               E_VectorActive which)
{
    if (!Inside(x, y, z))
        return;
    const Private::VectorWrite write = Private::DecideWrite(which, m_choices);
    // Set before the early return, so that a request without a choice to write still updates the
    // flag.
    m_frame->SetEnabled(int(x), int(y), int(z), write.enabled);
    if (write.choice < 0)
        return;
    WriteChoice(x, y, z, u, v, w, write.choice);
    m_frame->SetActiveChoice(int(x), int(y), int(z), write.activeChoice);
}

void C_VectorHelper::SetVectorActive(unsigned x, unsigned y, unsigned z, E_VectorActive which)
{
    // No vector is stored as a cleared enabled flag, with the active choice put back to 0; the
    // component values stay.
    if (which == VA_NoVector) {
        m_frame->SetEnabled(int(x), int(y), int(z), false);
        m_frame->SetActiveChoice(int(x), int(y), int(z), 0);
        return;
    }
    // Undoes the offset of GetVectorActive: value 3 is stored as choice 2.
    m_frame->SetActiveChoice(int(x), int(y), int(z), int(which) - 1);
}

bool C_VectorHelper::Inside(unsigned x, unsigned y, unsigned z) const
{
    return x < m_frame->GetSizeX() && y < m_frame->GetSizeY() && z < m_frame->GetSizeZ();
}

void C_VectorHelper::WriteChoice(unsigned x, unsigned y, unsigned z, double u, double v, double w, int choice)
{
    const auto store = [&](const std::string& name, double value) {
        // A choice whose component is missing or too small for the position is skipped without an
        // error.
        if (I_PlaneBase* plane = PlaneAt(m_frame->GetVectorComponent(name, choice), x, y, z))
            plane->SetValueUnchecked(x, y, value);
    };
    store(I_FrameVector::COMPONENT_U, u);
    store(I_FrameVector::COMPONENT_V, v);
    if (m_frame3C)
        store(I_FrameVector::COMPONENT_W, w);
}

} // namespace BufferApi
