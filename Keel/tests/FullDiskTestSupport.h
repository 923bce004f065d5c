#pragma once

// Writes on a full disk: a child process whose files may not grow beyond a limit (the signal of
// the limit ignored, so that a write past it fails as on a full disk), the points in a file at
// which the disk fills, and a folder's whole contents to hold against what it held before.

#include "Keel/Exception.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace FullDiskTest {

// How a write in a child process ended.
struct ChildOutcome
{
    enum { Refused = 0, Returned = 1, OtherException = 2, Unavailable = 77 };
    int code = -1;
    std::string message;
};

// Runs the write in a child process whose files may not grow beyond limit bytes. The write's
// RTE::Exception ends the child as Refused with its message; a write that returns ends it as
// Returned with the text it gives back.
inline ChildOutcome WriteWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& write)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string message;
        int code = ChildOutcome::OtherException;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) {
            code = ChildOutcome::Unavailable;
        } else {
            try {
                message = write();
                code = ChildOutcome::Returned;
            } catch (const RTE::Exception& e) {
                message = e.message().toStdString();
                code = ChildOutcome::Refused;
            } catch (const std::exception& e) {
                message = e.what();
            }
        }
        const ssize_t written = ::write(ends[1], message.data(), message.size());
        ::_exit(written == ssize_t(message.size()) ? code : ChildOutcome::OtherException);
    }
    ::close(ends[1]);
    ChildOutcome outcome;
    char chunk[512];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        outcome.message.append(chunk, std::size_t(got));
    ::close(ends[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

// Where the disk fills while a file of that many bytes is written: before its first byte, and in
// its last 300, 100 and 1 bytes. Files smaller than a write buffer hand all their bytes to the
// system when they are closed, so there the last three are failures at close.
struct FillPoint
{
    std::string name;
    std::uint64_t limit;
};

inline std::vector<FillPoint> FillPoints(std::uint64_t size)
{
    std::vector<FillPoint> points{{"at the start", 0}};
    for (const std::uint64_t last : {300, 100, 1})
        if (size > last)
            points.push_back({"in the last " + std::to_string(last) + " bytes", size - last});
    return points;
}

// Every entry below a folder, by relative path: the bytes of a file, "<folder>" for a folder.
using Tree = std::map<QString, QByteArray>;

inline Tree TreeOf(const QString& folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            tree[name] = QByteArray("<folder>");
            continue;
        }
        QFile file(path);
        tree[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return tree;
}

// What differs between two trees, one entry a line; empty when nothing does.
inline std::string Changes(const Tree& before, const Tree& after)
{
    std::string changes;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            changes += name.toStdString() + ": gone\n";
        else if (now->second != bytes)
            changes += name.toStdString() + ": " + std::to_string(now->second.size()) + " bytes, were " +
                       std::to_string(bytes.size()) + "\n";
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name))
            changes += name.toStdString() + ": new, " + std::to_string(bytes.size()) + " bytes\n";
    return changes;
}

inline void Restore(const QString& folder, const Tree& tree)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const auto& [name, bytes] : tree) {
        const QString path = folder + QLatin1Char('/') + name;
        if (bytes == "<folder>") {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
}

// An operation on files that tells of a failure by answering false or by raising RTE::Exception.
using Operation = std::function<bool()>;

inline ChildOutcome RunWithFileSizeLimit(std::uint64_t limit, const Operation& operation)
{
    return WriteWithFileSizeLimit(limit, [&] {
        if (!operation())
            throw RTE::Exception(QStringLiteral("answered false"));
        return std::string("succeeded");
    });
}

// Runs the operation with the disk filling at every fill point of the file it writes: each time
// it must report the failure and leave the folder exactly as it was (the old files byte for byte,
// nothing beside them). Then, with room enough, it must succeed. The file's size comes from a run
// in a child with room enough, after which the folder is put back.
inline void ExpectFullDiskLeavesFolder(const QString& folder, const QString& file, const Operation& operation)
{
    const Tree before = TreeOf(folder);
    const ChildOutcome measured = WriteWithFileSizeLimit(RLIM_INFINITY, [&] {
        if (!operation())
            throw RTE::Exception(QStringLiteral("answered false"));
        if (!QFileInfo(file).isFile())
            throw std::runtime_error("the operation wrote no " + file.toStdString());
        return std::to_string(QFileInfo(file).size());
    });
    if (measured.code == ChildOutcome::Unavailable)
        GTEST_SKIP() << "no file size limit here";
    ASSERT_EQ(measured.code, ChildOutcome::Returned) << measured.message;
    Restore(folder, before);
    const std::uint64_t size = std::stoull(measured.message);
    for (const FillPoint& point : FillPoints(size)) {
        SCOPED_TRACE("the disk fills " + point.name + " of " + std::to_string(size));
        const ChildOutcome outcome = RunWithFileSizeLimit(point.limit, operation);
        EXPECT_EQ(outcome.code, ChildOutcome::Refused) << outcome.message;
        EXPECT_EQ(Changes(before, TreeOf(folder)), "");
    }
    EXPECT_TRUE(operation());
    EXPECT_NE(Changes(before, TreeOf(folder)), "");
}

} // namespace FullDiskTest
