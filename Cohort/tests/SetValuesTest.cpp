/*
 * Tests small value types and helpers around sets: finding the calibration that belongs to a set,
 * the rule for copying a parameter value, converting acquisition times, merging attributes and
 * comparing range units. The calibration cases lay out files in a temporary folder and pass a
 * MemorySet that contributes nothing but its path. The other cases build their values in memory
 * and write no files.
 */
#include "Cohort/CalibrationDataLocation.h"
#include "Cohort/ConvertAcqTimeAttribute.h"
#include "Cohort/CopyParameterValueSpec.h"
#include "Cohort/MergeAttributes.h"
#include "Cohort/RangeUnits.h"

#include "Keel/AttributeNames.h"
#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"

#include "SetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace set_values_test_file {

namespace {

using DataObjects::AttributesContainer;
using SetApi::CalibrationDataLocation;
using SetApi::CopyParameterValueSpec;

// Builds a folder tree of dummy files; their content is a single letter, so only their names and
// places can matter to the search.
class Calibration : public ::testing::Test
{
protected:
    QString in(const QString& name) const { return dir.path() + '/' + name; }
    void file(const QString& name)
    {
        // The parent folders are created first, so a test can name a deep path in one call.
        QDir().mkpath(QFileInfo(in(name)).absolutePath());
        FileTest::write(in(name), "x");
    }
    CalibrationDataLocation locate(const QString& setFolder) const
    {
        return SetApi::GetCalibrationDataLocation(SetTest::MemorySet({}, in(setFolder)));
    }

    QTemporaryDir dir;
};

TEST_F(Calibration, InTheSetFolder)
{
    file("P/S/Calibration.set");
    file("P/Calibration.xml");
    // The set's own folder wins over the one above it, and the location is given without its
    // ending.
    EXPECT_EQ(locate("P/S").GetLocation(), in("P/S/Calibration"));
}

// The walk stops at the project folder, the one with an ".exp" file beside it.
TEST_F(Calibration, WalkStopsAtTheProject)
{
    // This file lies above the project and would be found if the walk went past P.
    file("Calibration.xml");
    file("P.exp");
    QDir().mkpath(in("P/a/b/S"));
    EXPECT_FALSE(locate("P/a/b/S").IsValid());
    // In the project folder the search also looks into Properties.
    file("P/Properties/Calibration.xml");
    EXPECT_EQ(locate("P/a/b/S").GetLocation(), in("P/Properties/Calibration"));
    // The folder a is nearer to the set than the project, so it takes over from Properties.
    file("P/a/Calibration.set");
    EXPECT_EQ(locate("P/a/b/S").GetLocation(), in("P/a/Calibration"));
    // A set without a path gives an invalid location instead of a search from some default folder.
    EXPECT_FALSE(SetApi::GetCalibrationDataLocation(SetTest::MemorySet({}, QString())).IsValid());
}

TEST_F(Calibration, WalkEndsAtTheRoot)
{
    QDir().mkpath(in("S"));
    // No project file stops the walk here, so it has to end by itself at the root of the file
    // system.
    EXPECT_FALSE(locate("S").IsValid());
}

TEST(CalibrationLocation, ComparesAbsolutePaths)
{
    // A relative path is resolved against the current folder, so it equals its absolute form; the
    // comparison is case sensitive.
    const CalibrationDataLocation relative(QStringLiteral("x/Calibration"));
    EXPECT_EQ(relative, CalibrationDataLocation(QDir::currentPath() + "/x/Calibration"));
    EXPECT_FALSE(relative == CalibrationDataLocation(QDir::currentPath() + "/X/Calibration"));
    EXPECT_FALSE(CalibrationDataLocation().IsValid());
}

TEST(CopyParameterValueSpec, NameGoesWithTheSpecifiedParameterOnly)
{
    // The mode and the name have to fit: SpecifiedParameter needs a name, and the other two modes
    // must not have one.
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>(
                  [] { CopyParameterValueSpec(CopyParameterValueSpec::SpecifiedParameter, QString()); }),
              QStringLiteral("Parameter name is empty"));
    for (const auto mode : {CopyParameterValueSpec::NoParameter, CopyParameterValueSpec::ParameterFromFileName})
        EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { CopyParameterValueSpec(mode, QStringLiteral("Run")); }),
                  QStringLiteral("Parameter name should be empty"));
    const CopyParameterValueSpec spec(CopyParameterValueSpec::SpecifiedParameter, QStringLiteral("Run"));
    EXPECT_EQ(spec.GetCopyMode(), CopyParameterValueSpec::SpecifiedParameter);
    EXPECT_EQ(spec.GetSpecifiedParameterName(), QStringLiteral("Run"));
    EXPECT_EQ(CopyParameterValueSpec().GetCopyMode(), CopyParameterValueSpec::NoParameter);
}

