#include "Cohort/Cine/cinereader.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <immintrin.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

namespace SetApi::Cine {

namespace {

const QString NotCine = QStringLiteral("File is not a CINE file");
const QString MissingData = QStringLiteral("Frame data missing in Cine file");

constexpr std::size_t SetupSearchBytes = SetupMarkReach + 2;

// Single precision, as the exposures are stored: value x 2^-32 s.
float ExposureSeconds(std::uint32_t value)
{
    return float(value) * (1.0f / 2147483648.0f) * 0.5f;
}

double TimeStampSeconds(std::uint32_t fraction, std::uint32_t seconds)
{
    return double(fraction) * (1.0 / 2147483648.0) * 0.5 + double(seconds);
}

std::uint32_t U32At(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Unpacked 16-bit frames are read about this many values a call, few enough to stay in cache
// while they are converted.
constexpr std::uint64_t ChunkValues = 131072;

// Packed and 8-bit values are read this many a call into memory that stays in the processor's
// second-level cache; an even count, so that a piece ends with a whole group of packed values.
constexpr std::size_t PieceValues = 262144;

bool WideLanes()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// The formula of Normalization::operator() in four double lanes, the same operations in the same
// order (a multiplication, an addition, the clamps), so every value equals the scalar one; the
// truncated lanes fit 16 bits, so the saturating pack keeps them as they are.
__attribute__((target("avx2"))) std::size_t NormalizeDouble(const Normalization& normalization,
                                                            const std::uint16_t* from, std::size_t count,
                                                            std::uint16_t* to)
{
    const __m256d scale = _mm256_set1_pd(normalization.scale);
    const __m256d offset = _mm256_set1_pd(normalization.offset);
    const __m256d maximum = _mm256_set1_pd(normalization.maximum);
    const __m256d zero = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i values =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(values));
        __m256d high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1));
        low = _mm256_add_pd(_mm256_mul_pd(low, scale), offset);
        high = _mm256_add_pd(_mm256_mul_pd(high, scale), offset);
        low = _mm256_max_pd(_mm256_min_pd(low, maximum), zero);
        high = _mm256_max_pd(_mm256_min_pd(high, maximum), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packus_epi32(_mm256_cvttpd_epi32(low), _mm256_cvttpd_epi32(high)));
    }
    return i;
}

struct SingleScale
{
    float scale;
    float offset;
    float maximum;
};

SingleScale SingleOf(const Normalization& normalization)
{
    return {float(normalization.scale), float(normalization.offset), float(normalization.maximum)};
}

// The formula in single precision, as NormalizeSingle computes it lane by lane.
std::uint16_t SingleValue(const SingleScale& s, std::uint16_t v)
{
    const float y = float(v) * s.scale + s.offset;
    return std::uint16_t(y > s.maximum ? s.maximum : (y < 0.0f ? 0.0f : y));
}

