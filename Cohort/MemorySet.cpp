/*
 * Keeps the elements of a data set in memory, each as a buffer, a data object, both or neither. A
 * store puts in a copy in one form and drops the other; a read in the form that is absent converts
 * the element and keeps the result beside the first form. LoadBuffer and load hand out copies,
 * stamped with the set's current path, type and the element's index, so the stored elements stay
 * free of that stamp. Stores grow the set as needed, while reads past the end are refused. New
 * sets are named by a fresh UUID, by which a path alone can be recognised as a memory set.
 */
#include "Cohort/MemorySet.h"

#include "Cohort/SetProvenance.h"
#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector.h"
#include "Stratum/I_FrameVector3C.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/DataObjectFromBuffer.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/RGBImageBuffer.h"
#include "Tessera/RGBImageToBuffer.h"
#include "Tessera/VectorBuffer.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace SetApi {

namespace {

const QString InvalidIndex = QStringLiteral("Invalid set index");

// The caller owns the result, which is independent of the set's own element.
std::unique_ptr<BufferApi::I_Buffer> CopyOfBuffer(const BufferApi::I_Buffer* source)
{
    std::unique_ptr<BufferApi::I_Buffer> copy(BufferApi::CreateBuffer());
    copy->CopyFrom(source);
    return copy;
}

QString NewUniqueName()
{
    return QUuid::createUuid().toString();
}

} // namespace

// The constructor accepts these spellings alone, and the comparison is case-sensitive. GetSetType
// maps them to the coarser set types, so a new entry here needs a look there too.
const QStringList MemorySet::SupportedSetTypeIdentifiers = {
    QStringLiteral("SET_TYPE_ID_IMAGE"),   QStringLiteral("SET_TYPE_ID_RECORDING"),
    QStringLiteral("SET_TYPE_ID_VECTOR"),  QStringLiteral("SET_TYPE_ID_PLOT"),
    QStringLiteral("SET_TYPE_ID_XY_PLOT"), QStringLiteral("SET_TYPE_ID_STRAIN_PLOT"),
    QStringLiteral("SET_TYPE_ID_RGB"),     QStringLiteral("Object3D")};

// The buffers are shared with the caller, not copied as in StoreBuffer, so later changes to them
// show in the set. An unsupported type identifier throws, and no set comes into being.
MemorySet::MemorySet(const std::vector<std::shared_ptr<BufferApi::I_Buffer>>& buffers, const QString& typeIdentifier)
    : m_typeIdentifier(typeIdentifier)
{
    for (const auto& buffer : buffers)
        m_elements.push_back({buffer, nullptr});
    if (!IsSetTypeIdentifierSupported(typeIdentifier))
        RTE_THROW(RTE::InvalidArgumentError);
    CreateUniqueName();
}

MemorySet::MemorySet(const QString& typeIdentifier) : MemorySet({}, typeIdentifier) {}

// Copies the list of elements but shares the buffers and objects behind it, and keeps the same
// path. Storing into one set replaces only its own entry, whereas setSourceSet on one also shows
// in the other for elements they share.
MemorySet::MemorySet(const MemorySet& other) = default;
MemorySet& MemorySet::operator=(const MemorySet& other) = default;
MemorySet::~MemorySet() = default;

bool MemorySet::IsSetTypeIdentifierSupported(const QString& typeIdentifier) const
{
    return SupportedSetTypeIdentifiers.contains(typeIdentifier, Qt::CaseSensitive);
}

// A name that is not a UUID makes the path form of isMemorySet answer false for this set.
void MemorySet::SetName(const QString& path)
{
    m_path = path;
}

void MemorySet::CreateUniqueName()
{
    m_path = NewUniqueName();
}

QString MemorySet::GetTypeIdentifier() const
{
    return m_typeIdentifier;
}

QString MemorySet::GetPath() const
{
    return m_path;
}

// The last part of the path: "a/b/c" gives "c", and a generated UUID name is its own title.
QString MemorySet::GetTitle() const
{
    return QFileInfo(m_path).fileName();
}

bool MemorySet::IsOpen() const
{
    return true;
}

void MemorySet::checkIndex(unsigned int index) const
{
    RTE_VERIFY(index < m_elements.size(), InvalidIndex);
}

