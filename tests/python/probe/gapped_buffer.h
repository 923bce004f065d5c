#pragma once

// A buffer that hides one of its frames (GetFrame gives null for that index) and
// claims that another is a vector frame: what a foreign buffer could hand over.

#include "Stratum/C_Buffer.h"

namespace brindle::probe {

class GappedBuffer final : public BufferApi::C_Buffer
{
public:
    GappedBuffer(int missing, int claimedVector) : m_missing(missing), m_claimedVector(claimedVector) {}

    BufferApi::I_Frame* GetFrame(unsigned index) const override
    {
        return int(index) == m_missing ? nullptr : C_Buffer::GetFrame(index);
    }

    bool IsVectorFrame(unsigned index) const override
    {
        return int(index) == m_claimedVector || C_Buffer::IsVectorFrame(index);
    }

private:
    int m_missing;
    int m_claimedVector;
};

} // namespace brindle::probe
