#pragma once

#include "Stratum/Buffer2File.IM7/IM7Layout.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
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

// The readers whose rules decide which attributes a file gives back: the buffer import of IM7
// and VC7 files, that of the older IMG, DEZ and VEC files, and the set library's load.
enum class TagListReader
{
    Buffers,
    OlderBuffers,
    Objects
};

// What the checks of attribute names know of the file that an export writes.
struct AttributeTagFile
{
    TagListReader reader = TagListReader::Buffers;
    unsigned frameCount = 0;
    QString format; // names the file type in the refusals
    // The buffer attribute "PreferredDisplayMode" is there.
    bool preferredDisplayMode = false;
    // The read keeps the buffer's, the frames' "DisplayReplaceByZero", which it masks by and
    // removes otherwise.
    bool replaceByZeroKept = false;
    bool frameReplaceByZeroKept = false;
    // Where the buffer came from no read of a set, the names of the provenance that such a read
    // gives a buffer (its set, its source, the path values of its file) are the caller's: a
    // read removes them, or takes the path values from the path that it reads, given here.
    bool callersProvenance = false;
    std::map<std::string, QString> pathValues;
    // There too, the names that a read of the file sets anew to describe it (the path read, the
    // pack type, the version), and the values it sets: a caller's other value would be lost.
    std::map<std::string, QString> readMade;
};

// A name that the readers take as an instruction or make into another attribute, so that an
// attribute of that name would not come back from a file as written. The table of them is the
// one the export checks use.
struct ReservedAttributeName
{
    enum Scope : unsigned
    {
        OfBuffer = 1,
        OfFrame = 2
    };
    enum Kinds : unsigned
    {
        Texts = 1,
        Arrays = 2
    };
    // When the name is reserved beyond its scope, kinds and readers.
    enum class When
    {
        Always,
        InFirstFrames,              // of the frames below 32, which a read converts the times of
        BesidePreferredDisplayMode, // the buffer holds "PreferredDisplayMode"
        WithComma,                  // a text holding ","
        NotEmpty,                   // anything but an empty text
        EmptyInFirstFrames,         // an empty text of a frame below 32
        UnlessComponentKey,         // other than "ComponentName" or "ComponentScale" and a number
        CallersProvenance,          // a caller's provenance
        CallersPathValue,           // a caller's path value that the file's path does not give
        UnlessReplaceByZeroKept,    // where the read does not keep it
        CallersReadMade,            // a caller's value other than the one that the read sets
    };
    const char* name;
    bool prefix;   // every name that begins with it
    bool stem;     // compared with the stored name before its number, as the set library's reader does
    unsigned scope;
    unsigned kinds;
    unsigned readers; // bits 1 << TagListReader
    When when;
    const char* why;
    // A row of one reader of IM7/VC7 files that is refused on the writes of the other as well:
    // the buffer export's files are read by the set library's reader, and its store's by the
    // buffer import.
    bool ofEveryReader = false;
};
const std::vector<ReservedAttributeName>& ReservedAttributeNames();

// Why an attribute that a writer stores as a tag of that kind under its name (of the buffer,
// frame -1) or its name followed by its frame's number would not come back as that attribute
// from the file; empty when it would, and for no tag. text is the value of a text.
QString AttributeTagRefusal(const std::string& name, int frame, AttributeTagKind kind, const QString& text,
                            const AttributeTagFile& file);

// A name as the refusals show it: in double quotes, with backslashes and control characters
// escaped as in C ("\\", "\t", "\n", "\r", "\x00"), so that a NUL or a line break shows.
QString QuotedName(const QString& name);

// The refusal of an attribute, worded as those of AttributeTagRefusal, saying why: the writers give
// it for an attribute that they leave out of the file.
QString AttributeLeftOutRefusal(const std::string& name, int frame, const QString& format, const QString& why);

// The data of the text tags that give a text attribute back under the stored name: the Latin-1
// tag, which readers read up to the first NUL, and where that does not hold the value whole,
// the UTF-8 tag after it.
struct TextTagData
{
    std::string latin1;
    std::optional<std::string> utf8;
};
TextTagData TextTags(const std::string& name, const QString& value);

// The data of the comment, time or date tag for a text (Latin-1 in the comment's, UTF-8 in the
// others), and whether a reader gives the text back from it: readers read these up to their first
// NUL and pass over an empty one. Where one does not, a writer adds the text tags of the
// attribute after it.
std::string OwnTagData(std::int32_t type, const QString& value);
bool OwnTagGivesBack(std::int32_t type, const QString& value);
// The buffer attributes that have those tags: the comment, date and time.
bool IsOwnTagAttribute(const std::string& name);
// The refusal of a buffer attribute of such a name that is no text, which its tag cannot hold;
// empty for a text.
QString OwnTagAttributeRefusal(const std::string& name, bool text, const QString& format);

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