TEST(AcquisitionTimes, ConvertedToTheListForm)
{
    const std::string& list = Attr::acqTime;
    const std::string& older = Attr::acqTimeDeprecated;

    AttributesContainer scalar;
    // A single number becomes a list of one element.
    scalar.setAttributeValue(list, 12.5);
    EXPECT_TRUE(SetApi::ConvertAcqTimeAttribute(scalar));
    EXPECT_EQ(scalar.attributeValue(list).value<std::vector<double>>(), std::vector<double>{12.5});

    AttributesContainer both;
    both.setAttributeValue(list, std::vector<double>{1, 2});
    // When both attributes exist, the list stays as it is, and the older one is removed with its 7
    // unused.
    both.setAttributeValue(older, QStringLiteral("7"));
    EXPECT_TRUE(SetApi::ConvertAcqTimeAttribute(both));
    EXPECT_EQ(both.attributeValue(list).value<std::vector<double>>(), (std::vector<double>{1, 2}));
    EXPECT_FALSE(both.contains(older));

    AttributesContainer onlyOlder;
    // The older attribute holds text, which is turned into the number 5 and moved to the current
    // name.
    onlyOlder.setAttributeValue(older, QStringLiteral("5"));
    EXPECT_TRUE(SetApi::ConvertAcqTimeAttribute(onlyOlder));
    EXPECT_EQ(onlyOlder.attributeValue(list).value<std::vector<double>>(), std::vector<double>{5});
    EXPECT_FALSE(onlyOlder.contains(older));

    AttributesContainer neither;
    neither.setAttributeValue("Other", 1);
    // False reports that nothing was converted, and no empty list may be added: the size stays 1.
    EXPECT_FALSE(SetApi::ConvertAcqTimeAttribute(neither));
    EXPECT_EQ(neither.size(), 1u);
}

TEST(MergeAttributes, OverwriteDecidesWhichValueStays)
{
    AttributesContainer source;
    source.setAttributeValue("a", 1);
    source.setAttributeValue("b", 2);
    AttributesContainer kept;
    kept.setAttributeValue("a", 9);
    // Copied before either merge, so both targets start with a = 9 and differ only by the flag.
    AttributesContainer replaced = kept;
    SetApi::Private::mergeAttributes(kept, source, false);
    SetApi::Private::mergeAttributes(replaced, source, true);
    // The flag matters only for names present on both sides: a stays 9 without overwriting and
    // becomes 1 with it, while b is added either way.
    EXPECT_EQ(kept.attributeValue("a").value<int>(), 9);
    EXPECT_EQ(replaced.attributeValue("a").value<int>(), 1);
    EXPECT_EQ(kept.attributeValue("b").value<int>(), 2);
    EXPECT_EQ(replaced.attributeValue("b").value<int>(), 2);
}

TEST(SetRangeUnits, EqualByTypeIdentifierAndClonedWithoutDefault)
{
    SetApi::RangeUnits units(QStringLiteral("RangeUnitsTime"), QStringLiteral("Time"), QStringLiteral("s"),
                             QStringLiteral("seconds"));
    // The factor is relative to the base unit: 0.001 s for a millisecond, 60 s for a minute.
    units.AppendTargetUnit(RTE::Unit(QStringLiteral("ms"), QStringLiteral("ms"), 0.001, 0));
    units.AppendTargetUnit(RTE::Unit(QStringLiteral("us"), QStringLiteral("us"), 1e-6, 0));
    units.AppendTargetUnit(RTE::Unit(QStringLiteral("min"), QStringLiteral("min"), 60, 0));
    units.setDefaultUnitId(QStringLiteral("ms"));
    // Equality looks at the type identifier alone: a different description and missing units do
    // not matter, while the same description under another identifier is unequal.
    EXPECT_EQ(units,
              SetApi::RangeUnits(QStringLiteral("RangeUnitsTime"), QStringLiteral("other"), QString(), QString()));
    EXPECT_NE(units,
              SetApi::RangeUnits(QStringLiteral("RangeUnitsPhase"), QStringLiteral("Time"), QString(), QString()));

    const std::unique_ptr<RTE::Units> clone = units.Clone();
    // The cast to a reference throws if Clone returns a plain RTE::Units instead of the derived
    // type.
    const auto& copy = dynamic_cast<const SetApi::RangeUnits&>(*clone);
    EXPECT_EQ(copy.GetTypeIdentifier(), QStringLiteral("RangeUnitsTime"));
    EXPECT_EQ(copy.getDescription(), QStringLiteral("Time"));
    EXPECT_EQ(copy.GetBaseUnit().label, QStringLiteral("seconds"));
    EXPECT_EQ(copy.GetAllUnitIds(), units.GetAllUnitIds());
    // Clone drops the default unit, whereas the copy constructor below keeps it, so the two are
    // not interchangeable.
    EXPECT_EQ(copy.getDefaultUnitId(), QString());
    EXPECT_EQ(SetApi::RangeUnits(units).getDefaultUnitId(), QStringLiteral("ms"));
}

} // namespace

} // namespace set_values_test_file
