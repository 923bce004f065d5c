/*
 * Turns a buffer-library file into an image, RGB or vector buffer, or into a single image plane.
 * The constructor opens the stream and parses the header into m_structure and m_attributes; a
 * failure recorded through setError drops the stream, after which loading returns null. load picks
 * a path by header kind and by whether the file has a plane table, while loadPlane reads one plane
 * directly where readerFlag allows it and otherwise cuts it out of a full load. The methods share
 * one source with a moving position, so a step either seeks first or depends on where the step
 * before stopped. Position tables are read on first need, cached, and added to m_sections, which
 * tells the block reader where the next section begins.
 */
#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"

#include "Cohort/DataObjectSerialization/BufferLibReading.h"
#include "Cohort/DataObjectSerialization/TypedImageBuilders.h"
#include "Cohort/ResizeImageToFrameSize.h"
#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector3C.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/DataObjectFiles.h"
#include "Tessera/ElementMemory.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/Mask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace SetApi {

namespace IM7 = BufferApi::IM7;
using Private::ByteTail;

namespace {

// Thrown where sizes or positions in the file ask for more than its bytes can supply, mostly
// before memory is taken for them.
const QString Incomplete = QStringLiteral("File corrupt with incomplete data");
const QString OutOfPackedMemory = QStringLiteral("Out of memory when reading the packed data.");

// Chooses the tail by element size alone: one-byte pixels and flags may have leftover bytes behind
// their block, while wider elements such as 2-byte words or 4-byte floats have none.
ByteTail TailOf(std::size_t elementSize)
{
    return elementSize == 1 ? ByteTail::Optional : ByteTail::None;
}

// What copies of the attributes take: each with its name and its value.
std::uint64_t AttributeBytes(const DataObjects::Attributes& attributes)
{
    // Text is counted at two bytes per UTF-16 unit and list values at eight bytes each. A name of
    // 5 characters with a text of 10 adds 2 * 5 + 2 * 10 = 30 bytes to the fixed cost, and with a
    // list of 4 numbers 10 + 32 = 42.
    std::uint64_t bytes = 0;
    for (const DataObjects::Attribute& attribute : attributes.toStdVector()) {
        const DataObjects::AttributeValue& value = attribute.value;
        bytes += IM7::ObjectCost::Attribute + 2 * attribute.name.size()
                 + (value.IsList() ? 8 * value.Count() : 2 * std::uint64_t(value.toString().size()));
    }
    return bytes;
}

// Sets the frame's attributes and scales; frames beyond the attributes read keep their own.
// Colour frames have no Z scale.
template <class Frame>
void HandOverFrame(Frame& frame, const DataObjects::GlobalAndFrameAttributes& attributes, unsigned f)
{
    // The scale vectors are as long as the frames vector, so this one test covers the indexing
    // below.
    if (f >= attributes.frames.size())
        return;
    frame.SetAttributes(attributes.frames[f]);
    frame.SetScaleX(attributes.scalesX[f]);
    frame.SetScaleY(attributes.scalesY[f]);
    // The requires test is settled at compile time for each frame type, so the template also
    // builds for a type that has no SetScaleZ.
    if constexpr (requires { frame.SetScaleZ(attributes.scalesZ[f]); })
        frame.SetScaleZ(attributes.scalesZ[f]);
    frame.SetScaleI(attributes.scalesI[f]);
}

// Writes each option as a global attribute and replaces one of the same name, so it has to run
// after the file's own attributes are set.
void SetOptions(DataObjects::Attributes& global, const LoadBufferLibFile::Options& options)
{
    for (const auto& [name, value] : options)
        global.setTypedValue(name, value);
}

// The digits after the letter of a component head, as atoi reads them; -1 for what names no choice.
int ChoiceNumber(const IM7::ComponentPlaneHead& head)
{
    // The buffer is as long as Name but takes one character less, which leaves a terminating zero
    // even when the name fills its field. "U2" gives 2, a bare "A" gives 0 and "V-1" gives -1.
    char text[sizeof head.Name] = {};
    std::memcpy(text, head.Name + 1, sizeof head.Name - 1);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long value = 0;
    // Stopping once the value reaches 1000 rules out overflow for a long run of digits: "12345"
    // ends as 1234, which the caller's range check turns down like any other number that is too
    // large.
    for (; *p >= '0' && *p <= '9' && value < 1000; ++p)
        value = value * 10 + (*p - '0');
    // A minus sign before zero still means choice 0; any other negative number collapses to -1.
    return negative && value != 0 ? -1 : int(value);
}

} // namespace

// m_legacyProfile begins as the caller's wish and is cleared later if the file turns out not to be
// such a profile, while m_setLegacyProfile keeps the wish itself. Only the opening of the stream
// turns an exception into an error text here; one thrown while the header is read leaves the
// constructor.
LoadBufferLibFile::LoadBufferLibFile(const QString& path, bool setLegacyProfile, bool convertByteToWord)
    : m_path(path)
    , m_sections(std::make_unique<Private::SectionStarts>())
    , m_setLegacyProfile(setLegacyProfile)
    , m_legacyProfile(setLegacyProfile)
    , m_convertByteToWord(convertByteToWord)
{
    // A folder is no file, and neither is a pipe or a device, which is not waited on.
    try {
        m_file.reset(RTE::FileSystem::OpenStreamToRead(path));
    } catch (const RTE::Exception& refusal) {
        setError(refusal.message());
        return;
    }
    readHeader();
}

LoadBufferLibFile::~LoadBufferLibFile() = default;

// The open stream doubles as the validity flag: it is null before a successful opening and again
// after setError.
bool LoadBufferLibFile::isValid() const
{
    return m_file != nullptr;
}

QString LoadBufferLibFile::error() const
{
    return m_errorText;
}

// Records the message and closes the stream, which makes the object invalid for good. m_source was
// built on that stream, so a caller has to return without reading through it again.
void LoadBufferLibFile::setError(const QString& message)
{
    m_errorText = message;
    m_file.reset();
}

