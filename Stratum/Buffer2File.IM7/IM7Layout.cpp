/*
 * Reads the parts of an IM7 buffer file from an open stream: the header, the offset table at its
 * end, scale and name sections, position and size tables, and packed or plain data blocks.
 * FileSource keeps its own position and a read-ahead window, and the readers advance through it,
 * so what a call leaves as the position is where the next one starts. ReadOffsetTable goes before
 * the checks that compare positions with the end of the data, because it takes the table off the
 * source's size. Lengths from the file are compared with what remains before memory is taken for
 * them, and ReadDataBlock hands the packed bytes to a codec plugin chosen by pack type.
 */
#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include "Keel/Exception.h"
#include "Keel/I_Compression.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/PluginFactory.h"
#include "Stratum/ScaleForm.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include <sys/uio.h>
#include <unistd.h>

namespace BufferApi::IM7 {

namespace {

// FindFormat searches this table by the code in the first column, so the order of the rows does
// not matter, but a code may stand here once only: a second row of it would never be found. In the
// vector rows the last number follows from those before it: 1 + 2 * 4 = 9 and 1 + 3 * 4 = 13, one
// more where the flag is set (10 and 14), and plain 2 or 3 where the factor is 1.
constexpr FormatInfo Formats[] = {
    {0, DT_WORD, 2, false, 0, 0, false, 1},     {-4, DT_WORD, 2, false, 0, 0, false, 1},
    {-10, DT_WORD, 2, false, 0, 0, false, 1},   {-2, DT_BYTE, 1, false, 0, 0, false, 1},
    {-3, DT_FLOAT, 4, false, 0, 0, false, 1},   {-20, DT_FLOAT, 4, false, 0, 0, false, 1},
    {-21, DT_INT32, 4, false, 0, 0, false, 1},  {-5, DT_DOUBLE, 8, false, 0, 0, false, 1},
    {-11, DT_RGB, 4, false, 0, 0, false, 1},    {1, DT_FLOAT, 4, true, 2, 4, false, 9},
    {2, DT_FLOAT, 4, true, 2, 1, false, 2},     {3, DT_FLOAT, 4, true, 2, 4, true, 10},
    {4, DT_FLOAT, 4, true, 3, 1, false, 3},     {5, DT_FLOAT, 4, true, 3, 4, true, 14},
    {6, DT_FLOAT, 4, true, 3, 4, false, 13},
};

// FindPackType indexes this table by the pack type itself, so a row's place is its meaning and
// rows can't be moved or left out. IsDEZ (1 and 19), IsFixedBits (3 to 18) and the direct
// comparisons with 0, 2 and 20 repeat that order and have to change with it.
constexpr PackTypeInfo PackTypes[MaxPackType + 1] = {
    {"Uncompressed", 0, 0, false}, {"DEZ", 0, 0, false},           {"Zlib", 0, 0, false},
    {"FixedBitsOfWord", 12, 0, false}, {"FixedBitsOfWord", 12, 2, false}, {"FixedBitsOfWord", 12, 4, false},
    {"FixedBitsOfWord", 8, 0, false},  {"FixedBitsOfWord", 8, 2, false},  {"FixedBitsOfWord", 8, 4, false},
    {"FixedBitsOfWord", 8, 6, false},  {"FixedBitsOfWord", 8, 8, false},  {"FixedBitsOfWord", 12, 0, true},
    {"FixedBitsOfWord", 12, 2, true},  {"FixedBitsOfWord", 12, 4, true},  {"FixedBitsOfWord", 8, 0, true},
    {"FixedBitsOfWord", 8, 2, true},   {"FixedBitsOfWord", 8, 4, true},   {"FixedBitsOfWord", 8, 6, true},
    {"FixedBitsOfWord", 8, 8, true},   {"DEZ", 0, 0, false},           {"LZ4", 0, 0, false},
};

const QString Incomplete = QStringLiteral("File corrupt with incomplete data");

// The caller owns the codec. A plugin that is missing or of another type ends in the exception,
// the latter being destroyed on the way out.
std::unique_ptr<RTE::I_Compression> CreateCodec(const char* name)
{
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(RTE::I_Compression::Category, name);
    if (auto* codec = dynamic_cast<RTE::I_Compression*>(plugin.get())) {
        // The plugin pointer gives up its ownership before the codec pointer takes the same
        // object, as two owners would delete it twice.
        plugin.release();
        return std::unique_ptr<RTE::I_Compression>(codec);
    }
    RTE_THROW(RTE::Exception, QStringLiteral("Missing compression plugin ") + QString::fromLatin1(name));
}

// For the non-zero results of a codec; 0 means that it succeeded.
[[noreturn]] void ThrowCodecError(const RTE::I_Compression& codec, int code)
{
    RTE_THROW(RTE::Exception, QString::fromStdString(codec.GetErrorText(code)));
}

// The bytes are zero-filled. A failed allocation becomes the library's own exception, so callers
// see one family of errors for a file too large to load.
std::vector<std::uint8_t> Allocate(std::size_t bytes)
{
    try {
        return std::vector<std::uint8_t>(bytes);
    } catch (const std::bad_alloc&) {
        RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
    }
}

// "Rows" and "Columns": the block seen as rows of 16-bit words of the frame's width.
void RowsAndColumns(std::size_t bytes, unsigned width, bool maskRule, int& rows, int& columns)
{
    columns = int(width);
    // Whole rows only: 3200 bytes at width 640 give 3200 / 640 / 2 = 2 rows of 640 words, which
    // cover 2560 bytes. A width of 0 counts as 1 to keep the division valid, and the cap keeps the
    // count within int.
    rows = int(std::min<std::size_t>(bytes / std::max(width, 1u) / 2, std::size_t(INT32_MAX)));
    // A mask has one byte per pixel, so a single row of it is half a row of words. 641 bytes at
    // width 641 give 0 rows, which become 1 row of 320 words; the odd last byte is left to the
    // caller.
    if (maskRule && rows == 0) {
        rows = 1;
        columns = int(width / 2);
    }
}

// The row codecs unpack whole rows of words; what their rows leave over of a destination
// (which need not have been zero-filled) reads as 0.
void ZeroUncovered(void* destination, std::size_t decoded, std::size_t end)
{
    if (decoded < end)
        std::memset(static_cast<std::uint8_t*>(destination) + decoded, 0, end - decoded);
}

// The bytes from the current position up to the block's end, or to the end of the file's
// data when that is not known.
std::uint64_t Room(const FileSource& source, const BlockFraming& framing)
{
    const std::uint64_t position = source.Position();
    if (framing.end == 0)
        return source.Remaining();
    // A position already past the block's end gives 0; the plain difference would wrap to a huge
    // unsigned number.
    return framing.end > position ? std::min(framing.end - position, source.Remaining()) : 0;
}

// Reads a Zlib- or LZ4-framed stream and decodes it into exactly bytes bytes.
void ReadLengthFramed(FileSource& source, RTE::I_Compression& codec, bool wideLengthOnly, void* destination,
                      std::size_t bytes, BufferPackType_t packType)
{
    // LZ4 blocks start with a 64-bit length. Zlib blocks start with a 32-bit one, where 0
    // announces that the real length follows in 64 bits. CheckSectionAfterPlaneData relies on the
    // same framing.
    std::uint64_t length = wideLengthOnly ? source.ReadU64() : source.ReadU32();
    if (!wideLengthOnly && length == 0)
        length = source.ReadU64();
    // Comes before the allocation, so that a length larger than the file can't claim memory.
    source.RequireRemaining(length, 1);
    // Refuses early what no stream of this length can give: 100 bytes of LZ4 unpack to at most
    // 25500, so a request for 30000 fails here, before the data is read.
    if (bytes > length * MaxExpansion(packType))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    // Read whole, so not zero-filled first.
    const std::unique_ptr<std::uint8_t[]> packed(new (std::nothrow) std::uint8_t[std::size_t(length)]);
    if (!packed)
        RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
    source.Read(packed.get(), std::size_t(length));
    // Goes in as the room in the destination and comes back as the number of bytes decoded.
    std::size_t size = bytes;
    if (const int code = codec.Decompress(packed.get(), std::size_t(length), destination, &size))
        ThrowCodecError(codec, code);
    // A stream that ends early would leave the rest of the planes silently zero.
    if (size != bytes)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
}

} // namespace

// Throws where the product does not fit 64 bits. A wrapped one could pass as a small size: 2^32
// times 2^32 would come out as 0.
std::uint64_t CheckedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    if (__builtin_mul_overflow(a, b, &product))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    return product;
}

