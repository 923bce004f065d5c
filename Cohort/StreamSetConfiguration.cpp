/*
 * Creates a stream set on disk and gathers the index by which its streams can later be read back.
 * A createSet call has to come first, since registering a writer and saving both need the folder
 * name it stores. Each registration draws a file prefix from the shared name builder, adds an
 * entry to the index and returns the prefix to the caller. The index stays in memory until save
 * writes it into the set folder, so entries registered after that need another save.
 */
#include "Cohort/StreamSetConfiguration.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/SetReplacement.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/TimeFormatter.h"
#include "Keel/OperatingSystem/WholeRead.h"

#include <QDir>
#include <QFileInfo>

namespace SetApi {

StreamSetConfiguration::StreamSetConfiguration() = default;

// The name and the place of the ".set" file are checked before anything is written, so a call
// refused there makes no folder. The folder comes next and the ".set" file last.
void StreamSetConfiguration::createSet(const QString& path, I_Set::E_SetType type, const QString& comments,
                                       const QString& extraText, const QString& identifier, const QString& title)
{
    const QString name = C_SetUtilities::PrepareSetName(path);
    RTE_VERIFY(!name.isEmpty(), QStringLiteral("Set name is empty."));
    Private::RefuseSetPlace(name);
    // A stream set is made new only: whatever lies in the place of its ".set" file, a link too, stays.
    const QString setFile = name + QStringLiteral(".set");
    if (RTE::FileSystem::EntryPresent(setFile))
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Failed to create stream set file: Set file %1 already exists.").arg(setFile));
    m_folder = name;
    if (const QString reason = RTE::FileSystem::MakeFolders(name); !reason.isEmpty())
        RTE_THROW(RTE::Exception, QStringLiteral("Could not create folder: ") + name + QStringLiteral(": ") + reason);

    C_DataSetParameter parameters;
    parameters.Add("SetIdentifier", identifier);
    parameters.SetValue("SetType", int(type));
    parameters.SetValue("SetTitle", title);
    parameters.SetValue("SetTime", Common::TimeFormatter::toISOFormat(C_SetUtilities::GetCurrentSetTime()));
    parameters.SetValue("SetComments", comments);

    // The appendix goes into the file as the rest of its text does, in UTF-8.
    QString reason;
    if (!C_SetUtilities::WriteSettings(setFile, parameters, extraText.toUtf8().toStdString(), &reason))
        RTE_THROW(RTE::Exception, QStringLiteral("Could not create set file: ") + setFile + QStringLiteral(": ") + reason);
}

// The set is complete before the raw data folder is tried. Only the last level of that folder is
// made, so its parent must exist; an empty name or an existing folder is passed over.
void StreamSetConfiguration::createSet(const QString& path, const QString& rawDataFolder, I_Set::E_SetType type,
                                       const QString& comments, const QString& extraText, const QString& identifier)
{
    createSet(path, type, comments, extraText, identifier, QString());
    if (!rawDataFolder.isEmpty() && !QFileInfo::exists(rawDataFolder) && !QDir().mkdir(rawDataFolder))
        RTE_THROW(RTE::Exception, QStringLiteral("Error creating directory %1 for raw data files.").arg(rawDataFolder));
}

void StreamSetConfiguration::createRecordingSet(const QString& path, const QString& comments,
                                                const QString& extraText, const QString& title)
{
    createSet(path, I_Set::E_SetType(4352), comments, extraText, QStringLiteral("StreamSet"), title);
}

// Throws std::bad_optional_access when no set was created before, as the destination is built from
// the stored folder.
QString StreamSetConfiguration::registerWriter(I_RecordingWriter& writer, const ContentPurpose& purpose)
{
    const QString type = writer.GetCorrespondingReaderType();
    const QString prefix = m_names.nextName(type);
    const QString folder = m_folder.value();
    writer.SetDestination(folder + QStringLiteral("/") + prefix);
    m_index.append(ReaderInfo(writer.GetCorrespondingReaderName(), type, prefix, writer.GetFormatDescription(), purpose));
    // Both flags are sticky: one writer with decoders or traces sets them for good, and later
    // writers without them do not clear them.
    m_decodersUsed = m_decodersUsed || writer.usesDecoders();
    m_traceWriters = m_traceWriters || writer.writesTraces();
    m_index.setDecodersUsed(m_decodersUsed);
    return prefix;
}

// Needs no set folder yet, since only the prefix goes into the index.
QString StreamSetConfiguration::registerTransformer(const DataObjects::FrameTransformer& transformer,
                                                    const ContentPurpose& purpose)
{
    const QString prefix = m_names.nextTransformerName();
    m_index.append(TransformerInfo(transformer, prefix, purpose));
    m_transformersRegistered = true;
    return prefix;
}

void StreamSetConfiguration::save() const
{
    // Only readers count here, so an index with nothing but transformers is refused.
    RTE_VERIFY(!m_index.empty(), QStringLiteral("No writers registered."));
    const QDir folder(m_folder.value());
    // These are the same two conditions that switch the index to version 2, so file name and root
    // element agree: "StreamSet.xml" gets "StreamCfg".
    const bool version2 = m_decodersUsed || m_transformersRegistered;
    m_index.save(folder.filePath(version2 ? QStringLiteral("StreamSet.xml") : QStringLiteral("ReaderConfiguration.xml")));
}

void StreamSetConfiguration::setFrameWriterContext(int context)
{
    switch (context) {
    case FrameContext:
        m_names.setIndexBase(0);
        m_names.setFrameFilePrefix(QStringLiteral("Frame"));
        break;
    case MaskContext:
        m_names.setIndexBase(0);
        m_names.setFrameFilePrefix(QStringLiteral("Mask"));
        break;
    case ScalarFieldContext:
        m_names.setIndexBase(0);
        m_names.setFrameFilePrefix(QStringLiteral("ScalarField"));
        break;
    // Takes CameraContext and any value outside the enum, 7 for example. This is the one context
    // that sets the index base to 1.
    default:
        m_names.setIndexBase(1);
        m_names.setFrameFilePrefix(QStringLiteral("Camera"));
        break;
    }
}

std::optional<QString> StreamSetConfiguration::folderName() const
{
    return m_folder;
}

// Counts reader entries; registered transformers are not included.
std::uint64_t StreamSetConfiguration::getWriterCount() const
{
    return m_index.size();
}

bool StreamSetConfiguration::hasTraceWriters() const
{
    return m_traceWriters;
}

} // namespace SetApi
