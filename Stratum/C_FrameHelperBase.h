#pragma once

namespace BufferApi {

class I_Buffer;
class I_Frame;

// Base of the helpers that work on one frame, which they do not own.
class C_FrameHelperBase
{
public:
    // The buffer's frame of that index; null for a null buffer or an index out of range.
    C_FrameHelperBase(const I_Buffer* buffer, unsigned index);
    explicit C_FrameHelperBase(I_Frame* frame) : m_frame(frame) {}
    C_FrameHelperBase(const C_FrameHelperBase&) = default;
    C_FrameHelperBase& operator=(const C_FrameHelperBase&) = default;
    virtual ~C_FrameHelperBase() = default;

    I_Frame* GetFrame() const { return m_frame; }

private:
    I_Frame* m_frame;
};

} // namespace BufferApi
