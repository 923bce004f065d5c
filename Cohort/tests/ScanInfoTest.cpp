// The scan information of multi-sets: from the sub-set parameter file, from the sub-sets'
// device data, and the scan points read from sub-set names.
#include "Cohort/DeviceDataScanInfo.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ScanParser.h"
#include "Cohort/ScanValueScanInfo.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/tests/QStringPrinter.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace scan_info_test_file {

using namespace MultiSetTest;
using DataObjects::ScanParser;
using DataObjects::ScanPoint;
using SetApi::I_ScanInfo;
using SetApi::MultiSet;
using SetApi::ScanValueInfo;

using ScanInfo = MultiSetFolder;

TEST_F(ScanInfo, FromTheSubSetParameterFile)
{
    // No scan values are given for the loop itself; they come in with each sub-set, whose folder
    // is written before it is appended.
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    WriteImageSet(in("loop/A"), ImageSetKeys{1});
    WriteImageSet(in("loop/B"), ImageSetKeys{1});
    // "abc" is stored like any other text and only fails when it is asked for as a number, so the
    // angle of A has a name but no value.
    loop->AppendSubSet(QStringLiteral("A"), {ScanValueInfo("Speed", "v", "12.5", "m/s"),
                                             ScanValueInfo("Angle", "a", "abc", "deg")});
    loop->AppendSubSet(QStringLiteral("B"), {ScanValueInfo("Speed", "v", "1e3", "m/s")});

    const std::unique_ptr<I_ScanInfo> info = loop->GetScanInfo();
    ASSERT_NE(dynamic_cast<SetApi::ScanValueScanInfo*>(info.get()), nullptr);
    // The names are sorted and not in order of appending, and Angle is listed although B does not
    // have it.
    EXPECT_EQ(info->scanValueNames(), (std::vector<QString>{"Angle", "Speed"}));
    EXPECT_EQ(info->scanValueAlias(QStringLiteral("Speed")), QStringLiteral("v"));
    EXPECT_EQ(info->scanValueUnit(QStringLiteral("Speed")), QStringLiteral("m/s"));
    // For an unknown name the alias falls back to the name itself, while the unit stays empty.
    EXPECT_EQ(info->scanValueAlias(QStringLiteral("Other")), QStringLiteral("Other"));
    EXPECT_EQ(info->scanValueUnit(QStringLiteral("Other")), QString());
    EXPECT_EQ(info->scanValue(0, QStringLiteral("Speed")), 12.5);
    EXPECT_EQ(info->scanValue(1, QStringLiteral("Speed")), 1000.0);
    EXPECT_EQ(info->scanValue(0, QStringLiteral("Angle")), std::nullopt);
    // B was appended without an angle, and index 2 in the line after lies past the last sub-set.
    // Both give no value instead of an error.
    EXPECT_EQ(info->scanValue(1, QStringLiteral("Angle")), std::nullopt);
    EXPECT_EQ(info->scanValue(2, QStringLiteral("Speed")), std::nullopt);
}

// Each sub-set's device data: the average of the trace, 0 for an empty trace, nothing for an
// empty sub-set or a signal it lacks; the names come from the first sub-set.
TEST_F(ScanInfo, FromTheDeviceDataOfTheSubSets)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    // The first key is the number of items, the second the trace. A averages (1 + 2 + 6) / 3 = 3.
    // C has a trace but no items, D has an item but no trace, and neither yields a value.
    const std::vector<std::pair<const char*, ImageSetKeys>> subSets = {
        {"A", ImageSetKeys{2, std::vector<double>{1, 2, 6}}},
        {"B", ImageSetKeys{1, std::vector<double>{}}},
        {"C", ImageSetKeys{0, std::vector<double>{4}}},
        {"D", ImageSetKeys{1}},
    };
    for (const auto& [name, keys] : subSets) {
        WriteImageSet(in("loop/") + QLatin1String(name), keys);
        // Appended without any scan values. That is what makes GetScanInfo turn to the device
        // data.
        loop->AppendSubSet(QString::fromLatin1(name), {});
    }
    const std::unique_ptr<I_ScanInfo> info = loop->GetScanInfo();
    ASSERT_NE(dynamic_cast<SetApi::DeviceDataScanInfo*>(info.get()), nullptr);
    EXPECT_EQ(info->scanValueNames(), (std::vector<QString>{"Pressure"}));
    EXPECT_EQ(info->scanValueAlias(QStringLiteral("Pressure")), QStringLiteral("p"));
    EXPECT_EQ(info->scanValueUnit(QStringLiteral("Pressure")), QStringLiteral("bar"));
    // Unlike the parameter file's variant, an unknown name has an empty alias here and not the
    // name itself.
    EXPECT_EQ(info->scanValueAlias(QStringLiteral("Speed")), QString());
    EXPECT_EQ(info->scanValue(0, QStringLiteral("Pressure")), 3.0);
    EXPECT_EQ(info->scanValue(1, QStringLiteral("Pressure")), 0.0);
    EXPECT_EQ(info->scanValue(2, QStringLiteral("Pressure")), std::nullopt);
    EXPECT_EQ(info->scanValue(3, QStringLiteral("Pressure")), std::nullopt);
    EXPECT_EQ(info->scanValue(4, QStringLiteral("Pressure")), std::nullopt);
    // Signal names are matched with their case.
    EXPECT_EQ(info->scanValue(0, QStringLiteral("pressure")), std::nullopt);
}

