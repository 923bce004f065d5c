#pragma once

// The on-disk layout of IM7/VC7 buffer files: header, offset table, buffer formats, pack
// types and their block framing, tag numbers, plane-table heads. Reader and writer of this
// library and the data-object files of the set library all go through this one unit.

#include "Stratum/DataType.h"
#include "Trellis/LinearScale.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BufferApi {

// The pack type of a file and of its blocks; it names the codec.
using BufferPackType_t = int;

namespace IM7 {

static_assert(std::endian::native == std::endian::little, "the layout structs are read as little-endian memory");

constexpr std::size_t HeaderSize = 256;
constexpr std::size_t OffsetTableSize = 256;
constexpr std::size_t OffsetTableEntries = 32;

#pragma pack(push, 1)
struct IM7Header
{
    std::int16_t HeaderKind;
    std::int16_t PackType;
    std::int16_t BufferFormat;
    std::int16_t Sparse;
    std::int32_t SizeX;
    std::int32_t SizeY;
    std::int32_t SizeZ;
    std::int32_t FrameCount;
    std::int16_t ExtraComponents;
    std::int16_t VectorGrid;
    std::int16_t Flags;
    std::int16_t ScalarPackType;
    std::int16_t VectorGridY;
    std::int16_t VectorGridZ;
    std::int16_t IsValidComponent;
    std::int16_t VersionMajor;
    std::int16_t VersionMinor;
    std::uint8_t Reserved[214];
};

// Head in front of every vector component block of the plane-table layout.
struct ComponentPlaneHead
{
    std::int16_t DataType;
    char Name[14];
};

struct TagHead
{
    std::int32_t Type;
    std::int32_t Length;
};
#pragma pack(pop)

static_assert(sizeof(IM7Header) == HeaderSize);
static_assert(offsetof(IM7Header, SizeX) == 8);
static_assert(offsetof(IM7Header, FrameCount) == 20);
static_assert(offsetof(IM7Header, ExtraComponents) == 24);
static_assert(offsetof(IM7Header, Flags) == 28);
static_assert(offsetof(IM7Header, IsValidComponent) == 36);
static_assert(offsetof(IM7Header, VersionMinor) == 40);
static_assert(offsetof(IM7Header, Reserved) == 42);
static_assert(sizeof(ComponentPlaneHead) == 16);
static_assert(sizeof(TagHead) == 8);

constexpr std::size_t ComponentNameCapacity = sizeof(ComponentPlaneHead::Name) - 1;

enum HeaderKind : std::int16_t
{
    KindSingleBlock = 0,
    KindPlaneTable = 1,
    KindOldFirst = 18,
    KindOldLast = 23,
};

enum HeaderFlags : std::int16_t
{
    FlagOffsetTablePresent = 1,
    FlagVectorGridYZ = 2,
    FlagVersionPresent = 4,
};

enum OffsetEntry : std::size_t
{
    EntryExtendedHeader = 0,
    EntryPlaneTable = 1,
    EntryRawMask = 2,
    EntryScalarRecords = 3,
    EntryPackedScalarRecords = 4,
    EntryPackedMask = 5,
    EntryComponentScales = 6,
    EntryMaskPlaneTable = 7,
    EntryFrameScalarTable = 8,
    EntryComponentTexts = 9,
    EntryFrameSizeTable = 10,
};

using OffsetTable = std::array<std::uint64_t, OffsetTableEntries>;
static_assert(sizeof(OffsetTable) == OffsetTableSize);

enum TagType : std::int32_t
{
    TagEnd = 0,
    TagScaleX = 1,
    TagScaleY = 2,
    TagScaleZ = 3,
    TagScaleI = 4,
    TagComment = 5,
    TagString = 6,
    TagFrameScale = 7,
    TagFloatArray = 8,
    TagIntArray = 9,
    TagWordArray = 10,
    TagTime = 11,
    TagDate = 12,
    TagDoubleArray = 13,
    TagFloatArray2D = 14,
    TagIntArray2D = 15,
    TagWordArray2D = 16,
    TagDoubleArray2D = 17,
    TagStringUtf8 = 19,
    TagLast = 19,
};

// What one BufferFormat code stands for.
struct FormatInfo
{
    int code;
    E_DataType dataType;
    unsigned elementSize;
    bool vector;
    unsigned vectorComponents; // 2 or 3 for vector formats, 0 for images
    unsigned choices;          // 1 or 4 for vector formats, 0 for images
    bool peakRatio;
    unsigned planesPerVector;
};

// Null for a code that is no buffer format.
const FormatInfo* FindFormat(int code);

struct FormatVersion
{
    int major = 0;
    int minor = 0;
};

// The newest format versions read: buffers by this library, and data objects by the set
// library; both take the frame-size table that 12.0 brought. Raise them here when the layout
// grows.
constexpr FormatVersion NewestBufferVersion{12, 0};
constexpr FormatVersion NewestDataObjectVersion{12, 0};

// The version a header carries, when its version flag is set.
bool HasVersion(const IM7Header& header);
FormatVersion GetVersion(const IM7Header& header);
// Whether a file of this version is too new for a reader of the newest version; 0.0 never is.
bool IsNewerThan(const FormatVersion& version, const FormatVersion& newest);
// Throws RTE::VersionConflict for a version newer than the newest buffer version.
void CheckReadableVersion(const FormatVersion& version);

constexpr int MaxPackType = 20;

// Codec settings that a pack type implies.
struct PackTypeInfo
{
    const char* codec;
    int fixedBits;
    int fixedStart;
    bool fixedWrapping;
};

// Null for a pack type above 20 (taken as unsigned).
const PackTypeInfo* FindPackType(BufferPackType_t packType);
bool IsDEZ(BufferPackType_t packType);
bool IsFixedBits(BufferPackType_t packType);

// Upper bound of decoded bytes per stored byte of a block; used to refuse sizes that the
// remaining file cannot hold before anything is allocated.
std::uint64_t MaxExpansion(BufferPackType_t packType);

// The rule for every reader of outside input: everything a file makes the reader allocate or
// loop over is bounded by what the file can carry. Objects made from counts read from the file
// (frames, components, records, rows, planes, tags) count their memory as data, and that data
// must fit in the file's stored bytes at the pack type's largest expansion before it is made.
// A file that does not is refused with "File corrupt with incomplete data", nothing half-made.
//
// Data and objects are held apart. Data spends the stored bytes at the expansion of the pack type
// that carries it: every block of a sound file has its own bytes, so it never runs short. Each
// object costs at least the memory below beside its data (the object with its name, scale,
// lists and bookkeeping, measured on what this library makes and rounded up); objects may take
// up to the largest expansion of any pack type per stored byte, so that a file whose tiny frames
// are really in it (a 1 x 1 frame carries 1 or 2 bytes) still reads, while a count from a few
// bytes of header or from one small packed block is refused.
namespace ObjectCost {
constexpr std::uint64_t Frame = 768;     // a frame, its "COMPONENT_INDEX" text and its name index
constexpr std::uint64_t Component = 256; // a component with its name and scale
constexpr std::uint64_t Plane = 192;     // a plane and the block of its elements
constexpr std::uint64_t Attribute = 192; // an attribute, a typed-scalar record or a tag's value
} // namespace ObjectCost

// Sizes computed from counts read from a file: a result past 64 bits refuses the file with
// "File corrupt with incomplete data".
std::uint64_t CheckedProduct(std::uint64_t a, std::uint64_t b);
std::uint64_t CheckedSum(std::uint64_t a, std::uint64_t b);

// The largest expansion of any pack type (Zlib's): what a stored byte can make at most.
constexpr std::uint64_t LargestExpansion = 1032;

// The object memory of frames of a buffer format with extra components and depth planes each:
// a vector frame holds its slots' components (the choice slot becomes the active choice) and the
// enabled flags, an image frame its pixels.
std::uint64_t FrameObjectBytes(const FormatInfo& format, std::uint64_t extraComponents, std::uint64_t depth);

// The budget holds the stored bytes not yet spoken for by what the reader made.
class StoredBudget
{
public:
    explicit StoredBudget(std::uint64_t storedBytes) : m_data(storedBytes), m_objects(storedBytes) {}