// Fills m_structure and m_attributes in a fixed order: header, offset table, version, format and
// sizes, frame sizes, attributes, then scalar information. Each part uses the ones before it.
// Expected refusals end in setError, while an unknown format or corrupt data is thrown.
void LoadBufferLibFile::readHeader()
{
    if (!m_file) {
        setError(QStringLiteral("Can't open file."));
        return;
    }
    m_source = std::make_unique<IM7::FileSource>(m_file.get());
    if (!IM7::ReadHeader(*m_source, m_header)) {
        setError(QStringLiteral("Invalid header."));
        return;
    }
    // Compared as an unsigned 16-bit value, so a stored -1 counts as 65535 and is taken for
    // another file type too.
    if (std::uint16_t(m_header.HeaderKind) > 1) {
        readForeignHeader();
        return;
    }
    if (m_header.Flags & IM7::FlagOffsetTablePresent) {
        if (!IM7::ReadOffsetTable(*m_source, m_table)) {
            setError(QStringLiteral("Invalid header."));
            return;
        }
        // Entries of the offset table that are zero are skipped by Add. The file size goes in as a
        // last start, so the final section is bounded as well.
        m_sections->AddAll(m_table);
        m_sections->Add(m_source->Size());
    }
    // With the older profile requested the version is neither checked nor recorded; fileVersion
    // then stays null and no minimal version is written to the attributes.
    if (IM7::HasVersion(m_header) && !m_setLegacyProfile) {
        const IM7::FormatVersion version = IM7::GetVersion(m_header);
        m_structure.fileVersion = QVersionNumber(version.major, version.minor);
        if (IM7::IsNewerThan(version, IM7::NewestDataObjectVersion)) {
            setError(QStringLiteral("File is stored in software version %1.%2 and can't be read in this version.")
                         .arg(version.major)
                         .arg(version.minor));
            return;
        }
    }
    if (m_header.Sparse != 0) {
        setError(QStringLiteral("Sparse buffers retired, please use NoRix 7!"));
        return;
    }
    m_packType = m_header.PackType;
    m_secondPackType = m_header.ScalarPackType;
    m_format = IM7::FindFormat(m_header.BufferFormat);
    // From here on m_format is needed by nearly every method, so an unknown format is thrown
    // instead of being kept as an error text.
    if (!m_format)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read this data format yet."));
    m_elementType = m_format->dataType;

    m_structure.sizeX = std::uint32_t(m_header.SizeX);
    m_structure.sizeY = std::uint32_t(m_header.SizeY);
    m_structure.sizeZ = std::uint32_t(m_header.SizeZ);
    m_structure.frameCount = std::uint32_t(m_header.FrameCount);
    // This is the type the caller will receive: bytes that are to be widened are already reported
    // as words, while m_elementType keeps the type stored in the file.
    m_structure.dataType =
        m_convertByteToWord && m_elementType == BufferApi::DT_BYTE ? BufferApi::DT_WORD : m_elementType;
    const bool hasFrames = m_header.FrameCount > 0;
    m_structure.isImage = !m_format->vector && hasFrames;
    m_structure.isVector = m_format->vector && hasFrames;
    m_structure.isVector3C = m_format->vectorComponents == 3 && hasFrames;
    m_structure.hasMask = position(IM7::EntryRawMask) != 0 || position(IM7::EntryPackedMask) != 0;
    if (m_format->vector) {
        // One grid value serves all three axes unless the flag says that Y and Z have their own.
        m_structure.gridX = m_structure.gridY = m_structure.gridZ = m_header.VectorGrid;
        if (m_header.Flags & IM7::FlagVectorGridYZ) {
            m_structure.gridY = m_header.VectorGridY;
            m_structure.gridZ = m_header.VectorGridZ;
        }
    }
    // Has to come before the budget below, where the count is cast to an unsigned 64-bit number:
    // -1 would turn into 2^64 - 1 components.
    if (m_header.ExtraComponents < 0) {
        setError(QStringLiteral("Frame size invalid."));
        return;
    }
    // Every frame has its attributes, scales and planes: as many as the file can carry.
    if (hasFrames)
        IM7::StoredBudget(m_source->Size())
            .SpendObjects(std::uint64_t(m_header.FrameCount),
                          IM7::FrameObjectBytes(*m_format, std::uint64_t(m_header.ExtraComponents),
                                                std::uint64_t(std::uint32_t(m_header.SizeZ))));

    // Read first, since the planes of a file without an attributes position are read next.
    if (position(IM7::EntryFrameSizeTable) != 0 && hasFrames) {
        const std::vector<IM7::FrameSize> sizes =
            IM7::ReadFrameSizeTable(*m_source, position(IM7::EntryFrameSizeTable), std::uint64_t(m_header.FrameCount));
        for (const IM7::FrameSize& size : sizes) {
            // The plane table holds as many planes per frame as the header says.
            RTE_VERIFY(size.z <= std::uint32_t(m_header.SizeZ), Incomplete);
            // A frame may be smaller than the header says but not deeper. Plane tables are indexed
            // with the header's depth as stride, so a deeper frame would run into the entries of
            // the next one.
            m_structure.frameSizes.emplace_back(size.x, size.y, size.z);
        }
    }
    IM7::CheckSectionAfterPlaneData(*m_source, m_header, *m_format, m_table);
    // Without a position for the attributes they are found only by reading past the plane data.
    // load is then called for that side effect: loadWholeData stops behind the planes and calls
    // readAttributes there, and the object it returns is dropped.
    if (position(IM7::EntryExtendedHeader) != 0) {
        m_source->Seek(position(IM7::EntryExtendedHeader));
        readAttributes();
    } else {
        load({});
    }
    // Needs the attributes just read, and may change the frame count and height that the caller
    // sees.
    postLoadAttributeModifications(m_packType);

    // readerFlag tells loadPlane that a single plane can be fetched without loading the file. That
    // holds with a plane table, or when the planes lie unpacked one after another with a single
    // component each, so that an offset can be computed. RGB is left out because readPlaneImage
    // refuses it.
    m_structure.readerFlag = false;
    if (!m_format->vector && m_elementType != BufferApi::DT_RGB) {
        if (position(IM7::EntryPlaneTable) != 0) {
            m_structure.readerFlag = true;
            m_attributes.global.setTypedValue(Attr::headerFrameTable, QStringLiteral("1"));
        } else if (m_packType == 0 && m_secondPackType == 0 && m_format->planesPerVector == 1
                   && m_header.ExtraComponents == 0) {
            m_structure.readerFlag = true;
        }
    }
    // Negative sizes are as invalid as zero ones.
    if (m_header.SizeX > 0 && m_header.SizeY > 0 && m_header.SizeZ > 0 && m_header.FrameCount > 0)
        readScalarInformation();
    else
        setError(QStringLiteral("Frame size invalid."));
}

