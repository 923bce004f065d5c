#pragma once

// The trace stream of a base path:
//   "<base>-meta.xml": TracesMetaData / Traces / Trace (DeviceDataKey, Name) with the scale elements
//   ScaleX and ScaleY, then TracesMetaData / ImageSnippets / ImageSnippet (ImageIndex, Min, Max);
//   "<base>-<key>.trc", little-endian: identifier 34075 (u32), data form (u32), count (u64), zero
//   bytes up to 512, then count u16 raw samples (form 1) or count X, Y pairs of doubles (form 2).
// Writer and reader of the trace stream take the layout from here.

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

static_assert(std::endian::native == std::endian::little, "samples are stored as the memory holds them");

struct TraceDataHeader
{
    enum DataForm : std::uint32_t
    {
        RawSamples = 1,
        DoublePairs = 2,
    };
    static constexpr std::uint32_t ContentIdentifier = 34075;
    static constexpr qint64 Size = 512;

    std::uint32_t fileContentIdentifier = 0;
    std::uint32_t dataForm = 0;
    std::uint64_t count = 0;
};

#pragma pack(push, 1)
struct TraceDataHeaderBytes
{
    quint32_le fileContentIdentifier;
    quint32_le dataForm;
    quint64_le count;
    std::uint8_t zero[TraceDataHeader::Size - 16];
};
#pragma pack(pop)

static_assert(sizeof(TraceDataHeaderBytes) == TraceDataHeader::Size);
static_assert(offsetof(TraceDataHeaderBytes, dataForm) == 4);
static_assert(offsetof(TraceDataHeaderBytes, count) == 8);
static_assert(offsetof(TraceDataHeaderBytes, zero) == 16);

// Bytes that one sample of a data form takes in the file; 0 for no form.
constexpr qint64 TraceSampleBytes(std::uint32_t dataForm)
{
    return dataForm == TraceDataHeader::RawSamples ? 2 : dataForm == TraceDataHeader::DoublePairs ? 16 : 0;
}

// Samples moved through memory at once: the writer's pieces and the reader's.
constexpr std::uint64_t TraceWritePiece = 262144;
constexpr std::uint64_t TraceReadPiece = 32768;
// Pairs that a trace of doubles may hold.
constexpr std::uint64_t TraceMostPairs = 2147483647;

// True when the file reports no error after writing the header.
bool WriteTraceDataHeaderToOpenedFile(const TraceDataHeader& header, RTE::FileSystem::SaveFile& file);
// Reads the three fields (what a short file lacks stays 0) and positions the file at 512; the
// result tells whether that position was reached.
bool ReadTraceDataHeaderFromOpenedFile(TraceDataHeader& header, QFile& file);

QString TraceDataFileName(const QString& basePath, unsigned int key);
QString TraceMetaDataFileName(const QString& basePath);

namespace TraceXml {

inline const QString RootElement = QStringLiteral("TracesMetaData");
inline const QString TracesElement = QStringLiteral("Traces");
inline const QString TraceElement = QStringLiteral("Trace");
inline const QString KeyAttribute = QStringLiteral("DeviceDataKey");
inline const QString NameAttribute = QStringLiteral("Name");
inline const QString ScaleXElement = QStringLiteral("ScaleX");
inline const QString ScaleYElement = QStringLiteral("ScaleY");
inline const QString SnippetsElement = QStringLiteral("ImageSnippets");
inline const QString SnippetElement = QStringLiteral("ImageSnippet");
inline const QString ImageIndexAttribute = QStringLiteral("ImageIndex");
inline const QString MinAttribute = QStringLiteral("Min");
inline const QString MaxAttribute = QStringLiteral("Max");

} // namespace TraceXml

} // namespace SetApi::Private
