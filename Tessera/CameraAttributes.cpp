/*
 * Reads camera numbers, labels, spectrum, noise, pixel size and frame or sensor sizes out of
 * attribute sets. Numbers inside free text are cut out by firstNumber or collectNumbers, while the
 * other values are converted by the attribute value itself. Functions on frame lists and many of
 * those on buffers first gather references to the per-frame sets with setsOf and then share one
 * helper, so both kinds of input follow the same rules. Missing data mostly ends in the caller's
 * default or fallback, and the per-frame helpers use -1 for a frame without a number. Nothing is
 * cached between calls, and only the setRealFrameSize forms write to a set.
 */
#include "Tessera/CameraAttributes.h"

#include "Tessera/AttributeNames.h"
#include "Tessera/Attributes.h"
#include "Tessera/FrameSizeNames.h"
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ImageBufferVariant.h"
#include "Tessera/ImageVariant.h"
#include "Tessera/ImageVolumeVariant.h"
#include "Tessera/VectorBuffer.h"

#include "Keel/AttributeNames.h"
#include "Keel/StringHelpers.h"
#include "Stratum/CNumberText.h"

#include <QByteArray>
#include <QStringList>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <typeinfo>
#include <set>
#include <unordered_set>

namespace DataObjects {

namespace {

// Compares with the ASCII range directly, so the result does not depend on the locale and a
// negative char is simply no digit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leftmost run of digits with the dashes right before it, as a search for "(-+)?(\d+)"
// finds it; with a fraction, a point and the digits after it are taken as well, as for
// "(-+)?(\d+\.?\d*)". One pass: attribute texts come from files and have no length limit.
std::optional<std::string> firstNumber(const std::string& text, bool withFraction)
{
    const auto digits = std::find_if(text.begin(), text.end(), isDigit);
    if (digits == text.end())
        return std::nullopt;
    // Walks back over all dashes touching the digits: "cam-3" gives "-3" and "x--12" gives "--12".
    // The converting caller decides what a double dash means.
    auto start = digits;
    while (start != text.begin() && *(start - 1) == '-')
        --start;
    auto end = std::find_if_not(digits, text.end(), isDigit);
    // The point is taken even with no digit behind it, so "5. rev" gives "5." and "6.45 um" gives
    // "6.45". Without withFraction the latter ends at "6".
    if (withFraction && end != text.end() && *end == '.')
        end = std::find_if_not(end + 1, text.end(), isDigit);
    return std::string(start, end);
}

// The one place that decides whether a text has a camera number, shared by the readers and the
// validity tests so that they cannot disagree. "Camera 2 (B)" gives 2.
std::optional<int> cameraNumberOf(const Attribute& attribute)
{
    const std::optional<std::string> match = firstNumber(attribute.value.value<std::string>(), false);
    if (!match)
        return std::nullopt;
    try {
        // lexical_cast converts the whole match or throws, so "--12" and "99999999999", which
        // exceeds a 32-bit int, count as no number.
        return boost::lexical_cast<int>(*match);
    } catch (const boost::bad_lexical_cast&) {
        return std::nullopt;
    }
}

// A match of the pixel-size pattern as the lexical conversion reads it (one sign at most,
// boost::bad_lexical_cast otherwise), with a point as decimal separator whatever the process
// locale: the conversion itself follows the global locale.
double pixelSizeOf(const std::string& match)
{
    const bool negative = !match.empty() && match[0] == '-';
    // from_chars reports errors by a return code and does not throw, so the double dash is refused
    // by hand with the exception lexical_cast would raise.
    if (negative && match.size() > 1 && match[1] == '-')
        throw boost::bad_lexical_cast(typeid(std::string), typeid(double));
    double value = 0.0;
    // Parses behind the dash and puts the sign back afterwards: "-6.45" is read as 6.45 and
    // returned as -6.45. The match holds at least one digit, so there is something to parse.
    std::from_chars(match.data() + (negative ? 1 : 0), match.data() + match.size(), value);
    return negative ? -value : value;
}

// Gives GetFullSensorSize two attributes to pass on even if the set lacks one, so that each side
// can fall back on its own.
Attribute attributeOrNone(const Attributes& attributes, const std::string& name)
{
    return attributes.contains(name) ? attributes.attribute(name) : Attribute();
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The numbers of one ":"-separated piece: digit runs up to the first letter.
void collectNumbers(const std::string& piece, std::vector<int>& numbers)
{
    // True while inside a run of digits, so that a number is read once at its first digit: in "12"
    // the 2 does not start another number.
    bool inDigits = false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        // Ends the whole piece, not just the run: "1,2 Cam3" yields 1 and 2, and the 3 is not
        // reached. Numbers collected before the letter stay.
        if (isLetter(c))
            return;
        if (isDigit(c)) {
            if (!inDigits) {
                const int number = BufferApi::Private::ReadInteger(QByteArray::fromStdString(piece.substr(i)));
                // The list is shared by all pieces of one attribute, so this search also drops
                // repeats between pieces: "1:2:1" yields 1 and 2.
                if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                    numbers.push_back(number);
            }
            inDigits = true;
        } else {
            // Anything that is neither letter nor digit only separates runs, a dash included, so
            // "1-3" gives 1 and 3 rather than a negative number.
            inDigits = false;
        }
    }
}

// The attribute sets of the frames of a frame list or of a buffer, in frame order.
using FrameSets = std::vector<std::reference_wrapper<const Attributes>>;

// Stores references, not copies: the frame list must outlive the result and must not be resized
// while it is used.
FrameSets setsOf(const FrameAttributesList& frames)
{
    return FrameSets(frames.begin(), frames.end());
}

// The references point at attribute sets held by the buffer's frames, so the result is to be used
// only while the buffer keeps those frames.
FrameSets setsOf(const ImageBufferVariant& buffer)
{
    FrameSets sets;
    const unsigned int count = buffer.getFrameCount();
    sets.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        sets.emplace_back(buffer.getFrame(i).GetAttributes());
    return sets;
}

FrameSets setsOf(const VectorBuffer& buffer)
{
    FrameSets sets;
    const unsigned int count = buffer.getFrameCount();
    sets.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        sets.emplace_back(buffer.getFrame(i).GetAttributes());
    return sets;
}

// The numbers GetCameraNumbers finds in every set, in order of first appearance, each once.
std::vector<int> listedCameraNumbers(const FrameSets& frames)
{
    std::vector<int> numbers;
    // The set answers whether a number was seen, while the vector keeps the order. Frames with
    // "2:1" and "1:3" give 2, 1, 3.
    std::unordered_set<int> seen;
    for (const Attributes& frame : frames) {
        for (int number : GetCameraNumbers(frame)) {
            if (seen.insert(number).second)
                numbers.push_back(number);
        }
    }
    return numbers;
}

// One entry per frame, with -1 for a frame without a number, so positions in the result match
// frame indices.
std::vector<int> cameraNumbersPerFrame(const FrameSets& frames)
{
    std::vector<int> numbers;
    numbers.reserve(frames.size());
    for (const Attributes& frame : frames)
        numbers.push_back(GetCameraNumber(frame, -1));
    return numbers;
}

std::vector<unsigned int> indicesWhereIR(const FrameSets& frames, bool infrared)
{
    std::vector<unsigned int> indices;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Keeps the frame's position in the full list, not in the selection: if only frames 1 and
        // 3 are infrared, the result is 1, 3.
        if (hasIRAttribute(frames[i]) == infrared)
            indices.push_back(static_cast<unsigned int>(i));
    }
    return indices;
}

// Repeats and -1 entries stay in the result, which keeps it parallel to what indicesWhereIR
// returns for the same flag.
std::vector<int> cameraNumbersWhereIR(const FrameSets& frames, bool infrared)
{
    std::vector<int> numbers;
    for (const Attributes& frame : frames) {
        if (hasIRAttribute(frame) == infrared)
            numbers.push_back(GetCameraNumber(frame, -1));
    }
    return numbers;
}

std::map<unsigned int, int> cameraPerFrameIndex(const FrameSets& frames)
{
    std::map<unsigned int, int> mapping;
    // Each index gets an entry, so a lookup for an existing frame succeeds even if its camera is
    // unknown and maps to -1.
    for (std::size_t i = 0; i < frames.size(); ++i)
        mapping[static_cast<unsigned int>(i)] = GetCameraNumber(frames[i].get(), -1);
    return mapping;
}

// Stops at the first repeated number. Camera numbers 1, 2, 1 give false; no frames at all, or a
// single one, give true.
bool singleExposure(const FrameSets& frames)
{
    std::set<int> seen;
    for (int number : cameraNumbersPerFrame(frames)) {
        if (!seen.insert(number).second)
            return false;
    }
    return true;
}

double doubleOr(const Attributes& attributes, const std::string& name, double defaultValue)
{
    if (!attributes.contains(name))
        return defaultValue;
    try {
        // Whatever the conversion throws is turned into the default, so an attribute of an
        // unsuitable type does not interrupt the caller.
        return attributes.attributeValue(name).value<double>();
    } catch (...) {
        return defaultValue;
    }
}

// A side read from a scalar attribute of exactly that name; anything else keeps the side.
void readSide(const Attribute& attribute, const std::string& name, unsigned int& side)
{
    // The name is checked because callers may hand in any attribute: with width and height
    // swapped, neither name matches and both sides stay as they were.
    if (!attribute.value.IsScalar() || attribute.name != name)
        return;
    try {
        const int value = attribute.value.value<int>();
        // Read as signed and tested before the cast, since -1 would otherwise turn into a side of
        // 4294967295.
        if (value >= 0)
            side = static_cast<unsigned int>(value);
    } catch (...) {
    }
}

} // namespace

