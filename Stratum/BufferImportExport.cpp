/*
 * Picks a file plugin by the extension of a path and runs imports and exports through it. An
 * import reads from a C stream and then renews the attributes that tell where the buffer came
 * from. An export of a buffer file first passes a chain of checks; the first refusal text that is
 * not empty becomes the exception, before folders or files are touched. The query functions run
 * the same checks but return the text. The plugin writes to a part file, which is committed after
 * the stream is closed. RegisterFileTypes enters the formats of the table in the plugin registry.
 */
#include "Stratum/BufferImportExport.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/PartFiles.h"
#include "Keel/OperatingSystem/QFileAsFILE.h"
#include "Keel/PluginFactory.h"
#include "Keel/PluginRegistry.h"
#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/Buffer2File.IM7/BufferIM7.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/Buffer2File.IM7/IM7Layout.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/PathValueAttributes.h"

#include <QFile>

#include <cstdio>
#include <map>
#include <memory>

namespace BufferApi {

namespace {

struct FileType
{
    const char* name;
    const char* description;
    RTE::PluginCreator creator;
};

// A format added here also needs its name in IsBufferFileType to get the export checks and the
// renewed load attributes. The checks treat a type other than IM7 and VC7 as an older form.
const FileType FileTypes[] = {
    {"IM7", "Morvane image file format IM7", &C_IM7::Create},
    {"VC7", "Morvane file format VC7", &C_VC7::Create},
    {"IMG", "Morvane image file format IMG", &C_IMG::Create},
    {"DEZ", "Morvane image file format DEZ", &C_DEZ::Create},
    {"VEC", "Morvane vector file format VEC", &C_VEC::Create},
};

std::string FileTypeOf(const QString& path)
{
    // The result is the key for the plugin factory and for the comparisons below: a path ending in
    // .im7 or .Im7 gives IM7.
    return RTE::FileSystem::ExtractExtension(path, false).toUpper().toLatin1().toStdString();
}

// Makes a new plugin, which the caller owns. An unknown type and a plugin of another class end
// alike in an exception, and forWriting only picks its text.
std::unique_ptr<I_Buffer2File> FindPlugin(const std::string& type, bool forWriting)
{
    std::unique_ptr<RTE::I_Plugin> plugin =
        RTE::C_PluginFactory::GetInstance().CreatePluginObjectPtr(I_Buffer2File::Category, type);
    // The cast of a null plugin is null too. Ownership moves only after the cast has succeeded;
    // otherwise the first pointer still deletes the object when the exception leaves.
    if (auto* file = dynamic_cast<I_Buffer2File*>(plugin.get())) {
        plugin.release();
        return std::unique_ptr<I_Buffer2File>(file);
    }
    const QString quoted = QLatin1Char('\'') + QString::fromLatin1(type) + QLatin1Char('\'');
    if (forWriting)
        RTE_THROW(RTE::Exception, QStringLiteral("Can't write files of type ") + quoted);
    RTE_THROW(RTE::Exception, QStringLiteral("Can't read files of type ") + quoted);
}

// The file types of this library: buffer files, whose export writes the frames of a file with one
// size, kind and element type.
bool IsBufferFileType(const std::string& type)
{
    return type == "IMG" || type == "DEZ" || type == "VEC" || type == "IM7" || type == "VC7";
}

// A missing key and a value of another type both read as false, so an int 1 does not switch an
// option on.
bool BoolParameter(const FileParameters& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && std::holds_alternative<bool>(found->second) && std::get<bool>(found->second);
}

int IntParameter(const FileParameters& parameters, const char* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() && std::holds_alternative<int>(found->second) ? std::get<int>(found->second) : 0;
}

// What a read of the file that the export writes at the mapped path sets the names to that
// describe the file: the path, the pack type and, in IM7/VC7 files, the version of the header
// and the mark of the plane-table layout.
std::map<std::string, QString> ReadMadeAttributes(const I_Buffer* buffer, const IM7Analysis& analysis,
                                                  const std::string& type, const FileParameters& parameters,
                                                  const QString& mapped)
{
    std::map<std::string, QString> made{{Attr::loadFile, mapped}};
    // For the older files only the path and the pack type are predicted; the pack type follows
    // from the header kind, for which the IMG parameter is passed on.
    if (type != "IM7" && type != "VC7") {
        const int kind = OldHeaderKind(buffer, BoolParameter(parameters, "IMG"));
        made[Attr::headerPackType] = QString::number(PackTypeOfOldKind(kind));
        return made;
    }
    const int requested = IntParameter(parameters, "PackType");
    // The pack type depends on the request and the format of the buffer, while the version below
    // is derived from the request and the layout.
    made[Attr::headerPackType] =
        QString::number(EffectivePackType(requested, analysis.bufferFormat));
    const bool planeTable = BoolParameter(parameters, "PlaneTable");
    const IM7::FormatVersion version = WrittenVersion(requested, planeTable);
    made[Attr::headerMinimalVersion] = QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
    if (planeTable)
        made[Attr::headerFrameTable] = QStringLiteral("1");
    return made;
}

void RefreshLoadAttributes(I_Buffer& buffer, const QString& path)
{
    C_BufferAttributes attributes(&buffer);
    // The buffer may bring attributes that were stored in the file, so those that tie it to a set
    // and the values of an earlier path go first. The new path values have to be created after the
    // removal, which covers their prefix.
    attributes.Remove(Attr::loadSet);
    attributes.Remove(Attr::loadSetIndex);
    attributes.Remove(Attr::loadSetType);
    const std::string& prefix = Attr::pathValuePrefix;
    attributes.Remove(prefix + "*");
    attributes.SetString(Attr::loadFile, path);
    CreateAttributesFromPathValues(&buffer, path, true);
}

} // namespace

// The caller owns the returned buffer, which is null when the plugin gives none. The plugin is
// looked up before the file is opened, so an unknown type fails without touching the file.
I_Buffer* ImportBuffer(const QString& path, FileParameters parameters)
{
    const std::string type = FileTypeOf(path);
    const QString mapped = RTE::FileSystem::LinuxDriveMapping(path);
    std::unique_ptr<I_Buffer2File> plugin = FindPlugin(type, false);
    RTE::QFileAsFILE file(mapped);
    file.openForReading();
    parameters["FileName"] = mapped;
    // Held by a smart pointer until the return, so that an exception in the steps after the import
    // still frees the buffer.
    std::unique_ptr<I_Buffer> buffer(plugin->Import(file.get(), parameters));
    if (buffer && IsBufferFileType(type))
        RefreshLoadAttributes(*buffer, mapped);
    file.close();
    return buffer.release();
}

namespace {

// Whether the export checks of buffer files apply: a buffer with frames, written to a buffer file.
bool IsCheckedExport(const I_Buffer* buffer, const std::string& type)
{
    // A null buffer, one without frames and a file type outside this library skip the checks and
    // reach the plugin as they are.
    return buffer && buffer->GetNumberOfFrames() > 0 && IsBufferFileType(type);
}

// The order fixes which reason is reported when several apply: frames left out, the element type
// for the older files, the choices, then the vector states. An empty result means that none of
// them objects.
QString FramesRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, const std::string& type,
                      const FileParameters& parameters)
{
    const QString format = QString::fromLatin1(type);
    if (const QString refusal = FramesLeftOut(buffer, analysis, format); !refusal.isEmpty())
        return refusal;
    const bool olderForm = type != "IM7" && type != "VC7";
    if (const QString refusal = olderForm ? OlderFormElementRefusal(buffer, format) : QString(); !refusal.isEmpty())
        return refusal;
    // The plane table is a layout of IM7 and VC7 files, so the parameter is ignored for the older
    // types.
    const bool planeTable = !olderForm && BoolParameter(parameters, "PlaneTable");
    if (const QString refusal = ChoiceCountRefusal(buffer, planeTable, format); !refusal.isEmpty())
        return refusal;
    return VectorStateRefusal(buffer, analysis, planeTable, format);
}

QString AttributesRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, const QString& path,
                          const std::string& type, const FileParameters& parameters, bool callersProvenance)
{
    const bool olderForm = type != "IM7" && type != "VC7";
    IM7::AttributeTagFile file =
        AttributeTagFileOf(buffer, analysis, olderForm, !olderForm && BoolParameter(parameters, "PlaneTable"),
                           QString::fromLatin1(type));
    file.callersProvenance = callersProvenance;
    if (callersProvenance) {
        // What the import takes from the path it reads.
        const QString mapped = RTE::FileSystem::LinuxDriveMapping(path);
        if (mapped.size() >= 2)
            file.pathValues = CreateAttributesFromPathValues(mapped, true);
        file.readMade = ReadMadeAttributes(buffer, analysis, type, parameters, mapped);
    }
    return AttributeRefusal(buffer, file);
}