// The same in eight single-precision lanes, sixteen values a step.
__attribute__((target("avx2"))) std::size_t NormalizeSingle(const SingleScale& s, const std::uint16_t* from,
                                                            std::size_t count, std::uint16_t* to)
{
    const __m256 scale = _mm256_set1_ps(s.scale);
    const __m256 offset = _mm256_set1_ps(s.offset);
    const __m256 maximum = _mm256_set1_ps(s.maximum);
    const __m256 zero = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        __m256 low = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(values)));
        __m256 high = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(values, 1)));
        low = _mm256_add_ps(_mm256_mul_ps(low, scale), offset);
        high = _mm256_add_ps(_mm256_mul_ps(high, scale), offset);
        low = _mm256_max_ps(_mm256_min_ps(low, maximum), zero);
        high = _mm256_max_ps(_mm256_min_ps(high, maximum), zero);
        // The pack interleaves the halves of the two lanes; the permutation puts them back in order.
        const __m256i packed = _mm256_packus_epi32(_mm256_cvttps_epi32(low), _mm256_cvttps_epi32(high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

// The integer scaling of one value, the operations of ScaleIntegerLanes: 16-bit products, the
// fraction's part truncated, the sum saturated.
std::uint16_t IntegerValue(const IntegerScaling& s, std::uint16_t v)
{
    const std::uint32_t d = std::min<std::uint32_t>(v > s.black ? v - s.black : 0u, s.reach);
    const std::uint32_t whole = (d * s.whole) & 0xFFFFu;
    const std::uint32_t part = s.narrow ? (d * s.fraction) >> 16 >> s.shift
                                        : std::uint32_t((std::uint64_t(d) * s.fraction) >> 32);
    return std::uint16_t(std::min<std::uint32_t>(std::min(whole + part, 0xFFFFu), s.maximum));
}

// Bytes that count values take in each packing.
template <Packing P>
std::size_t StoredBytes(std::size_t count)
{
    if constexpr (P == Packing::Words)
        return 2 * count;
    else if constexpr (P == Packing::Bytes)
        return count;
    else
        return packed12BitSize(count);
}

// count values from their bytes, value by value; words may move within the same memory.
template <Packing P>
void DecodeValues(const std::uint8_t* from, std::size_t count, std::uint16_t* to)
{
    if constexpr (P == Packing::Words) {
        std::memmove(to, from, 2 * count);
    } else if constexpr (P == Packing::Bytes) {
        std::copy(from, from + count, to);
    } else {
        std::size_t i = 0;
        for (; i + 2 <= count; i += 2, from += 3) {
            to[i] = std::uint16_t(from[0] << 4 | from[1] >> 4);
            to[i + 1] = std::uint16_t((from[1] & 0x0F) << 8 | from[2]);
        }
        if (i < count)
            to[i] = std::uint16_t(from[0] << 4 | from[1] >> 4);
    }
}

// The bytes of sixteen values.
template <Packing P>
constexpr std::size_t StepBytes = P == Packing::Words ? 32 : P == Packing::Packed12 ? 24 : 16;

// Sixteen values from their StepBytes bytes in 16-bit lanes. Packed values: each 128-bit half takes
// four groups of three bytes, the high half from 8 bytes on, so that no load reaches past the 24;
// each 16-bit lane takes the two bytes around one value, the first of them high, and keeps its top
// 12 bits for an even value and its low 12 bits for an odd one.
template <Packing P>
__attribute__((target("avx2"))) __m256i LoadSixteen(const std::uint8_t* at)
{
    if constexpr (P == Packing::Words) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    } else if constexpr (P == Packing::Bytes) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    } else {
        const __m256i pairs = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 5, 4, 6, 5, 8, 7, 9,
                                               8, 11, 10, 12, 11, 14, 13, 15, 14);
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
        const __m256i lanes = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), pairs);
        return _mm256_blend_epi16(_mm256_srli_epi16(lanes, 4), _mm256_and_si256(lanes, _mm256_set1_epi16(0x0FFF)),
                                  0xAA);
    }
}

// Whole steps of sixteen values of the count, as they are.
template <Packing P>
__attribute__((target("avx2"))) std::size_t DecodeLanes(const std::uint8_t* from, std::size_t count,
                                                        std::uint16_t* to)
{
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, from += StepBytes<P>)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), LoadSixteen<P>(from));
    return i;
}

// count values from their bytes to other places, in lanes where wide; words are copied as they are.
template <Packing P>
void Decode(const std::uint8_t* from, std::size_t count, std::uint16_t* to, bool wide)
{
    const std::size_t done = wide && P != Packing::Words ? DecodeLanes<P>(from, count, to) : 0;
    DecodeValues<P>(from + StoredBytes<P>(done), count - done, to + done);
}

// The integer scaling in sixteen lanes, reading the values from bytes at any place. A wide fraction
// is taken in two halves: floor(d x fraction / 2^32) is the high half of d x high plus the carry out of
// the low half of d x high added to the high half of d x low.
template <Packing P, bool Narrow>
__attribute__((target("avx2"))) std::size_t ScaleIntegerLanes(const IntegerScaling& s, const std::uint8_t* from,
                                                              std::size_t count, std::uint16_t* to)
{
    const __m256i black = _mm256_set1_epi16(short(s.black));
    const __m256i reach = _mm256_set1_epi16(short(s.reach));
    const __m256i whole = _mm256_set1_epi16(short(s.whole));
    const __m256i maximum = _mm256_set1_epi16(short(s.maximum));
    const __m256i high = _mm256_set1_epi16(short(Narrow ? s.fraction : s.fraction >> 16));
    const __m256i low = _mm256_set1_epi16(short(s.fraction & 0xFFFFu));
    const __m256i one = _mm256_set1_epi16(1);
    const __m128i shift = _mm_cvtsi32_si128(s.shift);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, from += StepBytes<P>) {
        const __m256i v = LoadSixteen<P>(from);
        const __m256i d = _mm256_min_epu16(_mm256_subs_epu16(v, black), reach);
        __m256i part;
        if constexpr (Narrow) {
            part = _mm256_srl_epi16(_mm256_mulhi_epu16(d, high), shift);
        } else {
            const __m256i lower = _mm256_mullo_epi16(d, high);
            const __m256i sum = _mm256_add_epi16(lower, _mm256_mulhi_epu16(d, low));
            // All ones where the sum did not wrap, that is where it is not below lower.
            const __m256i kept = _mm256_cmpeq_epi16(_mm256_max_epu16(sum, lower), sum);
            part = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(d, high), kept), one);
        }
        const __m256i y = _mm256_min_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(d, whole), part), maximum);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), y);
    }
    return i;
}

