// Files held open: what they held stays readable after a store replaces them, a missing file is not
// held, and running out of descriptors is an error that names the file.
#include "DescriptorTestSupport.h"
#include "FileTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/HeldFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace held_files_test_file {

namespace {

using RTE::FileSystem::HeldFiles;

TEST(HeldFiles, AHeldFileReadsAsItWasAfterAnotherTakesItsPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "old");
    HeldFiles files;
    ASSERT_TRUE(files.hold(path));
    EXPECT_FALSE(files.hold(dir.filePath(QStringLiteral("missing.bin"))));
    FileTest::write(dir.filePath(QStringLiteral("new.bin")), "new!");
    ASSERT_TRUE(QDir(dir.path()).remove(QStringLiteral("data.bin")));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("new.bin"), QStringLiteral("data.bin")));
    QFile view;
    ASSERT_TRUE(files.view(path, view, QIODevice::ReadOnly));
    EXPECT_EQ(view.readAll(), "old");
    QFile none;
    EXPECT_FALSE(files.view(dir.filePath(QStringLiteral("missing.bin")), none, QIODevice::ReadOnly));
}

// With no descriptor left, holding the file throws, naming it; once one is free again it is held.
int HoldWithoutDescriptors(const QString& path)
{
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    const std::vector<int> taken = DescriptorTest::TakeEveryDescriptor();
    HeldFiles files;
    bool named = false;
    try {
        files.hold(path);
    } catch (const RTE::Exception& e) {
        named = e.message().contains(path) && e.message().contains(QStringLiteral("Too many open files"));
    }
    ::close(taken.back());
    return named && files.hold(path) ? 0 : 1;
}

// The limit is lowered in a child of its own, so that no other test runs short of descriptors.
TEST(HeldFiles, NoDescriptorLeftIsAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "old");
    EXPECT_EXIT(std::_Exit(HoldWithoutDescriptors(path)), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace held_files_test_file
