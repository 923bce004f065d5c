/*
 * Writes an image, RGB or vector buffer as an IM7/VC7 file: header, pixel or vector data,
 * attribute block, masks, typed scalars and last a table of section offsets. store() checks the
 * object, picks the routine for its type and commits the result. That routine calls storeHeader
 * first, since it clears m_sections and sets the pack type and pixel size that later steps read.
 * Bytes go to a part file that takes the target's place only in commit(). A failing step calls
 * setError, which drops the file, and returns false. One opening serves one store; reopen()
 * prepares the next.
 */
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"

#include "Cohort/SetReplacement.h"
#include "Cohort/SetTools.h"
#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/QFileAsFILE.h"
#include "Keel/SystemAttributes.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/Buffer2File.IM7/ExtendedHeader.h"
#include "Stratum/ScaleForm.h"
#include "Tessera/Attributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/Mask.h"
#include "Tessera/RGBImage.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/ScalarFieldVariant.h"
#include "Tessera/ScalarFields.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

#include <QFile>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace SetApi {

namespace {

using namespace BufferApi::IM7;

const QString DataWriteFailure = QStringLiteral("Can't write data to IM7 file.");
const QString TypedScalarPrefix = QStringLiteral("TS:");
// Name under which the enabled flags of one-choice vectors are stored when the data is one block.
// It is compared without the "TS:" prefix, because stored names have lost it.
const QString IsValidName = QStringLiteral("isValid");

// The failure of one step of a store: its message and whether a codec refused the block size.
struct StoreFailure
{
    QString message;
    bool compressionRefused = false;
};

// Gives the header's code for a pixel type and sets the bytes of one pixel. A type that cannot be
// stored yields 0 and leaves bytesPerPixel untouched; storeHeader turns that 0 into an error.
// DT_WORD gives -4 and 2 bytes, so a plane of 640 x 480 takes 614400 bytes.
int BufferTypeCode(BufferApi::E_DataType type, std::uint64_t& bytesPerPixel)
{
    switch (type) {
    case BufferApi::DT_BYTE:
        bytesPerPixel = 1;
        return -2;
    // Four bytes, because storeRGBImageBuffer puts the three colours of a pixel into one 32-bit
    // word.
    case BufferApi::DT_RGB:
        bytesPerPixel = 4;
        return -11;
    case BufferApi::DT_DOUBLE:
        bytesPerPixel = 8;
        return -5;
    case BufferApi::DT_FLOAT:
        bytesPerPixel = 4;
        return -3;
    case BufferApi::DT_INT32:
        bytesPerPixel = 4;
        return -21;
    case BufferApi::DT_WORD:
        bytesPerPixel = 2;
        return -4;
    default:
        return 0;
    }
}

// T has to be the element type the data really holds. RawPixels ensures this by choosing T from
// GetDataType().
template <class T>
const void* PixelsOf(const DataObjects::ImageDataVariant& data)
{
    return DataObjects::ImageDataCast<T>(data).GetRawPointer();
}

// The pixels of image data of any pixel type, row after row.
const void* RawPixels(const DataObjects::ImageDataVariant& data)
{
    switch (data.GetDataType()) {
    case DataObjects::DT_BYTE:
        return PixelsOf<unsigned char>(data);
    case DataObjects::DT_WORD:
        return PixelsOf<unsigned short>(data);
    case DataObjects::DT_INT32:
        return PixelsOf<int>(data);
    case DataObjects::DT_UINT32:
        return PixelsOf<unsigned int>(data);
    case DataObjects::DT_FLOAT:
        return PixelsOf<float>(data);
    case DataObjects::DT_DOUBLE:
        return PixelsOf<double>(data);
    }
    // Reached only for a type value outside the cases above.
    return nullptr;
}

// Factor 1 and offset 0 leave values as they are. It fills scale slots for which the object has
// nothing to give, such as the Z scale of an RGB image.
Mv::LinearScale IdentityScale()
{
    return Mv::LinearScale(1.0, 0.0, QString(), QString());
}

// Turns a field's name into the one written to the file: the prefix goes and the rest becomes
// Latin-1. "TS:Peak" and "Peak" both give "Peak", and "TS:" alone gives an empty name, which
// storeScalarFields refuses.
std::string StoredScalarName(const QString& name)
{
    const QString stored = name.startsWith(TypedScalarPrefix) ? name.mid(TypedScalarPrefix.size()) : name;
    return stored.toLatin1().toStdString();
}

// The code of a typed-scalar field in the whole-storage list; 0 for a type it cannot hold.
std::int32_t ListScalarCode(DataObjects::E_DataType type)
{
    switch (type) {
    // Bytes share the code of 16-bit words because storeScalarFields widens them before writing a
    // whole-storage record.
    case DataObjects::DT_BYTE:
    case DataObjects::DT_WORD:
        return -4;
    case DataObjects::DT_DOUBLE:
        return -5;
    case DataObjects::DT_FLOAT:
        return -3;
    // Signed and unsigned integers share one code; their 32-bit patterns are copied unchanged.
    case DataObjects::DT_INT32:
    case DataObjects::DT_UINT32:
        return -21;
    }
    return 0;
}

// Plane-wise records keep the element type, so they take only the types a reader gives back.
std::int32_t PlaneScalarCode(DataObjects::E_DataType type)
{
    // Words give -4 as in the list, while bytes give 0 and make storeScalarFields refuse the
    // store: plane records copy the elements without widening them.
    return type == DataObjects::DT_BYTE || type == DataObjects::DT_UINT32 ? 0 : ListScalarCode(type);
}

// Size of one element as written, which must stay in step with ListScalarCode. A byte field counts
// 2 per element because it is widened: 10 x 10 bytes take 200 in the file. Float and both 32-bit
// integer types fall under the default.
std::size_t ListElementBytes(DataObjects::E_DataType type)
{
    switch (type) {
    case DataObjects::DT_BYTE:
    case DataObjects::DT_WORD:
        return 2;
    case DataObjects::DT_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// Compares exactly, without tolerance. Any difference makes storeScalarFields write the scales of
// each frame in a section of their own, so a small deviation costs space but is not lost.
bool ScalesDiffer(const Mv::LinearScale& a, const Mv::LinearScale& b)
{
    return a.getFactor() != b.getFactor() || a.getOffset() != b.getOffset() || a.getUnit() != b.getUnit()
        || a.getDescription() != b.getDescription();
}

// Tests by a round trip whether Latin-1 can hold the text. A micro sign survives it; a Greek omega
// does not, so a unit with one is also written in UTF-8.
bool ChangesInLatin1(const QString& text)
{
    return QString::fromLatin1(text.toLatin1()) != text;
}

// What the attribute block writes for an attribute: a text tag for a scalar, an array tag for a
// list; nothing for values of other kinds, for global scalars of typed scalars' names and for the
// global comment, date and time, which have tags of their own.
AttributeTagKind TagOf(const DataObjects::Attribute& attribute, bool global)
{
    const std::string& name = attribute.name;
    // storeAttributeBlock writes these through its ownTag step; a tag from here as well would
    // store them twice. Frame attributes of the same names are ordinary ones.
    if (global && IsOwnTagAttribute(name))
        return AttributeTagKind::None;
    if (attribute.value.IsScalar())
        return global && name.compare(0, 3, "TS:") == 0 ? AttributeTagKind::None : AttributeTagKind::Text;
    switch (attribute.value.GetType()) {
    case DataObjects::AttributeValue::UInt16List:
    case DataObjects::AttributeValue::Int32List:
    case DataObjects::AttributeValue::FloatList:
    case DataObjects::AttributeValue::DoubleList:
        return AttributeTagKind::Array;
    default:
        return AttributeTagKind::None;
    }
}

// The global attributes of an object and those of each of its frames.
struct ObjectAttributes
{
    // Borrowed from the object, like the frame pointers, so the object has to outlive this struct.
    const DataObjects::Attributes* global = nullptr;
    std::vector<const DataObjects::Attributes*> frames;
    QString format;
    bool vectors = false;
};

// Works for each buffer type that offers these accessors. The pointers are collected in frame
// order, so an index in the result is also the number appended to that frame's attribute names.
template <class Buffer>
ObjectAttributes AttributesOfFrames(const Buffer& buffer, const QString& format)
{
    ObjectAttributes result{&buffer.GetGlobalAttributes(), {}, format};
    for (unsigned int i = 0; i < buffer.getFrameCount(); ++i)
        result.frames.push_back(&buffer.getFrame(i).GetAttributes());
    return result;
}

// Why an attribute of the object would not come back from the file as itself: frame attributes
// are stored as their name followed by the frame's number, and a name that ends in the number of
// one of the file's frames reads back as that frame's; the reader takes some names as
// instructions. Empty when every one comes back. The provenance that the set library's loads give
// an object is its own: a load gives it anew.
QString ObjectAttributeRefusal(const DataObjects::Variant& object, bool planeWise)
{
    ObjectAttributes attributes;
    // An object of none of the three types yields no refusal here; store() finds no routine for it
    // and reports the failure itself.
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object))
        attributes = AttributesOfFrames(*images, QStringLiteral("IM7"));
    else if (const auto* colours = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object))
        attributes = AttributesOfFrames(*colours, QStringLiteral("IM7"));
    else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object)) {
        attributes = AttributesOfFrames(*vectors, QStringLiteral("VC7"));
        attributes.vectors = true;
    } else
        return {};
    AttributeTagFile file;
    file.reader = TagListReader::Objects;
    // The number of frames decides which trailing digits of a name are ambiguous, so it must be
    // the count that the file will really hold.
    file.frameCount = unsigned(attributes.frames.size());
    file.format = attributes.format;
    file.preferredDisplayMode = attributes.global->contains(Attr::preferredDisplayMode);
    // The load masks images stored in one block by the value, and removes it from every frame.
    file.replaceByZeroKept = planeWise || attributes.vectors;
    // Checks one container and returns the first reason found, or an empty text. Frame -1 stands
    // for the global attributes; other values are the frame's index.
    auto refusal = [&](const DataObjects::Attributes& container, int frame) {
        for (const DataObjects::Attribute& attribute : container.toStdVector()) {
            const bool scalar = attribute.value.IsScalar();
            if (frame < 0 && IsOwnTagAttribute(attribute.name)) {
                if (QString why = OwnTagAttributeRefusal(attribute.name, scalar, file.format); !why.isEmpty())
                    return why;
                // Such an attribute has passed the check for its own tag, so the rules for
                // ordinary text and array tags are not applied to it.
                continue;
            }
            // A scalar is a text tag; a global one of a typed scalar's name, which gets none, is left out
            // like a text of that name.
            const AttributeTagKind kind = scalar ? AttributeTagKind::Text : TagOf(attribute, frame < 0);
            const QString text = scalar ? attribute.value.toString() : QString();
            if (QString why = AttributeTagRefusal(attribute.name, frame, kind, text, file); !why.isEmpty())
                return why;
        }
        return QString();
    };
    // Global attributes are checked before those of the frames, and the first refusal ends the
    // search, so the message names one attribute even where several would fail.
    if (QString why = refusal(*attributes.global, -1); !why.isEmpty())
        return why;
    for (std::size_t i = 0; i < attributes.frames.size(); ++i)
        if (QString why = refusal(*attributes.frames[i], int(i)); !why.isEmpty())
            return why;
    return {};
}

