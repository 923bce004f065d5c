/*
 * Presents a recording as a set whose entries can be read but not stored, appended or removed.
 * Pixels, masks, scalar fields and the corruption state come from one StreamSetReader, which
 * GetReader makes at first use and shares between calls under a mutex. The named parameters are
 * separate: opening reads them from the ".set" file into memory, and a change goes to memory first
 * and then back to that file. A write that fails stays due and is tried again with the next change
 * or by Close, which also drops the reader.
 */
#include "Cohort/StreamSet.h"

#include "Cohort/AdditionalSettings.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/ReaderWriter/StreamSetIdentifier.h"
#include "Cohort/ResizeImageToFrameSize.h"
#include "Cohort/SetFilesLog.h"
#include "Cohort/SetProvenance.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/WholeRead.h"
#include "Keel/TimeFormatter.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/PathValueAttributes.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/Image.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/ImageData.h"
#include "Tessera/ImageVolume.h"
#include "Tessera/LazyMask.h"
#include "Tessera/PixelTypeDispatch.h"
#include "Tessera/ScalarFields.h"

#include <QFileInfo>

namespace SetApi::Private {

namespace {

// GetTypeIdentifier and both users of AssignCurrentSetAttributes take this one constant, so loaded
// entries carry the same type that the set reports.
const QString RecordingTypeIdentifier = QStringLiteral("SET_TYPE_ID_RECORDING");

// Passes an image through untouched when its size already fits or when the reader allows frames of
// different sizes. With a structure of 100 x 80, a 50 x 40 plane goes to ResizeImageToFrameSize,
// but stays 50 x 40 when differentFrameSizes is true. The image is taken by value, so the caller's
// pointer is empty afterwards and must be set from the result.
template <class T>
std::unique_ptr<DataObjects::Image<T>> ToFrameSize(std::unique_ptr<DataObjects::Image<T>> image,
                                                   const DataObjects::BufferStructureInformation& structure,
                                                   bool differentFrameSizes)
{
    if (differentFrameSizes || (image->GetWidth() == structure.sizeX && image->GetHeight() == structure.sizeY))
        return image;
    return ResizeImageToFrameSize(*image, Math::Size2T<unsigned int>(structure.sizeX, structure.sizeY));
}

// Each of the five lists must have an entry for this frame. All planes of a frame get the same
// values, as nothing here depends on z.
void GiveFrameAttributes(DataObjects::ImageVariant& image, const DataObjects::GlobalAndFrameAttributes& attributes,
                         unsigned int frame)
{
    image.SetAttributes(attributes.frames.at(frame));
    image.SetScaleX(attributes.scalesX.at(frame));
    image.SetScaleY(attributes.scalesY.at(frame));
    image.SetScaleZ(attributes.scalesZ.at(frame));
    image.SetScaleI(attributes.scalesI.at(frame));
}

} // namespace

std::unique_ptr<StreamSet> StreamSet::Open(const QString& path)
{
    return std::make_unique<StreamSet>(path);
}

// The path is normalised first, because the folder, the ".set" file and the reader's configuration
// name are all derived from m_path.
StreamSet::StreamSet(const QString& path) : m_path(C_SetUtilities::PrepareSetName(path))
{
    // The parameters and the folder held are of one set, the old one or the new one should a store
    // replace it meanwhile.
    m_folder = RTE::FileSystem::ReadSetWhole(m_path, [this] {
        // Starts from empty parameters, so that if the lambda runs again no key from an earlier
        // pass is left among the new ones.
        m_parameters = C_DataSetParameter();
        C_SetUtilities::ReadSetGroupVariables(m_path + QStringLiteral(".set"), m_parameters);
        return RTE::FileSystem::HeldFolder(m_path);
    });
}

StreamSet::~StreamSet()
{
    // Does little after an explicit Close that wrote everything: nothing is due and the reader is
    // already gone. Parameters that could not be written then are tried once more here.
    try {
        Close();
    } catch (...) {
        // Closing only writes the ".set" file back and drops the reader; a destructor never throws.
    }
}

// Makes the reader on demand. The lock covers both the test and the construction, so two threads
// asking at once get the same reader. The reference is used after the lock is released and is
// valid only until Close destroys the reader; callers must not keep it beyond that.
StreamSetReader& StreamSet::GetReader() const
{
    std::lock_guard<std::mutex> lock(m_readerLock);
    if (!m_reader) {
        // Kept in a local until the folder check has passed: if either step throws, m_reader stays
        // empty and the next call starts afresh instead of using a reader of another set.
        auto reader = std::make_unique<StreamSetReader>(getStreamSetConfigurationName(m_path));
        // The folder opened still lying at the set's path, the reader opened the set that was opened.
        m_folder.require();
        m_reader = std::move(reader);
    }
    return *m_reader;
}

QString StreamSet::GetTypeIdentifier() const
{
    return RecordingTypeIdentifier;
}

QString StreamSet::GetPath() const
{
    return m_path;
}

// An empty "SetTitle" counts as none. The fallback is the last part of the path: "data/run7" gives
// "run7".
QString StreamSet::GetTitle() const
{
    QString title;
    if (m_parameters.GetValue("SetTitle", title) && !title.isEmpty())
        return title;
    return QFileInfo(m_path).fileName();
}

bool StreamSet::IsOpen() const
{
    return !m_closed;
}

void StreamSet::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("StoreBuffer"));
}

