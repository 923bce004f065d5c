// Snapshot times of the particle field: stamps set from seconds, read back relative to
// the field's reference, and the cached tables of block start and intra-block times.
#include "Tessera/ParticleField.h"

#include "Keel/AttributeNames.h"

#include <cstdlib>

namespace DataObjects {

namespace {

// Blocks further than 400 days from the first snapshot start at 0.
constexpr std::int64_t maximumBlockDistanceSeconds = 34560000;

// later - earlier in seconds, through a count of picoseconds wide enough for any two stamps
// (a 64-bit span ends after about 106 days, while stamps of recordings lie decades after
// the zero time stamp).
double SecondsBetween(const RTE::TimeStamp& later, const RTE::TimeStamp& earlier)
{
    // Seconds and fractions are combined as integers and become a double only at the end, so small
    // differences between large stamps survive. 10 s plus 250000000000 ps less 8 s plus
    // 750000000000 ps is 1500000000000 ps, thus 1.5. The result is negative when later lies before
    // earlier.
    const __int128 ps = static_cast<__int128>(later.GetSecondsSinceEpoch() - earlier.GetSecondsSinceEpoch()) *
                            1000000000000 +
                        static_cast<__int128>(later.GetSecondsFraction()) -
                        static_cast<__int128>(earlier.GetSecondsFraction());
    return static_cast<double>(ps) / 1e12;
}

bool HasTimeStamp(const AttributesContainer& attributes)
{
    return attributes.contains(Attr::timestamp);
}

RTE::TimeStamp TimeStampOf(const AttributesContainer& attributes)
{
    return getTimeStampFromAttributes(attributes).value_or(RTE::TimeStamp());
}

} // namespace

// Empty tables and the flag make the getters compute afresh, so whatever changes a stamp must end
// with this call. A table reference obtained earlier shows an empty table afterwards.
void ParticleField::ClearSnapshotTimesCaches() const
{
    std::vector<double>().swap(m_blockStartTimes);
    std::vector<std::vector<double>>().swap(m_intraBlockTimes);
    m_recomputeIntraBlockTimesEqual = true;
}

void ParticleField::SetSnapshotTime(unsigned int block, unsigned int snapshot, double seconds)
{
    // Direct access sets the stamp without loading the snapshot's particles.
    m_memory.GetDirectSnapshotAccess(GlobalIndex(block, snapshot)).SetTimeStamp(seconds);
    ClearSnapshotTimesCaches();
}

void ParticleField::SetSnapshotTimeStamp(unsigned int block, unsigned int snapshot, const RTE::TimeStamp& stamp)
{
    m_memory.GetDirectSnapshotAccess(GlobalIndex(block, snapshot)).SetTimeStamp(stamp);
    ClearSnapshotTimesCaches();
}

RTE::TimeStamp ParticleField::GetSnapshotTimeStamp(unsigned int block, unsigned int snapshot) const
{
    return m_memory.GetDirectSnapshotAccess(GlobalIndex(block, snapshot)).GetTimeStamp();
}

// The first source present gives the reference: the field's attributes, the first block's
// attributes or, with one snapshot per block, snapshot 0; otherwise it stays zero. A stamp before
// the reference is measured from the zero stamp: with a reference of 100 s, 103 s gives 3 and 5 s
// gives 5.
double ParticleField::GetSnapshotTime(unsigned int block, unsigned int snapshot) const
{
    const RTE::TimeStamp zero;
    RTE::TimeStamp reference;
    if (HasTimeStamp(m_attributes))
        reference = TimeStampOf(m_attributes);
    else if (!m_blockAttributes.empty() && HasTimeStamp(m_blockAttributes.front()))
        reference = TimeStampOf(m_blockAttributes.front());
    else if (m_snapshotsPerBlock == 1)
        reference = m_memory.GetDirectSnapshotAccess(0).GetTimeStamp();
    const RTE::TimeStamp stamp = GetSnapshotTimeStamp(block, snapshot);
    return SecondsBetween(stamp, stamp >= reference ? reference : zero);
}

double ParticleField::GetSnapshotRelativeTime(unsigned int block, unsigned int snapshot) const
{
    return SecondsBetween(GetSnapshotTimeStamp(block, snapshot), m_memory.GetDirectSnapshotAccess(0).GetTimeStamp());
}

// Time to the next snapshot of the field, also across the end of a block; the last snapshot gives
// 0.
double ParticleField::GetDifferentialTime(unsigned int block, unsigned int snapshot) const
{
    // Tested first because SnapshotCount() - 1 below would wrap round for an empty field.
    if (SnapshotCount() <= 1)
        return 0.0;
    const unsigned int g = GlobalIndex(block, snapshot);
    if (g >= SnapshotCount() - 1)
        return 0.0;
    return SecondsBetween(m_memory.GetDirectSnapshotAccess(g + 1).GetTimeStamp(),
                          m_memory.GetDirectSnapshotAccess(g).GetTimeStamp());
}

const std::vector<double>& ParticleField::GetBlockStartTimes() const
{
    if (!m_blockStartTimes.empty() || SnapshotCount() == 0)
        return m_blockStartTimes;
    m_blockStartTimes.assign(m_blockCount, 0.0);
    const RTE::TimeStamp zero;
    const RTE::TimeStamp first = m_memory.GetDirectSnapshotAccess(0).GetTimeStamp();
    // Decides the origin. With one snapshot per block and starts at 102 s and 105 s, a first block
    // stamped 100 s gives 2 and 5; without that stamp, snapshot 0 is the origin and gives 0 and 3.
    // With several snapshots per block, times count from the zero stamp.
    const bool fromBlockStamp =
        !m_blockAttributes.empty() && HasTimeStamp(m_blockAttributes.front()) && m_snapshotsPerBlock == 1;
    for (unsigned int i = 0; i < m_blockCount; ++i) {
        const RTE::TimeStamp start = m_memory.GetDirectSnapshotAccess(GlobalIndex(i, 0)).GetTimeStamp();
        if (std::llabs(start.GetSecondsSinceEpoch() - first.GetSecondsSinceEpoch()) > maximumBlockDistanceSeconds)
            continue;
        if (fromBlockStamp)
            m_blockStartTimes[i] = SecondsBetween(start, TimeStampOf(m_blockAttributes.front()));
        else
            m_blockStartTimes[i] = SecondsBetween(start, m_snapshotsPerBlock == 1 ? first : zero);
    }
    return m_blockStartTimes;
}

// Built on first use, with times counted from each block's own first snapshot, so every row starts
// with 0.
const std::vector<std::vector<double>>& ParticleField::GetIntraBlockTimes() const
{
    if (!m_intraBlockTimes.empty())
        return m_intraBlockTimes;
    m_intraBlockTimes.assign(m_blockCount, std::vector<double>(m_snapshotsPerBlock, 0.0));
    for (unsigned int i = 0; i < m_blockCount; ++i) {
        const RTE::TimeStamp start = m_memory.GetDirectSnapshotAccess(GlobalIndex(i, 0)).GetTimeStamp();
        for (unsigned int j = 0; j < m_snapshotsPerBlock; ++j)
            m_intraBlockTimes[i][j] =
                SecondsBetween(m_memory.GetDirectSnapshotAccess(GlobalIndex(i, j)).GetTimeStamp(), start);
    }
    return m_intraBlockTimes;
}

std::vector<double> ParticleField::GetIntraBlockTimesForBlockIndex(unsigned int block) const
{
    // A block outside the table makes at throw. The caller gets a copy, which outlives a clearing
    // of the caches.
    return GetIntraBlockTimes().at(block);
}

bool ParticleField::AreAllIntraBlockTimesEqual() const
{
    if (!m_recomputeIntraBlockTimesEqual)
        return m_allIntraBlockTimesEqual;
    m_recomputeIntraBlockTimesEqual = false;
    const std::vector<std::vector<double>>& times = GetIntraBlockTimes();
    // A single block counts as equal; several blocks of one snapshot each have no spacing to
    // compare and give false.
    bool equal = m_blockCount == 1;
    if (m_blockCount > 1 && m_snapshotsPerBlock > 1) {
        equal = true;
        // Comparing neighbours is enough, since equality carries along the chain. There is no
        // tolerance: 0, 0.1, 0.2 against 0, 0.1, 0.3 gives false.
        for (unsigned int i = 1; i < m_blockCount && equal; ++i)
            for (unsigned int j = 1; j < m_snapshotsPerBlock && equal; ++j)
                equal = times[i - 1][j] - times[i - 1][0] == times[i][j] - times[i][0];
    }
    m_allIntraBlockTimesEqual = equal;
    return equal;
}

} // namespace DataObjects
