#pragma once

// What the side-stream tests share: a folder of their own, the messages of failures, a sink that
// records what it is handed, and writes in a child process whose files may not grow beyond a limit.

#include "Keel/Exception.h"
#include "Keel/I_AttributesSink.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/OutputCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace SideStreamTest {

// The message of the RTE::Exception the action raises; empty when it raises none.
inline QString MessageOf(const std::function<void()>& action)
{
    return thrownMessage<RTE::Exception>(action);
}

class Folder
{
public:
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QString Base() const { return Path(QStringLiteral("stream")); }
    QStringList Entries() const;

private:
    QTemporaryDir m_dir;
};

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One call a sink received; array values as doubles, which hold every element type exactly.
struct Delivered
{
    enum Kind { Text, Doubles, Floats, Ints, UShorts };
    Kind kind;
    QString name;
    QString text;
    std::vector<double> values;

    bool operator==(const Delivered& other) const = default;
};

inline void PrintTo(const Delivered& d, std::ostream* os)
{
    *os << "(" << int(d.kind) << " " << d.name.toStdString() << " '" << d.text.toStdString() << "' [";
    for (const double v : d.values)
        *os << v << " ";
    *os << "])";
}

class RecordingSink : public RTE::I_AttributesSink
{
public:
    void Add(const QString& name, const QString& value) override
    {
        calls.push_back({Delivered::Text, name, value, {}});
    }
    void AddArray(const QString& name, unsigned long long count, const double* values) override
    {
        record(Delivered::Doubles, name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const float* values) override
    {
        record(Delivered::Floats, name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const int* values) override
    {
        record(Delivered::Ints, name, count, values);
    }
    void AddArray(const QString& name, unsigned long long count, const unsigned short* values) override
    {
        record(Delivered::UShorts, name, count, values);
    }

    // The text of the last call under the name; "<none>" when there is none.
    QString Text(const QString& name) const
    {
        for (auto call = calls.rbegin(); call != calls.rend(); ++call)
            if (call->name == name)
                return call->text;
        return QStringLiteral("<none>");
    }
    std::vector<double> Values(const QString& name) const
    {
        for (auto call = calls.rbegin(); call != calls.rend(); ++call)
            if (call->name == name)
                return call->values;
        return {};
    }

    std::vector<Delivered> calls;

private:
    template <class T>
    void record(Delivered::Kind kind, const QString& name, unsigned long long count, const T* values)
    {
        calls.push_back({kind, name, {}, std::vector<double>(values, values + count)});
    }
};

using FullDiskTest::ChildOutcome;
using FullDiskTest::WriteWithFileSizeLimit;

// The warnings of the side-stream writers while the object lives.
class CapturedWarnings : public CategoryLog
{
public:
    CapturedWarnings()
        : CategoryLog("Cohort.SideStreams")
    {
    }
};

inline QStringList Folder::Entries() const
{
    QStringList names;
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        names.push_back(name);
    return names;
}

} // namespace SideStreamTest
