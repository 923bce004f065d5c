#include "Cohort/C_SetFactory.h"
#include "Cohort/PODSetBase.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace pod_set_test_file {

namespace {

using SetApi::PODImageSet;
using SetApi::PODVectorSet;

// An image set of twelve elements, as the eigenmodes of a decomposition.
const QString TwelveImagesKind = QStringLiteral("PODTest.TwelveImages");

void registerTwelveImages()
{
    // A second registration of the same name throws. The factory is shared by the whole process
    // and SetUp runs before each test, so from the second test on the exception is expected and
    // ignored.
    try {
        SetApi::C_SetFactory::Instance().registerIdentifier(
            TwelveImagesKind,
            [](const QString& path, const QString&) {
                return std::make_unique<SetFactoryTest::NumberedSet>(path, TwelveImagesKind, 12);
            },
            [](const QString& path) { return std::make_unique<SetFactoryTest::NumberedSet>(path, TwelveImagesKind, 12); },
            nullptr);
    } catch (const RTE::VerificationFailed&) {
        // Registered by an earlier test of this process.
    }
}

// Clearing the cache in TearDown comes before the temporary folder is destroyed, so the factory
// doesn't hold on to sets whose files are gone.
class PODSetTest : public ::testing::Test
{
protected:
    void SetUp() override { registerTwelveImages(); }
    void TearDown() override { SetApi::C_SetFactory::Instance().ClearCache(); }

    // Two levels deep, because the folder above the set is what it reports as its source.
    QString setPath() const { return folder.path() + QStringLiteral("/group/pod"); }

    QTemporaryDir folder;
};

TEST_F(PODSetTest, SizeAndSourceComeFromTheEigenmodesAndTheFolderAbove)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    QDir().mkpath(folder.path() + QStringLiteral("/group"));
    std::shared_ptr<SetApi::I_Set> created = factory.Create(setPath(), QStringLiteral("PODImage"), false);
    ASSERT_NE(dynamic_cast<PODImageSet*>(created.get()), nullptr);
    // There is no set of eigenmodes inside yet, so the size has nothing to come from and the set
    // counts as empty.
    EXPECT_TRUE(created->isEmpty());

    // A set file naming the registered kind is enough: the size is fixed at 12 by that kind and no
    // elements have to exist.
    SetFactoryTest::WriteSetFile(setPath() + QStringLiteral("/spatial eigenmodes"),
                                 {"SetIdentifier = \"" + TwelveImagesKind.toUtf8() + "\";"});
    std::shared_ptr<SetApi::I_Set> opened = factory.Open(setPath(), false);
    ASSERT_NE(dynamic_cast<PODImageSet*>(opened.get()), nullptr);
    EXPECT_EQ(opened->getSize(), 12u);
    EXPECT_FALSE(opened->isEmpty());
    // The source is the parent folder as an absolute path, so the expected value is made absolute
    // as well.
    EXPECT_EQ(opened->GetSourceSet(), QDir(folder.path() + QStringLiteral("/group")).absolutePath());
}

TEST_F(PODSetTest, EachKindNamesItselfWhateverItsSetFileSays)
{
    QDir().mkpath(setPath());
    // The static open functions take the same path for both kinds, and the reported name follows
    // the class, not this text.
    SetFactoryTest::WriteSetFile(setPath(), {"SetIdentifier = \"SomethingElse\";"});
    std::unique_ptr<SetApi::I_Set> image = PODImageSet::factoryOpen(setPath());
    std::unique_ptr<SetApi::I_Set> vector = PODVectorSet::factoryOpen(setPath());
    EXPECT_TRUE(image->IsOpen());
    EXPECT_EQ(image->GetTypeIdentifier(), QStringLiteral("PODImage"));
    EXPECT_EQ(vector->GetTypeIdentifier(), QStringLiteral("PODVector"));

    std::unique_ptr<SetApi::I_Set> created = PODVectorSet::factoryCreate(folder.path() + QStringLiteral("/v"), "V");
    // Read while the new set is still alive, so the identifier must be in the .set file as soon as
    // creation returns.
    EXPECT_TRUE(FileTest::read(folder.path() + QStringLiteral("/v.set")).contains("SetIdentifier = \"PODVector\";"));
}

} // namespace

} // namespace pod_set_test_file