int GetCameraNumber(const Attribute& attribute, int defaultValue)
{
    return cameraNumberOf(attribute).value_or(defaultValue);
}

int GetCameraNumber(const Attributes& attributes, int defaultValue)
{
    const std::string& name = Attr::cameraName;
    if (!attributes.contains(name))
        return defaultValue;
    return GetCameraNumber(attributes.attribute(name), defaultValue);
}

// Runs the full conversion instead of only looking for digits, so a number too large for int is
// not reported as valid.
bool CouldBeValidCameraNumber(const Attribute& attribute)
{
    return cameraNumberOf(attribute).has_value();
}

bool ContainsValidCameraNumber(const Attributes& attributes)
{
    const std::string& name = Attr::cameraName;
    return attributes.contains(name) && CouldBeValidCameraNumber(attributes.attribute(name));
}

// Reads more strictly than GetCameraNumber: "Camera 1" gives nothing here because its piece starts
// with a letter, while GetCameraNumber finds 1. "1: Cam2:3" gives 1 and 3.
std::vector<int> GetCameraNumbers(const Attributes& attributes)
{
    std::vector<int> numbers;
    const std::string& name = Attr::cameraName;
    if (!attributes.contains(name))
        return numbers;
    for (const std::string& piece : RTE::String::Split(attributes.attributeValue(name).value<std::string>(), ":"))
        collectNumbers(piece, numbers);
    return numbers;
}