QString TypedScalarsRefusal(const I_Buffer* buffer, const IM7Analysis& analysis, const std::string& type,
                            const FileParameters& parameters)
{
    const bool olderForm = type != "IM7" && type != "VC7";
    const bool planes = !olderForm && BoolParameter(parameters, "PlaneTable");
    // For the older types the name check is the whole answer: its result is returned even when
    // empty, and the scale and value checks run only for IM7 and VC7.
    if (QString refusal = TypedScalarNameRefusal(buffer, analysis, planes, olderForm, QString::fromLatin1(type));
        !refusal.isEmpty() || olderForm)
        return refusal;
    if (QString refusal = TypedScalarScaleRefusal(buffer, analysis, planes); !refusal.isEmpty())
        return refusal;
    return TypedScalarValueRefusal(buffer, analysis, planes, QString::fromLatin1(type));
}

} // namespace

QString FramesLeftOutOfExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters)
{
    const std::string type = FileTypeOf(path);
    if (!IsCheckedExport(buffer, type))
        return {};
    return FramesRefusal(buffer, AnalyseBufferForIM7(buffer), type, parameters);
}

void PickPlaneTableForVectorStates(const I_Buffer* buffer, const QString& path, FileParameters& parameters)
{
    const std::string type = FileTypeOf(path);
    if (!buffer || buffer->GetNumberOfFrames() == 0 || (type != "IM7" && type != "VC7"))
        return;
    // The first frame decides: it must be a vector with four choices. The refusal is asked for
    // with the plane table off, so a text means that the single data block would not do. A
    // PlaneTable already set by the caller is not switched off here.
    const auto* vector = dynamic_cast<const I_FrameVector*>(buffer->GetFrame(0));
    if (vector && vector->GetNumberOfChoices() == 4
        && !VectorStateRefusal(buffer, AnalyseBufferForIM7(buffer), false, QString::fromLatin1(type)).isEmpty())
        parameters["PlaneTable"] = true;
}