// The scalar fields of each plane of each frame of the object, by frame.
std::vector<std::vector<const DataObjects::ScalarFields*>> ScalarFieldsOf(const DataObjects::Variant& object)
{
    // Indexed as [frame][plane], with pointers borrowed from the object. An RGB frame counts as
    // one plane, and an object of another type gives an empty list, for which the checks find
    // nothing to refuse.
    std::vector<std::vector<const DataObjects::ScalarFields*>> fields;
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object)) {
        for (unsigned int i = 0; i < images->getFrameCount(); ++i) {
            const DataObjects::ImageVolumeVariant& volume = images->getFrame(i);
            fields.emplace_back();
            // Each frame is asked for its own depth, since the frames of an image buffer may
            // differ in size.
            for (unsigned int j = 0; j < volume.GetDepth(); ++j)
                fields.back().push_back(&volume.getPlane(j).GetScalarFields());
        }
    } else if (const auto* colours = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object)) {
        for (unsigned int i = 0; i < colours->getFrameCount(); ++i)
            fields.push_back({&colours->getFrame(i).GetScalarFields()});
    } else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object)) {
        for (unsigned int i = 0; i < vectors->getFrameCount(); ++i) {
            fields.emplace_back();
            for (unsigned int z = 0; z < vectors->getFrame(i).GetDepth(); ++z)
                fields.back().push_back(&vectors->GetVectorField(i, z).GetScalarFields());
        }
    }
    return fields;
}

// Why the file would not give back a scalar field of the object: the readers end its name at a
// NUL; vectors of one choice stored in one block hold their enabled flags as the field
// "isValid", in the place of one of that name.
QString ObjectScalarFieldRefusal(const DataObjects::Variant& object, bool planeWise)
{
    const std::vector<std::vector<const DataObjects::ScalarFields*>> fields = ScalarFieldsOf(object);
    const QString format = dynamic_cast<const DataObjects::VectorBuffer*>(&object) ? QStringLiteral("VC7")
                                                                                    : QStringLiteral("IM7");
    // This check covers each plane of each frame, not just the first one, from which
    // storeScalarFields takes its list of names.
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (const DataObjects::ScalarFields* plane : fields[i])
            for (const QString& name : plane->GetNames())
                if (name.contains(QChar(0)))
                    return QStringLiteral("Can't export the typed scalar %1 of frame %2 to %3: a reader ends a name "
                                          "at its first NUL.")
                        .arg(QuotedName(name))
                        .arg(i)
                        .arg(format);
    const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object);
    // The same case as m_singleChoiceValidity in storeHeader: one choice and no plane-wise
    // storage. The two conditions must change together. Testing the frame count first keeps
    // getFrame(0) from being asked of an empty buffer.
    if (!vectors || planeWise || vectors->getFrameCount() == 0 || vectors->getFrame(0).GetChoicesCount() != 1)
        return {};
    // Both spellings are looked for because StoredScalarName drops the prefix: a field
    // "TS:isValid" would be written as "isValid" and collide with the flags.
    for (unsigned int i = 0; i < vectors->getFrameCount(); ++i)
        for (unsigned int z = 0; z < vectors->getFrame(i).GetDepth(); ++z)
            for (const QString& name : {IsValidName, TypedScalarPrefix + IsValidName})
                if (vectors->GetVectorField(i, z).GetScalarFields().Contains(name))
                    return QStringLiteral("Can't export the typed scalar \"%1\" of frame %2 to VC7: a file of "
                                          "one-choice vectors holds the enabled flags under that name.")
                        .arg(name)
                        .arg(i);
    return {};
}

} // namespace

// Opens the file at once, so isValid() tells the outcome right after construction. An
// RTE::Exception while opening is kept as a message by reopen() and does not leave the
// constructor.
StoreBufferLibFile::StoreBufferLibFile(const QString& path) : m_path(path)
{
    reopen();
}

// Drops a file that was opened but not committed. After a store there is nothing left to drop.
StoreBufferLibFile::~StoreBufferLibFile()
{
    closeAndDiscard();
}

// Makes the object ready for a store. A file that is already open is kept and only the result is
// reset; otherwise the folders are made and a new part file is opened.
void StoreBufferLibFile::reopen()
{
    QString reason;
    if (!m_file) {
        const QString mapped = RTE::FileSystem::LinuxDriveMapping(m_path);
        try {
            // The folders of the path are made where missing, as every store makes them.
            reason = RTE::FileSystem::MakeFoldersOfFile(mapped);
            auto part = reason.isEmpty() ? std::make_unique<RTE::FileSystem::PartFile>(mapped, reason) : nullptr;
            // A part with a negative handle counts as not opened. Both members are set only after
            // the stream has been opened on the handle, so an open m_file always comes with its
            // m_part; a failure before that releases the local objects.
            if (part && part->handle() >= 0) {
                auto file = std::make_unique<RTE::QFileAsFILE>(m_path);
                file->openForWriting(part->handle());
                m_part = std::move(part);
                m_file = std::move(file);
            }
        } catch (const RTE::Exception& failure) {
            reason = failure.message();
        }
    }
    m_result = ErrorInfo();
    // The reason is kept apart from m_result so that a later store() without a file can still
    // report why the opening failed.
    m_openFailure.clear();
    if (m_file)
        m_result.ok = true;
    else
        m_result.message = m_openFailure = QStringLiteral("Can't open file %1 for writing: %2").arg(m_path, reason);
}

// Also false once store() has returned, whether it succeeded or not, because the file is gone by
// then.
bool StoreBufferLibFile::isValid() const
{
    return m_file != nullptr;
}

