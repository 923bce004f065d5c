/*
 * Flattens marks into one list of doubles and rebuilds them, and writes marker dictionaries as
 * text. Both directions share one layout, so the order and number of values must change in both
 * together. Identifiers are range-checked on the way back.
 */
#include "Tessera/CodedMark.h"

#include "Tessera/CodedMarkNames.h"

#include <ostream>

namespace DataObjects {

namespace {

// One identifier plus x and y of four corners: 1 + 4 * 2 = 9.
constexpr std::size_t valuesPerMark = 9;

// Truncated toward zero; NaN and values whose truncation leaves the int range give the
// identifier of a default mark.
int IdentifierOf(double value)
{
    // Both bounds are exact as doubles and excluded, so -2147483648.5 still truncates to the
    // smallest int. Casting a double beyond them would be undefined.
    constexpr double belowMinimum = -2147483649.0;
    constexpr double aboveMaximum = 2147483648.0;
    if (value > belowMinimum && value < aboveMaximum)
        return static_cast<int>(value);
    return CodedMark().identifier;
}

} // namespace

std::string CodedMark::getAttributeName()
{
    return CodedMarkNames::CodedMarker;
}

std::vector<double> marksToVector(const std::vector<CodedMark>& marks)
{
    std::vector<double> values;
    values.reserve(marks.size() * valuesPerMark);
    for (const CodedMark& mark : marks) {
        values.push_back(mark.identifier);
        for (const auto& corner : mark.corners) {
            values.push_back(corner.x);
            values.push_back(corner.y);
        }
    }
    return values;
}

std::vector<CodedMark> vectorToMarks(const std::vector<double>& values)
{
    // Integer division drops an incomplete group: 20 values give 2 marks, and the last 2 are not
    // read.
    const std::size_t count = values.size() / valuesPerMark;
    std::vector<CodedMark> marks;
    marks.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double* group = values.data() + k * valuesPerMark;
        CodedMark mark;
        mark.identifier = IdentifierOf(group[0]);
        for (std::size_t j = 0; j < mark.corners.size(); ++j)
            mark.corners[j] = Math::Point2T<double>(group[1 + 2 * j], group[2 + 2 * j]);
        marks.push_back(mark);
    }
    return marks;
}

std::ostream& operator<<(std::ostream& stream, MarkerDictionary dictionary)
{
    switch (dictionary) {
        case MarkerDictionary::Dict4x4:
            return stream << "Dict4x4";
        case MarkerDictionary::Dict5x5:
            return stream << "Dict5x5";
        case MarkerDictionary::Dict6x6:
            return stream << "Dict6x6";
    }
    return stream << "Unknown dictionary: " << static_cast<int>(dictionary);
}

} // namespace DataObjects
