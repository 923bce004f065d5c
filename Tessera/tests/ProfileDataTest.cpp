/*
 * Checks a profile, which pairs a row of raw y values with a linear x scale and a linear y scale,
 * and the list that holds several profiles. Several profile tests start from Sample(), whose
 * middle value is NaN, so that the scaled and the raw view of the same numbers can be told apart.
 * The list tests start from ListOfThree(), which tags the profiles with their index, so a mix-up
 * between profiles shows in the attributes. The tests build their own objects and share no mutable
 * state, so their order does not matter.
 */
#include "Tessera/GlobalAndFrameAttributes.h"
#include "Tessera/ProfileData.h"
#include "Tessera/ProfileDataList.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Trellis/LinearScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace profile_data_test_file {

using namespace DataObjects;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// The x scale turns index i into 2 * i + 10, giving 10, 12 and 14. The y scale halves the values,
// giving 0.5, NaN and 1.5.
ProfileData Sample()
{
    return ProfileData(Mv::LinearScale(2.0, 10.0), std::vector<double>{1.0, nan, 3.0}, Mv::LinearScale(0.5, 0.0));
}

TEST(ProfileData, PointsSkipNaNOnlyInTheScaledList)
{
    const ProfileData profile = Sample();
    // The point with the NaN is left out, yet the last point keeps x = 14. So x is computed from
    // the index in the stored values, not from the position in the returned list.
    EXPECT_EQ(profile.GetData(), (QList<QPointF>{{10.0, 0.5}, {14.0, 1.5}}));

    // Access by index keeps the NaN point, so indices stay aligned with the stored values: 2 * 1 +
    // 10 = 12.
    const QPointF middle = profile[1];
    EXPECT_EQ(middle.x(), 12.0);
    EXPECT_TRUE(std::isnan(middle.y()));

    // The iterator gives the raw value, without the y scale.
    std::vector<QPointF> walked;
    for (const QPointF point : profile)
        walked.push_back(point);
    // Three points mean that the walk includes the NaN. This is an ASSERT because the next lines
    // index into the vector.
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0], QPointF(10.0, 1.0));
    EXPECT_EQ(walked[2], QPointF(14.0, 3.0));
}

TEST(ProfileData, EqualityWeighsScalesValuesAndTitleOnly)
{
    ProfileData base(Mv::LinearScale(2.0, 10.0), std::vector<double>{1.0, 2.0, 3.0}, Mv::LinearScale(0.5, 0.0));
    base.SetTitle(QStringLiteral("T"));
    // The lambdas in the table capture nothing, so they convert to plain function pointers; a
    // capturing lambda would not compile here.
    struct Case
    {
        const char* name;
        void (*change)(ProfileData&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](ProfileData&) {}, true},
        {"other id and attributes",
         [](ProfileData& p) {
             // Id and attributes take no part in the comparison, so two profiles can be equal and
             // still differ in both.
             p.SetId(QStringLiteral("other"));
             p.getAttributes().setAttributeValue("Source", 3);
         },
         true},
        {"other x unit", [](ProfileData& p) { p.SetXScale(Mv::LinearScale(2.0, 10.0, QStringLiteral("mm"))); }, false},
        {"other y offset", [](ProfileData& p) { p.SetYScale(Mv::LinearScale(0.5, 1.0)); }, false},
        {"one value more", [](ProfileData& p) { p.AppendData(4.0); }, false},
        {"other value", [](ProfileData& p) { p.GetYValues()[2] = 3.5; }, false},
        {"title in other case", [](ProfileData& p) { p.SetTitle(QStringLiteral("t")); }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the changes from adding up; otherwise one early difference
        // would make the later cases unequal for the wrong reason.
        ProfileData changed = base;
        c.change(changed);
        EXPECT_EQ(changed == base, c.equal) << c.name;
        EXPECT_EQ(changed != base, !c.equal) << c.name;
    }

    // A NaN equals nothing, not even a NaN at the same place.
    EXPECT_NE(Sample(), Sample());
}

TEST(ProfileData, TitlesFallBackToTheAxisTexts)
{
    ProfileData profile(Mv::LinearScale(1.0, 0.0, QStringLiteral("ms"), QStringLiteral("Time")), std::vector<double>{},
                        Mv::LinearScale(1.0, 0.0, QString(), QStringLiteral("Intensity")));
    // The axis title is the description followed by the unit in brackets. The y scale has an empty
    // unit, so its title comes without brackets.
    EXPECT_EQ(profile.GetTitleForXData(), QStringLiteral("Time [ms]"));
    EXPECT_EQ(profile.GetTitleForYData(), QStringLiteral("Intensity"));
    // While no title is set, the profile answers with its y axis text; SetTitle() then takes
    // precedence. The empty value vector has no influence on this.
    EXPECT_EQ(profile.GetTitle(), QStringLiteral("Intensity"));
    profile.SetTitle(QStringLiteral("Line 1"));
    EXPECT_EQ(profile.GetTitle(), QStringLiteral("Line 1"));
}

