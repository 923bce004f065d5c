/*
 * Gives pixel-wise access to the vectors and the mask of one z plane of a vector frame. The
 * constructors bind the plane's arrays once, and every later call computes an offset and works on
 * them directly. Which of the vector choices is read or written is decided by DecideRead and
 * DecideWrite, and this class carries out the decision. The enabled, active choice, w and mask
 * arrays are optional, so each is tested before use.
 */
#include "Stratum/C_CompatibleVectorPlaneAccess.h"

namespace BufferApi {

namespace {

const char* const owner = "C_CompatibleVectorPlaneAccess";

} // namespace

C_CompatibleVectorPlaneAccess::C_CompatibleVectorPlaneAccess(const I_Buffer* buffer, unsigned frame, unsigned z)
    : m_arrays(Private::BindVectorPlane(Private::VectorFrameOf(buffer, frame, owner), z, owner, true))
{
}

C_CompatibleVectorPlaneAccess::C_CompatibleVectorPlaneAccess(const I_FrameVector* frame, unsigned z)
    : m_arrays(Private::BindVectorPlane(frame, z, owner, true))
{
}

// The components stay 0 when no choice is selected, and w also when the frame has none. Without an
// enabled array the vector counts as not enabled, and without an active choice array choice 0 is
// assumed.
E_VectorActive C_CompatibleVectorPlaneAccess::GetVector3D(unsigned x, unsigned y, float& u, float& v, float& w,
                                                          E_VectorActive which) const
{
    const std::uint64_t at = m_arrays.Offset(x, y);
    u = 0.0f;
    v = 0.0f;
    w = 0.0f;
    const bool enabled = m_arrays.enabled && m_arrays.enabled[at] != 0;
    const int active = m_arrays.activeChoice ? m_arrays.activeChoice[at] : 0;
    const Private::VectorRead read = Private::DecideRead(which, m_arrays.choices, enabled, active);
    if (read.choice >= 0) {
        u = m_arrays.u[read.choice][at];
        v = m_arrays.v[read.choice][at];
        if (m_arrays.hasW)
            w = m_arrays.w[read.choice][at];
    }
    return read.result;
}

void C_CompatibleVectorPlaneAccess::SetVector3D(unsigned x, unsigned y, float u, float v, float w,
                                                E_VectorActive which)
{
    const std::uint64_t at = m_arrays.Offset(x, y);
    const Private::VectorWrite write = Private::DecideWrite(which, m_arrays.choices);
    // Set before the early return, so a write that selects no choice still updates the enabled
    // state and leaves the stored components untouched.
    if (m_arrays.enabled)
        m_arrays.enabled[at] = write.enabled ? 1 : 0;
    if (write.choice < 0)
        return;
    m_arrays.u[write.choice][at] = u;
    m_arrays.v[write.choice][at] = v;
    if (m_arrays.hasW)
        m_arrays.w[write.choice][at] = w;
    if (m_arrays.activeChoice && write.activeChoice >= 0)
        m_arrays.activeChoice[at] = write.activeChoice;
}

bool C_CompatibleVectorPlaneAccess::Mask_GetPixel(int x, int y) const
{
    // Without a mask everything is valid, even positions outside the plane, because this test
    // comes before the range check.
    if (!m_arrays.mask)
        return true;
    if (x < 0 || y < 0 || unsigned(x) >= m_arrays.width || unsigned(y) >= m_arrays.height)
        return false;
    return m_arrays.mask[m_arrays.Offset(unsigned(x), unsigned(y))] != 0;
}

// Ignored without a mask or outside the plane; no mask is created here.
void C_CompatibleVectorPlaneAccess::Mask_SetPixel(int x, int y, bool valid)
{
    if (m_arrays.mask && x >= 0 && y >= 0 && unsigned(x) < m_arrays.width && unsigned(y) < m_arrays.height)
        m_arrays.mask[m_arrays.Offset(unsigned(x), unsigned(y))] = valid ? 1 : 0;
}

} // namespace BufferApi
