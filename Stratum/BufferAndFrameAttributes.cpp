/*
 * Reads, writes, lists, copies and removes named attributes of a buffer and its frames, converting
 * between numeric element types on the way. Buffer-level lookups first split a name into a frame
 * index and a remaining name, then go to the buffer or to that frame; frame-level lookups use the
 * name unchanged. Both accessor classes rely on the same free functions to detect types and to
 * read and write arrays. Each accessor holds just a raw pointer, so its state is that of the
 * buffer or frame itself, and access by position depends on the listing order at that moment.
 */
#include "Stratum/BufferAndFrameAttributes.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include "Stratum/I_PlaneBase.h"

#include <climits>
#include <cmath>
#include <memory>

namespace BufferApi {

namespace {

// Names with this prefix are refused by GetFrameIndexAndName and skipped by the listings and by a
// Copy without the all flag.
const std::string typedScalarPrefix = "TS:";

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Names of these families carry numbers of their own and always belong to the buffer.
bool IsBufferLevelName(const std::string& name)
{
    static const std::string prefixes[] = {"DevData", Attr::pathValuePrefix, "Component", "ProfileName", "Geo"};
    for (const std::string& prefix : prefixes)
        if (StartsWith(name, prefix))
            return true;
    return false;
}

// These are the types that Store and WriteArray have a case for. SetArray refuses other types,
// while GetArrayData treats them like a missing destination.
bool IsReadableType(E_DataType type)
{
    return type == DT_INT32 || type == DT_FLOAT || type == DT_DOUBLE || type == DT_WORD;
}

// Truncates toward zero; values beyond int saturate and NaN gives 0.
int ToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are tested before the cast because converting an out-of-range double to int is
    // undefined behaviour.
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

// The integer overloads need no NaN or range test. A float argument promotes to double and so
// takes the checked overload above.
int ToInt(int value)
{
    return value;
}

int ToInt(unsigned short value)
{
    return value;
}

// V is the type of the value read and type is the element type of destination, so one template
// covers each pairing. The index counts elements of the destination type, not bytes.
template <class V>
void Store(void* destination, std::size_t index, E_DataType type, V value)
{
    switch (type) {
    case DT_INT32:
        static_cast<int*>(destination)[index] = ToInt(value);
        break;
    case DT_FLOAT:
        static_cast<float*>(destination)[index] = float(value);
        break;
    case DT_DOUBLE:
        static_cast<double*>(destination)[index] = double(value);
        break;
    case DT_WORD:
        // The value is brought into int range first and then narrowed to its low 16 bits: 70000.0
        // is stored as 4464.
        static_cast<unsigned short*>(destination)[index] = static_cast<unsigned short>(ToInt(value));
        break;
    default:
        break;
    }
}

// Sets found only when the attribute holds a V and otherwise leaves it alone, so GetArrayData can
// try one type after another. A null destination still returns 1, which makes the same call serve
// as a count query.
template <class V>
int StoreValue(const I_AttributeBase* attribute, void* destination, E_DataType type, bool& found)
{
    const auto* typed = dynamic_cast<const I_Attribute<V>*>(attribute);
    if (!typed)
        return 0;
    found = true;
    if (destination)
        Store(destination, 0, type, typed->Get());
    return 1;
}

// Reads the plane row by row: with width 4, element 6 comes from column 2 of row 1. T must match
// the plane's element type, since the reference cast throws std::bad_cast otherwise; GetArrayData
// picks T from GetDataType. Count must not exceed width times height.
template <class T>
void StoreTypedElements(const I_PlaneBase& plane, std::uint32_t count, E_DataType type, void* destination)
{
    const auto& typed = dynamic_cast<const I_Plane<T>&>(plane);
    const unsigned width = plane.GetWidth();
    for (std::uint32_t i = 0; i < count; ++i)
        Store(destination, i, type, typed.Get(i % width, i / width));
}

// Writes to row 0 only, so the plane must be at least count wide, which WriteArray checks. The
// source must hold count values of exactly type T, as nothing is converted here.
template <class T>
void WriteElements(I_PlaneBase& plane, std::uint32_t count, const void* source)
{
    auto& typed = dynamic_cast<I_Plane<T>&>(plane);
    const T* values = static_cast<const T*>(source);
    for (std::uint32_t i = 0; i < count; ++i)
        typed.Set(i, 0, values[i]);
}

// Fills a new single-row array with count elements of type read from source.
bool WriteArray(I_AttributePlane* array, std::uint32_t count, E_DataType type, const void* source)
{
    // A null array, an array without a plane and a plane that is too narrow all end here, before
    // any element is written.
    I_PlaneBase* plane = array ? array->GetPlane() : nullptr;
    if (!plane || plane->GetWidth() < count)
        return false;
    switch (type) {
    case DT_INT32:
        WriteElements<int>(*plane, count, source);
        return true;
    case DT_FLOAT:
        WriteElements<float>(*plane, count, source);
        return true;
    case DT_DOUBLE:
        WriteElements<double>(*plane, count, source);
        return true;
    case DT_WORD:
        WriteElements<unsigned short>(*plane, count, source);
        return true;
    default:
        return false;
    }
}

// Shared by both Get overloads of C_BufferAttributes. The result is null for a refused name and
// for a frame index at or beyond the frame count, so callers must expect null.
I_AttributeBase* Resolve(const I_Buffer& buffer, const std::string& name)
{
    std::string stripped;
    int index = -1;
    if (!Attributes::GetFrameIndexAndName(name, stripped, index))
        return nullptr;
    if (index < 0)
        return buffer.GetAttribute(stripped);
    if (unsigned(index) < buffer.GetNumberOfFrames())
        if (const I_Frame* frame = buffer.GetFrame(unsigned(index)))
            return frame->GetAttribute(stripped);
    return nullptr;
}

bool SetText(I_AttributeBase* attribute, const QString& value)
{
    // The cast also yields null for a null attribute, so callers can pass the result of
    // CreateAttribute on without testing it.
    auto* text = dynamic_cast<I_Attribute<QString>*>(attribute);
    if (!text)
        return false;
    text->Set(value);
    return true;
}

// Returns copies of the keys so that callers can remove attributes afterwards without changing the
// map they are iterating over. An empty prefix matches each key.
std::vector<std::string> NamesWithPrefix(const AttributeMap& attributes, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : attributes)
        if (StartsWith(entry.first, prefix))
            names.push_back(entry.first);
    return names;
}

} // namespace

