#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
        : m_appData(qgetenv("APPDATA")), m_allUsers(qgetenv("ALLUSERSPROFILE"))
    {
        qputenv("APPDATA", (m_dir.path() + QStringLiteral("/user")).toUtf8());
        qputenv("ALLUSERSPROFILE", (m_dir.path() + QStringLiteral("/all")).toUtf8());
    }
    ~ScopedSettingsFolders()
    {
        restore("APPDATA", m_appData);
        restore("ALLUSERSPROFILE", m_allUsers);
    }

    QString path() const { return m_dir.path(); }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QByteArray m_appData;
    QByteArray m_allUsers;
};

// Makes every write past the given file size fail, as on a full disk, while it lives.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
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
