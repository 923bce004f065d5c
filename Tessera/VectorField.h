#pragma once

#include "Tessera/VectorFieldData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Mv {
class LinearScale;
}

namespace DataObjects {

class Attributes;
class ImageVariant;
class Mask;
class ScalarFields;

// A 2-D field of vectors on a regular grid laid over an image. Each position holds one
// vector per choice (the active one selected by a per-position code), an enabled flag and a
// mask element; the field carries four axis scales, attributes and named scalar fields.
// An owning field holds its planes; a view borrows them (from a buffer frame, which must
// outlive it) and shares the other parts with whoever handed them in. Per-position access
// checks no position.
//
// Active-choice codes: 0 .. choices - 1 select that choice, 4 and 5 mark the processing
// flags 1 and 2; any code at or above the choice count selects the last choice.
class VectorField
{
public:
    using SPtr = std::shared_ptr<VectorField>;
    using ScalePtr = std::shared_ptr<Mv::LinearScale>;

    // Owning field: every position enabled, code 0, mask valid, vectors 0; preset scales X,
    // Y and Z, scale I in "pixel"; empty attributes and scalar fields.
    VectorField(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY, bool hasVz,
                unsigned int choices);
    VectorField(unsigned int width, unsigned int height, unsigned int gridX, unsigned int gridY, bool hasVz,
                unsigned int choices);
    // Owning single-choice field whose choice takes the data over (borrowed planes stay borrowed).
    explicit VectorField(VectorFieldData&& data);
    // View: shares every part given and borrows the enabled and active-choice planes.
    VectorField(const std::vector<std::shared_ptr<VectorFieldData>>& choices, bool* enabled, int* activeChoice,
                std::shared_ptr<Mask> mask, ScalePtr scaleX, ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI,
                std::shared_ptr<Attributes> attributes, std::shared_ptr<ScalarFields> scalarFields);
    // An owning deep copy, also of a view.
    VectorField(const VectorField& other);
    // Takes everything; other may only be destroyed afterwards.
    VectorField(VectorField&& other) noexcept;
    ~VectorField();

    VectorField& operator=(const VectorField& other);
    // A view of the same size receives the other's content; otherwise the fields swap.
    VectorField& operator=(VectorField&& other);
    void MoveFrom(VectorField&& other);
    // Vectors of every choice, flags, codes, mask, scale values, attributes and scalar
    // fields of the other; the grid is kept.
    void DeepCopyFrom(const VectorField& other);

    const Math::Size2T<unsigned int>& GetSize() const { return m_choices.front()->GetSize(); }
    unsigned int GetWidth() const { return m_choices.front()->GetWidth(); }
    unsigned int GetHeight() const { return m_choices.front()->GetHeight(); }
    unsigned int GetGridX() const { return m_choices.front()->GetGridX(); }
    unsigned int GetGridY() const { return m_choices.front()->GetGridY(); }
    bool HasVz() const { return m_choices.front()->HasVz(); }
    void SetGrid(unsigned int gridX, unsigned int gridY);
    unsigned int GetChoicesCount() const { return static_cast<unsigned int>(m_choices.size()); }
    bool HasOwnerShip() const { return m_ownEnabled != nullptr; }
    std::uint64_t GetRawSize() const { return m_choices.front()->GetRawSize(); }
    float* GetRawPointer(tVectorComponent component, unsigned int choice);
    const float* GetRawPointer(tVectorComponent component, unsigned int choice) const;
    float* GetRawPointer(tVectorComponent component, tChoice choice)
    {
        return GetRawPointer(component, static_cast<unsigned int>(choice));
    }
    const float* GetRawPointer(tVectorComponent component, tChoice choice) const
    {
        return GetRawPointer(component, static_cast<unsigned int>(choice));
    }
    bool* GetEnabledRawPointer() { return reinterpret_cast<bool*>(m_enabled); }
    const bool* GetEnabledRawPointer() const { return reinterpret_cast<const bool*>(m_enabled); }
    int* GetActiveChoiceRawPointer() { return m_activeChoice; }
    const int* GetActiveChoiceRawPointer() const { return m_activeChoice; }
    VectorFieldData& GetVectorFieldData(unsigned int choice);
    const VectorFieldData& GetVectorFieldData(unsigned int choice) const;
    VectorFieldData& GetVectorFieldData(tChoice choice) { return GetVectorFieldData(static_cast<unsigned int>(choice)); }
    const VectorFieldData& GetVectorFieldData(tChoice choice) const
    {
        return GetVectorFieldData(static_cast<unsigned int>(choice));
    }
    // The only choice; refused for a multi-choice field.
    VectorFieldData& GetVectorFieldData();
    const VectorFieldData& GetVectorFieldData() const;

