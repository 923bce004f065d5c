/*
 * Reads and writes the older image and vector files: a fixed header, one data block with the
 * samples of all frames, then an extended header. On export, WriteOldHeader derives kind and sizes
 * from the buffer, and the kind alone settles the pack type, for writer and reader alike. On
 * import, ReadOldBuffer works out format and sizes from kind, version byte and, for VEC files, the
 * row counts, creates the frames, unpacks the block and spreads it over them. Import turns to the
 * IM7 reader when the old layout is refused; ImportInformation doesn't.
 */
#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/Buffer2File.IM7/AttributeText.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Trellis/LinearScale.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <cstring>

namespace BufferApi {

namespace {

using namespace IM7;

// Field offsets of the older header.
enum : std::size_t
{
    // Offsets in bytes. Date, time and comment fields leave room for a closing zero, such as 9
    // bytes from date to time for 8 characters. A scale block takes 30 bytes: two floats, then 11
    // bytes each for description and unit.
    AtKind = 0,
    AtRows = 10,
    AtColumns = 12,
    AtFormat = 14,
    AtComponentRows = 16,
    AtFrames = 18,
    AtGrid = 20,
    AtVersion = 33,
    AtDate = 34,
    AtTime = 43,
    AtScaleX = 54,
    AtScaleY = 86,
    AtScaleI = 118,
    AtComment = 148,
    AtComment2 = 188,
    AtRowsWide = 228,
    AtColumnsWide = 232,
    AtDepth = 236,
    AtComponents = 240,
};

// The width written is that of T, so callers cast to the exact field type; a plain int in a 16-bit
// field would overwrite its neighbour. memcpy is needed because offsets such as 54 aren't aligned
// for a float.
template <class T>
void Store(OldHeader& header, std::size_t at, T value)
{
    std::memcpy(header.data() + at, &value, sizeof value);
}

template <class T>
T Load(const OldHeader& header, std::size_t at)
{
    T value;
    std::memcpy(&value, header.data() + at, sizeof value);
    return value;
}

// Writes no closing zero and relies on the header having been zeroed. With most at 11, a scale
// text can fill its field to the last byte, which LoadText copes with by its size limit.
void StoreText(OldHeader& header, std::size_t at, const QString& text, int most)
{
    const QByteArray bytes = text.left(most).toLatin1();
    std::memcpy(header.data() + at, bytes.constData(), std::size_t(bytes.size()));
}

QString LoadText(const OldHeader& header, std::size_t at, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(header.data() + at);
    return QString::fromUtf8(text, qsizetype(::strnlen(text, size)));
}

void StoreScale(OldHeader& header, std::size_t at, const Mv::LinearScale& scale)
{
    Store(header, at, float(scale.getFactor()));
    Store(header, at + 4, float(scale.getOffset()));
    StoreText(header, at + 8, scale.getDescription(), 11);
    StoreText(header, at + 19, scale.getUnit(), 11);
}

// The file has the description before the unit, but the LinearScale constructor takes the unit
// first, hence the swapped offsets 19 and 8.
Mv::LinearScale LoadScale(const OldHeader& header, std::size_t at)
{
    return Mv::LinearScale(Load<float>(header, at), Load<float>(header, at + 4), LoadText(header, at + 19, 11),
                           LoadText(header, at + 8, 11));
}

// Sizes above 30000 put -1 in the 16-bit field, which tells the reader to take the 32-bit one:
// 40000 is stored as -1 and 40000, 2048 as 2048 twice.
void StoreSize(OldHeader& header, std::size_t narrow, std::size_t wide, std::uint32_t value)
{
    Store(header, narrow, std::int16_t(value > 30000 ? -1 : int(value)));
    Store(header, wide, std::int32_t(value));
}

[[noreturn]] void Refuse(const char* text)
{
    throw RTE::Exception(QString::fromLatin1(text));
}

} // namespace

// Sends the date through the header field and back, so the result is what a written file would
// give: 01.02.2024 comes out as 01.02.20.
QString OlderHeaderDate(const QString& date)
{
    OldHeader header{};
    StoreText(header, AtDate, date, 8);
    return LoadText(header, AtDate, 9);
}

// The img flag matters only for pixel types not caught by the earlier cases; it picks 18 over 19
// and thereby pack type 0 over 1.
std::int16_t OldHeaderKind(const I_Buffer* buffer, bool img)
{
    const FormatInfo& format = *FindFormat(AnalyseBufferForIM7(buffer).bufferFormat);
    if (format.vector || format.dataType == DT_FLOAT || format.dataType == DT_DOUBLE)
        return 20;
    if (format.dataType == DT_BYTE)
        return 23;
    if (format.dataType == DT_RGB)
        return 18;
    return img ? 18 : 19;
}

int PackTypeOfOldKind(int kind)
{
    return kind == 19 ? 1 : 0;
}

OldHeader WriteOldHeader(const I_Buffer* buffer, bool img)
{
    const IM7Analysis analysis = AnalyseBufferForIM7(buffer);
    ValidateBufferForIM7(buffer, analysis, false, true, QStringLiteral("IMG/DEZ/VEC"));
    const I_Frame& first = *buffer->GetFrame(0);
    const FormatInfo& format = *FindFormat(analysis.bufferFormat);
    OldHeader header{};
    Store(header, AtKind, OldHeaderKind(buffer, img));
    // The character 7 is version 55 to ReadOldBuffer: frame count, depth and extended header are
    // read, rows aren't divided by the frames, and the component count, read from version 62 on,
    // is taken as 0.
    header[AtVersion] = '7';
    // Only the planes that the data block holds are counted: the image planes or the vector perPoint.
    const std::uint32_t planes = format.vector ? format.planesPerVector : 1;
    // Rows are counted over all planes of a vector: 100 rows with 9 planes would give 900, while
    // AtComponentRows keeps the 100. For VEC files ReadOldBuffer divides the two to recognise the
    // vector format.
    StoreSize(header, AtRows, AtRowsWide, analysis.sizeY * planes);
    StoreSize(header, AtColumns, AtColumnsWide, analysis.sizeX);
    Store(header, AtFormat, std::int16_t(analysis.bufferFormat == -4 ? 0 : analysis.bufferFormat));
    Store(header, AtComponentRows, std::int16_t(analysis.sizeY));
    Store(header, AtFrames, std::int16_t(analysis.frameCount));
    Store(header, AtGrid, std::int16_t(analysis.gridX));
    Store(header, AtDepth, std::int32_t(analysis.sizeZ));
    StoreText(header, AtDate, GetText(*buffer, Attr::date), 8);
    StoreText(header, AtTime, GetText(*buffer, Attr::time), 8);
    StoreText(header, AtComment, GetText(*buffer, Attr::comment), 39);
    StoreText(header, AtComment2, QStringLiteral("created with NoRix"), 39);
    StoreScale(header, AtScaleX, first.GetScaleX());
    StoreScale(header, AtScaleY, first.GetScaleY());
    StoreScale(header, AtScaleI, first.GetScaleI());
    return header;
}

void ReadOldBuffer(I_Buffer* buffer, FILE* file, bool vectorFile, bool convertByteToWord)
{
    FileSource source(file);
    source.Seek(0);
    OldHeader header{};
    if (source.ReadSome(header.data(), header.size()) != header.size())
        Refuse("IMG/DEZ/VEC incomplete header");
    const QString comment2 = LoadText(header, AtComment2, 40);
    SetText(*buffer, Attr::date, LoadText(header, AtDate, 9));
    SetText(*buffer, Attr::time, LoadText(header, AtTime, 9));
    SetText(*buffer, Attr::comment,
            LoadText(header, AtComment, 40) + (comment2.isEmpty() ? QString() : QLatin1Char('\n') + comment2));

    const int kind = Load<std::int16_t>(header, AtKind);
    const unsigned version = header[AtVersion];
    const bool inRange = version >= 43 && version <= 99;
    int rows = Load<std::int16_t>(header, AtRows);
    int columns = Load<std::int16_t>(header, AtColumns);
    if (rows == -1)
        rows = Load<std::int32_t>(header, AtRowsWide);
    if (columns == -1)
        columns = Load<std::int32_t>(header, AtColumnsWide);
    int format = inRange || version == 211 ? Load<std::int16_t>(header, AtFormat) : 0;
    int frames = version >= 54 && version <= 99 ? Load<std::int16_t>(header, AtFrames) : 1;
    int depth = version >= 55 && version <= 99 ? Load<std::int32_t>(header, AtDepth) : 1;
    const int components = version >= 62 && version <= 99 ? Load<std::int16_t>(header, AtComponents) : 0;
    if (version >= 100 && version <= 209) {
        columns = 384;
        rows = 286;
    }
    if (kind == 40)
        format = -10;
    if (kind == 21 || kind == 22)
        Refuse("IMG/DEZ/VEC Sparse buffers retired, please use NoRix 7!");
    // In these versions the row field covers all frames on top of each other: 2048 rows with 2
    // frames make frames of 1024 rows.
    const bool stacked = version < 55 || (version >= 100 && version <= 210);
    if (version >= 211)
        frames = depth = 1;
    if (stacked) {
        frames = std::max(frames, 1);
        depth = std::max(depth, 1);
        rows /= frames;
        if (format == 0 && kind == 20)
            format = -3;
    } else {
        // The kind overrides the stored format here. So a vector buffer comes back as vectors only
        // from a VEC file; under another extension it is read as format -3 with all planes as
        // rows.
        if (kind == 20)
            format = -3;
        if (kind == 23)
            format = -2;
        const int componentRows = Load<std::int16_t>(header, AtComponentRows);
        if (vectorFile && kind == 20 && componentRows > 0) {
            // The quotient is the number of planes per vector, and the lowest code with that
            // number wins, so codes with equal counts can't be told apart.
            const int quotient = Load<std::int16_t>(header, AtRows) / componentRows;
            for (int code = 1; code <= 6; ++code)
                if (int(FindFormat(code)->planesPerVector) == quotient) {
                    format = code;
                    rows = componentRows;
                    break;
                }
        }
    }
    const FormatInfo* info = FindFormat(format);
    if (!info)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read this data format yet."));
    // Version 43 counts the rows over all planes of a vector as well, but has gone through the
    // stacked branch, which divides by the frames alone.
    if (version == 43 && info->vector)
        rows /= int(info->planesPerVector);
    // A header without a frame or with an empty frame is refused before any data is read.
    if (rows <= 0 || columns <= 0 || depth <= 0 || frames <= 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Frame size invalid."));
    // For images the component count includes the pixels themselves, so 1 means nothing extra; for
    // vectors the whole count is extra components.
    const unsigned extra = info->vector ? unsigned(std::max(components, 0)) : unsigned(std::max(components - 1, 0));
    const unsigned grid = unsigned(std::max<int>(Load<std::int16_t>(header, AtGrid), 1));
    const BufferPackType_t packType = PackTypeOfOldKind(kind);
    const std::size_t perPoint = info->planesPerVector + extra;
    // The frames with all their components hold what the data block unpacks to: the block
    // must be able to carry it, and the frames' objects the file, before any frame is made.
    std::uint64_t slot = 0;
    std::uint64_t blockBytes = 0;
    // Checked because the sizes come straight from the file. For two frames of 1000 by 1000
    // two-byte pixels, slot is 1000000 and blockBytes 4000000; a product beyond 64 bits is refused
    // before it can wrap to a small, plausible size.
    if (__builtin_mul_overflow(std::uint64_t(columns) * unsigned(rows), unsigned(depth), &slot)
        || __builtin_mul_overflow(slot, std::uint64_t(perPoint) * unsigned(frames) * info->elementSize, &blockBytes))
        Refuse("File corrupt with incomplete data");
    StoredBudget budget(source.Remaining());
    budget.Spend(blockBytes, MaxExpansion(packType));
    budget.SpendObjects(unsigned(frames), FrameObjectBytes(*info, extra, unsigned(depth)));
    for (int f = 0; f < frames; ++f) {
        I_Frame* frame = nullptr;
        if (!info->vector)
            frame = info->dataType == DT_RGB ? static_cast<I_Frame*>(buffer->CreateRGBFrame(unsigned(columns), unsigned(rows), unsigned(depth)))
                                             : buffer->CreateImageFrame(unsigned(columns), unsigned(rows), unsigned(depth), info->dataType);
        else if (info->vectorComponents == 2)
            frame = buffer->CreateVectorFrame2C(unsigned(columns), unsigned(rows), unsigned(depth), info->choices,
                                                DT_FLOAT, grid, 0, 0);
        else
            frame = buffer->CreateVectorFrame3C(unsigned(columns), unsigned(rows), unsigned(depth), info->choices,
                                                DT_FLOAT, grid, 0, 0);
        RTE_VERIFY(frame != nullptr, QStringLiteral("Could not create frame"));
        if (info->peakRatio)
            frame->AddComponent("TS:Peak ratio", DT_FLOAT);
        for (unsigned k = 0; k < extra; ++k)
            frame->AddComponent("#" + std::to_string(k) + "#", info->dataType);
        frame->SetScaleX(LoadScale(header, AtScaleX));
        frame->SetScaleY(LoadScale(header, AtScaleY));
        frame->SetScaleI(LoadScale(header, AtScaleI));
    }
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockBytes));
    ReadDataBlock(source, {packType, unsigned(columns), true, info->elementSize == 1}, block.data(), block.size());
    for (int f = 0; f < frames; ++f) {
        I_Frame* frame = buffer->GetFrame(unsigned(f));
        // Frames follow each other in the block, and within a frame each component is a plane of
        // slot elements, so component k of point p sits at p + k * slot.
        const std::uint8_t* at = block.data() + std::size_t(f) * perPoint * slot * info->elementSize;
        if (!info->vector) {
            auto* image = dynamic_cast<I_FrameImage*>(frame);
            const std::size_t planeBytes = std::size_t(columns) * unsigned(rows) * info->elementSize;
            for (int z = 0; z < depth; ++z)
                std::memcpy(image->GetImagePlaneData(unsigned(z)), at + std::size_t(z) * planeBytes, planeBytes);
            continue;
        }
        auto* vector = dynamic_cast<I_FrameVector*>(frame);
        auto* two = dynamic_cast<I_FrameVector2C*>(frame);
        auto* three = dynamic_cast<I_FrameVector3C*>(frame);
        const auto* values = reinterpret_cast<const float*>(at);
        const unsigned n = info->vectorComponents;
        const int peak = frame->GetComponentIndex("TS:Peak ratio");
        for (unsigned z = 0; z < unsigned(depth); ++z)
            for (unsigned y = 0; y < unsigned(rows); ++y)
                for (unsigned x = 0; x < unsigned(columns); ++x) {
                    const std::size_t p = (std::size_t(z) * unsigned(rows) + y) * unsigned(columns) + x;
                    // With several choices, plane 0 holds the active choice and shifts the rest by
                    // one: with n = 2 the second choice has u in plane 3 and v in plane 4.
                    const unsigned multi = info->choices > 1 ? 1 : 0;
                    bool any = false;
                    for (unsigned c = 0; c < info->choices; ++c) {
                        const float u = values[p + (multi + n * c) * slot];
                        const float v = values[p + (multi + n * c + 1) * slot];
                        const float w = n == 3 ? values[p + (multi + n * c + 2) * slot] : 0.0f;
                        // Without a plane for the active choice, the first vector decides whether
                        // the point is enabled.
                        if (c == 0)
                            any = EnabledByComponents(u, v, w);
                        if (three)
                            three->SetVector(x, y, z, u, v, w, c);
                        else
                            two->SetVector(x, y, z, u, v, c);
                    }
                    if (multi) {
                        const float active = values[p];
                        vector->SetEnabled(int(x), int(y), int(z), active >= 0.5f);
                        // The file counts choices from 1, and values below 0.5 mean a disabled
                        // point, so 3.0 becomes choice 2. The cap keeps the cast to int defined
                        // for huge values.
                        vector->SetActiveChoice(int(x), int(y), int(z),
                                                active >= 0.5f ? int(std::min(active, 1e6f)) - 1 : 0);
                    } else {
                        vector->SetEnabled(int(x), int(y), int(z), any);
                    }
                    if (peak >= 0)
                        frame->SetValue(peak, x, y, z, values[p + (info->planesPerVector - 1) * slot]);
                }
    }
    if ((version >= 54 && version <= 99) || version > 210) {
        ReadExtendedHeader(source, *buffer);
        if (version <= 99) {
            auto blanks = [](auto& holder) {
                QString overlay = GetText(holder, "Overlay");
                if (!overlay.isEmpty())
                    SetText(holder, "Overlay", overlay.replace(QLatin1Char(','), QLatin1Char(' ')));
            };
            blanks(*buffer);
            for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
                blanks(*buffer->GetFrame(f));
        }
    }
    SetText(*buffer, Attr::headerPackType, QString::number(packType));
    if (convertByteToWord)
        for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
            if (buffer->GetFrame(f)->GetDataType() == DT_BYTE)
                buffer->GetFrame(f)->ChangeComponentDataType(I_FrameImage::COMPONENT_PIXEL, DT_WORD, true);
}