// ---- Attributes ----

namespace Attributes {

bool GetFrameIndexAndName(const std::string& name, std::string& strippedName, int& frameIndex)
{
    // The outputs are set before any test, so each early return leaves index -1 and the whole
    // name.
    frameIndex = -1;
    strippedName = name;
    if (name.empty() || StartsWith(name, typedScalarPrefix))
        return false;
    // Tested before the digits are parsed, so Component3 stays whole and goes to the buffer
    // instead of addressing Component in frame 3.
    if (IsBufferLevelName(name))
        return true;
    // A lone digit is refused, while a longer name of digits such as 12 passes with frame index 12
    // and an empty stripped name. Callers that create attributes have to reckon with that empty
    // name.
    if (name.size() == 1)
        return !IsDigit(name[0]);
    if (!IsDigit(name.back()))
        return true;
    // Walks back to the first of the trailing digits: for Gain12 start ends at 4, giving the name
    // Gain and frame 12. Leading zeros do not count, so Gain007 addresses frame 7.
    std::size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1]))
        --start;
    long long index = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        index = index * 10 + (name[i] - '0');
        if (index > INT_MAX) {
            // No buffer holds that many frames: the name addresses none.
            index = INT_MAX;
            break;
        }
    }
    frameIndex = int(index);
    strippedName = name.substr(0, start);
    return true;
}

// A null or non-text attribute clears value, so no earlier content survives a failed call.
bool GetString(const I_AttributeBase* attribute, QString& value)
{
    if (const auto* text = dynamic_cast<const I_Attribute<QString>*>(attribute)) {
        value = text->Get();
        return true;
    }
    value.clear();
    return false;
}