    // Takes the stored bytes that madeBytes of data need at best, or refuses the file.
    void Spend(std::uint64_t madeBytes, std::uint64_t expansion);
    // Takes the stored bytes that count objects of costEach bytes (object and data) need.
    void SpendObjects(std::uint64_t count, std::uint64_t costEach);

private:
    std::uint64_t m_data;
    std::uint64_t m_objects;
};

// A file read with its length known, so that every size read from it can be checked first.
// The source keeps its own position and reads ahead in a window of its own, with reads at a
// position on the stream's descriptor (or through the stream, for one on memory): the
// stream's own position and buffer are left as they were.
class FileSource
{
public:
    explicit FileSource(FILE* file);

    FILE* File() const { return m_file; }
    std::uint64_t Size() const { return m_size; }
    std::uint64_t Position() const { return m_position; }
    std::uint64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    void Seek(std::uint64_t position) { m_position = position; }
    // Past the last position a skip stays there, which no read gets beyond.
    void Skip(std::uint64_t count) { m_position = count > UINT64_MAX - m_position ? UINT64_MAX : m_position + count; }
    // The last bytes of the file (the offset table) hold no section: reads and the
    // remaining length stop before them, so a file cut short cannot pass its table off as data.
    void EndBefore(std::uint64_t trailingBytes);
    // Reads count bytes at position, leaving the source where it is; false when the file
    // (up to its end as set) does not hold them.
    bool ReadAt(std::uint64_t position, void* destination, std::size_t count) const;
    // Reads up to count bytes, never past the end; returns how many were read.
    std::size_t ReadSome(void* destination, std::size_t count);
    // Reads exactly count bytes or throws VerificationFailed "File corrupt with incomplete data".
    void Read(void* destination, std::size_t count);
    // Reads the next bytes into the pieces in turn, each filled whole, straight from the file
    // in as few reads as the system allows; throws as Read does.
    struct Piece
    {
        void* destination;
        std::size_t count;
    };
    void ReadPieces(const std::vector<Piece>& pieces);
    std::int32_t ReadI32();
    std::uint32_t ReadU32();
    std::uint64_t ReadU64();
    // A count or length read from the file: refused when count * unitSize exceeds the rest of the file.
    void RequireRemaining(std::uint64_t count, std::uint64_t unitSize);

private:
    // Whether the window holds count bytes at position.
    bool Holds(std::uint64_t position, std::size_t count) const;
    // Reads up to count bytes at position from the file itself; returns how many it got.
    std::size_t Fetch(std::uint64_t position, void* destination, std::size_t count) const;