FileParameters C_OldNoRixFormats::GetExportParameters() const
{
    return {{"IMG", false}};
}

// The header is built, and the buffer validated, before the first byte is written. The pack type
// is taken from the kind in that header, so that it matches what ReadOldBuffer derives when the
// file is read.
void C_OldNoRixFormats::Export(const I_Buffer* buffer, FILE* file, FileParameters& parameters)
{
    const auto found = parameters.find("IMG");
    const bool* img = found == parameters.end() ? nullptr : std::get_if<bool>(&found->second);
    const OldHeader header = WriteOldHeader(buffer, img && *img);
    RTE::FileSystem::Write(file, header.data(), header.size(), QStringLiteral("IMG/DEZ/VEC can't write header"));
    const IM7Analysis analysis = AnalyseBufferForIM7(buffer);
    WriteSingleDataBlock(buffer, file, analysis.frameCount, PackTypeOfOldKind(Load<std::int16_t>(header, AtKind)),
                         analysis.elementBytes);
    WriteExtendedHeader(buffer, file, true);
    RTE::FileSystem::Flush(file, QStringLiteral("IMG/DEZ/VEC can't write data"));
}

namespace {

bool IsVectorPath(const QString& path)
{
    return RTE::FileSystem::ExtractExtension(path, false).toUpper() == QLatin1String("VEC");
}

} // namespace

