/*
 * Loads an IM7 or VC7 file into an I_Buffer. Reader checks the header and its sizes, creates the
 * frames, fills their planes from one block or from a table of plane positions, then adds
 * attributes, masks, scalar components, scales and texts, and at the end converts older attribute
 * forms. Optional sections are found through an offset table in which 0 means absent. Memory for
 * frames, masks and components is charged to a budget that starts from the file's size. The order
 * in Read matters, since later sections use frames, attributes and components made by earlier
 * ones. Header-only calls take the same path, usually with tiny frames.
 */
#include "Stratum/Buffer2File.IM7/BufferIM7Reader.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/Buffer2File.IM7/AttributeText.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Stratum/C_Frame.h"
#include "Stratum/CameraFrameMapping.h"
#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"
#include "Stratum/PlaneMemory.h"
#include "Stratum/ScaleForm.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <tuple>
#include <vector>

namespace BufferApi {

namespace {

using namespace IM7;

// Helper attribute that exists only during a load: set on each new frame to the index its first
// extra component will get, used by SlotPlane and FillVectorSlots, and removed at the end of Read.
const std::string ComponentIndex = "COMPONENT_INDEX";
// Attribute holding the pixel value that stands for "invalid"; ApplyReplaceByZero turns it into a
// mask. It may sit on the buffer, on a frame or on both.
const std::string& ReplaceByZero = Attr::displayReplaceByZero;
const QString Incomplete = QStringLiteral("File corrupt with incomplete data");

// The vector value-initialises its elements, so bytes that a later read leaves alone are 0. A
// failed allocation is turned into the exception type that callers of the reader expect, with a
// message chosen at the call.
std::vector<std::uint8_t> AllocateZeroed(std::uint64_t bytes, const QString& outOfMemory)
{
    try {
        return std::vector<std::uint8_t>(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        RTE_THROW(RTE::Exception, outOfMemory);
    }
}

// The memory a component of the given type takes in the frame, one plane per frame plane.
std::uint64_t ComponentBytes(const I_Frame& frame, E_DataType type)
{
    // The first factor is widened to 64 bits before the multiplication; the further factors go
    // through CheckedProduct because they could exceed even that. A frame of 1000 x 800 x 2 with
    // 4-byte floats gives 6,400,000.
    return CheckedProduct(CheckedProduct(std::uint64_t(frame.GetSizeX()) * frame.GetSizeY(), frame.GetSizeZ()),
                    GetDataTypeSize(type));
}

// The memory copies of these attributes take: each object with its name, and the elements of arrays and volumes.
std::uint64_t AttributeBytes(const AttributeMap& attributes)
{
    // ConvertLegacyProfile charges this sum once for each row it turns into a frame, as each row
    // gets its own copy of the attributes.
    std::uint64_t bytes = 0;
    for (const auto& [name, attribute] : attributes) {
        const I_PlaneBase* plane = nullptr;
        // Other attribute kinds leave plane null and add only the fixed cost and the name. An
        // array of 100 x 1 doubles adds the plane cost and 800 bytes to that.
        if (const auto* array = dynamic_cast<const I_AttributePlane*>(attribute))
            plane = array->GetPlane();
        else if (const auto* volume = dynamic_cast<const I_AttributeVolume*>(attribute))
            plane = volume->GetPlane();
        bytes = CheckedSum(bytes, ObjectCost::Attribute + 2 * name.size());
        if (plane)
            bytes = CheckedSum(bytes, ObjectCost::Plane
                                   + CheckedProduct(std::uint64_t(plane->GetWidth()) * plane->GetHeight(),
                                              GetDataTypeSize(plane->GetDataType())));
    }
    return bytes;
}

using UnfilledBytes = std::unique_ptr<std::uint8_t[]>;

// A block that a read fills completely, so not zero-filled first.
UnfilledBytes AllocateUnfilled(std::uint64_t bytes, const QString& outOfMemory)
{
    // The block stays null in two cases, which end in the same exception: a size that does not fit
    // size_t, which the cast would cut short on a 32-bit platform, and a failed allocation, for
    // which the nothrow form of new returns null. The contents are indeterminate until
    // ReadDataBlock has written them.
    UnfilledBytes block;
    if (bytes <= std::numeric_limits<std::size_t>::max())
        block.reset(new (std::nothrow) std::uint8_t[std::size_t(bytes)]);
    if (!block)
        RTE_THROW(RTE::Exception, outOfMemory);
    return block;
}

std::string ExtraComponentName(int k)
{
    // Gives "#0#" for k = 0 and "#1#" for k = 1. The number keeps the names of one frame distinct,
    // which AppendExtraComponents relies on.
    return "#" + std::to_string(k) + "#";
}

const FormatInfo& RequireFormat(int code)
{
    // An unknown code throws here, before any size is derived from it, so callers need no null
    // check. CheckHeader keeps the address of the result in m_format, so the entry has to outlive
    // the Reader.
    const FormatInfo* format = FindFormat(code);
    if (!format)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read this data format yet."));
    return *format;
}

// Copies count elements of type from source into a plane, converting when the types differ.
void CopyIntoPlane(I_PlaneBase& plane, const std::uint8_t* source, E_DataType type)
{
    const unsigned width = plane.GetWidth();
    const unsigned height = plane.GetHeight();
    // Equal types are copied in one go, which relies on the plane's rows following each other
    // without gaps, as the rows in source do.
    if (plane.GetDataType() == type) {
        std::memcpy(plane.GetData(), source, std::size_t(width) * height * GetDataTypeSize(type));
        return;
    }
    const std::size_t size = GetDataTypeSize(type);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Source is packed row by row: with width 4 and 4-byte elements, x = 1 and y = 2 is at
            // (2 * 4 + 1) * 4 = 36. It is only a byte pointer without a promised alignment, hence
            // the memcpy into a typed variable in each case below.
            const std::uint8_t* at = source + (std::size_t(y) * width + x) * size;
            double value = 0.0;
            switch (type) {
            case DT_DOUBLE: {
                double v;
                std::memcpy(&v, at, sizeof v);
                value = v;
                break;
            }
            case DT_FLOAT: {
                float v;
                std::memcpy(&v, at, sizeof v);
                value = v;
                break;
            }
            case DT_INT32: {
                std::int32_t v;
                std::memcpy(&v, at, sizeof v);
                value = v;
                break;
            }
            default: {
                std::uint16_t v;
                std::memcpy(&v, at, sizeof v);
                value = v;
                break;
            }
            }
            plane.SetValue(x, y, value);
        }
}

// Plane z of the component that a single-block slot of an image format fills: the pixels,
// then the added components, which start at the frame's "COMPONENT_INDEX".
I_PlaneBase* SlotPlane(I_Frame& frame, unsigned slot, unsigned z)
{
    // Slot 0 is the pixel component and slot 1 the first added one. With "COMPONENT_INDEX" at 1,
    // slot 2 gives component 1 + 2 - 1 = 2.
    const int index = slot == 0 ? frame.GetComponentIndex(I_FrameImage::COMPONENT_PIXEL)
                                : GetText(frame, ComponentIndex).toInt() + int(slot) - 1;
    // Callers write through the returned plane without further checks, so a missing component, a
    // missing plane and a plane without data all end in the exception here.
    I_PlaneBase* plane = index < 0 ? nullptr : frame.GetPlane(index, z);
    if (!plane || !plane->GetData())
        RTE_THROW(RTE::Exception, QStringLiteral("Invalid plane address."));
    return plane;
}

// The elements of plane z of a component that this reader made with the element type T.
template <class T>
T* OwnPlane(I_Frame& frame, int component, unsigned z)
{
    // The comparison of data types is what makes the cast below valid: FillVectorSlots copies
    // whole planes of float and sets flags and choices through the typed pointer.
    I_PlaneBase* plane = component < 0 ? nullptr : frame.GetPlane(component, z);
    if (!plane || !plane->GetData() || plane->GetDataType() != GetDataType<T>())
        RTE_THROW(RTE::Exception, QStringLiteral("Invalid plane address."));
    return static_cast<T*>(plane->GetData());
}

// The decimal number at the start of a text, after white space; 0 when there is none.
double LeadingNumber(const QString& text)
{
    // std::from_chars is used because it ignores the locale, so a point is the decimal separator
    // on any system. It accepts neither leading blanks nor a plus sign, so both are skipped first:
    // "  +12.5 us" gives 12.5.
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* const end = begin + bytes.size();
    while (begin != end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    // Parsing stops at the first character that can't belong to the number, so a unit behind it
    // does no harm. A value outside the range of double is reported as an error as well and gives
    // 0.
    if (std::from_chars(begin, end, value, std::chars_format::general).ec != std::errc())
        return 0.0;
    return value;
}

void SetDoubleArray(I_Frame& frame, const std::string& name, const std::vector<double>& values)
{
    // Removing first lets the array replace an attribute of the same name but another type, such
    // as the text form of a time in ConvertFrameTimes. The values form one row; if no array can be
    // made, the attribute stays absent.
    frame.RemoveAttribute(name);
    I_AttributePlane* array = frame.CreateAttributePlane(name, unsigned(values.size()), 1, DT_DOUBLE);
    if (I_PlaneBase* plane = array ? array->GetPlane() : nullptr)
        for (std::size_t i = 0; i < values.size(); ++i)
            plane->SetValue(unsigned(i), 0, values[i]);
}

// State of a single load: made by ReadBufferIM7 for one call of Read. CheckHeader sets the header,
// the offset table, the format and the frame sizes, and the other steps rely on them having passed
// its checks.
class Reader
{
public:
    Reader(I_Buffer& buffer, FILE* file, bool readPlaneData, bool readAttributes, bool convertByteToWord,
           bool setLegacyProfile)
        : m_buffer(buffer)
        , m_source(file)
        , m_readPlaneData(readPlaneData)
        , m_readAttributes(readAttributes)
        , m_convertByteToWord(convertByteToWord)
        , m_setLegacyProfile(setLegacyProfile)
        , m_budget(m_source.Size())
    {
    }

    void Read(IM7HeaderSizes& sizes);

private:
    // False when the file was an older DEZ-family file and has been read whole already.
    bool CheckHeader(IM7HeaderSizes& sizes);
    void ReadFrameSizes();
    void CheckPlausibleSizes();
    // The sizes of frame f: its own from the frame-size table, else the header's.
    FrameSize Extent(unsigned f) const
    {
        // Valid for f below FrameCount(), as the table has one entry per frame.
        if (!m_frameSizes.empty())
            return m_frameSizes[f];
        // The casts to unsigned are meaningful only once CheckHeader has refused sizes of zero or
        // less.
        return {std::uint32_t(m_header.SizeX), std::uint32_t(m_header.SizeY), std::uint32_t(m_header.SizeZ)};
    }
    std::uint64_t StoredPlanes() const
    {
        // Counts with the header's depth, as a single block stores it: 2 frames of depth 3 with
        // one extra component on a one-slot format make 2 * 3 * 2 = 12 planes.
        return CheckedProduct(CheckedProduct(FrameCount(), std::uint64_t(m_header.SizeZ)), Slots());
    }
    // Masks for the given frames, which have none yet: their bytes and objects are spoken for first.
    void SpendMasks(const std::vector<const I_Frame*>& frames);
    std::vector<const I_Frame*> Frames() const;
    void AppendExtraComponents(I_Frame& frame);
    void CreateUnfilledImageFrames();
    void CreateFrames(unsigned sizeX, unsigned sizeY, unsigned sizeZ);
    void ReadSingleBlock();
    void StreamImagePlanes();
    void FillImageSlots(const std::uint8_t* block);
    void FillVectorSlots(const std::uint8_t* block);
    void ReadPlaneTable();
    void ReadMasks();
    // Gives every frame its mask and hands each mask plane to fill(plane bytes, frame, plane index),
    // which sets every byte, or has it set before the planes are looked at.
    template <class Fill>
    void FillMaskPlanes(Fill fill);
    void ApplyReplaceByZero();
    void ReadFrameScalarTable();
    void ReadScalarRecords(bool ownPackType);
    void ReadComponentScales();
    void ReadComponentTexts();
    void ApplyValidComponent();
    void Close();
    void ConvertFrameTimes();
    void ConvertLegacyProfile();

    // The count from the header. ConvertLegacyProfile can change how many frames the buffer holds,
    // so the steps in Close ask the buffer instead.
    unsigned FrameCount() const { return unsigned(m_header.FrameCount); }
    // Uses the header's sizes. Where frames may have sizes of their own, the code takes Extent
    // instead.
    std::uint64_t PlaneElements() const { return std::uint64_t(m_header.SizeX) * std::uint64_t(m_header.SizeY); }
    // The planes that a single block holds for one layer of one frame: first those of the format
    // itself, then one for each extra component.
    unsigned Slots() const { return m_format->planesPerVector + unsigned(m_header.ExtraComponents); }
    // BlockEnd looks at the current position, so call this only when the source stands at the
    // block, after a pack type or name in front of it has been read.
    BlockFraming Framing(BufferPackType_t packType, unsigned width, bool prefix, bool mask = false) const
    {
        return {packType, width, prefix, mask, false, BlockEnd()};
    }
    // A block of image or component elements of elementBytes each at the current position.
    BlockFraming ElementFraming(BufferPackType_t packType, unsigned width, bool prefix, std::size_t elementBytes) const
    {
        // One-byte elements switch on both flags, wider elements neither. As with Framing, the
        // source must already stand at the block.
        return {packType, width, prefix, elementBytes == 1, elementBytes == 1, BlockEnd()};
    }
    // The first known section position after the current one: no block reaches past it.
    std::uint64_t BlockEnd() const
    {
        // upper_bound finds a position strictly greater than the current one, so a section that
        // starts right here is taken as the block itself and not as its end. With sections at 256,
        // 4096 and 9000 and the source at 256, the result is 4096. A result of 0 says that no end
        // is known.
        const auto next = m_sections.upper_bound(m_source.Position());
        return next == m_sections.end() ? 0 : *next;
    }

    // Not owned. Frame f of the file is looked up as frame f of this buffer, so the buffer should
    // come in without frames.
    I_Buffer& m_buffer;
    FileSource m_source;
    bool m_readPlaneData;
    bool m_readAttributes;
    bool m_convertByteToWord;
    bool m_setLegacyProfile;
    IM7Header m_header{};
    // Stays zero when the header has no flag for an offset table, so each test of an entry then
    // says that the section is absent.
    OffsetTable m_table{};
    // Null until CheckHeader has looked up the header's format code; not owned.
    const FormatInfo* m_format = nullptr;
    // Empty when the frames share the header's sizes; the code tells the two cases apart by this.
    std::vector<FrameSize> m_frameSizes;
    // True when the header states a version and the caller didn't ask for the legacy profile. It
    // decides on the version check, on one way out of ConvertLegacyProfile and on the minimal
    // version attribute.
    bool m_versioned = false;
    // Where sections start (offset-table entries, plane positions, the offset table itself).
    std::set<std::uint64_t> m_sections;
    // Has to be declared after m_source: members are initialised in the order of declaration, and
    // the budget starts from the source's size.
    StoredBudget m_budget;
};

// The checks build on each other: the header kind comes before the offset table, the format before
// the sizes, and the sizes before ReadFrameSizes and CheckPlausibleSizes, which treat them as
// positive numbers.
bool Reader::CheckHeader(IM7HeaderSizes& sizes)
{
    if (!ReadHeader(m_source, m_header))
        RTE_THROW(RTE::Exception, QStringLiteral("Invalid header."));
    // An old file renamed to IM7 still opens, always whole, even for the header information.
    if (m_header.HeaderKind >= KindOldFirst && m_header.HeaderKind <= KindOldLast) {
        // The values in sizes are not set on this path, and neither are the format and the offset
        // table, so Read has to stop after it.
        ReadOldBuffer(&m_buffer, m_source.File(), false, m_convertByteToWord);
        return false;
    }
    if (m_header.HeaderKind != KindSingleBlock && m_header.HeaderKind != KindPlaneTable)
        RTE_THROW(RTE::Exception, QStringLiteral("File not of type IM7."));
    if (m_header.Flags & FlagOffsetTablePresent) {
        RTE_VERIFY(ReadOffsetTable(m_source, m_table),
                   QStringLiteral("IM7 seems to contain an offset table but it can't be read."));
        // These positions later limit how far a block may reach. Absent sections are entered as 0
        // and have to go; the file's size is added so that the last section has an end too.
        m_sections.insert(m_table.begin(), m_table.end());
        m_sections.erase(0);
        m_sections.insert(m_source.Size());
    }
    m_versioned = HasVersion(m_header) && !m_setLegacyProfile;
    // The version is checked only when plane data is wanted, so header information can still be
    // read from a file whose version would be refused.
    if (m_versioned && m_readPlaneData)
        CheckReadableVersion(GetVersion(m_header));
    if (m_header.Sparse != 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Sparse buffers retired, please use NoRix 7!"));
    m_format = &RequireFormat(m_header.BufferFormat);
    // Copied out before the test below, so a caller of ReadBufferIM7 has the stated sizes even
    // when that test throws.
    sizes = {m_header.SizeX, m_header.SizeY, m_header.SizeZ, m_header.FrameCount};
    // Negative sizes are as meaningless as zero ones.
    if (m_header.SizeX <= 0 || m_header.SizeY <= 0 || m_header.SizeZ <= 0 || m_header.FrameCount <= 0
        || m_header.ExtraComponents < 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Frame size invalid."));
    if (m_table[EntryFrameSizeTable] != 0)
        ReadFrameSizes();
    CheckPlausibleSizes();
    CheckSectionAfterPlaneData(m_source, m_header, *m_format, m_table);
    return true;
}

// Frames of their own sizes are stored plane by plane, each within the header's sizes; planes
// past a frame's depth have no entry. Masks come with their own plane table then.
void Reader::ReadFrameSizes()
{
    if (m_format->vector)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read vector fields with different frame sizes."));
    // Raw and packed masks are laid out with the header's sizes for each frame, which frames of
    // their own sizes don't follow, so such a combination is refused. A single block has the same
    // layout, hence the need for a plane table.
    if (m_table[EntryPlaneTable] == 0 || m_table[EntryRawMask] != 0 || m_table[EntryPackedMask] != 0)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    // The count is checked against what the file holds before the table is allocated.
    m_frameSizes = ReadFrameSizeTable(m_source, m_table[EntryFrameSizeTable], FrameCount());
    // The upper limits matter for more than memory: position tables keep the header's depth of
    // entries for each frame, so a deeper frame would run into the entries of the next one.
    for (const FrameSize& size : m_frameSizes)
        if (size.x == 0 || size.y == 0 || size.z == 0 || size.x > std::uint32_t(m_header.SizeX)
            || size.y > std::uint32_t(m_header.SizeY) || size.z > std::uint32_t(m_header.SizeZ))
            RTE_THROW(RTE::Exception, QStringLiteral("Frame size invalid."));
}

// The planes of every frame must be stored somewhere in the file; refuse sizes that the file
// cannot hold before any frame is made.
void Reader::CheckPlausibleSizes()
{
    // Two equal frames of 1000 x 1000 x 1 with one slot of 2-byte elements need 4,000,000 bytes.
    // With an expansion of 1 a file of 3,000,000 bytes is refused, with an expansion of 2 it
    // passes.
    std::uint64_t frameElements = 0;
    for (unsigned f = 0; f < FrameCount(); ++f) {
        const FrameSize size = Extent(f);
        frameElements = CheckedSum(frameElements, CheckedProduct(std::uint64_t(size.x) * size.y, size.z));
        // Equal frames: the first stands for all.
        if (m_frameSizes.empty()) {
            frameElements = CheckedProduct(frameElements, FrameCount());
            break;
        }
    }
    const std::uint64_t elements = CheckedProduct(frameElements, Slots());
    const std::uint64_t bytes = CheckedProduct(elements, m_format->elementSize);
    // MaxExpansion is asked only about a pack type that FindPackType knows; an unknown one counts
    // as not expanding at all.
    const std::uint64_t expansion = FindPackType(m_header.PackType) ? MaxExpansion(m_header.PackType) : 1;
    std::uint64_t stored = m_source.Size();
    if (m_table[EntryPlaneTable] != 0) {
        // Every plane has its own position in the table.
        if (CheckedProduct(CheckedProduct(FrameCount(), std::uint64_t(m_header.SizeZ)), sizeof(std::uint64_t)) > stored)
            RTE_THROW(RTE::VerificationFailed, Incomplete);
    } else if (m_header.PackType == 2 || m_header.PackType == 20) {
        // The single block states its packed length: only that much can unpack into planes.
        const std::uint64_t back = m_source.Position();
        // Type 20 has a 64-bit length in front. Type 2 has a 32-bit length, where 0 says that a
        // 64-bit one follows. This is only a look ahead: the source goes back afterwards because
        // ReadSingleBlock reads the block together with its length.
        stored = m_header.PackType == 20 ? m_source.ReadU64() : m_source.ReadU32();
        if (stored == 0 && m_header.PackType == 2)
            stored = m_source.ReadU64();
        m_source.Seek(back);
    }
    // A stated length beyond the end of the file counts only up to the file's size, so a large
    // number in front of the block can't lift the limit.
    if (bytes > CheckedProduct(std::min(stored, m_source.Size()), expansion))
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    // The planes and the frame objects are charged separately, since many tiny frames cost more in
    // objects than in elements. This happens for header-only reads as well.
    m_budget.Spend(bytes, expansion);
    m_budget.SpendObjects(FrameCount(), FrameObjectBytes(*m_format, std::uint64_t(m_header.ExtraComponents),
                                                         std::uint64_t(m_header.SizeZ)));
}

std::vector<const I_Frame*> Reader::Frames() const
{
    std::vector<const I_Frame*> frames;
    for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f)
        frames.push_back(m_buffer.GetFrame(f));
    return frames;
}

void Reader::SpendMasks(const std::vector<const I_Frame*>& frames)
{
    // Masks take one byte per element: a frame of 100 x 50 x 2 adds 10,000 bytes, one component
    // and two planes. A frame that already has a mask keeps it and adds nothing.
    std::uint64_t bytes = 0;
    std::uint64_t objects = 0;
    for (const I_Frame* frame : frames) {
        if (frame->HasMask())
            continue;
        const std::uint64_t depth = frame->GetSizeZ();
        bytes = CheckedSum(bytes, CheckedProduct(std::uint64_t(frame->GetSizeX()) * frame->GetSizeY(), depth));
        objects = CheckedSum(objects, ObjectCost::Component + CheckedProduct(depth, ObjectCost::Plane));
    }
    // Mask blocks have pack types of their own; the largest expansion takes any of them.
    m_budget.Spend(bytes, LargestExpansion);
    // The count is 1 because objects already is the sum over the frames.
    m_budget.SpendObjects(1, objects);
}

// The numbered names cannot clash, so they are appended without a search by name each.
void Reader::AppendExtraComponents(I_Frame& frame)
{
    // AppendComponent belongs to C_Frame, so the interface has to be cast first; a frame that
    // isn't a C_Frame gets no extra components.
    auto* base = dynamic_cast<C_Frame*>(&frame);
    for (int k = 0; k < m_header.ExtraComponents && base; ++k) {
        std::unique_ptr<C_Component> component(CreateComponent(&frame, m_format->dataType, ExtraComponentName(k)));
        // The frame takes the component over. The unique_ptr lets go only after the call has
        // returned, so an exception in between still deletes the component.
        base->AppendComponent(component.get());
        component.release();
    }
}

// Image frames whose pixel planes are allocated but not zero-filled, since the read
// overwrites every element; each plane has a block of its own, which glean hands on.
void Reader::CreateUnfilledImageFrames()
{
    // The lists serve every frame in turn.
    std::vector<Private::PlaneMemory> memory;
    // The raw pointers are what the frame creation takes; memory owns the same blocks until they
    // are released, so an exception while a later plane is allocated frees the earlier ones.
    std::vector<void*> planes;
    for (unsigned f = 0; f < FrameCount(); ++f) {
        const unsigned sizeX = Extent(f).x;
        const unsigned sizeY = Extent(f).y;
        const unsigned sizeZ = Extent(f).z;
        memory.clear();
        planes.clear();
        for (unsigned z = 0; z < sizeZ; ++z) {
            memory.emplace_back(m_format->dataType, sizeX, sizeY);
            planes.push_back(memory.back().Get());
        }
        // The planes take the memory over as they are made.
        for (Private::PlaneMemory& plane : memory)
            plane.Release();
        std::unique_ptr<I_FrameImage> frame(
            CreateImageFrameWithPlaneMemory(m_format->dataType, sizeX, sizeY, planes));
        if (!frame)
            RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
        // Ownership moves to the buffer. The release comes after AddFrame, so that an exception
        // there still deletes the frame.
        m_buffer.AddFrame(frame.get());
        I_FrameImage& added = *frame.release();
        // The number of components before any is appended equals the index of the first extra one:
        // a frame with just the pixel component stores "1". It must therefore be set before
        // AppendExtraComponents runs.
        SetText(added, ComponentIndex, QString::number(added.GetNumberOfComponents()));
        AppendExtraComponents(added);
    }
}

// Serves vector frames of full size, and frames of size 1 x 1 x 1 for both images and vectors when
// no planes are read. Unlike CreateUnfilledImageFrames it leaves the allocation to the buffer.
void Reader::CreateFrames(unsigned sizeX, unsigned sizeY, unsigned sizeZ)
{
    const unsigned grid = unsigned(m_header.VectorGrid);
    for (unsigned f = 0; f < FrameCount(); ++f) {
        I_Frame* frame = nullptr;
        if (!m_format->vector) {
            frame = m_format->dataType == DT_RGB ? m_buffer.CreateRGBFrame(sizeX, sizeY, sizeZ)
                                                 : m_buffer.CreateImageFrame(sizeX, sizeY, sizeZ, m_format->dataType);
        } else {
            I_FrameVector* vector = nullptr;
            if (m_format->vectorComponents == 2)
                vector = m_buffer.CreateVectorFrame2C(sizeX, sizeY, sizeZ, m_format->choices, DT_FLOAT, grid, grid, grid);
            else
                vector = m_buffer.CreateVectorFrame3C(sizeX, sizeY, sizeZ, m_format->choices, DT_FLOAT, grid, grid, grid);
            if (vector) {
                // Added before "COMPONENT_INDEX" is stored below, so that the extra components are
                // counted from behind it.
                if (m_format->peakRatio)
                    vector->AddComponent("TS:Peak ratio", DT_FLOAT);
                // Without this flag the grid of the header holds in all three directions, as
                // passed at creation.
                if (m_header.Flags & FlagVectorGridYZ) {
                    vector->SetGridY(unsigned(m_header.VectorGridY));
                    vector->SetGridZ(unsigned(m_header.VectorGridZ));
                }
            }
            frame = vector;
        }
        if (!frame)
            RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
        // As in CreateUnfilledImageFrames, the index has to be stored before the extra components
        // are appended.
        SetText(*frame, ComponentIndex, QString::number(frame->GetNumberOfComponents()));
        AppendExtraComponents(*frame);
    }
}

void Reader::ReadSingleBlock()
{
    // The steps are nested so that each product is checked before it enters the next one. 2 frames
    // of 100 x 50 x 1 with one slot of 2-byte elements give 20,000 bytes.
    const std::uint64_t bytes =
        CheckedProduct(CheckedProduct(CheckedProduct(CheckedProduct(PlaneElements(), m_header.SizeZ), Slots()),
                                      FrameCount()),
                       m_format->elementSize);
    if (bytes == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read buffer with empty size."));
    // Built while the source stands at the start of the block, since the limit of the block is
    // taken from the current position. The block carries its length in front, unlike those of the
    // plane table.
    const BlockFraming framing =
        ElementFraming(m_header.PackType, unsigned(m_header.SizeX), true, m_format->elementSize);
    if (!m_format->vector) {
        // Uncompressed images are stored plane after plane: read them straight into the planes,
        // as a block of a single plane is unpacked.
        if (m_header.PackType == 0) {
            // The whole length is required up front, so a file that is cut short is refused before
            // a plane is written.
            m_source.RequireRemaining(bytes, 1);
            StreamImagePlanes();
            return;
        }
        // One stored plane means that the block and the plane have the same layout, so no block in
        // between is needed.
        if (StoredPlanes() == 1) {
            ReadDataBlock(m_source, framing, SlotPlane(*m_buffer.GetFrame(0), 0, 0)->GetData(), std::size_t(bytes));
            return;
        }
    }
    // Tested before the block is allocated, because it takes memory on top of the planes. With
    // 1000 bytes left and an expansion of 4, up to 1000 * 4 + 16 = 4016 bytes are accepted.
    if (bytes > m_source.Remaining() * MaxExpansion(m_header.PackType) + 16)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    UnfilledBytes block = AllocateUnfilled(bytes, QStringLiteral("Out of memory when reading the packed data."));
    ReadDataBlock(m_source, framing, block.get(), std::size_t(bytes));
    if (m_format->vector)
        FillVectorSlots(block.get());
    else
        FillImageSlots(block.get());
}

void Reader::StreamImagePlanes()
{
    // The pieces are collected in the order of the file: frame, then slot, then layer. With 2
    // slots and depth 3, piece 7 is frame 1, slot 0, layer 1, as 1 * 6 + 0 * 3 + 1 = 7.
    // FillImageSlots has to keep the same order.
    const std::size_t planeBytes = std::size_t(PlaneElements() * m_format->elementSize);
    std::vector<FileSource::Piece> planes;
    planes.reserve(StoredPlanes());
    for (unsigned f = 0; f < FrameCount(); ++f)
        for (unsigned slot = 0; slot < Slots(); ++slot)
            for (unsigned z = 0; z < unsigned(m_header.SizeZ); ++z)
                planes.push_back({SlotPlane(*m_buffer.GetFrame(f), slot, z)->GetData(), planeBytes});
    m_source.ReadPieces(planes);
}

void Reader::FillImageSlots(const std::uint8_t* block)
{
    // Walks the unpacked block in the order of StreamImagePlanes. The pointer moves on in the
    // innermost loop, so it advances by exactly one plane per layer.
    const std::size_t planeBytes = std::size_t(PlaneElements() * m_format->elementSize);
    const std::uint8_t* at = block;
    for (unsigned f = 0; f < FrameCount(); ++f)
        for (unsigned slot = 0; slot < Slots(); ++slot)
            for (unsigned z = 0; z < unsigned(m_header.SizeZ); ++z, at += planeBytes)
                std::memcpy(SlotPlane(*m_buffer.GetFrame(f), slot, z)->GetData(), at, planeBytes);
}

// The slots of a vector frame go to its float planes whole; the enabled flags and active
// choices follow from the slots element by element, into the planes' memory.
void Reader::FillVectorSlots(const std::uint8_t* block)
{
    // Relies on the components that CreateFrames made: each is looked up by name, and OwnPlane
    // refuses one whose element type differs from what is written here.
    const unsigned sizeZ = unsigned(m_header.SizeZ);
    const unsigned n = m_format->vectorComponents;
    const unsigned choices = m_format->choices;
    const std::size_t planeElements = std::size_t(PlaneElements());
    const std::size_t planeBytes = planeElements * sizeof(float);
    // Planes lie by frame, then slot, then layer. With 3 slots and depth 2, frame 1, slot 2, layer
    // 1 is plane (1 * 3 + 2) * 2 + 1 = 11.
    auto slotPlane = [&](unsigned f, unsigned slot, unsigned z) {
        return block + ((std::size_t(f) * Slots() + slot) * sizeZ + z) * planeBytes;
    };
    // Reads one float by memcpy, since the block is held as bytes.
    auto at = [](const std::uint8_t* plane, std::size_t i) {
        float v;
        std::memcpy(&v, plane + i * sizeof v, sizeof v);
        return v;
    };
    static const std::string* const names[3] = {&I_FrameVector::COMPONENT_U, &I_FrameVector::COMPONENT_V,
                                                 &I_FrameVector::COMPONENT_W};
    for (unsigned f = 0; f < FrameCount(); ++f) {
        I_Frame& frame = *m_buffer.GetFrame(f);
        const int enabled = frame.GetComponentIndex(I_FrameVector::COMPONENT_ENABLED);
        const int active = frame.GetComponentIndex(I_FrameVector::COMPONENT_ACTIVE_CHOICE);
        const int peak = m_format->peakRatio ? frame.GetComponentIndex("TS:Peak ratio") : -1;
        // Extra component k of this frame is component firstExtra + k, as AppendExtraComponents
        // added them in order.
        const int firstExtra = GetText(frame, ComponentIndex).toInt();
        for (unsigned z = 0; z < sizeZ; ++z) {
            for (unsigned c = 0; c < choices; ++c) {
                // With four choices slot 0 holds the number of the chosen vector, so the
                // components start at slot 1: for two components, choice 1 has its first in slot 1
                // + 1 * 2 = 3 and its second in slot 4. Otherwise there is no such slot and the
                // components start at 0.
                const unsigned first = choices == 4 ? 1 + c * n : 0;
                for (unsigned k = 0; k < n; ++k)
                    std::memcpy(OwnPlane<float>(frame, frame.GetComponentIndex(*names[k] + std::to_string(c)), z),
                                slotPlane(f, first + k, z), planeBytes);
            }
            std::uint8_t* on = OwnPlane<std::uint8_t>(frame, enabled, z);
            if (choices == 4) {
                int* choice = OwnPlane<int>(frame, active, z);
                const std::uint8_t* chosen = slotPlane(f, 0, z);
                for (std::size_t i = 0; i < planeElements; ++i) {
                    // Stored choices count from 1 and those in the frame from 0: 3.0 gives an
                    // enabled vector with active choice 2, and 0.0 gives a disabled vector with
                    // choice 0.
                    const float value = at(chosen, i);
                    // NaN counts as "no choice"; huge values are clamped to an unused choice number.
                    on[i] = value >= 0.5f ? 1 : 0;
                    choice[i] = value >= 0.5f ? int(std::floor(std::min<double>(value, 1e6))) - 1 : 0;
                }
            } else {
                // With a single choice no slot says whether a vector is there, so
                // EnabledByComponents decides from the components. A missing third component takes
                // part as 0.
                const std::uint8_t* u = slotPlane(f, 0, z);
                const std::uint8_t* v = slotPlane(f, 1, z);
                const std::uint8_t* w = n == 3 ? slotPlane(f, 2, z) : nullptr;
                // When the file brings a validity component, all vectors start enabled here, even
                // those whose components are zero; ApplyValidComponent sets the final flags once
                // that component has been read.
                const bool valid = m_header.IsValidComponent != 0;
                for (std::size_t i = 0; i < planeElements; ++i)
                    on[i] = valid || EnabledByComponents(at(u, i), at(v, i), w ? at(w, i) : 0.0f) ? 1 : 0;
            }
            // The peak ratio is the last of the format's own slots, directly before the extra
            // components.
            if (peak >= 0)
                std::memcpy(OwnPlane<float>(frame, peak, z), slotPlane(f, m_format->planesPerVector - 1, z),
                            planeBytes);
            for (int k = 0; k < m_header.ExtraComponents; ++k)
                std::memcpy(OwnPlane<float>(frame, firstExtra + k, z),
                            slotPlane(f, m_format->planesPerVector + unsigned(k), z), planeBytes);
        }
    }
}

void Reader::ReadPlaneTable()
{
    const unsigned sizeZ = unsigned(m_header.SizeZ);
    // The list of stored components is taken from frame 0 and fixes the number of entries per
    // layer for the whole table: 2 frames of depth 3 with 4 components make 24 entries. Images
    // have one entry per layer.
    const std::uint64_t perEntry = m_format->vector ? StoredPlaneComponents(*m_buffer.GetFrame(0)).size() : 1;
    const std::vector<std::uint64_t> positions = ReadPositionTable(
        m_source, m_table[EntryPlaneTable], CheckedProduct(CheckedProduct(FrameCount(), sizeZ), perEntry));
    // Each plane position becomes a limit, so that the block of one plane can't reach into the
    // next stored plane. This must come before the first block is read.
    m_sections.insert(positions.begin(), positions.end());
    const unsigned width = unsigned(m_header.SizeX);
    for (unsigned f = 0; f < FrameCount(); ++f) {
        I_Frame* frame = m_buffer.GetFrame(f);
        const std::vector<int> stored = m_format->vector ? StoredPlaneComponents(*frame) : std::vector<int>{};
        const FrameSize extent = Extent(f);
        // Runs to the frame's own depth, while the index into the table steps by the header's
        // depth: a frame with 2 layers in a file of depth 5 uses the first 2 of its 5 entries.
        for (unsigned z = 0; z < extent.z; ++z) {
            if (!m_format->vector) {
                // Position 0 is the header: a plane the frame has must be stored after it.
                const std::uint64_t position = positions[PlaneTableIndex(f, z, 0, sizeZ, 1)];
                if (position == 0)
                    RTE_THROW(RTE::VerificationFailed, Incomplete);
                m_source.Seek(position);
                I_PlaneBase* plane = SlotPlane(*frame, 0, z);
                ReadDataBlock(m_source, ElementFraming(m_header.PackType, extent.x, false, m_format->elementSize),
                              plane->GetData(),
                              std::size_t(std::uint64_t(extent.x) * extent.y * m_format->elementSize));
                continue;
            }
            // The second condition keeps the index within the entries that were read, should a
            // later frame list more components than frame 0.
            for (std::size_t k = 0; k < stored.size() && k < perEntry; ++k) {
                m_source.Seek(positions[PlaneTableIndex(f, z, k, sizeZ, perEntry)]);
                ComponentPlaneHead head;
                m_source.Read(&head, sizeof head);
                // The name may fill its field without a closing zero, so its length is limited to
                // the field. The component is then found by this name and not by its place in the
                // table.
                const std::string name(head.Name, ::strnlen(head.Name, sizeof head.Name));
                const int index = frame->GetComponentIndex(name);
                if (index < 0)
                    RTE_THROW(RTE::Exception, QStringLiteral("Invalid plane wise vector component name"));
                // Must come before the read: the element size below comes from the type in the
                // file, and only a matching component has a plane of that many bytes.
                RTE_VERIFY(frame->GetComponentDataType(index) == E_DataType(head.DataType),
                           QStringLiteral("Invalid plane wise vector component data type"));
                I_PlaneBase* plane = frame->GetPlane(index, z);
                if (!plane || !plane->GetData())
                    RTE_THROW(RTE::Exception, QStringLiteral("Invalid plane address."));
                const std::size_t elementSize = GetDataTypeSize(E_DataType(head.DataType));
                ReadDataBlock(m_source, ElementFraming(m_header.PackType, width, false, elementSize), plane->GetData(),
                              std::size_t(PlaneElements() * elementSize));
            }
        }
    }
}

// The mask planes are allocated but not filled: every reader of a mask section fills them whole.
template <class Fill>
void Reader::FillMaskPlanes(Fill fill)
{
    // Charged before the first plane is allocated, for all frames together.
    SpendMasks(Frames());
    std::vector<Private::PlaneMemory> memory;
    std::vector<void*> planes;
    for (unsigned f = 0; f < FrameCount(); ++f) {
        const unsigned sizeX = Extent(f).x;
        const unsigned sizeY = Extent(f).y;
        const unsigned sizeZ = Extent(f).z;
        I_Frame* frame = m_buffer.GetFrame(f);
        // A mask that is already there is kept and written over, so fill is called for such a
        // frame as well.
        if (!frame->HasMask()) {
            memory.clear();
            planes.clear();
            for (unsigned z = 0; z < sizeZ; ++z) {
                memory.emplace_back(DT_BYTE, sizeX, sizeY);
                planes.push_back(memory.back().Get());
            }
            // From here on the frame is responsible for the blocks; memory must not free them when
            // it is cleared for the next frame.
            for (Private::PlaneMemory& plane : memory)
                plane.Release();
            if (!frame->AddMaskComponent(planes))
                RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
        }
        const int mask = frame->GetComponentIndex(I_Frame::COMPONENT_MASK);
        for (unsigned z = 0; z < sizeZ; ++z) {
            I_PlaneBase* plane = frame->GetPlane(mask, z);
            // As a mask made by CreateMask: what a plane grows by is valid.
            plane->SetFillValue(1.0);
            // Called frame by frame and layer by layer. The branch for a raw mask in ReadMasks
            // collects the planes through these calls and relies on this being the order in the
            // file.
            fill(static_cast<std::uint8_t*>(plane->GetData()), f, z);
        }
    }
}

void Reader::ReadMasks()
{
    // Four sources are tried in turn: a table with a position for each mask plane, no mask section
    // at all, a raw mask alone, and a packed mask with or without a raw one. All of them end with
    // mask planes of 0 and 1.
    const unsigned sizeZ = unsigned(m_header.SizeZ);
    const std::size_t planeBytes = std::size_t(PlaneElements());
    if (m_table[EntryMaskPlaneTable] != 0) {
        const std::vector<std::uint64_t> positions =
            ReadPositionTable(m_source, m_table[EntryMaskPlaneTable], CheckedProduct(FrameCount(), sizeZ));
        // Entered before the first read, so that each mask block ends at the latest where the next
        // one starts.
        m_sections.insert(positions.begin(), positions.end());
        FillMaskPlanes([&](std::uint8_t* out, unsigned f, unsigned z) {
            const FrameSize extent = Extent(f);
            const std::size_t bytes = std::size_t(extent.x) * extent.y;
            const std::uint64_t position = positions[std::size_t(f) * sizeZ + z];
            // A plane stored without a mask is valid throughout.
            if (position == 0) {
                std::memset(out, 1, bytes);
                return;
            }
            m_source.Seek(position);
            // Each mask plane has its own pack type in front of its block. It is read before
            // Framing is called, so that the limit is worked out from the start of the block.
            const std::int32_t packType = m_source.ReadI32();
            ReadDataBlock(m_source, Framing(packType, extent.x, false, true), out, bytes);
            ToMaskValues(out, out, bytes);
        });
        return;
    }
    // Without a stored mask the invalid pixels can only come from the replace-by-zero attribute.
    // It is read with the extended header, which is why Read handles attributes before masks.
    if (m_table[EntryRawMask] == 0 && m_table[EntryPackedMask] == 0) {
        ApplyReplaceByZero();
        return;
    }
    const std::uint64_t total = CheckedProduct(CheckedProduct(planeBytes, sizeZ), FrameCount());
    if (m_table[EntryPackedMask] == 0) {
        // A raw mask alone is read straight into the mask planes, all in one read; stored
        // masks hold 0 and 1 already, so a plane is only converted when it holds others.
        m_source.Seek(m_table[EntryRawMask]);
        m_source.RequireRemaining(total, 1);
        std::vector<FileSource::Piece> planes;
        // This fill only notes where the planes are. The bytes arrive with ReadPieces below, so
        // nothing may look at the planes before that.
        FillMaskPlanes([&](std::uint8_t* out, unsigned, unsigned) { planes.push_back({out, planeBytes}); });
        m_source.ReadPieces(planes);
        for (const FileSource::Piece& plane : planes) {
            auto* bytes = static_cast<std::uint8_t*>(plane.destination);
            if (!AreMaskValues(bytes, plane.count))
                ToMaskValues(bytes, bytes, plane.count);
        }
    } else if (m_table[EntryRawMask] == 0 && total == planeBytes) {
        // The packed mask of a single plane unpacks straight into it.
        FillMaskPlanes([&](std::uint8_t* out, unsigned, unsigned) {
            m_source.Seek(m_table[EntryPackedMask]);
            // When there is nothing to unpack, the plane is still unfilled memory and must be set;
            // 0 marks all its elements as invalid.
            if (!ReadPackedMaskBlock(m_source, out, planeBytes))
                std::memset(out, 0, planeBytes);
            ToMaskValues(out, out, planeBytes);
        });
    } else {
        // For several planes, or for a raw and a packed mask together. The raw bytes go in first
        // and the packed block is applied to the same bytes after them, so the order must stay.
        std::vector<std::uint8_t> bytes = AllocateZeroed(total, QStringLiteral("Out of memory."));
        if (m_table[EntryRawMask] != 0) {
            m_source.Seek(m_table[EntryRawMask]);
            m_source.Read(bytes.data(), bytes.size());
        }
        m_source.Seek(m_table[EntryPackedMask]);
        ReadPackedMaskBlock(m_source, bytes.data(), bytes.size());
        FillMaskPlanes([&](std::uint8_t* out, unsigned f, unsigned z) {
            ToMaskValues(bytes.data() + (std::size_t(f) * sizeZ + z) * planeBytes, out, planeBytes);
        });
    }
    // The mask stored in the file takes the place of the replace-by-zero value, which is therefore
    // dropped without being applied.
    m_buffer.RemoveAttribute(ReplaceByZero);
    for (unsigned f = 0; f < FrameCount(); ++f)
        m_buffer.GetFrame(f)->RemoveAttribute(ReplaceByZero);
}

void Reader::ApplyReplaceByZero()
{
    const QString global = GetText(m_buffer, ReplaceByZero);
    const double globalValue = global.toDouble();
    // The frames that will get a mask are gathered first, so that their masks can be charged in
    // one go before the first is created. The condition has to match the one in the loop below.
    std::vector<const I_Frame*> masked;
    for (const I_Frame* frame : Frames())
        if (dynamic_cast<const I_FrameImage*>(frame)
            && (!global.isEmpty() || !GetText(*frame, ReplaceByZero).isEmpty()))
            masked.push_back(frame);
    SpendMasks(masked);
    for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
        I_Frame* frame = m_buffer.GetFrame(f);
        auto* image = dynamic_cast<I_FrameImage*>(frame);
        const QString own = GetText(*frame, ReplaceByZero);
        if (image && (!own.isEmpty() || !global.isEmpty())) {
            // A frame's own value goes before that of the buffer: with "0" on the buffer and "5"
            // on the frame, the pixels equal to 5 become invalid in that frame and its zeros stay
            // valid.
            const double zero = frame->GetAttribute(ReplaceByZero) ? own.toDouble() : globalValue;
            frame->CreateMask();
            for (unsigned z = 0; z < frame->GetSizeZ(); ++z)
                for (unsigned y = 0; y < frame->GetSizeY(); ++y)
                    for (unsigned x = 0; x < frame->GetSizeX(); ++x)
                        frame->SetValid(x, y, z, image->GetPixel(x, y, z) != zero);
        }
        // Removed from frames without a mask as well, so that the attribute doesn't stay behind
        // where it had no effect.
        frame->RemoveAttribute(ReplaceByZero);
    }
    m_buffer.RemoveAttribute(ReplaceByZero);
}

void Reader::ReadFrameScalarTable()
{
    // Each entry of the table leads to a name, a scale, a format code, a pack type and the block,
    // in this order. The entries for the layers of one component share the name, by which they are
    // brought together.
    m_source.Seek(m_table[EntryFrameScalarTable]);
    const std::int32_t count = m_source.ReadI32();
    if (count <= 0)
        return;
    // Frames of their own sizes have the header's depth of entries each, zero past their own.
    const unsigned depth = m_frameSizes.empty() ? m_buffer.GetFrame(0)->GetSizeZ() : unsigned(m_header.SizeZ);
    // The positions follow directly behind the count, hence the table starts at the current
    // position. 2 components in 3 frames of depth 4 make 24 entries.
    const std::vector<std::uint64_t> positions = ReadPositionTable(
        m_source, m_source.Position(), CheckedProduct(CheckedProduct(std::uint64_t(count), FrameCount()), depth));
    // Planes already filled: an entry that fills one again (names or positions repeated) reads
    // its block again, which the file must carry as if it were another block.
    std::set<std::tuple<unsigned, int, unsigned>> filled;
    for (std::uint64_t k = 0; k < std::uint64_t(count); ++k)
        for (unsigned f = 0; f < FrameCount(); ++f) {
            I_Frame* frame = m_buffer.GetFrame(f);
            for (unsigned z = 0; z < depth && z < frame->GetSizeZ(); ++z) {
                // Entries are ordered by component, frame and layer: with 2 frames and depth 3, k
                // = 1, f = 1, z = 2 is entry (1 * 2 + 1) * 3 + 2 = 11.
                m_source.Seek(positions[std::size_t((k * FrameCount() + f) * depth + z)]);
                const std::string name = "TS:" + ReadSectionName(m_source);
                const Mv::LinearScale scale = ReadSectionScale(m_source);
                const FormatInfo& format = RequireFormat(m_source.ReadI32());
                const std::int32_t packType = m_source.ReadI32();
                int index = frame->GetComponentIndex(name);
                // The component is made with its first layer, which also sets the scale; later
                // layers find it by name. Its memory for all layers is charged at that moment,
                // before it is added.
                if (index < 0) {
                    m_budget.Spend(ComponentBytes(*frame, format.dataType), MaxExpansion(packType));
                    m_budget.SpendObjects(1, ObjectCost::Component + CheckedProduct(depth, ObjectCost::Plane));
                    index = int(frame->AddComponent(name, format.dataType));
                    frame->SetComponentScale(index, scale);
                }
                I_PlaneBase* plane = frame->GetPlane(index, z);
                if (!plane)
                    continue;
                const std::uint64_t bytes = CheckedProduct(std::uint64_t(frame->GetSizeX()) * frame->GetSizeY(),
                                                     format.elementSize);
                if (!filled.emplace(f, index, z).second)
                    m_budget.Spend(bytes, MaxExpansion(packType));
                // Compared with what is left in the file before the temporary block is allocated.
                // The stored block has no length in front, so its size follows from the frame.
                if (bytes > m_source.Remaining() * MaxExpansion(packType) + 16)
                    RTE_THROW(RTE::VerificationFailed, Incomplete);
                std::vector<std::uint8_t> data = AllocateZeroed(bytes, QStringLiteral("Out of memory."));
                ReadDataBlock(m_source, Framing(packType, frame->GetSizeX(), false), data.data(), data.size());
                CopyIntoPlane(*plane, data.data(), format.dataType);
            }
        }
}

// Starts at the current position, so the caller has to seek to the section first. With ownPackType
// each record names its pack type; without it the data counts as pack type 0.
void Reader::ReadScalarRecords(bool ownPackType)
{
    const std::int32_t count = m_source.ReadI32();
    for (std::int32_t r = 0; r < count; ++r) {
        // In order: three sizes, the number of volumes, whether the record belongs to the frames,
        // and the format code.
        std::int32_t head[6];
        m_source.Read(head, sizeof head);
        const std::int32_t sizeX = head[0], sizeY = head[1], sizeZ = head[2], volumes = head[3];
        const bool frameBound = head[4] != 0;
        const FormatInfo& format = RequireFormat(head[5]);
        if (sizeX < 0 || sizeY < 0 || sizeZ < 0 || volumes < 0)
            RTE_THROW(RTE::VerificationFailed, Incomplete);
        const std::string name = ReadSectionName(m_source);
        // The first three belong to the axes and the last to the values. The fourth is read as
        // well, though not applied, because the source has to move past it.
        Mv::LinearScale scales[5];
        for (Mv::LinearScale& scale : scales)
            scale = ReadSectionScale(m_source);
        const BufferPackType_t packType = ownPackType ? m_source.ReadI32() : 0;
        const std::uint64_t elements = CheckedProduct(
            CheckedProduct(CheckedProduct(CheckedProduct(std::uint64_t(sizeX), std::uint64_t(sizeY)), std::uint64_t(sizeZ)),
                     std::uint64_t(volumes)),
            format.planesPerVector);
        const std::uint64_t bytes = CheckedProduct(elements, format.elementSize);
        // Data for frames goes through CopyIntoPlane, whose conversion handles just these four
        // types. A record for the buffer is copied as it is and may have others.
        if (frameBound && format.dataType != DT_DOUBLE && format.dataType != DT_FLOAT
            && format.dataType != DT_INT32 && format.dataType != DT_WORD)
            RTE_THROW(RTE::Exception,
                      QStringLiteral("TypedScalar_ReadSingle: Can't read data type %1").arg(int(format.dataType)));
        if (bytes > m_source.Remaining() * MaxExpansion(packType) + 16)
            RTE_THROW(RTE::VerificationFailed, Incomplete);
        std::vector<std::uint8_t> data = AllocateZeroed(
            bytes, QStringLiteral("TypedScalar_ReadSingle: Out of memory when reading typed scalar data."));
        // An empty record has no block behind its head, so nothing may be read for it.
        if (bytes > 0)
            ReadDataBlock(m_source, Framing(packType, unsigned(std::max(sizeX, 1)), true), data.data(), data.size());
        const std::string fullName = "TS:" + name;
        // A record that isn't bound to frames becomes a single attribute volume of the buffer and
        // is charged as such.
        if (!frameBound) {
            m_budget.Spend(bytes, MaxExpansion(packType));
            m_budget.SpendObjects(1, ObjectCost::Attribute + ObjectCost::Plane);
            I_AttributeVolume* volume = m_buffer.CreateAttributeVolume(
                fullName, unsigned(sizeX), unsigned(sizeY), unsigned(sizeZ), unsigned(volumes), format.dataType);
            if (!volume)
                continue;
            // The bytes are copied only when the volume's plane has exactly the size of the
            // record; otherwise the volume keeps the contents it was made with.
            if (I_PlaneBase* plane = volume->GetPlane(); bytes > 0 && plane && plane->GetData()
                && std::uint64_t(plane->GetWidth()) * plane->GetHeight() * format.elementSize == bytes)
                std::memcpy(plane->GetData(), data.data(), data.size());
            volume->SetScaleX(scales[0]);
            volume->SetScaleY(scales[1]);
            volume->SetScaleZ(scales[2]);
            volume->SetScaleI(scales[4]);
            continue;
        }
        // The components every frame gets are spoken for before the first is made.
        std::uint64_t made = 0;
        std::uint64_t objects = 0;
        // Frames that already have a component of this name need no new memory and are left out of
        // the sum.
        for (unsigned f = 0; f < FrameCount(); ++f)
            if (const I_Frame* frame = m_buffer.GetFrame(f); frame->GetComponentIndex(fullName) < 0) {
                made = CheckedSum(made, ComponentBytes(*frame, format.dataType));
                objects = CheckedSum(objects, ObjectCost::Component + CheckedProduct(frame->GetSizeZ(), ObjectCost::Plane));
            }
        m_budget.Spend(made, MaxExpansion(packType));
        m_budget.SpendObjects(1, objects);
        for (unsigned f = 0; f < FrameCount(); ++f) {
            I_Frame* frame = m_buffer.GetFrame(f);
            int index = frame->GetComponentIndex(fullName);
            if (index < 0)
                index = int(frame->AddComponent(fullName, format.dataType));
            // Set for a component that was already there too, so the record's scale replaces the
            // earlier one.
            frame->SetComponentScale(index, scales[4]);
            const std::uint64_t planeElements = std::uint64_t(frame->GetSizeX()) * frame->GetSizeY();
            for (unsigned z = 0; z < frame->GetSizeZ(); ++z) {
                // The record holds the layers of frame 0, then those of frame 1 and so on. With
                // depth 2 and 100 elements per plane, frame 1, layer 1 starts at (1 * 2 + 1) * 100
                // = 300 and needs a record of at least 400 elements.
                const std::uint64_t first = (std::uint64_t(f) * frame->GetSizeZ() + z) * planeElements;
                I_PlaneBase* plane = frame->GetPlane(index, z);
                // A record smaller than the frames leaves the planes beyond its data as they are.
                if (!plane || first + planeElements > elements)
                    continue;
                CopyIntoPlane(*plane, data.data() + first * format.elementSize, format.dataType);
            }
        }
    }
}

// Components are addressed by their index, so Read calls this after the scalar sections have added
// theirs.
void Reader::ReadComponentScales()
{
    m_source.Seek(m_table[EntryComponentScales]);
    const std::int32_t count = m_source.ReadI32();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t component = m_source.ReadI32();
        for (unsigned f = 0; f < FrameCount(); ++f) {
            // Read before the index is tested, because the file has a scale here for each frame
            // even if the frame lacks the component; skipping the read would shift all that
            // follows.
            const Mv::LinearScale scale = ReadSectionScale(m_source);
            I_Frame* frame = m_buffer.GetFrame(f);
            if (component >= 0 && unsigned(component) < frame->GetNumberOfComponents())
                frame->SetComponentScale(component, scale);
        }
    }
}

void Reader::ReadComponentTexts()
{
    m_source.Seek(m_table[EntryComponentTexts]);
    // A text is a length followed by that many bytes of UTF-8. A length of zero or less is an
    // empty text without bytes.
    auto readText = [&] {
        const std::int32_t length = m_source.ReadI32();
        if (length <= 0)
            return QString();
        // Keeps a length that the file can't hold from leading to an allocation of that size.
        m_source.RequireRemaining(std::uint64_t(length), 1);
        std::string bytes(std::size_t(length), '\0');
        m_source.Read(bytes.data(), bytes.size());
        return QString::fromUtf8(bytes);
    };
    const std::int32_t count = m_source.ReadI32();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t component = m_source.ReadI32();
        for (unsigned f = 0; f < FrameCount(); ++f) {
            // Both texts are read before the component is looked up, so that the source moves on
            // even when the texts can't be used.
            const QString unit = readText();
            const QString description = readText();
            I_Frame* frame = m_buffer.GetFrame(f);
            if (component < 0 || unsigned(component) >= frame->GetNumberOfComponents())
                continue;
            // The present scale is fetched and only its two texts are changed, so what
            // ReadComponentScales has set before stays in force. The other order would let the
            // scales overwrite these texts.
            Mv::LinearScale scale = frame->GetComponentScale(component);
            scale.setUnit(unit);
            scale.setDescription(description);
            frame->SetComponentScale(component, scale);
        }
    }
}

void Reader::ApplyValidComponent()
{
    // Counterpart to the enabled flags in FillVectorSlots: only vector frames with a single
    // choice, whose header announces the component, are handled.
    if (m_header.IsValidComponent == 0 || !m_format->vector || m_format->choices != 1)
        return;
    for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
        I_Frame* frame = m_buffer.GetFrame(f);
        auto* vector = dynamic_cast<I_FrameVector*>(frame);
        // The component comes from one of the scalar sections, so this has to run after them. A
        // header-only read doesn't load these, finds no component and changes nothing.
        const int index = frame->GetComponentIndex("TS:isValid");
        if (!vector || index < 0)
            continue;
        for (unsigned z = 0; z < frame->GetSizeZ(); ++z) {
            const I_PlaneBase* plane = frame->GetPlane(index, z);
            if (!plane)
                continue;
            // The component's plane may differ in size from the frame; only the part that both
            // have is applied.
            for (unsigned y = 0; y < std::min(plane->GetHeight(), frame->GetSizeY()); ++y)
                for (unsigned x = 0; x < std::min(plane->GetWidth(), frame->GetSizeX()); ++x)
                    vector->SetEnabled(int(x), int(y), int(z), plane->GetValueAsInt(x, y) != 0);
        }
        // The information is now in the enabled flags, so the component is dropped. This may shift
        // the index of components behind it, so nothing that addresses them by index may follow.
        frame->RemoveComponentByName("TS:isValid");
    }
}

void Reader::ConvertLegacyProfile()
{
    // A file with a version is left alone unless it has a plot mode. m_versioned is false when the
    // caller asked for the legacy profile, so that request gets past this test.
    if (m_versioned && GetText(m_buffer, Attr::viewPlotMode).isEmpty())
        return;
    if (m_buffer.GetNumberOfFrames() != 1)
        return;
    auto* image = dynamic_cast<I_FrameImage*>(m_buffer.GetFrame(0));
    // An image of one row is already in the form that this conversion produces.
    if (!image || image->GetSizeY() <= 1)
        return;
    // A window type from the file is kept; only a missing one is filled in, and only on request.
    if (GetText(m_buffer, Attr::viewWinType).isEmpty() && m_setLegacyProfile)
        SetText(m_buffer, Attr::viewWinType, QStringLiteral("2"));
    const QString plotMode = GetText(m_buffer, Attr::viewPlotMode);
    // Only window type "2" is split into rows. An image of exactly two rows with plot mode "1" or
    // "2" stays whole.
    if (GetText(m_buffer, Attr::viewWinType) != QLatin1String("2")
        || (image->GetSizeY() == 2 && (plotMode == QLatin1String("1") || plotMode == QLatin1String("2"))))
        return;
    const unsigned width = image->GetSizeX();
    const unsigned height = image->GetSizeY();
    const E_DataType type = image->GetDataType();
    const std::size_t rowBytes = std::size_t(width) * GetDataTypeSize(type);
    const int sourceMask = image->GetComponentIndex(I_Frame::COMPONENT_MASK);
    const bool masked = sourceMask >= 0 && image->HasMask();
    // Every row becomes a frame of its own with a copy of the frame's attributes.
    m_budget.SpendObjects(height,
                          CheckedSum(CheckedSum(ObjectCost::Frame + ObjectCost::Component + ObjectCost::Plane, rowBytes),
                                     CheckedSum(masked ? ObjectCost::Component + ObjectCost::Plane + width : 0,
                                                AttributeBytes(image->GetAttributes()))));
    // An image of 512 x 4 pixels of 2 bytes becomes four frames of 512 x 1; row 3 is copied from
    // byte 3 * 1024 = 3072 on. The rows are added behind the image, which stays at index 0 until
    // the end.
    for (unsigned y = 0; y < height; ++y) {
        I_FrameImage* row = m_buffer.CreateImageFrame(width, 1, 1, type);
        if (!row)
            RTE_THROW(RTE::Exception, QStringLiteral("Out of memory."));
        row->CopyScales(image);
        row->CopyAttributes(image->GetAttributes());
        std::memcpy(row->GetImagePlaneData(0),
                    static_cast<const std::uint8_t*>(image->GetImagePlaneData(0)) + y * rowBytes, rowBytes);
        // Mask elements are single bytes, so here a row starts at y * width whatever the pixel
        // type is.
        if (masked) {
            row->CreateMask();
            const int mask = row->GetComponentIndex(I_Frame::COMPONENT_MASK);
            std::memcpy(row->GetPlane(mask, 0)->GetData(),
                        static_cast<const std::uint8_t*>(image->GetPlane(sourceMask, 0)->GetData()) + y * width,
                        width);
        }
    }
    // Comes last, as the rows are copied from this frame and image must not be used after it.
    m_buffer.RemoveFrame(0);
}

void Reader::ConvertFrameTimes()
{
    // Times are converted for the first 32 frames at most; the attributes of further frames stay
    // as they are.
    const unsigned count = std::min(m_buffer.GetNumberOfFrames(), 32u);
    // An integer series on the buffer replaces the value of each frame handled here. Without one,
    // only frames that have no value get the placeholder text.
    const auto* series = dynamic_cast<const I_Attribute<int>*>(m_buffer.GetAttribute(Attr::acqTimeSeries));
    for (unsigned f = 0; f < count; ++f) {
        I_Frame& frame = *m_buffer.GetFrame(f);
        // An integer series value holds only the count: it is written as that count / 1000.
        if (series)
            SetText(frame, Attr::acqTimeSeries, QString::number(series->Get() / 1000));
        else if (!frame.GetAttribute(Attr::acqTimeSeries))
            SetText(frame, Attr::acqTimeSeries, QStringLiteral("no acquisition time series value"));
    }

    // Line f of the text is the time of frame f. Missing or empty lines fall back to "PivDt"
    // below.
    const QStringList frameTimes = GetText(m_buffer, "FrameTimes").split(QLatin1Char('\n'));
    const bool hasPivDt = m_buffer.GetAttribute("PivDt") != nullptr;
    const QString pivDt = GetText(m_buffer, "PivDt");
    const C_CameraFrameMapping cameras(&m_buffer);
    // Counts the frames seen so far for each camera. The index is the camera number from 1 to 9,
    // hence ten elements; numbers outside that range are all counted under 9.
    unsigned perCamera[10] = {};
    for (unsigned f = 0; f < count; ++f) {
        I_Frame& frame = *m_buffer.GetFrame(f);
        int camera = cameras.GetCameraOfFrame(f);
        if (camera < 1 || camera > 9)
            camera = 9;
        // False for a camera's first frame, true for its second, false for its third, so the
        // second of each pair gets the "PivDt" time and the first "0 us". The count must go up
        // before the test below, so that a frame with a time of its own still takes its place in
        // the pair.
        const bool odd = perCamera[camera]++ % 2 == 1;
        if (frame.GetAttribute(Attr::acqTimeDeprecated))
            continue;
        if (f < unsigned(frameTimes.size()) && !frameTimes[int(f)].isEmpty())
            SetText(frame, Attr::acqTimeDeprecated, frameTimes[int(f)]);
        else
            SetText(frame, Attr::acqTimeDeprecated, hasPivDt && odd ? pivDt : QStringLiteral("0 us"));
    }
    // Removed only now, since both have been handed out to the frames.
    m_buffer.RemoveAttribute("FrameTimes");
    m_buffer.RemoveAttribute("PivDt");

    // A second pass turns the texts into arrays of numbers. It needs the first pass to be
    // complete, because that one supplies the time for frames that had none.
    for (unsigned f = 0; f < count; ++f) {
        I_Frame& frame = *m_buffer.GetFrame(f);
        // A time stored as text is replaced by an array with one number. The text is read before
        // SetDoubleArray removes the attribute.
        if (dynamic_cast<const I_Attribute<QString>*>(frame.GetAttribute(Attr::acqTime)))
            SetDoubleArray(frame, Attr::acqTime, {LeadingNumber(GetText(frame, Attr::acqTime))});
        const QString acqTime = GetText(frame, Attr::acqTimeDeprecated);
        if (!acqTime.isEmpty() && !frame.GetAttribute(Attr::acqTime)) {
            // Two times can share one text: "100:250 us" gives the array 100, 250. The search
            // starts at the second character, so a colon in front doesn't separate anything.
            const qsizetype colon = acqTime.indexOf(QLatin1Char(':'), 1);
            if (colon < 0)
                SetDoubleArray(frame, Attr::acqTime, {LeadingNumber(acqTime)});
            else
                SetDoubleArray(frame, Attr::acqTime, {LeadingNumber(acqTime), LeadingNumber(acqTime.mid(colon + 1))});
        }
        frame.RemoveAttribute(Attr::acqTimeDeprecated);
    }
}

void Reader::Close()
{
    // The pack type and the presence of a plane table are kept as attributes, so that they can
    // still be seen on the loaded buffer.
    SetText(m_buffer, Attr::headerPackType, QString::number(m_header.PackType));
    if (m_table[EntryPlaneTable] != 0)
        SetText(m_buffer, Attr::headerFrameTable, QStringLiteral("1"));
    for (const Attr::Name* name : {&Attr::sourceFileExp, &Attr::sourceSet, &Attr::sourceSetIndex})
        m_buffer.RemoveAttribute(*name);
    // Has to come before ConvertLegacyProfile: the rows copy the attributes of frame 0, so they
    // receive converted times, even when there are more rows than ConvertFrameTimes would handle.
    ConvertFrameTimes();
    // Only plain images with byte pixels are widened to words; RGB frames are left out. As this
    // comes before the split into rows, the rows are made with the wider type.
    if (m_convertByteToWord)
        for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
            I_Frame* frame = m_buffer.GetFrame(f);
            const int pixel = frame->GetComponentIndex(I_FrameImage::COMPONENT_PIXEL);
            if (dynamic_cast<I_FrameImage*>(frame) && !dynamic_cast<I_FrameRGB32*>(frame) && pixel >= 0
                && frame->GetComponentDataType(pixel) == DT_BYTE)
                frame->ChangeComponentDataType(I_FrameImage::COMPONENT_PIXEL, DT_WORD, true);
        }
    ConvertLegacyProfile();
    // Moves the old "Title" of each frame to the current name, but only in a buffer with a
    // preferred display mode. After the split it reaches the rows too.
    if (m_buffer.GetAttribute(Attr::preferredDisplayMode))
        for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f) {
            I_Frame* frame = m_buffer.GetFrame(f);
            if (!frame->GetAttribute("Title"))
                continue;
            SetText(*frame, Attr::title, GetText(*frame, "Title"));
            frame->RemoveAttribute("Title");
        }
}

