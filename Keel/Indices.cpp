/*
 * Turns a range string or a single index range into sorted, disjoint, zero-based ranges and walks
 * them with a common step. The text constructor checks the limits, has the string parsed into
 * statements and reduces these to ranges; size, the text form and the iterator then work on the
 * ranges alone. An iterator keeps a pointer to its Indices object, so that object must outlive it
 * and keep its ranges while it is in use. Loading goes through the same constructor, so stored
 * values meet the same checks as typed ones.
 */
#include "Keel/Indices.h"

#include "Keel/Exception.h"
#include "Keel/ParseRangeString.h"
#include "Keel/Settings.h"

#include <algorithm>

namespace RTE {

namespace {

const QString ClassName = QStringLiteral("Indices");
const QString RangeStringKey = QStringLiteral("RangeString");
const QString StepSizeKey = QStringLiteral("StepSize");
const QString MaxKey = QStringLiteral("Max");

using Range = RangeT<unsigned int>;

// The ranges that marking the statements' indices and joining the marks gives (runs of
// marked indices, a marked single number a range of its own), worked out on the
// statements themselves so that no flag per index is needed.
std::vector<Range> RangesOf(const Private::RangeStatements& statements)
{
    std::vector<Range> runs;
    for (const auto& inclusion : statements.inclusions)
        runs.emplace_back(inclusion.first, inclusion.last);
    std::sort(runs.begin(), runs.end(), [](const Range& a, const Range& b) { return a.min < b.min; });
    std::vector<Range> merged;
    for (const Range& run : runs) {
        // Overlapping or touching runs mark one unbroken stretch.
        if (!merged.empty() && std::uint64_t(run.min) <= std::uint64_t(merged.back().max) + 1)
            merged.back().max = std::max(merged.back().max, run.max);
        else
            merged.push_back(run);
    }

    std::vector<unsigned int> excluded = statements.exclusions;
    std::sort(excluded.begin(), excluded.end());
    // Single numbers break a run just as exclusions do, because each range restarts the step.
    // Inclusions 0-2 and a single 3 stay two ranges, so a step of 2 visits 0, 2 and 3; one range
    // 0-3 would lose the 3.
    std::vector<unsigned int> breaks = excluded;
    for (const auto& inclusion : statements.inclusions) {
        if (inclusion.single)
            breaks.push_back(inclusion.first);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    std::vector<Range> ranges;
    for (const Range& run : merged) {
        // Held in 64 bits so that stepping past the largest 32-bit index cannot wrap to 0.
        std::uint64_t next = run.min;
        for (auto point = std::lower_bound(breaks.begin(), breaks.end(), run.min);
             point != breaks.end() && *point <= run.max; ++point) {
            // A break at the start of a run, or right after another break, leaves nothing in
            // between to emit.
            if (*point > next)
                ranges.emplace_back(unsigned(next), *point - 1);
            // An exclusion wins over a single inclusion of the same index, whatever their order in
            // the text.
            if (!std::binary_search(excluded.begin(), excluded.end(), *point))
                ranges.emplace_back(*point, *point);
            next = std::uint64_t(*point) + 1;
        }
        if (next <= run.max)
            ranges.emplace_back(unsigned(next), run.max);
    }
    return ranges;
}

} // namespace

Indices::Indices(const IndexRange& range) :
    m_ranges{Range(std::min(range.Start, range.End), std::max(range.Start, range.End))},
    m_stepSize(range.Increment),
    m_maxIndex(range.End)
{
    CheckLimits(std::max(range.Start, range.End), m_stepSize);
}

Indices::Indices(const QString& rangeString, unsigned int maxIndex, unsigned int stepSize) :
    m_stepSize(stepSize), m_maxIndex(maxIndex)
{
    // Runs before the parsing, so bad limits throw before the text is looked at.
    CheckLimits(maxIndex, stepSize);
    m_ranges = RangesOf(Private::ParseRangeStatements(rangeString, 0, maxIndex, true));
}

void Indices::CheckLimits(unsigned int maxIndex, unsigned int stepSize)
{
    // The step drives the iteration, and the highest index stands for the end of it.
    if (stepSize == 0)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Indices: the step size must be at least 1."));
    // EndIndex marks the end iterator, so no real index may have that value; it also keeps the + 1
    // in toString from wrapping.
    if (maxIndex == EndIndex)
        RTE_THROW(InvalidArgumentError, QStringLiteral("Indices: the maximum index must be below 4294967295."));
}

bool Indices::operator==(const Indices& other) const
{
    return m_ranges == other.m_ranges && m_stepSize == other.m_stepSize;
}

bool Indices::operator!=(const Indices& other) const
{
    return !(*this == other);
}

Indices::iterator Indices::begin() const
{
    // The positioned iterator needs a first range, so an empty set has to return end() here.
    return m_ranges.empty() ? end() : iterator(*this, m_ranges.front().min);
}

Indices::iterator Indices::end() const
{
    return iterator(*this);
}

// Counts per range because each starts afresh at its minimum: 0-4 with step 2 gives 4 / 2 + 1 = 3,
// for 0, 2 and 4.
std::uint64_t Indices::size() const
{
    std::uint64_t count = 0;
    for (const Range& range : m_ranges)
        count += (range.max - range.min) / m_stepSize + 1;
    return count;
}

bool Indices::isValid() const
{
    return !m_ranges.empty() && size() != 0;
}

bool Indices::isIndexRange() const
{
    return m_ranges.size() == 1;
}

IndexRange Indices::indexRange() const
{
    if (!isIndexRange())
        return IndexRange(0, 0, 1);
    return IndexRange(m_ranges.front().min, m_ranges.front().max, m_stepSize);
}

// Ranges 0-1, 3-4 and 7-7 become "1-2,4-5,8"; exclusions show only as the gaps they left.
QString Indices::toString() const
{
    QString text;
    for (const Range& range : m_ranges) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(range.min + 1);
        if (range.min != range.max)
            text += QLatin1Char('-') + QString::number(range.max + 1);
    }
    return text;
}

Storage::Settings& Indices::SerializeTo(Storage::Settings& node) const
{
    node.SetClass(ClassName);
    node.SetVersion(1);
    node.Set(RangeStringKey, toString());
    node.Set(StepSizeKey, m_stepSize);
    node.Set(MaxKey, m_maxIndex);
    return node;
}

void Indices::DeserializeFrom(const Storage::Settings& node)
{
    if (!node.IsClass(ClassName) || node.GetVersion() != 1) {
        Storage::ReportUnsupportedVersion(node);
        return;
    }
    // The new object is complete before it is assigned, so an exception from the constructor
    // leaves the present one untouched.
    try {
        *this = Indices(node.Get(RangeStringKey, QString()), node.Get(MaxKey, 1u), node.Get(StepSizeKey, 1u));
    } catch (const Exception& error) {
        node.Report(error.message());
    }
}

// The member defaults, position -1 and index EndIndex, are what make this the end.
Indices::iterator::iterator(const Indices& indices) : m_indices(&indices) {}

Indices::iterator::iterator(const Indices& indices, unsigned int index) : m_indices(&indices)
{
    const std::vector<Range>& ranges = indices.m_ranges;
    if (index < ranges.at(0).min)
        RTE_THROW(Exception, QStringLiteral("Indices::iterator: currentIndex must be more than minimum."));
    // Finds the first range that reaches up to the index. An index in a gap fails as soon as the
    // next range starts above it, and one beyond the last range fails before that range is read.
    std::size_t position = 0;
    while (index > ranges[position].max) {
        ++position;
        if (position == ranges.size() || ranges[position].min > index)
            RTE_THROW(Exception, QStringLiteral("Indices::iterator: currentIndex must be in one of the ranges."));
    }
    // The step counts from the range's own minimum: in 3-9 with step 2, 5 is accepted and 6 is
    // not.
    if ((index - ranges[position].min) % indices.m_stepSize != 0)
        RTE_THROW(Exception, QStringLiteral("Indices::iterator: currentIndex does not fit the stepSize."));
    m_rangePosition = std::int64_t(position);
    m_currentIndex = index;
}

bool Indices::iterator::operator==(const iterator& other) const
{
    return m_indices == other.m_indices && m_currentIndex == other.m_currentIndex;
}

bool Indices::iterator::operator!=(const iterator& other) const
{
    return !(*this == other);
}

Indices::iterator& Indices::iterator::operator++()
{
    // Incrementing the end iterator leaves it where it is.
    if (m_rangePosition < 0)
        return *this;
    const std::vector<Range>& ranges = m_indices->m_ranges;
    // Summed in 64 bits, since a large step could wrap a 32-bit sum back into the range.
    const std::uint64_t next = std::uint64_t(m_currentIndex) + m_indices->m_stepSize;
    if (next <= ranges[std::size_t(m_rangePosition)].max) {
        m_currentIndex = unsigned(next);
    } else if (std::size_t(m_rangePosition) + 1 < ranges.size()) {
        // What is left of the step does not carry over: ranges 0-4 and 7-9 with step 3 give 0, 3,
        // 7, as 6 lies past the first range.
        ++m_rangePosition;
        m_currentIndex = ranges[std::size_t(m_rangePosition)].min;
    } else {
        m_rangePosition = -1;
        m_currentIndex = EndIndex;
    }
    return *this;
}

Indices::iterator Indices::iterator::operator++(int)
{
    iterator before = *this;
    ++*this;
    return before;
}

} // namespace RTE
