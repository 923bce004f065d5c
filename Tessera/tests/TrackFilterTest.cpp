/*
 * Covers the parameters that filter by a range of some quantity: the range test, the labels and
 * types on offer for a field, the display scales, saving and loading, and independence from
 * translation. Which quantities apply depends on the layout of a ParticleField, so FieldOf builds
 * small fields of four kinds for the cases that need one. A parameter works from its type; for a
 * scalar filter the name picks the scalar as well, and it has to be set to the field's own name
 * before anything matches.
 */
#include "Tessera/TrackFilter.h"

#include "Tessera/ParticleField.h"

#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/tests/QStringPrinter.h"
#include "Trellis/Unicode.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace track_filter_test_file {

using DataObjects::ParticleField;
using namespace DataObjects::TrackFilter;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// IPR and TwoPulse both have two snapshots per block and differ by the track alone; the other two
// differ from them in the snapshots per block.
enum class Kind
{
    IPR,
    TwoPulse,
    FourPulse,
    TimeResolved
};

// Two snapshots per block unless the kind asks for another count; a track makes it tracked.
std::unique_ptr<ParticleField> FieldOf(Kind kind, double snapshotStep = 0.001)
{
    const unsigned int perBlock = kind == Kind::FourPulse ? 4 : kind == Kind::TimeResolved ? 1 : 2;
    // Two blocks and one scalar; snapshotStep is the dt that goes into the pixel scales.
    auto field = std::make_unique<ParticleField>(2, perBlock, 1.0, snapshotStep, 0.0, 1);
    if (kind != Kind::IPR)
        field->CreateTrack(0, 0);
    return field;
}

TEST(TrackFilterParameter, TestKeepsTheClosedRangeOrItsComplement)
{
    Parameter plain(VelocityU, DefaultMode, 2.0, 5.0, false);
    Parameter inverted(VelocityU, DefaultMode, 2.0, 5.0, true);
    struct Case
    {
        double value;
        bool passesPlain;
    };
    // Both limits belong to the range: 2.0 and 5.0 pass, 5.0001 does not. NaN compares false with
    // both limits, so it counts as outside and passes the inverted filter, which is the exact
    // complement.
    for (const Case& c : {Case{2.0, true}, Case{5.0, true}, Case{3.5, true}, Case{5.0001, false}, Case{1.9, false},
                          Case{6.0, false}, Case{nan, false}}) {
        EXPECT_EQ(plain.test(c.value), c.passesPlain) << c.value;
        EXPECT_EQ(inverted.test(c.value), !c.passesPlain) << c.value;
    }
}

TEST(TrackFilterParameter, ConstructionAndComparison)
{
    const Parameter preset;
    EXPECT_TRUE(preset.is(PositionX));
    EXPECT_EQ(preset.rangeLower(), 0.0);
    EXPECT_EQ(preset.scalarFieldName(), "");

    Parameter scalar(ScalarField, DefaultMode, 1.0, 2.0, false);
    // A scalar filter starts with its type's label as the name.
    EXPECT_EQ(scalar.scalarFieldName(), "Scalar field");
    Parameter renamed = scalar;
    renamed.setScalarFieldName(QStringLiteral("Diameter"));
    renamed.setUnit(QStringLiteral("mm"));
    // Equality ignores the scalar name and the unit, so filters on two different scalars can
    // compare equal; mode and inversion do count.
    EXPECT_EQ(renamed, scalar);
    EXPECT_NE(Parameter(ScalarField, DefaultMode, 1.0, 2.0, true), scalar);
    EXPECT_NE(Parameter(ScalarField, static_cast<Mode>(1), 1.0, 2.0, false), scalar);
    const Parameter withNaN(Intensity, DefaultMode, nan, 1.0, false);
    // NaN is unequal to itself and the limits are compared by value, so a parameter with a NaN
    // limit differs even from itself.
    EXPECT_NE(withNaN, withNaN);

    // The type groups overlap: AccelerationNorm is in the acceleration and the Aps group,
    // VelocityW in the velocity group but not in Aps.
    EXPECT_TRUE(Parameter(AccelerationNorm, DefaultMode, 0, 0, false).isApsType());
    EXPECT_TRUE(Parameter(AccelerationNorm, DefaultMode, 0, 0, false).isAccelerationType());
    EXPECT_FALSE(Parameter(AccelerationNorm, DefaultMode, 0, 0, false).isVelocityType());
    EXPECT_TRUE(Parameter(VelocityW, DefaultMode, 0, 0, false).isVelocityType());
    EXPECT_FALSE(Parameter(VelocityW, DefaultMode, 0, 0, false).isApsType());
}