// The integer scaling value by value, where the processor has no lanes for it.
template <Packing P>
void ScaleIntegerValues(const IntegerScaling& s, const std::uint8_t* from, std::size_t count, std::uint16_t* to)
{
    DecodeValues<P>(from, count, to);
    std::transform(to, to + count, to, [&s](std::uint16_t v) { return IntegerValue(s, v); });
}

// Whole steps of sixteen values of the count in lanes.
template <Packing P>
std::size_t ScaleIntegerSteps(const IntegerScaling& s, const std::uint8_t* from, std::size_t count,
                              std::uint16_t* to)
{
    return s.narrow ? ScaleIntegerLanes<P, true>(s, from, count, to) : ScaleIntegerLanes<P, false>(s, from, count, to);
}

// Fewer than 32 values through the lanes by way of a buffer.
template <Packing P>
void ScaleIntegerFew(const IntegerScaling& s, const std::uint8_t* from, std::size_t count, std::uint16_t* to)
{
    if (count == 0)
        return;
    std::uint16_t values[32] = {}, scaled[32];
    DecodeValues<P>(from, count, values);
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(values);
    ScaleIntegerSteps<Packing::Words>(s, bytes, (count + 15) / 16 * 16, scaled);
    std::memcpy(to, scaled, 2 * count);
}

// count values from bytes at any place through the integer scaling.
template <Packing P>
void ScaleIntegerBytes(const IntegerScaling& s, const std::uint8_t* from, std::size_t count, std::uint16_t* to)
{
    if (!WideLanes()) {
        ScaleIntegerValues<P>(s, from, count, to);
        return;
    }
    const std::size_t done = ScaleIntegerSteps<P>(s, from, count, to);
    ScaleIntegerFew<P>(s, from + StoredBytes<P>(done), count - done, to + done);
}

// Whether the scaling gives table[v] for every v, both in the lanes, a block at a time, the first
// block that differs ending the comparison, and value by value.
bool GivesTable(const IntegerScaling& s, const std::uint16_t* table)
{
    constexpr std::size_t Block = 4096;
    std::uint16_t stored[Block], scaled[Block];
    for (std::size_t first = 0; first < 65536; first += Block) {
        std::iota(stored, stored + Block, std::uint16_t(first));
        scaleIntegers(s, stored, Block, scaled);
        if (!std::equal(scaled, scaled + Block, table + first))
            return false;
    }
    for (std::size_t v = 0; v < 65536; ++v)
        if (IntegerValue(s, std::uint16_t(v)) != table[v])
            return false;
    return true;
}

