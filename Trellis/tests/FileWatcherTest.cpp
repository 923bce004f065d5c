/*
 * Runs the watchers against real files in a temporary folder and checks the signals or callbacks
 * that arrive. A Recorder turns signals into lines of text under a lock, and waitFor() blocks the
 * test until an expected line is there or the patience runs out. To show that a change is not
 * reported, a test makes that change first and then waits for a later one that is, or sleeps
 * briefly where no signal may come at all. Recorders are declared ahead of their watchers because
 * the watchers' threads call into them.
 */
#include "Trellis/FileWatcher.h"
#include "Trellis/filewatch/FileWatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace file_watcher_test_file {

namespace {

using namespace std::chrono_literals;
using Event = Mv::FileWatcher::Event;

// Long enough for a loaded machine; a passing test never waits this long.
constexpr auto patience = 10s;

// Appends, so a missing file is created and an existing one grows. The file is closed on return,
// which flushes the content and so triggers the change. The assertion leaves only this helper, not
// the calling test.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(content);
}

// Every signal of a watcher as one line, in the order of emission. Made before the watcher,
// so that the watcher, whose threads emit, is gone first.
class Recorder
{
public:
    // The direct connection runs the lambdas on the emitting thread. A queued one would need an
    // event loop on the test's thread, which is blocked in waitFor() instead. With the watcher as
    // context, the connections end together with it.
    void listen(Mv::FileWatcher& watcher)
    {
        QObject::connect(
            &watcher, &Mv::FileWatcher::changed, &watcher,
            [this](const QString& file, Event event) {
                add(QStringLiteral("changed %1 %2").arg(file).arg(static_cast<int>(event)));
            },
            Qt::DirectConnection);
        QObject::connect(
            &watcher, &Mv::FileWatcher::modified, &watcher,
            [this](const QString& file) { add(QStringLiteral("modified %1").arg(file)); }, Qt::DirectConnection);
    }

    // Waits until the line has been recorded; the lines so far either way.
    QStringList waitFor(const QString& line)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before waiting, so a line that came earlier returns at once. On
        // a timeout the caller still gets the lines so far, and its own check fails with them.
        m_arrived.wait_for(lock, patience, [&] { return m_lines.contains(line); });
        return copy();
    }

    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return copy();
    }

private:
    // A list of its own, made under the lock: a list that shared its block with m_lines would be
    // released on this thread while the watcher's thread, seeing the block unshared, grows it.
    QStringList copy() const
    {
        QStringList own = m_lines;
        own.detach();
        return own;
    }

    void add(const QString& line)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.append(line);
        }
        // Notifies after the lock is released, so the woken test does not run straight into a held
        // mutex.
        m_arrived.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    QStringList m_lines;
};

// Has to build exactly the text that Recorder::listen() records, since lines are found by
// comparing whole strings.
QString changed(const QString& path, Event event)
{
    return QStringLiteral("changed %1 %2").arg(path).arg(static_cast<int>(event));
}

class FileWatcherTest : public testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    QString dir() const { return scratch.path(); }

    // Deletes the folder with its contents when the fixture goes, which is after the watchers
    // local to a test body are gone.
    QTemporaryDir scratch;
};

TEST_F(FileWatcherTest, AnInvalidPatternGivesAWatcherThatNeverSignals)
{
    Recorder recorder;
    // An unclosed group is not a valid regular expression.
    Mv::FileWatcher watcher(dir(), QStringLiteral("("));
    recorder.listen(watcher);
    EXPECT_FALSE(watcher.isValid());
    writeFile(dir() + "/a.txt");
    // There is no line to wait for, so the test allows a fixed time in which a wrong signal could
    // show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(recorder.lines().isEmpty());
}

