/*
 * Offers a stack of 2D vector fields as one 3D volume. Calls for a position pick the plane by z
 * and hand x and y on to it, while size, grid x and y, scales and attributes are answered by plane
 * 0 on behalf of all. That works because the constructors make the planes uniform and shared; code
 * that changes a single plane must keep them so. Grid z is the one value stored beside the planes.
 */
#pragma once

#include "Tessera/VectorField.h"

#include "Keel/Point3T.h"
#include "Keel/Size3T.h"

#include <memory>
#include <vector>

namespace DataObjects {

// A declaration is enough here, since the class appears just as a reference; the source file
// includes the full type.
class ImageVolumeVariant;

// A stack of vector fields in z, all of one size, grid, choice count and Vz presence, that
// share one attribute set and plane 0's four scale objects; grid z is the distance in
// pixels between planes (1 with a single plane, and for a requested 0 or 1). Owning when
// every plane owns its data; a view's planes view one buffer frame. Per-position access
// checks neither z nor the position.
class VectorVolume
{
public:
    // Depth must be at least 1. The requested grid z is kept for two or more planes: 4 planes with
    // grid z 8 keep 8, while 1 plane gets 1.
    VectorVolume(const Math::Size3T<unsigned int>& size, unsigned int gridX, unsigned int gridY, unsigned int gridZ,
                 bool hasVz, unsigned int choices);
    VectorVolume(unsigned int width, unsigned int height, unsigned int depth, unsigned int gridX, unsigned int gridY,
                 unsigned int gridZ, bool hasVz, unsigned int choices);
    // Shares the fields, which afterwards hold plane 0's attribute set and scales.
    VectorVolume(const std::vector<std::shared_ptr<VectorField>>& planes, unsigned int gridZ);
    // The field is shared with the caller, not copied, so changes on either side are seen by both.
    // Null is refused.
    explicit VectorVolume(std::shared_ptr<VectorField> plane);
    // The field is moved into a new plane of this volume; nothing is shared with the caller's
    // object.
    explicit VectorVolume(VectorField&& plane);
    // An owning deep copy, also of a view.
    VectorVolume(const VectorVolume& other);
    // Takes the plane pointers without touching vector data and leaves other with no planes.
    VectorVolume(VectorVolume&& other) noexcept;
    ~VectorVolume();

    // Equal sizes copy into the planes held (so into a viewed frame); otherwise an owning
    // volume is rebuilt as a copy and a view refuses.
    VectorVolume& operator=(const VectorVolume& other);
    // Same as copy assignment. Between equal sizes grid z is not taken over: a volume with grid z
    // 4 that receives one with grid z 8 stays at 4. The choice counts must then agree as well.
    void DeepCopyFrom(const VectorVolume& other);
    // An owning volume shares the other's planes; a view of the same size receives the
    // other's content.
    VectorVolume& operator=(VectorVolume&& other);
    // Takes over grid z in both cases and does not empty other. A view can refuse, which is why
    // the assignment is not noexcept like the move constructor.
    void MoveFrom(VectorVolume&& other);