void StreamSet::AppendBuffer(const BufferApi::I_Buffer*)
{
    RTE_THROW(RTE::Exception, QStringLiteral("AppendBuffer"));
}

// The order matters: date and time are overwritten after the path values are applied, so neither
// the stream's nor the path's values for them remain, and the attributes of the current set go on
// last.
std::unique_ptr<BufferApi::I_Buffer> StreamSet::LoadBuffer(unsigned int index) const
{
    std::unique_ptr<BufferApi::I_Buffer> buffer = GetReader().LoadBuffer(index);
    BufferApi::CreateAttributesFromPathValues(buffer.get(), m_path, false);
    BufferApi::C_BufferAttributes attributes(buffer.get());
    attributes.SetString(Attr::date, QStringLiteral("---"));
    attributes.SetString(Attr::time, QStringLiteral("---"));
    AssignCurrentSetAttributes(*buffer, m_path, index, RecordingTypeIdentifier);
    return buffer;
}

DataObjects::GlobalAndFrameAttributes StreamSet::GetAttributes(unsigned int index) const
{
    DataObjects::GlobalAndFrameAttributes attributes = GetReader().GetAttributes(index);
    // A global attribute of the same name read from the stream is removed first, so the value
    // derived from the path replaces it.
    for (const auto& [name, value] : BufferApi::CreateAttributesFromPathValues(m_path, false)) {
        attributes.global.remove(name);
        attributes.global.setAttributeValue(name, value);
    }
    AssignCurrentSetAttributes(attributes.global, m_path, index, RecordingTypeIdentifier);
    return attributes;
}

// Builds the whole entry in memory, frame by frame and plane by plane within a frame. With 2
// frames and 3 planes, six images are read and two volumes of three planes result. The pixel type
// T comes from the structure and holds for the whole entry.
std::unique_ptr<DataObjects::Variant> StreamSet::load(unsigned int index) const
{
    const DataObjects::BufferStructureInformation structure = GetBufferStructureInformation(index);
    const DataObjects::GlobalAndFrameAttributes attributes = GetAttributes(index);
    const StreamSetReader& reader = GetReader();
    return DataObjects::Private::DispatchPixelType(
        structure.dataType, QStringLiteral("Data type not supported yet."),
        [&](auto tag) -> std::unique_ptr<DataObjects::Variant> {
            using T = typename decltype(tag)::type;
            std::vector<DataObjects::ImageVolume<T>> volumes;
            for (unsigned int f = 0; f < structure.frameCount; ++f) {
                typename DataObjects::ImageVolume<T>::Planes planes;
                for (unsigned int z = 0; z < structure.sizeZ; ++z) {
                    std::unique_ptr<DataObjects::ImageDataVariant> data = reader.loadImagePlane(index, f, z);
                    // The size is taken before the data is moved into the image below. The mask is
                    // loaded at this stored size, so that it belongs to the image before any
                    // resizing.
                    const Math::Size2T<unsigned int> size(data->GetWidth(), data->GetHeight());
                    auto image = std::make_unique<DataObjects::Image<T>>(std::move(*data),
                                                                         reader.loadMaskPlane(index, f, z, size));
                    image = ToFrameSize(std::move(image), structure, reader.useDifferentFrameSizes());
                    GiveFrameAttributes(*image, attributes, f);
                    // Measured again after ToFrameSize, since the scalar fields must match the
                    // final image and not the stored plane. A null result means the plane has no
                    // fields and is skipped.
                    const Math::Size2T<unsigned int> imageSize(image->GetWidth(), image->GetHeight());
                    if (std::unique_ptr<DataObjects::ScalarFields> fields =
                            reader.loadScalarFieldsPlane(index, f, z, imageSize))
                        image->GetScalarFields().MoveFrom(std::move(*fields));
                    planes.push_back(std::shared_ptr<DataObjects::Image<T>>(std::move(image)));
                }
                DataObjects::ImageVolume<T> volume(planes);
                volume.SetAttributes(attributes.frames.at(f));
                volumes.push_back(std::move(volume));
            }
            return std::make_unique<DataObjects::ImageBuffer<T>>(std::move(volumes), attributes.global);
        });
}