std::uint64_t CheckedSum(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    return sum;
}

namespace {

// The stored bytes that madeBytes need at expansion; what is left shrinks by them.
void Take(std::uint64_t& left, std::uint64_t madeBytes, std::uint64_t expansion)
{
    // An expansion of 0 counts as 1, which keeps the division valid. The quotient is rounded up,
    // so 10 made bytes at expansion 4 need 3 stored ones; adding the remainder's 1 afterwards
    // avoids the overflow that rounding up before the division could bring.
    expansion = std::max<std::uint64_t>(expansion, 1);
    const std::uint64_t stored = madeBytes / expansion + (madeBytes % expansion != 0 ? 1 : 0);
    // Compared before the subtraction, so the budget can't wrap and stays as it was when this
    // throws.
    if (stored > left)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    left -= stored;
}

} // namespace

std::uint64_t FrameObjectBytes(const FormatInfo& format, std::uint64_t extraComponents, std::uint64_t depth)
{
    // A vector format counts one component more than its planes, any other format a single one.
    // With 9 planes per vector and 2 extra components that makes 12, each charged for itself and
    // for depth planes.
    const std::uint64_t components = (format.vector ? format.planesPerVector + 1 : 1) + extraComponents;
    return ObjectCost::Frame
           + CheckedProduct(components, ObjectCost::Component + CheckedProduct(depth, ObjectCost::Plane));
}