// Fills the pieces in turn from the file's bytes at the position on, taking up again after short
// reads; false when the file ends first or cannot be read.
bool ReadScattered(int handle, std::uint64_t position, iovec* pieces, int count)
{
    while (count > 0) {
        const ssize_t got = ::preadv(handle, pieces, count, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        position += std::uint64_t(got);
        std::size_t left = std::size_t(got);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

// count values from one place to another: through the scaling in vector lanes where wide, else
// through the map, else as they are. from and to may be the same.
void Convert(const std::uint16_t* from, std::size_t count, std::uint16_t* to, const std::uint16_t* map,
             const LaneScaling* scaling, bool wide)
{
    if (scaling && scaling->integer && wide)
        scaleIntegers(*scaling->integer, from, count, to);
    else if (scaling && wide)
        normalize(scaling->normalization, from, count, to, scaling->precision);
    else if (map)
        std::transform(from, from + count, to, [map](std::uint16_t v) { return map[v]; });
    else if (from != to)
        std::copy(from, from + count, to);
}

// count values from their bytes at any place to other places, converted as by Convert: in one pass
// through the integer scaling where there is one and lanes are wide; else decoded to their place and
// converted there.
template <Packing P>
void ConvertStored(const std::uint8_t* from, std::size_t count, std::uint16_t* to, const std::uint16_t* map,
                   const LaneScaling* scaling, bool wide)
{
    if (scaling && scaling->integer && wide) {
        ScaleIntegerBytes<P>(*scaling->integer, from, count, to);
        return;
    }
    Decode<P>(from, count, to, wide);
    Convert(to, count, to, map, scaling, wide);
}

// The values in pieces, each read into memory that it leaves to the next, where it stays in cache
// while it is converted to its place: cheaper than a mapping of the file, whose pages cost a fault
// each time they are mapped.
template <Packing P>
bool ReadValues(int handle, std::uint64_t position, std::size_t count, std::uint16_t* to, const std::uint16_t* map,
                const LaneScaling* scaling, bool wide)
{
    // Nothing is written before the file is known to hold every value.
    struct stat status;
    if (::fstat(handle, &status) != 0 || std::uint64_t(status.st_size) < position + StoredBytes<P>(count))
        return false;
    const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[StoredBytes<P>(std::min(count, PieceValues))]);
    for (std::size_t done = 0; done < count; done += PieceValues) {
        const std::size_t n = std::min(PieceValues, count - done);
        iovec into{piece.get(), StoredBytes<P>(n)};
        if (!ReadScattered(handle, position + StoredBytes<P>(done), &into, 1))
            return false;
        ConvertStored<P>(piece.get(), n, to + done, map, scaling, wide);
    }
    return true;
}

} // namespace

void scaleIntegers(const IntegerScaling& scaling, const std::uint16_t* from, std::size_t count, std::uint16_t* to)
{
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(from);
    ScaleIntegerBytes<Packing::Words>(scaling, bytes, count, to);
}

bool readValues(int handle, std::uint64_t position, Packing packing, std::size_t count, std::uint16_t* to,
                const std::uint16_t* map, const LaneScaling* scaling, Lanes lanes)
{
    const bool wide = lanes == Lanes::Available && WideLanes();
    switch (packing) {
    case Packing::Bytes:
        return ReadValues<Packing::Bytes>(handle, position, count, to, map, scaling, wide);
    case Packing::Packed12:
        return ReadValues<Packing::Packed12>(handle, position, count, to, map, scaling, wide);
    case Packing::Words:
        return ReadValues<Packing::Words>(handle, position, count, to, map, scaling, wide);
    }
    return false;
}

// Candidates near the normalization: the black level and its neighbours, the whole part of the
// scale, and the fraction rounded, and a few steps either side, first as 16 bits with the widest
// shift that leaves room for them, then as 32 bits. Each reaches up to the first difference at
// which the table holds the maximum, so that the 16-bit product of the whole part stays in range.
std::optional<IntegerScaling> integerScaling(const Normalization& normalization, const std::uint16_t* table)
{
    if (!(normalization.scale > 0.0 && normalization.scale < 65536.0 && normalization.maximum <= 65535.0))
        return std::nullopt;
    const double blackLevel = std::round(-normalization.offset / normalization.scale);
    const double whole = std::floor(normalization.scale);
    const double fraction = normalization.scale - whole;
    int shift = 0;
    while (shift < 15 && std::round(std::ldexp(fraction, 17 + shift)) + 3 < 65536.0)
        ++shift;
    IntegerScaling s;
    s.whole = std::uint16_t(whole);
    s.maximum = std::uint16_t(normalization.maximum);
    for (const bool narrow : {true, false}) {
        s.narrow = narrow;
        s.shift = narrow ? shift : 0;
        const double nearest = std::round(std::ldexp(fraction, narrow ? 16 + shift : 32));
        const double top = narrow ? 65535.0 : 4294967295.0;
        for (const double black : {blackLevel, blackLevel - 1, blackLevel + 1}) {
            if (black < 0.0 || black > 65535.0)
                continue;
            s.black = std::uint16_t(black);
            const std::uint16_t* const reached = std::find(table + s.black, table + 65536, s.maximum);
            s.reach = std::uint16_t(std::min<std::ptrdiff_t>(reached - (table + s.black), 65535));
            for (double f = nearest - 3; f <= nearest + 3; ++f) {
                if (f < 0.0 || f > top)
                    continue;
                s.fraction = std::uint32_t(f);
                if (GivesTable(s, table))
                    return s;
            }
        }
    }
    return std::nullopt;
}

void normalize(const Normalization& normalization, const std::uint16_t* from, std::size_t count, std::uint16_t* to,
               Precision precision)
{
    if (precision == Precision::Single) {
        const SingleScale single = SingleOf(normalization);
        const std::size_t done = WideLanes() ? NormalizeSingle(single, from, count, to) : 0;
        std::transform(from + done, from + count, to + done, [&single](std::uint16_t v) { return SingleValue(single, v); });
        return;
    }
    const std::size_t done = WideLanes() ? NormalizeDouble(normalization, from, count, to) : 0;
    std::transform(from + done, from + count, to + done,
                   [&normalization](std::uint16_t v) { return std::uint16_t(normalization(double(v))); });
}

Setup::Setup()
    : SetupFields{}
    , autoExposureRect{}
{
}

exceptionMarkNotFound::exceptionMarkNotFound()
    : RTE::Exception(QStringLiteral("Mark not found in Cine file"))
{
}

exceptionMarkNotFound::~exceptionMarkNotFound() = default;

std::size_t packed10BitSize(std::size_t count)
{
    return (count * 10 + 7) / 8;
}

std::size_t packed12BitSize(std::size_t count)
{
    return (count * 3 + 1) / 2;
}

void unpack10Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = 10 * i / 8;
        const unsigned shift = unsigned(6 - (10 * i) % 8);
        values[i] = std::uint16_t(((unsigned(bytes[k]) << 8 | bytes[k + 1]) >> shift) & 0x3FF);
    }
}