std::vector<int> GetCameraNumbers(const FrameAttributesList& frames)
{
    return listedCameraNumbers(setsOf(frames));
}

int GetCameraNumber(const VectorField& field, int defaultValue)
{
    return GetCameraNumber(field.GetAttributes(), defaultValue);
}

int GetCameraNumber(const VectorVolume& volume, int defaultValue)
{
    return GetCameraNumber(volume.GetAttributes(), defaultValue);
}

// Uses the ":"-separated reading, so a single frame can add several numbers; the overload for
// image buffers takes at most one per frame.
std::vector<int> GetCameraNumbers(const VectorBuffer& buffer)
{
    return listedCameraNumbers(setsOf(buffer));
}

std::string GetCameraLabel(const Attributes& attributes)
{
    const std::string& label = Attr::cameraLabel;
    // A label that is present is returned as it stands, even when empty; the composed name is used
    // only when the attribute is missing.
    if (attributes.contains(label))
        return attributes.attributeValue(label).value<std::string>();
    return "Camera " + std::to_string(GetCameraNumber(attributes, -1));
}

std::vector<CameraLabelAndNumber> GetCameraLabelsAndNumber(const FrameAttributesList& frames)
{
    std::vector<CameraLabelAndNumber> found;
    std::unordered_set<int> seen;
    for (const AttributesContainer& frame : frames) {
        for (int number : GetCameraNumbers(frame)) {
            // The first frame that lists a number provides its label; later frames with that
            // number are ignored. A frame listing "1:2" enters both numbers under the same label.
            if (seen.insert(number).second)
                found.push_back({GetCameraLabel(frame), number});
        }
    }
    return found;
}

