#pragma once

#include "Stratum/VectorActive.h"

namespace BufferApi {

class I_Component;
class I_FrameVector;
class I_FrameVector3C;

// Vectors, mask and peak ratio of a vector frame position by position, with bounds checks
// and the E_VectorActive choice rules. Rebuild after the frame's components change.
class C_VectorHelper
{
public:
    explicit C_VectorHelper(I_FrameVector* frame);
    C_VectorHelper(const C_VectorHelper&) = default;
    C_VectorHelper& operator=(const C_VectorHelper&) = default;
    virtual ~C_VectorHelper() = default;

    unsigned GetGrid() const;
    // Sets the grid of all three axes.
    void SetGrid(unsigned grid);
    // True without mask.
    bool GetMask(unsigned x, unsigned y, unsigned z) const;
    void SetMask(unsigned x, unsigned y, unsigned z, bool valid);
    // 0 without peak ratio.
    double GetPeakRatio(unsigned x, unsigned y, unsigned z) const;
    void SetPeakRatio(unsigned x, unsigned y, unsigned z, double value);
    E_VectorActive GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, double& w,
                             E_VectorActive which) const;
    E_VectorActive GetVectorActive(unsigned x, unsigned y, unsigned z) const;
    // Writes choice 0 and makes it the active one.
    void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w);
    void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w, E_VectorActive which);
    void SetVectorActive(unsigned x, unsigned y, unsigned z, E_VectorActive which);

private:
    bool Inside(unsigned x, unsigned y, unsigned z) const;
    void WriteChoice(unsigned x, unsigned y, unsigned z, double u, double v, double w, int choice);

    I_Component* m_activeChoice;
    I_Component* m_mask;
    I_Component* m_peakRatio;
    I_FrameVector* m_frame;
    I_FrameVector3C* m_frame3C;
    unsigned m_choices;
};

} // namespace BufferApi