TEST(TrackFilterParameter, LabelsFollowTheKindOfField)
{
    // The lists build on each other in the order the labels come back: Intensity follows the
    // positions, and "Track length" is last although its type number is 0. "Scalar field" is not
    // offered, even though the fields have a scalar.
    const std::vector<QString> always{"x-position", "y-position", "z-position", "Intensity"};
    std::vector<QString> velocities = always;
    velocities.insert(velocities.end(), {"Velocity u", "Velocity v", "Velocity w", "Velocity |V|"});
    std::vector<QString> all = velocities;
    all.insert(all.end(), {"Acceleration x", "Acceleration y", "Acceleration z", "Acceleration |A|", "Track length"});

    EXPECT_EQ(filterLabels(*FieldOf(Kind::IPR)), always);
    EXPECT_EQ(filterLabels(*FieldOf(Kind::TwoPulse)), velocities);
    EXPECT_EQ(filterLabels(*FieldOf(Kind::FourPulse)), all);
    EXPECT_EQ(filterLabels(*FieldOf(Kind::TimeResolved)), all);
}

TEST(TrackFilterParameter, TypesMatchTheFieldsThatCanEvaluateThem)
{
    const auto ipr = FieldOf(Kind::IPR);
    const auto twoPulse = FieldOf(Kind::TwoPulse);
    const auto timeResolved = FieldOf(Kind::TimeResolved);
    // The other two fields have a scalar as well, but not under this name, so the checks at the
    // end can tell a match by name from the mere presence of a scalar.
    timeResolved->SetScalarName(0, QStringLiteral("Diameter"));
    struct Case
    {
        // Held as int so that 14 and -1, which are no filter types, fit into the same table.
        int type;
        bool ipr, twoPulse, timeResolved;
    };
    // Positions and intensity match even without a track, and velocities need one. Track length
    // and accelerations are refused for the two-pulse field and accepted for the time-resolved
    // one. Unknown types match no field and do not throw.
    for (const Case& c : {Case{PositionY, true, true, true}, Case{Intensity, true, true, true},
                          Case{VelocityU, false, true, true}, Case{VelocityNorm, false, true, true},
                          Case{TrackLength, false, false, true}, Case{AccelerationX, false, false, true},
                          Case{AccelerationNorm, false, false, true}, Case{14, false, false, false},
                          Case{-1, false, false, false}}) {
        const Parameter p(static_cast<Type>(c.type), DefaultMode, 0, 1, false);
        EXPECT_EQ(p.filterTypMatchParticleField(*ipr), c.ipr) << c.type;
        EXPECT_EQ(p.filterTypMatchParticleField(*twoPulse), c.twoPulse) << c.type;
        EXPECT_EQ(p.filterTypMatchParticleField(*timeResolved), c.timeResolved) << c.type;
    }
    Parameter scalar(ScalarField, DefaultMode, 0, 1, false);
    // The name is still the default label, which no scalar of the field has.
    EXPECT_FALSE(scalar.filterTypMatchParticleField(*timeResolved));
    scalar.setScalarFieldName(QStringLiteral("Diameter"));
    EXPECT_TRUE(scalar.filterTypMatchParticleField(*timeResolved));
    EXPECT_FALSE(scalar.filterTypMatchParticleField(*ipr));
}

