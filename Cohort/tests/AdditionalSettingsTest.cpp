/*
 * Checks how the additional settings of a set are stored as XML files in its folder: their names,
 * refused input, overwriting, and the round trip of set info and processing times. Each test works
 * in a temporary folder of its own and looks at the results both through AdditionalSettings and,
 * where the stored form matters, through the files or the settings document.
 */
#include "Cohort/AdditionalSettings.h"

#include "Keel/Exception.h"
#include "Keel/SettingsDocument.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace additional_settings_test_file {

namespace {

using SetApi::AdditionalSettings;
using SetApi::E_SettingsType;

class SetSettings : public ::testing::Test
{
protected:
    QString file(const QString& name) const { return dir.path() + '/' + name; }

    // Created anew for each test, as the fixture is, so settings written by one test are never
    // seen by another.
    QTemporaryDir dir;
};

TEST_F(SetSettings, FileNames)
{
    const QString guid = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    // An empty context leaves out the second underscore and the context. The other contexts show
    // that braces, dots, hyphens and underscores are accepted and reach the file name unchanged.
    const std::vector<std::tuple<E_SettingsType, QString, QString>> cases = {
        {E_SettingsType::SetInfo, QString(), "Settings_SetInfo.xml"},
        {E_SettingsType::ProcessingHistory, guid, "Settings_ProcessingHistory_" + guid + ".xml"},
        {E_SettingsType::Acquisition, "a.b-c_d", "Settings_Acquisition_a.b-c_d.xml"},
        {E_SettingsType::ProcessingTime, QString(), "Settings_ProcessingTime.xml"},
        {E_SettingsType::Application, "x", "Settings_Application_x.xml"},
    };
    Storage::SettingsDocument settings;
    for (const auto& [type, context, name] : cases) {
        // Asked before the write as well, so the later positive answer can only come from the file
        // just written.
        EXPECT_FALSE(AdditionalSettings::exists(dir.path(), type, context)) << name.toStdString();
        AdditionalSettings::write(dir.path(), type, settings, context, false);
        EXPECT_TRUE(QFileInfo::exists(file(name))) << name.toStdString();
        EXPECT_TRUE(AdditionalSettings::exists(dir.path(), type, context)) << name.toStdString();
    }
}

TEST_F(SetSettings, RefusedContextsAndTypes)
{
    Storage::SettingsDocument settings;
    // A space, a path separator and a letter outside ASCII. All three functions must refuse them
    // with the same message; write is called with overwriting allowed, so its refusal cannot come
    // from an existing file.
    for (const QString& context : {QStringLiteral("a b"), QStringLiteral("a/b"), QStringLiteral("\u00e4")}) {
        const QString message = "Invalid context '" + context + "'";
        EXPECT_EQ(thrownMessage<RTE::Exception>(
                      [&] { AdditionalSettings::exists(dir.path(), E_SettingsType::Application, context); }),
                  message);
        EXPECT_EQ(thrownMessage<RTE::Exception>(
                      [&] { AdditionalSettings::read(dir.path(), E_SettingsType::Application, context); }),
                  message);
        EXPECT_EQ(thrownMessage<RTE::Exception>([&] {
                      AdditionalSettings::write(dir.path(), E_SettingsType::Application, settings, context, true);
                  }),
                  message);
    }
    // The value 5 is cast in to reach the branch for a type that has no file name. The context is
    // empty, which is valid, so only the type can be the cause.
    EXPECT_EQ(thrownMessage<RTE::Exception>(
                  [&] { AdditionalSettings::exists(dir.path(), static_cast<E_SettingsType>(5), QString()); }),
              QStringLiteral("unknown settings type"));
}

TEST_F(SetSettings, OverwriteOnlyWhenAsked)
{
    Storage::SettingsDocument first;
    first.Set(QStringLiteral("Value"), 1);
    Storage::SettingsDocument second;
    second.Set(QStringLiteral("Value"), 2);
    AdditionalSettings::write(dir.path(), E_SettingsType::Acquisition, first, QString(), false);
    // The bytes are kept to prove that the refused write left the file untouched, and not merely
    // that it threw.
    const QByteArray before = FileTest::read(file("Settings_Acquisition.xml"));
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] {
                  AdditionalSettings::write(dir.path(), E_SettingsType::Acquisition, second, QString(), false);
              }),
              QStringLiteral("It is not possible to overwrite settings"));
    EXPECT_EQ(FileTest::read(file("Settings_Acquisition.xml")), before);
    AdditionalSettings::write(dir.path(), E_SettingsType::Acquisition, second, QString(), true);
    // The fallback is 0 and the first document held 1, so 2 can only come from the second write.
    EXPECT_EQ(AdditionalSettings::read(dir.path(), E_SettingsType::Acquisition, QString())->Get("Value", 0), 2);
}

TEST_F(SetSettings, UnreadableFileReadsAsNone)
{
    // A missing file and one that is not well-formed XML both give a null pointer, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(AdditionalSettings::read(dir.path(), E_SettingsType::Acquisition, QString()), nullptr);
    FileTest::write(file("Settings_Acquisition.xml"), "<not xml");
    EXPECT_EQ(AdditionalSettings::read(dir.path(), E_SettingsType::Acquisition, QString()), nullptr);
}