// Another buffer-file type under this name: the buffer-file library reads its layout and attributes.
void LoadBufferLibFile::readForeignHeader()
{
    // m_format is not set on this path, so load must test the header kind before it touches
    // anything that depends on the format.
    unsigned sizeX = 0, sizeY = 0, sizeZ = 0, frameCount = 0;
    QVersionNumber version;
    std::unique_ptr<BufferApi::I_Buffer> information;
    try {
        information.reset(BufferApi::GetImportInformation(m_path, sizeX, sizeY, sizeZ, frameCount, true, version));
    } catch (const RTE::Exception&) {
        setError(QStringLiteral("File not of type IM7."));
        return;
    }
    // The first frame stands for all of them: sizes, grid, data type and mask flag are taken from
    // it alone.
    const BufferApi::I_Frame* frame = information ? information->GetFrame(0) : nullptr;
    if (!frame) {
        setError(QStringLiteral("Frame size invalid."));
        return;
    }
    // The same version rule as for the native header: a request for the older profile leaves the
    // version null, and the limit is then not applied.
    m_structure.fileVersion = m_setLegacyProfile ? QVersionNumber() : version;
    const QVersionNumber newest(IM7::NewestDataObjectVersion.major, IM7::NewestDataObjectVersion.minor);
    if (!m_structure.fileVersion.isNull() && QVersionNumber::compare(m_structure.fileVersion, newest) > 0) {
        setError(QStringLiteral("File is stored in software version %1.%2 and can't be read in this version.")
                     .arg(m_structure.fileVersion.majorVersion())
                     .arg(m_structure.fileVersion.minorVersion()));
        return;
    }
    m_structure.sizeX = frame->GetSizeX();
    m_structure.sizeY = frame->GetSizeY();
    m_structure.sizeZ = frame->GetSizeZ();
    m_structure.frameCount = information->GetNumberOfFrames();
    // The frame's class decides the kind of data: what is not a vector frame counts as an image,
    // and three components are tested separately.
    const auto* vector = dynamic_cast<const BufferApi::I_FrameVector*>(frame);
    m_structure.isImage = !vector;
    m_structure.isVector = vector != nullptr;
    m_structure.isVector3C = dynamic_cast<const BufferApi::I_FrameVector3C*>(frame) != nullptr;
    if (vector) {
        m_structure.gridX = int(vector->GetGridX());
        m_structure.gridY = int(vector->GetGridY());
        m_structure.gridZ = int(vector->GetGridZ());
    }
    m_elementType = frame->GetDataType();
    m_structure.dataType =
        m_convertByteToWord && m_elementType == BufferApi::DT_BYTE ? BufferApi::DT_WORD : m_elementType;
    m_structure.hasMask = frame->HasMask();
    m_attributes = DataObjects::GetBufferAttributes(*information);
    Private::SetLoadAttributes(m_attributes.global, m_path);
    postLoadAttributeModifications(m_header.PackType);
    // No plane can be read directly from a foreign layout, so loadPlane has to load the whole file
    // and cut the plane out.
    m_structure.readerFlag = false;
    if (m_structure.sizeX == 0 || m_structure.sizeY == 0 || m_structure.sizeZ == 0 || m_structure.frameCount == 0) {
        setError(QStringLiteral("Frame size invalid."));
        return;
    }
    // Names are collected from index 0 up to the first empty one; with names at 0, 1 and 3 only
    // the first two are reported.
    m_structure.scalarNames.clear();
    for (int i = 0; !Private::ComponentName(m_attributes.global, i).isEmpty(); ++i)
        m_structure.scalarNames.push_back(Private::ComponentName(m_attributes.global, i));
    std::vector<Mv::LinearScale> scales;
    for (std::size_t i = 0; i < m_structure.scalarNames.size(); ++i)
        scales.push_back(Private::ComponentScale(m_attributes.global, int(i)));
    // The scales come from global attributes, so every frame gets the same set.
    m_structure.scalarScales.assign(m_structure.frameCount, scales);
}

// Expects the source to stand at the extended header. It works once: when the frames are already
// filled it returns at once, so a repeated load keeps the attributes as
// postLoadAttributeModifications left them instead of reading them anew.
void LoadBufferLibFile::readAttributes()
{
    if (!isValid() || !m_attributes.frames.empty())
        return;
    const unsigned frameCount = m_header.FrameCount > 0 ? unsigned(m_header.FrameCount) : 0;
    // Frames and scales are made with equal length before the header is read, and HandOverFrame
    // and loadPlane rely on that when they index the scales by frame.
    m_attributes.frames.assign(frameCount, DataObjects::AttributesContainer());
    m_attributes.scalesX.assign(frameCount, Mv::LinearScale());
    m_attributes.scalesY.assign(frameCount, Mv::LinearScale());
    m_attributes.scalesZ.assign(frameCount, Mv::LinearScale());
    m_attributes.scalesI.assign(frameCount, Mv::LinearScale());
    Private::ReadExtendedHeader(*m_source, m_attributes, frameCount);
    IM7::CheckEndOfUnnamedTagList(*m_source, m_header, m_table);
    Private::SetLoadAttributes(m_attributes.global, m_path);
}

// Brings the attributes and the reported structure into the form callers see. It runs after the
// attributes are read, both for native and for foreign files, and settles whether m_legacyProfile
// stays set.
void LoadBufferLibFile::postLoadAttributeModifications(int packType)
{
    DataObjects::AttributesContainer& global = m_attributes.global;
    const std::string& replaceByZero = Attr::displayReplaceByZero;
    // An image without a stored mask still counts as masked if a replacement value is given
    // globally or in at least one frame, since loading may build a mask from it.
    if (!m_structure.hasMask && m_structure.isImage) {
        m_structure.hasMask = global.contains(replaceByZero);
        for (const DataObjects::AttributesContainer& frame : m_attributes.frames)
            m_structure.hasMask = m_structure.hasMask || frame.contains(replaceByZero);
    }
    global.setTypedValue(Attr::headerPackType, QString::number(packType));
    if (!m_structure.fileVersion.isNull())
        global.setTypedValue(Attr::headerMinimalVersion, m_structure.fileVersion.toString());
    Private::ConvertFrameTimes(m_attributes);
    // Rows become frames where the loaded pixels are split into them: for unsigned short and float.
    const bool splitPixels =
        m_structure.dataType == BufferApi::DT_WORD || m_structure.dataType == BufferApi::DT_FLOAT;
    // A single frame of 200 rows is reported as 200 frames of height 1. Only m_structure changes;
    // m_header still describes the one stored frame, so code that finds its way in the file must
    // know which of the two it uses.
    if (m_legacyProfile && Private::IsLegacyProfile(m_structure, global) && splitPixels) {
        m_structure.frameCount = m_structure.sizeY;
        m_structure.sizeY = 1;
    } else {
        // Clearing the flag keeps load from splitting an ordinary buffer into rows.
        m_legacyProfile = false;
    }
    if (global.contains(Attr::preferredDisplayMode))
        for (DataObjects::AttributesContainer& frame : m_attributes.frames)
            if (frame.contains("Title")) {
                // The text is fetched before the old attribute is removed, because it would be
                // gone afterwards.
                const QString title = Private::Text(frame, "Title");
                frame.remove("Title");
                frame.setTypedValue(Attr::title, title);
            }
}

// Called at the end of readHeader, when the frame count is known to be positive and the profile
// question is settled. Every library exception in here becomes an error that invalidates the
// object.
void LoadBufferLibFile::readScalarInformation()
{
    const unsigned frameCount = unsigned(m_header.FrameCount);
    try {
        // One budget covers both the reading and the repetition of scales below, so the two
        // together cannot exceed what the file size justifies.
        IM7::StoredBudget budget(m_source->Size());
        Private::ScalarInformation information = Private::ReadScalarInformation(
            *m_source, m_attributes.global, m_table, std::uint32_t(m_header.SizeZ), frameCount, m_secondPackType,
            typedScalarBaseIndex(), budget);
        // Rows of an older profile are frames that share the scales of the one frame stored.
        if (m_structure.frameCount != frameCount && !information.scalesPerFrame.empty()) {
            // With 500 rows and 3 fields this spends 500 frame costs and 1500 attribute costs
            // before the vector grows to 500 copies of the first frame's scales.
            budget.SpendObjects(m_structure.frameCount, IM7::ObjectCost::Frame);
            budget.SpendObjects(IM7::CheckedProduct(m_structure.frameCount, information.names.size()),
                                IM7::ObjectCost::Attribute);
            information.scalesPerFrame.resize(m_structure.frameCount, information.scalesPerFrame.front());
        }
        m_structure.scalarNames = std::move(information.names);
        m_structure.scalarScales = std::move(information.scalesPerFrame);
    } catch (const RTE::Exception&) {
        setError(QStringLiteral("Out of memory while reading scalar field information."));
    }
}

// The per-frame size wins where the file has a size table; without one, or past its end, the
// header's size applies. The height and depth below follow the same rule.
unsigned int LoadBufferLibFile::frameWidth(unsigned int frame) const
{
    return frame < m_structure.frameSizes.size() ? m_structure.frameSizes[frame].width : std::uint32_t(m_header.SizeX);
}