// Scalars and arrays of the same element type report the same kind; GetPlaneSize is what tells
// them apart. An array without a plane, or with another element type, reports BufAttr_None.
BufAttr_Type GetType(const I_AttributeBase* attribute)
{
    if (!attribute)
        return BufAttr_None;
    if (dynamic_cast<const I_Attribute<QString>*>(attribute))
        return BufAttr_String;
    if (dynamic_cast<const I_Attribute<double>*>(attribute))
        return BufAttr_Double;
    if (dynamic_cast<const I_Attribute<float>*>(attribute))
        return BufAttr_Float;
    if (dynamic_cast<const I_Attribute<int>*>(attribute))
        return BufAttr_Int;
    if (dynamic_cast<const I_Attribute<unsigned short>*>(attribute))
        return BufAttr_Word;
    if (const auto* array = dynamic_cast<const I_AttributePlane*>(attribute)) {
        const I_PlaneBase* plane = array->GetPlane();
        switch (plane ? plane->GetDataType() : DT_UNKNOWN) {
        case DT_DOUBLE:
            return BufAttr_Double;
        case DT_FLOAT:
            return BufAttr_Float;
        case DT_INT32:
            return BufAttr_Int;
        case DT_WORD:
            return BufAttr_Word;
        default:
            return BufAttr_None;
        }
    }
    return BufAttr_None;
}

int GetArrayData(I_AttributeBase* attribute, std::uint32_t count, E_DataType type, void* destination)
{
    // A count of 0 returns 0 even if only the size is wanted, so a size query needs a nonzero
    // count together with a null destination.
    if (!attribute || count == 0 || dynamic_cast<const I_Attribute<QString>*>(attribute))
        return 0;
    // An unsupported type drops the destination and turns the call into a size query, in which
    // nothing is written.
    void* target = destination && IsReadableType(type) ? destination : nullptr;

    bool found = false;
    int result = StoreValue<float>(attribute, target, type, found);
    if (!found)
        result = StoreValue<double>(attribute, target, type, found);
    if (!found)
        result = StoreValue<int>(attribute, target, type, found);
    if (!found)
        result = StoreValue<unsigned short>(attribute, target, type, found);
    if (found)
        return result;

    const auto* array = dynamic_cast<const I_AttributePlane*>(attribute);
    if (!array)
        return 0;
    const I_PlaneBase* plane = array->GetPlane();
    // The product is formed in 64 bits so that two large 32-bit dimensions cannot wrap, then
    // capped because the function returns an int.
    const std::uint64_t elements = plane ? std::uint64_t(plane->GetWidth()) * plane->GetHeight() : 0;
    const std::uint64_t available = std::min<std::uint64_t>(elements, INT_MAX);
    // Count plays no part here: a 4 by 3 plane reports 12 even when count is 5, whereas with a
    // destination the same call stores and returns 5.
    if (!target)
        return int(available);
    // For a missing or empty plane n is 0, so the loops below never divide by a zero width.
    const auto n = std::uint32_t(std::min<std::uint64_t>(available, count));
    switch (plane ? plane->GetDataType() : DT_UNKNOWN) {
    case DT_DOUBLE:
    case DT_FLOAT:
        for (std::uint32_t i = 0; i < n; ++i)
            Store(target, i, type, plane->GetValue(i % plane->GetWidth(), i / plane->GetWidth()));
        break;
    case DT_INT32:
        StoreTypedElements<int>(*plane, n, type, target);
        break;
    case DT_WORD:
        StoreTypedElements<unsigned short>(*plane, n, type, target);
        break;
    default:
        break;
    }
    return int(n);
}

// Text, scalars, null and arrays without a plane all give 0 by 0.
void GetPlaneSize(const I_AttributeBase* attribute, std::uint32_t& width, std::uint32_t& height)
{
    width = 0;
    height = 0;
    const auto* array = dynamic_cast<const I_AttributePlane*>(attribute);
    if (const I_PlaneBase* plane = array ? array->GetPlane() : nullptr) {
        width = plane->GetWidth();
        height = plane->GetHeight();
    }
}

// The suffix is the frame number for frame attributes, so Gain in frame 2 is listed as Gain2, the
// form that GetFrameIndexAndName splits again. Nothing is cleared here, which lets the caller
// gather several maps in one list. The pointers are those held by the map, not clones.
void GetList(const AttributeMap& attributes, const std::string& suffix, std::vector<std::string>& names,
             std::vector<I_AttributeBase*>& list)
{
    for (const auto& [key, attribute] : attributes) {
        if (StartsWith(attribute->GetName(), typedScalarPrefix))
            continue;
        names.push_back(key + suffix);
        list.push_back(attribute);
    }
}

