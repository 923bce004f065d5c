/*
 * Tests an owner for a C stream opened by path, the stream functions for position, size, writing
 * and flushing, and the commit of a save file. Much of it turns on buffering: bytes a stream has
 * accepted may be refused by the system only at a flush or close, and that late failure must still
 * be reported. Two devices provoke such failures, /dev/full and a limit on the file size. The
 * fixture gives each test its own temporary folder.
 */
#include "QStringPrinter.h"
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/SaveFile.h"
#include "Keel/OperatingSystem/QFileAsFILE.h"

#include "Keel/Exception.h"

#include "FileTestSupport.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <utility>

namespace q_file_as_file_test_file {

namespace FS = RTE::FileSystem;

// Readable failure output for Qt strings.
namespace {

// With copies, two objects would each close the same stream.
static_assert(!std::is_copy_constructible_v<RTE::QFileAsFILE> && !std::is_copy_assignable_v<RTE::QFileAsFILE>);
static_assert(std::is_nothrow_move_constructible_v<RTE::QFileAsFILE>);

// A failed assertion in SetUp keeps the test body from running, so tests can rely on the folder.
class QFileAsFILETest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QString::fromUtf8(name); }

    static void write(const QString& file, const QByteArray& content) { FileTest::write(file, content); }
    static QByteArray read(const QString& file) { return FileTest::read(file); }