unsigned int LoadBufferLibFile::frameHeight(unsigned int frame) const
{
    return frame < m_structure.frameSizes.size() ? m_structure.frameSizes[frame].height : std::uint32_t(m_header.SizeY);
}

unsigned int LoadBufferLibFile::frameDepth(unsigned int frame) const
{
    return frame < m_structure.frameSizes.size() ? m_structure.frameSizes[frame].depth : std::uint32_t(m_header.SizeZ);
}

// Counts all three ways a file can store masks: raw, packed, or one block per plane. The numbering
// of the typed scalars depends on the answer.
bool LoadBufferLibFile::hasStoredMasks() const
{
    return position(IM7::EntryRawMask) != 0 || position(IM7::EntryPackedMask) != 0
        || position(IM7::EntryMaskPlaneTable) != 0;
}

// Gives the component number at which the typed scalars start. An image with one plane per pixel
// starts at 1, or at 2 with stored masks. For vectors of four choices the active choice is taken
// out of planesPerVector and added again with the flags: 9 planes would give 9 - 1 + 2 = 10, and
// 11 with masks.
int LoadBufferLibFile::typedScalarBaseIndex() const
{
    int base = int(m_format->planesPerVector);
    // A vector frame lists its choices' components, then the active choice and the enabled flags.
    if (m_format->vector)
        base += (m_format->choices == 4 ? -1 : 0) + 2;
    return base + (hasStoredMasks() ? 1 : 0);
}

Private::TypedScalarSections LoadBufferLibFile::typedScalarSections() const
{
    // A position of 0 means that the file lacks that section; loadPlaneFromUncompressedData uses
    // this to skip the whole step.
    Private::TypedScalarSections where;
    where.list = position(IM7::EntryScalarRecords);
    where.packedList = position(IM7::EntryPackedScalarRecords);
    where.packedListPackType = m_secondPackType;
    where.scales = position(IM7::EntryComponentScales);
    where.units = position(IM7::EntryComponentTexts);
    where.baseIndex = typedScalarBaseIndex();
    return where;
}

// Reads the positions of the plane blocks once and returns the cached table afterwards. They join
// m_sections at the same time, so calling this before a block is read lets the block reader see
// where the next plane begins.
const std::vector<std::uint64_t>& LoadBufferLibFile::planeTable()
{
    if (!m_planeTable) {
        // An image has one position per plane, so 3 frames of 5 planes make 15. Vectors have one
        // per stored component: a format with 2 planes per vector and no peak ratio has 3, or 4
        // when the header announces the validity component.
        const std::uint64_t perPlane =
            m_format->vector ? m_format->planesPerVector + (m_format->peakRatio ? 0 : 1)
                                   + (m_header.IsValidComponent != 0 ? 1 : 0)
                             : 1;
        m_planeTable = IM7::ReadPositionTable(
            *m_source, position(IM7::EntryPlaneTable),
            IM7::CheckedProduct(
                IM7::CheckedProduct(std::uint32_t(m_header.FrameCount), std::uint32_t(m_header.SizeZ)), perPlane));
        m_sections->AddAll(*m_planeTable);
    }
    return *m_planeTable;
}

// One mask position for each frame and plane, in the same order as the plane table of an image,
// cached and added to m_sections in the same way.
const std::vector<std::uint64_t>& LoadBufferLibFile::maskTable()
{
    if (!m_maskTable) {
        m_maskTable = IM7::ReadPositionTable(
            *m_source, position(IM7::EntryMaskPlaneTable),
            IM7::CheckedProduct(std::uint32_t(m_header.FrameCount), std::uint32_t(m_header.SizeZ)));
        m_sections->AddAll(*m_maskTable);
    }
    return *m_maskTable;
}

// The base index passed here is what ties the file's component texts to field 0 of the table, so
// it has to agree with the one used for the typed scalars.
const Private::PlaneScalarTable& LoadBufferLibFile::scalarTable()
{
    if (!m_scalarTable) {
        m_scalarTable = std::make_unique<Private::PlaneScalarTable>(Private::ReadPlaneScalarTable(
            *m_source, position(IM7::EntryFrameScalarTable), std::uint32_t(m_header.SizeZ),
            std::uint32_t(m_header.FrameCount), position(IM7::EntryComponentTexts), typedScalarBaseIndex()));
        m_sections->AddAll(m_scalarTable->positions);
    }
    return *m_scalarTable;
}

// Returns null only for an invalid object on the native paths; corrupt or unsupported data is
// reported by an exception.
std::unique_ptr<DataObjects::Variant> LoadBufferLibFile::load(const Options& options)
{
    if (!isValid())
        return nullptr;
    std::unique_ptr<DataObjects::Variant> object;
    // Tested first, since the offset table and the format belong to the native layout only.
    if (std::uint16_t(m_header.HeaderKind) > 1) {
        // Vectors leave here directly, because only image buffers can be split into rows.
        if (m_structure.isVector)
            return std::make_unique<DataObjects::VectorBuffer>(DataObjects::ImportVectorBuffer(m_path));
        object = DataObjects::ImportImageBuffer(m_path);
    } else if (position(IM7::EntryPlaneTable) != 0) {
        object = m_format->vector ? loadFromVectorFileWithPlaneTables(options)
                                  : loadFromImageFileWithPlaneTables(options);
    } else {
        object = loadWholeData(options);
    }
    return m_legacyProfile ? splitLegacyProfile(std::move(object)) : std::move(object);
}

// Acts only on unsigned short and float buffers, matching the test in
// postLoadAttributeModifications; anything else passes through unchanged.
std::unique_ptr<DataObjects::Variant>
LoadBufferLibFile::splitLegacyProfile(std::unique_ptr<DataObjects::Variant> object)
{
    auto* words = dynamic_cast<DataObjects::ImageBuffer<unsigned short>*>(object.get());
    auto* floats = dynamic_cast<DataObjects::ImageBuffer<float>*>(object.get());
    if (!words && !floats)
        return object;
    // Every row becomes a frame with copies of the frame's attributes.
    auto& images = dynamic_cast<DataObjects::ImageBufferVariant&>(*object);
    // Every row will carry its own copy of the attributes, so a tall image with large attributes
    // could grow far beyond the file. The cost is therefore charged per row before the split.
    const DataObjects::ImageVariant& plane = images.getFrame(0).getPlane(0);
    const std::size_t pixelBytes = BufferApi::GetDataTypeSize(BufferApi::E_DataType(images.GetDataType()));
    // Counted as one byte more than the pixel itself: a row of 1000 unsigned short pixels costs
    // 1000 * (2 + 1) = 3000 bytes.
    const std::uint64_t rowBytes = IM7::CheckedProduct(plane.GetWidth(), pixelBytes + 1);
    IM7::StoredBudget(m_source->Size())
        .SpendObjects(plane.GetHeight(), IM7::CheckedSum(IM7::ObjectCost::Frame + IM7::ObjectCost::Plane + rowBytes,
                                                         AttributeBytes(images.getFrame(0).GetAttributes())));
    if (words)
        return Private::SplitRowsIntoFrames(*words);
    return Private::SplitRowsIntoFrames(*floats);
}