// Can be called repeatedly: setError calls it and store() calls it again at its end. Without an
// open file it does nothing.
void StoreBufferLibFile::closeAndDiscard()
{
    if (!m_file)
        return;
    try {
        m_file->close();
    } catch (const RTE::Exception&) {
        // The file is dropped all the same.
    }
    // The stream goes before the part, because it was opened on the part's handle.
    m_file.reset();
    m_part.reset();
}

// Adds the path on a line of its own unless the message already contains it, so that a message
// passing through here twice names the file once.
QString StoreBufferLibFile::namingTheFile(const QString& message) const
{
    return message.contains(m_path) ? message : message + QLatin1Char('\n') + m_path;
}

QString StoreBufferLibFile::namingTheFile(RTE::Exception& failure) const
{
    // A write error takes the path into itself, so its message must be read after this call. For
    // other exceptions the overload above adds the path.
    if (auto* refused = dynamic_cast<RTE::FileWriteError*>(&failure))
        refused->nameFile(m_path);
    return namingTheFile(failure.message());
}

// Records the failure and drops the file at once. Since m_file is then null and write() and
// position() use it unchecked, a caller has to return straight after this call. An empty message
// is allowed: store() puts the object's type before it.
void StoreBufferLibFile::setError(const QString& message, bool compressionRefused)
{
    m_result.ok = false;
    m_result.message = message;
    m_result.compressionRefused = compressionRefused;
    closeAndDiscard();
}

// A negative position becomes 0 instead of wrapping to a huge unsigned offset.
std::uint64_t StoreBufferLibFile::position() const
{
    return std::uint64_t(std::max<std::int64_t>(RTE::FileSystem::GetPosition(m_file->get()), 0));
}

// Returns nothing to check: a failed write is expected to raise, and store() turns the exception
// into the result. This lets the section writers run without testing each call.
void StoreBufferLibFile::write(const void* data, std::size_t bytes)
{
    RTE::FileSystem::Write(m_file->get(), data, bytes, DataWriteFailure);
}

// Writes the four bytes as they lie in memory, in the byte order of the machine.
void StoreBufferLibFile::writeI32(std::int32_t value)
{
    write(&value, sizeof value);
}

// Runs the whole store and leaves the outcome in the result. The checks come before the first
// byte; the routine for the type then writes, and commit() puts the file in place only if each
// step returned true. Whatever the outcome, the file is closed afterwards and reopen() is needed
// before another store.
bool StoreBufferLibFile::store(const DataObjects::Variant& object)
{
    const QString type = object.getTypeIdentifier();
    bool stored = false;
    if (m_file) {
        try {
            // A folder at the path never takes the file's place; one that holds files is told early.
            Private::RefusePlainFolder(RTE::FileSystem::LinuxDriveMapping(m_path));
            // Nothing is written for an object that would not come back as it is.
            if (const QString refusal = ObjectAttributeRefusal(object, m_planeWise); !refusal.isEmpty())
                RTE_THROW(RTE::VerificationFailed, refusal);
            // Checked before writing, as are the attributes. storeScalarFields can still raise a
            // refusal later, for a scale or an empty name; the part file is dropped then too.
            if (const QString refusal = ObjectScalarFieldRefusal(object, m_planeWise); !refusal.isEmpty())
                RTE_THROW(RTE::VerificationFailed, refusal);
            // A step that raises leaves stored false.
            if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object))
                stored = storeImageBufferVariant(*images);
            else if (const auto* colours = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object))
                stored = storeRGBImageBuffer(*colours);
            else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object))
                stored = storeVectorBuffer(*vectors);
            else
                setError(QString(), false);
            // A routine that returned false has already dropped the file through setError, so
            // commit() must not run after it.
            stored = stored && commit();
        } catch (const RTE::VerificationFailed&) {
            // Refusals of the object itself are the caller's fault: they leave as they came.
            closeAndDiscard();
            throw;
        } catch (RTE::Exception& failure) {
            // The flag is set only when the codec refused the size of the data, so a caller can
            // tell this case from other write failures.
            setError(namingTheFile(failure), dynamic_cast<const RTE::DataSizeTooLargeForCompression*>(&failure));
        } catch (const std::bad_alloc&) {
            setError(QStringLiteral("Out of memory"), false);
        }
    } else {
        // A store without reopen after the last one: the header cannot be written.
        m_result = ErrorInfo{false, m_openFailure.isEmpty() ? QStringLiteral("Can't store the header.") : m_openFailure,
                             false};
    }
    // Does nothing after a commit, which has released both members, or after setError. It is here
    // for the paths that came through neither.
    closeAndDiscard();
    if (stored) {
        m_result = ErrorInfo{true, QString(), false};
        return true;
    }
    m_result.ok = false;
    // Puts the type before the reason collected by the failing step: for a type X and "Out of
    // memory" the text is "Can't store data object of type X: Out of memory".
    m_result.message = QStringLiteral("Can't store data object of type ") + type + QStringLiteral(": ")
                     + m_result.message;
    return false;
}

// Ends a complete store in a fixed order: flush, close, then let the part file take the target's
// place. Until the last step the target path has not been touched by the data written.
bool StoreBufferLibFile::commit()
{
    const QString incomplete = QStringLiteral("Can't write complete IM7 file. Maybe no space left on device.");
    try {
        // The stream hands its last bytes over here: a full disk shows only now, with its reason.
        RTE::FileSystem::Flush(m_file->get(), incomplete);
        m_file->close();
    } catch (RTE::Exception& failure) {
        // A close that fails after the flush knows no reason of the system's.
        const auto* refused = dynamic_cast<const RTE::FileWriteError*>(&failure);
        // A reason from the system is worth showing; without one the general text about an
        // incomplete file is used. Both get the path.
        setError(refused && !refused->reason().isEmpty() ? namingTheFile(failure) : namingTheFile(incomplete), false);
        return false;
    }
    // The stream is gone before the part is committed, so nothing can write to the file any more.
    // An empty text from the part's commit means success.
    m_file.reset();
    const QString reason = m_part->commit();
    m_part.reset();
    if (!reason.isEmpty())
        m_result = ErrorInfo{false, QStringLiteral("Unable to create file \"%1\": %2").arg(m_path, reason), false};
    return reason.isEmpty();
}

// The pack type for data written as one block. It differs from the effective type in one case: a
// request for 19 with effective type 1 gives 19. With effective type 0 the same request gives 0.
// The header still receives the effective type.
BufferApi::BufferPackType_t StoreBufferLibFile::wholeBlockPackType() const
{
    return m_requestedPackType == 19 && m_effectivePackType == 1 ? 19 : m_effectivePackType;
}

// Typed scalars are stored unpacked where the effective type keeps only a fixed number of bits,
// since their values would not survive it. The 0 also selects another section and leaves out the
// pack type word in each record.
BufferApi::BufferPackType_t StoreBufferLibFile::scalarPackValue() const
{
    return IsFixedBits(m_effectivePackType) ? 0 : wholeBlockPackType();
}

