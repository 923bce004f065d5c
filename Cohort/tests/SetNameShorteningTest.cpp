/*
 * Checks how sets whose titles exceed a length limit are moved to a short name, a cut title plus
 * "~" and a number, and how the title recorded in the set file leads back to the long name. The
 * tests write real sets into a temporary folder, call the static functions of SetNameShortening,
 * and judge by the files on disk and by the maps of old to new names. The limit is static state
 * shared by the whole process, as is the set factory whose cache one test switches, so both have
 * to be put back.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SetNameShortening.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "HostileNames.h"
#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace set_name_shortening_test_file {

using namespace MultiSetTest;
using SetApi::SetNameShortening;

// Takes the set path without ".set". An unreadable set file gives a marker text instead of an
// empty string, so a failed comparison tells a missing file from a missing title.
QString RecordedTitle(const QString& setPath)
{
    C_DataSetParameter parameters;
    if (!SetApi::C_SetUtilities::ReadSetGroupVariables(setPath + QStringLiteral(".set"), parameters))
        return QStringLiteral("<no set file>");
    QString title;
    parameters.GetValue("SetTitle", title);
    return title;
}

// A set counts as present when both halves are there, the ".set" file and the folder of the same
// name; a move that carried just one of them fails this check.
bool SetExists(const QString& path)
{
    return QFileInfo(path + QStringLiteral(".set")).isFile() && QFileInfo(path).isDir();
}

class Shortening : public MultiSetFolder
{
protected:
    void TearDown() override
    {
        // The limit outlives the fixture object. GoogleTest runs TearDown after a failed assertion
        // too, so a test that raised the limit cannot pass it on to the next one.
        SetNameShortening::setLimit(8);
        MultiSetFolder::TearDown();
    }

    void item(const QString& name) { WriteItemSet(in(name), ItemSetKeys{2}); }
};

TEST_F(Shortening, LongTitleTakesTheFirstFreeNumberAndRecordsItsTitle)
{
    // The title has 11 characters and the limit is 8, so "Measurem" is kept and "~01" follows. The
    // limit counts the kept part, not the whole new name, which is 11 characters long again.
    item("Measurement");
    const std::optional<QString> first = SetNameShortening::shorten(dir.path(), QStringLiteral("Measurement"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, in("Measurem~01"));
    EXPECT_TRUE(SetExists(in("Measurem~01")));
    EXPECT_FALSE(SetExists(in("Measurement")));
    EXPECT_EQ(RecordedTitle(in("Measurem~01")), "Measurement");
    EXPECT_TRUE(SetNameShortening::isShortened(in("Measurem~01")));

    // The first number is taken now.
    item("Measurement");
    // The first move freed the long name, so a second set could be written there. Two sets may
    // record the same title; the number alone keeps their paths apart.
    EXPECT_EQ(SetNameShortening::shorten(dir.path(), QStringLiteral("Measurement")), in("Measurem~02"));
    EXPECT_EQ(RecordedTitle(in("Measurem~02")), "Measurement");
}

TEST_F(Shortening, TitleWithinTheLimitChangesNothing)
{
    item("Exactly8");
    const QByteArray before = FileTest::read(in("Exactly8.set"));
    // Eight characters are exactly the limit and still fit. The answer is a filled optional
    // holding an empty string: an empty optional would not compare equal to QString().
    EXPECT_EQ(SetNameShortening::shorten(dir.path(), QStringLiteral("Exactly8")), QString());
    EXPECT_EQ(FileTest::read(in("Exactly8.set")), before);
    EXPECT_FALSE(SetNameShortening::isShortened(in("Exactly8")));

    SetNameShortening::setLimit(20);
    EXPECT_EQ(SetNameShortening::getLimit(), 20);
    item("Measurement");
    EXPECT_EQ(SetNameShortening::shorten(dir.path(), QStringLiteral("Measurement")), QString());
    EXPECT_TRUE(SetExists(in("Measurement")));
}

TEST_F(Shortening, ACharacterOutsideTheBasicPlaneIsNotSplit)
{
    // Seven letters, then a pair of surrogates across the limit of 8.
    const QString title = QStringLiteral("Measure") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("Run");
    // In UTF-16 the title's eighth unit is the first half of the surrogate pair. A cut after 8
    // units would leave a broken character, so the kept part ends after 7 units, at "Measure".
    item(title);
    const std::optional<QString> shortened = SetNameShortening::shorten(dir.path(), title);
    ASSERT_TRUE(shortened);
    EXPECT_EQ(*shortened, in("Measure~01"));
    EXPECT_EQ(RecordedTitle(*shortened), title);
}

TEST_F(Shortening, RecursiveLeavesShortenedAndExcludedTitlesAlone)
{
    for (const char* name : {"Run~3", "Run~", "KeepThisLongOne", "Run~x12345", "Run.1.long"})
        item(QString::fromLatin1(name));
    const SetNameShortening::Result result =
        SetNameShortening::shortenRecursive(dir.path(), {QStringLiteral("KeepThisLongOne")}, false);
    // Both long names have 10 characters and keep 8 of them. "Run~x12345" is no shortened name
    // despite its tilde, because a letter follows it, and the dots in "Run.1.long" are not taken
    // for a file suffix.
    const std::map<QString, QString> expected{{"Run~x12345", "Run~x123~01"}, {"Run.1.long", "Run.1.lo~01"}};
    EXPECT_EQ(result.newNames, expected);
    EXPECT_TRUE(result.failedNames.empty());
    for (const char* name : {"Run~3", "Run~", "KeepThisLongOne"})
        EXPECT_TRUE(SetExists(in(QString::fromLatin1(name)))) << name;
}

TEST_F(Shortening, MultiSetAndItsSubSetAreShortenedSubSetFirstAndUnshortenedBack)
{
    std::shared_ptr<SetApi::MultiSet> multiSet =
        SetApi::MultiSet::Create(in("CycleMeasurement"), QString(), SetApi::I_Set::SET_TYPE_IMAGE);
    WriteItemSet(in("CycleMeasurement/CycleMeasurement_1"), ItemSetKeys{3});
    multiSet->AppendSubSet(QStringLiteral("CycleMeasurement_1"), {});
    // Lets go of the test's own handle, so that it holds no multi-set object while the folders are
    // moved.
    multiSet.reset();
    SetApi::C_SetFactory::Instance().EnableCache(true);

    const SetNameShortening::Result shortened = SetNameShortening::shortenRecursive(dir.path(), {}, false);
    // Keys hold the old path and values the final one, both relative to the folder searched. The
    // sub-set's value therefore carries the parent's new name as well. Both can end in "~01"
    // because they lie in different folders.
    const std::map<QString, QString> expected{
        {"CycleMeasurement", "CycleMea~01"}, {"CycleMeasurement/CycleMeasurement_1", "CycleMea~01/CycleMea~01"}};
    EXPECT_EQ(shortened.newNames, expected);
    EXPECT_TRUE(shortened.failedNames.empty());
    SetApi::C_SetFactory::Instance().EnableCache(false);
    {
        // The multi-set accepted the new name of its sub-set before it moved.
        const std::unique_ptr<SetApi::MultiSet> moved = SetApi::MultiSet::Open(in("CycleMea~01"));
        ASSERT_EQ(moved->GetSubSetCount(), 1u);
        EXPECT_EQ(moved->GetSubSetName(0), in("CycleMea~01/CycleMea~01"));
        EXPECT_EQ(moved->GetSubSetAt(0)->getSize(), 3u);
    }
    EXPECT_EQ(RecordedTitle(in("CycleMea~01/CycleMea~01")), "CycleMeasurement_1");

    SetApi::C_SetFactory::Instance().EnableCache(true);
    const SetNameShortening::Result restored = SetNameShortening::unshorten(dir.path(), false);
    // The way back swaps keys and values: the sub-set is again listed with its parent's old name
    // in the key and its parent's restored name in the value.
    const std::map<QString, QString> back{
        {"CycleMea~01", "CycleMeasurement"}, {"CycleMea~01/CycleMea~01", "CycleMeasurement/CycleMeasurement_1"}};
    EXPECT_EQ(restored.newNames, back);
    SetApi::C_SetFactory::Instance().EnableCache(false);
    const std::unique_ptr<SetApi::MultiSet> again = SetApi::MultiSet::Open(in("CycleMeasurement"));
    ASSERT_EQ(again->GetSubSetCount(), 1u);
    EXPECT_EQ(again->GetSubSetName(0), in("CycleMeasurement/CycleMeasurement_1"));
    EXPECT_FALSE(SetNameShortening::isShortened(in("CycleMeasurement/CycleMeasurement_1")));
    EXPECT_FALSE(SetNameShortening::isShortened(in("CycleMeasurement")));
}

TEST_F(Shortening, UnshortenOfASetUnderItsRecordedTitleMovesNothing)
{
    item("Measurement");
    C_DataSetParameter parameters;
    ASSERT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(in("Measurement.set"), parameters));
    // The title is written by hand, since this set was never shortened. It equals the folder's
    // name, so the target is the set itself, which counts neither as a move nor as a failure.
    parameters.SetValue("SetTitle", QStringLiteral("Measurement"));
    ASSERT_TRUE(SetApi::C_SetUtilities::WriteSettings(in("Measurement.set"), parameters, std::string()));
    const SetNameShortening::Result result = SetNameShortening::unshorten(in("Measurement"), true);
    EXPECT_TRUE(result.newNames.empty());
    EXPECT_TRUE(result.failedNames.empty());
    EXPECT_TRUE(SetExists(in("Measurement")));
}

// A recorded title is text from a file: one that is no plain set name would move the set out of
// its folder or onto another set, so the set keeps its short name.
TEST_F(Shortening, RecordedTitleThatIsNoPlainNameIsNotTaken)
{
    QDir().mkpath(in("P"));
    item("P/Meas~01");
    // A neighbour outside "P" that a title leading out of the folder could hit. The digest below
    // covers the whole temporary folder, so damage to this set would show as well.
    item("victim");
    for (const QString& title : HostileNames::All()) {
        SCOPED_TRACE(title.toStdString());
        C_DataSetParameter parameters;
        ASSERT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(in("P/Meas~01.set"), parameters));
        parameters.SetValue("SetTitle", title);
        ASSERT_TRUE(SetApi::C_SetUtilities::WriteSettings(in("P/Meas~01.set"), parameters, std::string()));
        // Taken after the title has been written, so that any difference found later comes from
        // unshorten alone.
        const QStringList before = FileTest::digest(dir.path());
        const SetNameShortening::Result result = SetNameShortening::unshorten(in("P"), false);
        EXPECT_TRUE(result.newNames.empty());
        // An empty title means there is nothing to restore and is no failure. Every other title of
        // the list is reported under the short name, relative to "P".
        EXPECT_EQ(result.failedNames,
                  title.isEmpty() ? std::vector<QString>() : std::vector<QString>{QStringLiteral("Meas~01")});
        EXPECT_EQ(FileTest::digest(dir.path()), before);
    }
}

TEST_F(Shortening, MissingSetFileIsNotShortenedAndIsNotWritten)
{
    EXPECT_FALSE(SetNameShortening::isShortened(in("none")));
    // Cleaning the title of a set that is not there must not create its set file as a side effect.
    SetNameShortening::cleanSetTitle(in("none"));
    EXPECT_FALSE(QFileInfo::exists(in("none.set")));
}

} // namespace set_name_shortening_test_file
