#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BufferApi {

class I_Buffer;

namespace IM7 {

// Reads the tag list from the current position into the buffer's attributes and scales.
// What was applied before a stop stays.
void ReadExtendedHeader(FileSource& source, I_Buffer& buffer);

// The tag list as stored, for readers that give its tags their own meaning.
using TagVisitor = std::function<void(std::int32_t type, const std::vector<char>& data)>;
// Calls visit for every tag with data, in file order, up to the end tag or the end of the
// file; false when it stopped at a tag of a type past the known ones, whose data stays unread.
// A tag cut short by the end of the file throws.
bool WalkTagList(FileSource& source, const TagVisitor& visit);

// The axes of the scale tags TagScaleX to TagScaleI, in their order.
enum ScaleAxis : int
{
    AxisX,
    AxisY,
    AxisZ,
    AxisI,
    Axes
};
inline ScaleAxis AxisOfScaleTag(std::int32_t type)
{
    return ScaleAxis(type - TagScaleX);
}

// Where the readers of the tag list file an attribute tag of a file of frameCount frames: a
// name whose trailing number is one of the file's frames names that frame's attribute of the
// name before the number; every other name is the buffer's, whole. Text tags of names that no
// attribute holds (a typed-scalar name, one digit) and tags without a name are dropped.
struct AttributeTagPlace
{
    bool kept = false;
    int frame = -1; // -1: the buffer
    std::string name;
};
AttributeTagPlace PlaceOfAttributeTag(const std::string& storedName, bool arrayTag, unsigned frameCount);

// The axis of a frame's scale that a text tag of a frame sets in place of an attribute
// ("FrameScaleX" to "FrameScaleI"), by the name before the frame's number.
std::optional<ScaleAxis> FrameScaleAxis(const std::string& name);

// What a writer stores for an attribute: no tag (a value of a kind the file does not hold, or
// one that has a tag of its own), a text tag or an array tag.
enum class AttributeTagKind
{
    None,
    Text,
    Array
};

// Why an attribute that a writer stores as a tag of that kind under its name (of the buffer,
// frame -1) or its name followed by its frame's number would not come back as that attribute
// from a file of frameCount frames; empty when it would, and for no tag. format names the file
// type in the message.
QString AttributeTagRefusal(const std::string& name, int frame, AttributeTagKind kind, unsigned frameCount,
                            const QString& format);

// The text of a tag up to its first NUL.
std::string TagText(const std::vector<char>& data);

// The name and value of a string tag, split at the first "=": TagString holds Latin-1 up to
// its first NUL, TagStringUtf8 UTF-8 in all of its bytes. Empty without "=".
std::optional<std::pair<std::string, QString>> SplitStringTag(std::int32_t type, const std::vector<char>& data);

// An array tag: its name, then its elements, after a name field of 4 * ((n + 1) / 4 + 1)
// bytes and, for the two-dimensional types, the two dimensions.
struct ArrayTag
{
    std::string name;
    E_DataType elementType = DT_FLOAT;
    std::size_t width = 0;
    std::size_t height = 0;
    const char* values = nullptr;

    // The elements, row after row, as the element type stores them.
    template <class T>
    std::vector<T> Values() const
    {
        std::vector<T> elements(width * height);
        std::memcpy(elements.data(), values, elements.size() * sizeof(T));
        return elements;
    }
};
// Empty for a tag whose name, dimensions or elements do not fit its length, and for one without elements.
std::optional<ArrayTag> DecodeArrayTag(std::int32_t type, const std::vector<char>& data);

} // namespace IM7
} // namespace BufferApi