bool StoreBufferLibFile::storeHeader(BufferApi::E_DataType dataType, const Math::Size3T<unsigned int>& size,
                                     const std::vector<Math::Size3T<unsigned int>>& frameSizes,
                                     bool differentFrameSizes, const VectorLayout& vectors)
{
    // Called for vectors too, because it sets m_bytesPerPixel; their code is then replaced below.
    int code = BufferTypeCode(dataType, m_bytesPerPixel);
    // Vectors take their code from the choices and Vz: one choice gives 2 or, with Vz, 4; four
    // choices give 1 or 6. Any other count gives 0 and is refused. A count of 0 means an image,
    // which keeps the code of its pixel type.
    if (vectors.choices == 1)
        code = vectors.hasVz ? 4 : 2;
    else if (vectors.choices == 4)
        code = vectors.hasVz ? 6 : 1;
    else if (vectors.choices != 0)
        code = 0;
    if (code == 0) {
        setError(QStringLiteral("Can't store the header."), false);
        return false;
    }
    // Starts all offsets at 0, so a section that is not written keeps 0 in the offset table. This
    // has to happen before any step records a position.
    m_sections.fill(0);
    // The effective type depends on the code, so it can only be settled here. Data, masks and
    // scalars read it later.
    m_effectivePackType = BufferApi::EffectivePackType(m_requestedPackType, code);
    IM7Header header{};
    // Reads m_planeWise, so a routine that switches to plane-wise storage must do so before
    // calling storeHeader.
    header.HeaderKind = m_planeWise ? KindPlaneTable : KindSingleBlock;
    header.PackType = std::int16_t(m_effectivePackType);
    header.BufferFormat = std::int16_t(code);
    header.SizeX = std::int32_t(size.width);
    header.SizeY = std::int32_t(size.height);
    header.SizeZ = std::int32_t(size.depth);
    header.FrameCount = std::int32_t(frameSizes.size());
    header.VectorGrid = std::int16_t(vectors.gridX);
    header.Flags = FlagOffsetTablePresent | FlagVersionPresent;
    // The Y and Z grids are written only when one of them differs from X, and the flag says so.
    // Grids 16, 16, 16 need just VectorGrid; 16, 16, 8 set the flag and both extra fields.
    if (vectors.gridY != vectors.gridX || vectors.gridZ != vectors.gridX) {
        header.Flags |= FlagVectorGridYZ;
        header.VectorGridY = std::int16_t(vectors.gridY);
        header.VectorGridZ = std::int16_t(vectors.gridZ);
    }
    // Remembered for storeVectorBuffer, which then writes the flags as a scalar field. Plane-wise
    // files have an ENABLED plane instead, and with four choices the choice plane marks disabled
    // vectors.
    m_singleChoiceValidity = vectors.choices == 1 && !m_planeWise;
    header.IsValidComponent = m_singleChoiceValidity ? 1 : 0;
    header.ScalarPackType = std::int16_t(m_effectivePackType);
    // Tested first, because frames of different size are also stored plane-wise and would
    // otherwise get version 10.2. In the remaining case the version fields stay as the empty
    // header has them.
    if (differentFrameSizes) {
        header.VersionMajor = 12;
        header.VersionMinor = 0;
    } else if (m_planeWise || m_effectivePackType == 20) {
        header.VersionMajor = 10;
        header.VersionMinor = 2;
    }
    RTE::FileSystem::Write(m_file->get(), &header, sizeof header, QStringLiteral("Can't store the header."));
    return true;
}

// Writes one block of data with the given pack type and turns each way of failing into an error.
// blockPrefix is set for packed masks, scalar list records and the main data block, but not for
// single planes or the raw mask. failurePrefix tells which section failed.
bool StoreBufferLibFile::storeBlock(const void* data, std::uint64_t bytes, BufferApi::BufferPackType_t packType,
                                    unsigned int columns, bool blockPrefix, bool byteData,
                                    const QString& failurePrefix)
{
    auto fail = [&](const QString& message, bool refused) {
        setError(failurePrefix + message, refused);
        return false;
    };
    // An unknown type is refused here, before anything is written; the entry found also supplies
    // the codec's name for the message below.
    const PackTypeInfo* info = FindPackType(packType);
    if (!info)
        return fail(QStringLiteral("Unknown compression type %1").arg(packType), false);
    try {
        const int result = BufferApi::WriteDataBlock(m_file->get(), data, std::size_t(bytes), packType, columns,
                                                     blockPrefix, byteData);
        // Lack of memory comes back as -1, while the other failures handled here arrive as
        // exceptions.
        if (result == -1)
            return fail(QStringLiteral("Out of memory"), false);
    } catch (const RTE::DataSizeTooLargeForCompression&) {
        // The one case that reports a refused compression: the codec cannot take a block of this
        // size.
        return fail(QStringLiteral("Can't compress data block of size %1 byte with compression type %2 (%3)")
                        .arg(bytes)
                        .arg(QString::fromLatin1(info->codec))
                        .arg(packType),
                    true);
    } catch (const RTE::Exception& failure) {
        setError(namingTheFile(failurePrefix + failure.message()), false);
        return false;
    }
    return true;
}

// Stores image frames as one block when they are alike and plane by plane when their sizes differ
// or it was asked for. The later sections follow in the order attributes, masks, typed scalars,
// frame sizes and offsets.
bool StoreBufferLibFile::storeImageBufferVariant(const DataObjects::ImageBufferVariant& buffer)
{
    const unsigned int frames = buffer.getFrameCount();
    if (frames == 0) {
        setError(QStringLiteral("Can't store an image without frames."), false);
        return false;
    }
    std::vector<Math::Size3T<unsigned int>> frameSizes;
    Math::Size3T<unsigned int> size = buffer.getFrame(0).GetSize();
    if (size.width == 0 || size.height == 0 || size.depth == 0) {
        setError(QStringLiteral("Can't store a frame without image data."), false);
        return false;
    }
    bool different = false;
    for (unsigned int i = 0; i < frames; ++i) {
        const Math::Size3T<unsigned int> own = buffer.getFrame(i).GetSize();
        frameSizes.push_back(own);
        // Compares with the first frame while size grows to the largest extent in each direction.
        // Frames of 100 x 80 and 60 x 90 give a header size of 100 x 90, which belongs to neither
        // frame.
        if (own.width != frameSizes[0].width || own.height != frameSizes[0].height
            || own.depth != frameSizes[0].depth) {
            different = true;
            size.width = std::max(size.width, own.width);
            size.height = std::max(size.height, own.height);
            size.depth = std::max(size.depth, own.depth);
        }
    }
    if (different) {
        if (!supportsDifferentFrameSize()) {
            setError(QStringLiteral("Can't store a image buffer with frames of different size."), false);
            return false;
        }
        // One block has a single frame size, so differing frames need separate planes. This must
        // be set before storeHeader, which writes the kind of storage.
        m_planeWise = true;
    }
    // The first plane's type stands for the whole buffer. All planes must share it, since
    // planeBytes computes their sizes from this one type.
    const auto dataType = BufferApi::E_DataType(buffer.getFrame(0).getPlane(0).GetDataType());
    if (!storeHeader(dataType, size, frameSizes, different, VectorLayout()))
        return false;

    const unsigned int sizeZ = size.depth;
    auto planePixels = [&](unsigned int i, unsigned int j) {
        return RawPixels(buffer.getFrame(i).getPlane(j).GetImageData());
    };
    // Uses the frame's own size, not the largest: 2-byte pixels at 100 x 80 give 16000.
    // m_bytesPerPixel is 64 bits wide, so the product is computed in 64 bits.
    auto planeBytes = [&](unsigned int i) {
        return m_bytesPerPixel * frameSizes[i].width * frameSizes[i].height;
    };
    if (m_planeWise) {
        // One offset for each plane of the largest depth, frame after frame. With sizeZ 3, plane 2
        // of frame 1 is entry 5. Planes that a shallower frame lacks keep offset 0.
        std::vector<std::uint64_t> table(std::size_t(frames) * sizeZ, 0);
        for (unsigned int i = 0; i < frames; ++i)
            for (unsigned int j = 0; j < sizeZ && j < frameSizes[i].depth; ++j) {
                // Taken before the block is written, so the entry points at its first byte.
                table[j + std::size_t(i) * sizeZ] = position();
                if (!storeBlock(planePixels(i, j), planeBytes(i), m_effectivePackType, frameSizes[i].width, false,
                                BufferApi::IM7::ByteElements(unsigned(m_bytesPerPixel), m_effectivePackType)))
                    return false;
            }
        // The table follows the planes because their offsets are known only now; the header does
        // not hold its place, m_sections does.
        m_sections[EntryPlaneTable] = position();
        write(table.data(), table.size() * sizeof(std::uint64_t));
    } else {
        const BufferApi::BufferPackType_t packType = wholeBlockPackType();
        const std::uint64_t each = planeBytes(0);
        if (packType == 0 || std::uint64_t(frames) * sizeZ == 1) {
            // Unpacked planes one after another are the block itself; a single plane is packed
            // straight from its memory.
            for (unsigned int i = 0; i < frames; ++i)
                for (unsigned int j = 0; j < sizeZ; ++j)
                    if (!storeBlock(planePixels(i, j), each, packType, size.width, true,
                                    BufferApi::IM7::ByteElements(unsigned(m_bytesPerPixel), packType)))
                        return false;
        } else if (!storeWholeImageBlock(buffer, sizeZ, each, packType, size.width)) {
            return false;
        }
    }

    std::vector<FrameScales> scales;
    std::vector<const DataObjects::Attributes*> attributes;
    // Null marks a plane that the frame does not have; storeMasks and storeScalarFields skip such
    // entries in plane-wise storage.
    PlaneMasks masks(frames, std::vector<const bool*>(sizeZ, nullptr));
    PlaneScalarFields fields(frames, std::vector<const DataObjects::ScalarFields*>(sizeZ, nullptr));
    for (unsigned int i = 0; i < frames; ++i) {
        const DataObjects::ImageVolumeVariant& volume = buffer.getFrame(i);
        scales.push_back({volume.GetScaleX(), volume.GetScaleY(), volume.GetScaleZ(), volume.GetScaleI()});
        attributes.push_back(&volume.GetAttributes());
        for (unsigned int j = 0; j < sizeZ && j < frameSizes[i].depth; ++j) {
            masks[i][j] = volume.getPlane(j).GetMask().GetRawPointer();
            fields[i][j] = &volume.getPlane(j).GetScalarFields();
        }
    }
    storeAttributeBlock(scales, buffer.GetGlobalAttributes(), attributes);
    if (m_maskStorage && !storeMasks(masks, size, frameSizes))
        return false;
    // Typed scalars are numbered after the image data, which counts as one component, and after
    // the mask if it is stored. The first scalar is thus component 1, or 2 with masks.
    if (!storeScalarFields(fields, scales, IsValidScalarField(), m_maskStorage ? 2 : 1, sizeZ, frames))
        return false;
    // Only differing frames need this table: the header gives just the largest extents, so each
    // frame's true size would otherwise be lost.
    if (different) {
        m_sections[EntryFrameSizeTable] = position();
        std::vector<FrameSize> table;
        for (const auto& own : frameSizes)
            table.push_back({own.width, own.height, own.depth});
        write(table.data(), table.size() * sizeof(FrameSize));
    }
    return storeOffsetTable();
}

