// Reading and writing the buffer files of a file-based set: buffers through the buffer import and
// export, data objects through the buffer-library reader and writer.
#include "Cohort/C_Set.h"

#include "Cohort/DataObjectSerialization/LoadBufferLibFile.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/ResizeImageToFrameSize.h"
#include "Cohort/SetProvenance.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/PathValueAttributes.h"
#include "Tessera/AllValuesValid.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/VectorBuffer.h"

#include <QMutexLocker>

namespace SetApi {

namespace {

// These texts are compared with getTypeIdentifier of the object being stored, so they must match
// it exactly; otherwise the file name and the pack settings are chosen as for another type.
const QString VectorBufferType = QStringLiteral("VectorBuffer");
const QString ImageBufferType = QStringLiteral("ImageBufferVariant");
const QString RgbImageBufferType = QStringLiteral("RGBImageBuffer");

// A path of this many characters or more cannot be stored.
constexpr qsizetype MaxPathLength = 260;

// Decides which of the two groups of pack settings a data object gets: these integer types use the
// word settings, other pixel types the second group.
bool IsWordPixelType(DataObjects::E_DataType type)
{
    return type == DataObjects::DT_BYTE || type == DataObjects::DT_WORD || type == DataObjects::DT_INT32 ||
           type == DataObjects::DT_UINT32;
}

bool AllValid(const DataObjects::Variant& object)
{
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object))
        return DataObjects::AllValuesValid(*images);
    if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(&object))
        return DataObjects::AllValuesValid(*vectors);
    if (const auto* rgb = dynamic_cast<const DataObjects::RGBImageBuffer*>(&object))
        return DataObjects::AllValuesValid(*rgb);
    // An object of another type counts as not fully valid, so store leaves mask storage on for it.
    return false;
}

// Callers pass the path as FixPath returned it, since that is the one written, and do so before
// export or writer start.
void CheckPathLength(const QString& path)
{
    if (path.size() >= MaxPathLength)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't store buffer: Total path and file name length must not "
                                                 "exceed %1 characters: %2")
                                      .arg(MaxPathLength)
                                      .arg(path));
}

// A file that the reader refused for its version is reported with that version.
void ThrowOnVersionConflict(const LoadBufferLibFile& reader)
{
    const QVersionNumber& version = reader.bufferStructureInformation().fileVersion;
    if (!version.isNull())
        RTE_THROW(RTE::VersionConflict, version.majorVersion(), version.minorVersion());
}

} // namespace

// Also called when a file was found but yielded no object. Callers rely on it not returning:
// LoadBuffer would otherwise dereference a null buffer.
void C_Set::throwGap(unsigned int index) const
{
    RTE_THROW(RTE::Exception,
              QStringLiteral("Gap (=missing buffer) in the numbering of the set data files: %1 doesn't exist in %2")
                  .arg(index)
                  .arg(m_path));
}

QString C_Set::pathOfExactly(unsigned int index) const
{
    unsigned int found = index;
    QString path;
    // GetNext may answer with another index than the one asked for. If 2 is wanted and it reports
    // 3, this is a gap, and element 3 must not pass for element 2.
    if (!GetNext(found, path) || found != index)
        throwGap(index);
    return RTE::FileSystem::FixPath(path);
}

QString C_Set::nameForStore(bool isVector, unsigned int index, const QString& title, const QString& suffix) const
{
    // The map is brought up to date before the lookup, as a missed file would get a second name
    // for the same index. Title and suffix matter only when the index has no file yet.
    UpdateFilenameMap(RefreshWhenStale);
    // An index that has a file is written under that file's name.
    const QString existing = filenameFor(index);
    return existing.isEmpty() ? GetStorageName(isVector, index, title, suffix) : existing;
}

// Called once the file is written; a store that throws does not get here, so nothing is announced
// for it. Attributes and structure are cached for index 0 alone, so other indexes need no reset.
void C_Set::afterStore(unsigned int index, const QString& name)
{
    notifyStoreBuffer(index);
    notifyDataOrSizeChanged();
    // What was read of an overwritten first file no longer answers for it.
    if (index == 0)
        resetIndexZeroCaches();
    AddFilenameToMap(index, name);
}

// Buffers

