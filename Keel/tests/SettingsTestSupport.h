/*
 * Gives settings tests plain file access and two guards that change the state of the whole process
 * while they live. One moves the settings folders, the other caps file sizes. Both put the old
 * state back when destroyed, so tests in parallel threads would disturb each other.
 */
#pragma once

#include "Keel/Locations.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <vector>
#include <sys/resource.h>

namespace SettingsTest {

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // QFile creates no folders, so a missing one is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Points the settings folders at a fresh temporary folder for one test.
class ScopedSettingsFolders
{
public:
    ScopedSettingsFolders()
    {
        for (const char* name : variables) {
            m_saved.push_back(qgetenv(name));
            qputenv(name, (m_dir.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
        }
        RTE::Locations::forceAppDataUsage(true, true);
    }
    ~ScopedSettingsFolders()
    {
        for (std::size_t i = 0; i < std::size(variables); ++i) {
            // qgetenv gives a null array for an unset variable, unlike one set to empty text.
            if (m_saved[i].isNull())
                qunsetenv(variables[i]);
            else
                qputenv(variables[i], m_saved[i]);
        }
        RTE::Locations::forceAppDataUsage(false, true);
    }

    QString path() const { return m_dir.path(); }

private:
    static constexpr const char* variables[] = {"APPDATA", "ALLUSERSPROFILE", "PUBLIC"};

    QTemporaryDir m_dir;
    std::vector<QByteArray> m_saved;
};

// Makes every write past the given file size fail, as on a full disk, while it lives.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error
        // instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered, because an unprivileged process could not raise the hard
        // one again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace SettingsTest