    // A z at or beyond the depth indexes past the plane list, which is undefined behaviour;
    // callers unsure of a position ask IsValidPosition first.
    Math::Vector3T<float> GetVector(unsigned int x, unsigned int y, unsigned int z) const
    {
        return m_planes[z]->GetVector(x, y);
    }
    // The overloads taking a point unpack it and call the one with three coordinates, so a change
    // of behaviour belongs there.
    Math::Vector3T<float> GetVector(const Math::Point3T<unsigned int>& p) const { return GetVector(p.x, p.y, p.z); }
    Math::Vector3T<float> GetVectorAtChoice(unsigned int x, unsigned int y, unsigned int z, tChoice choice) const
    {
        return m_planes[z]->GetVectorAtChoice(x, y, choice);
    }
    Math::Vector3T<float> GetVectorAtChoice(const Math::Point3T<unsigned int>& p, tChoice choice) const
    {
        return GetVectorAtChoice(p.x, p.y, p.z, choice);
    }
    // Writes into the plane held, so the change also shows in a viewed frame and in other volumes
    // that share the plane.
    void SetVector(unsigned int x, unsigned int y, unsigned int z, const Math::Vector3T<float>& v)
    {
        m_planes[z]->SetVector(x, y, v);
    }
    void SetVector(const Math::Point3T<unsigned int>& p, const Math::Vector3T<float>& v) { SetVector(p.x, p.y, p.z, v); }
    void SetVectorAtChoice(unsigned int x, unsigned int y, unsigned int z, tChoice choice,
                           const Math::Vector3T<float>& v)
    {
        m_planes[z]->SetVectorAtChoice(x, y, choice, v);
    }
    void SetVectorAtChoice(const Math::Point3T<unsigned int>& p, tChoice choice, const Math::Vector3T<float>& v)
    {
        SetVectorAtChoice(p.x, p.y, p.z, choice, v);
    }
    void SetVectorWithProcessingFlag(unsigned int x, unsigned int y, unsigned int z, tProcessingFlag flag,
                                     const Math::Vector3T<float>& v)
    {
        m_planes[z]->SetVectorWithProcessingFlag(x, y, flag, v);
    }
    void SetVectorWithProcessingFlag(const Math::Point3T<unsigned int>& p, tProcessingFlag flag,
                                     const Math::Vector3T<float>& v)
    {
        SetVectorWithProcessingFlag(p.x, p.y, p.z, flag, v);
    }
    tChoice GetActiveChoice(unsigned int x, unsigned int y, unsigned int z) const
    {
        return m_planes[z]->GetActiveChoice(x, y);
    }
    tChoice GetActiveChoice(const Math::Point3T<unsigned int>& p) const { return GetActiveChoice(p.x, p.y, p.z); }
    void SetActiveChoice(unsigned int x, unsigned int y, unsigned int z, tChoice choice)
    {
        m_planes[z]->SetActiveChoice(x, y, choice);
    }
    void SetActiveChoice(const Math::Point3T<unsigned int>& p, tChoice choice) { SetActiveChoice(p.x, p.y, p.z, choice); }
    tProcessingFlag GetProcessingFlag(unsigned int x, unsigned int y, unsigned int z) const
    {
        return m_planes[z]->GetProcessingFlag(x, y);
    }
    tProcessingFlag GetProcessingFlag(const Math::Point3T<unsigned int>& p) const
    {
        return GetProcessingFlag(p.x, p.y, p.z);
    }
    bool IsEnabled(unsigned int x, unsigned int y, unsigned int z) const { return m_planes[z]->IsEnabled(x, y); }
    bool IsEnabled(const Math::Point3T<unsigned int>& p) const { return IsEnabled(p.x, p.y, p.z); }
    void SetEnabled(unsigned int x, unsigned int y, unsigned int z, bool enabled)
    {
        m_planes[z]->SetEnabled(x, y, enabled);
    }
    void SetEnabled(const Math::Point3T<unsigned int>& p, bool enabled) { SetEnabled(p.x, p.y, p.z, enabled); }
    bool IsMaskValid(unsigned int x, unsigned int y, unsigned int z) const { return m_planes[z]->IsMaskValid(x, y); }
    bool IsMaskValid(const Math::Point3T<unsigned int>& p) const { return IsMaskValid(p.x, p.y, p.z); }
    void SetMaskValid(unsigned int x, unsigned int y, unsigned int z, bool valid)
    {
        m_planes[z]->SetMaskValid(x, y, valid);
    }
    void SetMaskValid(const Math::Point3T<unsigned int>& p, bool valid) { SetMaskValid(p.x, p.y, p.z, valid); }
    bool IsMaskValidAndEnabled(unsigned int x, unsigned int y, unsigned int z) const
    {
        return m_planes[z]->IsMaskValidAndEnabled(x, y);
    }
    bool IsMaskValidAndEnabled(const Math::Point3T<unsigned int>& p) const
    {
        return IsMaskValidAndEnabled(p.x, p.y, p.z);
    }
    bool IsValidPosition(unsigned int x, unsigned int y, unsigned int z) const
    {
        // Testing x and y on plane 0 is enough because all planes have one size. With depth 3, z =
        // 3 is already refused by the first test.
        return z < GetDepth() && m_planes.front()->IsValidPosition(x, y);
    }
    bool IsValidPosition(const Math::Point3T<unsigned int>& p) const { return IsValidPosition(p.x, p.y, p.z); }