void MemorySet::StoreBuffer(const BufferApi::I_Buffer* buffer, unsigned int index)
{
    // The copy comes first, so that a failing one leaves the set as it was.
    std::shared_ptr<BufferApi::I_Buffer> copy = CopyOfBuffer(buffer);
    // Storing at index 5 in a set of two makes it six long, with elements 2 to 4 empty. The sum is
    // done in std::size_t so that the highest index does not wrap to size 0 where that type is
    // wider.
    if (index >= m_elements.size())
        m_elements.resize(std::size_t(index) + 1);
    // Setting both forms at once discards an object converted from the previous buffer, which load
    // would otherwise still return.
    m_elements[index] = {copy, nullptr};
}

void MemorySet::AppendBuffer(const BufferApi::I_Buffer* buffer)
{
    std::shared_ptr<BufferApi::I_Buffer> copy = CopyOfBuffer(buffer);
    m_elements.push_back({copy, nullptr});
}

std::unique_ptr<BufferApi::I_Buffer> MemorySet::LoadBuffer(unsigned int index) const
{
    std::unique_ptr<BufferApi::I_Buffer> copy(BufferApi::CreateBuffer());
    const std::shared_ptr<BufferApi::I_Buffer> own = getBuffer(index);
    copy->CopyFrom(own.get());
    // The stamp goes on the copy and is made anew at each load, so it follows a rename or an index
    // that moved after a removal.
    DataObjects::BufferAttributes attributes(*copy);
    assignCurrentSetAttributes(attributes, index);
    return copy;
}

void MemorySet::store(const DataObjects::Variant& object, unsigned int index)
{
    // The copy comes first, so that a failing one leaves the set as it was.
    std::shared_ptr<DataObjects::Variant> copy = object.createCopy();
    if (index >= m_elements.size())
        m_elements.resize(std::size_t(index) + 1);
    // The buffer form is cleared for the same reason as in StoreBuffer: a stale one would be
    // preferred to converting the new object.
    m_elements[index] = {nullptr, copy};
}

void MemorySet::append(const DataObjects::Variant& object)
{
    std::shared_ptr<DataObjects::Variant> copy = object.createCopy();
    m_elements.push_back({nullptr, copy});
}

std::unique_ptr<DataObjects::Variant> MemorySet::load(unsigned int index) const
{
    // May be null, for an empty element or an object that is neither images nor vectors; both
    // casts then fail and null is returned without a stamp.
    std::unique_ptr<DataObjects::Variant> copy = getVariant(index);
    if (auto* images = dynamic_cast<DataObjects::ImageBufferVariant*>(copy.get()))
        assignCurrentSetAttributes(images->GetGlobalAttributes(), index);
    else if (auto* vectors = dynamic_cast<DataObjects::VectorBuffer*>(copy.get()))
        assignCurrentSetAttributes(vectors->GetGlobalAttributes(), index);
    return copy;
}

std::unique_ptr<DataObjects::ImageVariant> MemorySet::loadPlane(unsigned int index, unsigned int frame,
                                                                unsigned int plane) const
{
    const std::unique_ptr<DataObjects::Variant> copy = getVariant(index);
    const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(copy.get());
    // A null result means that the element holds no images, while a bad element or frame index
    // throws. The plane index is passed on unchecked here.
    if (!images)
        return nullptr;
    RTE_VERIFY(frame < images->getFrameCount(), InvalidIndex);
    return images->getFrame(frame).getPlane(plane).CreateCopy();
}