void Reader::Read(IM7HeaderSizes& sizes)
{
    if (!CheckHeader(sizes))
        return;

    // Without an offset for the extended header, the attributes can be found only by reading past
    // the planes in front of them. A header-only call that wants attributes then loads the planes
    // just for that.
    const bool planesForHeader = !m_readPlaneData && m_readAttributes && m_table[EntryExtendedHeader] == 0;
    const bool readPlanes = m_readPlaneData || planesForHeader;
    if (readPlanes && !m_format->vector)
        CreateUnfilledImageFrames();
    else if (readPlanes)
        CreateFrames(unsigned(m_header.SizeX), unsigned(m_header.SizeY), unsigned(m_header.SizeZ));
    else
        CreateFrames(1, 1, 1);

    if (readPlanes) {
        if (m_table[EntryPlaneTable] != 0)
            ReadPlaneTable();
        else
            ReadSingleBlock();
    }

    if (m_readAttributes) {
        // Otherwise the source is left where the planes ended, and the extended header is read
        // from there.
        if (m_table[EntryExtendedHeader] != 0)
            m_source.Seek(m_table[EntryExtendedHeader]);
        ReadExtendedHeader(m_source, m_buffer);
        CheckEndOfUnnamedTagList(m_source, m_header, m_table);
        // The planes have done their job and are shrunk, so that a header-only call doesn't hand
        // back full images.
        if (planesForHeader)
            for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f)
                m_buffer.GetFrame(f)->SetSize(1, 1, unsigned(m_header.SizeZ));
    }

    if (m_readPlaneData) {
        // Comes after the extended header, which may bring the replace-by-zero value, and before
        // the scalar sections. Scales and texts come last, because they address components by an
        // index that must exist by then.
        ReadMasks();
        if (m_table[EntryFrameScalarTable] != 0)
            ReadFrameScalarTable();
        if (m_table[EntryScalarRecords] != 0) {
            m_source.Seek(m_table[EntryScalarRecords]);
            ReadScalarRecords(false);
        }
        if (m_table[EntryPackedScalarRecords] != 0) {
            m_source.Seek(m_table[EntryPackedScalarRecords]);
            // The header's scalar pack type only says whether each record has a pack type of its
            // own; the value used is the one in the record.
            ReadScalarRecords(m_header.ScalarPackType != 0);
        }
        if (m_table[EntryComponentScales] != 0)
            ReadComponentScales();
        if (m_table[EntryComponentTexts] != 0)
            ReadComponentTexts();
    } else {
        // For a header-only read the masks are created without their contents, so that the frames
        // show that the file has one.
        bool anyReplace = !GetText(m_buffer, ReplaceByZero).isEmpty();
        for (unsigned f = 0; f < m_buffer.GetNumberOfFrames() && !anyReplace; ++f)
            anyReplace = !GetText(*m_buffer.GetFrame(f), ReplaceByZero).isEmpty();
        if (m_table[EntryRawMask] != 0 || m_table[EntryPackedMask] != 0 || anyReplace) {
            SpendMasks(Frames());
            for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f)
                m_buffer.GetFrame(f)->CreateMask();
        }
    }

    // Needs the scalar sections, which bring the component, and the vector flags from the planes.
    ApplyValidComponent();
    // The helper index has served its purpose once all planes are filled and must not stay among
    // the attributes of the loaded buffer.
    m_buffer.RemoveAttribute(ComponentIndex);
    for (unsigned f = 0; f < m_buffer.GetNumberOfFrames(); ++f)
        m_buffer.GetFrame(f)->RemoveAttribute(ComponentIndex);
    if (m_versioned)
        SetText(m_buffer, Attr::headerMinimalVersion,
                QString::number(m_header.VersionMajor) + QLatin1Char('.') + QString::number(m_header.VersionMinor));
    Close();
}

