/*
 * Declares the vector frame that adds a W component per choice to the common vector base. Its
 * overrides look after the extra list and pass on to the base for U, V and the rest.
 */
#pragma once

#include "Stratum/C_FrameVector.h"
#include "Stratum/I_FrameVector3C.h"

namespace BufferApi {

// The two-component layout followed by W0 ... W(n-1).
class C_FrameVector3C : public C_FrameVector, public I_FrameVector3C
{
public:
    C_FrameVector3C(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices);

    I_Frame* Clone(bool withData) const override;
    bool IsEqual(const I_Frame* other) const override;
    // Defined again here so that it goes with this class's IsEqual.
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }
    std::string GetFrameType() const override;
    void ClearData() override;
    void FillData(double value) override;
    void SetScaleI(const Mv::LinearScale& scale) override;

    void GetVector(unsigned x, unsigned y, unsigned z, double& u, double& v, double& w,
                   unsigned choice) const override;
    void SetVector(unsigned x, unsigned y, unsigned z, double u, double v, double w, unsigned choice) override;

    void BindComponents() override;
    bool IsProtectedComponent(const C_Component* component) const override;

    // The frame-factory creator of "FT_VECTOR_3C".
    static I_Frame* Create(const C_FrameBaseParam* param);

protected:
    void ReplaceReferences(const C_Component* old, C_Component* replacement) override;

private:
    // Private, because copies are made through Clone(true).
    C_FrameVector3C(const C_FrameVector3C& other);

    // One pointer per choice into the frame's m_components. BindComponents rebuilds the list and
    // ReplaceReferences keeps it current; neither deletes a component.
    std::vector<C_Component*> m_w;
};

} // namespace BufferApi
