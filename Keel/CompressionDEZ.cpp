/*
 * Packs 16-bit words as differences from the word before, and unpacks them again. Compress settles
 * the geometry and lets Encoder write each row; the encoder first writes one code per word and
 * shortens its own tail once a run is over. Decompress reads code after code until the block's
 * words are complete, so SetParameters must have given it the geometry first. Both sides start
 * from a previous word of 0 and must agree on the code bytes.
 */
#include "Keel/CompressionDEZ.h"

#include "Keel/CompressionSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace RTE {

using Private::LoadWord;
using Private::TakeParameter;
using Private::StoreWord;

namespace {

// This code and the next two are the bytes of the deltas -128, 127 and -127, which is why plain
// deltas stop at 126 either way.
constexpr std::uint8_t LiteralCode = 0x80;
constexpr std::uint8_t LiteralRunCode = 0x7F;
constexpr std::uint8_t NibbleRunCode = 0x81;
// As a low nibble this would be -8, so deltas in a nibble run keep to -7 to 7 and 8 is free to
// close it.
constexpr std::uint8_t NibbleRunEnd = 0x08;
constexpr int MaxLiteralRun = 255;
// Seven plain bytes shrink to five: the code, three pairs and the closing byte.
constexpr int MinNibbleRun = 7;

// Writes codes at the end of the output and rewrites its own tail: small deltas are first written as
// plain bytes and turned into a nibble run when the run ends, literals into a literal run likewise.
class Encoder
{
public:
    explicit Encoder(std::uint8_t* out) : m_out(out) {}

    std::uint8_t* End() const { return m_out; }

    // independent: the row neither depends on nor leaves state for its neighbours.
    void Row(const std::uint8_t* words, std::size_t columns, bool independent)
    {
        std::size_t j = 0;
        if (independent)
        {
            m_previous = LoadWord(words);
            Literal(m_previous);
            m_literals = 1;
            j = 1;
        }
        int small = 0;
        for (; j < columns; ++j)
        {
            const std::uint16_t w = LoadWord(words + 2 * j);
            const bool last = j + 1 == columns;
            const int d = int(w) - int(m_previous);
            // The row's last word never joins a nibble run; it falls to the branch below, which
            // closes the run before the row ends and small goes out of scope.
            if (d >= -7 && d <= 7 && !last)
            {
                ++small;
            }
            else
            {
                // This has to happen before the current word is written, since NibbleRun takes the
                // last bytes of the output as its run.
                if (small >= MinNibbleRun)
                    NibbleRun(small);
                small = 0;
            }
            if (d >= -126 && d <= 126)
            {
                // Three literals take 9 bytes and as a run 8; two would take 6 either way.
                if (m_literals >= 3)
                    LiteralRun(m_literals);
                *m_out++ = static_cast<std::uint8_t>(static_cast<std::int8_t>(d));
                m_literals = 0;
            }
            else
            {
                Literal(w);
                ++m_literals;
                // The count must fit one byte, and an independent row may not leave literals
                // pending for the next encoder. A lone last literal grows from 3 to 4 bytes here,
                // which stays within three bytes per word because the word before it took less.
                if (m_literals == MaxLiteralRun || (independent && last))
                {
                    LiteralRun(m_literals);
                    m_literals = 0;
                }
            }
            m_previous = w;
        }
    }

private:
    void Literal(std::uint16_t w)
    {
        m_out[0] = LiteralCode;
        StoreWord(m_out + 1, w);
        m_out += 3;
    }

    // The last count literals (0x80 and a word each) become 0x7F, the count and the words.
    void LiteralRun(int count)
    {
        std::uint8_t* start = m_out - 3 * count;
        std::uint8_t words[2 * MaxLiteralRun];
        for (int i = 0; i < count; ++i)
        {
            words[2 * i] = start[3 * i + 1];
            words[2 * i + 1] = start[3 * i + 2];
        }
        start[0] = LiteralRunCode;
        start[1] = static_cast<std::uint8_t>(count);
        std::memcpy(start + 2, words, 2 * std::size_t(count));
        m_out = start + 2 + 2 * count;
    }

    // The last plain bytes become 0x81 and delta pairs, the last delta closing the run; an even run
    // keeps its oldest byte plain. Rewritten in place: every byte is read before it is overwritten.
    void NibbleRun(int count)
    {
        // The deltas 1 to 7 become 81 12 34 56 78: six of them in three pairs, then the 7 with the
        // end mark. Eight deltas also give m = 7.
        const int m = count % 2 != 0 ? count : count - 1;
        std::uint8_t* start = m_out - m;
        const std::uint8_t first = start[0];
        start[0] = NibbleRunCode;
        const int pairs = (m - 1) / 2;
        for (int k = 0; k < pairs; ++k)
        {
            const std::uint8_t a = k == 0 ? first : start[2 * k];
            const std::uint8_t b = start[2 * k + 1];
            start[1 + k] = static_cast<std::uint8_t>((a & 0x0F) << 4 | (b & 0x0F));
        }
        start[1 + pairs] = static_cast<std::uint8_t>((start[m - 1] & 0x0F) << 4 | NibbleRunEnd);
        m_out = start + 2 + pairs;
    }

    std::uint8_t* m_out;
    std::uint16_t m_previous = 0;
    int m_literals = 0;
};

int SignedNibble(unsigned nibble)
{
    return nibble >= 8 ? int(nibble) - 16 : int(nibble);
}

} // namespace

std::size_t C_DEZ::GetMaxCompressedSize(std::size_t n) const
{
    return n + n / 2;
}