std::unique_ptr<BufferApi::I_Buffer> C_Set::LoadBuffer(unsigned int index) const
{
    return m_folder.read([&] {
        const QString path = pathOfExactly(index);
        BufferApi::FileParameters parameters;
        if (GetSetType() == SET_TYPE_PLOT)
            parameters["SetLegacyProfile"] = true;
        // ImportBuffer returns a raw pointer. Taking ownership at once frees the buffer should
        // assigning the set attributes throw.
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::ImportBuffer(path, parameters));
        if (!buffer)
            throwGap(index);
        AssignCurrentSetAttributes(*buffer, m_path, index, GetTypeIdentifier());
        return buffer;
    });
}

void C_Set::StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index)
{
    StoreBufferWithParametersThrows(buffer, index, QString(), QString());
}

void C_Set::AppendBuffer(const BufferApi::I_Buffer* buffer)
{
    // Goes one past the highest index, not to the count: with files 0, 1 and 5 the new one gets 6,
    // and gaps stay open. An empty set has no highest index, hence the separate 0.
    StoreBuffer(buffer, isEmpty() ? 0 : GetIndexMax() + 1);
}

void C_Set::StoreBufferWithParametersThrows(const BufferApi::I_Buffer* buffer, unsigned int index,
                                            const QString& title, const QString& suffix)
{
    if (!buffer)
        RTE_THROW(RTE::Exception, QStringLiteral("Source buffer is empty."));
    // Frame 0 is asked below for the kind of file name, the data type and the size, so a buffer
    // without frames has to be refused first.
    if (buffer->GetNumberOfFrames() == 0)
        RTE_THROW(RTE::Exception, QStringLiteral("Source buffer has no frames."));
    const QString name = nameForStore(buffer->IsVectorFrame(0), index, title, suffix);
    const QString path = RTE::FileSystem::FixPath(m_path + QStringLiteral("/") + name);
    CheckPathLength(path);

    const BufferApi::I_Frame* first = buffer->GetFrame(0);
    // The first frame speaks for the whole buffer: its data type selects the pack settings for all
    // frames.
    const bool word = first->GetDataType() == BufferApi::DT_WORD;
    int packType = word ? m_packTypeWord : m_packTypeOther;
    bool planeWise = word ? m_planeWiseWord : m_planeWiseOther;
    unsigned int sizeX = 0;
    unsigned int sizeY = 0;
    unsigned int planes = 0;
    first->GetSize(sizeX, sizeY, planes);
    // A failure names the file, as the caller may not tell from it which store of the set failed.
    const auto exportBuffer = [&] {
        try {
            // Both settings are captured by reference, so the second call of the lambda exports
            // with the values changed in the handler below.
            BufferApi::ExportBuffer(buffer, path, {{"PackType", packType}, {"PlaneTable", planeWise}});
        } catch (...) {
            RTE::FileSystem::NameTargetInFailure(path, path);
            // The bare rethrow keeps the type of the exception, which the handler for refused
            // compression below depends on.
            throw;
        }
    };
    try {
        exportBuffer();
    } catch (const RTE::DataSizeTooLargeForCompression&) {
        // Gives up one setting and tries once more. With 20 planes and plane-wise storage off,
        // that storage is switched on and the pack type kept; with 1 plane, or plane-wise storage
        // already on, the pack type drops to 0. If it was 0 before, nothing is left to change and
        // the failure goes to the caller, as does a failure of the second attempt.
        if (planes < 2 || planeWise) {
            if (packType == 0)
                throw;
            packType = 0;
        } else {
            planeWise = true;
        }
        exportBuffer();
    }
    afterStore(index, name);
}

// Data objects

std::unique_ptr<DataObjects::Variant> C_Set::load(unsigned int index) const
{
    return m_folder.read([&] {
        const QString path = pathOfExactly(index);
        LoadBufferLibFile reader(path, GetSetType() == SET_TYPE_PLOT, true);
        std::unique_ptr<DataObjects::Variant> object;
        if (reader.isValid()) {
            LoadBufferLibFile::Options options = BufferApi::CreateAttributesFromPathValues(path, true);
            DataObjects::AttributesContainer loadSet;
            AssignCurrentSetAttributes(loadSet, m_path, index, GetTypeIdentifier());
            // Runs after the path values are in place, so where both supply the same name the
            // value of the current set wins.
            for (const auto& [name, value] : loadSet)
                options[name] = value->toString();
            object = reader.load(options);
        } else {
            // Comes before the null check, so that a file refused for its version is not reported
            // as missing.
            ThrowOnVersionConflict(reader);
        }
        // A valid reader may still return no object, so this check serves both branches.
        if (!object)
            throwGap(index);
        return object;
    });
}

