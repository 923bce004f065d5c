/*
 * Shifts 16-bit words right and packs what is left into 8 or 12 bits, or copies the words whole at
 * 16 bits. SetParameters fixes the width, the shift, the treatment of oversized values and the
 * geometry, and both directions rely on the limits it enforces. Compress and Decompress check
 * sizes before they write to the destination and then go row by row, with PackedRowBytes giving
 * the distance between packed rows. Unpacking does not shift back or restore lost bits, so it
 * returns the reduced values.
 */
#include "Keel/CompressionFixedBitsOfWord.h"

#include "Keel/CompressionSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace RTE {

using Private::LoadWord;
using Private::TakeParameter;
using Private::StoreWord;

namespace {

// Packed bytes of one row of c values; rows start on a new packed word.
std::size_t PackedRowBytes(int bits, std::size_t c)
{
    // Five 8-bit values take 6 bytes. Six 12-bit values take 10: a group of four in 6 bytes and
    // two whole words.
    switch (bits)
    {
    case 8:
        return 2 * ((c + 1) / 2);
    case 12:
        return 2 * (3 * (c / 4) + c % 4);
    default:
        return 2 * c;
    }
}

// Hands over the destination's capacity and starts its result size at 0; false without a destination.
bool TakeDestination(const void* dst, std::size_t* size, std::size_t& capacity)
{
    if (!size)
        return false;
    // The capacity must be read before the size is zeroed; the zero then stands as the result of
    // every later failure.
    capacity = *size;
    *size = 0;
    return dst != nullptr;
}

bool IsPackedWidth(int bits)
{
    return bits == 8 || bits == 12 || bits == 16;
}

// Reduces words to the packed field. Held in locals: stores through byte pointers would otherwise make
// the compiler reload the codec's members for every value.
class Field
{
public:
    Field(int start, bool wrapping, unsigned maximum)
        // Starts outside 0 to 15 are never set by callers; keep the shift defined for them.
        : m_shift(start <= 0 ? 0u : start >= 16 ? 16u : unsigned(start)), m_wrapping(wrapping), m_maximum(maximum)
    {
    }

    unsigned Shifted(std::uint16_t word) const { return m_shift >= 16 ? 0u : unsigned(word) >> m_shift; }

    unsigned Reduced(std::uint16_t word) const
    {
        const unsigned shifted = Shifted(word);
        // With a start of 4, 0x1234 shifts to 0x123; for 8 bits wrapping keeps 0x23 and clamping
        // gives 0xFF.
        return m_wrapping ? (shifted & m_maximum) : std::min(shifted, m_maximum);
    }

private:
    unsigned m_shift;
    bool m_wrapping;
    unsigned m_maximum;
};

} // namespace

void C_FixedBitsOfWord::SetParameters(const PluginParameters& parameters)
{
    TakeParameter(parameters, "FixedBits", m_fixedBits);
    TakeParameter(parameters, "FixedStart", m_fixedStart);
    TakeParameter(parameters, "FixedWrapping", m_fixedWrapping);
    TakeParameter(parameters, "Columns", m_columns);
    TakeParameter(parameters, "Rows", m_rows);
    // Columns of 0 lets each call derive the width from its block. Rows must be at least 1, as
    // Decompress computes rows - 1 without a sign.
    m_columns = std::max(m_columns, 0);
    m_rows = std::max(m_rows, 1);
}

PluginParameters C_FixedBitsOfWord::GetParameters() const
{
    return {{"FixedBits", m_fixedBits},
            {"FixedStart", m_fixedStart},
            {"FixedWrapping", m_fixedWrapping},
            {"Columns", m_columns},
            {"Rows", m_rows}};
}

std::size_t C_FixedBitsOfWord::GetMaxCompressedSize(std::size_t n) const
{
    const auto rows = static_cast<std::size_t>(m_rows);
    if (m_columns > 0)
    {
        const auto c = static_cast<std::size_t>(m_columns);
        switch (m_fixedBits)
        {
        case 8:
            return rows * 2 * ((c + 1) / 2);
        case 12:
            // Rounds the tail up to a full group: 6 columns give 12 bytes a row where Compress
            // uses 10.
            return rows * 6 * ((c + 3) / 4);
        default:
            return rows * 2 * c;
        }
    }
    // Without Columns a block is one row, so m_rows does not count here.
    const std::size_t w = n / 2;
    switch (m_fixedBits)
    {
    case 8:
        return 2 * ((w + 1) / 2);
    case 12:
        return 2 * (3 * (w / 4) + w % 4);
    case 16:
        return n;
    default:
        return n / 2 + n % 2;
    }
}

