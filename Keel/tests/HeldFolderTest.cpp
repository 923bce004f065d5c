// Folders held from a set's opening, by their file handles and by descriptors: the folder lies at its
// set until it is renamed away or removed, whatever takes its place then; a set opened without a
// folder follows that none is there; a read stands only while the folder lies at its set; and with no
// descriptor left a folder is still held by its handle, while holding it by a descriptor is an error
// that names the set.
#include "DescriptorTestSupport.h"
#include "FileTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/HeldFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace held_folder_test_file {

namespace {

using RTE::FileSystem::HeldFolder;

// By file handles (true) or by descriptors.
class HeldFolders : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { before = RTE::FileSystem::Private::HoldByHandles(GetParam()); }
    void TearDown() override { RTE::FileSystem::Private::HoldByHandles(before); }

    bool before = true;
};

std::string Road(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "ByHandles" : "ByDescriptors";
}

QString Replaced(const QString& set)
{
    return QStringLiteral("The set %1 was replaced since it was opened").arg(set);
}

TEST_P(HeldFolders, LieAtTheirSetUntilRenamedAwayOrRemoved)
{
    using Change = std::function<void(QDir& dir)>;
    const struct
    {
        const char* name;
        Change change;
        bool lies;
    } cases[] = {
        {"left as it is", [](QDir&) {}, true},
        {"a file written into it", [](QDir& dir) { FileTest::write(dir.filePath(QStringLiteral("A/x")), "x"); }, true},
        {"renamed away and back",
         [](QDir& dir) {
             ASSERT_TRUE(dir.rename(QStringLiteral("A"), QStringLiteral("away")));
             ASSERT_TRUE(dir.rename(QStringLiteral("away"), QStringLiteral("A")));
         },
         true},
        {"renamed away",
         [](QDir& dir) { ASSERT_TRUE(dir.rename(QStringLiteral("A"), QStringLiteral("away"))); },
         false},
        {"renamed away, another folder in its place",
         [](QDir& dir) {
             ASSERT_TRUE(dir.rename(QStringLiteral("A"), QStringLiteral("away")));
             ASSERT_TRUE(dir.mkdir(QStringLiteral("A")));
         },
         false},
        {"removed", [](QDir& dir) { ASSERT_TRUE(dir.rmdir(QStringLiteral("A"))); }, false},
        {"removed, a folder made in its place",
         [](QDir& dir) {
             ASSERT_TRUE(dir.rmdir(QStringLiteral("A")));
             ASSERT_TRUE(dir.mkdir(QStringLiteral("A")));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        QDir dir(temporary.path());
        ASSERT_TRUE(dir.mkdir(QStringLiteral("A")));
        const QString set = dir.filePath(QStringLiteral("A"));
        const HeldFolder held(set);
        c.change(dir);
        EXPECT_EQ(held.liesAtItsSet(), c.lies);
        try {
            held.require();
            EXPECT_TRUE(c.lies);
        } catch (const RTE::Exception& e) {
            EXPECT_FALSE(c.lies);
            EXPECT_EQ(e.message(), Replaced(set));
        }
    }
}

TEST_P(HeldFolders, ASetOpenedWithoutAFolderFollowsThatNoneIsThere)
{
    QTemporaryDir temporary;
    QDir dir(temporary.path());
    const QString set = dir.filePath(QStringLiteral("A"));
    const HeldFolder held(set);
    EXPECT_TRUE(held.liesAtItsSet());
    FileTest::write(set, "a file, not a folder");
    EXPECT_TRUE(held.liesAtItsSet());
    ASSERT_TRUE(dir.remove(QStringLiteral("A")));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("A")));
    EXPECT_FALSE(held.liesAtItsSet());
}

// Its result and its failure stand while the folder lies at its set; once the read moved it away,
// both give way to the error naming the set.
TEST_P(HeldFolders, AReadStandsOnlyWhileTheFolderLiesAtItsSet)
{
    for (const bool replaces : {false, true})
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(replaces ? "replaces" : "leaves") + " the set, " + (fails ? "fails" : "reads"));
            QTemporaryDir temporary;
            QDir dir(temporary.path());
            ASSERT_TRUE(dir.mkdir(QStringLiteral("A")));
            const QString set = dir.filePath(QStringLiteral("A"));
            const HeldFolder held(set);
            const auto read = [&] {
                if (replaces) {
                    dir.rename(QStringLiteral("A"), QStringLiteral("away"));
                    dir.mkdir(QStringLiteral("A"));
                }
                if (fails)
                    RTE_THROW(RTE::Exception, QStringLiteral("the read's own failure"));
                return 7;
            };
            try {
                EXPECT_EQ(held.read(read), 7);
                EXPECT_FALSE(replaces || fails);
            } catch (const RTE::Exception& e) {
                EXPECT_EQ(e.message(), replaces ? Replaced(set) : QStringLiteral("the read's own failure"));
            }
        }
}

// With no descriptor left, a folder held by its handle is held and followed all the same, while
// holding it by a descriptor throws, naming the set; the limit and the descriptors are given back
// before the child ends.
int HoldWithoutDescriptors(const QString& set, bool byHandles)
{
    rlimit before{};
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
        return 3;
    const rlimit low{64, before.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
        return 3;
    std::vector<int> taken = DescriptorTest::TakeEveryDescriptor();
    bool expected = false;
    try {
        const HeldFolder held(set);
        QDir(set).rename(set, set + QStringLiteral(".away"));
        expected = byHandles && !held.liesAtItsSet();
        QDir(set).rename(set + QStringLiteral(".away"), set);
    } catch (const RTE::Exception& e) {
        expected = !byHandles && e.message().contains(set) &&
                   e.message().contains(QStringLiteral("Too many open files"));
    }
    for (const int handle : taken)
        ::close(handle);
    if (::setrlimit(RLIMIT_NOFILE, &before) != 0)
        return 3;
    const HeldFolder held(set);
    return expected && held.liesAtItsSet() ? 0 : 1;
}

// The limit is lowered in a child of its own, so that no other test runs short of descriptors.
TEST_P(HeldFolders, WithNoDescriptorLeftOnlyAHandleHoldsAFolder)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(QDir(temporary.path()).mkdir(QStringLiteral("A")));
    const QString set = QDir(temporary.path()).filePath(QStringLiteral("A"));
    EXPECT_EXIT(std::_Exit(HoldWithoutDescriptors(set, GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, HeldFolders, testing::Bool(), Road);

} // namespace

} // namespace held_folder_test_file