// Reads one plane without loading the rest of the entry. Unlike load, it takes the pixel type from
// the plane's own data, and it attaches the mask only after resizing.
std::unique_ptr<DataObjects::ImageVariant> StreamSet::loadPlane(unsigned int index, unsigned int frame,
                                                                unsigned int plane) const
{
    const DataObjects::BufferStructureInformation structure = GetBufferStructureInformation(index);
    const StreamSetReader& reader = GetReader();
    std::unique_ptr<DataObjects::ImageDataVariant> data = reader.loadImagePlane(index, frame, plane);
    const int pixelType = data->GetDataType();
    std::unique_ptr<DataObjects::ImageVariant> image = DataObjects::Private::DispatchPixelType(
        pixelType, QStringLiteral("Data type not supported yet."),
        [&](auto tag) -> std::unique_ptr<DataObjects::ImageVariant> {
            using T = typename decltype(tag)::type;
            const unsigned int width = data->GetWidth();
            const unsigned int height = data->GetHeight();
            // The mask given here only fills the place until the real one is loaded at the final
            // size and put in by ReplaceMaskStrategy. Width and height are copied beforehand
            // because the data is moved away in this same call.
            auto typed = std::make_unique<DataObjects::Image<T>>(
                std::move(*data), std::make_unique<DataObjects::LazyMask>(width, height, true));
            return ToFrameSize(std::move(typed), structure, reader.useDifferentFrameSizes());
        });
    GiveFrameAttributes(*image, GetAttributes(index), frame);
    const Math::Size2T<unsigned int> size(image->GetWidth(), image->GetHeight());
    image->ReplaceMaskStrategy(reader.loadMaskPlane(index, frame, plane, size));
    if (std::unique_ptr<DataObjects::ScalarFields> fields = reader.loadScalarFieldsPlane(index, frame, plane, size))
        image->GetScalarFields().MoveFrom(std::move(*fields));
    return image;
}

DataObjects::BufferStructureInformation StreamSet::GetBufferStructureInformation(unsigned int index) const
{
    return GetReader().GetBufferStructureInformation(index);
}

bool StreamSet::isEmpty() const
{
    return GetReader().GetImageCount() == 0;
}

unsigned int StreamSet::getSize() const
{
    return GetReader().GetImageCount();
}

// Indices start at 0: five entries give 0 to 4. An empty set gives 0 for both bounds, as does a
// set with one entry, so callers must look at count to tell them apart.
void StreamSet::GetInfo(unsigned int& count, unsigned int& lowest, unsigned int& highest) const
{
    count = getSize();
    lowest = 0;
    highest = count == 0 ? 0 : count - 1;
}

// Each key is set and written on its own, so one call can write the ".set" file three times, and a
// failure in between leaves the file with only some of the new values.
void StreamSet::SetSourceMapping(unsigned int first, unsigned int increment, unsigned int last)
{
    SetParameter("SetStart", int(first));
    SetParameter("SetInc", int(increment));
    SetParameter("SetEnd", int(last));
}

void StreamSet::SetSourceName(const QString& name)
{
    SetParameter("SetSourceSet", name);
}

QString StreamSet::GetSourceSet() const
{
    return C_SetUtilities::GetSourceSet(m_path, m_parameters);
}

// Index 1 maps to "SetStart" itself: with a start of 10 and an increment of 5, index 3 gives 2 * 5
// + 10 = 20. "SetEnd" is not consulted, so the result is not limited by it.
unsigned int StreamSet::GetSourceIndex(unsigned int index) const
{
    int start = 0;
    int increment = 0;
    m_parameters.GetValue("SetStart", start);
    m_parameters.GetValue("SetInc", increment);
    return (index - 1u) * unsigned(increment) + unsigned(start);
}

