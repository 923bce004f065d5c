// Files held open: what they held stays readable after a store replaces them, a missing file is not
// held, and running out of descriptors is an error that names the file.
#include "DescriptorTestSupport.h"
#include "FileTestSupport.h"

#include "Keel/Exception.h"
#include "Keel/OperatingSystem/HeldFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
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
    // The new content goes into a second file that then takes over the name. Writing to data.bin
    // itself would change the very file being held. The old name is removed first because
    // QDir::rename does not replace an existing file.
    FileTest::write(dir.filePath(QStringLiteral("new.bin")), "new!");
    ASSERT_TRUE(QDir(dir.path()).remove(QStringLiteral("data.bin")));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("new.bin"), QStringLiteral("data.bin")));
    QFile view;
    // The view is asked for by path but must lead to the held file, so it gives "old" and not the
    // "new!" now lying under that name.
    ASSERT_TRUE(files.view(path, view, QIODevice::ReadOnly));
    EXPECT_EQ(view.readAll(), "old");
    QFile none;
    EXPECT_FALSE(files.view(dir.filePath(QStringLiteral("missing.bin")), none, QIODevice::ReadOnly));
}

// status() tells whether a path is held: it is empty for second although the file exists on disk.
// After the handover the first holder has nothing left, so a second attempt answers false.
TEST(HeldFiles, AHandedOverFileIsHeldByItsNewHolderAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "old");
    HeldFiles first;
    ASSERT_TRUE(first.hold(path));
    HeldFiles second;
    EXPECT_FALSE(second.status(path).has_value());
    ASSERT_TRUE(first.handOver(path, second));
    EXPECT_FALSE(first.status(path).has_value());
    EXPECT_FALSE(first.handOver(path, second));
    FileTest::write(dir.filePath(QStringLiteral("new.bin")), "new!");
    ASSERT_TRUE(QDir(dir.path()).remove(QStringLiteral("data.bin")));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("new.bin"), QStringLiteral("data.bin")));
    // A file handed over onto one held already takes its place.
    HeldFiles third;
    // third now holds the new four-byte file. The handover must replace it with the old one, so
    // asking for 4 bytes gives 3; a count of 4 would mean the new file had stayed.
    ASSERT_TRUE(third.hold(path));
    ASSERT_TRUE(second.handOver(path, third));
    char bytes[4] = {};
    ASSERT_EQ(third.readAt(path, 0, bytes, sizeof bytes), 3);
    EXPECT_EQ(QByteArray(bytes, 3), "old");
    const std::optional<HeldFiles::Status> status = third.status(path);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->size, 3);
    EXPECT_TRUE(status->regular);
}

TEST(HeldFiles, ReadsAtAnOffsetStopAtTheEndAndLeaveTheViewsWhereTheyAre)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "0123456789");
    HeldFiles files;
    ASSERT_TRUE(files.hold(path));
    // A folder can be held as well; its status is available below, but reading from it fails.
    ASSERT_TRUE(files.hold(dir.path()));
    QFile view;
    // Unbuffered, so that the second read of this view goes to the system. With a buffer, QFile
    // could serve it from bytes read ahead, and a file position moved by readAt would go
    // unnoticed.
    ASSERT_TRUE(files.view(path, view, QIODevice::ReadOnly | QIODevice::Unbuffered));
    char first[2] = {};
    ASSERT_EQ(view.read(first, 2), 2);
    struct Case
    {
        std::int64_t offset;
        std::int64_t bytes;
        // Count that readAt returns: fewer bytes than asked for at the end, 0 at or beyond it, and
        // -1 for a failure such as a negative offset. From offset 7 of 10 bytes, a request for 10
        // gets 3.
        std::int64_t got;
        QByteArray read;
    };
    for (const Case& c : {Case{0, 10, 10, "0123456789"}, Case{7, 10, 3, "789"}, Case{10, 4, 0, ""},
                          Case{12, 4, 0, ""}, Case{-1, 4, -1, ""}, Case{3, 0, 0, ""}}) {
        char bytes[16] = {};
        EXPECT_EQ(files.readAt(path, c.offset, bytes, c.bytes), c.got) << c.offset;
        // The -1 of a failed read is raised to 0 to serve as a length.
        EXPECT_EQ(QByteArray(bytes, qsizetype(std::max<std::int64_t>(c.got, 0))), c.read) << c.offset;
    }
    // The view had read "01" before the calls above, so "23" shows that its position stayed at 2.
    EXPECT_EQ(view.read(first, 2), 2);
    EXPECT_EQ(QByteArray(first, 2), "23");
    char none[4];
    EXPECT_EQ(files.readAt(dir.filePath(QStringLiteral("missing.bin")), 0, none, 4), -1);
    EXPECT_EQ(files.readAt(dir.path(), 0, none, 4), -1);
    const std::optional<HeldFiles::Status> folder = files.status(dir.path());
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->regular);
}

// With no descriptor left, holding the file throws, naming it; once one is free again it is held.
int HoldWithoutDescriptors(const QString& path)
{
    // Lowers the hard limit along with the soft one, which an unprivileged process cannot undo.
    // The result is an exit code: 0 for success, 1 for a wrong outcome, 3 when the limit could not
    // be set.
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    const std::vector<int> taken = DescriptorTest::TakeEveryDescriptor();
    HeldFiles files;
    bool named = false;
    try {
        files.hold(path);
    } catch (const RTE::Exception& e) {
        // The message has to carry both the path and the system's text for EMFILE.
        named = e.message().contains(path) && e.message().contains(QStringLiteral("Too many open files"));
    }
    ::close(taken.back());
    // The same object tries again with the one descriptor just freed, so the earlier failure must
    // not have left it unusable.
    return named && files.hold(path) ? 0 : 1;
}

// The limit is lowered in a child of its own, so that no other test runs short of descriptors.
TEST(HeldFiles, NoDescriptorLeftIsAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    FileTest::write(path, "old");
    // std::_Exit ends the child without running destructors, so the child's copy of the
    // QTemporaryDir does not delete the folder that the parent still owns.
    EXPECT_EXIT(std::_Exit(HoldWithoutDescriptors(path)), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace held_files_test_file