    unsigned int GetWidth() const { return m_planes.front()->GetWidth(); }
    unsigned int GetHeight() const { return m_planes.front()->GetHeight(); }
    // Counts the planes and reads none, so it also works on a moved-from volume, where it gives 0.
    unsigned int GetDepth() const { return static_cast<unsigned int>(m_planes.size()); }
    unsigned int GetGridX() const { return m_planes.front()->GetGridX(); }
    unsigned int GetGridY() const { return m_planes.front()->GetGridY(); }
    // Kept by the volume, as a single plane's grid covers just x and y.
    unsigned int GetGridZ() const { return m_gridZ; }
    unsigned int GetChoicesCount() const { return m_planes.front()->GetChoicesCount(); }
    bool HasVz() const { return m_planes.front()->HasVz(); }
    Math::Size3T<unsigned int> GetSize() const { return Math::Size3T<unsigned int>(GetWidth(), GetHeight(), GetDepth()); }
    // Worked out from the planes on every call, not stored, so it follows when planes are
    // replaced.
    bool HasOwnerShip() const;
    // The reference points into plane 0 and must not be used after the planes are replaced or the
    // volume is gone, unless something else keeps that plane alive.
    const Mv::LinearScale& GetScaleX() const { return m_planes.front()->GetScaleX(); }
    const Mv::LinearScale& GetScaleY() const { return m_planes.front()->GetScaleY(); }
    const Mv::LinearScale& GetScaleZ() const { return m_planes.front()->GetScaleZ(); }
    const Mv::LinearScale& GetScaleI() const { return m_planes.front()->GetScaleI(); }
    // The set is shared, so a change made through this reference applies to all planes.
    Attributes& GetAttributes() { return m_planes.front()->GetAttributes(); }
    const Attributes& GetAttributes() const { return m_planes.front()->GetAttributes(); }
    // Gives write access to one plane. Changing its size, grid, choice count, scales or attribute
    // set on its own would break the uniformity the volume relies on, and nothing here checks that
    // again.
    VectorField& getPlane(unsigned int z) { return *m_planes[z]; }
    const VectorField& getPlane(unsigned int z) const { return *m_planes[z]; }
    // Keeps the plane alive beyond the volume, but for a view not the frame beneath it.
    std::shared_ptr<VectorField> getPlaneSPtr(unsigned int z) const { return m_planes[z]; }

    void SetScaleX(const Mv::LinearScale& scale);
    void SetScaleY(const Mv::LinearScale& scale);
    void SetScaleZ(const Mv::LinearScale& scale);
    void SetScaleI(const Mv::LinearScale& scale);
    void SetAttributes(const Attributes& attributes);
    // Grid x and y go to every plane; grid z follows the same rule as in the constructors.
    void SetGrid(unsigned int gridX, unsigned int gridY, unsigned int gridZ);
    void SetGridZ(unsigned int gridZ);