    template <class E>
    static void expectFailure(RTE::QFileAsFILE& file, bool writing, const QString& message)
    {
        // Catches E and classes derived from it. Any other exception leaves the helper and fails
        // the test.
        try {
            writing ? file.openForWriting() : file.openForReading();
            ADD_FAILURE() << "no exception";
        } catch (const E& e) {
            EXPECT_EQ(e.message(), message);
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(QFileAsFILETest, NeverOpenedHoldsNothing)
{
    // Constructing with a path touches nothing on disk, and closing without an open stream does
    // nothing.
    RTE::QFileAsFILE file(path("never"));
    EXPECT_EQ(file.get(), nullptr);
    file.close();
    EXPECT_FALSE(QFile::exists(path("never")));
}

TEST_F(QFileAsFILETest, OpenFailuresQuoteThePath)
{
    // The expected text is built from the system's own message for ENOENT, so it holds in any
    // language.
    RTE::QFileAsFILE missing(path("missing.im7"));
    expectFailure<RTE::Exception>(missing, false,
                                  QStringLiteral("Unable to open file \"%1\": %2").arg(path("missing.im7"), qt_error_string(ENOENT)));
    EXPECT_EQ(missing.get(), nullptr);

    RTE::QFileAsFILE noFolder(path("no/such.im7"));
    expectFailure<RTE::Exception>(noFolder, true,
                                  QStringLiteral("Unable to create file \"%1\": %2").arg(path("no/such.im7"), qt_error_string(ENOENT)));
    EXPECT_EQ(noFolder.get(), nullptr);

    RTE::QFileAsFILE folder(m_dir.path());
    // Qt tells a folder by a text of its own.
    expectFailure<RTE::Exception>(folder, false,
                                  QStringLiteral("Unable to open file \"%1\": file to open is a directory").arg(m_dir.path()));
}

TEST_F(QFileAsFILETest, WritesThroughTheStreamAndClosesOnDestruction)
{
    write(path("a.im7"), "old content that is long");
    {
        RTE::QFileAsFILE file(path("a.im7"));
        file.openForWriting();
        // Opening for writing empties the file at once, before any byte is written.
        EXPECT_EQ(QFileInfo(path("a.im7")).size(), 0);
        ASSERT_NE(file.get(), nullptr);
        EXPECT_EQ(std::fwrite("new", 1, 3, file.get()), 3u);
    }
    // Read after the scope has ended, because the destructor's close is what brings the buffered
    // bytes into the file.
    EXPECT_EQ(read(path("a.im7")), "new");
}

TEST_F(QFileAsFILETest, ReadsFromTheStartAndSizeKeepsThePosition)
{
    write(path("a.im7"), "0123456789");
    RTE::QFileAsFILE file(path("a.im7"));
    file.openForReading();
    FILE* stream = file.get();
    char head[4] = {};
    ASSERT_EQ(std::fread(head, 1, 4, stream), 4u);
    EXPECT_EQ(QByteArray(head, 4), "0123");
    EXPECT_EQ(FS::GetPosition(stream), 4);
    // Finding the size must not move the stream: the position stays 4 and the next character read
    // is '4'.
    EXPECT_EQ(FS::GetSize(stream), 10u);
    EXPECT_EQ(FS::GetPosition(stream), 4);
    EXPECT_EQ(std::fgetc(stream), '4');

    FS::SetPosition(stream, 8);
    EXPECT_EQ(std::fgetc(stream), '8');
    // A position beyond the end is accepted, as it is by the C library.
    FS::SetPosition(stream, 100);
    EXPECT_EQ(FS::GetPosition(stream), 100);
}

// Bytes still in a writing stream's buffer count, before and after the stream turns to reading.
TEST_F(QFileAsFILETest, SizeCountsBytesNotYetWritten)
{
    {
        RTE::QFileAsFILE file(path("w.im7"));
        file.openForWriting();
        ASSERT_EQ(std::fwrite("0123456", 1, 7, file.get()), 7u);
        // The seven bytes may still sit in the buffer, where the size of the file on disk would
        // miss them.
        EXPECT_EQ(FS::GetSize(file.get()), 7u);
        EXPECT_EQ(FS::GetPosition(file.get()), 7);
    }
    FILE* both = std::tmpfile();
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(std::fwrite("abcde", 1, 5, both), 5u);
    EXPECT_EQ(FS::GetSize(both), 5u);
    // A C stream open for both needs a flush or a repositioning between writing and reading; this
    // call provides it.
    FS::SetPosition(both, 1);
    EXPECT_EQ(std::fgetc(both), 'b');
    // Asked in the middle of reading, the size must not disturb the stream, so 'c' still follows
    // 'b'.
    EXPECT_EQ(FS::GetSize(both), 5u);
    EXPECT_EQ(std::fgetc(both), 'c');
    std::fclose(both);
}

TEST_F(QFileAsFILETest, PositionFunctionsRefuseAMissingStream)
{
    FILE* none = nullptr;
    // The position has -1 to report a failure, while the other two functions throw.
    EXPECT_EQ(FS::GetPosition(none), -1);
    try {
        FS::SetPosition(none, 5);
        ADD_FAILURE() << "no exception";
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not set the file position to 5"));
    }
    EXPECT_THROW(FS::GetSize(none), RTE::Exception);
}

TEST_F(QFileAsFILETest, SecondOpenNeedsAClose)
{
    write(path("a.im7"), "x");
    RTE::QFileAsFILE file(path("a.im7"));
    file.openForReading();
    // The refusal applies even for the same mode; an explicit close makes the object ready to open
    // again.
    expectFailure<RTE::VerificationFailed>(file, false, QStringLiteral("File already open"));
    file.close();
    EXPECT_EQ(file.get(), nullptr);
    file.openForReading();
    EXPECT_EQ(std::fgetc(file.get()), 'x');
}

TEST_F(QFileAsFILETest, AlreadyClosedHandsTheStreamOver)
{
    RTE::QFileAsFILE file(path("a.im7"));
    file.openForWriting();
    FILE* stream = file.get();
    std::fputs("done", stream);
    std::fclose(stream);
    // The caller has closed the stream, so the object must not do so again: closing a stream twice
    // is undefined.
    file.alreadyClosed();
    EXPECT_EQ(file.get(), stream);
    // The object still counts as open until its own close, which here only resets it.
    expectFailure<RTE::VerificationFailed>(file, true, QStringLiteral("File already open"));
    file.close();
    EXPECT_EQ(read(path("a.im7")), "done");
}

TEST_F(QFileAsFILETest, MoveHandsOverTheClosingDuty)
{
    write(path("a.im7"), "ab");
    RTE::QFileAsFILE first(path("a.im7"));
    first.openForReading();
    FILE* stream = first.get();
    RTE::QFileAsFILE second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), stream);

    RTE::QFileAsFILE third(path("other"));
    // The stream moves on with its position, and closing it is now the duty of third alone.
    third = std::move(second);
    EXPECT_EQ(third.get(), stream);
    EXPECT_EQ(std::fgetc(third.get()), 'a');
    // The moved-from object keeps its path and can open the file anew.
    first.openForReading();
    EXPECT_EQ(std::fgetc(first.get()), 'a');
}

// /dev/full takes nothing: whatever the stream still buffers is lost at the close.
TEST_F(QFileAsFILETest, CloseReportsBytesTheSystemRefused)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    RTE::QFileAsFILE file(QStringLiteral("/dev/full"));
    file.openForWriting();
    ASSERT_EQ(std::fwrite("abc", 1, 3, file.get()), 3u);
    // The three bytes went into the buffer without complaint, so the close is the first to hear of
    // the refusal.
    EXPECT_THROW(file.close(), RTE::FileWriteError);
    // The stream is given up even though the close failed.
    EXPECT_EQ(file.get(), nullptr);
    // Closed once: the destructor has nothing left to do.