I_Set::E_SetType StreamSet::GetSetType() const
{
    int type = 0;
    m_parameters.GetValue("SetType", type);
    return E_SetType(type);
}

// Nothing to refresh: getSize asks the reader at each call and no count is kept here.
void StreamSet::updateSize()
{
}

// True also when nothing was due. The flag is cleared only after a successful write, which is what
// keeps a failed change due.
bool StreamSet::WriteSetFile()
{
    if (!m_parametersChanged)
        return true;
    if (!C_SetUtilities::WriteSettings(m_path + QStringLiteral(".set"), m_parameters, std::string()))
        return false;
    m_parametersChanged = false;
    return true;
}

bool StreamSet::writeBack()
{
    // Must come before the call below, as WriteSetFile returns at once while the flag is false.
    m_parametersChanged = true;
    // Most callers report nothing; the change stays due and goes with the next write.
    if (WriteSetFile())
        return true;
    Private::LogUnwrittenFile(m_path + QStringLiteral(".set"));
    return false;
}

bool StreamSet::IsVirtualDataSet() const
{
    return false;
}

bool StreamSet::SetPackTypeWord(BufferApi::BufferPackType_t)
{
    return false;
}

bool StreamSet::SetPackTypeFloat(BufferApi::BufferPackType_t)
{
    return false;
}

bool StreamSet::EnablePlaneWiseIM7StorageForWord()
{
    return false;
}

bool StreamSet::EnablePlaneWiseIM7StorageForFloat()
{
    return false;
}

bool StreamSet::supportsRemoveItem() const
{
    return false;
}

void StreamSet::removeItem(unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("removeItem"));
}

void StreamSet::removeItemRange(unsigned int, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("removeItemRange"));
}

bool StreamSet::hasTraces() const
{
    return GetReader().HasFullTraces() || hasDevDataTraces();
}

// Full traces take precedence over those from device data. The sources tested are the same as in
// hasTraces; keep the two in step, or a set may announce traces and then give none.
std::vector<std::shared_ptr<DataObjects::I_Trace>> StreamSet::loadTraces() const
{
    if (GetReader().HasFullTraces())
        return GetReader().loadTraces();
    if (hasDevDataTraces())
        return loadTracesFromDevData(true);
    return {};
}

QString StreamSet::GetBufferTitle(unsigned int) const
{
    return QString();
}

// A failed write is logged, not raised, so the reader is dropped and the set marked closed in
// either case. The lock keeps the reset from running while GetReader is making the reader.
void StreamSet::Close()
{
    if (!WriteSetFile())
        Private::LogUnwrittenFile(m_path + QStringLiteral(".set"));
    std::lock_guard<std::mutex> lock(m_readerLock);
    m_reader.reset();
    m_closed = true;
}

bool StreamSet::HasExternalDataFiles() const
{
    return !GetExternalDataFiles().empty();
}

std::vector<QFileInfo> StreamSet::GetExternalDataFiles() const
{
    const QList<QFileInfo> files = GetReader().GetExternalDataFiles();
    return std::vector<QFileInfo>(files.begin(), files.end());
}

bool StreamSet::GetParameter(const std::string& name, int& value) const
{
    return m_parameters.GetValue(name, value);
}

bool StreamSet::GetParameter(const std::string& name, QString& value) const
{
    return m_parameters.GetValue(name, value);
}

// False has two meanings: the value was not accepted, and then nothing is written, or it was
// accepted but the file could not be written. In the second case memory already holds the new
// value.
bool StreamSet::SetParameter(const std::string& name, int value)
{
    return m_parameters.SetValue(name, value) && writeBack();
}

bool StreamSet::SetParameter(const std::string& name, const QString& value)
{
    return m_parameters.SetValue(name, value) && writeBack();
}

bool StreamSet::HasParameter(const std::string& name) const
{
    return m_parameters.Has(name);
}

void StreamSet::AddStringParameter(const std::string& name)
{
    m_parameters.Add(name, QString());
    writeBack();
}

void StreamSet::AddIntParameter(const std::string& name)
{
    m_parameters.Add(name, 0);
    writeBack();
}

// The bytes are taken as Latin-1, one character per byte, up to the first zero byte. UTF-8 text
// would have each non-ASCII character split into several. The same holds for the groups below.
void StreamSet::SetComment(const std::string& comment)
{
    SetParameter("SetComments", QString::fromLatin1(comment.c_str()));
}