int C_FixedBitsOfWord::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    std::size_t capacity = 0;
    if (!TakeDestination(dst, size, capacity))
        return NoDestination;
    // Any other width writes nothing and succeeds with a size of 0.
    if (!IsPackedWidth(m_fixedBits))
        return Success;

    const std::size_t c = m_columns > 0 ? static_cast<std::size_t>(m_columns) : n / 2;
    const auto rows = static_cast<std::size_t>(m_rows);
    // Dividing avoids an overflow in rows * c. When c comes from the block itself, more than one
    // row is refused here.
    if (c > 0 && rows > n / 2 / c)
        return SourceTooShort;
    const std::size_t rowBytes = PackedRowBytes(m_fixedBits, c);
    if (rows * rowBytes > capacity)
        return DestinationTooSmall;

    auto in = static_cast<const std::uint8_t*>(src);
    auto out = static_cast<std::uint8_t*>(dst);
    for (std::size_t r = 0; r < rows; ++r)
    {
        const std::uint8_t* row = in + 2 * c * r;
        std::uint8_t* packed = out + rowBytes * r;
        // Whole words are copied as they are; start and wrapping play no part.
        if (m_fixedBits == 16)
        {
            if (c > 0)
                std::memcpy(packed, row, 2 * c);
        }
        else if (m_fixedBits == 8)
        {
            const Field field(m_fixedStart, m_fixedWrapping, 0xFF);
            for (std::size_t i = 0; i < c; ++i)
                packed[i] = static_cast<std::uint8_t>(field.Reduced(LoadWord(row + 2 * i)));
            // The padding byte completes the packed word, so the next row starts on an even
            // offset.
            if (c % 2 != 0)
                packed[c] = 0;
        }
        else
        {
            const Field field(m_fixedStart, m_fixedWrapping, 0xFFF);
            std::size_t i = 0;
            for (; i + 4 <= c; i += 4, packed += 6)
            {
                // Value k sits at bit 12 * k and the 48 bits go out lowest byte first: 0x123,
                // 0x456, 0x789, 0xABC become 23 61 45 89 C7 AB.
                std::uint64_t group = 0;
                for (std::size_t k = 0; k < 4; ++k)
                    group |= std::uint64_t(field.Reduced(LoadWord(row + 2 * (i + k)))) << (12 * k);
                for (std::size_t k = 0; k < 6; ++k)
                    packed[k] = static_cast<std::uint8_t>(group >> (8 * k));
            }
            // The tail of a row is kept as whole shifted words, neither clamped nor masked.
            for (; i < c; ++i, packed += 2)
                StoreWord(packed, static_cast<std::uint16_t>(field.Shifted(LoadWord(row + 2 * i))));
        }
    }
    *size = rows * rowBytes;
    return Success;
}

int C_FixedBitsOfWord::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    std::size_t capacity = 0;
    if (!TakeDestination(dst, size, capacity))
        return NoDestination;
    if (!IsPackedWidth(m_fixedBits))
        return Success;

    std::size_t c = static_cast<std::size_t>(m_columns);
    // The count follows from the packed size: at 8 bits each byte is a value, and 10 bytes at 12
    // bits give 40 / 3 = 13, halved to 6.
    if (m_columns == 0)
        c = m_fixedBits == 8 ? n : m_fixedBits == 12 ? (4 * n / 3) / 2 : n / 2;
    const auto rows = static_cast<std::size_t>(m_rows);
    const std::size_t rowBytes = PackedRowBytes(m_fixedBits, c);
    // The last row of 8-bit values needs no byte beyond its last value.
    const std::size_t lastRowBytes = m_fixedBits == 8 ? c : rowBytes;
    // Two rows of 5 columns at 8 bits need 6 + 5 = 11 bytes.
    if (c > 0 && (rows - 1) * rowBytes + lastRowBytes > n)
        return SourceTooShort;
    if (c > 0 && rows * 2 * c > capacity)
        return DestinationTooSmall;

    auto in = static_cast<const std::uint8_t*>(src);
    auto out = static_cast<std::uint8_t*>(dst);
    for (std::size_t r = 0; r < rows; ++r)
    {
        const std::uint8_t* packed = in + rowBytes * r;
        std::uint8_t* row = out + 2 * c * r;
        if (m_fixedBits == 16)
        {
            if (c > 0)
                std::memcpy(row, packed, 2 * c);
        }
        else if (m_fixedBits == 8)
        {
            for (std::size_t i = 0; i < c; ++i)
                StoreWord(row + 2 * i, packed[i]);
        }
        else
        {
            std::size_t i = 0;
            for (; i + 4 <= c; i += 4, packed += 6)
            {
                // Reverses the grouping in Compress through an integer, so the result does not
                // depend on the machine's byte order.
                std::uint64_t group = 0;
                for (std::size_t k = 0; k < 6; ++k)
                    group |= std::uint64_t(packed[k]) << (8 * k);
                for (std::size_t k = 0; k < 4; ++k)
                    StoreWord(row + 2 * (i + k), static_cast<std::uint16_t>((group >> (12 * k)) & 0xFFF));
            }
            // These tail words were stored whole and may exceed 0xFFF.
            for (; i < c; ++i, packed += 2)
                StoreWord(row + 2 * i, LoadWord(packed));
        }
    }
    *size = rows * 2 * c;
    return Success;
}

std::string C_FixedBitsOfWord::GetErrorText(int code) const
{
    switch (code)
    {
    case NoDestination:
        return "No destination memory defined.";
    case SourceTooShort:
        return "Source data too short.";
    case DestinationTooSmall:
        return "Destination memory too small.";
    default:
        return "No error";
    }
}

} // namespace RTE