// Charges add up over the life of the budget: a block that would fit alone is refused once earlier
// ones have used up the stored bytes. Data and objects are charged to separate amounts.
void StoredBudget::Spend(std::uint64_t madeBytes, std::uint64_t expansion)
{
    Take(m_data, madeBytes, expansion);
}

// Objects are not stored in the file as such, so their memory is charged at the largest expansion
// there is. Many of them still exhaust the amount, which bounds what a small file with a huge
// count can make the reader build.
void StoredBudget::SpendObjects(std::uint64_t count, std::uint64_t costEach)
{
    Take(m_objects, CheckedProduct(count, costEach), LargestExpansion);
}

// Null for a code that is not in the table; otherwise a pointer into it, valid for the whole run.
const FormatInfo* FindFormat(int code)
{
    for (const FormatInfo& format : Formats)
        if (format.code == code)
            return &format;
    return nullptr;
}

bool HasVersion(const IM7Header& header)
{
    return (header.Flags & FlagVersionPresent) != 0;
}

// Takes the two fields as they are, without looking at the flag; HasVersion tells whether they
// mean anything.
FormatVersion GetVersion(const IM7Header& header)
{
    return {header.VersionMajor, header.VersionMinor};
}

bool IsNewerThan(const FormatVersion& version, const FormatVersion& newest)
{
    // The minor numbers count only between equal majors: 2.0 is newer than 1.9, and a version is
    // not newer than itself.
    return version.major > newest.major || (version.major == newest.major && version.minor > newest.minor);
}

void CheckReadableVersion(const FormatVersion& version)
{
    if (IsNewerThan(version, NewestBufferVersion))
        RTE_THROW(RTE::VersionConflict, version.major, version.minor);
}

const PackTypeInfo* FindPackType(BufferPackType_t packType)
{
    // The unsigned comparison catches negative values too, as -1 turns into the largest unsigned
    // number.
    if (unsigned(packType) > unsigned(MaxPackType))
        return nullptr;
    return &PackTypes[packType];
}

bool IsDEZ(BufferPackType_t packType)
{
    return packType == 1 || packType == 19;
}

bool IsFixedBits(BufferPackType_t packType)
{
    return packType >= 3 && packType <= 18;
}

// The most bytes that one stored byte can unpack to, as the readers assume it when they refuse a
// block too short for its planes. Too low a value here would reject good files, too high a one
// only weakens that early check. Types not named here count as 1.
std::uint64_t MaxExpansion(BufferPackType_t packType)
{
    if (IsDEZ(packType))
        return 4;
    if (IsFixedBits(packType))
        return 2;
    if (packType == 2)
        return LargestExpansion;
    if (packType == 20)
        return 255;
    return 1;
}

namespace {

// What the source reads ahead: a tag list, a table or the planes of a small file in one read.
constexpr std::size_t WindowBytes = std::size_t(64) << 10;

} // namespace

// Starts at the stream's current position, with a failed query counting as 0. From here on
// m_position is the one that counts: reads through the descriptor do not move the stream's own
// position.
FileSource::FileSource(FILE* file)
    : m_file(file)
    , m_descriptor(::fileno(file))
    , m_size(RTE::FileSystem::GetSize(file))
    , m_position(std::uint64_t(std::max<std::int64_t>(RTE::FileSystem::GetPosition(file), 0)))
{
}

// Hides bytes at the end from later reads. The size shrinks with every call, so a second call for
// the same trailer would cut off data.
void FileSource::EndBefore(std::uint64_t trailingBytes)
{
    m_size = m_size > trailingBytes ? m_size - trailingBytes : 0;
}

