#pragma once

namespace DataObjects {
class ParticleField;
}

namespace RTE {
class I_ActivityControl;
class I_ActivityFeedback;
class IndexRange;
} // namespace RTE

namespace SetApi {

class C_ParticleFieldSet;

// Writes the blocks of the source that the range selects, renumbered from 0, into a set just
// created for writing, block by block through delayed storage, and closes the set. Untracked
// fields are copied particle by particle; tracked multi-pulse fields keep each track that has a
// particle in the middle pulse, centred in its block; tracked time-resolved fields get their
// tracks built anew over the selected snapshots, which needs at least 3 of them
// (RTE::InvalidArgumentError "You need 3 timesteps!"). Selected blocks beyond the source's end are
// refused, except that an untracked copy takes only the blocks the source has. A cancelled copy
// keeps the blocks done so far. On a failure the target set is invalidated: it writes nothing more.
void copyParticleFields(const DataObjects::ParticleField& source, const RTE::IndexRange& range,
                        C_ParticleFieldSet& target, const RTE::I_ActivityControl& control,
                        RTE::I_ActivityFeedback& feedback);

} // namespace SetApi