TEST(ProfileData, DataChangesKeepIdTitleAndAttributes)
{
    ProfileData profile = Sample();
    profile.SetId(QStringLiteral("P"));
    profile.SetTitle(QStringLiteral("T"));
    profile.getAttributes().setAttributeValue("Source", 7);

    // SetData() replaces the three sample values and both scales, while AppendData() adds behind
    // them, which gives 5, 6, 7.
    profile.SetData(Mv::LinearScale(3.0), QList<double>{5.0, 6.0}, Mv::LinearScale(4.0));
    profile.AppendData(std::vector<double>{7.0});
    EXPECT_EQ(profile.GetUnscaledYValues(), (QList<double>{5.0, 6.0, 7.0}));
    EXPECT_EQ(profile.GetXScale(), Mv::LinearScale(3.0));

    // Clearing drops the values and also puts both scales back to their defaults; id, title and
    // attributes outlive it.
    profile.ClearData();
    EXPECT_TRUE(profile.IsEmpty());
    EXPECT_EQ(profile.GetXScale(), Mv::LinearScale());
    EXPECT_EQ(profile.GetYScale(), Mv::LinearScale());
    EXPECT_EQ(profile.GetId(), QStringLiteral("P"));
    EXPECT_EQ(profile.GetTitle(), QStringLiteral("T"));
    EXPECT_EQ(profile.getAttributes().attributeValue("Source").toString(), QStringLiteral("7"));
}

// Gives the profiles the "Index" values 0, 1 and 2 and leaves their data empty. The list itself
// gets an attribute and a display mode other than 0, so that a reset by clear() is visible.
ProfileDataList ListOfThree()
{
    ProfileDataList list(3u);
    for (unsigned int i = 0; i < 3; ++i)
        list[i].getAttributes().setAttributeValue("Index", int(i));
    list.getAttributes().setAttributeValue("Whole", QStringLiteral("old"));
    list.SetPreferredDisplaymode(ProfileDataList::PreferredDisplayMode(4));
    return list;
}

TEST(ProfileDataList, IndexPastTheEndIsRefused)
{
    ProfileDataList list = ListOfThree();
    EXPECT_EQ(list.GetSize(), 3u);
    // The profile carries an "Index" attribute and still equals a default one, because equality
    // ignores attributes.
    EXPECT_EQ(list[2], ProfileData());
    // The const reference selects the const overload of the index operator, which has to do its
    // own range check.
    const ProfileDataList& constant = list;
    // 3 equals the size and is the first index out of range, so it catches an off-by-one in the
    // check; 100 lies far beyond.
    for (unsigned int index : {3u, 100u}) {
        EXPECT_THROW(list[index], RTE::InvalidArgumentError);
        EXPECT_THROW(constant[index], RTE::InvalidArgumentError);
    }
    EXPECT_TRUE(thrownMessage<RTE::InvalidArgumentError>([&] { list[3]; }).isEmpty());
}

TEST(ProfileDataList, CopiesAreDeepAndClearResetsEverything)
{
    ProfileDataList list = ListOfThree();
    const std::unique_ptr<Variant> copy = list.createCopy();
    EXPECT_EQ(copy->getTypeIdentifier(), QStringLiteral("ProfileDataList"));

    // Changes a profile of the original after the copy was made. If the copy shared its profiles,
    // kept[0] would no longer be empty below.
    list[0].AppendData(1.0);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.GetPreferredDisplayMode(), 0);
    EXPECT_TRUE(list.getAttributes().isEmpty());

    // The cast to a reference throws std::bad_cast if the copy has another dynamic type, so the
    // test fails instead of reading a wrong object.
    const auto& kept = dynamic_cast<const ProfileDataList&>(*copy);
    EXPECT_EQ(kept.GetSize(), 3u);
    EXPECT_TRUE(kept[0].IsEmpty());
    EXPECT_EQ(kept.GetPreferredDisplayMode(), 4);
    EXPECT_EQ(kept.getAttributes().attributeValue("Whole").toString(), QStringLiteral("old"));
}

TEST(ProfileDataList, AllAttributesGoOutAndComeBackPerProfile)
{
    ProfileDataList list = ListOfThree();
    // The result is a detached snapshot whose frames follow the profile order. Edits to it reach
    // the list only through setAllAttributes().
    GlobalAndFrameAttributes all = list.getAllAttributes();
    ASSERT_EQ(all.frames.size(), 3u);
    EXPECT_EQ(all.frames[2].attributeValue("Index").toString(), QStringLiteral("2"));
    EXPECT_EQ(all.global.attributeValue("Whole").toString(), QStringLiteral("old"));
    EXPECT_TRUE(all.scalesX.empty());

    all.global.setAttributeValue("Whole", QStringLiteral("new"));
    all.frames[1].setAttributeValue("Index", 10);
    list.setAllAttributes(all);
    EXPECT_EQ(list.getAttributes().attributeValue("Whole").toString(), QStringLiteral("new"));
    EXPECT_EQ(list[1].getAttributes().attributeValue("Index").toString(), QStringLiteral("10"));
}

TEST(ProfileDataList, AttributesOfAnotherCountChangeNothing)
{
    ProfileDataList list = ListOfThree();
    GlobalAndFrameAttributes all = list.getAllAttributes();
    // The global part is changed as well, so that a partial update would be noticed. Two attribute
    // sets against three profiles must be refused before anything is written.
    all.global.setAttributeValue("Whole", QStringLiteral("new"));
    all.frames.pop_back();
    all.frames[0].setAttributeValue("Index", 10);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { list.setAllAttributes(all); }),
              QStringLiteral("Mismatch between profile count and profile attributes count"));
    EXPECT_EQ(list.getAttributes().attributeValue("Whole").toString(), QStringLiteral("old"));
    EXPECT_EQ(list[0].getAttributes().attributeValue("Index").toString(), QStringLiteral("0"));
}

} // namespace

} // namespace profile_data_test_file
