#pragma once

// Test processes that work as the user 65534, the one that owns nothing of the test's files.

#include <QFile>
#include <QString>

#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AnotherUser {

constexpr uid_t Nobody = 65534;

// Whether this process became the user 65534 and may reach the folder as `access` asks.
inline bool BecomeNobody(const QString& folder, int access)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0
           && ::access(QFile::encodeName(folder).constData(), access) == 0;
}

// Runs the work in a child process as the user 65534 and gives back its exit code (`failed` where
// it threw); -1 when the child could not become that user or reach the folder as `access` asks.
inline int ExitCodeAsNobody(const QString& folder, int access, int failed, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeNobody(folder, access))
            ::_exit(255);
        int code = failed;
        try {
            code = work();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace AnotherUser