// The all flag affects only the buffer's own attributes: without it, names starting with an
// underscore or the typed scalar prefix are left out. Frame attributes are handed over whole
// whatever its value.
bool Copy(const I_Buffer* source, I_Buffer* destination, bool global, bool frames, bool all)
{
    if (!source || !destination)
        return false;
    if (global) {
        if (all) {
            destination->CopyAttributes(source->GetAttributes());
        } else {
            // All clones are made before the first is added, so the source map is not changed
            // during the iteration even if source and destination are the same buffer. The
            // unique_ptr owns each clone until release() hands it on.
            std::vector<std::unique_ptr<I_AttributeBase>> clones;
            for (const auto& [key, attribute] : source->GetAttributes())
                if (!StartsWith(key, "_") && !StartsWith(key, typedScalarPrefix))
                    clones.emplace_back(attribute->Clone());
            for (auto& clone : clones)
                destination->AddAttribute(clone.release());
        }
    }
    if (frames) {
        // Only frames present in both buffers are copied: from 5 frames to 3, frames 0 to 2 are
        // written.
        const unsigned count = std::min(source->GetNumberOfFrames(), destination->GetNumberOfFrames());
        for (unsigned i = 0; i < count; ++i)
            destination->GetFrame(i)->CopyAttributes(source->GetFrame(i)->GetAttributes());
    }
    return true;
}

bool Copy(const I_Buffer* source, unsigned sourceFrame, I_Buffer* destination, unsigned destinationFrame)
{
    if (!source || !destination || sourceFrame >= source->GetNumberOfFrames()
        || destinationFrame >= destination->GetNumberOfFrames())
        return false;
    destination->GetFrame(destinationFrame)->CopyAttributes(source->GetFrame(sourceFrame)->GetAttributes());
    return true;
}

} // namespace Attributes

// ---- C_BufferAttributes ----

C_BufferAttributes::C_BufferAttributes(I_Buffer* buffer) : m_buffer(buffer)
{
    // The other methods dereference m_buffer without a test and rely on this check.
    if (!m_buffer)
        RTE_THROW(RTE::Exception, QStringLiteral("Empty buffer not allowed for C_BufferAttributes"));
}

I_AttributeBase* C_BufferAttributes::Get(const std::string& name)
{
    return Resolve(*m_buffer, name);
}

const I_AttributeBase* C_BufferAttributes::Get(const std::string& name) const
{
    return Resolve(*m_buffer, name);
}

QString C_BufferAttributes::GetString(const std::string& name) const
{
    QString value;
    // An unknown name resolves to null, which GetString turns into an empty text, so the result
    // does not tell a missing attribute from an empty one.
    Attributes::GetString(Get(name), value);
    return value;
}

bool C_BufferAttributes::SetString(const std::string& name, const QString& value)
{
    std::string stripped;
    int index = -1;
    if (!Attributes::GetFrameIndexAndName(name, stripped, index))
        return false;
    if (index < 0)
        return SetText(m_buffer->CreateAttribute(stripped, AT_STRING), value);
    // A name of digits only names no attribute of the frame it addresses.
    if (unsigned(index) >= m_buffer->GetNumberOfFrames() || stripped.empty())
        return false;
    return SetText(m_buffer->GetFrame(unsigned(index))->CreateAttribute(stripped, AT_STRING), value);
}

int C_BufferAttributes::GetArray(const std::string& name, std::uint32_t count, E_DataType type, void* destination)
{
    return Attributes::GetArrayData(Get(name), count, type, destination);
}

bool C_BufferAttributes::SetArray(const std::string& name, std::uint32_t count, E_DataType type,
                                  const void* source)
{
    if (!IsReadableType(type) || !source)
        return false;
    std::string stripped;
    int index = -1;
    if (!Attributes::GetFrameIndexAndName(name, stripped, index))
        return false;
    I_Frame* frame = nullptr;
    if (index >= 0) {
        if (unsigned(index) >= m_buffer->GetNumberOfFrames())
            return false;
        frame = m_buffer->GetFrame(unsigned(index));
    }
    // Removal comes after the checks above, so a refused type, source, name or frame index leaves
    // the old attribute in place.
    Remove(name);
    I_AttributePlane* array = frame ? frame->CreateAttributePlane(stripped, count, 1, type)
                                    : m_buffer->CreateAttributePlane(stripped, count, 1, type);
    return WriteArray(array, count, type, source);
}

