/*
 * Implements the colour plane, an array of quads that can also be read and written as packed
 * numbers. Numeric writes go through FromDouble or FromInt to a quad and end in SetRgb; reads go
 * back through ToInt. The memory is either the plane's own, freed with delete[], or borrowed, and
 * a non-null m_keeper is the sole mark of the borrowed case. Crop and ReleaseData therefore have
 * to handle both kinds.
 */
#include "Stratum/C_PlaneRGB.h"

#include "Keel/Exception.h"
#include "Stratum/C_PlaneFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace BufferApi {

C_PlaneRGB::C_PlaneRGB(unsigned width, unsigned height, RgbQuad* memory)
    : C_PlaneBase(width, height)
    , m_data(memory ? memory : Private::AllocatePlaneMemory<RgbQuad>(width, height))
{
}

// A missing keeper is replaced by one that frees nothing. If m_keeper stayed null, FreeData would
// take the memory for its own and delete it.
C_PlaneRGB::C_PlaneRGB(unsigned width, unsigned height, RgbQuad* memory, std::shared_ptr<const void> keeper)
    : C_PlaneBase(width, height)
    , m_data(memory)
    , m_keeper(keeper ? std::move(keeper) : Private::KeepNothing(memory))
{
}

C_PlaneRGB::~C_PlaneRGB()
{
    FreeData();
}

// For borrowed memory only the hold on the keeper is dropped; the owner decides when the block
// goes away.
void C_PlaneRGB::FreeData()
{
    if (m_keeper)
        m_keeper.reset();
    else
        delete[] m_data;
    m_data = nullptr;
}

// The fourth byte is left out. Blue 1, green 2 and red 3 give 1 + 512 + 196608 = 197121.
int C_PlaneRGB::ToInt(RgbQuad quad)
{
    return int(quad.rgbBlue) | (int(quad.rgbGreen) << 8) | (int(quad.rgbRed) << 16);
}

RgbQuad C_PlaneRGB::FromInt(int value, bool keepFourthByte)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return RgbQuad{static_cast<unsigned char>(bits & 0xFF), static_cast<unsigned char>((bits >> 8) & 0xFF),
                   static_cast<unsigned char>((bits >> 16) & 0xFF),
                   keepFourthByte ? static_cast<unsigned char>(bits >> 24) : static_cast<unsigned char>(0)};
}

RgbQuad C_PlaneRGB::FromDouble(double value, bool keepFourthByte)
{
    const double truncated = std::trunc(value);
    // NaN and values beyond the 64-bit range give all bytes zero.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0))
        return RgbQuad{};
    const auto n = static_cast<std::int64_t>(truncated);
    // Only the low 32 bits count, so larger numbers wrap: 4294967297 gives blue 1, and -1 sets all
    // three colour bytes to 255.
    return FromInt(static_cast<int>(static_cast<std::uint32_t>(n)), keepFourthByte);
}

// The result has its own memory even if this plane borrows. Without copyData it is zeroed and the
// fill value is not carried over either.
I_PlaneBase* C_PlaneRGB::Clone(bool copyData) const
{
    auto* plane = new C_PlaneRGB(m_width, m_height);
    if (copyData) {
        std::copy_n(m_data, std::size_t(m_width) * m_height, plane->m_data);
        plane->m_fillValue = m_fillValue;
    }
    return plane;
}

I_PlaneBase* C_PlaneRGB::CreateSame() const
{
    return new C_PlaneRGB(m_width, m_height);
}

// The caller gets an array to free with delete[]. Width and height stay while the data pointer
// becomes null, so elements must not be accessed afterwards.
void* C_PlaneRGB::ReleaseData()
{
    RgbQuad* result = m_data;
    if (m_keeper) {
        // Borrowed memory cannot be given away, so a copy is. It has to be made before the keeper
        // is released, which may free the block.
        result = Private::AllocatePlaneMemory<RgbQuad>(m_width, m_height);
        std::copy_n(m_data, std::size_t(m_width) * m_height, result);
        m_keeper.reset();
    }
    m_data = nullptr;
    return result;
}

double C_PlaneRGB::GetValue(unsigned x, unsigned y) const
{
    return Inside(x, y) ? double(ToInt(GetRgb(x, y))) : 0.0;
}

double C_PlaneRGB::GetValueUnchecked(unsigned x, unsigned y) const
{
    return double(ToInt(GetRgb(x, y)));
}