// Reads the whole file, samples included, to learn the sizes, and gives the buffer to the caller.
// Unlike Import it has no second try as IM7: a refused file throws, with the sizes left at 0.
I_Buffer* C_OldNoRixFormats::ImportInformation(FILE* file, const QString& path, unsigned& sizeX, unsigned& sizeY,
                                               unsigned& sizeZ, unsigned& frameCount, bool)
{
    sizeX = sizeY = sizeZ = frameCount = 0;
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    ReadOldBuffer(buffer.get(), file, IsVectorPath(path), false);
    frameCount = buffer->GetNumberOfFrames();
    if (frameCount > 0)
        buffer->GetFrame(0)->GetSize(sizeX, sizeY, sizeZ);
    return buffer.release();
}

FileParameters C_OldNoRixFormats::GetImportParameters() const
{
    return {};
}

// Without a FileName entry the file isn't taken for a VEC, so vector formats aren't looked for by
// the row counts. The caller owns the result.
I_Buffer* C_OldNoRixFormats::Import(FILE* file, FileParameters& parameters)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    const auto found = parameters.find("FileName");
    const QString* path = found == parameters.end() ? nullptr : std::get_if<QString>(&found->second);
    try {
        ReadOldBuffer(buffer.get(), file, path && IsVectorPath(*path), false);
        return buffer.release();
    } catch (const RTE::Exception&) {
        // Not an older file after all: read it again from the start as IM7/VC7.
    }
    // The failed attempt may have left attributes and frames in the buffer and has moved the file
    // position, so both are reset before the second read.
    buffer->Clear();
    RTE::FileSystem::SetPosition(file, 0);
    IM7HeaderSizes sizes;
    ReadBufferIM7(buffer.get(), file, true, true, false, false, sizes);
    return buffer.release();
}

// The caller owns the new plug-in; the creation context isn't used, here and in the two below.
std::unique_ptr<RTE::I_Plugin> C_IMG::Create(RTE::I_CreationContext*)
{
    return std::make_unique<C_IMG>();
}

std::unique_ptr<RTE::I_Plugin> C_DEZ::Create(RTE::I_CreationContext*)
{
    return std::make_unique<C_DEZ>();
}

std::unique_ptr<RTE::I_Plugin> C_VEC::Create(RTE::I_CreationContext*)
{
    return std::make_unique<C_VEC>();
}

} // namespace BufferApi
