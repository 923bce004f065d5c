#pragma once

#include "EnvironmentTestSupport.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// Death tests run their statement in a fresh process started from this executable, which
// runs the test again from its start: the child has its own main thread and process state.
inline void useFreshChildProcesses()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

// Fresh children that meet fatal signals as a plain process does: the sanitizers would answer
// a fault with their own report and exit, before any handler of the process runs.
class ChildrenWithTheirOwnSignals
{
public:
    ChildrenWithTheirOwnSignals() { useFreshChildProcesses(); }

private:
    static std::string Options(const char* variable)
    {
        const char* old = std::getenv(variable);
        return (old && *old ? std::string(old) + ":" : std::string()) + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    }

    ScopedVariable m_address{"ASAN_OPTIONS", Options("ASAN_OPTIONS")};
    ScopedVariable m_undefined{"UBSAN_OPTIONS", Options("UBSAN_OPTIONS")};
};

// A scratch folder that a test makes and the children of its death tests find again.
class SharedScratch
{
public:
    SharedScratch()
    {
        if (const char* inherited = std::getenv(variable)) {
            m_path = QString::fromLocal8Bit(inherited);
            return;
        }
        m_owned = std::make_unique<QTemporaryDir>();
        m_path = m_owned->path();
        setenv(variable, m_path.toLocal8Bit().constData(), 1);
    }
    ~SharedScratch()
    {
        if (m_owned)
            unsetenv(variable);
    }
    SharedScratch(const SharedScratch&) = delete;
    SharedScratch& operator=(const SharedScratch&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    static constexpr const char* variable = "BRINDLE_TEST_SHARED_SCRATCH";
    std::unique_ptr<QTemporaryDir> m_owned;
    QString m_path;
};