QString AttributeRefusedByExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters,
                                 bool callersProvenance)
{
    const std::string type = FileTypeOf(path);
    if (!IsCheckedExport(buffer, type))
        return {};
    return AttributesRefusal(buffer, AnalyseBufferForIM7(buffer), path, type, parameters, callersProvenance);
}

QString TypedScalarRefusedByExport(const I_Buffer* buffer, const QString& path, const FileParameters& parameters)
{
    const std::string type = FileTypeOf(path);
    if (!IsCheckedExport(buffer, type))
        return {};
    return TypedScalarsRefusal(buffer, AnalyseBufferForIM7(buffer), type, parameters);
}

// The order matters: the type and the refusals are settled first, then come the folders, then the
// part file, and the target is replaced last. An exception at one step keeps the later ones from
// running.
void ExportBuffer(const I_Buffer* buffer, const QString& path, FileParameters parameters)
{
    const std::string type = FileTypeOf(path);
    std::unique_ptr<I_Buffer2File> plugin = FindPlugin(type, true);
    if (IsCheckedExport(buffer, type)) {
        const IM7Analysis analysis = AnalyseBufferForIM7(buffer);
        if (const QString refusal = FramesRefusal(buffer, analysis, type, parameters); !refusal.isEmpty())
            RTE_THROW(RTE::Exception, refusal);
        if (const QString refusal = AttributesRefusal(buffer, analysis, path, type, parameters, false);
            !refusal.isEmpty())
            RTE_THROW(RTE::Exception, refusal);
        if (const QString refusal = TypedScalarsRefusal(buffer, analysis, type, parameters); !refusal.isEmpty())
            RTE_THROW(RTE::Exception, refusal);
    }
    const QString mapped = RTE::FileSystem::LinuxDriveMapping(path);
    // The folders of the path are made where missing, as every store makes them.
    if (const QString reason = RTE::FileSystem::MakeFoldersOfFile(mapped); !reason.isEmpty())
        RTE_THROW(RTE::Exception, QStringLiteral("Unable to create file \"%1\": %2").arg(mapped, reason));
    // The file is written as a part beside its place, which it takes only when whole.
    RTE::FileSystem::PartFile part(mapped);
    RTE::QFileAsFILE file(mapped);
    file.openForWriting(part.handle());
    parameters["FileName"] = mapped;
    try {
        plugin->Export(buffer, file.get(), parameters);
    } catch (RTE::FileWriteError& failure) {
        // The writers write to a stream, which knows no path.
        failure.nameFile(mapped);
        throw;
    }
    const auto closed = parameters.find("ClosedFile");
    // Looked up after the export. When ClosedFile holds true the stream counts as closed and is
    // only marked so, because closing a C stream twice is undefined behaviour.
    if (closed != parameters.end() && std::holds_alternative<bool>(closed->second) && std::get<bool>(closed->second))
        file.alreadyClosed();
    else
        file.close();
    // The commit has to follow the close, as bytes may still sit in the stream's buffer until
    // then. An exception from the export or the close skips the commit.
    if (const QString reason = part.commit(); !reason.isEmpty())
        RTE_THROW(RTE::Exception, QStringLiteral("Unable to create file \"%1\": %2").arg(mapped, reason));
}