    FILE* m_file;
    int m_descriptor;
    std::uint64_t m_size;
    std::uint64_t m_position;
    // The m_windowLength bytes of the file from m_windowStart on that were read ahead.
    std::unique_ptr<std::uint8_t[]> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
};

// A scale record is built in a buffer of this many bytes; its length counts the number text, the
// unit, the description and their three NULs.
constexpr int ScaleRecordCapacity = 1024;
// The record of a scale; empty when it needs more than the capacity.
std::string ScaleRecord(const Mv::LinearScale& scale);
// Why the scale of the named typed scalar has no record; empty when it has one.
QString ScaleRecordRefusal(const Mv::LinearScale& scale, const QString& typedScalar);

// A scale in a binary section: a signed 32-bit length n, then, when n > 0, the record of n bytes
// and one more; the default pixel scale with the record applied.
Mv::LinearScale ReadSectionScale(FileSource& source);
// Writes a scale as ReadSectionScale reads it; a scale without record is written as length 0 alone.
void WriteSectionScale(FILE* file, const Mv::LinearScale& scale);
// A name in a binary section: a signed 32-bit length n, then n bytes and a NUL; the bytes up to
// the first NUL.
std::string ReadSectionName(FileSource& source);

// Reads the header; false when fewer than 256 bytes are there.
bool ReadHeader(FileSource& source, IM7Header& header);
// Reads the table from the last 256 bytes and goes back to where it was; false when it
// cannot be read whole. Later reads stop before it. A position outside the bytes between the
// header and the table throws "File corrupt with incomplete data".
bool ReadOffsetTable(FileSource& source, OffsetTable& table);

// Whether a section that the table names starts at the position.
bool NamesSectionAt(const OffsetTable& table, std::uint64_t position);

// A table read from the last bytes of a file that bytes were appended to (a copy cut short of its
// preallocation, a file being grown) is the file's own shifted, or zeros: it names sections where
// none starts, or none. Both throw "File corrupt with incomplete data" for a file with a table.
// The first: a single data block whose framing tells its length (pack types 0, 2 and 20) ends where
// a section named by the table starts, when the table names the extended header.
void CheckSectionAfterPlaneData(const FileSource& source, const IM7Header& header, const FormatInfo& format,
                                const OffsetTable& table);
// The second, at the source's position behind the tag list of an extended header that the table
// does not name (found behind the plane data): the table starts there. A section behind the list
// would be one that the table does not name either, or names in bytes that are no table.
void CheckEndOfUnnamedTagList(const FileSource& source, const IM7Header& header, const OffsetTable& table);
// count positions at position; the count is checked against the file's length first.
std::vector<std::uint64_t> ReadPositionTable(FileSource& source, std::uint64_t position, std::uint64_t count);

// One entry of the frame-size table (entry EntryFrameSizeTable), written with version 12.0.
#pragma pack(push, 1)
struct FrameSize
{
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t z;
};
#pragma pack(pop)
static_assert(sizeof(FrameSize) == 12);

// frameCount entries at position; the count is checked against the file's length first.
std::vector<FrameSize> ReadFrameSizeTable(FileSource& source, std::uint64_t position, std::uint64_t frameCount);

// Index of stored component k of frame f, plane z in the plane table.
inline std::uint64_t PlaneTableIndex(std::uint64_t f, std::uint64_t z, std::uint64_t k, std::uint64_t sizeZ,
                                     std::uint64_t planesPerEntry)
{
    return (f * sizeZ + z) * planesPerEntry + k;
}

// How a block is read.
struct BlockFraming
{
    BufferPackType_t packType = 0;
    unsigned width = 0;   // elements per row: the codecs' "Columns"
    bool prefix = false;  // the single-block prefix of the DEZ pack types
    bool mask = false;    // one byte per element, with the mask rule for rows and columns
    // Byte elements of an image or component: the bytes that the rows of words leave over
    // follow only where the block has room for them before end; otherwise they are 0.
    bool optionalTail = false;
    // The position of the next section, which the block cannot reach; 0 when not known.
    std::uint64_t end = 0;
};

// Reads one data block of bytes decoded bytes into destination, from the current position.
// Every byte of destination is set: what a row codec's rows do not cover is 0.
void ReadDataBlock(FileSource& source, const BlockFraming& framing, void* destination, std::size_t bytes);

// Stored mask bytes are valid when nonzero; mask planes hold exactly 1 or 0. in and out
// may be the same.
void ToMaskValues(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
// True when every byte is already a mask value (0 or 1); reads only.
bool AreMaskValues(const std::uint8_t* bytes, std::size_t count);

// The mask block of all frames packed with the Zlib or LZ4 framing; other codes leave it
// unread, and the destination as it was (the result is false then).
bool ReadPackedMaskBlock(FileSource& source, void* destination, std::size_t bytes);

} // namespace IM7
} // namespace BufferApi

