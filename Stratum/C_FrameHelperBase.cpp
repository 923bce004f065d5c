/*
 * Picks the helper's frame out of a buffer, accepting a null buffer.
 */
#include "Stratum/C_FrameHelperBase.h"

#include "Stratum/I_Buffer.h"

namespace BufferApi {

C_FrameHelperBase::C_FrameHelperBase(const I_Buffer* buffer, unsigned index)
    : m_frame(buffer ? buffer->GetFrame(index) : nullptr)
{
}

} // namespace BufferApi