std::unique_ptr<DataObjects::ImageVariant> C_Set::loadPlane(unsigned int index, unsigned int frame,
                                                            unsigned int plane) const
{
    return m_folder.read([&] {
        const QString path = pathOfExactly(index);
        LoadBufferLibFile reader(path, GetSetType() == SET_TYPE_PLOT, true);
        std::unique_ptr<DataObjects::ImageVariant> image;
        if (reader.isValid()) {
            image = reader.loadPlane(frame, plane, false);
            // Sets that require one frame size get the plane fitted to the structure of the same
            // element: a plane of 1000 x 800 in a structure of 1024 x 800 is resized to the
            // latter.
            if (image && !supportsDifferentFrameSize()) {
                // Unless the structure of index 0 is already cached, this enters m_folder.read a
                // second time from within it, so read has to allow nesting.
                const DataObjects::BufferStructureInformation structure = GetBufferStructureInformation(index);
                if (image->GetWidth() != structure.sizeX || image->GetHeight() != structure.sizeY)
                    image = ResizeImageVariantToFrameSize(*image, {structure.sizeX, structure.sizeY});
            }
        } else {
            ThrowOnVersionConflict(reader);
        }
        if (!image)
            throwGap(index);
        return image;
    });
}

void C_Set::store(const DataObjects::Variant& object, unsigned int index)
{
    store(object, index, QString());
}

void C_Set::store(const DataObjects::Variant& object, unsigned int index, const QString& title)
{
    const QString type = object.getTypeIdentifier();
    const QString name = nameForStore(type == VectorBufferType, index, title, QString());
    const QString path = RTE::FileSystem::FixPath(m_path + QStringLiteral("/") + name);
    CheckPathLength(path);

    // RGB images count as word from the start and vector buffers do not; for image buffers the
    // first plane of the first frame decides below.
    bool word = type == RgbImageBufferType;
    // Stays 1 for anything but an image buffer, which rules out the plane-wise retry for the other
    // types.
    unsigned int planes = 1;
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(&object);
        images && type == ImageBufferType && images->getFrameCount() > 0) {
        const DataObjects::ImageVolumeVariant& first = images->getFrame(0);
        planes = first.GetDepth();
        // The depth is tested first, since plane 0 exists only in a volume that has planes.
        word = planes > 0 && IsWordPixelType(first.getPlane(0).GetDataType());
    }
    BufferApi::BufferPackType_t packType = word ? m_packTypeWord : m_packTypeOther;
    bool planeWise = word ? m_planeWiseWord : m_planeWiseOther;

    StoreBufferLibFile writer(path);
    writer.setPackType(packType);
    writer.setPlaneWiseStorage(planeWise);
    // With no invalid value in the object, a mask would carry no information.
    if (AllValid(object))
        writer.disableMaskStorage();
    bool stored = writer.store(object);
    // Up to two retries, each only while compression is what was refused. For 20 planes with a
    // non-zero pack type and plane-wise storage off, the attempts are: as configured, then
    // plane-wise, then plane-wise with pack type 0. Settings are changed before reopen, and
    // error() is asked again because it then describes the latest attempt. Failures of another
    // kind skip the retries.
    if (!stored && writer.error().compressionRefused) {
        if (planes > 1 && !planeWise) {
            writer.setPlaneWiseStorage(true);
            writer.reopen();
            stored = writer.store(object);
        }
        if (!stored && writer.error().compressionRefused && packType != 0) {
            writer.setPackType(0);
            writer.reopen();
            stored = writer.store(object);
        }
    }
    if (!stored)
        RTE_THROW(RTE::VerificationFailed, writer.error().message);
    afterStore(index, name);
}

void C_Set::append(const DataObjects::Variant& object)
{
    append(object, QString());
}

void C_Set::append(const DataObjects::Variant& object, const QString& title)
{
    // Follows the same numbering as AppendBuffer: one past the highest index, or 0 in an empty
    // set.
    store(object, isEmpty() ? 0 : GetIndexMax() + 1, title);
}