TEST_F(SetSettings, FailedWriteIsReported)
{
    // A path below a plain file can never become a folder, which makes the write fail on any
    // platform and whatever the user's rights.
    FileTest::write(file("plain"), "a file where a folder should be");
    EXPECT_THROW(AdditionalSettings::writeSetInfo(file("plain/folder"), {}), RTE::FileWriteError);
}

TEST_F(SetSettings, SetInfoRoundTrip)
{
    // Without a file the result is the default info, not an error.
    const AdditionalSettings::AdditionalSetInfo none = AdditionalSettings::readSetInfo(dir.path());
    EXPECT_EQ(none.elementCount, 0u);
    EXPECT_FALSE(none.corrupt);
    EXPECT_FALSE(none.repaired);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the count must be
    // handled as unsigned. The second write shows that set info replaces an earlier file without
    // being asked to, and its flags are the reverse of the first, so a leftover value would show.
    AdditionalSettings::writeSetInfo(dir.path(), {4000000000u, true, false});
    AdditionalSettings::writeSetInfo(dir.path(), {17u, false, true});
    const AdditionalSettings::AdditionalSetInfo back = AdditionalSettings::readSetInfo(dir.path());
    EXPECT_EQ(back.elementCount, 17u);
    EXPECT_FALSE(back.corrupt);
    EXPECT_TRUE(back.repaired);
    const auto document = AdditionalSettings::read(dir.path(), E_SettingsType::SetInfo, QString());
    // Pins the stored form: the count is a value inside a node of the same name.
    EXPECT_EQ(document->GetNode("SetElementCount")->Get("SetElementCount", 0u), 17u);
}

TEST_F(SetSettings, ProcessingTimes)
{
    // Without a file neither time is present, which differs from a time of zero.
    EXPECT_EQ(AdditionalSettings::readProcessingTime(dir.path()),
              (std::pair<std::optional<double>, std::optional<double>>{}));
    // An absolute time of 0.0 and an empty worker list are left out of the file, so the time reads
    // back as nullopt and the worker list as empty.
    AdditionalSettings::writeProcessingTime(dir.path(), 1.5, 0.0, {});
    const auto document = AdditionalSettings::read(dir.path(), E_SettingsType::ProcessingTime, QString());
    EXPECT_TRUE(document->Contains("Processing.Time"));
    EXPECT_FALSE(document->Contains("Processing.AbsoluteTime"));
    EXPECT_FALSE(document->Contains("Processing.WorkerTimes"));
    EXPECT_EQ(document->GetNode("Processing.Time")->Get("FormatedTime", QString()), QStringLiteral("1.500 seconds"));
    EXPECT_EQ(AdditionalSettings::readProcessingTime(dir.path()),
              (std::pair<std::optional<double>, std::optional<double>>{1.5, std::nullopt}));
    EXPECT_TRUE(AdditionalSettings::readProcessingTimePerWorker(dir.path()).empty());

    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // Replaces the earlier file as a whole. The second worker has a null id, which must come back
    // as null and not as an error.
    AdditionalSettings::writeProcessingTime(dir.path(), 2.0, 7.25,
                                            {{"first", id, 1.25, 10, 2}, {"second", QUuid(), 0.5, 3, 1}});
    EXPECT_EQ(AdditionalSettings::readProcessingTime(dir.path()),
              (std::pair<std::optional<double>, std::optional<double>>{2.0, 7.25}));
    const auto workers = AdditionalSettings::readProcessingTimePerWorker(dir.path());
    ASSERT_EQ(workers.size(), 2u);
    EXPECT_EQ(workers[0].name, QStringLiteral("first"));
    EXPECT_EQ(workers[0].id, id);
    // Exact comparison works because 1.25, like the other times here, has an exact binary form.
    EXPECT_EQ(workers[0].seconds, 1.25);
    EXPECT_EQ(workers[0].elementCount, 10);
    EXPECT_EQ(workers[0].sectionCount, 2);
    EXPECT_EQ(workers[1].name, QStringLiteral("second"));
    EXPECT_TRUE(workers[1].id.isNull());
    // Workers are stored in numbered nodes starting at Worker0, with the id as text in braces.
    EXPECT_EQ(AdditionalSettings::read(dir.path(), E_SettingsType::ProcessingTime, QString())
                  ->GetNode("Processing.WorkerTimes")
                  ->GetNode("Worker0")
                  ->Get("Id", QString()),
              QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
}

// A damaged worker count is not walked beyond the workers the file holds.
TEST_F(SetSettings, WorkerCountBeyondTheFileIsBounded)
{
    AdditionalSettings::writeProcessingTime(dir.path(), 1.0, 0.0, {{"only", QUuid(), 1.0, 1, 1}});
    auto document = AdditionalSettings::read(dir.path(), E_SettingsType::ProcessingTime, QString());
    // Sets the count to the largest signed 32-bit value while the file holds one worker. A loop
    // that trusted the count would run some two billion times or return that many entries.
    document->GetNode("Processing.WorkerTimes")->Set(QStringLiteral("Count"), 2147483647);
    // An ASSERT, because without the changed file the checks below would pass on the undamaged
    // one.
    ASSERT_TRUE(static_cast<Storage::SettingsDocument&>(*document).SaveAs(file("Settings_ProcessingTime.xml")));
    const auto workers = AdditionalSettings::readProcessingTimePerWorker(dir.path());
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_EQ(workers[0].name, QStringLiteral("only"));
}

} // namespace

} // namespace additional_settings_test_file
