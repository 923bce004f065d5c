/*
 * Presents data objects held in memory as a set, so that code written for sets can read them.
 * DataObjectMemorySet holds the list and the generic logic; the Kind specializations supply what
 * differs between images and vectors: identifier, set type, conversion, copying and description.
 * Reads go through element, which rejects bad indices in one place. The member definitions live
 * here, so the instantiations at the end provide the code for both supported kinds.
 */
#include "Cohort/BufferMemorySets.h"

#include "Cohort/ResizeImageToFrameSize.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/BufferStructureInformation.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBufferFromBuffer.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageToBuffer.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/VectorBuffer.h"
#include "Tessera/VectorField.h"
#include "Tessera/VectorVolume.h"

#include <QFileInfo>
#include <QUuid>

namespace SetApi {

namespace {

const QString InvalidIndex = QStringLiteral("Invalid set index");

// Declared without a definition, so an unsupported object type fails to compile rather than
// misbehave at run time.
template <class T>
struct Kind;

template <>
struct Kind<DataObjects::ImageBufferVariant>
{
    static QString identifier() { return QStringLiteral("SET_TYPE_ID_IMAGE"); }
    static I_Set::E_SetType setType() { return I_Set::SET_TYPE_IMAGE; }
    static std::unique_ptr<BufferApi::I_Buffer> buffer(const DataObjects::ImageBufferVariant& images)
    {
        return DataObjects::CreateBufferFromImageBuffer(images, true);
    }
    static std::unique_ptr<DataObjects::Variant> copy(const DataObjects::ImageBufferVariant& images)
    {
        return images.CreateCopy();
    }
    static void describe(const DataObjects::ImageBufferVariant& images, DataObjects::BufferStructureInformation& info)
    {
        // The first plane of the first frame stands for the whole buffer, so there must be at
        // least one frame; GetBufferStructureInformation returns early when there is none.
        info.dataType = DataObjects::GetImageDataType(images.getFrame(0).getPlane(0));
        info.isImage = true;
    }
};

template <>
struct Kind<DataObjects::VectorBuffer>
{
    static QString identifier() { return QStringLiteral("SET_TYPE_ID_VECTOR"); }
    static I_Set::E_SetType setType() { return I_Set::SET_TYPE_VECTOR; }
    static std::unique_ptr<BufferApi::I_Buffer> buffer(const DataObjects::VectorBuffer& vectors)
    {
        return DataObjects::CreateBufferFromVectorBuffer(vectors, true);
    }
    static std::unique_ptr<DataObjects::Variant> copy(const DataObjects::VectorBuffer& vectors)
    {
        return std::make_unique<DataObjects::VectorBuffer>(vectors);
    }
    static void describe(const DataObjects::VectorBuffer& vectors, DataObjects::BufferStructureInformation& info)
    {
        // Vectors are reported as floats without looking at the object. Whether they have three
        // components is taken from the first plane alone, which again needs a frame.
        info.dataType = BufferApi::DT_FLOAT;
        info.isVector = true;
        info.isVector3C = vectors.getFrame(0).getPlane(0).HasVz();
    }
};

} // namespace

// The fresh UUID gives each newly constructed set a path of its own until setName replaces it.
template <class T>
DataObjectMemorySet<T>::DataObjectMemorySet() : m_typeIdentifier(Kind<T>::identifier())
{
    CreateUniqueName();
}

// Copying duplicates the list of shared pointers, not the objects, and the copy keeps the path of
// its source.
template <class T>
DataObjectMemorySet<T>::DataObjectMemorySet(const DataObjectMemorySet& other) = default;
template <class T>
DataObjectMemorySet<T>::DataObjectMemorySet(DataObjectMemorySet&& other) noexcept = default;
template <class T>
DataObjectMemorySet<T>& DataObjectMemorySet<T>::operator=(const DataObjectMemorySet& other) = default;
template <class T>
DataObjectMemorySet<T>& DataObjectMemorySet<T>::operator=(DataObjectMemorySet&& other) noexcept = default;
template <class T>
DataObjectMemorySet<T>::~DataObjectMemorySet() = default;

template <class T>
void DataObjectMemorySet<T>::CreateUniqueName()
{
    m_path = QUuid::createUuid().toString();
}

template <class T>
void DataObjectMemorySet<T>::setBuffer(std::shared_ptr<const T> object, unsigned int index)
{
    // Index 3 on an empty list makes 4 slots, of which 0 to 2 stay null until they are set.
    // Widening before adding 1 keeps the largest unsigned index from wrapping to 0.
    if (index >= m_elements.size())
        m_elements.resize(std::size_t(index) + 1);
    m_elements[index] = std::move(object);
}

template <class T>
void DataObjectMemorySet<T>::setName(const QString& path)
{
    m_path = path;
}

template <class T>
QString DataObjectMemorySet<T>::GetTypeIdentifier() const
{
    return m_typeIdentifier;
}

template <class T>
QString DataObjectMemorySet<T>::GetPath() const
{
    return m_path;
}

// The part of the path after the last slash: "a/b" gives "b". A UUID text has no slash and is
// returned whole.
template <class T>
QString DataObjectMemorySet<T>::GetTitle() const
{
    return QFileInfo(m_path).fileName();
}

// There is nothing to open, so this stays true even after Close has emptied the list.
template <class T>
bool DataObjectMemorySet<T>::IsOpen() const
{
    return true;
}

template <class T>
I_Set::E_SetType DataObjectMemorySet<T>::GetSetType() const
{
    return Kind<T>::setType();
}

template <class T>
const T& DataObjectMemorySet<T>::element(unsigned int index) const
{
    // The order matters: the bounds test must come before the slot is looked at. The returned
    // reference lasts only while the object lives, which Close or a setBuffer on the same slot may
    // end.
    RTE_VERIFY(index < m_elements.size() && m_elements[index], InvalidIndex);
    return *m_elements[index];
}

template <class T>
std::unique_ptr<BufferApi::I_Buffer> DataObjectMemorySet<T>::LoadBuffer(unsigned int index) const
{
    // Converts anew on each call, so repeated loads of one index repeat the work and give separate
    // buffers.
    return Kind<T>::buffer(element(index));
}

template <class T>
std::unique_ptr<DataObjects::Variant> DataObjectMemorySet<T>::load(unsigned int index) const
{
    return Kind<T>::copy(element(index));
}

// The general template defines no loadPlane, so each kind needs its own specialization, declared
// in the header ahead of the instantiations.
template <>
std::unique_ptr<DataObjects::ImageVariant> DataObjectMemorySet<DataObjects::ImageBufferVariant>::loadPlane(
    unsigned int index, unsigned int frame, unsigned int plane) const
{
    const DataObjects::ImageBufferVariant& images = element(index);
    // Only the frame is tested here; the plane number goes on to the extraction as given.
    RTE_VERIFY(frame < images.getFrameCount(), InvalidIndex);
    return ExtractPlaneFromImageBufferVariant(images, frame, plane);
}

template <>
std::unique_ptr<DataObjects::ImageVariant> DataObjectMemorySet<DataObjects::VectorBuffer>::loadPlane(
    unsigned int index, unsigned int frame, unsigned int plane) const
{
    return C_SetBase::loadPlane(index, frame, plane);
}

template <class T>
DataObjects::GlobalAndFrameAttributes DataObjectMemorySet<T>::GetAttributes(unsigned int index) const
{
    const T& object = element(index);
    DataObjects::GlobalAndFrameAttributes attributes;
    // The attribute list and the four scale lists grow together, so entry i of each belongs to
    // frame i.
    for (unsigned int i = 0; i < object.getFrameCount(); ++i) {
        const auto& frame = object.getFrame(i);
        attributes.frames.emplace_back();
        attributes.frames.back().merge(frame.GetAttributes(), true);
        attributes.scalesI.push_back(frame.GetScaleI());
        attributes.scalesX.push_back(frame.GetScaleX());
        attributes.scalesY.push_back(frame.GetScaleY());
        attributes.scalesZ.push_back(frame.GetScaleZ());
    }
    attributes.global.merge(object.GetGlobalAttributes(), true);
    return attributes;
}

template <class T>
DataObjects::BufferStructureInformation DataObjectMemorySet<T>::GetBufferStructureInformation(unsigned int index) const
{
    const T& object = element(index);
    DataObjects::BufferStructureInformation info;
    // An object without frames gives the default description; everything below reads frame 0.
    if (object.getFrameCount() == 0)
        return info;
    const auto& frame = object.getFrame(0);
    info.sizeX = frame.GetWidth();
    info.sizeY = frame.GetHeight();
    info.sizeZ = frame.GetDepth();
    info.frameCount = object.getFrameCount();
    // Set for both kinds without asking the object whether it has a mask.
    info.hasMask = true;
    Kind<T>::describe(object, info);
    return info;
}

template <class T>
bool DataObjectMemorySet<T>::isEmpty() const
{
    return m_elements.empty();
}

template <class T>
unsigned int DataObjectMemorySet<T>::getSize() const
{
    return static_cast<unsigned int>(m_elements.size());
}

// An empty set gives first and last as 0, just like a set with one element; only count tells them
// apart.
template <class T>
void DataObjectMemorySet<T>::GetInfo(unsigned int& count, unsigned int& first, unsigned int& last) const
{
    count = getSize();
    first = 0;
    last = count > 0 ? count - 1 : 0;
}

template <class T>
void DataObjectMemorySet<T>::AppendBuffer(const BufferApi::I_Buffer*)
{
    RTE_THROW(RTE::Exception, QStringLiteral("not implemented"));
}

template <class T>
void DataObjectMemorySet<T>::StoreBuffer(const BufferApi::I_Buffer*, unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("not implemented"));
}

template <class T>
void DataObjectMemorySet<T>::removeItem(unsigned int)
{
    RTE_THROW(RTE::Exception, QStringLiteral("not implemented"));
}

// Drops this set's shares only; an object lives on while the caller or a copied set still holds
// it.
template <class T>
void DataObjectMemorySet<T>::Close()
{
    m_elements.clear();
}

// The header declares these two extern, so other sources link to this code. Another object type
// needs a Kind specialization, a loadPlane and a line here.
template class DataObjectMemorySet<DataObjects::ImageBufferVariant>;
template class DataObjectMemorySet<DataObjects::VectorBuffer>;

} // namespace SetApi