void C_DEZ::SetParameters(const PluginParameters& parameters)
{
    TakeParameter(parameters, "Rows", m_rows);
    TakeParameter(parameters, "Columns", m_columns);
    TakeParameter(parameters, "Parallel", m_parallel);
    TakeParameter(parameters, "ParallelAuto", m_parallelAuto);
}

PluginParameters C_DEZ::GetParameters() const
{
    return {{"Size", m_packedSize}};
}

int C_DEZ::Compress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (m_columns < 0 || m_rows < 0)
        return GeometryMissing;
    const std::size_t words = n / 2;
    // Without Columns the whole block is one row. Without Rows as many whole rows as fit are
    // packed: 10 words at 4 columns give 2 rows, and the last 2 words are left out.
    const std::size_t columns = m_columns > 0 ? std::size_t(m_columns) : words;
    if (columns == 0)
        return GeometryMissing;
    const std::size_t rows = m_rows > 0 ? std::size_t(m_rows) : words / columns;
    if (rows == 0)
        return GeometryMissing;
    // Dividing keeps rows * columns, used from here on, from overflowing.
    if (rows > words / columns)
        return SourceTooShort;
    // Three bytes per word is the worst case of both layouts.
    if (*size / 3 < rows * columns)
        return DestinationTooSmall;

    // ParallelAuto overrules Parallel. The decoder needs neither, as both layouts use the same
    // codes.
    const bool independent = m_parallelAuto ? rows >= 64 : m_parallel;
    auto in = static_cast<const std::uint8_t*>(src);
    if (independent)
    {
        // Each row is packed on its own and follows the previous one directly.
        std::uint8_t* out = static_cast<std::uint8_t*>(dst);
        for (std::size_t r = 0; r < rows; ++r)
        {
            Encoder encoder(out);
            encoder.Row(in + 2 * columns * r, columns, true);
            out = encoder.End();
        }
        *size = std::size_t(out - static_cast<std::uint8_t*>(dst));
    }
    else
    {
        Encoder encoder(static_cast<std::uint8_t*>(dst));
        for (std::size_t r = 0; r < rows; ++r)
            encoder.Row(in + 2 * columns * r, columns, false);
        *size = std::size_t(encoder.End() - static_cast<std::uint8_t*>(dst));
    }
    return Success;
}

int C_DEZ::Decompress(const void* src, std::size_t n, void* dst, std::size_t* size)
{
    if (!dst || !size)
        return NoDestination;
    if (m_columns < 1)
        return ColumnsMissing;
    // Unlike in Compress, 0 rows means a single row here, since the packed size does not tell the
    // number of words.
    const int rows = m_rows == 0 ? 1 : m_rows;
    const std::size_t total = rows > 0 ? std::size_t(rows) * std::size_t(m_columns) : 0;
    if (*size / 2 < total)
        return DestinationTooSmall;

    const auto begin = static_cast<const std::uint8_t*>(src);
    const std::uint8_t* in = begin;
    const std::uint8_t* const end = begin + n;
    std::uint8_t* out = static_cast<std::uint8_t*>(dst);
    std::uint8_t* const outEnd = out + 2 * total;
    unsigned current = 0;
    // Masking makes deltas wrap within 16 bits, also when a negative one was added as a large
    // unsigned value.
    auto put = [&](unsigned value) {
        current = value & 0xFFFF;
        StoreWord(out, static_cast<std::uint16_t>(current));
        out += 2;
    };

    while (out != outEnd)
    {
        if (in == end)
            return SourceTooShort;
        const std::uint8_t code = *in++;
        if (code == LiteralCode)
        {
            if (end - in < 2)
                return SourceTooShort;
            put(LoadWord(in));
            in += 2;
        }
        else if (code == LiteralRunCode)
        {
            if (in == end)
                return SourceTooShort;
            const std::size_t count = *in++;
            // With at least one word taken, the read at out - 2 below stays inside the output.
            if (count == 0)
                return InvalidCode;
            // A run may hold more words than the block still needs; those are not read.
            const std::size_t take = std::min<std::size_t>(count, std::size_t(outEnd - out) / 2);
            if (std::size_t(end - in) < 2 * take)
                return SourceTooShort;
            std::memcpy(out, in, 2 * take);
            out += 2 * take;
            in += 2 * take;
            // The copy went past put, so the word that the next delta builds on is taken from the
            // output.
            current = LoadWord(out - 2);
        }
        else if (code == NibbleRunCode)
        {
            while (out != outEnd)
            {
                if (in == end)
                    return SourceTooShort;
                const unsigned pair = *in++;
                put(current + unsigned(SignedNibble(pair >> 4)));
                const unsigned low = pair & 0x0F;
                if (low == NibbleRunEnd || out == outEnd)
                    break;
                put(current + unsigned(SignedNibble(low)));
            }
        }
        else
        {
            // With current at 100 the byte 0xFE is -2 and gives 98.
            put(current + unsigned(int(static_cast<std::int8_t>(code))));
        }
    }
    // Set on success only, so after a failure GetParameters still returns the count of an earlier
    // call.
    m_packedSize = static_cast<unsigned long long>(in - begin);
    *size = 2 * total;
    return Success;
}

std::string C_DEZ::GetErrorText(int code) const
{
    switch (code)
    {
    case NoDestination:
        return "No destination memory defined.";
    case ColumnsMissing:
        return "Number of columns missing.";
    case GeometryMissing:
        return "Number of columns or number of rows missing.";
    case SourceTooShort:
        return "Source data too short.";
    case DestinationTooSmall:
        return "Destination memory too small.";
    case InvalidCode:
        return "Invalid code in compressed data.";
    default:
        return "No error";
    }
}

} // namespace RTE