bool BoolParameter(const RTE::PluginParameters& parameters, const char* key, bool absent)
{
    // A missing key, and a value that is neither bool nor int, both give the default. An int
    // counts as true when it isn't 0.
    const auto found = parameters.find(key);
    if (found == parameters.end())
        return absent;
    if (const bool* value = std::get_if<bool>(&found->second))
        return *value;
    if (const int* value = std::get_if<int>(&found->second))
        return *value != 0;
    return absent;
}

} // namespace

void ReadBufferIM7(I_Buffer* buffer, FILE* file, bool readPlaneData, bool readAttributes, bool convertByteToWord,
                   bool setLegacyProfile, IM7HeaderSizes& sizes)
{
    // Reader keeps a reference to the buffer and goes to the file at once, so both are tested
    // before it is made.
    if (!buffer)
        RTE_THROW(RTE::Exception, QStringLiteral("No buffer given."));
    if (!file)
        RTE_THROW(RTE::Exception, QStringLiteral("No file given."));
    Reader(*buffer, file, readPlaneData, readAttributes, convertByteToWord, setLegacyProfile).Read(sizes);
}

void C_BufferIM7Reader::ReadBuffer(I_Buffer* buffer, FILE* file, const RTE::PluginParameters& parameters)
{
    // A full read has no use for the sizes, as the frames carry them. Byte pixels are widened
    // unless the parameters say otherwise, and the legacy profile has to be asked for.
    IM7HeaderSizes sizes;
    ReadBufferIM7(buffer, file, true, true, BoolParameter(parameters, "ConvertByteToWord", true),
                  BoolParameter(parameters, "SetLegacyProfile", false), sizes);
}

IM7HeaderSizes C_BufferIM7Reader::ReadHeaderInformation(I_Buffer* buffer, FILE* file, bool readAttributes)
{
    // Both conversions are off, so the pixel type stays that of the file. The sizes must be taken
    // from the returned value, not from the frames, which are usually tiny here.
    IM7HeaderSizes sizes;
    ReadBufferIM7(buffer, file, false, readAttributes, false, false, sizes);
    return sizes;
}

} // namespace BufferApi