I_Buffer* GetImportInformation(const QString& path, unsigned& sizeX, unsigned& sizeY, unsigned& sizeZ,
                               unsigned& frameCount, bool withAttributes, QVersionNumber& version)
{
    // Cleared first, so that the outputs hold zeros and a null version when the type is unknown or
    // the file does not exist.
    sizeX = sizeY = sizeZ = frameCount = 0;
    version = QVersionNumber();
    const std::string type = FileTypeOf(path);
    std::unique_ptr<I_Buffer2File> plugin = FindPlugin(type, false);
    const QString mapped = RTE::FileSystem::LinuxDriveMapping(path);
    RTE_VERIFY(RTE::FileSystem::Exists(mapped), QStringLiteral("File does not exist: ") + mapped);
    RTE::QFileAsFILE file(mapped);
    file.openForReading();
    std::unique_ptr<I_Buffer> buffer(
        plugin->ImportInformation(file.get(), mapped, sizeX, sizeY, sizeZ, frameCount, withAttributes));
    if (withAttributes && buffer && IsBufferFileType(type))
        RefreshLoadAttributes(*buffer, mapped);
    if (type == "IM7" || type == "VC7") {
        RTE::FileSystem::SetPosition(file.get(), 0);
        IM7::IM7Header header{};
        // The version is taken only from a complete header that has the flag and a number other
        // than 0.0. The numbers 1 and 2 give 1.2. Otherwise the version stays null, which a
        // QVersionNumber made from 0 and 0 would not be.
        if (std::fread(&header, 1, sizeof header, file.get()) == sizeof header
            && (header.Flags & IM7::FlagOffsetTablePresent) && (header.VersionMajor != 0 || header.VersionMinor != 0))
            version = QVersionNumber(header.VersionMajor, header.VersionMinor);
    }
    file.close();
    return buffer.release();
}

// Opens no file here: only the extension counts, and an unsupported one throws. The temporary
// plugin lives until its result has been taken.
FileParameters GetImportParameters(const QString& path)
{
    return FindPlugin(FileTypeOf(path), false)->GetImportParameters();
}

FileParameters GetExportParameters(const QString& path)
{
    return FindPlugin(FileTypeOf(path), true)->GetExportParameters();
}

std::vector<std::pair<QString, QString>> GetListOfFiletypes()
{
    RTE::C_PluginFactory& factory = RTE::C_PluginFactory::GetInstance();
    const std::vector<std::string> names = factory.GetListOfPluginTypes(I_Buffer2File::Category);
    const std::vector<std::string> descriptions = factory.GetListOfPluginDescriptions(I_Buffer2File::Category);
    std::vector<std::pair<QString, QString>> result;
    // Names and descriptions are paired by index. If the second list is shorter, say four texts
    // for five names, the fifth type gets an empty description.
    for (std::size_t i = 0; i < names.size(); ++i)
        result.emplace_back(QString::fromLatin1(names[i]),
                            i < descriptions.size() ? QString::fromLatin1(descriptions[i]) : QString());
    return result;
}

bool IsFiletypeAvailable(const QString& fileType)
{
    // Both sides are raised to capitals, so im7 finds IM7. The argument is a bare type name, not a
    // path.
    const QString wanted = fileType.toUpper();
    for (const std::string& name : RTE::C_PluginFactory::GetInstance().GetListOfPluginTypes(I_Buffer2File::Category))
        if (QString::fromLatin1(name).toUpper() == wanted)
            return true;
    return false;
}

void RegisterFileTypes()
{
    // The lambda refers to an entry of the static table, not to a local copy, so the reference
    // stays valid beyond the loop.
    for (const FileType& type : FileTypes)
        RTE::C_PluginRegistry::RunRegistration([&type] {
            RTE::C_PluginRegistry::GetInstance().RegisterPlugin(I_Buffer2File::Category, type.name, type.description,
                                                                type.creator);
        });
}

void DeregisterFileTypes()
{
    // Taken out in the reverse order of registration, from VEC back to IM7.
    for (auto type = std::rbegin(FileTypes); type != std::rend(FileTypes); ++type)
        RTE::C_PluginRegistry::GetInstance().DeregisterPlugin(I_Buffer2File::Category, type->name);
}

} // namespace BufferApi
