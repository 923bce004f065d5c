/*
 * Writes the origin of a buffer or data object into its text attributes and later turns those
 * attributes, or a buffer file's path, back into a set and an element. The reading functions try
 * the attributes in a fixed order of preference. Finding an earlier source takes one of two walks:
 * walkToSourceFile carries an element index from set to set, while the GetSourceSet overload that
 * takes a set by reference follows paths alone. Both remember the sets they passed, so a chain
 * that loops ends without an answer. Sets are looked up and opened through the C_SetFactory
 * instance.
 */
#include "Cohort/SetProvenance.h"

#include "Cohort/C_NullSet.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/IndexNarrowing.h"
#include "Cohort/MultiSetFacade.h"
#include "Cohort/SetIndex.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Tessera/Attributes.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/VectorBuffer.h"
#include "Trellis/Path.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <set>

namespace SetApi {

namespace {

void setText(DataObjects::Attributes& attributes, const std::string& name, const QString& value)
{
    attributes.setAttributeValue(name, value);
}

// The readers below subtract 1 again, so both ends must change together: element 4 is stored as
// "5" and read back as 4.
QString oneBased(unsigned int index)
{
    return QString::number(static_cast<unsigned int>(index + 1));
}

QString text(const DataObjects::Attributes& attributes, const std::string& name)
{
    return attributes.attributeValue(name).toString();
}

// One shared bit is enough here, while allBits needs the whole mask: for type 0101 and wanted 0110
// the common part is 0100, so anyBit holds and allBits does not. A wanted mask of 0 never matches
// here but always matches in allBits.
bool anyBit(I_Set::E_SetType type, I_Set::E_SetType wanted)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(type) & static_cast<std::uint32_t>(wanted)) > 0;
}

bool allBits(I_Set::E_SetType type, I_Set::E_SetType wanted)
{
    return (static_cast<std::uint32_t>(type) & static_cast<std::uint32_t>(wanted)) ==
           static_cast<std::uint32_t>(wanted);
}

// Stands for "no source found" where the caller goes on to call IsOpen without testing the
// pointer, as getImageSourceSet does.
std::shared_ptr<I_Set> makeNullSet()
{
    return std::make_shared<C_NullSet>(QString());
}

// The walks call IsOpen on the result without a null test, so they rely on the factory returning
// an object even for a path where no set opens.
std::shared_ptr<I_Set> openCached(const QString& path)
{
    return C_SetFactory::Instance().Open(path, true);
}

// A buffer file lies directly in its set's folder, so this folder serves as the path of the set.
QString absoluteFolderOf(const QString& filePath)
{
    return QFileInfo(filePath).absolutePath();
}

// One key per set, whatever form its path was given in.
QString visitKey(const QString& path)
{
    // "/data/A/../B" and "/DATA/b" both become "/data/b", so a chain that names one set in two
    // spellings is still seen to loop.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toCaseFolded();
}

QString getLoadFileAttribute(const DataObjects::Attributes& attributes)
{
    return attributes.contains(Attr::loadFile) ? text(attributes, Attr::loadFile) : QString();
}

QString getLoadFileAttribute(const BufferApi::I_Buffer& buffer)
{
    // The cast only satisfies the wrapper's constructor, which takes a non-const buffer; nothing
    // but GetString is called through it.
    return BufferApi::C_BufferAttributes(const_cast<BufferApi::I_Buffer*>(&buffer)).GetString(Attr::loadFile);
}

QString getSourceFileAttribute(const DataObjects::Attributes& attributes)
{
    const QString sourceFile = text(attributes, Attr::sourceFile);
    return sourceFile.isEmpty() ? text(attributes, Attr::sourceFileExp) : sourceFile;
}

// Presence alone decides, even if the text is empty: once either attribute is there, the
// GetSourceSet functions do not look at any other attribute.
bool hasSourceFileAttribute(const DataObjects::Attributes& attributes)
{
    return attributes.contains(Attr::sourceFile) || attributes.contains(Attr::sourceFileExp);
}

SetFileDesc setFileDescOfBufferFile(const QString& path)
{
    const QString folder = absoluteFolderOf(path);
    if (!C_SetFactory::Instance().Exists(folder))
        return SetFileDesc();
    return SetFileDesc(folder, C_SetUtilities::GetIndexFromFileName(QFileInfo(path).completeBaseName()));
}

// The walk never answers with the set it starts from, so a caller that would accept the
// descriptor's own set must test that set first, as GetSourceSet does.
SetFileDesc sourceFileOfFileDesc(const SetFileDesc& descriptor, I_Set::E_SetType wantedType)
{
    if (!descriptor.IsValid())
        return SetFileDesc();
    return GetSourceFile(descriptor.path, descriptor.index, wantedType).value_or(SetFileDesc());
}