// Reads without regard to m_size or the window; the callers keep to the limits. The result is
// smaller than count only at the end of the file or on an error, which the caller can't tell
// apart.
std::size_t FileSource::Fetch(std::uint64_t position, void* destination, std::size_t count) const
{
    if (m_descriptor < 0) {
        // A stream on memory has no descriptor: there, seeking costs nothing.
        RTE::FileSystem::SetPosition(m_file, position);
        return std::fread(destination, 1, count, m_file);
    }
    auto* bytes = static_cast<char*>(destination);
    std::size_t got = 0;
    while (got < count) {
        // One pread may return less than asked, so the loop goes on behind what it got. An
        // interrupted call is simply repeated.
        const ssize_t read = ::pread(m_descriptor, bytes + got, count - got, off_t(position + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += std::size_t(read);
    }
    return got;
}

bool FileSource::Holds(std::uint64_t position, std::size_t count) const
{
    // The differences are taken only after the comparisons that keep them from wrapping. With a
    // window of 100 bytes from 1000, 10 bytes at 1090 are held and 11 are not.
    return m_window && position >= m_windowStart && position - m_windowStart <= m_windowLength
           && count <= m_windowLength - (position - m_windowStart);
}

// A look elsewhere in the file: neither the position nor the window changes. It is all or nothing
// in its result, though a failed read may have written part of the destination.
bool FileSource::ReadAt(std::uint64_t position, void* destination, std::size_t count) const
{
    // Written as a subtraction because position + count could wrap for a position taken from the
    // file.
    if (position > m_size || count > m_size - position)
        return false;
    if (Holds(position, count)) {
        std::memcpy(destination, m_window.get() + (position - m_windowStart), count);
        return true;
    }
    return Fetch(position, destination, count) == count;
}

std::size_t FileSource::ReadSome(void* destination, std::size_t count)
{
    // The window may hold bytes past the end that EndBefore has set; this limit keeps them from
    // being handed out.
    count = std::size_t(std::min<std::uint64_t>(count, Remaining()));
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        // What the window holds of the request, then the rest: read ahead into the window
        // when it is small, else straight into the destination.
        if (m_position >= m_windowStart && m_position - m_windowStart < m_windowLength) {
            const std::size_t at = std::size_t(m_position - m_windowStart);
            const std::size_t part = std::min(count - done, m_windowLength - at);
            std::memcpy(out + done, m_window.get() + at, part);
            done += part;
            m_position += part;
            continue;
        }
        const std::size_t rest = count - done;
        // From 16 KiB on (a quarter of the 64 KiB window) the bytes go straight to the
        // destination, which saves copying them. Fetch has then gone as far as the file allows, so
        // there is nothing to loop for.
        if (rest >= WindowBytes / 4) {
            const std::size_t got = Fetch(m_position, out + done, rest);
            done += got;
            m_position += got;
            break;
        }
        if (!m_window)
            m_window.reset(new std::uint8_t[WindowBytes]);
        // The new window starts at the position, so the next round is served from it. If 40 of 100
        // bytes were in the old window, those are copied first and the other 60 come from here. An
        // empty fetch ends the loop, which would otherwise never advance.
        m_windowStart = m_position;
        m_windowLength = Fetch(m_position, m_window.get(), WindowBytes);
        if (m_windowLength == 0)
            break;
    }
    return done;
}

void FileSource::Read(void* destination, std::size_t count)
{
    if (ReadSome(destination, count) != count)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
}

// Fills the destinations from consecutive bytes of the file, in the order of the pieces. The sum
// is checked first, so a file that is too short is refused before any destination is touched.
void FileSource::ReadPieces(const std::vector<Piece>& pieces)
{
    std::uint64_t total = 0;
    for (const Piece& piece : pieces)
        total = CheckedSum(total, piece.count);
    RequireRemaining(total, 1);
    // The pieces that the window holds already are copied from it; the rest are read.
    std::size_t next = 0;
    // Stops at the first piece that the window does not hold whole; that one is read from the file
    // from its beginning.
    for (; next < pieces.size() && Holds(m_position, pieces[next].count); ++next) {
        std::memcpy(pieces[next].destination, m_window.get() + (m_position - m_windowStart), pieces[next].count);
        m_position += pieces[next].count;
    }
    if (m_descriptor < 0) {
        for (; next < pieces.size(); ++next)
            Read(pieces[next].destination, pieces[next].count);
        return;
    }
    // As many pieces a read as the system takes; a read that stops early goes on where it stopped.
    std::vector<iovec> vectors;
    vectors.reserve(std::min<std::size_t>(pieces.size() - next, IOV_MAX));
    while (next < pieces.size()) {
        vectors.clear();
        // Empty pieces are left out: a read asked for nothing but empty vectors returns 0, which
        // the loop below takes for the end of the file.
        for (; next < pieces.size() && vectors.size() < IOV_MAX; ++next)
            if (pieces[next].count > 0)
                vectors.push_back({pieces[next].destination, pieces[next].count});
        std::size_t first = 0;
        while (first < vectors.size()) {
            const ssize_t read = ::preadv(m_descriptor, vectors.data() + first, int(vectors.size() - first),
                                          off_t(m_position));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                RTE_THROW(RTE::VerificationFailed, Incomplete);
            m_position += std::uint64_t(read);
            // Moves the vectors past what was read. After 120 bytes for pieces of 100 and 50, the
            // first is done and the second goes on 20 bytes further with 30 left.
            for (std::size_t left = std::size_t(read); left > 0;) {
                const std::size_t part = std::min(left, vectors[first].iov_len);
                vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + part;
                vectors[first].iov_len -= part;
                left -= part;
                if (vectors[first].iov_len == 0)
                    ++first;
            }
        }
    }
}

// The bytes are taken as they lie in the file, in the machine's own order; ReadU32 and ReadU64 do
// the same.
std::int32_t FileSource::ReadI32()
{
    std::int32_t value;
    Read(&value, sizeof value);
    return value;
}

std::uint32_t FileSource::ReadU32()
{
    std::uint32_t value;
    Read(&value, sizeof value);
    return value;
}

std::uint64_t FileSource::ReadU64()
{
    std::uint64_t value;
    Read(&value, sizeof value);
    return value;
}

void FileSource::RequireRemaining(std::uint64_t count, std::uint64_t unitSize)
{
    const std::uint64_t remaining = Remaining();
    // Dividing the rest avoids a product that could overflow: with 20 bytes left and units of 8, a
    // count of 2 passes and 3 throws. Nothing is consumed, and a unit size of 0 checks nothing.
    if (unitSize != 0 && count > remaining / unitSize)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
}

// Empty when the record does not fit the capacity; ToRecord then gives no positive length.
std::string ScaleRecord(const Mv::LinearScale& scale)
{
    char record[ScaleRecordCapacity];
    const int length = ScaleForm::ToRecord(scale, record, ScaleRecordCapacity);
    return length > 0 ? std::string(record, std::size_t(length)) : std::string();
}

QString ScaleRecordRefusal(const Mv::LinearScale& scale, const QString& typedScalar)
{
    // Without a buffer ToRecord returns the size it needs as a negative number, hence the sign.
    const int length = -ScaleForm::ToRecord(scale, nullptr, 0);
    if (length <= ScaleRecordCapacity)
        return {};
    return QStringLiteral("Can't store typed scalar %1: the record of its scale needs %2 bytes, more than the %3 "
                          "of a buffer file.")
        .arg(typedScalar)
        .arg(length)
        .arg(ScaleRecordCapacity);
}

// The counterpart of WriteSectionScale. A length of 0 or less has no record after it and gives the
// default pixel scale.
Mv::LinearScale ReadSectionScale(FileSource& source)
{
    Mv::LinearScale scale = ScaleForm::DefaultPixelScale();
    const std::int32_t length = source.ReadI32();
    if (length > 0) {
        // One more byte than the length is stored, and it has to be consumed for the next section
        // to start right. The length is widened before the 1 is added, as the largest 32-bit
        // length would overflow.
        source.RequireRemaining(std::uint64_t(length) + 1, 1);
        std::vector<char> record(std::size_t(length) + 1);
        source.Read(record.data(), record.size());
        ScaleForm::ApplyRecord(record.data(), std::size_t(length), scale);
    }
    return scale;
}

void WriteSectionScale(FILE* file, const Mv::LinearScale& scale)
{
    const QString failure = QStringLiteral("Can't write data to IM7 file.");
    const std::string record = ScaleRecord(scale);
    const std::int32_t length = std::int32_t(record.size());
    RTE::FileSystem::Write(file, &length, sizeof length, failure);
    // A length of 0 stands alone, without the extra byte, just as ReadSectionScale expects it.
    if (record.empty())
        return;
    // The record's last NUL is followed by one more byte 0.
    RTE::FileSystem::Write(file, record.c_str(), record.size() + 1, failure);
}

// Unlike a scale, a name of length 0 still has its closing byte, so at least one byte follows the
// length. A negative length is refused.
std::string ReadSectionName(FileSource& source)
{
    const std::int32_t length = source.ReadI32();
    if (length < 0)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    source.RequireRemaining(std::uint64_t(length) + 1, 1);
    std::string name(std::size_t(length) + 1, '\0');
    source.Read(name.data(), name.size());
    // Cuts the name at its first NUL; the bounded search stays within the buffer where the file
    // has none.
    name.resize(::strnlen(name.data(), name.size()));
    return name;
}

// False for a file shorter than the header, in which case the header may be partly filled and the
// position has moved.
bool ReadHeader(FileSource& source, IM7Header& header)
{
    return source.ReadSome(&header, sizeof header) == sizeof header;
}

// Looks at the end of the file without moving the position. On success the table no longer counts
// as data, so Size and the reads stop before it; false leaves the source as it was. An entry of 0
// stands for a section that is not there.
bool ReadOffsetTable(FileSource& source, OffsetTable& table)
{
    if (source.Size() < OffsetTableSize)
        return false;
    const bool whole = source.ReadAt(source.Size() - OffsetTableSize, table.data(), OffsetTableSize);
    if (!whole)
        return false;
    source.EndBefore(OffsetTableSize);
    // Sections lie between the header and the table: a position elsewhere is read from bytes that
    // are no table, those of a file cut short or grown past its table.
    for (const std::uint64_t position : table)
        if (position != 0 && (position < sizeof(IM7Header) || position >= source.Size()))
            RTE_THROW(RTE::VerificationFailed, Incomplete);
    return true;
}

// Entries of absent sections are 0, so a position of 0 would match them; the position asked for
// has to be a real one.
bool NamesSectionAt(const OffsetTable& table, std::uint64_t position)
{
    return std::find(table.begin(), table.end(), position) != table.end();
}

// Works out where the plane data ends and requires that some section of the table starts exactly
// there, which exposes a table that does not belong to the data before it. It reads only through
// ReadAt, so the position stays put.
void CheckSectionAfterPlaneData(const FileSource& source, const IM7Header& header, const FormatInfo& format,
                                const OffsetTable& table)
{
    if (!(header.Flags & FlagOffsetTablePresent) || table[EntryPlaneTable] != 0 || table[EntryExtendedHeader] == 0)
        return;
    // Invalid sizes are the readers' own refusal.
    if (header.SizeX <= 0 || header.SizeY <= 0 || header.SizeZ <= 0 || header.FrameCount <= 0
        || header.ExtraComponents < 0)
        return;
    std::uint64_t end = sizeof(IM7Header);
    switch (header.PackType) {
    // Plain data has no length of its own, so it follows from the header: with one plane per
    // point, 2 frames of 100 x 50 x 1 points in 2-byte elements end 20000 bytes after the header.
    case 0: {
        const std::uint64_t perPoint = format.planesPerVector + std::uint64_t(header.ExtraComponents);
        std::uint64_t bytes = CheckedProduct(std::uint64_t(header.FrameCount), perPoint);
        for (const std::int32_t size : {header.SizeZ, header.SizeY, header.SizeX})
            bytes = CheckedProduct(bytes, std::uint64_t(size));
        end = CheckedSum(end, CheckedProduct(bytes, format.elementSize));
        break;
    }
    // The framing of ReadLengthFramed: the block ends 4 bytes plus its length after the header, or
    // 12 plus the wide length when the first one is 0.
    case 2: {
        std::uint32_t length = 0;
        std::uint64_t wide = 0;
        if (!source.ReadAt(end, &length, sizeof length))
            RTE_THROW(RTE::VerificationFailed, Incomplete);
        end += sizeof length;
        if (length == 0) {
            if (!source.ReadAt(end, &wide, sizeof wide))
                RTE_THROW(RTE::VerificationFailed, Incomplete);
            end += sizeof wide;
        }
        end = CheckedSum(end, length != 0 ? length : wide);
        break;
    }
    case 20: {
        std::uint64_t length = 0;
        if (!source.ReadAt(end, &length, sizeof length))
            RTE_THROW(RTE::VerificationFailed, Incomplete);
        end = CheckedSum(end + sizeof length, length);
        break;
    }
    default:
        // The other codecs learn the length of their block as they unpack it.
        return;
    }
    if (!NamesSectionAt(table, end))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
}

// To be called once the tag list is read. When the table has no entry for that list, nothing
// vouches for its place, so it has to end exactly where the data ends.
void CheckEndOfUnnamedTagList(const FileSource& source, const IM7Header& header, const OffsetTable& table)
{
    if ((header.Flags & FlagOffsetTablePresent) && table[EntryExtendedHeader] == 0 && source.Position() != source.Size())
        RTE_THROW(RTE::VerificationFailed, Incomplete);
}

std::vector<std::uint64_t> ReadPositionTable(FileSource& source, std::uint64_t position, std::uint64_t count)
{
    source.Seek(position);
    // Checked before the vector is made, so an absurd count is refused without allocating for it.
    // ReadFrameSizeTable does the same.
    source.RequireRemaining(count, sizeof(std::uint64_t));
    std::vector<std::uint64_t> positions(static_cast<std::size_t>(count));
    source.Read(positions.data(), positions.size() * sizeof(std::uint64_t));
    return positions;
}

std::vector<FrameSize> ReadFrameSizeTable(FileSource& source, std::uint64_t position, std::uint64_t frameCount)
{
    source.Seek(position);
    source.RequireRemaining(frameCount, sizeof(FrameSize));
    std::vector<FrameSize> sizes(static_cast<std::size_t>(frameCount));
    // The entries are copied as raw structs, so the memory layout of FrameSize is the file's
    // layout and can't change freely.
    source.Read(sizes.data(), sizes.size() * sizeof(FrameSize));
    return sizes;
}

// Fills the destination with exactly bytes bytes or throws; what a row codec does not cover
// becomes 0 or comes from a stored tail. The position moves past the stored block where its length
// is known or reported by the codec.
void ReadDataBlock(FileSource& source, const BlockFraming& framing, void* destination, std::size_t bytes)
{
    const PackTypeInfo* info = FindPackType(framing.packType);
    if (!info)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't decompress this format yet."));
    const std::unique_ptr<RTE::I_Compression> codec = CreateCodec(info->codec);
    // A rough limit for every pack type, with 16 bytes of slack for tiny blocks, before any codec
    // sets to work.
    if (bytes > source.Remaining() * MaxExpansion(framing.packType) + 16)
        RTE_THROW(RTE::VerificationFailed, Incomplete);

    if (framing.packType == 0) {
        source.Read(destination, bytes);
        return;
    }
    if (framing.packType == 2 || framing.packType == 20) {
        ReadLengthFramed(source, *codec, framing.packType == 20, destination, bytes, framing.packType);
        return;
    }

    int rows = 0;
    int columns = 0;
    RowsAndColumns(bytes, framing.width, framing.mask && IsDEZ(framing.packType), rows, columns);
    if (IsDEZ(framing.packType)) {
        // The two prefix bytes give the size of what follows them as a product: 3 and 4 skip 12
        // bytes.
        if (framing.prefix) {
            std::uint8_t ab[2];
            source.Read(ab, sizeof ab);
            source.Skip(std::uint64_t(ab[0]) * ab[1]);
        }
        const std::uint64_t start = source.Position();
        codec->SetParameters({{"Columns", columns}, {"Rows", rows}});
        // The packed length is not stored, so the most that the block could take is read, up to
        // its known end. That usually reaches into what follows, which the Seek below puts right.
        const std::size_t most =
            std::size_t(std::min<std::uint64_t>(codec->GetMaxCompressedSize(bytes), Room(source, framing)));
        std::vector<std::uint8_t> packed = Allocate(most);
        const std::size_t got = source.ReadSome(packed.data(), most);
        std::size_t size = bytes;
        if (const int code = codec->Decompress(packed.data(), got, destination, &size))
            ThrowCodecError(*codec, code);
        const RTE::PluginParameters out = codec->GetParameters();
        const auto used = out.find("Size");
        const unsigned long long* consumed =
            used == out.end() ? nullptr : std::get_if<unsigned long long>(&used->second);
        // Goes back to the first byte behind the block: read from 1000 with 3200 bytes consumed,
        // the next data is at 4200. A codec that reports no size leaves the position after all
        // that was read.
        source.Seek(start + (consumed ? *consumed : got));
        if (!framing.mask) {
            ZeroUncovered(destination, size, bytes);
            return;
        }
        // Rows of words may not cover a byte mask. For 640 x 5 pixels, 2 rows of 640 words are
        // 2560 bytes, and the last 640 bytes are stored unpacked behind the block.
        const std::size_t covered = std::min(bytes, std::size_t(rows) * std::size_t(columns) * 2);
        ZeroUncovered(destination, size, covered);
        const std::size_t tail = bytes - covered;
        // An optional tail is read only if the block's end is known and leaves room for it;
        // otherwise those pixels are 0. A tail that is not optional has to be there.
        if (framing.optionalTail && (framing.end == 0 || Room(source, framing) < tail)) {
            ZeroUncovered(destination, covered, bytes);
            return;
        }
        if (Room(source, framing) < tail
            || source.ReadSome(static_cast<std::uint8_t*>(destination) + covered, tail) != tail)
            RTE_THROW(RTE::Exception, QStringLiteral("Can't read data from IM7 file."));
        return;
    }

    codec->SetParameters({{"Columns", columns}, {"Rows", rows}, {"FixedBits", info->fixedBits}});
    const std::size_t most =
        std::size_t(std::min<std::uint64_t>(codec->GetMaxCompressedSize(bytes), Room(source, framing)));
    std::vector<std::uint8_t> packed = Allocate(most + 1000);
    // There is no Seek after this codec: the position stays behind the bytes read here.
    const std::size_t got = source.ReadSome(packed.data(), most);
    std::size_t size = bytes;
    if (const int code = codec->Decompress(packed.data(), got, destination, &size))
        ThrowCodecError(*codec, code);
    ZeroUncovered(destination, size, bytes);
}

#if defined(__x86_64__)
namespace {

// Masks are as large as images: where the processor has them, 32-byte vectors go over them.
bool HasWideVectors()
{
    // The processor is asked once; later calls reuse the answer.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// A byte equal to 0 compares to 0xFF; that negated and kept to bit 0 is the mask value.
// Returns how many leading bytes were converted.
__attribute__((target("avx2"))) std::size_t ToMaskValues32(const std::uint8_t* in, std::uint8_t* out,
                                                           std::size_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        // Bytes 0, 1 and 200 compare to 0xFF, 0 and 0, and become 0, 1 and 1.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, zero), one));
    }
    return i;
}

// Returns how many leading bytes were checked, or count + 1 once a byte above 1 is seen.
__attribute__((target("avx2"))) std::size_t CheckMaskValues32(const std::uint8_t* bytes, std::size_t count)
{
    const __m256i high = _mm256_set1_epi8(std::int8_t(0xFE));
    __m256i seen = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 128 <= count; i += 128) {
        const auto* at = reinterpret_cast<const __m256i*>(bytes + i);
        seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)),
                                                     _mm256_or_si256(_mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3))));
    }
    // Any bit above bit 0 in the collected bytes means that some byte was above 1. The result
    // count + 1 can't be a real number of checked bytes, so AreMaskValues can tell it apart.
    return _mm256_testz_si256(seen, high) ? i : count + 1;
}

