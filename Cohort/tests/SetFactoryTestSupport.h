#pragma once

// What the tests of the set factory, its set kinds and its operations share: a set kind of the
// tests with counters, a folder of sets, and ".set" files written from the fixtures.

#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"

#include "Keel/Exception.h"
#include "Keel/tests/FileTestSupport.h"
#include "Stratum/C_Buffer.h"

#include "SetFileFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

namespace SetFactoryTest {

// Elements numbered by their index, so that a mapped read shows which element it reached.
class NumberedSet : public SetApi::C_SetBase
{
public:
    NumberedSet(QString path, QString identifier, unsigned int size = 30)
        : path(std::move(path)), identifier(std::move(identifier)), size(size)
    {
    }

    QString GetTypeIdentifier() const override { return identifier; }
    QString GetPath() const override { return path; }
    QString GetTitle() const override { return QFileInfo(path).fileName(); }
    bool IsOpen() const override { return open; }
    void Close() override
    {
        open = false;
        ++closes;
    }
    bool isEmpty() const override { return size == 0; }
    unsigned int getSize() const override { return size; }
    E_SetType GetSetType() const override { return type; }
    std::unique_ptr<BufferApi::I_Buffer> LoadBuffer(unsigned int index) const override
    {
        loaded.push_back(index);
        return std::make_unique<BufferApi::C_Buffer>();
    }
    QString GetBufferTitle(unsigned int index) const override { return QString::number(index); }
    // The index of a value is the value itself.
    unsigned int mapToIndex(double value, const SetApi::RangeUnits&) const override
    {
        return static_cast<unsigned int>(value);
    }

    QString path;
    QString identifier;
    unsigned int size;
    E_SetType type = SET_TYPE_IMAGE;
    bool open = true;
    int closes = 0;
    mutable std::vector<unsigned int> loaded;
};

// Calls of the functions of the test kinds.
struct KindCalls
{
    std::atomic<int> opens{0};
    std::atomic<int> genericOpens{0};
    std::atomic<int> creates{0};
};

inline KindCalls& Calls()
{
    static KindCalls calls;
    return calls;
}

// The kind "FactoryTest.Numbered": a numbered set of 30 elements at the set name, opened and
// created alike.
const QString NumberedKind = QStringLiteral("FactoryTest.Numbered");

// Registers the test kinds once a process, also after the registry was cleared.
inline void RegisterTestKinds()
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    try {
        factory.registerIdentifier(
            NumberedKind,
            [](const QString& path, const QString&) {
                ++Calls().creates;
                return std::make_unique<NumberedSet>(path, NumberedKind);
            },
            [](const QString& path) {
                ++Calls().opens;
                return std::make_unique<NumberedSet>(path, NumberedKind);
            },
            nullptr);
        factory.registerGenericOpenFunction(NumberedKind, [](const QString& path) {
            ++Calls().genericOpens;
            return std::make_unique<NumberedSet>(path, NumberedKind);
        });
    } catch (const RTE::VerificationFailed&) {
        // Registered by an earlier test of this process.
    }
}

// The ".set" file of a new store with the lines added.
inline void WriteSetFile(const QString& name, const std::vector<QByteArray>& added = {})
{
    FileTest::write(name + QStringLiteral(".set"), SetFileFixtures::DefaultFile(name.toUtf8(), {}, added));
}

// A set of the numbered kind on disk: its ".set" file and its folder with a file.
inline void WriteNumberedSet(const QString& name)
{
    WriteSetFile(name, {"SetIdentifier = \"" + NumberedKind.toUtf8() + "\";"});
    QDir().mkpath(name);
    FileTest::write(name + QStringLiteral("/B00001.im7"), "data");
}

// A scratch folder of sets; caching is switched off again after each test.
class SetFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RegisterTestKinds();
    }
    void TearDown() override { SetApi::C_SetFactory::Instance().EnableCache(false); }

    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    QTemporaryDir dir;
};

} // namespace SetFactoryTest