// For a chain C to B to A where only A has the wanted type, current is first the index in B of C's
// element. B does not match, so current is mapped on to the index in A, and A is returned with it.
// At the top of each round current must belong to candidate.
std::optional<SetFileDesc> walkToSourceFile(const QString& setPath, unsigned int index, I_Set::E_SetType wantedType)
{
    std::shared_ptr<I_Set> set = openCached(setPath);
    SetIndex current;
    // A sub-set is traced through its multi-set: the walk takes the multi-set's source and keeps
    // the position of the sub-set beside the element index.
    if (IsSetPartOfAnyMultiSet(set)) {
        const std::shared_ptr<I_MultiSet> multiSet = GetMultiSetFromSubSet(set);
        const unsigned int position = multiSet->GetSubSetIndex(set);
        std::shared_ptr<I_Set> multiSetAsSet = std::dynamic_pointer_cast<I_Set>(multiSet);
        if (!multiSetAsSet)
            return std::nullopt;
        current = GetSourceSetIndex(multiSetAsSet, SetIndex(index, position));
        set = std::move(multiSetAsSet);
    } else {
        current = GetSourceSetIndex(set, SetIndex(index, 0));
    }
    // The starting set counts as passed, so a chain that leads back to it ends without an answer
    // even if it has the wanted type.
    std::set<QString> visited{visitKey(set->GetPath())};
    std::shared_ptr<I_Set> candidate = openCached(set->GetSourceSet());
    for (;;) {
        if (!candidate->IsOpen() || !visited.insert(visitKey(candidate->GetPath())).second)
            return std::nullopt;
        if (anyBit(candidate->GetSetType(), wantedType)) {
            // A SetFileDesc is made of a path and one index, with no place for a sub-set index, so
            // the sub-set itself is named instead of the multi-set.
            if (IsMultiSet(candidate))
                candidate = CastToMultiSet(*candidate).getSubSetAt(current.subSetIndex);
            return SetFileDesc(candidate->GetPath(), Private::NarrowIndex(current.setIndex));
        }
        // The index has to be mapped while candidate is still the set it refers to; after the next
        // line it would be mapped through the wrong set.
        current = GetSourceSetIndex(candidate, current);
        candidate = openCached(candidate->GetSourceSet());
    }
}

} // namespace

void AssignCurrentSetAttributes(DataObjects::Attributes& attributes, const QString& setPath, unsigned int index,
                                const QString& setTypeIdentifier)
{
    setText(attributes, Attr::loadSet, setPath);
    setText(attributes, Attr::loadSetIndex, oneBased(index));
    setText(attributes, Attr::loadSetType, setTypeIdentifier);
}

void AssignCurrentSetAttributes(BufferApi::I_Buffer& buffer, const QString& setPath, unsigned int index,
                                const QString& setTypeIdentifier)
{
    // Every load of a set runs through here: a name the buffer lacks (as after a fresh import)
    // becomes a text attribute directly, without the boxing of the general path; a name it
    // holds goes the general way, which minds the kind it has.
    const auto assign = [&buffer](const std::string& name, const QString& value) {
        if (!buffer.GetAttribute(name)) {
            // A text attribute's raw data is its QString.
            BufferApi::I_AttributeBase* created = buffer.CreateAttribute(name, BufferApi::AT_STRING);
            // If the buffer did not create a text attribute with data behind it, nothing is
            // written here and the general path below sets the value.
            if (created && created->GetType() == BufferApi::AT_STRING && created->GetRawData()) {
                *static_cast<QString*>(created->GetRawData()) = value;
                // Leaves only the lambda; the remaining attributes are still assigned.
                return;
            }
        }
        DataObjects::BufferAttributes attributes(buffer);
        setText(attributes, name, value);
    };
    assign(Attr::loadSet, setPath);
    assign(Attr::loadSetIndex, oneBased(index));
    assign(Attr::loadSetType, setTypeIdentifier);
}

void AssignSourceSetAttributes(DataObjects::Attributes& attributes, const SetFileDesc& source)
{
    setText(attributes, Attr::sourceSet, source.path);
    setText(attributes, Attr::sourceSetIndex, oneBased(source.index));
}

void AssignSourceSetAttributes(BufferApi::I_Buffer& buffer, const SetFileDesc& source)
{
    DataObjects::BufferAttributes attributes(buffer);
    AssignSourceSetAttributes(attributes, source);
}