void unpack12Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values, Lanes lanes)
{
    Decode<Packing::Packed12>(bytes, count, values, lanes == Lanes::Available && WideLanes());
}

void widen8Bit(const std::uint8_t* bytes, std::size_t count, std::uint16_t* values, Lanes lanes)
{
    Decode<Packing::Bytes>(bytes, count, values, lanes == Lanes::Available && WideLanes());
}

// ---- Loader

struct Loader::Stored
{
    std::uint64_t count = 0;      // values
    std::uint64_t imageSize = 0;  // as stored in front of the pixels
    std::uint64_t position = 0;   // of the pixels
    std::uint64_t bytes = 0;      // of the pixels that the values take, all within the file
};

Loader::Loader(const QString& path)
{
    if (!path.isEmpty())
        load(path);
}

Loader::Loader(Loader&&) noexcept = default;
Loader& Loader::operator=(Loader&&) noexcept = default;
Loader::~Loader() = default;

Loader::operator bool() const
{
    return m_file && m_file->isOpen();
}

int Loader::frameWidth() const
{
    return m_bitmapHeader.width;
}

int Loader::frameHeight() const
{
    return m_bitmapHeader.height;
}

bool Loader::is16Bit() const
{
    return Is16BitCount(m_bitmapHeader.bitCount);
}

std::uint32_t Loader::size() const
{
    return m_fileHeader.imageCount;
}

std::uint64_t Loader::valueCount() const
{
    const std::uint64_t pixels = std::uint64_t(std::max(m_bitmapHeader.width, 0)) *
                                 std::uint64_t(std::max(m_bitmapHeader.height, 0));
    return IsThreeValueCount(m_bitmapHeader.bitCount) ? pixels * 3 : pixels;
}

bool Loader::readExact(void* destination, std::uint64_t bytes)
{
    return bytes == 0 || m_file->read(static_cast<char*>(destination), qint64(bytes)) == qint64(bytes);
}

void Loader::load(const QString& path)
{
    m_file = std::make_unique<QFile>(path);
    if (!RTE::FileSystem::OpenToRead(*m_file))
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Can't open file ") + path);
    m_fileSize = std::uint64_t(m_file->size());
    loadCineHeader();
    loadBitmapHeader();
    loadSetup();
    loadTaggedBlocks();
    loadOffsets();
}

void Loader::loadCineHeader()
{
    std::uint8_t bytes[FileHeaderSize] = {};
    const qint64 got = m_file->read(reinterpret_cast<char*>(bytes), qint64(sizeof bytes));
    RTE_VERIFY(got >= 2 && bytes[0] == 'C' && bytes[1] == 'I', NotCine);
    RTE_VERIFY(got == qint64(sizeof bytes), QStringLiteral("Cine file header is incomplete"));
    std::memcpy(&m_fileHeader, bytes, sizeof bytes);
}

void Loader::loadBitmapHeader()
{
    RTE_VERIFY(readExact(&m_bitmapHeader, sizeof m_bitmapHeader), QStringLiteral("Cine bitmap header is incomplete"));
    RTE_VERIFY(m_bitmapHeader.width >= 0 && m_bitmapHeader.height >= 0,
               QStringLiteral("Invalid frame size in Cine file"));
}