    Mask& GetMask() { return *m_mask; }
    const Mask& GetMask() const { return *m_mask; }
    std::shared_ptr<Mask> GetSharedMask() { return m_mask; }
    std::shared_ptr<const Mask> GetSharedMask() const { return m_mask; }
    Mv::LinearScale& GetScaleX() { return *m_scaleX; }
    const Mv::LinearScale& GetScaleX() const { return *m_scaleX; }
    Mv::LinearScale& GetScaleY() { return *m_scaleY; }
    const Mv::LinearScale& GetScaleY() const { return *m_scaleY; }
    Mv::LinearScale& GetScaleZ() { return *m_scaleZ; }
    const Mv::LinearScale& GetScaleZ() const { return *m_scaleZ; }
    Mv::LinearScale& GetScaleI() { return *m_scaleI; }
    const Mv::LinearScale& GetScaleI() const { return *m_scaleI; }
    ScalePtr GetScaleXShared() const { return m_scaleX; }
    ScalePtr GetScaleYShared() const { return m_scaleY; }
    ScalePtr GetScaleZShared() const { return m_scaleZ; }
    ScalePtr GetScaleIShared() const { return m_scaleI; }
    // The values go into the scale object the field holds, which every holder sees.
    void SetScaleX(const Mv::LinearScale& scale);
    void SetScaleY(const Mv::LinearScale& scale);
    void SetScaleZ(const Mv::LinearScale& scale);
    void SetScaleI(const Mv::LinearScale& scale);
    void SetSharedScales(ScalePtr scaleX, ScalePtr scaleY, ScalePtr scaleZ, ScalePtr scaleI);
    Attributes& GetAttributes() { return *m_attributes; }
    const Attributes& GetAttributes() const { return *m_attributes; }
    std::shared_ptr<Attributes> GetAttributesSPtr() const { return m_attributes; }
    // The field's own attribute set becomes a copy of the given one.
    void SetAttributes(const Attributes& attributes);
    void SwapAttributes(std::shared_ptr<Attributes>& attributes);
    ScalarFields& GetScalarFields() { return *m_scalarFields; }
    const ScalarFields& GetScalarFields() const { return *m_scalarFields; }
    std::shared_ptr<ScalarFields> GetScalarFieldsSPtr() const { return m_scalarFields; }
    // The point through scale X and scale Y, which must have one unit; no grid conversion.
    template <class T>
    Math::Point2T<double> GetScaled(const Math::Point2T<T>& point) const;

