/*
 * Declares the common base of the two- and three-component vector frames. It keeps raw pointers to
 * the components of each choice, which the derived classes index by choice number when they read
 * or write a vector. A derived class that adds its own component list extends BindComponents,
 * IsProtectedComponent and ReplaceReferences, and calls the versions declared here as well. For a
 * clone without data, the derived class builds a new frame of the same size, type and choice count
 * and hands it to CompleteBlankClone.
 */
#pragma once

#include "Stratum/C_Frame.h"
#include "Stratum/I_FrameVector.h"

namespace BufferApi {

// What both vector kinds share: per choice i the components U<i> and V<i>, then
// ACTIVE_CHOICE (int) and ENABLED (unsigned char).
class C_FrameVector : public C_Frame, public virtual I_FrameVector
{
public:
    void ChangeComponentDataType(const std::string& name, E_DataType type, bool copyValues) override;
    int GetComponentIndex(const std::string& name) const override;
    I_Component* GetComponentByName(const std::string& name) const override;
    E_DataType GetDataType() const override;
    const Mv::LinearScale& GetScaleI() const override;
    void RenameComponent(int index, const std::string& name) override;
    void SetScaleI(const Mv::LinearScale& scale) override;
    void ClearData() override;
    void FillData(double value) override;
    bool IsEqual(const I_Frame* other) const override;
    // Negates the virtual IsEqual, so a stricter test in a derived class decides here too.
    bool IsDifferent(const I_Frame* other) const override { return !IsEqual(other); }

    void AddVectorComponent(const std::string& name, E_DataType type) override;
    void RemoveVectorComponent(const std::string& name) override;
    bool HasActiveChoice(int x, int y, int z) const override;
    int GetActiveChoice(int x, int y, int z) const override;
    unsigned GetNumberOfChoices() const override { return m_choices; }
    int GetVectorComponentIndex(const std::string& name, int choice) const override;
    I_Component* GetVectorComponent(const std::string& name, int choice) const override;
    unsigned GetGridX() const override { return m_gridX; }
    unsigned GetGridY() const override { return m_gridY; }
    unsigned GetGridZ() const override { return m_gridZ; }
    bool IsEnabled(int x, int y, int z) const override;
    void SetActiveChoice(int x, int y, int z, int value) override;
    void SetEnabled(int x, int y, int z, bool enabled) override;
    // The three grid setters store the value as given, 0 included.
    void SetGridX(unsigned grid) override { m_gridX = grid; }
    void SetGridY(unsigned grid) override { m_gridY = grid; }
    void SetGridZ(unsigned grid) override { m_gridZ = grid; }

    C_FrameBaseParam* CreateFrameParam() const override;
    void CopyPropertiesTo(C_Frame* target) const override;
    void BindComponents() override;
    bool IsProtectedComponent(const C_Component* component) const override;
    bool IsProtectedComponentIndex(int index) const override;
    // Whether the component is prefix followed by a choice number.
    virtual bool IsChoiceComponent(const C_Component* component, std::string prefix) const;

protected:
    // Protected, so a frame is made only through a derived class.
    C_FrameVector(unsigned sizeX, unsigned sizeY, unsigned sizeZ, E_DataType type, unsigned choices);
    C_FrameVector(const C_FrameVector& other);

    void ReplaceReferences(const C_Component* old, C_Component* replacement) override;
    // Completes a clone without data: properties, attributes, mask and the unprotected components.
    void CompleteBlankClone(C_FrameVector& frame) const;
    // A component of the frame's type with the vector scale, appended to the list.
    C_Component* AppendVectorComponent(const std::string& name, E_DataType type, const char* failure);

    // Static, so the three-component constructor can use it for its W components.
    static Mv::LinearScale VectorScale();

    // Both lists are indexed by choice and must keep that order. Readers check the choice against
    // the list sizes as well as m_choices before they index.
    std::vector<C_Component*> m_u;
    std::vector<C_Component*> m_v;
    C_Component* m_activeChoice = nullptr;
    C_Component* m_enabled = nullptr;
    // Choices run from 0 to m_choices - 1.
    unsigned m_choices = 1;
    unsigned m_gridX = 1;
    unsigned m_gridY = 1;
    unsigned m_gridZ = 1;
};

} // namespace BufferApi