std::map<unsigned int, int> createFrameIndexToCameraMapping(const FrameAttributesList& frames)
{
    return cameraPerFrameIndex(setsOf(frames));
}

bool isSingleExposure(const FrameAttributesList& frames)
{
    return singleExposure(setsOf(frames));
}

bool isSingleExposure(const GlobalAndFrameAttributes& attributes)
{
    return isSingleExposure(attributes.frames);
}

// Compares whole elements, with case and spaces counting: "VIS,IR" matches, while "NIR", "ir" and
// "VIS, IR" do not, as the split keeps the space before the last one.
bool hasIRAttribute(const Attributes& attributes)
{
    const std::string& name = Attr::cameraSpectrum;
    if (!attributes.contains(name))
        return false;
    const std::string text = attributes.attributeValue(name).value<std::string>();
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
        .split(QLatin1Char(','))
        .contains(QString::fromLatin1(irSpectrumName.data(), static_cast<qsizetype>(irSpectrumName.size())));
}

std::vector<unsigned int> indicesOfIRFrames(const FrameAttributesList& frames)
{
    return indicesWhereIR(setsOf(frames), true);
}

std::vector<unsigned int> indicesOfNonIRFrames(const FrameAttributesList& frames)
{
    return indicesWhereIR(setsOf(frames), false);
}

std::vector<int> getIRCameraNumbers(const FrameAttributesList& frames)
{
    return cameraNumbersWhereIR(setsOf(frames), true);
}

std::vector<int> getNonIRCameraNumbers(const FrameAttributesList& frames)
{
    return cameraNumbersWhereIR(setsOf(frames), false);
}

double getConversionFactor(const Attributes& attributes, double defaultValue)
{
    return doubleOr(attributes, Attr::cameraConversionFactor, defaultValue);
}

double getReadOutNoise(const Attributes& attributes, double defaultValue)
{
    return doubleOr(attributes, Attr::cameraNoise, defaultValue);
}

double GetCameraPixelSizeInMm(const Attribute& attribute, double defaultValue)
{
    // Takes the first number of the text, whatever it describes: "2 x 6.5" would be read as 2.
    const std::optional<std::string> match = firstNumber(attribute.value.value<std::string>(), true);
    if (!match)
        return defaultValue;
    // "6.45" becomes 0.00645. Unlike in cameraNumberOf, the exception for a double dash is not
    // caught here and reaches the caller, so the default covers only text without digits.
    return pixelSizeOf(*match) / 1000.0;
}

double GetCameraPixelSizeInMm(const Attributes& attributes, double defaultValue)
{
    const std::string& name = Attr::cameraPixelSize;
    if (!attributes.contains(name))
        return defaultValue;
    return GetCameraPixelSizeInMm(attributes.attribute(name), defaultValue);
}

// Entries beyond the second are accepted, and signs are not looked at: a list holding -1 passes
// here, and GetRealFrameSize turns it down later.
bool IsValidRealFrameSizeAttribute(const Attribute& attribute)
{
    return attribute.name == realFrameSizeName && attribute.value.IsList<int>() && attribute.value.Count() >= 2;
}

bool ContainsValidRealFrameSizeAttribute(const Attributes& attributes)
{
    return attributes.contains(realFrameSizeName) && IsValidRealFrameSizeAttribute(attributes.attribute(realFrameSizeName));
}