// Finds the concrete buffer type and gives it the global attributes, the options, and then each
// frame's attributes and scales. The options are written to the object and not to m_attributes, so
// they hold for this load alone.
void LoadBufferLibFile::handOver(DataObjects::Variant& object, const Options& options) const
{
    if (auto* images = dynamic_cast<DataObjects::ImageBufferVariant*>(&object)) {
        images->SetGlobalAttributes(m_attributes.global);
        SetOptions(images->GetGlobalAttributes(), options);
        for (unsigned f = 0; f < images->getFrameCount(); ++f)
            HandOverFrame(images->getFrame(f), m_attributes, f);
    } else if (auto* colours = dynamic_cast<DataObjects::RGBImageBuffer*>(&object)) {
        colours->SetGlobalAttributes(m_attributes.global);
        SetOptions(colours->GetGlobalAttributes(), options);
        for (unsigned f = 0; f < colours->getFrameCount(); ++f)
            HandOverFrame(colours->getFrame(f), m_attributes, f);
    } else if (auto* vectors = dynamic_cast<DataObjects::VectorBuffer*>(&object)) {
        vectors->SetGlobalAttributes(m_attributes.global);
        SetOptions(vectors->GetGlobalAttributes(), options);
        for (unsigned f = 0; f < vectors->getFrameCount(); ++f)
            HandOverFrame(vectors->getFrame(f), m_attributes, f);
    }
}