    bool IsValidPosition(unsigned int x, unsigned int y) const { return x < GetWidth() && y < GetHeight(); }
    bool IsValidPosition(const Math::Point2T<unsigned int>& p) const { return IsValidPosition(p.x, p.y); }
    Math::Point2T<unsigned int> GetPixelPos(unsigned int x, unsigned int y) const
    {
        return m_choices.front()->GetPixelPos(x, y);
    }
    Math::Point2T<unsigned int> GetPixelPos(const Math::Point2T<unsigned int>& p) const
    {
        return GetPixelPos(p.x, p.y);
    }
    // The vector of the selected choice.
    Math::Vector3T<float> GetVector(unsigned int x, unsigned int y) const
    {
        return SelectedChoice(x, y).GetVector(x, y);
    }
    Math::Vector3T<float> GetVector(const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    Math::Vector3T<float> operator[](const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    Math::Vector3T<float> operator()(unsigned int x, unsigned int y) const { return GetVector(x, y); }
    Math::Vector3T<float> operator()(const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    Math::Vector3T<float> GetVectorAtChoice(unsigned int x, unsigned int y, tChoice choice) const
    {
        return m_choices[ClampChoice(choice)]->GetVector(x, y);
    }
    Math::Vector3T<float> GetVectorAtChoice(const Math::Point2T<unsigned int>& p, tChoice choice) const
    {
        return GetVectorAtChoice(p.x, p.y, choice);
    }
    // Writes into the selected choice and enables the position.
    void SetVector(unsigned int x, unsigned int y, const Math::Vector3T<float>& v)
    {
        SetVectorInternal(SelectedChoice(x, y), x, y, v);
    }
    void SetVector(const Math::Point2T<unsigned int>& p, const Math::Vector3T<float>& v) { SetVector(p.x, p.y, v); }
    // Writes into the choice (clamped to the last), makes it active and enables the position.
    void SetVectorAtChoice(unsigned int x, unsigned int y, tChoice choice, const Math::Vector3T<float>& v);
    void SetVectorAtChoice(const Math::Point2T<unsigned int>& p, tChoice choice, const Math::Vector3T<float>& v)
    {
        SetVectorAtChoice(p.x, p.y, choice, v);
    }
    // Flag 0 is SetVector; a flag writes into the last choice and sets the flag's code.
    void SetVectorWithProcessingFlag(unsigned int x, unsigned int y, tProcessingFlag flag,
                                     const Math::Vector3T<float>& v);
    void SetVectorWithProcessingFlag(const Math::Point2T<unsigned int>& p, tProcessingFlag flag,
                                     const Math::Vector3T<float>& v)
    {
        SetVectorWithProcessingFlag(p.x, p.y, flag, v);
    }
    tChoice GetActiveChoice(unsigned int x, unsigned int y) const
    {
        return static_cast<tChoice>(ClampChoice(static_cast<unsigned int>(m_activeChoice[Index(x, y)])));
    }
    tChoice GetActiveChoice(const Math::Point2T<unsigned int>& p) const { return GetActiveChoice(p.x, p.y); }
    void SetActiveChoice(unsigned int x, unsigned int y, tChoice choice)
    {
        m_activeChoice[Index(x, y)] = static_cast<int>(ClampChoice(choice));
    }
    void SetActiveChoice(const Math::Point2T<unsigned int>& p, tChoice choice) { SetActiveChoice(p.x, p.y, choice); }
    tProcessingFlag GetProcessingFlag(unsigned int x, unsigned int y) const;
    tProcessingFlag GetProcessingFlag(const Math::Point2T<unsigned int>& p) const
    {
        return GetProcessingFlag(p.x, p.y);
    }
    // Flags 1 and 2 set their code; any other flag leaves the code as it is.
    void SetProcessingFlag(unsigned int x, unsigned int y, tProcessingFlag flag);
    bool IsEnabled(unsigned int x, unsigned int y) const { return m_enabled[Index(x, y)] != 0; }
    bool IsEnabled(const Math::Point2T<unsigned int>& p) const { return IsEnabled(p.x, p.y); }
    // Disabling zeroes the vector of a single-choice field and resets the code of a
    // multi-choice field; enabling writes the flag only.
    void SetEnabled(unsigned int x, unsigned int y, bool enabled);
    void SetEnabled(const Math::Point2T<unsigned int>& p, bool enabled) { SetEnabled(p.x, p.y, enabled); }
    bool IsMaskValid(unsigned int x, unsigned int y) const;
    bool IsMaskValid(const Math::Point2T<unsigned int>& p) const { return IsMaskValid(p.x, p.y); }
    void SetMaskValid(unsigned int x, unsigned int y, bool valid);
    void SetMaskValid(const Math::Point2T<unsigned int>& p, bool valid) { SetMaskValid(p.x, p.y, valid); }
    bool IsMaskValidAndEnabled(unsigned int x, unsigned int y) const { return IsEnabled(x, y) && IsMaskValid(x, y); }
    bool IsMaskValidAndEnabled(const Math::Point2T<unsigned int>& p) const
    {
        return IsMaskValidAndEnabled(p.x, p.y);
    }

    // Arithmetic on the vector of the selected choice at each enabled position inside the mask.
    VectorField& operator*=(float factor);
    VectorField& operator+=(float offset);
    // Division by 0 gives (0, 0, 0).
    VectorField& operator/=(float divisor);
    // Position by position by the pixel of an image of the field's size; positions masked
    // out in the image are left as they are.
    VectorField& operator*=(const ImageVariant& image);
    VectorField& operator/=(const ImageVariant& image);
    // The mask becomes the AND of both; where other is disabled this field is disabled.
    VectorField& operator+=(const VectorField& other);
    VectorField& operator-=(const VectorField& other);

private:
    std::uint64_t Index(unsigned int x, unsigned int y) const
    {
        return std::uint64_t(y) * GetWidth() + x;
    }
    unsigned int ClampChoice(unsigned int choice) const
    {
        const unsigned int last = GetChoicesCount() - 1;
        return choice < last ? choice : last;
    }
    VectorFieldData& SelectedChoice(unsigned int x, unsigned int y) const
    {
        if (m_choices.size() == 1)
            return *m_choices.front();
        return *m_choices[ClampChoice(static_cast<unsigned int>(m_activeChoice[Index(x, y)]))];
    }
    void SetVectorInternal(VectorFieldData& data, unsigned int x, unsigned int y, const Math::Vector3T<float>& v)
    {
        data.SetVector(x, y, v);
        m_enabled[Index(x, y)] = 1;
    }
    void SetEnabled_SpecialHandlingForSingleChoice(unsigned int x, unsigned int y, bool enabled);
    void SetEnabled_SpecialHandlingForMultiChoice(unsigned int x, unsigned int y, bool enabled);
    void MakeOwnedPlanes();
    // The checks of DeepCopyFrom but the choice count, and its copy of everything but the
    // scales and attributes.
    void VerifyCopyable(const VectorField& other) const;
    void CopyContentFrom(const VectorField& other, bool withChoices);
    // DeepCopyFrom without its checks.
    void CopyAllFrom(const VectorField& other, bool withChoices);
    void Swap(VectorField& other) noexcept;
    template <class Combine>
    VectorField& CombineWith(const VectorField& other, Combine combine);

    std::vector<std::shared_ptr<VectorFieldData>> m_choices;
    std::unique_ptr<unsigned char[]> m_ownEnabled;
    unsigned char* m_enabled = nullptr;
    std::unique_ptr<int[]> m_ownActiveChoice;
    int* m_activeChoice = nullptr;
    std::shared_ptr<Mask> m_mask;
    ScalePtr m_scaleX;
    ScalePtr m_scaleY;
    ScalePtr m_scaleZ;
    ScalePtr m_scaleI;
    std::shared_ptr<Attributes> m_attributes;
    std::shared_ptr<ScalarFields> m_scalarFields;

    friend class VectorVolume;
};

// One choice: the selected vector of each position times the factor, which is first
// clamped to the float range.
VectorField operator*(const VectorField& field, double factor);
VectorField operator/(const VectorField& field, double divisor);
// All choices kept.
VectorField operator*(const VectorField& field, const ImageVariant& image);
VectorField operator/(const VectorField& field, const ImageVariant& image);
// One choice, with a's grid, scales, attributes and scalar fields.
VectorField operator+(const VectorField& a, const VectorField& b);
VectorField operator-(const VectorField& a, const VectorField& b);

namespace Private {

// The refusals of the arithmetic between two fields and between a field and an image.
void VerifyArithmeticOperands(const VectorField& a, const VectorField& b);
void VerifyArithmeticOperands(const VectorField& field, const ImageVariant& image);

} // namespace Private

extern template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<int>&) const;
extern template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<unsigned int>&) const;
extern template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<float>&) const;
extern template Math::Point2T<double> VectorField::GetScaled(const Math::Point2T<double>&) const;

} // namespace DataObjects