    // Gives fractions for pixels off the middle of a cell, and negative values below the middle of
    // the first one.
    template <class T>
    Math::Point3T<double> pixelToGrid(T x, T y, T z) const;
    // Compiled wherever it is used, but it calls the overload above, so it links for the same four
    // number types.
    template <class T>
    Math::Point3T<double> pixelToGrid(const Math::Point3T<T>& p) const
    {
        return pixelToGrid(p.x, p.y, p.z);
    }
    // Gives the middle pixel of a grid cell; the arithmetic is unsigned and wraps on overflow.
    Math::Point3T<unsigned int> gridToPixel(unsigned int x, unsigned int y, unsigned int z) const;
    Math::Point3T<unsigned int> gridToPixel(const Math::Point3T<unsigned int>& p) const
    {
        return gridToPixel(p.x, p.y, p.z);
    }
    template <class T>
    Math::Point3T<double> GetScaled(const Math::Point3T<T>& p) const;
    template <class T>
    Math::Point3T<double> GetUnscaled(const Math::Point3T<T>& p) const;

    // Plane z by plane z of the image volume, which must have at least this depth.
    VectorVolume& operator*=(const ImageVolumeVariant& images);
    // Has the same depth requirement as multiplication.
    VectorVolume& operator/=(const ImageVolumeVariant& images);
    VectorVolume& operator*=(float factor);
    VectorVolume& operator/=(float divisor);
    VectorVolume& operator+=(float offset);
    // Both depths must be equal, and all planes are checked before the first is changed. Grid z of
    // the two is not compared; this volume keeps its own.
    VectorVolume& operator+=(const VectorVolume& other);
    VectorVolume& operator-=(const VectorVolume& other);

private:
    // VectorBuffer can reach the planes and grid z directly, so it has to keep the same rules as
    // the members here.
    friend class VectorBuffer;

    void CheckXYPlanes() const;
    // What a copy assignment from other would refuse, checked without writing.
    void VerifyAssignable(const VectorVolume& other) const;
    void ShareAttributesForAllXYPlanes(std::shared_ptr<Attributes> attributes);
    // Call after the planes are in place; with a single plane it does nothing.
    void ShareScalesOverAllXYPlanes();
    void SetGridZByRule(unsigned int gridZ);
    void CopyFrom(const VectorVolume& other);
    void VerifyOperands(const VectorVolume& other) const;
    // Does not compare the depths; it asks for an image plane for every z of this volume.
    void VerifyOperands(const ImageVolumeVariant& images) const;
    void TakeContentOf(const VectorVolume& other, bool withGridZ);

    // Holds at least one non-null plane, except after being moved from. Other volumes and callers
    // may hold the same planes.
    std::vector<std::shared_ptr<VectorField>> m_planes;
    // The single-plane constructors rely on this default and do not set grid z themselves.
    unsigned int m_gridZ = 1;
};

// These return new owning volumes and leave their operands unchanged; a chain of them copies the
// whole volume at each step, which the assigning operators avoid.
VectorVolume operator*(const VectorVolume& volume, const ImageVolumeVariant& images);
VectorVolume operator/(const VectorVolume& volume, const ImageVolumeVariant& images);
VectorVolume operator+(const VectorVolume& a, const VectorVolume& b);
VectorVolume operator-(const VectorVolume& a, const VectorVolume& b);
VectorVolume operator*(const VectorVolume& volume, double factor);
VectorVolume operator/(const VectorVolume& volume, double divisor);

// Tells including files to use the instantiations in the source file. The two lists must match: a
// type named here but not there fails at link time.
extern template Math::Point3T<double> VectorVolume::pixelToGrid(int, int, int) const;
extern template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<int>&) const;
extern template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<int>&) const;
extern template Math::Point3T<double> VectorVolume::pixelToGrid(unsigned int, unsigned int, unsigned int) const;
extern template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<unsigned int>&) const;
extern template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<unsigned int>&) const;
extern template Math::Point3T<double> VectorVolume::pixelToGrid(float, float, float) const;
extern template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<float>&) const;
extern template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<float>&) const;
extern template Math::Point3T<double> VectorVolume::pixelToGrid(double, double, double) const;
extern template Math::Point3T<double> VectorVolume::GetScaled(const Math::Point3T<double>&) const;
extern template Math::Point3T<double> VectorVolume::GetUnscaled(const Math::Point3T<double>&) const;

} // namespace DataObjects