void StreamSet::SetGroups(const std::string& groups)
{
    SetParameter("SetGroups", QString::fromLatin1(groups.c_str()));
}

void StreamSet::SetTime(const std::string& time)
{
    SetParameter("SetTime", Common::TimeFormatter::toISOFormat(QString::fromLatin1(time.c_str())));
}

void StreamSet::SetTitle(const QString& title)
{
    SetParameter("SetTitle", title);
}

// When repair is not allowed the reader is not even asked for, yet the call still counts as made.
// The set info is read, changed and written back so that its other fields survive, and corrupt is
// asked again because the repair may have changed it.
void StreamSet::Repair()
{
    if (m_repairAllowed && GetReader().Repair()) {
        AdditionalSettings::AdditionalSetInfo info = AdditionalSettings::readSetInfo(m_path);
        info.repaired = true;
        info.corrupt = GetReader().IsCorrupt();
        AdditionalSettings::writeSetInfo(m_path, info);
    }
    m_repairCalledBefore = true;
}

// Marks the repair as already called too, so code that checks HasRepairBeenCalledBefore sees the
// matter as settled.
void StreamSet::DontRepair()
{
    m_repairCalledBefore = true;
    m_repairAllowed = false;
}

bool StreamSet::HasRepairBeenCalledBefore() const
{
    return m_repairCalledBefore;
}

// Without a reader the stored set info answers, which spares opening the streams just for this
// question.
bool StreamSet::HasBeenRepaired() const
{
    {
        // The inner scope releases the lock before GetReader takes it again; std::mutex is not
        // recursive, so holding it across that call would deadlock.
        std::lock_guard<std::mutex> lock(m_readerLock);
        if (!m_reader)
            return AdditionalSettings::readSetInfo(m_path).repaired;
    }
    return GetReader().HasBeenRepaired();
}

QString StreamSet::GetDetailsOfRepair() const
{
    return GetReader().GetDetailsOfRepair();
}

// Although const, this may write to disk: the stored set info is brought into line when it differs
// from the reader's finding. ReaderFindsCorrupt gives the same answer without touching that info.
bool StreamSet::IsCorrupt() const
{
    const bool corrupt = ReaderFindsCorrupt();
    AdditionalSettings::AdditionalSetInfo info = AdditionalSettings::readSetInfo(m_path);
    if (info.corrupt != corrupt) {
        info.corrupt = corrupt;
        AdditionalSettings::writeSetInfo(m_path, info);
    }
    return corrupt;
}

bool StreamSet::ReaderFindsCorrupt() const
{
    return GetReader().IsCorrupt();
}

bool StreamSet::HasVersionConflict() const
{
    return GetReader().HasVersionConflict();
}

bool StreamSet::RepairEndsSound() const
{
    return GetReader().RepairEndsSound();
}

// The reference is obtained through the reader, so copy the states if they are needed after Close.
const StreamSetReader::CorruptionStates& StreamSet::GetCorruptionStates() const
{
    return GetReader().GetCorruptionStates();
}

const StreamSetReader::VersionConflictStates& StreamSet::GetVersionConflictStates() const
{
    return GetReader().GetVersionConflictStates();
}

// A null set also ends in the exception, since casting null gives null; the message then uses a
// fixed text because there is no path to ask for. On success the result shares ownership with the
// argument.
std::shared_ptr<StreamSet> CastToStreamSet(std::shared_ptr<I_Set> set)
{
    std::shared_ptr<StreamSet> stream = std::dynamic_pointer_cast<StreamSet>(set);
    if (!stream)
        RTE_THROW(RTE::VerificationFailed, QStringLiteral("CastToStreamSet failed for %1")
                                               .arg(set ? set->GetPath() : QStringLiteral("<empty set>")));
    return stream;
}

// Has the signature the factory expects for creating sets, but always throws, so recordings can be
// registered for opening only.
std::unique_ptr<I_Set> CreateStreamSet(const QString&, const QString&, I_Set::E_SetType)
{
    RTE_THROW(RTE::Exception, QStringLiteral("Not possible to create recording set."));
}

// Must run before the factory can open sets with this identifier through StreamSet::Open.
void registerStreamSet()
{
    C_SetFactory::Instance().registerIdentifier(
        StreamSetIdentifier, nullptr,
        [](const QString& path) -> std::unique_ptr<I_Set> { return StreamSet::Open(path); }, &CreateStreamSet);
}

} // namespace SetApi::Private
