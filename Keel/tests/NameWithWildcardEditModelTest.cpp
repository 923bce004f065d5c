/*
 * Checks the model that proposes a name for a new storage folder from a destination, a prefix and
 * optional date and time suffixes. Setters change the parts and announce the change, and
 * CreateStorageName joins them into a full path without creating anything. A custom prefix
 * replaces the default one while it is not blank. The tests also store the choices in a settings
 * document and read them back into a second model.
 */
#include "Keel/Exception.h"
#include "Keel/NameWithWildcardEditModel.h"
#include "Keel/SettingsDocument.h"

#include "ExceptionTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTime>

namespace name_with_wildcard_edit_model_test_file {

namespace {

using RTE::NameWithWildcardEditModel;

class NameWithWildcardEditModelTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(destination.isValid()); }

    // The name made now, with the date of the moment; a name made across midnight is made again.
    QString created(const NameWithWildcardEditModel& model, QString& date) const
    {
        for (;;) {
            date = QDate::currentDate().toString("yyyy-MM-dd");
            const QString name = model.CreateStorageName();
            if (date == QDate::currentDate().toString("yyyy-MM-dd"))
                return name;
        }
    }

    // The connected lambda uses the fixture's counter, so the model must not outlive the fixture.
    // The tests keep their models as locals, which ensures that.
    void countChanges(NameWithWildcardEditModel& model)
    {
        QObject::connect(&model, &NameWithWildcardEditModel::StorageNameChanged, [this] { ++signalled; });
    }

    QTemporaryDir destination;
    int signalled = 0;
};

TEST_F(NameWithWildcardEditModelTest, NamesTheFolderAfterPrefixAndDate)
{
    NameWithWildcardEditModel model("Run", destination.path());
    QString date;
    QString name = created(model, date);
    EXPECT_EQ(name, destination.path() + "/Run_" + date);
    // Takes the first name, so the model has to move on to the same name with _1 appended.
    QDir().mkpath(destination.path() + "/Run_" + date);
    name = created(model, date);
    EXPECT_EQ(name, destination.path() + "/Run_" + date + "_1");

    model.SetUseDateSuffix(false);
    EXPECT_EQ(created(model, date), destination.path() + "/Run");
    model.SetUseTimeSuffix(true);
    const QString timed = created(model, date);
    // With the date off and the time on, the text after Run_ must be a time alone, such as
    // 14-03-07.
    EXPECT_TRUE(QTime::fromString(timed.section("Run_", 1), "hh-mm-ss").isValid()) << timed.toStdString();
    // Nothing is created.
    EXPECT_EQ(QDir(destination.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Run_" + date});
}

// Separators, colons and the dots of a leading .. each become an underscore, so ../escape turns
// into three underscores and escape. The typed text therefore cannot lead out of the destination.
TEST_F(NameWithWildcardEditModelTest, ACustomPrefixStaysInsideTheDestination)
{
    NameWithWildcardEditModel model("Run", destination.path());
    model.SetUseDateSuffix(false);
    const struct
    {
        QString typed;
        QString name;
    } cases[] = {
        {"  Test  ", "Test"},
        {"..", "__"},
        {"../escape", "___escape"},
        {"a/b\\c", "a_b_c"},
        {"Run:1", "Run_1"},
    };
    for (const auto& c : cases) {
        model.SetCustomStorageNamePrefix(c.typed);
        EXPECT_TRUE(model.GetIsCustomStorageNameUsed());
        // The getter returns what the user typed, only trimmed; the replacement shows up in the
        // created name alone.
        EXPECT_EQ(model.GetCustomStorageNamePrefix(), c.typed.trimmed());
        EXPECT_EQ(model.CreateStorageName(), destination.path() + "/" + c.name) << c.typed.toStdString();
    }
    // A prefix of blanks is empty after trimming and switches back to the default prefix.
    model.SetCustomStorageNamePrefix("   ");
    EXPECT_FALSE(model.GetIsCustomStorageNameUsed());
    EXPECT_EQ(model.GetCurrentStorageNamePrefix(), "Run");
    EXPECT_EQ(model.CreateStorageName(), destination.path() + "/Run");
}

// The signal follows the call, not a real change: setting the default prefix to the Run it already
// has counts too. Four calls therefore give four signals, and the destination adds none.
TEST_F(NameWithWildcardEditModelTest, EverySetterButTheDestinationAnnounces)
{
    NameWithWildcardEditModel model("Run", destination.path());
    countChanges(model);
    model.SetDestinationPath(destination.path() + "/other");
    EXPECT_EQ(signalled, 0);
    model.SetUseDateSuffix(true);
    model.SetUseTimeSuffix(false);
    model.SetDefaultStorageNamePrefix("Run");
    model.SetCustomStorageNamePrefix("   ");
    EXPECT_EQ(signalled, 4);
}

// The constructor accepts an empty destination; the error comes only when a name is requested.
TEST_F(NameWithWildcardEditModelTest, AnEmptyDestinationIsRefused)
{
    NameWithWildcardEditModel model("Run", "");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([&] { model.CreateStorageName(); }),
              "Destination path name has to be set");
}

// The custom prefix and the two suffix choices are stored. The default prefix is not taken from
// the document, so the reading model keeps Other.
TEST_F(NameWithWildcardEditModelTest, KeepsTheUsersChoicesInSettings)
{
    NameWithWildcardEditModel stored("Run", destination.path());
    stored.SetCustomStorageNamePrefix("Mine");
    stored.SetUseTimeSuffix(true);
    stored.SetUseDateSuffix(false);
    Storage::SettingsDocument document;
    stored.SerializeTo(*document.CreateNode("name"));

    NameWithWildcardEditModel read("Other", "");
    countChanges(read);
    read.DeserializeFrom(*document.GetNode("name"));
    EXPECT_EQ(read.GetCustomStorageNamePrefix(), "Mine");
    EXPECT_TRUE(read.GetIsCustomStorageNameUsed());
    EXPECT_TRUE(read.UseTimeSuffix());
    EXPECT_FALSE(read.UseDateSuffix());
    EXPECT_EQ(read.GetDefaultStorageNamePrefix(), "Other");
    // Reading settings is silent, so a listener has to refresh its view itself after loading.
    EXPECT_EQ(signalled, 0);

    // A node without values does not keep what was read before: the prefix returns to the default,
    // the date suffix is on and the time suffix off.
    read.DeserializeFrom(*document.CreateNode("empty"));
    EXPECT_EQ(read.GetCustomStorageNamePrefix(), "Other");
    EXPECT_FALSE(read.GetIsCustomStorageNameUsed());
    EXPECT_TRUE(read.UseDateSuffix());
    EXPECT_FALSE(read.UseTimeSuffix());
}

} // namespace

} // namespace name_with_wildcard_edit_model_test_file