DataObjects::BufferStructureInformation MemorySet::GetBufferStructureInformation(unsigned int index) const
{
    checkIndex(index);
    DataObjects::BufferStructureInformation info;
    // An element held only as an object is converted here and keeps the buffer, so asking for the
    // structure can cost a full conversion the first time.
    const std::shared_ptr<BufferApi::I_Buffer> buffer = getBuffer(index);
    // An element with no buffer to be had reads as one without frames.
    const BufferApi::I_Frame* frame = buffer && buffer->GetNumberOfFrames() > 0 ? buffer->GetFrame(0) : nullptr;
    if (!frame)
        return info;
    // Sizes, data type and mask come from the first frame and stand for the whole buffer; only the
    // frame count covers the rest.
    info.sizeX = frame->GetSizeX();
    info.sizeY = frame->GetSizeY();
    info.sizeZ = frame->GetSizeZ();
    info.frameCount = buffer->GetNumberOfFrames();
    info.dataType = frame->GetDataType();
    info.hasMask = frame->HasMask();
    if (const auto* vector = dynamic_cast<const BufferApi::I_FrameVector*>(frame)) {
        info.isVector = true;
        info.isVector3C = dynamic_cast<const BufferApi::I_FrameVector3C*>(frame) != nullptr;
        info.gridX = std::int32_t(vector->GetGridX());
        info.gridY = std::int32_t(vector->GetGridY());
        info.gridZ = std::int32_t(vector->GetGridZ());
    } else {
        info.isImage = dynamic_cast<const BufferApi::I_FrameImage*>(frame) != nullptr;
    }
    info.readerFlag = true;
    return info;
}

DataObjects::GlobalAndFrameAttributes MemorySet::GetAttributes(unsigned int index) const
{
    checkIndex(index);
    DataObjects::GlobalAndFrameAttributes attributes;
    const Element& element = m_elements[index];
    // The object form wins when both are present. Neither branch converts, so reading attributes
    // leaves the element's forms as they are.
    if (element.object) {
        if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(element.object.get()))
            attributes = images->getAllAttributes();
        else if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(element.object.get()))
            attributes = vectors->getAllAttributes();
    } else if (element.buffer) {
        attributes = DataObjects::GetBufferAttributes(*element.buffer);
    }
    // An element with neither form gives the set's stamp alone.
    assignCurrentSetAttributes(attributes.global, index);
    return attributes;
}

bool MemorySet::isEmpty() const
{
    return m_elements.empty();
}

unsigned int MemorySet::getSize() const
{
    return static_cast<unsigned int>(m_elements.size());
}

void MemorySet::GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const
{
    count = getSize();
    first = 0;
    // An empty set reports 0 for both first and last, the same as a set of one, so callers must
    // look at the count to tell them apart.
    last = count > 0 ? count - 1 : 0;
}

void MemorySet::SetSourceName(const QString& name)
{
    m_sourceName = name;
}

QString MemorySet::GetSourceSet() const
{
    return m_sourceName;
}

I_Set::E_SetType MemorySet::GetSetType() const
{
    const QString& type = m_typeIdentifier;
    if (type == QLatin1String("SET_TYPE_ID_IMAGE") || type == QLatin1String("SET_TYPE_ID_RECORDING"))
        return SET_TYPE_IMAGE;
    if (type == QLatin1String("SET_TYPE_ID_VECTOR"))
        return SET_TYPE_VECTOR;
    if (type == QLatin1String("SET_TYPE_ID_PLOT") || type == QLatin1String("SET_TYPE_ID_STRAIN_PLOT"))
        return SET_TYPE_PLOT;
    if (type == QLatin1String("SET_TYPE_ID_XY_PLOT"))
        return SET_TYPE_OTHER;
    // Reached by the RGB and Object3D identifiers, which are supported but have no set type of
    // their own here.
    return SET_TYPE_NONE;
}

bool MemorySet::supportsRemoveItem() const
{
    return true;
}

void MemorySet::removeItem(unsigned int index)
{
    checkIndex(index);
    // Later elements move down by one, so indices held elsewhere then name other elements.
    m_elements.erase(m_elements.begin() + index);
}

void MemorySet::removeItemRange(unsigned int first, unsigned int last)
{
    if (m_elements.empty())
        return;
    // The empty set has returned by now, so the subtraction cannot wrap. Both ends are inclusive
    // and clamped: in a set of five, 3 to 9 removes elements 3 and 4.
    const unsigned int end = getSize() - 1;
    first = std::min(first, end);
    last = std::min(last, end);
    if (first > last)
        return;
    m_elements.erase(m_elements.begin() + first, m_elements.begin() + last + 1);
}

// Elements survive a close, and IsOpen still answers true; clear is what drops them.
void MemorySet::Close() {}

void MemorySet::clear()
{
    m_elements.clear();
}

