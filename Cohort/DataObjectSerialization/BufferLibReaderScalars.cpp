/*
 * Reads scalar fields and their scales from a buffer file, either as lists of records that span
 * frames and planes or through a table of positions per plane. Values are decoded into a byte
 * buffer and copied into typed fields; separate tables then replace scales or units per frame,
 * addressing a field by its place in the list of names. That is why records have to be read, and
 * names collected, before the tables are applied. ReadScalarInformation walks the same structures
 * for names and scales alone, without creating any field. Counts and sizes from the file are
 * checked against what is left of it before memory is taken.
 */
#include "Cohort/DataObjectSerialization/BufferLibReading.h"

#include "Keel/Exception.h"
#include "Tessera/Attributes.h"
#include "Tessera/ElementMemory.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarField.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <utility>

namespace SetApi::Private {

namespace IM7 = BufferApi::IM7;

namespace {

const QString Incomplete = QStringLiteral("File corrupt with incomplete data");
const QString IsValid = QStringLiteral("isValid");

// Head, name of one byte and five empty scales: what a record holds at least.
constexpr std::uint64_t MinimalRecordBytes = 7 * 4 + 1 + 5 * 4;

// The element type of a typed scalar; vector codes name no scalar element.
const IM7::FormatInfo& ScalarFormat(std::int32_t code)
{
    const IM7::FormatInfo* format = IM7::FindFormat(code);
    // Unknown codes and vector codes end in the same exception, so callers can use the element
    // size and type without a further check.
    if (!format || format->vector)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't read this data format yet."));
    return *format;
}

// A block of decoded data that the file must be able to hold before it is allocated.
std::vector<std::uint8_t> AllocateData(const FileSource& source, std::uint64_t bytes, int packType,
                                       const QString& outOfMemory)
{
    // Unknown pack types are refused first, so the expansion below is asked only for known ones.
    if (!IM7::FindPackType(packType))
        RTE_THROW(RTE::Exception, QStringLiteral("Can't decompress this format yet."));
    // The limit follows from what the rest of the file could expand to, plus a margin of 16 bytes.
    // With 100 bytes left and an expansion of 10, a block of 1016 bytes passes and one of 1017
    // fails.
    if (bytes > IM7::CheckedProduct(source.Remaining(), IM7::MaxExpansion(packType)) + 16)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    try {
        return std::vector<std::uint8_t>(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        RTE_THROW(RTE::Exception, outOfMemory);
    }
}

ByteTail TailOf(std::size_t elementSize)
{
    // Only one-byte elements may be followed by a byte tail; for wider ones the framing has none.
    return elementSize == 1 ? ByteTail::Optional : ByteTail::None;
}

// Copies width x height elements into a field of the name and element type, which replaces a
// field of that name and another type.
void StoreField(DataObjects::ScalarFields& fields, BufferApi::E_DataType type, const QString& name,
                const std::uint8_t* values, const Mv::LinearScale& scale)
{
    // The field is created without values and filled below. The copy takes its length from the
    // field, not from values, so callers must check that the plane size matches the field's size
    // first.
    const std::shared_ptr<DataObjects::ScalarFieldVariant> field = fields.Add(type, name, nullptr);
    field->SetScaleI(scale);
    DataObjects::Private::DispatchPixelType(type, QStringLiteral("Unsupported scalar data type"), [&](auto tag) {
        using T = typename decltype(tag)::type;
        auto& typed = DataObjects::CastScalarFieldTo<T>(*field);
        // An empty plane's values may come without memory.
        if (const std::size_t bytes = std::size_t(typed.GetDataT().size()) * sizeof(T); bytes != 0)
            std::memcpy(typed.GetDataT().GetRawPointer(), values, bytes);
    });
}

struct Record
{
    QString name;
    Mv::LinearScale scale;
};

// A typed-scalar record up to its data: sizes, name, the fifth of its scales, element type and
// pack type.
struct RecordHead
{
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t planes = 0;
    std::uint64_t frames = 0;
    bool apply = false;
    // Points to the shared format entry and is not owned. It is set before ReadRecordHead returns,
    // and DataBytes relies on it.
    const IM7::FormatInfo* format = nullptr;
    int packType = 0;
    Record record;

    std::uint64_t PlaneElements() const { return IM7::CheckedProduct(width, height); }
    std::uint64_t DataBytes() const
    {
        // Each factor goes through a checked product, as all four sizes come from the file and
        // could overflow together.
        return IM7::CheckedProduct(IM7::CheckedProduct(IM7::CheckedProduct(PlaneElements(), planes), frames),
                                   format->elementSize);
    }
};

// Leaves the source at the start of the record's data, where both ReadRecord and
// ReadRecordInformation go on.
RecordHead ReadRecordHead(FileSource& source, int listPackType)
{
    std::int32_t sizes[6];
    source.Read(sizes, sizeof sizes);
    // Negative sizes must be caught while still signed; converted to unsigned they would turn into
    // huge ones.
    if (sizes[0] < 0 || sizes[1] < 0 || sizes[2] < 0 || sizes[3] < 0)
        RTE_THROW(RTE::VerificationFailed, Incomplete);
    RecordHead head;
    head.width = std::uint64_t(sizes[0]);
    head.height = std::uint64_t(sizes[1]);
    head.planes = std::uint64_t(sizes[2]);
    head.frames = std::uint64_t(sizes[3]);
    head.apply = sizes[4] != 0;
    head.record.name = QString::fromLatin1(IM7::ReadSectionName(source));
    // All five scales have to be read to move past them; each overwrites the one before, so the
    // fifth remains.
    for (int i = 0; i < 5; ++i)
        head.record.scale = IM7::ReadSectionScale(source);
    head.format = &ScalarFormat(sizes[5]);
    // The list's pack type only tells whether records carry one of their own. In a list with pack
    // type 0 there is no such number to read, and the data is raw.
    head.packType = listPackType != 0 ? source.ReadI32() : 0;
    return head;
}

// The record count of a list at position, checked against what the file can hold.
std::int32_t ReadRecordCount(FileSource& source, std::uint64_t position)
{
    source.Seek(position);
    const std::int32_t count = source.ReadI32();
    // A record takes at least 7 * 4 + 1 + 5 * 4 = 49 bytes, so a count of 100 needs 4900 bytes
    // after it. Zero and negative counts give an empty list.
    if (count > 0)
        source.RequireRemaining(std::uint64_t(count), MinimalRecordBytes);
    return std::max(count, 0);
}

// One typed-scalar record; its values go into the targets when it says so.
Record ReadRecord(FileSource& source, const SectionStarts& sections, int listPackType, const ScalarTargets& targets)
{
    // The data is read even if the record is not applied, because the next record of the list
    // begins right after it.
    const RecordHead head = ReadRecordHead(source, listPackType);
    const Record& record = head.record;
    if (record.name.isEmpty())
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("Can't read scalar field with empty name."));
    // The limit on element types holds only for records that are applied; the others just need a
    // known format to get their size.
    const BufferApi::E_DataType type = head.format->dataType;
    if (head.apply && type != BufferApi::DT_DOUBLE && type != BufferApi::DT_FLOAT && type != BufferApi::DT_INT32
        && type != BufferApi::DT_WORD)
        RTE_THROW(RTE::Exception, QStringLiteral("TypedScalar_ReadSingle: Can't read data type %1").arg(int(type)));
    const std::uint64_t bytes = head.DataBytes();
    std::vector<std::uint8_t> data = AllocateData(
        source, bytes, head.packType,
        QStringLiteral("TypedScalar_ReadSingle: Out of memory when reading typed scalar data."));
    if (bytes > 0)
        ReadPackedBlock(source, sections, data.data(), data.size(), head.packType, unsigned(head.width), true,
                        TailOf(head.format->elementSize));
    if (!head.apply)
        return record;
    // Planes lie frame by frame. With 2 planes per frame, plane 1 of frame 1 is slice 1 * 2 + 1 =
    // 3 of the data.
    const std::size_t planeBytes = std::size_t(head.PlaneElements()) * head.format->elementSize;
    for (std::uint64_t j = 0; j < head.frames; ++j)
        for (std::uint64_t k = 0; k < head.planes; ++k) {
            // A record of more frames or planes than the file has no planes for them.
            RTE_VERIFY(j < targets.size() && k < targets[j].size(),
                       QStringLiteral("Typed scalar '%1' does not fit the frames of the file.").arg(record.name));
            DataObjects::ScalarFields* target = targets[std::size_t(j)][std::size_t(k)];
            // A null target is a plane the caller does not want; its values are dropped, and no
            // size is checked for it.
            if (!target)
                continue;
            const Math::Size2T<unsigned int> size = target->GetSizeOfScalarFields();
            RTE_VERIFY(size.width == head.width && size.height == head.height,
                       QStringLiteral("Typed scalar '%1' does not fit the size of the planes.").arg(record.name));
            StoreField(*target, type, record.name, data.data() + (j * head.planes + k) * planeBytes, record.scale);
        }
    return record;
}

std::vector<Record> ReadRecordList(FileSource& source, const SectionStarts& sections, std::uint64_t position,
                                   int listPackType, const ScalarTargets& targets)
{
    // The order of the file is kept and records that were not applied stay in the list, since the
    // scale and unit tables count them too.
    std::vector<Record> records;
    for (std::int32_t r = ReadRecordCount(source, position); r > 0; --r)
        records.push_back(ReadRecord(source, sections, listPackType, targets));
    return records;
}

QString ReadUtf8(FileSource& source)
{
    const std::int32_t length = source.ReadI32();
    // A length of zero or less means no text, and nothing follows the length in the file.
    if (length <= 0)
        return QString();
    // Checked before the string is allocated, so a corrupt length cannot ask for more memory than
    // the file has bytes.
    source.RequireRemaining(std::uint64_t(length), 1);
    std::string bytes(std::size_t(length), '\0');
    source.Read(bytes.data(), bytes.size());
    return QString::fromUtf8(bytes);
}

template <class Key>
using PerFrame = std::pair<unsigned, Key>;

// The per-frame table at position: a count, then per entry a component index and per frame what
// read gives, at least bytesPerFrame of the file. Entries whose index minus base addresses a key
// are kept by frame and key (a field's name, or its place in a list), the later entry of a pair
// winning, as applying them in file order would leave them.
template <class Value, class Key, class Read>
std::map<PerFrame<Key>, Value> ReadPerFrameTable(FileSource& source, std::uint64_t position, unsigned frameCount,
                                                 const std::vector<Key>& keys, int baseIndex,
                                                 std::uint64_t bytesPerFrame, Read read)
{
    source.Seek(position);
    const std::int32_t count = source.ReadI32();
    std::map<PerFrame<Key>, Value> values;
    if (count <= 0)
        return values;
    // An entry is an index of 4 bytes plus at least bytesPerFrame for every frame: a unit table
    // with 3 frames needs 4 + 8 * 3 = 28 bytes per entry.
    source.RequireRemaining(std::uint64_t(count), IM7::CheckedSum(4, IM7::CheckedProduct(bytesPerFrame, frameCount)));
    for (std::int32_t entry = 0; entry < count; ++entry) {
        // Subtracted in 64 bits so that extreme indices do not overflow. With baseIndex 3, a
        // stored 4 addresses the second key and a stored 2 addresses none.
        const std::int64_t k = std::int64_t(source.ReadI32()) - baseIndex;
        for (unsigned f = 0; f < frameCount; ++f) {
            // Read before the index is tested: an entry that addresses no key still has its bytes
            // in the file, and skipping the read would shift all that follow.
            Value value = read();
            if (k >= 0 && std::uint64_t(k) < keys.size())
                values[{f, keys[std::size_t(k)]}] = std::move(value);
        }
    }
    return values;
}

template <class Key>
std::map<PerFrame<Key>, Mv::LinearScale> ReadScaleTable(FileSource& source, std::uint64_t position,
                                                        unsigned frameCount, const std::vector<Key>& keys,
                                                        int baseIndex)
{
    return ReadPerFrameTable<Mv::LinearScale>(source, position, frameCount, keys, baseIndex, 4,
                                              [&] { return IM7::ReadSectionScale(source); });
}

template <class Key>
std::map<PerFrame<Key>, UnitText> ReadUnitTable(FileSource& source, std::uint64_t position, unsigned frameCount,
                                                const std::vector<Key>& keys, int baseIndex)
{
    // Two texts per frame, each with a length of 4 bytes, make the minimum of 8 bytes. The unit
    // must be read before the description.
    return ReadPerFrameTable<UnitText>(source, position, frameCount, keys, baseIndex, 8, [&] {
        UnitText text;
        text.unit = ReadUtf8(source);
        text.description = ReadUtf8(source);
        return text;
    });
}

// Calls apply(scale, value) for every field of a target plane that the table names for its frame;
// the work follows the fields that exist, not the entries.
template <class Value, class Apply>
void ApplyPerFrame(const ScalarTargets& targets, const std::map<PerFrame<QString>, Value>& values, Apply apply)
{
    if (values.empty())
        return;
    // The table has one value per frame, so each plane of the frame gets the same one.
    for (unsigned f = 0; f < targets.size(); ++f)
        for (DataObjects::ScalarFields* fields : targets[f]) {
            if (!fields)
                continue;
            for (auto& [name, field] : *fields)
                if (const auto found = values.find({f, name}); found != values.end()) {
                    // The scale is changed as a copy and set again, which lets apply replace only
                    // part of it.
                    Mv::LinearScale scale = field->GetScaleI();
                    apply(scale, found->second);
                    field->SetScaleI(scale);
                }
        }
}

// Passes over the data of a record whose values the structure information does not need.
void SkipRecordData(FileSource& source, const SectionStarts& sections, int packType, std::uint64_t bytes,
                    unsigned width, std::size_t elementSize)
{
    // Raw data has exactly the computed size, so it can be passed over without a buffer.
    if (packType == 0) {
        source.RequireRemaining(bytes, 1);
        source.Skip(bytes);
        return;
    }
    // These pack types start with the length of the packed data, which spares decoding. Type 20
    // stores it in 64 bits; type 2 stores it in 32 bits, where 0 says that a 64-bit length
    // follows.
    if (packType == 2 || packType == 20) {
        std::uint64_t length = packType == 20 ? source.ReadU64() : source.ReadU32();
        if (packType == 2 && length == 0)
            length = source.ReadU64();
        source.RequireRemaining(length, 1);
        source.Skip(length);
        return;
    }
    // For the other pack types no length is at hand, so the data is decoded into a scratch buffer
    // merely to get past it.
    std::vector<std::uint8_t> scratch = AllocateData(source, bytes, packType, QStringLiteral("Out of memory."));
    if (bytes > 0)
        ReadPackedBlock(source, sections, scratch.data(), scratch.size(), packType, width, true, TailOf(elementSize));
}

// Name and value scale of every record of a list, its data passed over.
std::vector<Record> ReadRecordInformation(FileSource& source, const SectionStarts& sections, std::uint64_t position,
                                          int listPackType)
{
    // Takes the same steps through the file as ReadRecordList but needs no targets, and does not
    // refuse records for their name or element type.
    std::vector<Record> records;
    for (std::int32_t r = ReadRecordCount(source, position); r > 0; --r) {
        RecordHead head = ReadRecordHead(source, listPackType);
        SkipRecordData(source, sections, head.packType, head.DataBytes(), unsigned(head.width),
                       head.format->elementSize);
        records.push_back(std::move(head.record));
    }
    return records;
}

} // namespace

// The number of targets is taken as the frame count when the tables are read, so targets needs one
// entry for each frame of the file, even if its planes are null.
void ReadTypedScalars(FileSource& source, const SectionStarts& sections, const TypedScalarSections& where,
                      const ScalarTargets& targets)
{
    // Names of both lists in one sequence, unpacked list first. With A and B in the first list and
    // C in the second, a baseIndex of 0 makes index 2 mean C.
    std::vector<QString> names;
    for (const auto& [position, packType] :
         {std::pair(where.list, 0), std::pair(where.packedList, where.packedListPackType)})
        if (position != 0)
            for (const Record& record : ReadRecordList(source, sections, position, packType, targets))
                names.push_back(record.name);
    const unsigned frameCount = unsigned(targets.size());
    // Must follow the lists, as only fields that already exist are changed.
    if (where.scales != 0)
        ApplyPerFrame(targets, ReadScaleTable(source, where.scales, frameCount, names, where.baseIndex),
                      [](Mv::LinearScale& scale, const Mv::LinearScale& value) { scale = value; });
    // Must follow the scales: a scale replaces the whole object with its unit, while this step
    // sets just the two texts and keeps the rest. In reverse order the texts would be lost.
    if (where.units != 0)
        ApplyPerFrame(targets, ReadUnitTable(source, where.units, frameCount, names, where.baseIndex),
                      [](Mv::LinearScale& scale, const UnitText& value) {
                          scale.setUnit(value.unit);
                          scale.setDescription(value.description);
                      });
}

// Reads only positions and texts; the fields themselves are read plane by plane in
// ReadPlaneScalarFields. The source is left wherever the last table ended.
PlaneScalarTable ReadPlaneScalarTable(FileSource& source, std::uint64_t position, unsigned depth, unsigned frameCount,
                                      std::uint64_t unitsPosition, int baseIndex)
{
    PlaneScalarTable table;
    source.Seek(position);
    // A negative count is taken as no fields, which also keeps the conversion to unsigned below
    // from giving a huge number.
    table.fieldCount = std::max(source.ReadI32(), 0);
    table.positions = IM7::ReadPositionTable(
        source, source.Position(),
        IM7::CheckedProduct(IM7::CheckedProduct(std::uint64_t(table.fieldCount), depth), frameCount));
    if (unitsPosition != 0 && table.fieldCount > 0) {
        // The names are not known yet because they stand with the data, so the texts are kept by
        // the field's place 0, 1, 2 and so on.
        std::vector<std::size_t> fields(std::size_t(table.fieldCount));
        std::iota(fields.begin(), fields.end(), std::size_t(0));
        table.texts = ReadUnitTable(source, unitsPosition, frameCount, fields, baseIndex);
    }
    return table;
}

void ReadPlaneScalarFields(FileSource& source, const SectionStarts& sections, const PlaneScalarTable& table,
                           unsigned width, unsigned height, unsigned depth, unsigned frameCount, unsigned plane,
                           unsigned frame, DataObjects::ScalarFields& fields)
{
    // StoreField copies as much as the field holds, while the data below is sized by width and
    // height, so both must agree.
    const Math::Size2T<unsigned int> size = fields.GetSizeOfScalarFields();
    RTE_VERIFY(size.width == width && size.height == height,
               QStringLiteral("Scalar fields do not match the size of the plane."));
    for (std::int32_t i = 0; i < table.fieldCount; ++i) {
        // The plane runs fastest, then the frame, then the field. With depth 2 and 3 frames, plane
        // 1 of frame 2 in field 1 is entry 1 + 2 * (2 + 3 * 1) = 11.
        const std::uint64_t position =
            table.positions[plane + std::size_t(depth) * (frame + std::size_t(frameCount) * std::size_t(i))];
        // Planes that a frame lacks have no entry.
        if (position == 0)
            continue;
        source.Seek(position);
        const QString name = QString::fromLatin1(IM7::ReadSectionName(source));
        Mv::LinearScale scale = IM7::ReadSectionScale(source);
        // Texts from the unit table win over those stored with the field; without an entry the
        // stored ones stay.
        if (const auto text = table.texts.find({frame, std::size_t(i)}); text != table.texts.end()) {
            scale.setUnit(text->second.unit);
            scale.setDescription(text->second.description);
        }
        // Element type and pack type stand between the scale and the data, so they are read in
        // exactly this order. Unlike a record's data, the block here is read without a prelude.
        const IM7::FormatInfo& format = ScalarFormat(source.ReadI32());
        const int packType = source.ReadI32();
        const std::uint64_t bytes = IM7::CheckedProduct(IM7::CheckedProduct(width, height), format.elementSize);
        std::vector<std::uint8_t> data =
            AllocateData(source, bytes, packType, QStringLiteral("Out of memory when reading the packed data."));
        ReadPackedBlock(source, sections, data.data(), data.size(), packType, width, false, TailOf(format.elementSize));
        StoreField(fields, format.dataType, name, data.data(), scale);
    }
}

// Turns the field of this name into the enabled flags of the vectors, replacing flags set earlier.
// Planes without the field keep theirs.
void ApplyIsValidField(DataObjects::VectorBuffer& buffer)
{
    for (unsigned f = 0; f < buffer.getFrameCount(); ++f) {
        DataObjects::VectorVolume& volume = buffer.getFrame(f);
        for (unsigned z = 0; z < volume.GetDepth(); ++z) {
            DataObjects::VectorField& field = volume.getPlane(z);
            DataObjects::ScalarFields& fields = field.GetScalarFields();
            if (!fields.Contains(IsValid))
                continue;
            const std::shared_ptr<DataObjects::ScalarFieldVariant> valid = fields.Get(IsValid);
            // Checked before the cast, as the values are read as unsigned short; another type ends
            // in an exception.
            RTE_VERIFY(DataObjects::IsScalarFieldOfType<unsigned short>(*valid),
                       QStringLiteral("Scalar field '%1' is not of given type").arg(IsValid));
            const auto& values = DataObjects::CastScalarFieldTo<unsigned short>(*valid);
            for (unsigned y = 0; y < field.GetHeight(); ++y)
                for (unsigned x = 0; x < field.GetWidth(); ++x)
                    field.SetEnabled(x, y, values.GetPixel(x, y) != 0);
            // The flags now hold the information, so the field does not remain as an ordinary
            // scalar field.
            fields.Remove(IsValid);
        }
    }
}

// Collects the names and one scale per name and frame. Names come in a fixed order, attributes
// first and then the file's own fields, because the tables address them by that place. The source
// is put back to where it stood on entry, unless an exception ends the call.
ScalarInformation ReadScalarInformation(FileSource& source, const DataObjects::Attributes& global,
                                        const BufferApi::IM7::OffsetTable& table, unsigned depth, unsigned frameCount,
                                        int secondPackType, int baseIndex, BufferApi::IM7::StoredBudget& budget)
{
    // One scale per name, and the frames whose scale differs from it.
    std::vector<QString> names;
    std::vector<Mv::LinearScale> scales;
    std::map<PerFrame<std::size_t>, Mv::LinearScale> frameScales;
    // The components are numbered without gaps; the first empty name ends the list.
    for (int i = 0;; ++i) {
        const QString name = ComponentName(global, i);
        if (name.isEmpty())
            break;
        names.push_back(name);
        scales.push_back(ComponentScale(global, i));
    }
    SectionStarts sections;
    sections.AddAll(table);
    // The file's end counts as a section start, so that a block in the last section is bounded
    // too.
    sections.Add(source.Size());
    const std::uint64_t back = source.Position();
    // With this table present, the record lists are not looked at.
    if (table[IM7::EntryFrameScalarTable] != 0) {
        // The unit table applies below, by the place of each name among all the file's names.
        const PlaneScalarTable fields =
            ReadPlaneScalarTable(source, table[IM7::EntryFrameScalarTable], depth, frameCount, 0, 0);
        for (std::int32_t i = 0; i < fields.fieldCount; ++i) {
            // The place this field's name is about to get. After two names from the attributes,
            // the first field of the table has place 2.
            const std::size_t k = names.size();
            for (unsigned f = 0; f < frameCount; ++f) {
                // Plane 0 stands for the whole frame, so the index has no plane term. With depth 2
                // and 3 frames, field 1 in frame 2 is entry 2 * (2 + 3 * 1) = 10.
                source.Seek(fields.positions[std::size_t(depth) * (f + std::size_t(frameCount) * std::size_t(i))]);
                if (f == 0) {
                    names.push_back(QString::fromLatin1(IM7::ReadSectionName(source)));
                    scales.push_back(IM7::ReadSectionScale(source));
                } else {
                    // Frame 0 has already given the name; it is read again only to bring the
                    // source to the scale behind it.
                    IM7::ReadSectionName(source);
                    frameScales[{f, k}] = IM7::ReadSectionScale(source);
                }
            }
        }
    } else {
        for (const auto& [position, packType] :
             {std::pair(table[IM7::EntryScalarRecords], 0),
              std::pair(table[IM7::EntryPackedScalarRecords], secondPackType)})
            if (position != 0)
                for (const Record& record : ReadRecordInformation(source, sections, position, packType)) {
                    names.push_back(record.name);
                    scales.push_back(record.scale);
                }
    }
    // Per frame and place in the list: the scale tables address fields by their place.
    std::vector<std::size_t> places(names.size());
    std::iota(places.begin(), places.end(), std::size_t(0));
    // Replaces what the fields themselves gave for a frame, so it must come after they are read
    // and before the texts are set.
    if (!names.empty() && table[IM7::EntryComponentScales] != 0)
        for (const auto& [at, scale] :
             ReadScaleTable(source, table[IM7::EntryComponentScales], frameCount, places, baseIndex))
            frameScales[at] = scale;
    if (!names.empty() && table[IM7::EntryComponentTexts] != 0)
        for (const auto& [at, text] :
             ReadUnitTable(source, table[IM7::EntryComponentTexts], frameCount, places, baseIndex)) {
            const auto found = frameScales.find(at);
            // The texts are set on the scale valid for this frame: its own if it has one,
            // otherwise the common scale of the name. Factor and offset are thus kept.
            Mv::LinearScale scale = found == frameScales.end() ? scales[at.second] : found->second;
            scale.setUnit(text.unit);
            scale.setDescription(text.description);
            frameScales[at] = scale;
        }
    source.Seek(back);

    // One scale per field and frame: as many objects as the file can carry.
    budget.SpendObjects(IM7::CheckedProduct(names.size(), frameCount), IM7::ObjectCost::Attribute);
    ScalarInformation information;
    information.names = names;
    // Every frame starts with the common scales, and the exceptions are put over them. Their keys
    // are in range, since only frames below frameCount and places of known names were entered.
    information.scalesPerFrame.assign(frameCount, scales);
    for (const auto& [at, scale] : frameScales)
        information.scalesPerFrame[at.first][at.second] = scale;
    return information;
}

} // namespace SetApi::Private
