/*
 * Manages a grid that keeps long axes, short axes and validity flags in three parallel stores of
 * the same width and height. Size, mask and both vectors therefore have to be copied or moved
 * together. Setting axes and marking a position valid are separate steps for the caller.
 */
#include "Tessera/PrincipleAxesField.h"

#include <utility>

namespace DataObjects {

PrincipleAxesField::PrincipleAxesField() : m_mask(0, 0)
{
}

// The product is formed in std::size_t because 32 bits can be too few: 70000 x 70000 is
// 4900000000, which would wrap to 605032704.
PrincipleAxesField::PrincipleAxesField(const Math::Size2T<unsigned int>& size, unsigned int gridX,
                                       unsigned int gridY)
    : m_gridX(gridX),
      m_gridY(gridY),
      m_size(size),
      m_mask(size, false),
      m_longAxes(std::size_t(size.width) * size.height),
      m_shortAxes(std::size_t(size.width) * size.height)
{
}

PrincipleAxesField::PrincipleAxesField(unsigned int width, unsigned int height, unsigned int gridX,
                                       unsigned int gridY)
    : PrincipleAxesField(Math::Size2T<unsigned int>(width, height), gridX, gridY)
{
}

// The source's size is reset along with its data, so it does not report positions whose axes have
// moved away. Its grid values stay.
PrincipleAxesField::PrincipleAxesField(PrincipleAxesField&& other) noexcept
    : m_gridX(other.m_gridX),
      m_gridY(other.m_gridY),
      m_size(std::exchange(other.m_size, Math::Size2T<unsigned int>())),
      m_mask(std::move(other.m_mask)),
      m_longAxes(std::move(other.m_longAxes)),
      m_shortAxes(std::move(other.m_shortAxes))
{
}

PrincipleAxesField& PrincipleAxesField::operator=(const PrincipleAxesField& other)
{
    if (this == &other)
        return *this;
    // A copy of the other's mask, whatever the size this one had.
    m_mask = Mask(other.m_mask);
    m_gridX = other.m_gridX;
    m_gridY = other.m_gridY;
    m_size = other.m_size;
    m_longAxes = other.m_longAxes;
    m_shortAxes = other.m_shortAxes;
    return *this;
}

PrincipleAxesField& PrincipleAxesField::operator=(PrincipleAxesField&& other)
{
    if (this == &other)
        return *this;
    m_mask = std::move(other.m_mask);
    m_gridX = other.m_gridX;
    m_gridY = other.m_gridY;
    m_size = std::exchange(other.m_size, Math::Size2T<unsigned int>());
    m_longAxes = std::move(other.m_longAxes);
    m_shortAxes = std::move(other.m_shortAxes);
    return *this;
}

void PrincipleAxesField::SetAxes(unsigned int x, unsigned int y, const Math::Vector2T<float>& longAxis,
                                 const Math::Vector2T<float>& shortAxis)
{
    // x must be below the width: in a grid 10 wide, (12, 0) gives element 12, which belongs to (2,
    // 1).
    const std::uint64_t offset = GetOffset(x, y);
    m_longAxes[offset] = longAxis;
    m_shortAxes[offset] = shortAxis;
}

void PrincipleAxesField::SetAxes(unsigned int x, unsigned int y, const Math::Vector2T<double>& longAxis,
                                 const Math::Vector2T<double>& shortAxis)
{
    // The arguments are now float vectors, so this picks the overload above and does not call
    // itself.
    SetAxes(x, y, Math::Vector2T<float>(float(longAxis.x), float(longAxis.y)),
            Math::Vector2T<float>(float(shortAxis.x), float(shortAxis.y)));
}

} // namespace DataObjects
