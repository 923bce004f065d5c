#pragma once

#include "Keel/RangeT.h"

#include <QString>

#include <vector>

namespace RTE {

// Marks the indices that a range string such as "1-5,8,!3" names, in a vector of
// maximum + 1 flags. Blanks are ignored and ";" works as ",". Statements: n, -n (from
// the minimum), n- (to the maximum), a-b (either order) and !n, which always wins.
// Single numbers are also marked in `singles`, which is replaced.
std::vector<bool> ParseRangeString(const QString& text, unsigned int minimum, unsigned int maximum,
                                   std::vector<bool>& singles, bool oneBased);
std::vector<bool> ParseRangeString(const QString& text, unsigned int minimum, unsigned int maximum, bool oneBased);

// Runs of marked indices from first to last as ranges, ascending; a marked single stays a
// range of its own. Both vectors must have more than `last` entries.
std::vector<RangeT<unsigned int>> ConvertBoolVectorToRangeVector(const std::vector<bool>& marks, unsigned int first,
                                                                 unsigned int last, const std::vector<bool>& singles);
std::vector<RangeT<unsigned int>> ConvertBoolVectorToRangeVector(const std::vector<bool>& marks, unsigned int first,
                                                                 unsigned int last);

namespace Private {

// The statements of a range string, checked against the bounds, as zero-based indices.
struct RangeStatements
{
    struct Inclusion
    {
        unsigned int first;
        unsigned int last;
        bool single;
    };
    std::vector<Inclusion> inclusions;
    std::vector<unsigned int> exclusions;
};

// Throws as ParseRangeString does; an empty text has no statements.
RangeStatements ParseRangeStatements(const QString& text, unsigned int minimum, unsigned int maximum,
                                     bool oneBased);

} // namespace Private

} // namespace RTE