bool StoreBufferLibFile::storeWholeImageBlock(const DataObjects::ImageBufferVariant& buffer, unsigned int sizeZ,
                                              std::uint64_t planeBytes, BufferApi::BufferPackType_t packType,
                                              unsigned int columns)
{
    const unsigned int frames = buffer.getFrameCount();
    // Joins all planes in memory so that the codec sees one block. The position of a plane is its
    // index times planeBytes, which holds only because frames of different size never come here.
    // With sizeZ 3, plane 2 of frame 1 starts at 5 times planeBytes.
    std::vector<std::uint8_t> block(std::size_t(planeBytes) * sizeZ * frames);
    for (unsigned int i = 0; i < frames; ++i)
        for (unsigned int j = 0; j < sizeZ; ++j)
            std::memcpy(block.data() + (std::size_t(i) * sizeZ + j) * planeBytes,
                        RawPixels(buffer.getFrame(i).getPlane(j).GetImageData()), std::size_t(planeBytes));
    return storeBlock(block.data(), block.size(), packType, columns, true,
                      BufferApi::IM7::ByteElements(unsigned(m_bytesPerPixel), packType));
}

bool StoreBufferLibFile::storeRGBImageBuffer(const DataObjects::RGBImageBuffer& buffer)
{
    const unsigned int frames = buffer.getFrameCount();
    if (frames == 0) {
        setError(QStringLiteral("Can't store an image without frames."), false);
        return false;
    }
    const unsigned int width = buffer.getFrame(0).GetWidth();
    const unsigned int height = buffer.getFrame(0).GetHeight();
    if (width == 0 || height == 0) {
        setError(QStringLiteral("Can't store a frame without image data."), false);
        return false;
    }
    // Unlike image buffers, RGB frames of different size have no fallback, because that would need
    // plane-wise storage.
    for (unsigned int i = 1; i < frames; ++i)
        if (buffer.getFrame(i).GetWidth() != width || buffer.getFrame(i).GetHeight() != height) {
            setError(QStringLiteral("Can't store a RGB image with frames of different size."), false);
            return false;
        }
    // Readers take RGB images from one block only: nothing is written for plane-wise storage.
    if (m_planeWise) {
        setError(QStringLiteral("Plane wise storage and loading not yet supported for RGB images!"), false);
        return false;
    }
    const Math::Size3T<unsigned int> size(width, height, 1);
    const std::vector<Math::Size3T<unsigned int>> frameSizes(frames, size);
    if (!storeHeader(BufferApi::DT_RGB, size, frameSizes, false, VectorLayout()))
        return false;
    const std::size_t pixels = std::size_t(width) * height;
    std::vector<std::uint32_t> quads(pixels * frames);
    for (unsigned int i = 0; i < frames; ++i) {
        const DataObjects::RGBImage& image = buffer.getFrame(i);
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x) {
                const RgbQuad quad = image.GetPixelAsRGBQUAD(x, y);
                // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte stays
                // 0. Red 255, green 128, blue 0 become 0xFF8000.
                quads[i * pixels + std::size_t(y) * width + x] =
                    (std::uint32_t(quad.rgbRed) << 16) | (std::uint32_t(quad.rgbGreen) << 8) | quad.rgbBlue;
            }
    }
    if (!storeBlock(quads.data(), quads.size() * sizeof(std::uint32_t), wholeBlockPackType(), width, true, false))
        return false;

    std::vector<FrameScales> scales;
    std::vector<const DataObjects::Attributes*> attributes;
    PlaneMasks masks;
    PlaneScalarFields fields;
    for (unsigned int i = 0; i < frames; ++i) {
        const DataObjects::RGBImage& image = buffer.getFrame(i);
        scales.push_back({image.GetScaleX(), image.GetScaleY(), IdentityScale(), image.GetScaleI()});
        attributes.push_back(&image.GetAttributes());
        masks.push_back({image.GetMask().GetRawPointer()});
        fields.push_back({&image.GetScalarFields()});
    }
    storeAttributeBlock(scales, buffer.GetGlobalAttributes(), attributes);
    if (m_maskStorage && !storeMasks(masks, size, frameSizes))
        return false;
    if (!storeScalarFields(fields, scales, IsValidScalarField(), m_maskStorage ? 2 : 1, 1, frames))
        return false;
    return storeOffsetTable();
}