TEST_F(FileWatcherTest, ReportsEachKindOfChangeWithTheEntrysPath)
{
    // Both files exist before the watcher does, so their creation does not appear among the lines.
    writeFile(dir() + "/old.txt");
    writeFile(dir() + "/gone.txt");
    Recorder recorder;
    Mv::FileWatcher watcher(dir(), QStringLiteral(".*"));
    ASSERT_TRUE(watcher.isValid());
    recorder.listen(watcher);

    // Empty content limits this step to the creation; the write that follows below then supplies
    // the modification.
    writeFile(dir() + "/a.txt", QByteArray());
    // value(0) gives an empty string for an empty list, so a timeout fails the comparison instead
    // of reading out of range. Taking the first line also shows that nothing was reported earlier.
    EXPECT_EQ(recorder.waitFor(changed(dir() + "/a.txt", Event::added)).value(0),
              changed(dir() + "/a.txt", Event::added));

    writeFile(dir() + "/a.txt", "more");
    QStringList lines = recorder.waitFor(QStringLiteral("modified %1/a.txt").arg(dir()));
    const qsizetype modifiedAt = lines.indexOf(QStringLiteral("modified %1/a.txt").arg(dir()));
    // Rules out -1 for a missing line and 0 for one without a predecessor, so the index modifiedAt
    // - 1 below is valid.
    ASSERT_GT(modifiedAt, 0) << lines.join('\n').toStdString();
    // Fixes the order of the two signals: changed comes directly before modified for the same
    // file.
    EXPECT_EQ(lines[modifiedAt - 1], changed(dir() + "/a.txt", Event::modified));

    ASSERT_TRUE(QFile::rename(dir() + "/old.txt", dir() + "/new.txt"));
    lines = recorder.waitFor(changed(dir() + "/new.txt", Event::renamed_new));
    const qsizetype newAt = lines.indexOf(changed(dir() + "/new.txt", Event::renamed_new));
    ASSERT_GT(newAt, 0) << lines.join('\n').toStdString();
    // The old name has to come directly before the new one, so that a receiver can pair the two
    // halves of a rename.
    EXPECT_EQ(lines[newAt - 1], changed(dir() + "/old.txt", Event::renamed_old));

    ASSERT_TRUE(QFile::remove(dir() + "/gone.txt"));
    lines = recorder.waitFor(changed(dir() + "/gone.txt", Event::removed));
    EXPECT_TRUE(lines.contains(changed(dir() + "/gone.txt", Event::removed)));
}

TEST_F(FileWatcherTest, NamesBelowSubfoldersUseSlashesAlsoInNewFolders)
{
    ASSERT_TRUE(QDir(dir()).mkdir("sub"));
    Recorder recorder;
    Mv::FileWatcher watcher(dir(), QStringLiteral(".*"));
    recorder.listen(watcher);

    writeFile(dir() + "/sub/b.txt");
    EXPECT_TRUE(recorder.waitFor(changed(dir() + "/sub/b.txt", Event::added))
                    .contains(changed(dir() + "/sub/b.txt", Event::added)));

    // A folder tree made at once: its entries are reported even when they came before its watch.
    ASSERT_TRUE(QDir(dir()).mkpath("new/deeper"));
    // Written without a pause, so the file may come before or after the watch on its folder; the
    // test expects the added line in either case.
    writeFile(dir() + "/new/deeper/c.txt");
    EXPECT_TRUE(recorder.waitFor(changed(dir() + "/new/deeper/c.txt", Event::added))
                    .contains(changed(dir() + "/new/deeper/c.txt", Event::added)));
    // The file is already known here, so this line can only come from a working watch on the new
    // folder, not from listing its contents.
    writeFile(dir() + "/new/deeper/c.txt", "more");
    EXPECT_TRUE(recorder.waitFor(changed(dir() + "/new/deeper/c.txt", Event::modified))
                    .contains(changed(dir() + "/new/deeper/c.txt", Event::modified)));
}

TEST_F(FileWatcherTest, ThePatternMustMatchTheWholeName)
{
    Recorder recorder;
    Mv::FileWatcher watcher(dir(), QStringLiteral(".*\\.txt"));
    recorder.listen(watcher);
    // Written before a.txt on purpose: changes arrive in order, so once the line for a.txt is
    // there, a line for the .bak file would be there too. A search for the pattern anywhere in the
    // name would have let it through.
    writeFile(dir() + "/a.txt.bak");
    writeFile(dir() + "/a.txt");
    const QStringList lines = recorder.waitFor(changed(dir() + "/a.txt", Event::added));
    EXPECT_TRUE(lines.contains(changed(dir() + "/a.txt", Event::added)));
    EXPECT_FALSE(lines.join('\n').contains("a.txt.bak")) << lines.join('\n').toStdString();
}

