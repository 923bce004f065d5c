/*
 * Maps the attribute interface onto the attribute objects of a buffer or a frame; whichever target
 * pointer is set decides whose functions are called. Reading looks up the object and turns its
 * text or one-row plane into a value. Writing goes through setAV(), which removes on a null value,
 * overwrites an existing object in that object's own type, or creates one to suit the value and
 * then fills it. Nothing is cached, so views of one target see each other's changes.
 */
#include "Tessera/BufferAttributes.h"

#include "Keel/Exception.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/C_PlaneFactory.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace DataObjects {

namespace {

// Appended to a name to address its children: removing "a" also asks for "a.*", which covers "a.b"
// but not "ab".
const std::string childPattern = ".*";

// The callers pass just the three plane types they refuse, so the default branch stands for
// DT_RGB.
QString planeTypeName(BufferApi::E_DataType type)
{
    switch (type) {
    case BufferApi::DT_UNKNOWN:
        return QStringLiteral("DT_UNKNOWN");
    case BufferApi::DT_BYTE:
        return QStringLiteral("DT_BYTE");
    default:
        return QStringLiteral("DT_RGB");
    }
}

// The test relies on the order of the enumeration. It separates types that exist but have no
// counterpart here from values outside the range, which callers report differently.
bool isKnownAttributeType(BufferApi::E_AttributeType type)
{
    return type >= BufferApi::AT_DOUBLE && type <= BufferApi::AT_VOLUME;
}

// Used only for a plane yet to be created. An existing plane keeps its element type, and the list
// is converted to it instead.
BufferApi::E_DataType planeTypeOfList(AttributeValue::Type kind)
{
    switch (kind) {
    case AttributeValue::UInt16List:
        return BufferApi::DT_WORD;
    case AttributeValue::Int32List:
        return BufferApi::DT_INT32;
    case AttributeValue::FloatList:
        return BufferApi::DT_FLOAT;
    case AttributeValue::DoubleList:
        return BufferApi::DT_DOUBLE;
    default:
        RTE_THROW(RTE::Exception, QStringLiteral("Unknown AttributeValue::type"));
    }
}

// T must match the plane's data type, because the cast from GetData() is unchecked;
// listOfPlaneAttribute() picks it by GetDataType(). A plane that is not exactly one row high, or
// has no data, gives an empty list rather than an error.
template <class T>
AttributeValue listOfPlane(BufferApi::I_PlaneBase& plane)
{
    std::vector<T> list;
    const T* data = static_cast<const T*>(plane.GetData());
    if (plane.GetWidth() >= 1 && plane.GetHeight() == 1 && data)
        list.assign(data, data + plane.GetWidth());
    return AttributeValue(list);
}

AttributeValue listOfPlaneAttribute(const BufferApi::I_AttributePlane& attribute)
{
    BufferApi::I_PlaneBase* plane = attribute.GetPlane();
    // An attribute without a plane reads like a missing attribute, whereas a plane without columns
    // reads as an empty list.
    if (!plane)
        return AttributeValue();
    switch (const BufferApi::E_DataType type = plane->GetDataType()) {
    case BufferApi::DT_UNKNOWN:
    case BufferApi::DT_BYTE:
    case BufferApi::DT_RGB:
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't create AttributeValue object from %1 plane.").arg(planeTypeName(type)));
    case BufferApi::DT_DOUBLE:
        return listOfPlane<double>(*plane);
    case BufferApi::DT_FLOAT:
        return listOfPlane<float>(*plane);
    case BufferApi::DT_INT32:
        return listOfPlane<int>(*plane);
    case BufferApi::DT_WORD:
        return listOfPlane<unsigned short>(*plane);
    default:
        RTE_THROW(RTE::Exception, QStringLiteral("Unsupported plane type"));
    }
}

void refuseEmptyName(const std::string& name)
{
    if (name.empty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Empty name"));
}

} // namespace

// Each constructor sets one pointer and leaves the other null. The methods test m_buffer alone and
// use m_frame unchecked when it is null, so this must stay so.
BufferAttributes::BufferAttributes(BufferApi::I_Buffer& buffer) : m_buffer(&buffer) {}

BufferAttributes::BufferAttributes(BufferApi::I_Frame& frame) : m_frame(&frame) {}

BufferAttributes::BufferAttributes(const BufferAttributes& other)
    : Attributes(other), m_buffer(other.m_buffer), m_frame(other.m_frame)
{
}

BufferAttributes& BufferAttributes::operator=(const BufferAttributes& other)
{
    // Clearing a shared target first would leave nothing to copy back.
    if (this != &other && !SameTarget(other)) {
        // The values are copied out before the target is cleared, so the loop below no longer
        // depends on either target's earlier state.
        const std::vector<Attribute> incoming = other.toStdVector();
        clear();
        for (const Attribute& attribute : incoming) {
            // A name that is present already is removed, so that the attribute is created afresh
            // in the kind of the incoming value. Assigning a list to a leftover text attribute
            // would throw.
            if (contains(attribute.name))
                remove(attribute.name);
            setAttribute(attribute);
        }
    }
    // The view now changes sides: the old target keeps the copied attributes, and later calls act
    // on the other's target.
    m_buffer = other.m_buffer;
    m_frame = other.m_frame;
    return *this;
}

BufferAttributes::~BufferAttributes() = default;

void BufferAttributes::setAttribute(const Attribute& attribute)
{
    setAV(attribute.name, attribute.value);
}

AttributeValue BufferAttributes::attributeValue(const std::string& name) const
{
    if (name.empty())
        RTE_THROW(RTE::InvalidArgumentError, QStringLiteral("Empty name."));
    const BufferApi::I_AttributeBase* found = FindAttribute(name);
    if (!found)
        return AttributeValue();
    switch (found->GetType()) {
    case BufferApi::AT_STRING:
        return AttributeValue(dynamic_cast<const BufferApi::I_Attribute<QString>&>(*found).Get());
    case BufferApi::AT_PLANE:
        return listOfPlaneAttribute(dynamic_cast<const BufferApi::I_AttributePlane&>(*found));
    // A known type that is neither text nor plane gives a default value, and only a type outside
    // the known range throws. One such attribute therefore does not make toStdVector() fail.
    default:
        if (!isKnownAttributeType(found->GetType()))
            RTE_THROW(RTE::Exception, QStringLiteral("Unsupported attribute type"));
        return AttributeValue();
    }
}

Attribute BufferAttributes::attribute(const std::string& name) const
{
    return Attribute{name, attributeValue(name)};
}

void BufferAttributes::remove(const std::string& name)
{
    refuseEmptyName(name);
    if (m_buffer) {
        BufferApi::C_BufferAttributes accessor(m_buffer);
        // A plain name means this buffer attribute, never a frame attribute its digits seem to address.
        if (name.find('*') == std::string::npos)
            m_buffer->RemoveAttribute(name);
        else
            accessor.Remove(name);
        // The step above dealt with the name itself, so the children need a pattern of their own.
        accessor.Remove(name + childPattern);
    } else {
        BufferApi::C_FrameAttributes accessor(m_frame);
        accessor.Remove(name);
        accessor.Remove(name + childPattern);
    }
}

bool BufferAttributes::contains(const std::string& name) const
{
    refuseEmptyName(name);
    return FindAttribute(name) != nullptr;
}

void BufferAttributes::clear()
{
    if (m_buffer)
        m_buffer->RemoveAllAttributes();
    else
        m_frame->RemoveAllAttributes();
}

std::unique_ptr<Attributes> BufferAttributes::clone() const
{
    return std::make_unique<BufferAttributes>(*this);
}

bool BufferAttributes::isEmpty() const
{
    return (m_buffer ? m_buffer->GetAttributes() : m_frame->GetAttributes()).empty();
}

std::vector<Attribute> BufferAttributes::toStdVector() const
{
    std::vector<std::string> names;
    std::vector<BufferApi::I_AttributeBase*> listed;
    BufferApi::Attributes::GetList(m_buffer ? m_buffer->GetAttributes() : m_frame->GetAttributes(), std::string(),
                                   names, listed);
    std::vector<Attribute> attributes;
    attributes.reserve(names.size());
    // Each name is looked up again so that its value takes the same conversion as in
    // attributeValue(). An empty name is skipped because that method would throw and lose the
    // whole list.
    for (const std::string& name : names) {
        if (!name.empty())
            attributes.push_back(attribute(name));
    }
    return attributes;
}

void BufferAttributes::setAV(const std::string& name, const AttributeValue& value)
{
    // Setting a null value is a way to delete, and as it goes through remove() it takes the
    // "name." children along.
    if (value.IsNull()) {
        remove(name);
        return;
    }
    // An existing attribute keeps its type, so a list set on a text attribute throws instead of
    // replacing it. To change the kind, remove the attribute first.
    if (BufferApi::I_AttributeBase* existing = FindAttribute(name)) {
        AssignAttribute(*existing, value);
        return;
    }
    // If the write below fails, RemoveExactly() undoes just this creation; remove() would also
    // take "name." children that were there before.
    BufferApi::I_AttributeBase* created = CreateAttribute(name, value.GetType());
    try {
        AssignAttribute(*created, value);
    } catch (...) {
        // A write that failed leaves no half-made attribute behind.
        RemoveExactly(name);
        throw;
    }
}

BufferApi::I_AttributeBase* BufferAttributes::FindAttribute(const std::string& name) const
{
    refuseEmptyName(name);
    return m_buffer ? m_buffer->GetAttribute(name) : m_frame->GetAttribute(name);
}

BufferApi::I_AttributeBase* BufferAttributes::CreateAttribute(const std::string& name, AttributeValue::Type kind) const
{
    // Both range tests rely on the order of AttributeValue::Type. A Double counts as scalar and
    // becomes AT_STRING, an Int32List becomes AT_PLANE.
    const bool scalar = kind >= AttributeValue::String && kind <= AttributeValue::Double;
    const bool list = kind >= AttributeValue::UInt16List && kind <= AttributeValue::DoubleList;
    if (!scalar && !list)
        RTE_THROW(RTE::Exception, QStringLiteral("Unknown AttributeValue::type"));
    const BufferApi::E_AttributeType type = scalar ? BufferApi::AT_STRING : BufferApi::AT_PLANE;
    BufferApi::I_AttributeBase* created =
        m_buffer ? m_buffer->CreateAttribute(name, type) : m_frame->CreateAttribute(name, type);
    RTE_VERIFY(created, QStringLiteral("Attribute does not exist"));
    return created;
}

void BufferAttributes::AssignAttribute(BufferApi::I_AttributeBase& attribute, const AttributeValue& value) const
{
    switch (attribute.GetType()) {
    case BufferApi::AT_STRING:
        if (!value.IsScalar())
            RTE_THROW(RTE::Exception, QStringLiteral("Can't assign list attribute to AT_STRING"));
        // Whatever its type, a scalar is stored as text, so attributeValue() later returns a
        // number as a string value.
        dynamic_cast<BufferApi::I_Attribute<QString>&>(attribute).Set(value.value<QString>());
        return;
    case BufferApi::AT_PLANE:
        if (value.IsScalar())
            RTE_THROW(RTE::Exception, QStringLiteral("Can't assign scalar attribute to AT_PLANE"));
        AssignList(dynamic_cast<BufferApi::I_AttributePlane&>(attribute), value);
        return;
    default:
        if (!isKnownAttributeType(attribute.GetType()))
            RTE_THROW(RTE::Exception, QStringLiteral("Unsupported attribute type"));
        RTE_THROW(RTE::Exception, QStringLiteral("Can't assign to unsupported attribute types"));
    }
}

void BufferAttributes::AssignList(BufferApi::I_AttributePlane& attribute, const AttributeValue& value) const
{
    // The last column is passed to Crop() as an int, so a longer list is refused before any plane
    // is created or changed.
    RTE_VERIFY(value.Count() <= static_cast<unsigned long long>(std::numeric_limits<int>::max()),
               QStringLiteral("List is too long for a plane attribute."));
    BufferApi::I_PlaneBase* plane = attribute.GetPlane();
    // The new plane gets the list's own element type and length, so write() normally has nothing
    // to resize.
    if (!plane)
        plane = CreatePlane(attribute, planeTypeOfList(value.GetType()), value.Count());
    const BufferApi::E_DataType type = plane->GetDataType();
    // This switch only refuses types, so that an unsuitable plane is reported before the list is
    // converted or the plane resized.
    switch (type) {
    case BufferApi::DT_UNKNOWN:
    case BufferApi::DT_BYTE:
    case BufferApi::DT_RGB:
        RTE_THROW(RTE::Exception,
                  QStringLiteral("Can't assign AttributeValue object to %1 plane.").arg(planeTypeName(type)));
    case BufferApi::DT_DOUBLE:
    case BufferApi::DT_FLOAT:
    case BufferApi::DT_INT32:
    case BufferApi::DT_WORD:
        break;
    default:
        RTE_THROW(RTE::Exception, QStringLiteral("Unsupported plane type"));
    }
    RTE_VERIFY(plane->GetHeight() == 1, QStringLiteral("Invalid plane y-size"));
    // The list is converted before the plane changes, so that a refused list leaves it untouched.
    const auto write = [&](const auto& list) {
        using Element = typename std::decay_t<decltype(list)>::value_type;
        if (list.empty()) {
            // Cropping cannot leave a plane without columns.
            if (plane->GetWidth() != 0)
                CreatePlane(attribute, type, 0);
            return;
        }
        // The bounds are inclusive: a list of 5 asks for columns 0 to 4 of row 0. GetData() is
        // called only afterwards, so that the pointer belongs to the resized plane.
        if (plane->GetWidth() != list.size())
            plane->Crop(0, int(list.size()) - 1, 0, 0);
        std::copy(list.begin(), list.end(), static_cast<Element*>(plane->GetData()));
    };
    // The plane's type selects the conversion, not the list's: a double list bound for a DT_WORD
    // plane is fetched as unsigned short. That type also fixes Element in write(), which keeps its
    // cast correct. Only DT_WORD is left for the default branch.
    switch (type) {
    case BufferApi::DT_DOUBLE:
        write(value.value<std::vector<double>>());
        break;
    case BufferApi::DT_FLOAT:
        write(value.value<std::vector<float>>());
        break;
    case BufferApi::DT_INT32:
        write(value.value<std::vector<int>>());
        break;
    default:
        write(value.value<std::vector<unsigned short>>());
        break;
    }
}

BufferApi::I_PlaneBase* BufferAttributes::CreatePlane(BufferApi::I_AttributePlane& attribute,
                                                      BufferApi::E_DataType type, unsigned long long width) const
{
    // The cast loses nothing, as AssignList() has already limited the count to the range of int.
    // Callers go on with the result of SetPlane(), not with the pointer passed in.
    BufferApi::I_PlaneBase* plane = BufferApi::CreatePlane(type, unsigned(width), 1);
    RTE_VERIFY(plane, QStringLiteral("Plane could not be created."));
    return attribute.SetPlane(plane);
}

void BufferAttributes::RemoveExactly(const std::string& name) const
{
    if (m_buffer)
        m_buffer->RemoveAttribute(name);
    else
        m_frame->RemoveAttribute(name);
}

bool BufferAttributes::SameTarget(const BufferAttributes& other) const
{
    // A buffer view and a view of one of its frames count as different targets, since each has a
    // pointer that is null in the other.
    return m_buffer == other.m_buffer && m_frame == other.m_frame;
}

} // namespace DataObjects
