/*
 * Exercises a collection of particle tracks that takes flags and axis scales from a particle
 * field, refers to particles owned elsewhere, and derives scalar ranges from the values given to
 * AddTrack. Each fixture case starts with an empty collection over the same small field. Ranges
 * come in two kinds: at 100 percent the plain minimum and maximum, below that a histogram cut,
 * which has to follow tracks added after an earlier query. The last case covers the separate list
 * of scalars for one track.
 */
#include "Tessera/ParticleTrackCollection.h"

#include "Tessera/ParticleField.h"

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace particle_track_collection_test_file {

using DataObjects::Particle;
using DataObjects::ParticleField;
using DataObjects::ParticleTrackCollection;
using DataObjects::ParticleTrackScalars;

namespace {

constexpr float floatMax = std::numeric_limits<float>::max();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The x scale maps x to 2x + 1, and tests rely on these numbers: bounds of 3 and 5 come back
// scaled as 7 and 11.
std::shared_ptr<const ParticleField> TwoPulseField()
{
    auto field = std::make_shared<ParticleField>(1, 2, 1);
    field->SetScalarName(0, QStringLiteral("Diameter"));
    Mv::LinearScale x = field->GetScaleX();
    x.setFactor(2.0);
    x.setOffset(1.0);
    field->SetScaleX(x);
    return field;
}

// NaN equals nothing, itself included, so such a range has to be checked by class and sign bit
// instead of with EXPECT_EQ.
bool IsNegativeNaN(float value)
{
    return std::isnan(value) && std::signbit(value);
}

class TrackCollection : public ::testing::Test
{
protected:
    // One track per value, each with one particle.
    void AddOneTrackPerValue(const std::vector<float>& values)
    {
        // The running track count serves as the id, so ids go on from 0 without repeating, even
        // over several calls.
        for (const float value : values)
            collection.AddTrack(collection.TrackCount(), {particle}, {value}, {}, {}, 0);
    }

    // Tracks refer to this object instead of copying it. It is declared before the collection so
    // that it is destroyed after it.
    const Particle particle{1.0f, 2.0f, 3.0f, 4.0f};
    ParticleTrackCollection collection{TwoPulseField(), QStringLiteral("Curvature"), true};
};

TEST_F(TrackCollection, TakesFlagsAndScalesFromTheField)
{
    // True although no track has been added: this is a flag of the collection, not a look at its
    // contents.
    EXPECT_TRUE(collection.HasTracks());
    EXPECT_TRUE(collection.hasDiameterInformation());
    EXPECT_EQ(collection.SnapshotsPerBlockCount(), 2u);
    EXPECT_FALSE(collection.isTimeResolved());
    EXPECT_EQ(collection.GetScaleX().getFactor(), 2.0);
    EXPECT_EQ(collection.GetScaleI(), Mv::LinearScale(Mv::ScalePreset::I));
    EXPECT_EQ(collection.GetScaleScalar(), Mv::LinearScale(1.0, 0.0));
    EXPECT_TRUE(collection.IsProcessedBy(QStringLiteral("Curvature")));
    EXPECT_FALSE(collection.IsProcessedBy(QStringLiteral("curvature")));
    EXPECT_THROW(ParticleTrackCollection(nullptr, QString(), false), RTE::VerificationFailed);
}

TEST_F(TrackCollection, WithoutValuesTheRangeIsNaNOrTheWidestFloatRange)
{
    // Below 100 percent the answer needs counted values, and without them it is NaN. At 100
    // percent an empty collection gives the widest finite range instead.
    const RTE::RangeT<float> cut = collection.GetScalarRangeWithHistogram(95);
    EXPECT_TRUE(IsNegativeNaN(cut.min) && IsNegativeNaN(cut.max));
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(100), RTE::RangeT<float>(-floatMax, floatMax));
}

TEST_F(TrackCollection, HistogramCutsHalfOfTheDroppedShareAtEachEnd)
{
    std::vector<float> values;
    for (int v = 0; v < 512; ++v)
        values.push_back(float(v));
    AddOneTrackPerValue(values);
    // Each end drops 5 percent of 512 values, which is 25.6. The numbers match 512 bins of width
    // 511/512 with one value each: the low cut falls in bin 25, and 25 x 511/512 = 24.951171875;
    // the high cut falls in bin 486, and 486 x 511/512 = 485.05078125. Both are lower bin edges.
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(90), RTE::RangeT<float>(24.951171875f, 485.05078125f));
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(100), RTE::RangeT<float>(0.0f, 511.0f));
    // A share of zero or less keeps no values, so the answer is NaN as for an empty collection.
    for (const double p : {0.0, -5.0}) {
        const RTE::RangeT<float> none = collection.GetScalarRangeWithHistogram(p);
        EXPECT_TRUE(IsNegativeNaN(none.min) && IsNegativeNaN(none.max)) << p;
    }

    // 400 more values at 100 make both tails longer; a stale histogram would keep the cut.
    AddOneTrackPerValue(std::vector<float>(400, 100.0f));
    // Now 5 percent of 912 values is 45.6. With the same bin width the cuts fall in bins 45 and
    // 466, and 45 x 511/512 = 44.912109375 while 466 x 511/512 = 465.08984375.
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(90), RTE::RangeT<float>(44.912109375f, 465.08984375f));
}