namespace BufferApi {
class I_Frame;
namespace IM7 {

// Components of a vector frame that the plane-table layout stores, in component order.
std::vector<int> StoredPlaneComponents(const I_Frame& frame);

// The single data block holds the state of a vector of several choices in one float: the readers
// take a value from 0.5 on as enabled with the choice of its whole part less one (clamped to
// 1e6), and any other as disabled with the choice 0. The value that gives back the state, or
// none: an enabled vector's choice lies in -1 ... 999999, a disabled one's is 0.
std::optional<float> ActiveChoiceSlot(bool enabled, int choice);

// A one-choice vector read without an enabled flag of its own (the older files, and IM7/VC7
// files without the typed scalar isValid) is enabled where a component is other than 0; NaN
// counts as other than 0.
inline bool EnabledByComponents(float u, float v, float w)
{
    return u != 0.0f || v != 0.0f || w != 0.0f;
}

// "Rows", "Columns" and the unpacked tail of a block as the writer frames it; byte data
// keeps the bytes that the rows of 16-bit words leave over as a tail.
struct BlockSplit
{
    int rows = 0;
    int columns = 0;
    std::size_t tail = 0;
};
BlockSplit SplitBlock(std::size_t bytes, unsigned columns, bool byteData);

// Whether a block of image or component elements of elementBytes each is written as byte
// data: masks always are; one-byte elements are only in the row codecs (pack types 1 and
// 19), which pack whole rows of words and would lose the last row of an odd count. Other
// writers store these blocks without the tail, so a reader takes it only where the block
// has room for it.
inline bool ByteElements(unsigned elementBytes, BufferPackType_t packType)
{
    return elementBytes == 1 && IsDEZ(packType);
}

} // namespace IM7
} // namespace BufferApi