void Loader::loadSetup()
{
    const std::uint64_t start = m_fileHeader.setupOffset;
    if (start >= m_fileSize || !m_file->seek(qint64(start)))
        throw exceptionMarkNotFound();
    std::vector<std::uint8_t> window(std::size_t(std::min<std::uint64_t>(SetupSearchBytes, m_fileSize - start)));
    if (!readExact(window.data(), window.size()))
        throw exceptionMarkNotFound();
    std::size_t mark = 0;
    while (mark + 1 < window.size() && !(window[mark] == 'S' && window[mark + 1] == 'T'))
        ++mark;
    if (mark + 1 >= window.size())
        throw exceptionMarkNotFound();
    const std::uint64_t fields = start + mark + 2;
    RTE_VERIFY(fields + sizeof(SetupFields) <= m_fileSize && m_file->seek(qint64(fields)) &&
                   readExact(static_cast<SetupFields*>(&m_setup), sizeof(SetupFields)),
               QStringLiteral("Cine setup block is incomplete"));
    for (std::size_t k = 0; k < std::size(m_setup.autoExposureRect); ++k)
        m_setup.autoExposureRect[k] = std::uint16_t(std::uint32_t(m_setup.storedAutoExposureRect[k]) & 0xFFFFu);
}

// Blocks whose head does not fit the file, or whose size is below a head's, end the walk as an
// unknown type does; no block reaches past the end of the file.
void Loader::loadTaggedBlocks()
{
    std::uint64_t position = std::uint64_t(m_fileHeader.setupOffset) + m_setup.length;
    std::vector<std::uint8_t> content;
    while (position + TaggedBlockHeadSize <= m_fileSize && m_file->seek(qint64(position))) {
        std::uint8_t head[TaggedBlockHeadSize];
        if (!readExact(head, sizeof head))
            return;
        const std::uint64_t size = U32At(head);
        std::uint16_t type;
        std::memcpy(&type, head + 4, 2);
        if (type < FirstTaggedBlock || type > LastTaggedBlock || size < TaggedBlockHeadSize ||
            position + size > m_fileSize)
            return;
        if (type == TimeStampBlock || type == ExposureBlock) {
            content.resize(std::size_t(size - TaggedBlockHeadSize));
            if (!readExact(content.data(), content.size()))
                return;
            if (type == ExposureBlock) {
                m_setup.exposures.resize(content.size() / 4);
                for (std::size_t i = 0; i < m_setup.exposures.size(); ++i)
                    m_setup.exposures[i] = ExposureSeconds(U32At(&content[4 * i]));
            } else {
                m_setup.timeStamps.resize(content.size() / 8);
                double first = 0.0;
                for (std::size_t i = 0; i < m_setup.timeStamps.size(); ++i) {
                    const double t = TimeStampSeconds(U32At(&content[8 * i]), U32At(&content[8 * i + 4]));
                    if (i == 0)
                        first = t;
                    m_setup.timeStamps[i] = i == 0 ? 0.0 : t - first;
                }
            }
        }
        position += size;
    }
}

void Loader::loadOffsets()
{
    const std::uint64_t bytes = std::uint64_t(m_fileHeader.imageCount) * 8;
    RTE_VERIFY(std::uint64_t(m_fileHeader.imageOffsetsOffset) + bytes <= m_fileSize &&
                   m_file->seek(qint64(m_fileHeader.imageOffsetsOffset)),
               QStringLiteral("Cine image offsets table is incomplete"));
    m_offsets.resize(m_fileHeader.imageCount);
    RTE_VERIFY(readExact(m_offsets.data(), bytes), QStringLiteral("Cine image offsets table is incomplete"));
}

Loader::Stored Loader::locate(std::int64_t imageNumber)
{
    const std::int64_t k = imageNumber - m_fileHeader.firstImageNumber;
    RTE_VERIFY(*this && k >= 0 && std::uint64_t(k) < m_offsets.size(), QStringLiteral("Frame index out of bounds"));
    const std::uint64_t offset = m_offsets[std::size_t(k)];
    std::uint32_t annotationSize = 0;
    RTE_VERIFY(offset < m_fileSize && m_file->seek(qint64(offset)) && readExact(&annotationSize, 4), MissingData);
    if (annotationSize != PlainAnnotationSize) {
        QByteArray annotation;
        if (annotationSize > PlainAnnotationSize)
            annotation = m_file->read(qint64(std::min<std::uint64_t>(annotationSize - PlainAnnotationSize,
                                                                     m_fileSize - offset - 4)));
        const qsizetype end = annotation.indexOf('\0');
        RTE_THROW(RTE::Exception, QStringLiteral("Optional packing style of cine images not implemented yet: ") +
                                      QString::fromLatin1(end < 0 ? annotation : annotation.left(end)));
    }
    std::uint32_t imageSize = 0;
    RTE_VERIFY(readExact(&imageSize, 4), MissingData);

    Stored stored{valueCount(), imageSize, offset + 8, 0};
    if (is16Bit() && m_bitmapHeader.compression == Packed10Bit)
        RTE_THROW(RTE::NotImplemented,
                  QStringLiteral("Packed 10-bit Cine images cannot be read: their linearisation table is not available"));
    // Every value takes at least a byte: the count is held against the file before it is multiplied.
    RTE_VERIFY(stored.count <= m_fileSize, MissingData);
    if (!is16Bit()) {
        stored.bytes = stored.count;
    } else if (m_bitmapHeader.compression == Packed12Bit) {
        stored.bytes = packed12BitSize(std::size_t(stored.count));
        RTE_VERIFY(m_bitmapHeader.imageSize == imageSize && imageSize >= stored.bytes,
                   QStringLiteral("Something wrong with 12 bit image data in cine file."));
    } else {
        stored.bytes = stored.count * 2;
    }
    RTE_VERIFY(stored.position + stored.bytes <= m_fileSize, MissingData);
    return stored;
}