void AssignSourceSetAttributes(DataObjects::Variant& object, const SetFileDesc& source)
{
    if (auto* image = dynamic_cast<DataObjects::ImageBufferVariant*>(&object))
        AssignSourceSetAttributes(image->GetGlobalAttributes(), source);
    else if (auto* vectors = dynamic_cast<DataObjects::VectorBuffer*>(&object))
        AssignSourceSetAttributes(vectors->GetGlobalAttributes(), source);
    else if (auto* rgb = dynamic_cast<DataObjects::RGBImageBuffer*>(&object))
        AssignSourceSetAttributes(rgb->GetGlobalAttributes(), source);
}

void AssignMultiSetAsSingleSetAttributes(DataObjects::Attributes& attributes, const SetFileDesc& multiSet)
{
    setText(attributes, Attr::multiSetProcessedAsSingleSet, multiSet.path);
    setText(attributes, Attr::multiSetProcessedAsSingleSetIndex, oneBased(multiSet.index));
}

void AssignMultiSetAsSingleSetAttributes(BufferApi::I_Buffer& buffer, const SetFileDesc& multiSet)
{
    DataObjects::BufferAttributes attributes(buffer);
    AssignMultiSetAsSingleSetAttributes(attributes, multiSet);
}

SetFileDesc GetSetFileDesc(const DataObjects::Attributes& attributes)
{
    if (attributes.contains(Attr::loadSet) && attributes.contains(Attr::loadSetIndex)) {
        const QString path = text(attributes, Attr::loadSet);
        // A recorded set that is no longer there is passed over, and the buffer file below may
        // still give an answer.
        if (C_SetFactory::Instance().Exists(path))
            return SetFileDesc(path, static_cast<unsigned int>(text(attributes, Attr::loadSetIndex).toInt() - 1));
    }
    if (attributes.contains(Attr::loadFile)) {
        const QString file = text(attributes, Attr::loadFile);
        // For "B00012.dat" the base name without its first letter is "00012", which gives number
        // 12 and index 11. A name without a readable number gives 0 and so the first element.
        const unsigned int number = QFileInfo(file).completeBaseName().mid(1).toUInt();
        return SetFileDesc(absoluteFolderOf(file), number == 0 ? 0 : number - 1);
    }
    return SetFileDesc();
}

SetFileDesc GetSetFileDesc(const DataObjects::ImageBufferVariant& buffer)
{
    return GetSetFileDesc(buffer.GetGlobalAttributes());
}

SetFileDesc GetSetFileDesc(const DataObjects::VectorBuffer& buffer)
{
    return GetSetFileDesc(buffer.GetGlobalAttributes());
}