TEST_F(ScanInfo, NoNamesWithoutAFirstSubSetThatHoldsItems)
{
    const std::unique_ptr<MultiSet> none = MultiSet::Create(in("none"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    // Built directly, so that the result does not depend on which kind of scan information
    // GetScanInfo would choose.
    EXPECT_TRUE(SetApi::DeviceDataScanInfo(*none).scanValueNames().empty());

    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    WriteImageSet(in("loop/A"), ImageSetKeys{0, std::vector<double>{1}});
    WriteImageSet(in("loop/B"), ImageSetKeys{1, std::vector<double>{5}});
    loop->AppendSubSet(QStringLiteral("A"), {});
    loop->AppendSubSet(QStringLiteral("B"), {});
    const SetApi::DeviceDataScanInfo info(*loop);
    // The names are taken from A alone, and A holds no items. B is not asked in its place, even
    // though it has the signal.
    EXPECT_TRUE(info.scanValueNames().empty());
    // Values do not depend on the list of names: B still answers for a signal that the list leaves
    // out.
    EXPECT_EQ(info.scanValue(1, QStringLiteral("Pressure")), 5.0);
}

struct PointCase
{
    QString name;
    std::map<QString, QString> parameters;
};

TEST(ScanPoints, ReadFromTheSubSetName)
{
    // Only the part behind the last slash or backslash counts. It is split at underscores, and a
    // piece becomes a parameter when it holds exactly one equals sign: "a=b=c" is dropped, "e="
    // gives an empty value. Of a repeated key the last one stays.
    for (const PointCase& c : std::vector<PointCase>{
             {"/x/loop/Speed=100_Angle=20", {{"Angle", "20"}, {"Speed", "100"}}},
             {"/x/loop/Angle=12.5", {{"Angle", "12.5"}}},
             {"D:\\x\\Cycle=00001", {{"Cycle", "00001"}}},
             {"/x/run.final/Cycle_01", {}},
             {"/x/loop/a=b=c_d=1__e=", {{"d", "1"}, {"e", ""}}},
             {"/x/loop/A=1_A=2", {{"A", "2"}}},
         }) {
        const ScanPoint point(c.name);
        // The point keeps the whole path it was given, also when no parameter was found in it.
        EXPECT_EQ(point.name, c.name);
        // Values stay text, so the leading zeros of 00001 are kept.
        EXPECT_EQ(point.parameters, c.parameters) << c.name.toStdString();
    }
}

// Cuts each point's path down to its last part, so that blocks can be compared without the test
// folder. Without a slash lastIndexOf gives -1, and mid(0) keeps the whole name.
std::vector<std::vector<QString>> Names(const std::vector<std::vector<ScanPoint>>& blocks)
{
    std::vector<std::vector<QString>> names;
    for (const std::vector<ScanPoint>& block : blocks) {
        names.emplace_back();
        for (const ScanPoint& point : block)
            names.back().push_back(point.name.mid(point.name.lastIndexOf(u'/') + 1));
    }
    return names;
}

TEST_F(ScanInfo, BlocksAlongOneParameter)
{
    const std::unique_ptr<MultiSet> loop = MultiSet::Create(in("loop"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    const std::vector<QString> names = {"A=1_B=1", "A=2_B=1", "A=1_B=2", "A=2_B=2", "Plain"};
    for (const QString& name : names) {
        WriteImageSet(in("loop/") + name, ImageSetKeys{1});
        loop->AppendSubSet(name, {});
    }
    const ScanParser parser(*loop);
    ASSERT_EQ(parser.GetAllScanPoints().size(), 5u);
    EXPECT_EQ(parser.GetAllScanPoints()[0].name, in("loop/A=1_B=1"));
    using Blocks = std::vector<std::vector<QString>>;
    // Points that agree in everything but A form a block, one for B=1 and one for B=2. Plain lacks
    // A and joins neither. A last block with all the points follows.
    EXPECT_EQ(Names(parser.GetBlocks(QStringLiteral("A"))),
              (Blocks{{"A=1_B=1", "A=2_B=1"}, {"A=1_B=2", "A=2_B=2"}, {"A=1_B=1", "A=2_B=1", "A=1_B=2", "A=2_B=2", "Plain"}}));
    // No point has C, so nothing varies along it and each point with parameters stands alone.
    // Plain has none and appears only in the closing block.
    EXPECT_EQ(Names(parser.GetBlocks(QStringLiteral("C"))),
              (Blocks{{"A=1_B=1"}, {"A=2_B=1"}, {"A=1_B=2"}, {"A=2_B=2"}, names}));

    const std::unique_ptr<MultiSet> empty = MultiSet::Create(in("empty"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    EXPECT_TRUE(ScanParser(*empty).GetAllScanPoints().empty());
    // Without points even the closing block of all points is left out.
    EXPECT_TRUE(ScanParser(*empty).GetBlocks(QStringLiteral("A")).empty());
}

} // namespace scan_info_test_file
