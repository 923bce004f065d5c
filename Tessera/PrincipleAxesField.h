#pragma once

#include "Tessera/Mask.h"

#include "Keel/Point2T.h"
#include "Keel/Size2T.h"
#include "Keel/Vector2T.h"

#include <cstdint>
#include <vector>

namespace DataObjects {

// A regular 2-D grid holding at every position a long and a short principal axis and a
// validity flag. Position (x, y) is element y x width + x. The grid values are kept for the
// caller. Positions are not checked.
class PrincipleAxesField
{
public:
    // Grid 1 x 1, size 0 x 0.
    PrincipleAxesField();
    // Every position invalid, every axis (0, 0).
    PrincipleAxesField(const Math::Size2T<unsigned int>& size, unsigned int gridX, unsigned int gridY);
    PrincipleAxesField(unsigned int width, unsigned int height, unsigned int gridX, unsigned int gridY);
    PrincipleAxesField(const PrincipleAxesField& other) = default;
    // The source is left without axis data.
    PrincipleAxesField(PrincipleAxesField&& other) noexcept;
    PrincipleAxesField& operator=(const PrincipleAxesField& other);
    PrincipleAxesField& operator=(PrincipleAxesField&& other);

    unsigned int GetGridX() const { return m_gridX; }
    unsigned int GetGridY() const { return m_gridY; }
    Math::Size2T<unsigned int> GetSize() const { return m_size; }
    unsigned int GetWidth() const { return m_size.width; }
    unsigned int GetHeight() const { return m_size.height; }
    const Mask& GetMask() const { return m_mask; }
    Mask& GetMask() { return m_mask; }

    Math::Vector2T<float> GetLongAxis(const Math::Point2T<unsigned int>& p) const { return GetLongAxis(p.x, p.y); }
    Math::Vector2T<float> GetLongAxis(unsigned int x, unsigned int y) const { return m_longAxes[GetOffset(x, y)]; }
    Math::Vector2T<float> GetShortAxis(const Math::Point2T<unsigned int>& p) const { return GetShortAxis(p.x, p.y); }
    Math::Vector2T<float> GetShortAxis(unsigned int x, unsigned int y) const { return m_shortAxes[GetOffset(x, y)]; }

    // The validity flag stays as it is.
    void SetAxes(const Math::Point2T<unsigned int>& p, const Math::Vector2T<float>& longAxis,
                 const Math::Vector2T<float>& shortAxis)
    {
        SetAxes(p.x, p.y, longAxis, shortAxis);
    }
    void SetAxes(unsigned int x, unsigned int y, const Math::Vector2T<float>& longAxis,
                 const Math::Vector2T<float>& shortAxis);
    // Stored as float.
    void SetAxes(const Math::Point2T<unsigned int>& p, const Math::Vector2T<double>& longAxis,
                 const Math::Vector2T<double>& shortAxis)
    {
        SetAxes(p.x, p.y, longAxis, shortAxis);
    }
    void SetAxes(unsigned int x, unsigned int y, const Math::Vector2T<double>& longAxis,
                 const Math::Vector2T<double>& shortAxis);

    bool IsValid(const Math::Point2T<unsigned int>& p) const { return m_mask.IsValid(p); }
    bool IsValid(unsigned int x, unsigned int y) const { return m_mask.IsValid(x, y); }
    void SetValid(const Math::Point2T<unsigned int>& p, bool valid) { m_mask.SetValid(p, valid); }
    void SetValid(unsigned int x, unsigned int y, bool valid) { m_mask.SetValid(x, y, valid); }

private:
    std::uint64_t GetOffset(unsigned int x, unsigned int y) const { return std::uint64_t(y) * m_size.width + x; }

    unsigned int m_gridX = 1;
    unsigned int m_gridY = 1;
    Math::Size2T<unsigned int> m_size;
    Mask m_mask;
    std::vector<Math::Vector2T<float>> m_longAxes;
    std::vector<Math::Vector2T<float>> m_shortAxes;
};

} // namespace DataObjects