TEST(TrackFilterParameter, ScalesOfPositionsVelocitiesAndAccelerations)
{
    const auto field = FieldOf(Kind::TwoPulse);
    field->SetScaleX(Mv::LinearScale(-0.05, 3.0, QStringLiteral("mm"), QStringLiteral("X axis")));
    field->SetScaleY(Mv::LinearScale(0.2, 0.0, QStringLiteral("mm"), QStringLiteral("Y axis")));
    const QString micro = Mv::Unicode::micro;
    const QString square = Mv::Unicode::square;

    const std::vector<Mv::LinearScale> position = Parameter(PositionY, DefaultMode, 0, 1, false).getLinearScalesForType(*field);
    // The first scale takes unit and description from the Y axis but not its factor of 0.2. It is
    // the identity, and the others convert from it: 5 mm becomes 0.005 m or 5000 micrometres.
    EXPECT_EQ(position, (std::vector<Mv::LinearScale>{Mv::LinearScale(1.0, 0.0, "mm", "Y axis"),
                                                      Mv::LinearScale(0.001, 0.0, "m", "y-position"),
                                                      Mv::LinearScale(1000.0, 0.0, micro + "m", "y-position")}));

    const std::vector<Mv::LinearScale> velocity = Parameter(VelocityU, DefaultMode, 0, 1, false).getLinearScalesForType(*field);
    ASSERT_EQ(velocity.size(), 4u);
    EXPECT_EQ(velocity[0], Mv::LinearScale(1.0, 0.0, "m/s", "Velocity u"));
    EXPECT_EQ(velocity[1], Mv::LinearScale(1000.0, 0.0, "mm/s", "Velocity u"));
    EXPECT_EQ(velocity[2], Mv::LinearScale(1000000.0, 0.0, micro + "m/s", "Velocity u"));
    // |axis factor| x dt x 1000, as the host has always shown it.
    EXPECT_DOUBLE_EQ(velocity[3].getFactor(), 0.05);
    EXPECT_EQ(velocity[3].getUnit(), "pixel");

    const std::vector<Mv::LinearScale> acceleration =
        Parameter(AccelerationY, DefaultMode, 0, 1, false).getLinearScalesForType(*FieldOf(Kind::FourPulse, 0.01));
    ASSERT_EQ(acceleration.size(), 4u);
    EXPECT_EQ(acceleration[0].getUnit(), "m/s" + square);
    EXPECT_EQ(acceleration[2].getUnit(), micro + "m/s" + square);
    EXPECT_EQ(acceleration[2].getDescription(), "Acceleration y");
    // The step enters squared: 1 x 0.01 x 0.01 x 1000 = 0.1, where a single dt would give 10. The
    // factor 1.0 is that of an axis whose scale was not set.
    EXPECT_DOUBLE_EQ(acceleration[3].getFactor(), 1.0 * 0.01 * 0.01 * 1000);

    // Bounds turn the fourth scale from pixels to voxels, so they are set after the checks that
    // expect pixels.
    field->SetMeasurementVolumeBounds(Math::BoundingBoxT<double>(0, 1, 0, 1, 0, 1));
    EXPECT_EQ(Parameter(VelocityNorm, DefaultMode, 0, 1, false).getLinearScalesForType(*field)[3].getUnit(), "voxel");

    EXPECT_EQ(Parameter(TrackLength, DefaultMode, 0, 1, false).getLinearScalesForType(*field),
              (std::vector<Mv::LinearScale>{Mv::LinearScale(1.0, 0.0, "", "Track length")}));
}

TEST(TrackFilterParameter, IntensityAndScalarScalesAreTheFieldsOwn)
{
    const auto field = FieldOf(Kind::TwoPulse);
    field->SetScaleI(Mv::LinearScale(2.0, 1.0, "", "Brightness"));
    field->SetScalarName(0, QStringLiteral("Diameter"));
    field->SetScalarScale(0, Mv::LinearScale(0.5, 0.0, "mm", "Size"));

    // Unlike a position, intensity keeps the field's factor and offset, 2.0 and 1.0. The empty
    // unit comes back as "counts".
    EXPECT_EQ(Parameter(Intensity, DefaultMode, 0, 1, false).getLinearScalesForType(*field),
              (std::vector<Mv::LinearScale>{Mv::LinearScale(2.0, 1.0, "counts", "Brightness")}));
    Parameter scalar(ScalarField, DefaultMode, 0, 1, false);
    // Under the default name no scalar is found and the list is empty, so a caller must check it
    // before taking the first scale.
    EXPECT_TRUE(scalar.getLinearScalesForType(*field).empty());
    scalar.setScalarFieldName(QStringLiteral("Diameter"));
    EXPECT_EQ(scalar.getLinearScalesForType(*field),
              (std::vector<Mv::LinearScale>{Mv::LinearScale(0.5, 0.0, "mm", "Size")}));

    // The same unknown types that the matching check answers with false end in an exception here.
    for (const int type : {14, -1})
        EXPECT_THROW(Parameter(static_cast<Type>(type), DefaultMode, 0, 1, false).getLinearScalesForType(*field),
                     std::bad_optional_access)
            << type;
}