Math::Size2T<unsigned int> GetRealFrameSize(const Attribute& attribute, const Math::Size2T<unsigned int>& fallback)
{
    if (!IsValidRealFrameSizeAttribute(attribute))
        return fallback;
    const std::vector<int> sides = attribute.value.value<std::vector<int>>();
    // One negative entry discards both sides: 1280 and -1 give the complete fallback, whereas
    // GetFullSensorSize decides side by side. The test has to precede the casts to unsigned.
    if (sides[0] < 0 || sides[1] < 0)
        return fallback;
    return {static_cast<unsigned int>(sides[0]), static_cast<unsigned int>(sides[1])};
}

Math::Size2T<unsigned int> GetRealFrameSize(const Attributes& attributes, const Math::Size2T<unsigned int>& fallback)
{
    if (!attributes.contains(realFrameSizeName))
        return fallback;
    return GetRealFrameSize(attributes.attribute(realFrameSizeName), fallback);
}

// Differs from the fallback forms: a list of three entries gives no value, and negative entries
// are passed on, since QSize has signed sides.
std::optional<QSize> getRealFrameSize(const Attributes& attributes)
{
    if (!attributes.contains(realFrameSizeName))
        return std::nullopt;
    const std::vector<int> sides = attributes.attributeValue(realFrameSizeName).value<std::vector<int>>();
    if (sides.size() != 2)
        return std::nullopt;
    return QSize(sides[0], sides[1]);
}

void setRealFrameSize(Attributes& attributes, const Math::Size2T<unsigned int>& size)
{
    // Stored as a list of int because IsValidRealFrameSizeAttribute accepts no other element type;
    // unsigned entries would not be read back.
    attributes.setAttributeValue(realFrameSizeName,
                                 std::vector<int>{static_cast<int>(size.width), static_cast<int>(size.height)});
}

void setRealFrameSize(Attributes& attributes, const QSize& size)
{
    attributes.setAttributeValue(realFrameSizeName, std::vector<int>{size.width(), size.height()});
}

// Tests presence only. Values that are negative or not scalar still pass, and GetFullSensorSize
// then keeps the fallback for that side.
bool ContainsValidSensorSizeAttributes(const Attributes& attributes)
{
    return attributes.contains(cameraMaxNxName) && attributes.contains(cameraMaxNyName);
}

Math::Size2T<unsigned int> GetFullSensorSize(const Attribute& width, const Attribute& height,
                                             const Math::Size2T<unsigned int>& fallback)
{
    // Starts from the fallback and overwrites only sides that can be read: over 640 x 480, a width
    // of 1280 with a height of -1 gives 1280 x 480.
    Math::Size2T<unsigned int> size = fallback;
    readSide(width, cameraMaxNxName, size.width);
    readSide(height, cameraMaxNyName, size.height);
    return size;
}

Math::Size2T<unsigned int> GetFullSensorSize(const Attributes& attributes, const Math::Size2T<unsigned int>& fallback)
{
    return GetFullSensorSize(attributeOrNone(attributes, cameraMaxNxName), attributeOrNone(attributes, cameraMaxNyName),
                             fallback);
}

// The forms on images, volumes and buffers read the attribute sets these objects hold:
// an image's own, a volume's (that of its plane 0), and per frame a buffer's.

int GetCameraNumber(const ImageVariant& image, int defaultValue)
{
    return GetCameraNumber(image.GetAttributes(), defaultValue);
}

int GetCameraNumber(const ImageVolumeVariant& volume, int defaultValue)
{
    return GetCameraNumber(volume.GetAttributes(), defaultValue);
}

std::vector<int> GetCameraNumbers(const ImageBufferVariant& buffer)
{
    // Marks a frame without a number. Using -1 would also drop a camera whose name really reads
    // "-1"; in exchange, a camera numbered INT_MAX is left out.
    constexpr int none = INT_MAX;
    std::vector<int> numbers;
    std::unordered_set<int> seen;
    for (const Attributes& frame : setsOf(buffer)) {
        // Takes one number per frame, the first in the text, so a name of "1:2" adds only 1.
        const int number = GetCameraNumber(frame, none);
        if (number != none && seen.insert(number).second)
            numbers.push_back(number);
    }
    return numbers;
}