QString GetCurrentSet(const BufferApi::I_Buffer& buffer)
{
    const QString loadFile = getLoadFileAttribute(buffer);
    // A missing separator counts as -1, so the maximum is the later of the two and is negative
    // only when neither occurs: "D:\run/B1.dat" is cut at 6 and leaves "D:\run".
    const qsizetype cut = std::max(loadFile.lastIndexOf(QLatin1Char('/')), loadFile.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? loadFile : loadFile.left(cut);
}

// When both attributes are present the second test overwrites the path, so the buffer file wins,
// the reverse of GetSetFileDesc. If its folder is no set, "LoadSet" is not tried again.
std::shared_ptr<I_Set> getCurrentSet(const DataObjects::Attributes& attributes)
{
    QString path;
    if (attributes.contains(Attr::loadSet))
        path = text(attributes, Attr::loadSet);
    if (attributes.contains(Attr::loadFile))
        path = absoluteFolderOf(text(attributes, Attr::loadFile));
    if (path.isEmpty() || !C_SetFactory::Instance().Exists(path))
        return nullptr;
    return openCached(path);
}

std::optional<SetFileDesc> GetSourceFile(const QString& setPath, unsigned int index, I_Set::E_SetType wantedType)
{
    // Opening sets and mapping indices may throw; callers get any std::exception as "no answer".
    try {
        return walkToSourceFile(setPath, index, wantedType);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SetFileDesc> DetectSourceFile(const QString& bufferFilePath, I_Set::E_SetType wantedType)
{
    return GetSourceFile(absoluteFolderOf(bufferFilePath),
                         C_SetUtilities::GetIndexFromFileName(QFileInfo(bufferFilePath).fileName()), wantedType);
}

SetFileDesc GetSourceSet(const DataObjects::Attributes& attributes)
{
    if (hasSourceFileAttribute(attributes))
        return setFileDescOfBufferFile(getSourceFileAttribute(attributes));
    if (attributes.contains(Attr::sourceSet) && attributes.contains(Attr::sourceSetIndex)) {
        const QString path = text(attributes, Attr::sourceSet);
        if (C_SetFactory::Instance().Exists(path)) {
            const SetFileDesc descriptor(path,
                                         static_cast<unsigned int>(text(attributes, Attr::sourceSetIndex).toInt() - 1));
            // The recorded source may itself be computed data, such as a set without images; then
            // the search goes on up the chain from it.
            if (anyBit(openCached(path)->GetSetType(), I_Set::SET_TYPE_IMAGE))
                return descriptor;
            return sourceFileOfFileDesc(descriptor, I_Set::SET_TYPE_IMAGE);
        }
    }
    // Reached when no source is recorded or the recorded set is gone: the walk then starts from
    // the set the object was loaded from.
    return sourceFileOfFileDesc(GetSetFileDesc(attributes), I_Set::SET_TYPE_IMAGE);
}

// Unlike the overload for plain attributes, this one uses only the source file attributes and
// "LoadFile", not "SourceSet" or "LoadSet".
SetFileDesc GetSourceSet(const DataObjects::ImageBufferVariant& buffer)
{
    const DataObjects::Attributes& attributes = buffer.GetGlobalAttributes();
    if (hasSourceFileAttribute(attributes))
        return setFileDescOfBufferFile(getSourceFileAttribute(attributes));
    const QString loadFile = getLoadFileAttribute(attributes);
    if (loadFile.isEmpty())
        return SetFileDesc();
    return GetSourceFile(absoluteFolderOf(loadFile),
                         C_SetUtilities::GetIndexFromFileName(QFileInfo(loadFile).fileName()), I_Set::SET_TYPE_IMAGE)
        .value_or(SetFileDesc());
}

SetFileDesc GetSourceSet(const DataObjects::VectorBuffer& buffer)
{
    return GetSourceSet(buffer.GetGlobalAttributes());
}

// Differs from the overload taking a shared pointer and a type: that one accepts any wanted bit,
// goes through multi-sets and returns an empty pointer on failure.
std::shared_ptr<I_Set> GetSourceSet(const I_Set& set, I_Set::E_SetType wantedType)
{
    std::set<QString> visited{visitKey(set.GetPath())};
    QString sourcePath = set.GetSourceSet();
    for (;;) {
        if (sourcePath.isEmpty())
            return makeNullSet();
        std::shared_ptr<I_Set> source = openCached(sourcePath);
        if (!source->IsOpen() || !visited.insert(visitKey(source->GetPath())).second)
            return makeNullSet();
        if (allBits(source->GetSetType(), wantedType))
            return source;
        sourcePath = source->GetSourceSet();
    }
}

std::shared_ptr<I_Set> GetSourceSet(std::shared_ptr<I_Set> set)
{
    return openCached(set->GetSourceSet());
}

std::shared_ptr<I_Set> GetSourceSet(std::shared_ptr<I_Set> set, I_Set::E_SetType wantedType)
{
    const std::optional<SetFileDesc> found = GetSourceFile(set->GetPath(), 1, wantedType);
    return found ? openCached(found->path) : nullptr;
}

// The whole chain is searched for images before recordings are considered, so images further up
// win over a nearer recording. The set itself is reopened by its path because only a reference to
// it is at hand.
std::shared_ptr<I_Set> getImageSourceSet(const I_Set& set)
{
    if (anyBit(set.GetSetType(), I_Set::SET_TYPE_IMAGE) || anyBit(set.GetSetType(), I_Set::SET_TYPE_RECORDING))
        return openCached(set.GetPath());
    std::shared_ptr<I_Set> images = GetSourceSet(set, I_Set::SET_TYPE_IMAGE);
    if (images->IsOpen())
        return images;
    return GetSourceSet(set, I_Set::SET_TYPE_RECORDING);
}

// A set that opens answers with its own source path, whatever that is; the given path comes back
// only where no set opens.
QString GetSourceSetPath(const QString& path)
{
    const std::shared_ptr<I_Set> set = C_SetFactory::Instance().Open(path, false);
    if (set->IsOpen())
        return set->GetSourceSet();
    Mv::Path stripped(path);
    stripped.stripTrailing();
    return QFileInfo(stripped.toString()).absoluteFilePath();
}

const QStringList& getImageLikeSetTypes()
{
    static const QStringList types{DataObjects::SetTypeIds::Image, DataObjects::SetTypeIds::Recording};
    return types;
}

// The whole identifier must match, including case: "set_type_id_image" is not image-like.
bool isImageLikeSetType(const QString& identifier)
{
    return getImageLikeSetTypes().contains(identifier, Qt::CaseSensitive);
}

} // namespace SetApi