TEST(TrackFilterParameter, SettingsRoundTrip)
{
    // None of these values is zero, false or empty, so a member lost in saving or loading, which
    // would read as zero, shows up.
    Parameter written(ScalarField, static_cast<Mode>(2), -1.5, 2.25, true);
    written.setScalarFieldName(QStringLiteral("Diameter"));
    written.setUnit(QStringLiteral("mm"));
    Storage::SettingsStringBasedDocument document;
    written.SerializeTo(*document.CreateNode("F"));
    // The whole text is compared, so a change to an element's name, order, class or version fails
    // here. ScalarField is stored as its number 13, which ties the enum's values to saved
    // settings.
    EXPECT_EQ(document.GetContent(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<root>\n"
                                     "\t<F class=\"TrackfilterParameter\" version=\"1\">\n"
                                     "\t\t<mode class=\"int32\" value=\"2\" />\n"
                                     "\t\t<type class=\"int32\" value=\"13\" />\n"
                                     "\t\t<rangeLower class=\"double\" value=\"-1.5\" />\n"
                                     "\t\t<rangeUpper class=\"double\" value=\"2.25\" />\n"
                                     "\t\t<invertRange class=\"bool\" value=\"true\" />\n"
                                     "\t\t<scalarFieldName class=\"string\" value=\"Diameter\" />\n"
                                     "\t\t<unit class=\"string\" value=\"mm\" />\n"
                                     "\t</F>\n"
                                     "</root>");
    Parameter read;
    read.DeserializeFrom(*document.GetNode("F"));
    EXPECT_EQ(read, written);
    // Name and unit need checks of their own, since equality passes over them.
    EXPECT_EQ(read.scalarFieldName(), "Diameter");
    EXPECT_EQ(read.unit(), "mm");
    EXPECT_FALSE(document.HasReports());
}

TEST(TrackFilterParameter, MissingChildrenReadAsZeroAndOtherClassesAreReported)
{
    // One child is present, and the version is 7 where saving writes 1; neither leads to a report.
    Storage::SettingsStringBasedDocument partial(
        "<root><F class=\"TrackfilterParameter\" version=\"7\"><rangeUpper class=\"double\" value=\"4\"/></F></root>");
    Parameter read(VelocityU, static_cast<Mode>(1), 1, 2, true);
    read.setUnit(QStringLiteral("mm"));
    read.DeserializeFrom(*partial.GetNode("F"));
    // Missing children do not keep the old values: type 0 is TrackLength, the mode falls back to
    // DefaultMode, and the range becomes 0 to 4 without inversion.
    EXPECT_EQ(read, Parameter(TrackLength, DefaultMode, 0, 4, false));
    EXPECT_EQ(read.unit(), "");
    EXPECT_FALSE(partial.HasReports());

    Storage::SettingsStringBasedDocument other(
        "<root><F class=\"Trackfilter\" version=\"1\"><type class=\"int32\" value=\"3\"/></F></root>");
    Parameter kept(VelocityU, DefaultMode, 1, 2, true);
    kept.DeserializeFrom(*other.GetNode("F"));
    // A node of another class is not read at all: its type 3 does not replace VelocityU, and the
    // document records a report.
    EXPECT_EQ(kept, Parameter(VelocityU, DefaultMode, 1, 2, true));
    EXPECT_EQ(kept.scalarFieldName(), "Velocity u");
    EXPECT_TRUE(other.HasReports());
}

// Answers every text in capitals.
class ShoutingTranslator : public QTranslator
{
public:
    QString translate(const char*, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        return QString::fromUtf8(sourceText).toUpper();
    }
    // A QTranslator with no messages loaded calls itself empty, and installTranslator returns
    // false for an empty one, so the assertion on the installation would fail without this.
    bool isEmpty() const override { return false; }
};

TEST(TrackFilterLabels, ATranslatorInstalledAfterLoadChangesNothing)
{
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    // Translators are installed on the application object, so one has to exist here. It refers to
    // argc and argv for as long as it lives, which is why they are declared first.
    QCoreApplication application(argc, argv);
    ShoutingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // Shows that the translator is at work; without this the checks below could pass although no
    // text was being translated.
    ASSERT_EQ(QObject::tr("Intensity"), "INTENSITY");

    // The label table, the list for a field and the default scalar name must each give the text
    // fixed at load. Calling tr at the time of the request would return capitals.
    EXPECT_EQ(typeLabels.at(Intensity), "Intensity");
    EXPECT_EQ(filterLabels(*FieldOf(Kind::IPR))[3], "Intensity");
    EXPECT_EQ(Parameter(ScalarField, DefaultMode, 0, 1, false).scalarFieldName(), "Scalar field");
    // Being declared later, the translator is destroyed before the application, so it is taken out
    // while both exist.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace

} // namespace track_filter_test_file