BufAttr_Type C_BufferAttributes::GetType(const std::string& name)
{
    return Attributes::GetType(Get(name));
}

// The index is a position in the order of GetList: with 3 listed buffer attributes, index 3 is the
// first one listed for the frames. Positions can shift whenever attributes are added or removed.
BufAttr_Type C_BufferAttributes::GetType(std::int64_t index)
{
    std::vector<std::string> names;
    std::vector<I_AttributeBase*> attributes;
    GetList(names, attributes);
    // The sign is tested first because a negative index would become a huge value in the unsigned
    // comparison.
    if (index < 0 || std::uint64_t(index) >= attributes.size())
        return BufAttr_None;
    return Attributes::GetType(attributes[std::size_t(index)]);
}

void C_BufferAttributes::GetList(std::vector<std::string>& names, std::vector<I_AttributeBase*>& attributes)
{
    // Cleared here because Attributes::GetList only appends, once for the buffer and once for each
    // frame.
    names.clear();
    attributes.clear();
    Attributes::GetList(m_buffer->GetAttributes(), std::string(), names, attributes);
    const unsigned frames = m_buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < frames; ++i)
        Attributes::GetList(m_buffer->GetFrame(i)->GetAttributes(), std::to_string(i), names, attributes);
}

bool C_BufferAttributes::GetN(std::int64_t index, std::string& name, QString& value)
{
    std::vector<std::string> names;
    std::vector<I_AttributeBase*> attributes;
    // The full list is rebuilt on each call, so for walking through all attributes a single
    // GetList is cheaper than repeated GetN.
    GetList(names, attributes);
    if (index < 0 || std::uint64_t(index) >= names.size())
        return false;
    name = names[std::size_t(index)];
    // A numeric attribute still counts as success: the name is set, value is left empty and the
    // call returns true.
    Attributes::GetString(attributes[std::size_t(index)], value);
    return true;
}

bool C_BufferAttributes::GetInfoN(std::int64_t index, std::string& name, std::uint32_t& count, BufAttr_Type& type)
{
    std::vector<std::string> names;
    std::vector<I_AttributeBase*> attributes;
    GetList(names, attributes);
    if (index < 0 || std::uint64_t(index) >= names.size())
        return false;
    const I_AttributeBase* attribute = attributes[std::size_t(index)];
    name = names[std::size_t(index)];
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Attributes::GetPlaneSize(attribute, width, height);
    // A scalar or text has no plane and gives a count of 0 here, although GetArrayData counts a
    // numeric scalar as 1.
    count = width * height;
    type = Attributes::GetType(attribute);
    return true;
}

void* C_BufferAttributes::GetRawData(const std::string& name)
{
    I_AttributeBase* attribute = Get(name);
    return attribute ? attribute->GetRawData() : nullptr;
}

void C_BufferAttributes::Remove(const std::string& name)
{
    const std::size_t star = name.find('*');
    if (star != std::string::npos) {
        // The prefix is compared with the raw keys and not split into name and frame. Gain1*
        // therefore removes keys beginning with Gain1 from the buffer and all frames, not the Gain
        // attributes of frame 1, and a lone * matches everything.
        const std::string prefix = name.substr(0, star);
        for (const std::string& key : NamesWithPrefix(m_buffer->GetAttributes(), prefix))
            m_buffer->RemoveAttribute(key);
        const unsigned frames = m_buffer->GetNumberOfFrames();
        for (unsigned i = 0; i < frames; ++i) {
            I_Frame* frame = m_buffer->GetFrame(i);
            for (const std::string& key : NamesWithPrefix(frame->GetAttributes(), prefix))
                frame->RemoveAttribute(key);
        }
        return;
    }
    std::string stripped;
    int index = -1;
    // Typed scalar names are refused here, but the star branch above compares raw keys and does
    // reach them.
    if (!Attributes::GetFrameIndexAndName(name, stripped, index))
        return;
    if (index < 0)
        m_buffer->RemoveAttribute(stripped);
    else if (unsigned(index) < m_buffer->GetNumberOfFrames())
        m_buffer->GetFrame(unsigned(index))->RemoveAttribute(stripped);
}

