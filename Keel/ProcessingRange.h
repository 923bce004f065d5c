#pragma once

#include "Keel/IndexRange.h"

namespace Processing {

// How a multi-set is walked.
enum E_MultiSetProcessingDirection {
    Horizontal = 0,
    Vertical = 1,
};

// Which images and sub-sets a processing run covers, each either a range or all of them,
// and the direction in which a multi-set is walked.
class ProcessingRange
{
public:
    // Both full ranges on; both ranges 0, 0 with step 0.
    ProcessingRange();
    // The image range (first, last, step) with the full image range off.
    ProcessingRange(unsigned int first, unsigned int last, unsigned int step);
    // Both ranges given, both full ranges off.
    ProcessingRange(const RTE::IndexRange& imageRange, const RTE::IndexRange& subSetRange,
                    const E_MultiSetProcessingDirection& direction);
    ProcessingRange(const ProcessingRange&) = default;
    ProcessingRange& operator=(const ProcessingRange&) = default;
    virtual ~ProcessingRange() = default;

    bool operator==(const ProcessingRange& other) const;
    bool operator!=(const ProcessingRange& other) const;

    RTE::IndexRange GetImageRange() const { return m_imageRange; }
    RTE::IndexRange GetSubSetRange() const { return m_subSetRange; }
    // Setting a range turns its full range off.
    void SetImageRange(const RTE::IndexRange& range);
    void SetSubSetRange(const RTE::IndexRange& range);
    bool IsFullImageRange() const { return m_fullImageRange; }
    bool IsFullSetRange() const { return m_fullSetRange; }
    // The stored range stays, only unused while the full range is on.
    void SetFullImageRange(bool full) { m_fullImageRange = full; }
    void SetFullSetRange(bool full) { m_fullSetRange = full; }
    E_MultiSetProcessingDirection GetProcessingDirection() const { return m_direction; }
    void SetProcessingDirection(E_MultiSetProcessingDirection direction) { m_direction = direction; }

private:
    bool m_fullSetRange = true;
    bool m_fullImageRange = true;
    RTE::IndexRange m_subSetRange{0, 0, 0};
    RTE::IndexRange m_imageRange{0, 0, 0};
    E_MultiSetProcessingDirection m_direction = Horizontal;
};

} // namespace Processing
