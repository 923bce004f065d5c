#pragma once

// The ".attr" file, little-endian:
//   0     header: version (u32), then zero bytes up to 1024
//   1024  image blocks, each a run of item records ended by an EndOfImage record
//   then  the EndOfData record, N block offsets (s64 each), N (u32)
// An item record is its head (type s32, name length u32, data length u32), the UTF-8 name and
// the value. Writer and reader of the attribute stream take the layout from here.

#include <QString>
#include <QtEndian>

#include <bit>
#include <cstddef>
#include <cstdint>

class QFile;
namespace RTE::FileSystem {
class SaveFile;
}

namespace SetApi::Private {

static_assert(std::endian::native == std::endian::little, "array values are stored as the memory holds them");

constexpr qint64 AttributeHeaderSize = 1024;
constexpr qint64 AttributeOffsetSize = 8;
constexpr qint64 AttributeCountSize = 4;

inline const QString AttributeFileExtension = QStringLiteral(".attr");

struct AttributeHeader
{
    std::uint32_t version = 1;
};

namespace AttributeItem {

enum AttributeType : std::int32_t
{
    EndOfImage = -1,
    EndOfData = 0,
    Text = 1,
    UShortArray = 2,
    IntArray = 3,
    FloatArray = 4,
    DoubleArray = 5,
};

// Bytes per value of an array type, 1 for a text.
constexpr std::uint32_t ElementSize(AttributeType type)
{
    switch (type) {
    case UShortArray:
        return 2;
    case IntArray:
    case FloatArray:
        return 4;
    case DoubleArray:
        return 8;
    default:
        return 1;
    }
}

} // namespace AttributeItem

#pragma pack(push, 1)
struct AttributeItemHead
{
    qint32_le type;
    quint32_le nameLength;
    quint32_le dataLength;
};

struct AttributeHeaderBytes
{
    quint32_le version;
    std::uint8_t zero[AttributeHeaderSize - 4];
};
#pragma pack(pop)

static_assert(sizeof(AttributeItemHead) == 12);
static_assert(offsetof(AttributeItemHead, nameLength) == 4);
static_assert(offsetof(AttributeItemHead, dataLength) == 8);
static_assert(sizeof(AttributeHeaderBytes) == AttributeHeaderSize);

// Reads the version and positions the file at 1024; throws RTE::VerificationFailed
// "Reading from file '...' failed." when the version cannot be read or the position not reached.
AttributeHeader ReadAttributeHeaderFromOpenedFile(QFile& file);
// The same for any device; `name` names the file in the message.
AttributeHeader ReadAttributeHeader(QIODevice& device, const QString& name);

// Every write of an attribute file: all bytes, or RTE::VerificationFailed "Writing to file '...'
// failed: ..." and a file that will not take its place.
void WriteAttributeBytes(RTE::FileSystem::SaveFile& file, const void* data, std::size_t bytes);

} // namespace SetApi::Private