void C_BufferAttributes::RemoveAll()
{
    m_buffer->RemoveAllAttributes();
    const unsigned frames = m_buffer->GetNumberOfFrames();
    for (unsigned i = 0; i < frames; ++i)
        m_buffer->GetFrame(i)->RemoveAllAttributes();
}

bool C_BufferAttributes::Rename(const std::string& oldName, const std::string& newName)
{
    // An existing newName is never overwritten, and renaming an attribute to its own name returns
    // false as well.
    if (Get(newName))
        return false;
    const I_AttributeBase* old = Get(oldName);
    if (!old)
        return false;
    // The clone is taken before the removal because old may no longer be valid after it.
    std::unique_ptr<I_AttributeBase> clone(old->Clone());
    clone->SetName(newName);
    m_buffer->RemoveAttribute(oldName);
    m_buffer->AddAttribute(clone.release());
    return true;
}

// ---- C_FrameAttributes ----

C_FrameAttributes::C_FrameAttributes(I_Frame* frame) : m_frame(frame)
{
    // As in C_BufferAttributes, the later methods use the pointer without testing it.
    if (!m_frame)
        RTE_THROW(RTE::Exception, QStringLiteral("Empty frame not allowed for C_FrameAttributes"));
}

I_AttributeBase* C_FrameAttributes::Get(const std::string& name) const
{
    // No digits are split off, so Gain2 means an attribute of exactly that name in this frame,
    // whereas C_BufferAttributes would look for Gain in frame 2.
    return m_frame->GetAttribute(name);
}

QString C_FrameAttributes::GetString(const std::string& name) const
{
    QString value;
    Attributes::GetString(Get(name), value);
    return value;
}

bool C_FrameAttributes::SetString(const std::string& name, const QString& value)
{
    if (name.empty())
        return false;
    // SetText returns false if the frame yields no attribute or one that does not hold text.
    return SetText(m_frame->CreateAttribute(name, AT_STRING), value);
}

int C_FrameAttributes::GetArray(const std::string& name, std::uint32_t count, E_DataType type, void* destination)
{
    // Conversion, size queries and the return value follow the same rules as for buffers.
    return Attributes::GetArrayData(Get(name), count, type, destination);
}

bool C_FrameAttributes::SetArray(const std::string& name, std::uint32_t count, E_DataType type, const void* source)
{
    // Refused calls keep whatever the name held before.
    if (name.empty() || !IsReadableType(type) || !source)
        return false;
    Remove(name);
    // The array is always one row of count elements, and the result is false if it could not be
    // created that wide.
    return WriteArray(m_frame->CreateAttributePlane(name, count, 1, type), count, type, source);
}

BufAttr_Type C_FrameAttributes::GetType(const std::string& name) const
{
    return Attributes::GetType(Get(name));
}

void C_FrameAttributes::GetList(std::vector<std::string>& names, std::vector<I_AttributeBase*>& attributes) const
{
    names.clear();
    attributes.clear();
    // The empty suffix leaves the names as the frame's own keys, so they can be passed straight
    // back to Get.
    Attributes::GetList(m_frame->GetAttributes(), std::string(), names, attributes);
}

void* C_FrameAttributes::GetRawData(const std::string& name)
{
    I_AttributeBase* attribute = Get(name);
    return attribute ? attribute->GetRawData() : nullptr;
}

void C_FrameAttributes::Remove(const std::string& name)
{
    const std::size_t star = name.find('*');
    if (star == std::string::npos) {
        m_frame->RemoveAttribute(name);
        return;
    }
    // Text after the first star is ignored, so Gain*x acts like Gain*. The loop runs over copied
    // names, which keeps it valid while the attributes are removed.
    for (const std::string& key : NamesWithPrefix(m_frame->GetAttributes(), name.substr(0, star)))
        m_frame->RemoveAttribute(key);
}

void C_FrameAttributes::RemoveAll()
{
    m_frame->RemoveAllAttributes();
}

} // namespace BufferApi
