#pragma once

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"
#include "Keel/Vector3T.h"

#include <cstdint>
#include <memory>

namespace DataObjects {

// Index of one of the choices of a multi-choice vector field.
enum tChoice : unsigned int
{
    CHOICE_0 = 0,
    CHOICE_1 = 1,
    CHOICE_2 = 2,
    CHOICE_3 = 3
};

// The flag a position carries beside its active choice.
enum tProcessingFlag : unsigned int
{
    NO_PROCESSING_FLAG = 0,
    PROCESSING_FLAG_1 = 1,
    PROCESSING_FLAG_2 = 2
};

enum tVectorComponent : unsigned int
{
    VX = 0,
    VY = 1,
    VZ = 2
};

// The component planes (Vx, Vy and, for three-component vectors, Vz) of one choice of a
// vector field: row-major float planes of width x height vector positions, either owned
// or borrowed from memory someone else owns (a buffer frame), which must outlive them.
class VectorFieldData
{
public:
    // Own planes, every component 0; a grid of 0 is refused.
    VectorFieldData(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY, bool hasVz,
                    bool initialise);
    VectorFieldData(unsigned int width, unsigned int height, unsigned int gridX, unsigned int gridY, bool hasVz,
                    bool initialise);
    // Borrows the planes; Vz when vz is not null.
    VectorFieldData(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY, float* vx,
                    float* vy, float* vz);
    // Own planes holding the other's values.
    VectorFieldData(const VectorFieldData& other);
    // Takes the other's planes, owned or borrowed; the other is left 0 x 0 without planes.
    VectorFieldData(VectorFieldData&& other) noexcept;
    ~VectorFieldData();

    // The other's values and grid; sizes and components must agree.
    VectorFieldData& operator=(const VectorFieldData& other);
    // Borrowed planes receive the other's values; own planes are replaced by the other's.
    VectorFieldData& operator=(VectorFieldData&& other);
    void MoveFrom(VectorFieldData&& other);
    // The other's values into this object's planes; the grid is kept.
    void DeepCopyFrom(const VectorFieldData& other);

    const Math::Size2T<unsigned int>& GetSize() const { return m_size; }
    unsigned int GetWidth() const { return m_size.width; }
    unsigned int GetHeight() const { return m_size.height; }
    unsigned int GetGridX() const { return m_gridX; }
    unsigned int GetGridY() const { return m_gridY; }
    void SetGrid(unsigned int gridX, unsigned int gridY)
    {
        m_gridX = gridX;
        m_gridY = gridY;
    }
    bool HasVz() const { return m_hasVz; }
    bool HasOwnerShip() const { return m_ownVx != nullptr; }
    std::uint64_t GetRawSize() const { return std::uint64_t(m_size.width) * m_size.height; }
    // The plane of the component; null for Vz of two-component data.
    float* GetRawPointer(tVectorComponent component);
    const float* GetRawPointer(tVectorComponent component) const;

    bool IsValidPosition(unsigned int x, unsigned int y) const { return x < m_size.width && y < m_size.height; }
    bool IsValidPosition(const Math::Point2T<unsigned int>& p) const { return IsValidPosition(p.x, p.y); }
    // The middle of the position's grid cell in pixels.
    Math::Point2T<unsigned int> GetPixelPos(unsigned int x, unsigned int y) const
    {
        return Math::Point2T<unsigned int>(x * m_gridX + m_gridX / 2, y * m_gridY + m_gridY / 2);
    }
    Math::Point2T<unsigned int> GetPixelPos(const Math::Point2T<unsigned int>& p) const
    {
        return GetPixelPos(p.x, p.y);
    }
    // Vz reads 0 for two-component data.
    Math::Vector3T<float> GetVector(unsigned int x, unsigned int y) const
    {
        const std::uint64_t i = Index(x, y);
        return Math::Vector3T<float>(m_vx[i], m_vy[i], m_hasVz ? m_vz[i] : 0.0f);
    }
    Math::Vector3T<float> GetVector(const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    Math::Vector3T<float> operator[](const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    Math::Vector3T<float> operator()(unsigned int x, unsigned int y) const { return GetVector(x, y); }
    Math::Vector3T<float> operator()(const Math::Point2T<unsigned int>& p) const { return GetVector(p.x, p.y); }
    // Vz is written only by three-component data.
    void SetVector(unsigned int x, unsigned int y, const Math::Vector3T<float>& v)
    {
        const std::uint64_t i = Index(x, y);
        m_vx[i] = v.x;
        m_vy[i] = v.y;
        if (m_hasVz)
            m_vz[i] = v.z;
    }
    void SetVector(const Math::Point2T<unsigned int>& p, const Math::Vector3T<float>& v) { SetVector(p.x, p.y, v); }

private:
    std::uint64_t Index(unsigned int x, unsigned int y) const { return std::uint64_t(y) * m_size.width + x; }
    // Own planes, zeroed or left for the caller to fill.
    void Allocate(bool zeroed);

    Math::Size2T<unsigned int> m_size;
    unsigned int m_gridX = 1;
    unsigned int m_gridY = 1;
    bool m_hasVz = false;
    std::unique_ptr<float[]> m_ownVx;
    std::unique_ptr<float[]> m_ownVy;
    std::unique_ptr<float[]> m_ownVz;
    float* m_vx = nullptr;
    float* m_vy = nullptr;
    float* m_vz = nullptr;
};

} // namespace DataObjects