// Stores vector frames either as records, one for each component plane, or as one block of floats.
// The two forms order their planes differently and keep the enabled flags in different places.
bool StoreBufferLibFile::storeVectorBuffer(const DataObjects::VectorBuffer& buffer)
{
    const unsigned int frames = buffer.getFrameCount();
    if (frames == 0 || buffer.getFrame(0).GetWidth() == 0 || buffer.getFrame(0).GetHeight() == 0
        || buffer.getFrame(0).GetDepth() == 0) {
        setError(QStringLiteral("Can't store a frame without vector data."), false);
        return false;
    }
    const DataObjects::VectorVolume& first = buffer.getFrame(0);
    const Math::Size3T<unsigned int> size = first.GetSize();
    // The header describes one layout, so the frames must agree in size, in the number of choices
    // and in having Vz.
    for (unsigned int i = 1; i < frames; ++i) {
        const Math::Size3T<unsigned int> own = buffer.getFrame(i).GetSize();
        if (own.width != size.width || own.height != size.height || own.depth != size.depth
            || buffer.getFrame(i).GetChoicesCount() != first.GetChoicesCount()
            || buffer.getFrame(i).HasVz() != first.HasVz()) {
            setError(QStringLiteral("Can't store a vector field with frames of different size."), false);
            return false;
        }
    }
    VectorLayout layout;
    layout.choices = first.GetChoicesCount();
    layout.hasVz = first.HasVz();
    layout.gridX = first.GetGridX();
    layout.gridY = first.GetGridY();
    // A volume of one plane holds no grid Z (it is 1 whatever it was given): the file takes grid
    // X for it, as the buffer frame of a vector field does.
    layout.gridZ = size.depth > 1 ? first.GetGridZ() : first.GetGridX();
    const std::vector<Math::Size3T<unsigned int>> frameSizes(frames, size);
    // Vector components are floats, hence DT_FLOAT for the pixel size; the choices in the layout
    // decide the type code.
    if (!storeHeader(BufferApi::DT_FLOAT, size, frameSizes, false, layout))
        return false;

    const unsigned int e = layout.choices;
    const unsigned int f = layout.hasVz ? 3 : 2;
    const unsigned int off = e > 1 ? 1 : 0;
    // Number of float planes for one Z plane: e choices of f components, and one more for the
    // active choice when there are several. Four choices with Vz give 4 * 3 + 1 = 13; one choice
    // without Vz gives 2.
    const unsigned int g = e * f + off;
    const unsigned int sizeZ = size.depth;
    const std::size_t planeElements = std::size_t(size.width) * size.height;
    const char letters[3] = {'U', 'V', 'W'};
    // Maps a plane number to component and choice. With four choices and Vz, p = 5 gives component
    // 4 % 3 = 1 of choice 4 / 3 = 1. p must not be below off, as the subtraction is unsigned.
    auto component = [&](const DataObjects::VectorField& field, unsigned int p) {
        return field.GetRawPointer(DataObjects::tVectorComponent((p - off) % f), (p - off) / f);
    };
    if (m_planeWise) {
        // Plane-wise storage has one record more than the g planes: the enabled flags, written
        // last as k = g.
        const unsigned int n = g + 1;
        std::vector<std::uint64_t> table(std::size_t(n) * sizeZ * frames, 0);
        for (unsigned int i = 0; i < frames; ++i)
            for (unsigned int j = 0; j < sizeZ; ++j) {
                const DataObjects::VectorField& field = buffer.getFrame(i).getPlane(j);
                for (unsigned int k = 0; k <= g; ++k) {
                    ComponentPlaneHead head{};
                    const void* data = nullptr;
                    std::size_t elementBytes = 4;
                    std::string name;
                    if (k == 0 && off == 1) {
                        head.DataType = BufferApi::DT_INT32;
                        name = "ACTIVE_CHOICE";
                        data = field.GetActiveChoiceRawPointer();
                    } else if (k == g) {
                        head.DataType = BufferApi::DT_BYTE;
                        name = "ENABLED";
                        data = field.GetEnabledRawPointer();
                        elementBytes = 1;
                    } else {
                        head.DataType = BufferApi::DT_FLOAT;
                        // Letter and choice number of the component: k = 5 with four choices and
                        // Vz gives "V1". It uses the same mapping as component(), so name and data
                        // stay together.
                        name = std::string(1, letters[(k - off) % f]) + std::to_string((k - off) / f);
                        data = component(field, k);
                    }
                    // Copies the terminating NUL too. The longest name, ACTIVE_CHOICE, needs 14
                    // bytes in head.Name.
                    std::memcpy(head.Name, name.c_str(), name.size() + 1);
                    // The component runs fastest, then the Z plane, then the frame. With n = 14
                    // and sizeZ = 2, record 5 of plane 0 in frame 1 is entry 5 + 14 * 2 = 33.
                    table[k + std::size_t(n) * (j + std::size_t(i) * sizeZ)] = position();
                    write(&head, sizeof head);
                    if (!storeBlock(data, elementBytes * planeElements, m_effectivePackType, size.width, false,
                                    BufferApi::IM7::ByteElements(unsigned(elementBytes), m_effectivePackType)))
                        return false;
                }
            }
        m_sections[EntryPlaneTable] = position();
        write(table.data(), table.size() * sizeof(std::uint64_t));
    } else {
        std::vector<float> block(std::size_t(g) * sizeZ * frames * planeElements);
        for (unsigned int i = 0; i < frames; ++i)
            for (unsigned int p = 0; p < g; ++p)
                for (unsigned int j = 0; j < sizeZ; ++j) {
                    const DataObjects::VectorField& field = buffer.getFrame(i).getPlane(j);
                    // In the single block the Z planes of one component lie together, unlike in
                    // the plane table. With g = 13 and sizeZ = 2, component 0 of plane 1 in frame
                    // 1 is plane 27 of the block.
                    float* out = block.data() + ((std::size_t(i) * g + p) * sizeZ + j) * planeElements;
                    if (p == 0 && off == 1) {
                        const int* active = field.GetActiveChoiceRawPointer();
                        const bool* enabled = field.GetEnabledRawPointer();
                        // The choice is stored counted from 1, so that 0 is free to mark a
                        // disabled vector: an enabled vector with active choice 2 gives 3.0. The
                        // flags thus need no field of their own here.
                        for (std::size_t v = 0; v < planeElements; ++v)
                            out[v] = enabled[v] ? float(active[v] + 1) : 0.0f;
                    } else {
                        std::memcpy(out, component(field, p), planeElements * sizeof(float));
                    }
                }
        if (!storeBlock(block.data(), block.size() * sizeof(float), wholeBlockPackType(), size.width, true, false))
            return false;
    }

    std::vector<FrameScales> scales;
    std::vector<const DataObjects::Attributes*> attributes;
    PlaneMasks masks(frames, std::vector<const bool*>(sizeZ, nullptr));
    PlaneScalarFields fields(frames, std::vector<const DataObjects::ScalarFields*>(sizeZ, nullptr));
    for (unsigned int i = 0; i < frames; ++i) {
        const DataObjects::VectorVolume& volume = buffer.getFrame(i);
        scales.push_back({volume.GetScaleX(), volume.GetScaleY(), volume.GetScaleZ(), volume.GetScaleI()});
        attributes.push_back(&volume.GetAttributes());
        for (unsigned int j = 0; j < sizeZ; ++j) {
            masks[i][j] = volume.getPlane(j).GetMask().GetRawPointer();
            fields[i][j] = &volume.getPlane(j).GetScalarFields();
        }
    }
    storeAttributeBlock(scales, buffer.GetGlobalAttributes(), attributes);
    if (m_maskStorage && !storeMasks(masks, size, frameSizes))
        return false;
    std::vector<std::uint16_t> validity;
    IsValidScalarField isValid;
    // A one-choice block has no choice plane to mark disabled vectors, so the flags are stored as
    // a field of 16-bit ones and zeros.
    if (m_singleChoiceValidity) {
        validity.resize(std::size_t(frames) * sizeZ * planeElements);
        for (unsigned int i = 0; i < frames; ++i)
            for (unsigned int j = 0; j < sizeZ; ++j) {
                const bool* enabled = buffer.getFrame(i).getPlane(j).GetEnabledRawPointer();
                for (std::size_t v = 0; v < planeElements; ++v)
                    validity[(std::size_t(i) * sizeZ + j) * planeElements + v] = enabled[v] ? 1 : 0;
            }
        // Points into validity, which must stay unchanged and alive until storeScalarFields has
        // returned. Without this step data stays null and no flags record is written.
        isValid = {validity.data(), size.width, size.height, sizeZ, frames};
    }
    // Number of the first typed scalar, after the vector components, two further places and the
    // mask if stored. Four choices with Vz and masks give 3 * 4 + 2 + 1 = 15; one choice without
    // either gives 4.
    const unsigned int base = (2 + (layout.hasVz ? 1 : 0)) * e + 2 + (m_maskStorage ? 1 : 0);
    if (!storeScalarFields(fields, scales, isValid, base, sizeZ, frames))
        return false;
    return storeOffsetTable();
}

// Writes masks as one byte for each pixel, in planes or as one block to match the main data. Each
// form has its own entry in the offset table.
bool StoreBufferLibFile::storeMasks(const PlaneMasks& masks, const Math::Size3T<unsigned int>& size,
                                    const std::vector<Math::Size3T<unsigned int>>& frameSizes)
{
    const std::size_t frames = masks.size();
    const unsigned int sizeZ = size.depth;
    if (m_planeWise) {
        // Masks are kept exactly: no pack type that keeps only a field of each word.
        const BufferApi::BufferPackType_t packType =
            m_effectivePackType == 0 || IsFixedBits(m_effectivePackType) ? 2 : m_effectivePackType;
        std::vector<std::uint64_t> table(frames * sizeZ, 0);
        for (std::size_t d = 0; d < frames; ++d)
            for (unsigned int b = 0; b < sizeZ; ++b) {
                // A frame with fewer planes has no mask here; its table entry stays 0.
                if (!masks[d][b])
                    continue;
                table[b + d * sizeZ] = position();
                // Each plane carries its own pack type, since it can differ from the header's:
                // type 0 and the fixed-bit types are replaced by 2.
                writeI32(packType);
                if (!storeBlock(masks[d][b], std::uint64_t(frameSizes[d].width) * frameSizes[d].height, packType,
                                frameSizes[d].width, false, true,
                                QStringLiteral("Can't write compressed mask plane: ")))
                    return false;
            }
        m_sections[EntryMaskPlaneTable] = position();
        write(table.data(), table.size() * sizeof(std::uint64_t));
        return true;
    }
    const std::size_t planeBytes = std::size_t(size.width) * size.height;
    std::vector<std::uint8_t> block(planeBytes * sizeZ * frames);
    // Without plane-wise storage all frames have the same size, so the caller has filled each
    // entry and one plane size fits all.
    for (std::size_t d = 0; d < frames; ++d)
        for (unsigned int b = 0; b < sizeZ; ++b)
            std::memcpy(block.data() + (d * sizeZ + b) * planeBytes, masks[d][b], planeBytes);
    // The requested type decides, not the effective one: a request other than 0 packs the mask
    // with type 2 even where the main data is stored unpacked. The type is written before the
    // block.
    if (m_requestedPackType != 0) {
        m_sections[EntryPackedMask] = position();
        writeI32(2);
        return storeBlock(block.data(), block.size(), 2, size.width, true, true,
                          QStringLiteral("Can't write compressed mask: "));
    }
    m_sections[EntryRawMask] = position();
    return storeBlock(block.data(), block.size(), 0, size.width, false, false, QStringLiteral("Can't write mask: "));
}