// Header information

DataObjects::GlobalAndFrameAttributes C_Set::GetAttributes(unsigned int index) const
{
    // Unlike the loading methods, this accepts the index GetNext settles on. If it answers 3 for a
    // request of 2, the attributes of element 3 are returned, with 3 as their index.
    unsigned int found = index;
    QString path;
    if (!GetNext(found, path))
        RTE_THROW(RTE::Exception, QStringLiteral("No buffer found in set %1").arg(m_path));
    if (found == 0) {
        QMutexLocker lock(&m_mutex);
        // Having frames marks the cache as filled. The lock ends with this block and is not held
        // while reading, so two threads may both read the first file and store the result in turn.
        if (!m_attributesOfFirst.frames.empty())
            return m_attributesOfFirst;
    }
    // What the first file held is kept only once it is known to be of the set opened.
    DataObjects::GlobalAndFrameAttributes attributes = m_folder.read([&] {
        unsigned int sizeX = 0;
        unsigned int sizeY = 0;
        unsigned int sizeZ = 0;
        unsigned int frames = 0;
        QVersionNumber version;
        // The size, frame and version variables are there because the call requires them; only the
        // returned header is used.
        std::unique_ptr<BufferApi::I_Buffer> header(BufferApi::GetImportInformation(
            RTE::FileSystem::FixPath(path), sizeX, sizeY, sizeZ, frames, true, version));
        if (!header)
            RTE_THROW(RTE::Exception, QStringLiteral("Buffer %1 not found in the set: %2").arg(found).arg(path));
        BufferApi::CreateAttributesFromPathValues(header.get(), m_path, false);
        return DataObjects::GetBufferAttributes(*header);
    });
    // Done before the result is cached, so that a cached answer carries the set attributes too.
    AssignCurrentSetAttributes(attributes.global, m_path, found, GetTypeIdentifier());
    if (found == 0) {
        QMutexLocker lock(&m_mutex);
        m_attributesOfFirst = attributes;
    }
    return attributes;
}

DataObjects::BufferStructureInformation C_Set::GetBufferStructureInformation(unsigned int index) const
{
    unsigned int found = index;
    QString path;
    if (!GetNext(found, path))
        RTE_THROW(RTE::Exception, QStringLiteral("No buffer found in set %1").arg(m_path));
    // Stricter than GetAttributes: the structure of a neighbouring file is not accepted in place
    // of the one asked for.
    if (found != index)
        RTE_THROW(RTE::Exception, QStringLiteral("Gap (=missing buffer) in the numbering of the set's buffer-files."));
    if (index == 0) {
        QMutexLocker lock(&m_mutex);
        // A frame count above 0 marks the cache as filled; a first file without frames is
        // therefore read again on each call.
        if (m_structureOfFirst.frameCount > 0)
            return m_structureOfFirst;
    }
    const DataObjects::BufferStructureInformation structure = m_folder.read([&] {
        const LoadBufferLibFile reader(RTE::FileSystem::FixPath(path), GetSetType() == SET_TYPE_PLOT, true);
        if (!reader.isValid())
            RTE_THROW(RTE::Exception, QStringLiteral("Buffer %1 not found in the set: %2").arg(index).arg(path));
        return reader.bufferStructureInformation();
    });
    if (index == 0) {
        QMutexLocker lock(&m_mutex);
        m_structureOfFirst = structure;
    }
    return structure;
}

// Pack settings

bool C_Set::SetPackTypeWord(BufferApi::BufferPackType_t type)
{
    // Takes effect with the next store, which copies the setting into a local variable. A fallback
    // after refused compression changes that copy and leaves this value alone.
    m_packTypeWord = type;
    return true;
}

bool C_Set::SetPackTypeFloat(BufferApi::BufferPackType_t type)
{
    m_packTypeOther = type;
    return false;
}

bool C_Set::EnablePlaneWiseIM7StorageForWord()
{
    // With plane-wise storage on from the start, a store whose compression is refused goes
    // straight to pack type 0, having no plane-wise step left to try.
    m_planeWiseWord = true;
    return true;
}

bool C_Set::EnablePlaneWiseIM7StorageForFloat()
{
    // Covers whatever the store methods do not class as word, vector buffers included.
    m_planeWiseOther = true;
    return true;
}

} // namespace SetApi