    // A device is no file to read: it is refused at once.
    RTE::QFileAsFILE device(QStringLiteral("/dev/full"));
    expectFailure<RTE::Exception>(device, false, QStringLiteral("/dev/full is not a regular file"));
    write(path("read.bin"), "abc");
    RTE::QFileAsFILE reading(path("read.bin"));
    reading.openForReading();
    // Nothing was written, so there is nothing to lose at the close.
    EXPECT_NO_THROW(reading.close());
    RTE::QFileAsFILE quiet(QStringLiteral("/dev/full"));
    quiet.openForWriting();
    ASSERT_EQ(std::fwrite("abc", 1, 3, quiet.get()), 3u);
    // Destroyed without a close: nothing may escape a destructor.
}

TEST_F(QFileAsFILETest, WriteAndFlushRefuseWhatTheStreamDoesNotTake)
{
    const QString message = QStringLiteral("lost");
    // Gives the text of the exception, or a marker when none was thrown, so one comparison covers
    // both outcomes.
    auto messageOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const RTE::Exception& e) {
            return e.message();
        }
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(messageOf([&] { FS::Write(nullptr, "x", 1, message); }), message);
    EXPECT_EQ(messageOf([&] { FS::Flush(nullptr, message); }), message);
    RTE::QFileAsFILE file(path("written"));
    file.openForWriting();
    FS::Write(file.get(), "abc", 3, message);
    // Zero bytes are no failure, even with a null data pointer.
    FS::Write(file.get(), nullptr, 0, message);
    FS::Flush(file.get(), message);
    // The file is still open here, so only the flush can have made the bytes visible.
    EXPECT_EQ(read(path("written")), QByteArray("abc"));
    file.close();
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    RTE::QFileAsFILE full(QStringLiteral("/dev/full"));
    full.openForWriting();
    // Larger than the stream's buffer: the system sees the write and refuses it.
    const std::string bytes(1 << 20, 'x');
    EXPECT_EQ(messageOf([&] { FS::Write(full.get(), bytes.data(), bytes.size(), message); }), message);
    RTE::QFileAsFILE buffered(QStringLiteral("/dev/full"));
    buffered.openForWriting();
    // Three bytes fit into the buffer, so the write succeeds and the refusal shows at the flush.
    FS::Write(buffered.get(), "abc", 3, message);
    EXPECT_EQ(messageOf([&] { FS::Flush(buffered.get(), message); }), message);
    // Releases the object from closing first; get() still returns the stream, which is then closed
    // directly with the expected failure ignored.
    full.alreadyClosed();
    std::fclose(full.get());
    buffered.alreadyClosed();
    std::fclose(buffered.get());
}

// A save file whose last buffered bytes the system refuses must not take the old file's place.
TEST_F(QFileAsFILETest, CommitKeepsTheOldFileWhenTheLastBytesAreRefused)
{
    write(path("kept"), "old");
    {
        FS::SaveFile file(path("kept"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(100, 'n')), 100);
        // Set after the write, so the 100 bytes are already accepted when the limit of 10 stops
        // them at the commit. It is declared after the file and so is lifted before the file is
        // destroyed.
        const SettingsTest::ScopedFileSizeLimit limit(10);
        EXPECT_FALSE(FS::Commit(file));
    }
    EXPECT_EQ(read(path("kept")), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file would be noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept")});
    FS::SaveFile file(path("kept"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(100, 'n')), 100);
    // The same steps without the limit replace the old content, which shows that the limit caused
    // the refusal.
    EXPECT_TRUE(FS::Commit(file));
    EXPECT_EQ(read(path("kept")), QByteArray(100, 'n'));
}

} // namespace

} // namespace q_file_as_file_test_file