void Loader::readPixels(const Stored& stored, void* destination)
{
    RTE_VERIFY(readExact(destination, stored.bytes), MissingData);
}

void Loader::read16(const Stored& stored, std::uint16_t* destination, const std::uint16_t* map,
                    const LaneScaling* scaling)
{
    if (m_bitmapHeader.compression == Packed12Bit) {
        RTE_VERIFY(readValues(m_file->handle(), stored.position, Packing::Packed12, std::size_t(stored.count),
                              destination, map, scaling),
                   MissingData);
        return;
    }
    readRowsUpright(stored, destination, map, scaling);
}

// Stored frames hold the bottom row first. Rows go from the file straight to their upright places,
// a chunk of them a call: a mapping of the file would cost a fault for each of its pages every time
// a frame is mapped. The rows of a chunk lie together in the destination, where they are converted
// while they are still in cache.
void Loader::readRowsUpright(const Stored& stored, std::uint16_t* destination, const std::uint16_t* map,
                             const LaneScaling* scaling)
{
    const std::uint64_t rows = std::uint64_t(m_bitmapHeader.height);
    const std::uint64_t run = stored.count / rows;
    // Nothing is written before the file is known to hold every row: it may have lost its end
    // since it was opened.
    struct stat status;
    RTE_VERIFY(::fstat(m_file->handle(), &status) == 0 &&
                   std::uint64_t(status.st_size) >= stored.position + stored.bytes,
               MissingData);
    const std::uint64_t chunkRows = std::clamp<std::uint64_t>(ChunkValues / run, 1, IOV_MAX);
    std::vector<iovec> pieces(static_cast<std::size_t>(std::min(rows, chunkRows)));
    for (std::uint64_t top = 0; top < rows; top += chunkRows) {
        const std::uint64_t n = std::min(chunkRows, rows - top);
        std::uint16_t* const first = destination + top * run;
        for (std::uint64_t j = 0; j < n; ++j)
            pieces[std::size_t(j)] = {first + (n - 1 - j) * run, std::size_t(run * 2)};
        RTE_VERIFY(ReadScattered(m_file->handle(), stored.position + (rows - top - n) * run * 2, pieces.data(), int(n)),
                   MissingData);
        Convert(first, std::size_t(n * run), first, map, scaling, WideLanes());
    }
}

Image Loader::operator()(std::int64_t imageNumber)
{
    const Stored stored = locate(imageNumber);
    Image image;
    image.width = m_bitmapHeader.width;
    image.height = m_bitmapHeader.height;
    if (stored.count == 0)
        return image;
    if (!is16Bit()) {
        image.values8.resize(std::size_t(stored.count));
        readPixels(stored, image.values8.data());
        return image;
    }
    image.is16Bit = true;
    image.values16.resize(std::size_t(stored.count));
    read16(stored, image.values16.data(), nullptr, nullptr);
    return image;
}

void Loader::read(std::int64_t imageNumber, std::uint16_t* destination, const std::uint16_t* map,
                  const LaneScaling* scaling)
{
    const Stored stored = locate(imageNumber);
    if (stored.count == 0)
        return;
    if (is16Bit()) {
        read16(stored, destination, map, scaling);
        return;
    }
    RTE_VERIFY(readValues(m_file->handle(), stored.position, Packing::Bytes, std::size_t(stored.count), destination,
                          map, scaling),
               MissingData);
}

// ---- Normalization