TEST_F(FileWatcherTest, AWatchedFileIsFollowedThroughItsFolderAndBelow)
{
    ASSERT_TRUE(QDir(dir()).mkdir("sub"));
    writeFile(dir() + "/f.txt");
    const QString file = dir() + "/f.txt";

    // Built with a pattern: the pattern plays no part, the name is appended.
    Recorder namedRecorder;
    // A pattern that fits neither file name shows that it is ignored for a single file.
    Mv::FileWatcher named(file, QStringLiteral("nothing matches this"));
    namedRecorder.listen(named);
    // Built without one: the path itself is reported.
    Recorder wholeRecorder;
    Mv::FileWatcher whole(file);
    wholeRecorder.listen(whole);

    // Comes before the change that is waited for, so the last check of this test can rely on its
    // line having had its turn.
    writeFile(dir() + "/g.txt");
    writeFile(dir() + "/sub/f.txt");
    // The file's own path serves as the prefix, so the expected text ends in "/f.txt/sub/f.txt".
    // The entry is reported because its last part equals the watched name.
    EXPECT_TRUE(namedRecorder.waitFor(changed(file + "/sub/f.txt", Event::added))
                    .contains(changed(file + "/sub/f.txt", Event::added)));
    writeFile(file, "more");
    const QStringList lines = wholeRecorder.waitFor(QStringLiteral("modified ") + file);
    // The changed signal precedes the modified one, so it is already among the lines when the wait
    // ends.
    EXPECT_TRUE(lines.contains(changed(file, Event::modified)));
    EXPECT_FALSE(namedRecorder.lines().join('\n').contains("g.txt"));
}

TEST_F(FileWatcherTest, AWatchedFolderWithoutPatternReportsItself)
{
    Recorder recorder;
    Mv::FileWatcher watcher(dir());
    recorder.listen(watcher);
    writeFile(dir() + "/a.txt");
    // The line names the folder and not a.txt, though the event is still the one of the new entry.
    EXPECT_EQ(recorder.waitFor(changed(dir(), Event::added)).value(0), changed(dir(), Event::added));
}

TEST_F(FileWatcherTest, AMissingPathThrowsSystemError)
{
    EXPECT_THROW(Mv::FileWatcher(dir() + "/missing", QStringLiteral(".*")), std::system_error);
    EXPECT_THROW(Mv::FileWatcher(dir() + "/missing"), std::system_error);
    // The constructor queries the path before it starts a thread, so the empty callback plays no
    // part.
    EXPECT_THROW(filewatch::FileWatch<std::string>((dir() + "/missing").toStdString(), std::regex(".*"), {}),
                 std::system_error);
}

TEST_F(FileWatcherTest, AFailingCallbackDoesNotStopTheDelivery)
{
    std::mutex mutex;
    std::condition_variable arrived;
    QStringList names;
    // Declared after the mutex, the condition and the list, so it is destroyed before them and its
    // threads are joined while those still exist.
    filewatch::FileWatch<std::string> watch(dir().toStdString(), std::regex(".*"),
                                            [&](const std::string& name, filewatch::Event event) {
                                                // writeFile() also writes a byte, and the
                                                // modification that follows would otherwise add the
                                                // same name again.
                                                if (event != filewatch::Event::added)
                                                    return;
                                                {
                                                    // The inner scope releases the lock before the
                                                    // notification and the throw.
                                                    std::lock_guard<std::mutex> lock(mutex);
                                                    names.append(QString::fromStdString(name));
                                                }
                                                arrived.notify_all();
                                                // Thrown for the first file already, so the second
                                                // name can only arrive if delivery went on after the
                                                // exception.
                                                throw std::runtime_error("receiver failed");
                                            });
    writeFile(dir() + "/first");
    writeFile(dir() + "/second");
    // Declared after the watch, so the lock is released before the watch joins its threads; a
    // callback waiting for the mutex could otherwise block that join.
    std::unique_lock<std::mutex> lock(mutex);
    arrived.wait_for(lock, patience, [&] { return names.size() == 2; });
    EXPECT_EQ(names, (QStringList{"first", "second"}));
}

} // namespace

} // namespace file_watcher_test_file