// Loads a file whose planes follow the header as one block. The order is fixed: planes, attributes
// behind them if the file keeps them there, names of the extra components, attributes of the
// object, masks, typed scalars, and finally the validity flags.
std::unique_ptr<DataObjects::Variant> LoadBufferLibFile::loadWholeData(const Options& options)
{
    const unsigned width = std::uint32_t(m_header.SizeX);
    const unsigned height = std::uint32_t(m_header.SizeY);
    const unsigned depth = std::uint32_t(m_header.SizeZ);
    const unsigned frameCount = std::uint32_t(m_header.FrameCount);
    const unsigned extra = unsigned(std::max<int>(m_header.ExtraComponents, 0));
    const unsigned components = m_format->planesPerVector + extra;
    // Checked arithmetic keeps a forged or damaged size from wrapping to a small one. For example
    // 1024 x 1024 words take 2,097,152 bytes per plane, and 10 frames of one plane with one extra
    // component make 20 planes, 41,943,040 bytes in total.
    const std::uint64_t planeBytes = IM7::CheckedProduct(IM7::CheckedProduct(width, height), m_format->elementSize);
    const std::uint64_t planeCount = IM7::CheckedProduct(IM7::CheckedProduct(frameCount, depth), components);
    const std::uint64_t total = IM7::CheckedProduct(planeBytes, planeCount);
    if (total == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read buffer with empty size."));
    // The pack type has to be known before its largest expansion is asked for below.
    if (!IM7::FindPackType(m_packType))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't decompress this format yet."));
    m_source->Seek(IM7::HeaderSize);
    // Refuses sizes that even the best packing could not have produced from the remaining bytes,
    // before the buffers are allocated. With 1000 bytes left and an expansion of 1 the limit is
    // 1016 bytes.
    if (total > IM7::CheckedSum(IM7::CheckedProduct(m_source->Remaining(), IM7::MaxExpansion(m_packType)), 16))
        RTE_THROW(RTE::VerificationFailed, Incomplete);

    // Hands out the planes strictly in file order, so the create functions below must ask for them
    // in that order.
    Private::WholeData data(*m_source, *m_sections, m_packType, width, std::size_t(planeBytes), planeCount,
                            TailOf(m_format->elementSize));
    std::unique_ptr<DataObjects::Variant> object;
    if (m_format->vector) {
        Private::VectorLayout layout;
        layout.width = width;
        layout.height = height;
        layout.depth = depth;
        layout.frameCount = frameCount;
        layout.gridX = unsigned(m_structure.gridX);
        layout.gridY = unsigned(m_structure.gridY);
        layout.gridZ = unsigned(m_structure.gridZ);
        layout.extra = extra;
        // The validity component arrives as a scalar field first; ApplyIsValidField turns it into
        // enabled flags at the end.
        layout.enabledAsScalar = m_header.IsValidComponent != 0;
        object = Private::CreateVectorsFromWholeData(data, *m_format, layout);
    } else {
        object = Private::CreateImagesFromWholeData(data, *m_format, width, height, depth, frameCount, extra,
                                                    m_convertByteToWord);
    }
    // The planes are used up and the source stands right behind them, which is where such a file
    // keeps its extended header. Nothing may seek in between, and the component names below
    // already need the result.
    if (position(IM7::EntryExtendedHeader) == 0)
        readAttributes();

    // Every plane's fields and, where the file stores them, masks, frame after frame; RGB frames
    // have one plane. Masks are made on first use: most files carry none.
    const bool storedMasks = position(IM7::EntryRawMask) != 0 || position(IM7::EntryPackedMask) != 0;
    // These tables hold plain pointers into the new object, one per frame and plane, and must not
    // outlive it.
    Private::ScalarTargets fields(frameCount);
    Private::MaskTargets masks(frameCount);
    auto* images = dynamic_cast<DataObjects::ImageBufferVariant*>(object.get());
    auto* colours = dynamic_cast<DataObjects::RGBImageBuffer*>(object.get());
    auto* vectors = dynamic_cast<DataObjects::VectorBuffer*>(object.get());
    for (unsigned f = 0; f < frameCount; ++f)
        for (unsigned z = 0; z < (colours ? 1 : depth); ++z) {
            if (images) {
                DataObjects::ImageVariant& plane = images->getFrame(f).getPlane(z);
                fields[f].push_back(&plane.GetScalarFields());
                // A null entry avoids creating a mask that nothing would fill.
                masks[f].push_back(storedMasks ? &plane.GetMask() : nullptr);
            } else if (colours) {
                fields[f].push_back(&colours->getFrame(f).GetScalarFields());
                masks[f].push_back(&colours->getFrame(f).GetMask());
            } else {
                DataObjects::VectorField& plane = vectors->GetVectorField(f, z);
                fields[f].push_back(&plane.GetScalarFields());
                masks[f].push_back(&plane.GetMask());
            }
        }

    const DataObjects::AttributesContainer& global = m_attributes.global;
    // The extra components are still named by their number here. Their count is taken from the
    // first plane, and the loop below checks each plane for the field before touching it.
    const unsigned named = fields.empty() || fields[0].empty() ? 0 : fields[0][0]->GetCount();
    for (unsigned i = 0; i < named; ++i) {
        const QString name = Private::ComponentName(global, int(i));
        // A component without a name keeps its number.
        if (name.isEmpty())
            continue;
        // If component 0 is called "Height", the field "0" is renamed to "Height" on every plane
        // and then gets its scale, which is why it is looked up by the new name.
        const Mv::LinearScale scale = Private::ComponentScale(global, int(i));
        const QString number = QString::number(i);
        for (const auto& frame : fields)
            for (DataObjects::ScalarFields* plane : frame)
                if (plane->Contains(number)) {
                    if (name != number)
                        plane->Rename(number, name);
                    plane->Get(name)->SetScaleI(scale);
                }
    }
    // Must come before the mask step: the replacement value is looked up in the attributes of the
    // buffer, and handing them over later would bring back the attribute that is removed there.
    handOver(*object, options);

    const std::string& replaceByZero = Attr::displayReplaceByZero;
    // A stored mask takes precedence over the replacement value. For images the attribute is
    // dropped all the same, so that it is not applied a second time to data that already has its
    // mask.
    if (storedMasks) {
        Private::ReadMaskBlock(*m_source, masks, width, height, depth, frameCount, position(IM7::EntryRawMask),
                               position(IM7::EntryPackedMask));
        if (images) {
            images->GetGlobalAttributes().remove(replaceByZero);
            for (unsigned f = 0; f < frameCount; ++f)
                images->getFrame(f).GetAttributes().remove(replaceByZero);
        }
    } else if (images) {
        Private::ApplyDisplayReplaceByZero(*images);
    }

    // Added after the extra components have their names, into the same field containers.
    const Private::TypedScalarSections where = typedScalarSections();
    Private::ReadTypedScalars(*m_source, *m_sections, where, fields);

    // Comes last because it consumes a scalar field that the steps above have to put in place
    // first.
    if (vectors && m_format->choices == 1 && m_header.IsValidComponent != 0)
        Private::ApplyIsValidField(*vectors);

    return object;
}

// Builds the buffer plane by plane, each frame with its own depth from the size table. The
// attributes stay empty here, since the caller hands them over.
template <class T>
std::unique_ptr<DataObjects::ImageBuffer<T>> LoadBufferLibFile::loadImageBufferWithPlaneTables()
{
    std::vector<std::unique_ptr<DataObjects::ImageVolume<T>>> volumes;
    const unsigned frameCount = std::uint32_t(m_header.FrameCount);
    for (unsigned f = 0; f < frameCount; ++f) {
        typename DataObjects::ImageVolume<T>::Planes planes;
        for (unsigned p = 0; p < frameDepth(f); ++p)
            planes.push_back(DataObjects::ConvertToImageT<T>(loadPlaneFromFileWithPlaneTables(f, p)));
        volumes.push_back(std::make_unique<DataObjects::ImageVolume<T>>(planes));
    }
    return std::make_unique<DataObjects::ImageBuffer<T>>(std::move(volumes), DataObjects::AttributesContainer());
}

std::unique_ptr<DataObjects::Variant> LoadBufferLibFile::loadFromImageFileWithPlaneTables(const Options& options)
{
    // Has to make the same choice as readPlaneImage, which creates the planes that are then
    // converted to this type.
    const BufferApi::E_DataType pixelType =
        m_elementType == BufferApi::DT_BYTE && m_convertByteToWord ? BufferApi::DT_WORD : m_elementType;
    if (pixelType == BufferApi::DT_RGB)
        RTE_THROW(RTE::Exception, QStringLiteral("Data type not supported yet."));
    // Turns the run-time pixel type into a template argument: the lambda is called with a tag
    // whose type is the element type, and an unsupported type throws the given message.
    std::unique_ptr<DataObjects::ImageBufferVariant> images = DataObjects::Private::DispatchPixelType(
        pixelType, QStringLiteral("Data type not supported yet."),
        [&](auto tag) -> std::unique_ptr<DataObjects::ImageBufferVariant> {
            using T = typename decltype(tag)::type;
            return loadImageBufferWithPlaneTables<T>();
        });
    // The attributes go in first and the replacement value is taken out of each frame afterwards;
    // in the other order it would come back.
    handOver(*images, options);
    for (unsigned f = 0; f < images->getFrameCount(); ++f)
        images->getFrame(f).GetAttributes().remove(Attr::displayReplaceByZero);
    return images;
}

// Reads one plane at an absolute position, packed or raw, into a new image. Masks, scalar fields
// and attributes are left to the callers.
std::unique_ptr<DataObjects::ImageVariant> LoadBufferLibFile::readPlaneImage(std::uint64_t position, unsigned int width,
                                                                             unsigned int height, bool packed)
{
    const bool widen = m_elementType == BufferApi::DT_BYTE && m_convertByteToWord;
    const BufferApi::E_DataType pixelType = widen ? BufferApi::DT_WORD : m_elementType;
    if (pixelType == BufferApi::DT_RGB)
        RTE_THROW(RTE::Exception, QStringLiteral("Data type not supported by plane reader."));
    const std::size_t elementSize = m_format->elementSize;
    // The size as stored, not as delivered: 100 x 50 bytes are 5000 bytes in the file even if they
    // become 10,000 bytes of words.
    const std::uint64_t bytes = IM7::CheckedProduct(IM7::CheckedProduct(width, height), elementSize);
    // A plane cannot start inside the header, and the file must hold what it unpacks to.
    if (position < IM7::HeaderSize)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    m_source->Seek(position);
    // Raw data must be present in full, while packed data may grow by the largest expansion of its
    // pack type.
    const std::uint64_t expansion = packed ? IM7::MaxExpansion(m_packType) : 1;
    if (bytes > IM7::CheckedSum(IM7::CheckedProduct(m_source->Remaining(), expansion), packed ? 16 : 0))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    return DataObjects::Private::DispatchPixelType(
        pixelType, QStringLiteral("Data type not supported by plane reader."),
        [&](auto tag) -> std::unique_ptr<DataObjects::ImageVariant> {
            using T = typename decltype(tag)::type;
            // The lambda runs at once, so that the block can be built in its final place while a
            // failed allocation is still reported as a library exception.
            Private::PlaneBlocks<T> block = [&] {
                try {
                    return Private::PlaneBlocks<T>(width, height, 1, 1);
                } catch (const std::bad_alloc&) {
                    RTE_THROW(RTE::Exception, OutOfPackedMemory);
                }
            }();
            // Bytes to be widened go through a buffer of their own because they differ in size
            // from the target pixels; all other types are read straight into the block, and this
            // buffer stays empty.
            std::vector<std::uint8_t> bytesRead(widen ? std::size_t(bytes) : 0);
            void* destination = widen ? static_cast<void*>(bytesRead.data()) : static_cast<void*>(block.at(0, 0));
            if (packed)
                Private::ReadPackedBlock(*m_source, *m_sections, destination, std::size_t(bytes), m_packType, width,
                                         false, TailOf(elementSize));
            else
                m_source->Read(destination, std::size_t(bytes));
            // Each byte becomes a word of the same value, without scaling: 255 stays 255.
            if (widen)
                std::copy(bytesRead.begin(), bytesRead.end(), block.at(0, 0));
            return Private::CreatePlaneImage(block.at(0, 0), width, height);
        });
}

// Combines the three per-plane tables: the pixels, then the mask, then the scalar fields, the last
// two only if the file has them. The size is that of the frame, which may be smaller than the
// header's.
std::unique_ptr<DataObjects::ImageVariant> LoadBufferLibFile::loadPlaneFromFileWithPlaneTables(unsigned int frame,
                                                                                              unsigned int plane)
{
    const unsigned frameCount = std::uint32_t(m_header.FrameCount);
    const unsigned depth = std::uint32_t(m_header.SizeZ);
    RTE_VERIFY(frame < frameCount, QStringLiteral("Invalid frame index"));
    RTE_VERIFY(plane < frameDepth(frame), QStringLiteral("Invalid plane index"));
    const unsigned width = frameWidth(frame);
    const unsigned height = frameHeight(frame);
    // The stride is the depth in the header, not that of the frame. With a depth of 4, plane 1 of
    // frame 2 is entry 2 * 4 + 1 = 9, even if an earlier frame has only 3 planes.
    const std::uint64_t at = planeTable()[std::size_t(frame) * depth + plane];
    std::unique_ptr<DataObjects::ImageVariant> image = readPlaneImage(at, width, height, true);
    if (position(IM7::EntryMaskPlaneTable) != 0)
        Private::ReadPlaneMask(*m_source, *m_sections, maskTable(), width, height, depth, plane, frame,
                               image->GetMask());
    if (position(IM7::EntryFrameScalarTable) != 0)
        Private::ReadPlaneScalarFields(*m_source, *m_sections, scalarTable(), width, height, depth, frameCount, plane,
                                       frame, image->GetScalarFields());
    return image;
}

// Computes where a plane lies instead of looking it up. This works only under the conditions that
// readHeader tests for readerFlag: no packing, one component per pixel and no extra components.
std::unique_ptr<DataObjects::ImageVariant> LoadBufferLibFile::loadPlaneFromUncompressedData(unsigned int frame,
                                                                                           unsigned int plane)
{
    // Taken from m_structure, so that a row of an older profile can be addressed as a frame.
    const std::uint64_t width = m_structure.sizeX;
    const std::uint64_t height = m_structure.sizeY;
    const std::uint64_t depth = m_structure.sizeZ;
    const std::uint64_t planeElements = IM7::CheckedProduct(width, height);
    // Counts rows, not pixels. For a profile with height and depth 1, frame 7 starts at row 7;
    // with 1000 pixels of 2 bytes that is 14,000 bytes behind the header.
    const std::uint64_t first = IM7::CheckedSum(IM7::CheckedProduct(IM7::CheckedProduct(depth, height), frame),
                                                IM7::CheckedProduct(plane, height));
    const std::uint64_t at =
        IM7::CheckedSum(IM7::HeaderSize, IM7::CheckedProduct(IM7::CheckedProduct(first, width), m_format->elementSize));
    std::unique_ptr<DataObjects::ImageVariant> image = readPlaneImage(at, unsigned(width), unsigned(height), false);

    // The packed masks and the typed scalars are laid out by the stored frames, so the header's
    // counts are used for them.
    const unsigned fileFrames = std::uint32_t(m_header.FrameCount);
    const unsigned fileDepth = std::uint32_t(m_header.SizeZ);
    if (position(IM7::EntryRawMask) != 0) {
        DataObjects::Mask& mask = image->GetMask();
        // Raw masks take one byte per pixel in the same order as the planes, so the offset is that
        // of the pixel without the element size.
        const std::uint64_t maskAt =
            IM7::CheckedSum(position(IM7::EntryRawMask),
                            IM7::CheckedSum(IM7::CheckedProduct(IM7::CheckedProduct(depth, planeElements), frame),
                                            IM7::CheckedProduct(planeElements, plane)));
        // The stored bytes are read directly into the mask's memory and converted in place, which
        // needs no second buffer.
        auto* bytes = reinterpret_cast<std::uint8_t*>(mask.GetRawPointer());
        if (!m_source->ReadAt(maskAt, bytes, std::size_t(planeElements)))
            RTE_THROW(RTE::VerificationFailed, Incomplete);
        IM7::ToMaskValues(bytes, bytes, std::size_t(planeElements));
    } else if (position(IM7::EntryPackedMask) != 0) {
        // The packed block covers the whole file and cannot be entered in the middle. All targets
        // but the wanted plane are null, so the reader passes over the rest.
        Private::MaskTargets targets(fileFrames, std::vector<DataObjects::Mask*>(fileDepth, nullptr));
        if (frame < fileFrames && plane < fileDepth)
            targets[frame][plane] = &image->GetMask();
        Private::ReadMaskBlock(*m_source, targets, std::uint32_t(m_header.SizeX), std::uint32_t(m_header.SizeY),
                               fileDepth, fileFrames, 0, position(IM7::EntryPackedMask));
    } else {
        // With no stored mask the replacement value decides, the frame's own before the global
        // one; a frame without attributes contributes an empty text.
        const std::string& replaceByZero = Attr::displayReplaceByZero;
        const QString frameValue =
            frame < m_attributes.frames.size() ? Private::Text(m_attributes.frames[frame], replaceByZero) : QString();
        Private::MaskFromReplaceValue(*image, Private::Text(m_attributes.global, replaceByZero), frameValue);
    }

    const Private::TypedScalarSections where = typedScalarSections();
    if ((where.list != 0 || where.packedList != 0 || where.scales != 0 || where.units != 0) && frame < fileFrames
        && plane < fileDepth) {
        // The lists describe all planes, so they are read through completely, with one target set
        // to pick out the fields of this plane.
        Private::ScalarTargets targets(fileFrames, std::vector<DataObjects::ScalarFields*>(fileDepth, nullptr));
        targets[frame][plane] = &image->GetScalarFields();
        Private::ReadTypedScalars(*m_source, *m_sections, where, targets);
    }
    return image;
}

// Each component of a plane is a separate block behind a small head that names it. The blocks may
// come in any order: each is unpacked into its slot in a work array laid out as FillVectorField
// expects, and the vectors are filled from there.
std::unique_ptr<DataObjects::Variant> LoadBufferLibFile::loadFromVectorFileWithPlaneTables(const Options& options)
{
    const IM7::FormatInfo& format = *m_format;
    const unsigned width = std::uint32_t(m_header.SizeX);
    const unsigned height = std::uint32_t(m_header.SizeY);
    const unsigned depth = std::uint32_t(m_header.SizeZ);
    const unsigned frameCount = std::uint32_t(m_header.FrameCount);
    const bool hasVz = format.vectorComponents == 3;
    const unsigned choices = format.choices;
    const unsigned perChoice = hasVz ? 3 : 2;
    // With four choices slot 0 belongs to the active choice, so the U, V and W slots move up by
    // one.
    const unsigned first = choices == 4 ? 1 : 0;
    const std::vector<std::uint64_t>& table = planeTable();
    // Recovers the number of components per plane from the length of the table, so the two cannot
    // disagree; the lower limit of 1 avoids a division by zero.
    const std::size_t perPlane = table.size() / std::max<std::size_t>(std::size_t(frameCount) * depth, 1);
    const std::size_t planeElements = std::size_t(IM7::CheckedProduct(width, height));
    // Each plane's components come from the file: the vectors take as much memory as it can carry.
    IM7::StoredBudget(m_source->Size())
        .Spend(IM7::CheckedProduct(IM7::CheckedProduct(IM7::CheckedProduct(frameCount, depth), planeElements),
                                   IM7::CheckedSum(perPlane * 4, 8)),
               IM7::LargestExpansion);

    auto buffer = std::make_unique<DataObjects::VectorBuffer>(width, height, depth, frameCount,
                                                              unsigned(m_structure.gridX), unsigned(m_structure.gridY),
                                                              unsigned(m_structure.gridZ), hasVz, choices);
    // One array serves all planes, with slot s starting at s * planeElements.
    std::vector<float> work(perPlane * planeElements);
    std::vector<std::uint8_t> block;
    for (unsigned f = 0; f < frameCount; ++f)
        for (unsigned p = 0; p < depth; ++p) {
            // A component missing from this plane must not keep the last plane's values.
            std::fill(work.begin(), work.end(), 0.0f);
            // All heads are read before any block is unpacked, because a peak ratio anywhere in
            // the plane moves the slot of the enabled flags, and the two may be stored in either
            // order.
            std::vector<IM7::ComponentPlaneHead> heads(perPlane);
            bool peakRatio = false;
            for (std::size_t b = 0; b < perPlane; ++b) {
                const std::uint64_t at = table[(std::size_t(f) * depth + p) * perPlane + b];
                if (at < IM7::HeaderSize)
                    RTE_THROW(RTE::VerificationFailed, Incomplete);
                m_source->Seek(at);
                m_source->Read(&heads[b], sizeof heads[b]);
                peakRatio = peakRatio || heads[b].Name[0] == 'P';
            }
            // The flags follow the last component: with one choice of two components U is 0, V is
            // 1, and the flags are 2, or 3 when the peak ratio takes slot 2.
            const unsigned enabledSlot = first + choices * perChoice + (peakRatio ? 1 : 0);
            bool enabledBlock = false;
            for (std::size_t b = 0; b < perPlane; ++b) {
                const IM7::ComponentPlaneHead& head = heads[b];
                const int choice = ChoiceNumber(head);
                const bool inChoices = choice >= 0 && unsigned(choice) < choices;
                unsigned slot = 0;
                bool allowed = false;
                switch (head.Name[0]) {
                case 'A':
                    allowed = choices == 4
                              && (head.DataType == BufferApi::DT_INT32 || head.DataType == BufferApi::DT_FLOAT);
                    break;
                case 'U':
                case 'V':
                case 'W':
                    // With three components and four choices "V2" goes to 1 + 2 * 3 + 1 = 8. For a
                    // choice of -1 this unsigned result is meaningless, but inChoices is then
                    // false and the block is refused before the slot is used.
                    slot = first + unsigned(choice) * perChoice + unsigned(head.Name[0] - 'U');
                    allowed = inChoices && (hasVz || head.Name[0] != 'W') && head.DataType == BufferApi::DT_FLOAT;
                    break;
                case 'P':
                    slot = first + choices * perChoice;
                    allowed = format.peakRatio && head.DataType == BufferApi::DT_FLOAT;
                    break;
                case 'E':
                    slot = enabledSlot;
                    allowed = head.DataType == BufferApi::DT_BYTE;
                    enabledBlock = true;
                    break;
                default:
                    break;
                }
                // Refuses unknown letters, unexpected types and slots beyond the work array.
                // Without the second test a valid name could still write past its end.
                if (!allowed || slot >= perPlane)
                    RTE_THROW(RTE::Exception, QStringLiteral("Invalid plane wise vector component name"));
                // Only types accepted above get here, so the element is a float, a 32-bit integer
                // or a byte.
                const std::size_t elementSize = BufferApi::GetDataTypeSize(BufferApi::E_DataType(head.DataType));
                block.resize(planeElements * elementSize);
                // The first pass left the source behind the last head, so it has to be set to the
                // data of this block again.
                m_source->Seek(table[(std::size_t(f) * depth + p) * perPlane + b] + sizeof head);
                Private::ReadPackedBlock(*m_source, *m_sections, block.data(), block.size(), m_packType, width, false,
                                         TailOf(elementSize));
                float* out = work.data() + std::size_t(slot) * planeElements;
                for (std::size_t i = 0; i < planeElements; ++i) {
                    if (head.DataType == BufferApi::DT_FLOAT) {
                        // Copied through memcpy because the block is a plain byte buffer, not an
                        // array of floats.
                        std::memcpy(out + i, block.data() + i * sizeof(float), sizeof(float));
                    } else if (head.DataType == BufferApi::DT_INT32) {
                        std::int32_t value;
                        std::memcpy(&value, block.data() + i * sizeof value, sizeof value);
                        out[i] = float(value);
                    } else {
                        out[i] = float(block[i]);
                    }
                }
            }
            // Read only if enabledBlock is set, which means that its slot has passed the range
            // check above.
            const float* enabled = work.data() + std::size_t(enabledSlot) * planeElements;
            // Joins the flags with the choice number, so that 0 means disabled: a stored choice of
            // 2 becomes 3 where the flag is set and 0 where it is not.
            if (choices == 4 && enabledBlock)
                for (std::size_t i = 0; i < planeElements; ++i)
                    work[i] = enabled[i] != 0.0f ? work[i] + 1.0f : 0.0f;
            DataObjects::VectorField& field = buffer->GetVectorField(f, p);
            Private::FillVectorField(field, work.data(), planeElements, format, peakRatio, false);
            // A single choice has no active-choice slot to carry the flags, so they are set on the
            // vectors themselves, after these have been filled.
            if (choices == 1 && enabledBlock)
                for (unsigned y = 0; y < height; ++y)
                    for (unsigned x = 0; x < width; ++x)
                        field.SetEnabled(x, y, enabled[std::size_t(y) * width + x] != 0.0f);
            if (position(IM7::EntryMaskPlaneTable) != 0)
                Private::ReadPlaneMask(*m_source, *m_sections, maskTable(), width, height, depth, p, f,
                                       field.GetMask());
            if (position(IM7::EntryFrameScalarTable) != 0)
                Private::ReadPlaneScalarFields(*m_source, *m_sections, scalarTable(), width, height, depth, frameCount,
                                               p, f, field.GetScalarFields());
        }
    // Attributes first, then the removal of the replacement value from the frames, in the same
    // order as for images with plane tables.
    handOver(*buffer, options);
    for (unsigned f = 0; f < frameCount; ++f)
        buffer->getFrame(f).GetAttributes().remove(Attr::displayReplaceByZero);
    return buffer;
}

// Returns null for an invalid object, for anything but images and for indices out of range. The
// range is that of m_structure, so the rows of an older profile count as frames.
std::unique_ptr<DataObjects::ImageVariant> LoadBufferLibFile::loadPlane(unsigned int frame, unsigned int plane,
                                                                       bool addLoadPlaneAttributes)
{
    if (!isValid() || !m_structure.isImage || frame >= m_structure.frameCount || plane >= m_structure.sizeZ)
        return nullptr;
    // The plane table holds the one stored frame of an older profile, not its rows.
    const bool planeTable = position(IM7::EntryPlaneTable) != 0;
    if (m_structure.readerFlag && !(planeTable && m_legacyProfile)) {
        std::unique_ptr<DataObjects::ImageVariant> image =
            planeTable ? loadPlaneFromFileWithPlaneTables(frame, plane) : loadPlaneFromUncompressedData(frame, plane);
        // Rows of an older profile carry the one stored frame's attributes.
        const unsigned stored = frame < m_attributes.frames.size() ? frame : 0;
        if (stored < m_attributes.frames.size()) {
            image->SetAttributes(m_attributes.frames[stored]);
            image->SetScaleX(m_attributes.scalesX[stored]);
            image->SetScaleY(m_attributes.scalesY[stored]);
            image->SetScaleZ(m_attributes.scalesZ[stored]);
            image->SetScaleI(m_attributes.scalesI[stored]);
        }
        // The value has served its purpose while the plane was read; left in place, it could be
        // applied again later.
        image->GetAttributes().remove(Attr::displayReplaceByZero);
        if (addLoadPlaneAttributes) {
            image->GetAttributes().setTypedValue(Attr::loadPlanePlane, QString::number(plane));
            image->GetAttributes().setTypedValue(Attr::loadPlaneFrame, QString::number(frame));
        }
        return image;
    }
    // The slow way: the complete file is loaded for each plane requested. RGB buffers do not match
    // the cast and give null.
    const std::unique_ptr<DataObjects::Variant> whole = load({});
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(whole.get()))
        return ExtractPlaneFromImageBufferVariant(*images, frame, plane);
    return nullptr;
}

} // namespace SetApi