void StoreBufferLibFile::storeAttributeBlock(const std::vector<FrameScales>& scales,
                                             const DataObjects::Attributes& global,
                                             const std::vector<const DataObjects::Attributes*>& frameAttributes)
{
    // The block is a run of tags, each with its type and length before the data. First come the
    // scales of frame 0, then global attributes, those of each frame with its scales, the global
    // comment, time and date, and last the system attributes.
    m_sections[EntryExtendedHeader] = position();
    auto tag = [&](std::int32_t type, const std::string& data) {
        const TagHead head{type, std::int32_t(data.size())};
        write(&head, sizeof head);
        write(data.data(), data.size());
    };
    // Writes the Latin-1 tag and, where TextTags supplies one, a UTF-8 tag of the same name and
    // value after it.
    auto nameValue = [&](const std::string& name, const QString& value) {
        const TextTagData tags = TextTags(name, value);
        tag(TagString, tags.latin1);
        if (tags.utf8)
            tag(TagStringUtf8, *tags.utf8);
    };
    // An empty suffix means the global container, which decides what TagOf leaves out. For a frame
    // the suffix is its number: "Gain" of frame 1 is written as "Gain1".
    auto attributesOf = [&](const DataObjects::Attributes& container, const std::string& suffix) {
        for (const DataObjects::Attribute& attribute : container.toStdVector()) {
            const AttributeTagKind kind = TagOf(attribute, suffix.empty());
            if (kind == AttributeTagKind::None)
                continue;
            const std::string written = attribute.name + suffix;
            const DataObjects::AttributeValue& value = attribute.value;
            if (kind == AttributeTagKind::Text) {
                nameValue(written, value.toString());
                continue;
            }
            std::string field = written;
            // Pads the name with NULs to a multiple of four that is longer than the name, so at
            // least one NUL ends it and the values start aligned within the data. Lengths 2, 5 and
            // 7 give 4, 8 and 12; a length of 3 gives 8.
            field.resize(((written.size() + 1) & ~std::size_t(3)) + 4, '\0');
            // Appends the elements to the padded name as raw memory. An empty list leaves just the
            // name.
            auto array = [&](std::int32_t type, const auto& values) {
                std::string data = field;
                data.append(reinterpret_cast<const char*>(values.data()),
                            values.size() * sizeof(typename std::decay_t<decltype(values)>::value_type));
                tag(type, data);
            };
            switch (value.GetType()) {
            case DataObjects::AttributeValue::UInt16List:
                array(TagWordArray, value.value<std::vector<unsigned short>>());
                break;
            case DataObjects::AttributeValue::Int32List:
                array(TagIntArray, value.value<std::vector<int>>());
                break;
            case DataObjects::AttributeValue::FloatList:
                array(TagFloatArray, value.value<std::vector<float>>());
                break;
            case DataObjects::AttributeValue::DoubleList:
                array(TagDoubleArray, value.value<std::vector<double>>());
                break;
            default:
                break;
            }
        }
    };
    // The scale tags hold the first frame's scales only; the FrameScale texts below give those of
    // each frame. There is at least one frame, as the store routines refuse empty buffers.
    const FrameScales& first = scales.front();
    tag(TagScaleX, ScaleRecord(first.scaleX));
    tag(TagScaleY, ScaleRecord(first.scaleY));
    tag(TagScaleZ, ScaleRecord(first.scaleZ));
    tag(TagScaleI, ScaleRecord(first.scaleI));
    attributesOf(global, std::string());
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const std::string suffix = std::to_string(i);
        attributesOf(*frameAttributes[i], suffix);
        nameValue("FrameScaleX" + suffix, ScaleForm::ToText(scales[i].scaleX));
        nameValue("FrameScaleY" + suffix, ScaleForm::ToText(scales[i].scaleY));
        nameValue("FrameScaleZ" + suffix, ScaleForm::ToText(scales[i].scaleZ));
        nameValue("FrameScaleI" + suffix, ScaleForm::ToText(scales[i].scaleI));
    }
    // Time and date are read as UTF-8, the comment as Latin-1; one that its tag does not give back
    // follows it as a text tag.
    auto ownTag = [&](std::int32_t type, const std::string& name) {
        const bool held = global.contains(name);
        const QString value = held ? global.attributeValue(name).toString() : QString();
        // The tag is written even when the attribute is missing, with the data for an empty text.
        tag(type, OwnTagData(type, value));
        // The additional text tag is written only for an attribute that exists and whose own tag
        // would lose something.
        if (held && !OwnTagGivesBack(type, value))
            nameValue(name, value);
    };
    ownTag(TagComment, Attr::comment);
    ownTag(TagTime, Attr::time);
    ownTag(TagDate, Attr::date);
    for (const auto& [name, value] : SystemAttributes::Get())
        nameValue(name.toLatin1().toStdString(), value);
    // Eight zero bytes close the run of tags.
    const std::uint8_t end[8] = {};
    write(end, sizeof end);
}

