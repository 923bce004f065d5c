/*
 * Looks up the frame and binds the arrays of one z plane once, in the constructor, so that each
 * later call is plain array indexing. Every method turns x and y into one offset and uses it on
 * the array it needs, with the choice selecting the u, v and w arrays.
 */
#include "Stratum/C_VectorPlaneAccess.h"

namespace BufferApi {

namespace {

const char* const owner = "C_VectorPlaneAccess";

} // namespace

C_VectorPlaneAccess::C_VectorPlaneAccess(const I_Buffer* buffer, unsigned frame, unsigned z)
    : m_arrays(Private::BindVectorPlane(Private::VectorFrameOf(buffer, frame, owner), z, owner, false))
{
}

C_VectorPlaneAccess::C_VectorPlaneAccess(const I_FrameVector* frame, unsigned z)
    : m_arrays(Private::BindVectorPlane(frame, z, owner, false))
{
}

void C_VectorPlaneAccess::GetVector(unsigned x, unsigned y, float& u, float& v, float& w, int choice) const
{
    const std::uint64_t at = m_arrays.Offset(x, y);
    u = m_arrays.u[choice][at];
    v = m_arrays.v[choice][at];
    if (m_arrays.hasW)
        w = m_arrays.w[choice][at];
}

// Leaves the active choice and the enabled flag alone, unlike C_VectorHelper::SetVector without a
// choice argument, so set them separately where needed.
void C_VectorPlaneAccess::SetVector(unsigned x, unsigned y, float u, float v, float w, int choice)
{
    const std::uint64_t at = m_arrays.Offset(x, y);
    m_arrays.u[choice][at] = u;
    m_arrays.v[choice][at] = v;
    if (m_arrays.hasW)
        m_arrays.w[choice][at] = w;
}

double C_VectorPlaneAccess::GetPeakRatio(unsigned x, unsigned y) const
{
    return m_arrays.peakRatio[m_arrays.Offset(x, y)];
}

// Values pass through float on the way in: 0.1 reads back as about 0.1000000015.
void C_VectorPlaneAccess::SetPeakRatio(unsigned x, unsigned y, float value)
{
    m_arrays.peakRatio[m_arrays.Offset(x, y)] = value;
}

int C_VectorPlaneAccess::GetVectorActive(unsigned x, unsigned y) const
{
    return m_arrays.activeChoice[m_arrays.Offset(x, y)];
}

void C_VectorPlaneAccess::SetVectorActive(unsigned x, unsigned y, int value)
{
    m_arrays.activeChoice[m_arrays.Offset(x, y)] = value;
}

bool C_VectorPlaneAccess::IsEnabled(unsigned x, unsigned y) const
{
    // Any non-zero byte counts as enabled, while SetEnabled writes just 1 or 0.
    return m_arrays.enabled[m_arrays.Offset(x, y)] != 0;
}

void C_VectorPlaneAccess::SetEnabled(unsigned x, unsigned y, bool enabled)
{
    m_arrays.enabled[m_arrays.Offset(x, y)] = enabled ? 1 : 0;
}

} // namespace BufferApi
