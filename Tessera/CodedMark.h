#pragma once

#include "Keel/Point2T.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace DataObjects {

// A coded marker: its code number and its four corner points, kept in the order given.
class CodedMark
{
public:
    CodedMark() = default;

    // "CodedMarker": the attribute that holds a frame's list of marks.
    static std::string getAttributeName();

    int identifier = -1;
    std::array<Math::Point2T<double>, 4> corners{};
};

// The code families of markers, named by their grid size.
enum class MarkerDictionary : int
{
    Dict4x4 = 0,
    Dict5x5 = 1,
    Dict6x6 = 2
};

// Nine values per mark: the identifier, then x and y of corners 0 to 3.
std::vector<double> marksToVector(const std::vector<CodedMark>& marks);
// One mark per whole group of nine values; a shorter trailing group is ignored. An
// identifier that is NaN or outside the int range reads as -1.
std::vector<CodedMark> vectorToMarks(const std::vector<double>& values);

// "Dict4x4", "Dict5x5", "Dict6x6", or "Unknown dictionary: " and the number.
std::ostream& operator<<(std::ostream& stream, MarkerDictionary dictionary);

} // namespace DataObjects