TEST_F(TrackCollection, EqualValuesGiveTheirValueAtBothEnds)
{
    AddOneTrackPerValue({5.0f, 5.0f, 5.0f});
    // Minimum and maximum coincide, which would give bins without width, so the result has to be
    // the value itself.
    for (const double p : {1.0, 50.0, 99.0})
        EXPECT_EQ(collection.GetScalarRangeWithHistogram(p), RTE::RangeT<float>(5.0f, 5.0f)) << p;
}

TEST_F(TrackCollection, NonFiniteScalarsNeitherWidenNorCount)
{
    // An infinity in the bounds would leave no usable bin width, and a counted NaN would shift the
    // cut. Only the 3 may count, at both percentages.
    collection.AddTrack(7, {particle, particle, particle, particle}, {nan, inf, -inf, 3.0f}, {}, {}, 0);
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(100), RTE::RangeT<float>(3.0f, 3.0f));
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(50), RTE::RangeT<float>(3.0f, 3.0f));

    // Here a track is stored but holds no finite value, and the answer is the same as without
    // tracks.
    ParticleTrackCollection onlyNaN(TwoPulseField(), QString(), true);
    onlyNaN.AddTrack(1, {particle}, {nan}, {}, {}, 0);
    const RTE::RangeT<float> none = onlyNaN.GetScalarRangeWithHistogram(50);
    EXPECT_TRUE(IsNegativeNaN(none.min) && IsNegativeNaN(none.max));
}

TEST_F(TrackCollection, ATrackWithoutParticlesOnlyWidensTheRange)
{
    // The track is not stored, yet its scalars set the range to -2..8. A finite range is therefore
    // no proof that the collection holds a track.
    collection.AddTrack(3, {}, {-2.0f, 8.0f}, {1.0f}, {{1.0, 2.0, 3.0}}, 0);
    EXPECT_EQ(collection.TrackCount(), 0u);
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(100), RTE::RangeT<float>(-2.0f, 8.0f));
}

TEST_F(TrackCollection, EntriesHoldWhatWasAddedWithRadii)
{
    const Particle second(5.0f, 6.0f, 7.0f, 8.0f);
    std::vector<float> scalars{0.5f, 0.25f};
    // Taken before the move, since a moved vector hands its buffer over. Finding the same address
    // later shows that the values were not copied on the way.
    const float* scalarMemory = scalars.data();
    // Diameters go in and radii come out: 3 and 1 are halved to 1.5 and 0.5. One filtered position
    // for two particles is accepted, and the final 1 is the head particle index.
    collection.AddTrack(42, {particle, second}, std::move(scalars), {3.0f, 1.0f}, {{1.0, 2.0, 3.0}}, 1);
    ASSERT_EQ(collection.TrackCount(), 1u);
    EXPECT_EQ(collection.GetTrackID(0), 42u);
    EXPECT_EQ(collection.ParticleCountForTrack(0), 2u);
    EXPECT_EQ(&collection.GetParticlesForTrack(0)[1].get(), &second);
    EXPECT_EQ(collection.GetScalarsForTrack(0).data(), scalarMemory);
    EXPECT_EQ(collection.GetRadiiForTrack(0), (std::vector<float>{1.5f, 0.5f}));
    EXPECT_EQ(collection.GetFilteredPositionsForTrack(0).size(), 1u);
    EXPECT_EQ(collection.GetHeadParticleIndex(0), 1u);
}