std::string GetCameraLabel(const ImageVariant& image)
{
    return GetCameraLabel(image.GetAttributes());
}

std::string GetCameraLabel(const ImageVolumeVariant& volume)
{
    return GetCameraLabel(volume.GetAttributes());
}

// One label per frame, repeats included, so the positions match the frame indices.
std::vector<std::string> GetCameraLabels(const ImageBufferVariant& buffer)
{
    std::vector<std::string> labels;
    for (const Attributes& frame : setsOf(buffer))
        labels.push_back(GetCameraLabel(frame));
    return labels;
}

std::map<unsigned int, int> createFrameIndexToCameraMapping(const ImageBufferVariant& buffer)
{
    return cameraPerFrameIndex(setsOf(buffer));
}

bool isSingleExposure(const ImageBufferVariant& buffer)
{
    return singleExposure(setsOf(buffer));
}

bool isSecondExposure(const ImageBufferVariant& buffer, unsigned int frameIndex)
{
    // Checked before getFrame is called, so an index beyond the count never reaches the buffer.
    if (frameIndex >= buffer.getFrameCount())
        return false;
    const int number = GetCameraNumber(buffer.getFrame(frameIndex).GetAttributes(), -1);
    // Without this, two frames lacking a number would match each other through the shared -1.
    if (number == -1)
        return false;
    // Looks at earlier frames only, so the first frame of a camera is never a second exposure.
    // With cameras 1, 2, 1, 2, frames 2 and 3 give true.
    for (unsigned int i = 0; i < frameIndex; ++i) {
        if (GetCameraNumber(buffer.getFrame(i).GetAttributes(), -1) == number)
            return true;
    }
    return false;
}

std::vector<unsigned int> indicesOfIRFrames(const ImageBufferVariant& buffer)
{
    return indicesWhereIR(setsOf(buffer), true);
}

std::vector<unsigned int> indicesOfNonIRFrames(const ImageBufferVariant& buffer)
{
    return indicesWhereIR(setsOf(buffer), false);
}

std::vector<int> getNonIRCameraNumbers(const ImageBufferVariant& buffer)
{
    return cameraNumbersWhereIR(setsOf(buffer), false);
}

double getConversionFactor(const ImageVariant& image, double defaultValue)
{
    return getConversionFactor(image.GetAttributes(), defaultValue);
}

double getReadOutNoise(const ImageVariant& image, double defaultValue)
{
    return getReadOutNoise(image.GetAttributes(), defaultValue);
}

double GetCameraPixelSizeInMm(const ImageVariant& image, double defaultValue)
{
    return GetCameraPixelSizeInMm(image.GetAttributes(), defaultValue);
}

Math::Size2T<unsigned int> GetRealFrameSize(const ImageVariant& image)
{
    const Math::Size2T<unsigned int> size = GetRealFrameSize(image.GetAttributes(), image.GetSize());
    // Keeps the size within the pixels that exist: an attribute of 2000 x 1000 on an image of 1600
    // x 1200 gives 1600 x 1000.
    return {std::min(size.width, image.GetWidth()), std::min(size.height, image.GetHeight())};
}

Math::Size2T<unsigned int> GetRealFrameSize(const ImageVolumeVariant& volume)
{
    // Plane 0 exists only in a volume with depth, so the empty case must be answered before
    // getPlane.
    if (volume.GetDepth() == 0)
        return {0, 0};
    return GetRealFrameSize(volume.getPlane(0));
}

Math::Size2T<unsigned int> GetFullSensorSize(const ImageVariant& image)
{
    // Not limited to the image's size, unlike GetRealFrameSize, so the result can be larger than
    // the image. The image's own size only fills in sides that cannot be read.
    return GetFullSensorSize(image.GetAttributes(), image.GetSize());
}

Math::Size2T<unsigned int> GetFullSensorSize(const ImageVolumeVariant& volume)
{
    // The same guard as for the real frame size: with no planes there is no image to take a
    // fallback from.
    if (volume.GetDepth() == 0)
        return {0, 0};
    return GetFullSensorSize(volume.getPlane(0));
}

} // namespace DataObjects
