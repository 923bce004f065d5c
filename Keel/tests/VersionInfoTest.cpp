/*
 * Checks the static VersionInfo queries, which take their answers from an installed provider, with
 * an optional product name override on top. Provider and override are shared by the whole process,
 * so the fixture clears both around each test, and tests that need a provider install one first.
 * Title and placeholder image are separate static settings that the fixture does not touch; the
 * last test puts them back itself.
 */
#include "Keel/DefaultVersionInfoProvider.h"
#include "Keel/Exception.h"
#include "Keel/VersionInfo.h"

#include "ExceptionTestSupport.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>

namespace version_info_test_file {

namespace {

// Exact message of the exception thrown when a query needs a provider and none is installed.
const QString noProvider = QStringLiteral("Application or unit test has to define a VersionInfoProvider!");

// Each test starts without provider and override.
class VersionInfoTest : public testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Runs before and after each test, so neither state from outside the fixture nor a provider
    // left by a test reaches the next one. The null string removes the name override.
    static void reset()
    {
        VersionInfo::setVersionInfoProvider(nullptr);
        VersionInfo::SetProductName(QString());
    }
};

// Overrides a few answers and inherits the rest, such as the product name, from the default
// provider. The byte \xE4 is "ä" in Latin-1 and would not be valid UTF-8 at the end of a text.
class LabProvider : public DefaultVersionInfoProvider
{
public:
    int GetFilePrivatePart() const override { return 17; }
    std::string GetProductVersion() const override { return "3.1"; }
    std::string GetInternalName() const override { return "release/3.1"; }
    std::string GetCompanyName() const override { return "Lab \xE4"; }
};

TEST_F(VersionInfoTest, DefaultProviderAnswersForADeveloperBuild)
{
    VersionInfo::setDefaultVersionInfoProvider();
    EXPECT_EQ(VersionInfo::GetProductName(), "Morvane App");
    EXPECT_EQ(VersionInfo::GetProductVersion(), "0.0.0.0");
    EXPECT_EQ(VersionInfo::GetProductNameAndVersion(), "Morvane App 0.0.0.0");
    EXPECT_EQ(VersionInfo::GetCompanyName(), "Morvane GmbH");
    EXPECT_EQ(VersionInfo::GetComments(), "Default Comment");
    EXPECT_EQ(VersionInfo::GetProductMajorPart(), 0);
    EXPECT_TRUE(VersionInfo::IsPrivateBuild());
    EXPECT_TRUE(VersionInfo::getBranchName().isEmpty());
}

TEST_F(VersionInfoTest, AnInstalledProviderAndTheNameOverride)
{
    VersionInfo::setVersionInfoProvider(std::make_shared<LabProvider>());
    // The private part is joined to the provider's version with a dot: "3.1" and 17 give "3.1.17".
    EXPECT_EQ(VersionInfo::GetProductNameAndVersion(), "Morvane App 3.1.17");
    EXPECT_EQ(VersionInfo::getBranchName(), "release/3.1");
    // Provider texts are Latin-1.
    EXPECT_EQ(VersionInfo::GetCompanyName(), QStringLiteral("Lab \u00E4"));

    // The override changes the name alone; the version still comes from the provider. Setting a
    // null string brings the provider's name back.
    VersionInfo::SetProductName("Lab");
    EXPECT_EQ(VersionInfo::GetProductNameAndVersion(), "Lab 3.1.17");
    VersionInfo::SetProductName(QString());
    EXPECT_EQ(VersionInfo::GetProductName(), "Morvane App");
}

TEST_F(VersionInfoTest, WithoutProviderEveryVersionQueryThrows)
{
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { VersionInfo::GetProductName(); }), noProvider);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { VersionInfo::GetProductVersion(); }), noProvider);
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { VersionInfo::IsPrivateBuild(); }), noProvider);

    // With an override the name no longer needs a provider, but name and version together still
    // do, so that query keeps throwing.
    VersionInfo::SetProductName("Lab");
    EXPECT_EQ(VersionInfo::GetProductName(), "Lab");
    EXPECT_EQ(thrownMessage<RTE::VerificationFailed>([] { VersionInfo::GetProductNameAndVersion(); }), noProvider);
}

// The provider swaps itself out in the middle of a query. VersionInfo holds the only lasting
// reference to it, so the query must keep its own while it runs, or the object would be destroyed
// inside its own method.
TEST_F(VersionInfoTest, AProviderReplacedDuringUseStaysAliveForThatCall)
{
    class Replacing : public LabProvider
    {
    public:
        std::string GetProductVersion() const override
        {
            VersionInfo::setDefaultVersionInfoProvider();
            return LabProvider::GetProductVersion();
        }
    };
    VersionInfo::setVersionInfoProvider(std::make_shared<Replacing>());
    // The 17 shows that the private part, too, was read from the replaced provider. The next query
    // sees the default one.
    EXPECT_EQ(VersionInfo::GetProductVersion(), "3.1.17");
    EXPECT_EQ(VersionInfo::GetProductVersion(), "0.0.0.0");
}

TEST_F(VersionInfoTest, TitleAndPlaceholderImage)
{
    EXPECT_EQ(VersionInfo::getTitle(), "Morvane App");
    // The placeholder is a greyscale PNG among the library's resources.
    QFile image(VersionInfo::getPlaceholderImage());
    ASSERT_TRUE(image.open(QIODevice::ReadOnly)) << VersionInfo::getPlaceholderImage().toStdString();
    // 26 bytes reach just as far as the colour type: 8 of signature, 4 of chunk length, 4 of chunk
    // type, 8 of width and height, 1 of bit depth, then the colour type at index 25, where 0 means
    // greyscale.
    const QByteArray header = image.read(26);
    EXPECT_TRUE(header.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(header.mid(12, 4), "IHDR");
    EXPECT_EQ(header.at(25), 0) << "colour type";

    VersionInfo::setTitle("Recorder");
    VersionInfo::setPlaceholderImage("/x.png");
    EXPECT_EQ(VersionInfo::getTitle(), "Recorder");
    EXPECT_EQ(VersionInfo::getPlaceholderImage(), "/x.png");
    // Restores the initial values, because reset() does not cover them and a repeated run in the
    // same process would fail on the first check.
    VersionInfo::setTitle("Morvane App");
    VersionInfo::setPlaceholderImage(":/Keel/placeholder.png");
}

} // namespace

} // namespace version_info_test_file
