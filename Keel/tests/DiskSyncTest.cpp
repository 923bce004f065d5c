// Sync batches: a tree of more files than stay open syncs whole and leaves no descriptor behind,
// and a file that cannot be opened for want of descriptors is a failure, never passed over.
#include "FileTestSupport.h"

#include "Keel/OperatingSystem/DiskSync.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace disk_sync_test_file {

namespace {

using RTE::FileSystem::SyncBatch;

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(DiskSync, ATreeOfManyFilesSyncsWholeAndKeepsNoDescriptor)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("set"));
    QDir().mkpath(tree + QStringLiteral("/inner"));
    for (int i = 0; i < 100; ++i)
        FileTest::write(tree + (i % 2 ? QStringLiteral("/inner/") : QStringLiteral("/")) + QString::number(i), "x");
    const int before = OpenDescriptors();
    {
        SyncBatch batch;
        batch.tree(tree);
        EXPECT_EQ(batch.sync(), QString());
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // A batch given up before its sync closes what it holds as well.
    {
        SyncBatch batch;
        batch.tree(tree);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// With no descriptor left the file cannot be opened to be synced: the batch says so.
int SyncWithoutDescriptors(const QString& path)
{
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    std::vector<int> taken;
    for (int handle; (handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(handle);
    SyncBatch batch;
    batch.tree(path);
    const QString failure = batch.sync();
    return failure.contains(QStringLiteral("could not be put on the disk")) ? 0 : 1;
}

// The limit is lowered in a child of its own, so that no other test runs short of descriptors.
TEST(DiskSync, AFileWithoutADescriptorIsAFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "data");
    EXPECT_EXIT(std::_Exit(SyncWithoutDescriptors(path)), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace disk_sync_test_file
