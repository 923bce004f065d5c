/*
 * Implements the choice of images and sub-sets, where a flag beside each range says whether
 * everything is covered instead. Giving a range, by constructor or setter, clears its flag so that
 * the range takes effect.
 */
#include "Keel/ProcessingRange.h"

namespace Processing {

ProcessingRange::ProcessingRange() = default;

// Only the image range is limited; the sub-sets stay fully covered and the direction horizontal.
ProcessingRange::ProcessingRange(unsigned int first, unsigned int last, unsigned int step) :
    m_fullImageRange(false), m_imageRange(first, last, step)
{
}

ProcessingRange::ProcessingRange(const RTE::IndexRange& imageRange, const RTE::IndexRange& subSetRange,
                                 const E_MultiSetProcessingDirection& direction) :
    m_fullSetRange(false),
    m_fullImageRange(false),
    m_subSetRange(subSetRange),
    m_imageRange(imageRange),
    m_direction(direction)
{
}

// Stored ranges count even while a full flag leaves them unused, so two full selections can still
// be unequal.
bool ProcessingRange::operator==(const ProcessingRange& other) const
{
    return m_subSetRange == other.m_subSetRange && m_imageRange == other.m_imageRange
           && m_direction == other.m_direction && m_fullSetRange == other.m_fullSetRange
           && m_fullImageRange == other.m_fullImageRange;
}

bool ProcessingRange::operator!=(const ProcessingRange& other) const
{
    return !(*this == other);
}

void ProcessingRange::SetImageRange(const RTE::IndexRange& range)
{
    m_imageRange = range;
    m_fullImageRange = false;
}

void ProcessingRange::SetSubSetRange(const RTE::IndexRange& range)
{
    m_subSetRange = range;
    m_fullSetRange = false;
}

} // namespace Processing