std::size_t ToMaskValues16(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_andnot_si128(_mm_cmpeq_epi8(bytes, zero), one));
    }
    return i;
}

} // namespace
#endif

// Turns every non-zero byte into 1. Each step loads its bytes before it stores them, so in and out
// may be the same buffer, but not overlap at an offset.
void ToMaskValues(const std::uint8_t* in, std::uint8_t* out, std::size_t count)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    // The widest vectors the processor has, 32 or 16 bytes at a time.
    i = HasWideVectors() ? ToMaskValues32(in, out, count) : 0;
    // Takes over where the wider pass stopped: of 55 bytes, 32 go there, 16 here and 7 to the loop
    // below. Without the wide vectors it starts at 0.
    i += ToMaskValues16(in + i, out + i, count - i);
#endif
    for (; i < count; ++i)
        out[i] = std::uint8_t(in[i] != 0);
}

bool AreMaskValues(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
#if defined(__x86_64__)
    if (HasWideVectors()) {
        i = CheckMaskValues32(bytes, count);
        if (i > count)
            return false;
    }
#endif
    std::uint8_t seen = 0;
    for (; i < count; ++i)
        seen |= bytes[i];
    // Combining the bytes by OR is enough, as the result exceeds 1 exactly when one of them does:
    // 1 and 2 give 3. No bytes at all count as mask values.
    return seen <= 1;
}

bool ReadPackedMaskBlock(FileSource& source, void* destination, std::size_t bytes)
{
    // The code is consumed even when it is no known one; the caller then gets false with the
    // position 4 bytes further and the destination untouched.
    const std::int32_t code = source.ReadI32();
    if (code != 2 && code != 20)
        return false;
    const std::unique_ptr<RTE::I_Compression> codec = CreateCodec(code == 2 ? "Zlib" : "LZ4");
    ReadLengthFramed(source, *codec, code == 20, destination, bytes, code);
    return true;
}

} // namespace BufferApi::IM7