int C_PlaneRGB::GetValueAsInt(unsigned x, unsigned y) const
{
    return Inside(x, y) ? ToInt(GetRgb(x, y)) : 0;
}

void C_PlaneRGB::SetValue(unsigned x, unsigned y, double value)
{
    if (Inside(x, y))
        SetRgb(x, y, FromDouble(value, true));
}

// SetRgb still checks the position, so a write outside the plane is ignored here too.
void C_PlaneRGB::SetValueUnchecked(unsigned x, unsigned y, double value)
{
    SetRgb(x, y, FromDouble(value, true));
}

void C_PlaneRGB::SetValueFromInt(unsigned x, unsigned y, int value)
{
    if (Inside(x, y))
        SetRgb(x, y, FromInt(value, true));
}

void C_PlaneRGB::SetRgb(unsigned x, unsigned y, RgbQuad value)
{
    if (Inside(x, y))
        m_data[std::size_t(y) * m_width + x] = value;
}

void C_PlaneRGB::FillRgb(RgbQuad value)
{
    std::fill_n(m_data, std::size_t(m_width) * m_height, value);
}

// Both ends are inclusive and the window may reach outside the plane. On a 4 x 4 plane, Crop(-1,
// 2, 0, 1) gives 4 x 2 elements: old columns 0 to 2 move to 1 to 3, and column 0 holds the fill
// value.
void C_PlaneRGB::Crop(int x0, int x1, int y0, int y1)
{
    if (x1 < x0 || y1 < y0)
        RTE_THROW(RTE::Exception,
                  QStringLiteral("One of the lower end of the boundaries is larger than the upper end."));
    // Computed in 64 bits because the difference of two int bounds can overflow int.
    const std::int64_t newWidth = std::int64_t(x1) - x0 + 1;
    const std::int64_t newHeight = std::int64_t(y1) - y0 + 1;
    if (newWidth > std::numeric_limits<unsigned>::max() || newHeight > std::numeric_limits<unsigned>::max())
        RTE_THROW(RTE::Exception, QStringLiteral("Not enough free memory available."));
    RgbQuad* fresh = Private::AllocatePlaneMemory<RgbQuad>(unsigned(newWidth), unsigned(newHeight));
    // Every element outside the old plane gets the fill value, wherever the window lies.
    std::fill_n(fresh, std::size_t(newWidth) * std::size_t(newHeight), m_fillValue);
    const std::int64_t left = std::max<std::int64_t>(x0, 0);
    const std::int64_t right = std::min<std::int64_t>(x1, std::int64_t(m_width) - 1);
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y1, std::int64_t(m_height) - 1);
    if (left <= right && top <= bottom) {
        for (std::int64_t j = top; j <= bottom; ++j)
            std::copy_n(m_data + std::size_t(j) * m_width + std::size_t(left), std::size_t(right - left + 1),
                        fresh + std::size_t(j - y0) * std::size_t(newWidth) + std::size_t(left - x0));
    }
    // The old memory goes only after the copy is done, so an exception above leaves the plane
    // unchanged. From here on the plane owns its memory, even if it was borrowed before.
    FreeData();
    m_data = fresh;
    m_width = unsigned(newWidth);
    m_height = unsigned(newHeight);
}

// Zeroes all four bytes of each quad, whatever the fill value is.
void C_PlaneRGB::Clear()
{
    std::memset(static_cast<void*>(m_data), 0, std::size_t(m_width) * m_height * sizeof(RgbQuad));
}

// The fourth byte becomes 0 here, whereas SetValue takes it from bits 24 to 31.
void C_PlaneRGB::Fill(double value)
{
    FillRgb(FromDouble(value, false));
}

void C_PlaneRGB::SetFillValue(double value)
{
    m_fillValue = FromDouble(value, false);
}

I_PlaneBase* CreatePlaneRGB(const C_PlaneBaseParam& param)
{
    // Shared memory takes precedence; planeMemory is not looked at when sharedPlane is set.
    if (param.sharedPlane)
        return new C_PlaneRGB(param.sizeX, param.sizeY, static_cast<RgbQuad*>(param.sharedPlane),
                              param.sharedBlock);
    return new C_PlaneRGB(param.sizeX, param.sizeY, static_cast<RgbQuad*>(param.planeMemory));
}

} // namespace BufferApi
