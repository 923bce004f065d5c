#pragma once

namespace BufferApi {

class I_Frame;

// Names one plane of an image frame, which it does not own.
class C_ImagePlaneAccess
{
public:
    C_ImagePlaneAccess(const I_Frame* frame, unsigned z) : m_frame(frame), m_z(z) {}
    C_ImagePlaneAccess(const C_ImagePlaneAccess&) = default;
    C_ImagePlaneAccess& operator=(const C_ImagePlaneAccess&) = default;
    virtual ~C_ImagePlaneAccess();

    const I_Frame* GetFrame() const { return m_frame; }
    unsigned GetPlaneIndex() const { return m_z; }

private:
    const I_Frame* m_frame;
    unsigned m_z;
};

} // namespace BufferApi