bool StoreBufferLibFile::storeScalarFields(const PlaneScalarFields& fields, const std::vector<FrameScales>& scales,
                                           const IsValidScalarField& isValid, unsigned int componentIndexBase,
                                           unsigned int sizeZ, unsigned int frameCount)
{
    // The names on the first plane of the first frame serve as the list for the whole buffer. That
    // plane exists, because the store routines refuse an empty first frame.
    const DataObjects::ScalarFields& first = *fields[0][0];
    // With neither fields nor flags no section is written, and its offset stays 0.
    if (first.empty() && !isValid.data)
        return true;
    const QList<QString> all = first.GetNames();
    auto fieldOn = [&](unsigned int frame, unsigned int plane, const QString& name) {
        return fields[frame][plane]->Get(name);
    };
    // The scale of a frame is taken from its first plane; the file has one value scale for each
    // field and frame in the sections written from here.
    auto scaleOf = [&](unsigned int frame, const QString& name) { return fieldOn(frame, 0, name)->GetScaleI(); };
    // All names and scales are checked before the section starts. A refusal is raised and not
    // returned, so store() drops the file and passes it on to the caller.
    for (const QString& name : all) {
        RTE_VERIFY(!StoredScalarName(name).empty(), QStringLiteral("Can't store a scalarfield without name."));
        for (unsigned int j = 0; j < frameCount; ++j)
            if (fields[j][0] && fields[j][0]->Contains(name))
                if (const QString refusal = ScaleRecordRefusal(scaleOf(j, name), name); !refusal.isEmpty())
                    RTE_THROW(RTE::VerificationFailed, refusal);
    }
    auto sectionScale = [&](const Mv::LinearScale& scale) { WriteSectionScale(m_file->get(), scale); };
    // The length does not count the NUL that is written with the name: "Peak" gives the number 4
    // and then five bytes.
    auto sectionName = [&](const std::string& name) {
        writeI32(std::int32_t(name.size()));
        write(name.c_str(), name.size() + 1);
    };

    const auto base = std::int32_t(componentIndexBase);
    // Units and descriptions that the records' Latin-1 scales cannot hold, in UTF-8 for every frame,
    // addressed by the place of the field's name among the names given.
    auto storeWideTexts = [&](const auto& names) {
        // A field is listed once, as soon as one frame needs it; the second loop then writes its
        // texts for all frames. The index refers to the list passed in, so that list must be the
        // one whose order the records follow.
        std::vector<std::int32_t> wide;
        for (std::size_t i = 0; i < std::size_t(names.size()); ++i)
            for (unsigned int j = 0; j < frameCount; ++j) {
                const Mv::LinearScale& scale = scaleOf(j, names[i]);
                if (ChangesInLatin1(scale.getUnit()) || ChangesInLatin1(scale.getDescription())) {
                    wide.push_back(std::int32_t(i));
                    break;
                }
            }
        if (wide.empty())
            return;
        m_sections[EntryComponentTexts] = position();
        writeI32(std::int32_t(wide.size()));
        for (const std::int32_t i : wide) {
            writeI32(base + i);
            for (unsigned int j = 0; j < frameCount; ++j) {
                const Mv::LinearScale& scale = scaleOf(j, names[i]);
                const QByteArray unit = scale.getUnit().toUtf8();
                const QByteArray description = scale.getDescription().toUtf8();
                // Lengths count UTF-8 bytes, not characters, and no NUL follows: a unit of one
                // Greek omega has length 2.
                writeI32(std::int32_t(unit.size()));
                write(unit.constData(), std::size_t(unit.size()));
                writeI32(std::int32_t(description.size()));
                write(description.constData(), std::size_t(description.size()));
            }
        }
    };

    if (m_planeWise) {
        // Plane-wise records go in plane by plane; their pack type is the header's.
        const BufferApi::BufferPackType_t packType = IsFixedBits(m_effectivePackType) ? 0 : m_effectivePackType;
        const std::size_t names = std::size_t(all.size());
        // Ordered by field, frame and plane. With 2 frames and sizeZ 3, plane 2 of frame 1 of
        // field 1 is entry (1 * 2 + 1) * 3 + 2 = 11. Missing planes keep 0.
        std::vector<std::uint64_t> table(names * frameCount * sizeZ, 0);
        for (std::size_t i = 0; i < names; ++i)
            for (unsigned int j = 0; j < frameCount; ++j)
                for (unsigned int k = 0; k < sizeZ; ++k) {
                    if (!fields[j][k])
                        continue;
                    const QString& name = all[qsizetype(i)];
                    // Type, size and scale come from the frame's first plane, so the field has to
                    // exist there before it is used.
                    if (!fields[j][0]->Contains(name)) {
                        setError(QStringLiteral("Scalar component of name %1 does not exist.").arg(name), false);
                        return false;
                    }
                    const auto head = fieldOn(j, 0, name);
                    const std::int32_t code = PlaneScalarCode(head->GetDataType());
                    if (code == 0) {
                        setError(QStringLiteral("Can't store typed scalar with name %1 because of unsupported data "
                                                "type.")
                                     .arg(name),
                                 false);
                        return false;
                    }
                    table[(i * frameCount + j) * sizeZ + k] = position();
                    sectionName(StoredScalarName(name));
                    sectionScale(head->GetScaleI());
                    writeI32(code);
                    writeI32(packType);
                    const auto field = fieldOn(j, k, name);
                    // The size comes from the frame's first plane, so the other planes must have
                    // the same extent and element type.
                    const std::uint64_t bytes = std::uint64_t(head->GetWidth()) * head->GetHeight()
                                              * ListElementBytes(head->GetDataType());
                    if (!storeBlock(RawPixels(field->GetData()), bytes, packType, head->GetWidth(), false, false,
                                    QStringLiteral("Can't write plane of typed scalar: ")))
                        return false;
                }
        // The number of fields goes before the table; the other dimensions are the frame count and
        // depth from the header.
        m_sections[EntryFrameScalarTable] = position();
        writeI32(std::int32_t(names));
        write(table.data(), table.size() * sizeof(std::uint64_t));
        storeWideTexts(all);
        return true;
    }

    // The flags' name is kept out of the list, and their record goes last, so the numbers base + i
    // of the listed fields do not shift.
    std::vector<QString> listed;
    for (const QString& name : all)
        if (name != IsValidName)
            listed.push_back(name);
    const BufferApi::BufferPackType_t packValue = scalarPackValue();
    // Packed and unpacked records have separate offset entries, because only packed ones hold a
    // pack type word. The section that is not used keeps offset 0.
    m_sections[packValue != 0 ? EntryPackedScalarRecords : EntryScalarRecords] = position();
    writeI32(std::int32_t(listed.size() + (isValid.data ? 1 : 0)));
    for (const QString& name : listed) {
        // Size, type and scale in the record come from the first plane of the first frame; the
        // data of all frames is copied by that size and type.
        const auto head = fieldOn(0, 0, name);
        const unsigned int width = head->GetWidth();
        const unsigned int height = head->GetHeight();
        writeI32(std::int32_t(width));
        writeI32(std::int32_t(height));
        writeI32(std::int32_t(sizeZ));
        writeI32(std::int32_t(frameCount));
        writeI32(1);
        const DataObjects::E_DataType type = head->GetDataType();
        const std::int32_t code = ListScalarCode(type);
        if (code == 0) {
            setError(QStringLiteral("Can't store scalar field %1 because of unsupported data type").arg(name), false);
            return false;
        }
        writeI32(code);
        sectionName(StoredScalarName(name));
        // Five scales in a fixed order: X, Y and Z of the first frame, an identity scale and the
        // scale of the field's values. The flags record below writes five as well, to keep the
        // same layout.
        sectionScale(scales[0].scaleX);
        sectionScale(scales[0].scaleY);
        sectionScale(scales[0].scaleZ);
        sectionScale(IdentityScale());
        sectionScale(head->GetScaleI());
        if (packValue != 0)
            writeI32(packValue);
        const std::size_t elementBytes = ListElementBytes(type);
        const std::size_t planeElements = std::size_t(width) * height;
        std::vector<std::uint8_t> values(planeElements * elementBytes * sizeZ * frameCount);
        std::uint8_t* out = values.data();
        for (unsigned int j = 0; j < frameCount; ++j)
            for (unsigned int k = 0; k < sizeZ; ++k) {
                const auto field = fieldOn(j, k, name);
                const void* raw = RawPixels(field->GetData());
                // Bytes become 16-bit words here, to match code -4 and the 2 bytes from
                // ListElementBytes: a value of 200 is written as the word 200. Other types are
                // copied as they are.
                if (type == DataObjects::DT_BYTE) {
                    const auto* bytes = static_cast<const std::uint8_t*>(raw);
                    for (std::size_t e = 0; e < planeElements; ++e) {
                        const std::uint16_t word = bytes[e];
                        std::memcpy(out + 2 * e, &word, 2);
                    }
                } else {
                    std::memcpy(out, raw, planeElements * elementBytes);
                }
                out += planeElements * elementBytes;
            }
        if (!storeBlock(values.data(), values.size(), packValue, width, true, false,
                        QStringLiteral("Can't write data of typed scalar: ")))
            return false;
    }

    if (isValid.data) {
        writeI32(std::int32_t(isValid.width));
        writeI32(std::int32_t(isValid.height));
        writeI32(std::int32_t(isValid.depth));
        writeI32(std::int32_t(isValid.frameCount));
        writeI32(1);
        // The code ListScalarCode gives for 16-bit words, the type of the flags.
        writeI32(-4);
        sectionName(IsValidName.toStdString());
        for (int i = 0; i < 5; ++i)
            sectionScale(IdentityScale());
        if (packValue != 0)
            writeI32(packValue);
        const std::uint64_t bytes = std::uint64_t(isValid.frameCount) * isValid.depth * isValid.height
                                  * isValid.width * sizeof(std::uint16_t);
        if (!storeBlock(isValid.data, bytes, packValue, isValid.width, true, false,
                        QStringLiteral("Can't write data of typed scalar: ")))
            return false;
    }

    // The records above hold the first frame's value scale only. A field whose scale differs in a
    // later frame is listed here, and its scales for all frames are written. With one frame there
    // is nothing to compare.
    std::vector<std::int32_t> scaled;
    for (std::size_t i = 0; i < listed.size() && frameCount > 1; ++i)
        for (unsigned int j = 1; j < frameCount; ++j)
            if (ScalesDiffer(scaleOf(j, listed[i]), scaleOf(0, listed[i]))) {
                scaled.push_back(std::int32_t(i));
                break;
            }
    if (!scaled.empty()) {
        m_sections[EntryComponentScales] = position();
        writeI32(std::int32_t(scaled.size()));
        for (const std::int32_t i : scaled) {
            // The component's number in the file: with base 2 the third listed field is 4.
            writeI32(base + i);
            for (unsigned int j = 0; j < frameCount; ++j)
                sectionScale(scaleOf(j, listed[std::size_t(i)]));
        }
    }
    // Uses the same list as the records, so its numbers agree with them. The plane-wise branch
    // passes all names for the same reason.
    storeWideTexts(listed);
    return true;
}

// Has to be the last write of a store, because it saves the offsets that the earlier steps put
// into m_sections. Its own position is not recorded.
bool StoreBufferLibFile::storeOffsetTable()
{
    // Starts zeroed, so an entry beyond those copied stays 0, as does the entry of a section that
    // was not written.
    OffsetTable table{};
    std::copy(m_sections.begin(), m_sections.end(), table.begin());
    RTE::FileSystem::Write(m_file->get(), table.data(), sizeof table,
                           QStringLiteral("Can't write complete IM7 file. Maybe no space left on device."));
    return true;
}

} // namespace SetApi