// Releases the content but keeps the slot, so the other elements keep their indices, unlike with
// removeItem.
void MemorySet::clearElement(unsigned int index)
{
    checkIndex(index);
    m_elements[index] = Element();
}

void MemorySet::setSourceSet(unsigned int index, const SetFileDesc& source)
{
    checkIndex(index);
    const Element& element = m_elements[index];
    // Both forms are marked when present, since either may serve the next read and they would
    // otherwise disagree about their source.
    if (element.buffer)
        AssignSourceSetAttributes(*element.buffer, source);
    if (element.object)
        AssignSourceSetAttributes(*element.object, source);
}

void MemorySet::supportDeprecatedProfileImageBuffer()
{
    m_deprecatedProfile = true;
}

// Returns the set's own buffer, not a copy, so changes made through it reach the element but not
// an object form that already exists. Null means an empty element or an object with no buffer
// conversion; as null is also the mark for "not converted yet", such an object is tried again on
// each call.
std::shared_ptr<BufferApi::I_Buffer> MemorySet::getBuffer(unsigned int index) const
{
    checkIndex(index);
    Element& element = m_elements[index];
    if (!element.buffer && element.object)
        element.buffer = createBufferFromVariant(*element.object);
    return element.buffer;
}

std::unique_ptr<DataObjects::Variant> MemorySet::getVariant(unsigned int index) const
{
    checkIndex(index);
    Element& element = m_elements[index];
    if (!element.object) {
        if (!element.buffer)
            return nullptr;
        // The converted object is kept for later loads, even though this method is const; the
        // caller gets a separate copy below.
        element.object = createVariantFromBuffer(*element.buffer);
    }
    if (const auto* images = dynamic_cast<const DataObjects::ImageBufferVariant*>(element.object.get()))
        return images->CreateCopy();
    if (const auto* vectors = dynamic_cast<const DataObjects::VectorBuffer*>(element.object.get()))
        return std::make_unique<DataObjects::VectorBuffer>(*vectors);
    return nullptr;
}

// The type text picks the conversion and the reference cast then relies on it: an object whose
// text and class disagree throws std::bad_cast. Other types give null.
std::unique_ptr<BufferApi::I_Buffer> MemorySet::createBufferFromVariant(const DataObjects::Variant& object)
{
    const QString type = object.getTypeIdentifier();
    if (type == QLatin1String("ImageBufferVariant"))
        return DataObjects::CreateBufferFromImageBuffer(dynamic_cast<const DataObjects::ImageBufferVariant&>(object),
                                                        true);
    if (type == QLatin1String("RGBImageBuffer"))
        return DataObjects::createRGB32BufferFromRGBImageBuffer(
            dynamic_cast<const DataObjects::RGBImageBuffer&>(object));
    if (type == QLatin1String("VectorBuffer"))
        return DataObjects::CreateBufferFromVectorBuffer(dynamic_cast<const DataObjects::VectorBuffer&>(object), true);
    return nullptr;
}

std::unique_ptr<DataObjects::Variant> MemorySet::createVariantFromBuffer(const BufferApi::I_Buffer& buffer)
{
    // The conversion works on a buffer of its own, which leaves the element's buffer in place as
    // the other form.
    return DataObjects::GetDataObjectFromBuffer(CopyOfBuffer(&buffer));
}

void MemorySet::assignCurrentSetAttributes(DataObjects::Attributes& attributes, unsigned int index) const
{
    AssignCurrentSetAttributes(attributes, GetPath(), index, GetTypeIdentifier());
    // Attributes get the minimal version "0.0" unless supportDeprecatedProfileImageBuffer was
    // called on this set; after that call the value is left as it came.
    if (!m_deprecatedProfile)
        attributes.setAttributeValue(Attr::headerMinimalVersion, QStringLiteral("0.0"));
}

bool isMemorySet(const I_Set& set)
{
    return dynamic_cast<const MemorySet*>(&set) != nullptr;
}

bool isMemorySet(const QString& path)
{
    // Tests the text alone: a string that does not parse as a UUID gives a null one. It neither
    // looks for a living set nor proves that one exists.
    return !QUuid::fromString(path).isNull();
}

} // namespace SetApi