TEST_F(TrackCollection, ClearKeepsFieldFlagsIdentifierAndBounds)
{
    AddOneTrackPerValue({1.0f, 2.0f});
    collection.SetScaleScalar(Mv::LinearScale(3.0, 1.0, QStringLiteral("m"), QStringLiteral("d")));
    collection.SetVolumeBounds(Math::BoundingBoxT<double>(0, 1, 0, 1, 0, 1));
    // Afterwards x no longer follows the field's 2x + 1 but the preset, and the scalar scale set
    // above is back at factor 1 and offset 0.
    collection.Clear();
    EXPECT_EQ(collection.TrackCount(), 0u);
    EXPECT_EQ(collection.GetScalarRangeWithHistogram(100), RTE::RangeT<float>(-floatMax, floatMax));
    EXPECT_EQ(collection.GetScaleX(), Mv::LinearScale(Mv::ScalePreset::X));
    EXPECT_EQ(collection.GetScaleScalar(), Mv::LinearScale(1.0, 0.0));
    EXPECT_TRUE(collection.hasDiameterInformation());
    EXPECT_EQ(collection.GetScalarAlgorithmIdentifier(), "Curvature");
    EXPECT_FALSE(collection.GetVolumeBounds().IsEmpty());
}

TEST_F(TrackCollection, ScaledVolumeBoundsStayOrdered)
{
    collection.SetVolumeBounds(Math::BoundingBoxT<double>(3, 5, 0, 1, 0, 1));
    EXPECT_EQ(collection.GetScaledVolumeBounds().GetMin().x, 7.0);
    EXPECT_EQ(collection.GetScaledVolumeBounds().GetMax().x, 11.0);

    auto field = std::make_shared<ParticleField>(1, 1, 0);
    field->SetScaleX(Mv::LinearScale(-1.0, 0.0));
    field->SetScaleY(Mv::LinearScale(0.1, 0.0));
    field->SetScaleZ(Mv::LinearScale(0.1, 0.0));
    ParticleTrackCollection mirrored(field, QString(), false);
    // The factor -1 turns 1 and 4 into -1 and -4, so the ends have to be swapped to keep the
    // minimum below the maximum.
    mirrored.SetVolumeBounds(Math::BoundingBoxT<double>(1, 4, 1, 1, 1, 1));
    const Math::BoundingBoxT<double> box = mirrored.GetScaledVolumeBounds();
    EXPECT_EQ(box.GetRangeX(), RTE::RangeT<double>(-4.0, -1.0));
    // Every coordinate passes through single precision, whatever axis it is on.
    EXPECT_EQ(box.GetMin().y, double(0.1f));
    EXPECT_EQ(box.GetMax().y, double(0.1f));
    EXPECT_EQ(box.GetMin().z, double(0.1f));
}

TEST_F(TrackCollection, CopiesShareParticlesAndMovesEmptyTheSource)
{
    AddOneTrackPerValue({1.0f});
    const ParticleTrackCollection copy(collection);
    // The copy refers to the very same particle, so it depends on the lifetime of that particle,
    // not on the collection it was copied from.
    EXPECT_EQ(&copy.GetParticlesForTrack(0)[0].get(), &particle);
    ParticleTrackCollection moved(std::move(collection));
    EXPECT_EQ(moved.TrackCount(), 1u);
    // Reading the source after the move is intended: the collection has to be empty then, which is
    // more than a moved object usually promises.
    EXPECT_EQ(collection.TrackCount(), 0u);
    EXPECT_FALSE(collection.isTimeResolved());
}

TEST(TrackScalars, DefaultsAndValueRange)
{
    const ParticleTrackScalars none;
    EXPECT_EQ(none.GetTrackId(), Particle::InvalidTrackId);
    EXPECT_TRUE(none.GetScalars().empty());
    EXPECT_EQ(none.GetValueRange(), RTE::RangeT<float>(-floatMax, floatMax));

    ParticleTrackScalars three(9, 3);
    EXPECT_EQ(three.GetScalars(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    three.SetScalar(0, 4.0f);
    three.SetScalar(2, -1.0f);
    // The untouched middle value stays 0 and counts as well, so the range spans all three values,
    // from -1 to 4.
    EXPECT_EQ(three.GetValueRange(), RTE::RangeT<float>(-1.0f, 4.0f));
}

} // namespace

} // namespace particle_track_collection_test_file