Normalization Normalization::forFile(const BitmapHeader& bitmap, const SetupFields& setup)
{
    double bits = 12.0, white = 4064.0, black = 64.0;
    if (bitmap.compression != Packed10Bit) {
        RTE_VERIFY(setup.realBitsPerPixel <= 16,
                   QStringLiteral("Cine files of %1 bits per pixel are not supported").arg(setup.realBitsPerPixel));
        RTE_VERIFY(setup.whiteLevel > setup.blackLevel,
                   QStringLiteral("Cine file has no usable black and white levels (%1, %2)")
                       .arg(setup.blackLevel)
                       .arg(setup.whiteLevel));
        bits = double(setup.realBitsPerPixel);
        white = double(setup.whiteLevel);
        black = double(setup.blackLevel);
    }
    Normalization normalization;
    normalization.maximum = std::exp2(bits) - 1.0;
    normalization.scale = std::exp2(bits) / (white - black);
    normalization.offset = -black * normalization.scale;
    return normalization;
}

// ---- StreamReader

StreamReader::StreamReader() = default;
StreamReader::~StreamReader() = default;

std::string StreamReader::GetPluginName() const
{
    return PluginName;
}

std::string StreamReader::GetPluginType() const
{
    return Category;
}

std::string StreamReader::GetPluginDescription() const
{
    return Description;
}

void StreamReader::Open(const QString& path)
{
    m_metaData.load(path + QStringLiteral(".xml"));
    const QFileInfo info(path);
    m_cinePath = info.absolutePath() + QLatin1Char('/') + m_metaData.rawDataPath + QLatin1Char('/') +
                 info.fileName() + QStringLiteral(".cine");
    // The reader takes the file only once its levels are known to be usable.
    Loader loader(m_cinePath);
    const Normalization normalization = Normalization::forFile(loader.bitmapHeader(), loader.setup());
    // Every stored value scaled once, truncated toward zero as each frame would be.
    m_scaled.resize(65536);
    for (std::size_t v = 0; v < m_scaled.size(); ++v)
        m_scaled[v] = std::uint16_t(normalization(double(v)));
    m_identity = true;
    for (std::size_t v = 0; v < m_scaled.size() && m_identity; ++v)
        m_identity = m_scaled[v] == v;
    // Single precision takes half the lanes' work; it is used only where it gives every value of
    // the table.
    std::vector<std::uint16_t> stored(m_scaled.size()), single(m_scaled.size());
    std::iota(stored.begin(), stored.end(), std::uint16_t(0));
    normalize(normalization, stored.data(), stored.size(), single.data(), Precision::Single);
    // Integer lanes take less work still, where some of them give every value of the table.
    m_lanes = {normalization, single == m_scaled ? Precision::Single : Precision::Double,
               integerScaling(normalization, m_scaled.data())};
    m_loader = std::move(loader);
}

bool StreamReader::IsValidVersion() const
{
    return m_loader && m_loader.fileHeader().type == FileType;
}

unsigned int StreamReader::GetFrameWidth() const
{
    return unsigned(m_loader.frameWidth());
}

unsigned int StreamReader::GetFrameHeight() const
{
    return unsigned(m_loader.frameHeight());
}

QSize StreamReader::frameSize() const
{
    return {m_loader.frameWidth(), m_loader.frameHeight()};
}

unsigned int StreamReader::GetFramesPerImageCount() const
{
    return m_metaData.frameCount;
}

unsigned int StreamReader::GetImageCount() const
{
    return m_metaData.imageCount();
}

bool StreamReader::IsDataConsistent() const
{
    return m_loader && GetImageCount() != 0;
}

QList<QFileInfo> StreamReader::GetExternalDataFiles() const
{
    return {QFileInfo(m_cinePath)};
}

void StreamReader::LoadFrame(unsigned int imageIndex, unsigned int frameIndex, unsigned short* destination)
{
    RTE_VERIFY(m_loader, QStringLiteral("Cine reader is not open"));
    RTE_VERIFY(GetImageCount() != 0, QStringLiteral("Cine recording holds no images"));
    RTE_VERIFY(imageIndex < GetImageCount(), QStringLiteral("Image index %1 out of range").arg(imageIndex));
    RTE_VERIFY(frameIndex < GetFramesPerImageCount(), QStringLiteral("Frame index %1 out of range").arg(frameIndex));
    RTE_VERIFY(!IsThreeValueCount(m_loader.bitmapHeader().bitCount),
               QStringLiteral("Cine frames of three values per pixel cannot be loaded as frames"));
    const std::int64_t imageNumber = std::int64_t(m_metaData.imageIndexList[imageIndex]) + frameIndex;
    // Nothing is written before the file is known to hold the whole frame.
    if (m_identity)
        m_loader.read(imageNumber, destination);
    else
        m_loader.read(imageNumber, destination, m_scaled.data(), &m_lanes);
}

} // namespace SetApi::Cine
