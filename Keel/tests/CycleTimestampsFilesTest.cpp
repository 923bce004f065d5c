#include "Keel/CycleTimestamps.h"

#include "Keel/Exception.h"

#include "CycleTimestampsFileBuilder.h"
#include "FileTestSupport.h"
#include "QStringPrinter.h"
#include "SettingsTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace cycle_timestamps_files_test_file {

namespace {

using RTE::CycleTimestamps;
using RTE::TimeSpan;
using namespace cycletest;

constexpr std::int64_t us = 1000000;

CycleTimestamps Load(const QByteArray& bytes, CycleTimestamps (*read)(QIODevice&) = &CycleTimestamps::load)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return read(buffer);
}

QByteArray Stored(const CycleTimestamps& cycle)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    cycle.store(buffer);
    return buffer.data();
}

CycleTimestamps PprCycle()
{
    CycleTimestamps::Settings settings;
    settings.degreesPerCycle = 720;
    settings.cdmsPerCycle = 4u;
    settings.pprSteps = {{RTE::CrankAngle(-360, 720), RTE::CrankAngle(-180, 720)},
                         {RTE::CrankAngle(0, 720), RTE::CrankAngle(180, 720)}};
    settings.start = TimeSpan(0);
    settings.nextStart = TimeSpan(1000 * us);
    settings.absoluteCycle = 7;
    settings.cycle = 9;
    settings.minimalPprDistance = RTE::CrankAngle(5, 720);
    return CycleTimestamps(settings, {TimeSpan(0), TimeSpan(250 * us), TimeSpan(500 * us), TimeSpan(750 * us)},
                           {TimeSpan(100 * us), TimeSpan(600 * us)});
}

// Everything a file keeps, through the queries.
void ExpectSameCycle(const CycleTimestamps& a, const CycleTimestamps& b)
{
    EXPECT_EQ(a.degreesPerCycle(), b.degreesPerCycle());
    EXPECT_EQ(a.cdmsPerCycle(), b.cdmsPerCycle());
    EXPECT_EQ(a.minimalPprDistance(), b.minimalPprDistance());
    EXPECT_EQ(a.start(), b.start());
    EXPECT_EQ(a.nextStart(), b.nextStart());
    EXPECT_EQ(a.absoluteCycle(), b.absoluteCycle());
    EXPECT_EQ(a.cycle(), b.cycle());
    EXPECT_EQ(a.pprSteps(), b.pprSteps());
    ASSERT_EQ(a.exposureCount(), b.exposureCount());
    ASSERT_EQ(a.cdmCount(), b.cdmCount());
    for (unsigned i = 0; i < a.exposureCount(); ++i) {
        EXPECT_EQ(a.exposureTimeAt(i), b.exposureTimeAt(i)) << i;
        EXPECT_EQ(a.crankAngleAt(i), b.crankAngleAt(i)) << i;
    }
    EXPECT_EQ(a.exposureToPprMap(), b.exposureToPprMap());
    EXPECT_EQ(Stored(a), Stored(b));
}

TEST(TimestampsFile, IsWrittenAsTheLayoutSays)
{
    const QByteArray written = Stored(PprCycle());
    EXPECT_EQ(written.left(8).toHex(' '), "11 53 9a ce e1 1d 4f da");
    EXPECT_EQ(written, Assemble(PprExample()));
}

TEST(TimestampsFile, ReadsEverySettingBack)
{
    const CycleTimestamps cycle = Load(Assemble(PprExample()));
    ExpectSameCycle(cycle, PprCycle());
    EXPECT_EQ(cycle.cycle(), 9u);
    EXPECT_EQ(cycle.absoluteCycle(), 7u);
    EXPECT_EQ(cycle.pprStepAt(1), 1u);
}

struct FormCase
{
    const char* name;
    std::function<void(CurrentForm&)> change;
    std::function<void(const CycleTimestamps&)> check;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimestampsFileForms : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(TimestampsFileForms, Load)
{
    CurrentForm form = PprExample();
    GetParam().change(form);
    GetParam().check(Load(Assemble(form)));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, TimestampsFileForms,
    ::testing::Values(
        FormCase{"Version3KeepsTheDefaultMinimalDistance", [](CurrentForm& f) { f.version = 3; },
                 [](const CycleTimestamps& c) { EXPECT_EQ(c.minimalPprDistance(), RTE::CrankAngle()); }},
        FormCase{"WithoutRecordedCycleBothNumbersAreTheAbsoluteOne", [](CurrentForm& f) { f.recordedCycle.reset(); },
                 [](const CycleTimestamps& c) {
                     EXPECT_EQ(c.cycle(), 7u);
                     EXPECT_EQ(c.absoluteCycle(), 7u);
                 }},
        FormCase{"StartMissing",
                 [](CurrentForm& f) {
                     f.start.reset();
                     f.steps.clear();
                     f.cdmsPerCycle = 8;
                 },
                 [](const CycleTimestamps& c) {
                     EXPECT_TRUE(c.isStartMissing());
                     EXPECT_EQ(double(*c.crankAngleAt(0)), 0 + 0.4 * 90);
                 }},
        FormCase{"EndMissing",
                 [](CurrentForm& f) {
                     f.nextStart.reset();
                     f.degrees = 360;
                     f.steps.clear();
                     f.minimalDistanceDegrees = 360;
                 },
                 [](const CycleTimestamps& c) {
                     EXPECT_TRUE(c.isEndMissing());
                     EXPECT_EQ(c.degreesPerCycle(), RTE::DegreesPerCycle(360));
                     EXPECT_EQ(double(*c.crankAngleAt(0)), -180 + 0.4 * 90);
                 }},
        FormCase{"NoTimes",
                 [](CurrentForm& f) {
                     f.cdms.clear();
                     f.exposures.clear();
                 },
                 [](const CycleTimestamps& c) {
                     EXPECT_FALSE(c.containsExposures());
                     EXPECT_EQ(c.cdmCount(), 0u);
                 }}));

struct BrokenCase
{
    const char* name;
    std::function<void(CurrentForm&)> change;
    QString message;
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimestampsFileBroken : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(TimestampsFileBroken, IsRefusedWithItsReason)
{
    CurrentForm form = PprExample();
    GetParam().change(form);
    try {
        Load(Assemble(form));
        ADD_FAILURE() << "no exception";
    } catch (const RTE::FileError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.fileName(), "Timestamps.bin");
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TimestampsFileBroken,
    ::testing::Values(
        BrokenCase{"WrongId", [](CurrentForm& f) { f.id[15] = 0; }, "Unknown data format"},
        BrokenCase{"VersionName", [](CurrentForm& f) { f.versionName = "FormatVersioN"; },
                   "Invalid format version field"},
        BrokenCase{"Version5", [](CurrentForm& f) { f.version = 5; }, "Unsupported/invalid format version"},
        BrokenCase{"SettingsName", [](CurrentForm& f) { f.settingsName = "Setting"; }, "Invalid settings field"},
        BrokenCase{"CdmsName", [](CurrentForm& f) { f.cdmsName = "cdms"; }, "Invalid CDMs field"},
        BrokenCase{"ExposuresName", [](CurrentForm& f) { f.exposuresName = "Exposure"; }, "Invalid exposures field"},
        BrokenCase{"RecordedCycleName", [](CurrentForm& f) { f.recordedCycleName = "RecordedCycles"; },
                   "Invalid recorded cycle field"},
        BrokenCase{"Degrees", [](CurrentForm& f) { f.degrees = 540; }, "Value is not 360 or 720: 540"},
        BrokenCase{"NoCdmsPerCycle", [](CurrentForm& f) { f.cdmsPerCycle = 0; },
                   "Cannot assign new value that is not in accepted range"},
        BrokenCase{"StepReversed", [](CurrentForm& f) { f.steps[0] = {-100, 720, -200, 720}; }, "left is not <= right"},
        BrokenCase{"StepOutsideTheCycle", [](CurrentForm& f) { f.steps[1].upperDegrees = 360; },
                   QString("Crank angle 180%1 is not in the allowed range between -180%1 and 180%1.").arg(QChar(0xB0))},
        BrokenCase{"CdmAfterTheCycle", [](CurrentForm& f) { f.cdms.back() = 2000 * us; },
                   "Last CDM is at or after start of next cycle"},
        BrokenCase{"CountPastTheEnd", [](CurrentForm& f) { f.cdmCount = std::int64_t(1) << 60; },
                   "Corrupt data for hypersampling timestamps"},
        BrokenCase{"NegativeCount", [](CurrentForm& f) { f.cdmCount = -1; },
                   "Corrupt data for hypersampling timestamps"}));

TEST(TimestampsFile, EveryCutShortFileIsRefused)
{
    const QByteArray whole = Assemble(PprExample());
    CurrentForm withoutRecordedCycle = PprExample();
    withoutRecordedCycle.recordedCycle.reset();
    const qsizetype optionalPartStart = Assemble(withoutRecordedCycle).size();
    for (qsizetype size = 0; size < whole.size(); ++size) {
        if (size == optionalPartStart) {
            EXPECT_NO_THROW(Load(whole.left(size)));
            continue;
        }
        EXPECT_THROW(Load(whole.left(size)), RTE::Exception) << size;
    }
}

TEST(TimestampsFile, AHugeNameLengthIsNeverAllocated)
{
    QByteArray bytes = Assemble(PprExample());
    bytes[16] = char(0x7F); // the byte count of "FormatVersion"
    EXPECT_THROW(Load(bytes), RTE::FileError);
}

// A device that can only be read front to back, so the reader cannot ask how much is left.
class SequentialBuffer : public QIODevice
{
public:
    void setData(const QByteArray& data)
    {
        m_data = data;
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, m_data.size() - m_offset);
        if (count <= 0)
            return -1;
        std::memcpy(data, m_data.constData() + m_offset, std::size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

TEST(TimestampsFile, ACountBeyondASequentialStreamEndsAtItsEnd)
{
    CurrentForm form = PprExample();
    form.cdmCount = std::int64_t(1) << 62;
    SequentialBuffer device;
    device.setData(Assemble(form));
    EXPECT_THROW(CycleTimestamps::load(device), RTE::FileError);

    SequentialBuffer whole;
    whole.setData(Assemble(PprExample()));
    ExpectSameCycle(CycleTimestamps::load(whole), PprCycle());
}

TEST(TimestampsFile, DevicesAreOpenedForReadingOrMustBeWritable)
{
    QBuffer closed;
    closed.setData(Assemble(PprExample()));
    EXPECT_EQ(CycleTimestamps::load(closed).cycle(), 9u);
    EXPECT_TRUE(closed.isOpen());

    QFile missing(QDir::tempPath() + "/no-such-folder-for-timestamps/Timestamps.bin");
    try {
        CycleTimestamps::load(missing);
        ADD_FAILURE() << "no exception";
    } catch (const RTE::FileOpenError& e) {
        EXPECT_EQ(e.message(), "Error opening file 'Cannot open hypersampling timestamps'");
    }

    const struct
    {
        QIODevice::OpenMode mode;
        QString message;
    } outputs[] = {{QIODevice::NotOpen, "Output device is not open"},
                   {QIODevice::ReadOnly, "Cannot write to output device"}};
    for (const auto& output : outputs) {
        QBuffer buffer;
        if (output.mode != QIODevice::NotOpen)
            buffer.open(output.mode);
        try {
            PprCycle().store(buffer);
            ADD_FAILURE() << "no exception";
        } catch (const RTE::InvalidRequest& e) {
            EXPECT_EQ(e.message(), output.message);
        }
    }
}

TEST(TimestampsFolder, StoreThenLoadGivesTheSameCycleAndNeverOverwrites)
{
    QTemporaryDir dir;
    const CycleTimestamps cycle = PprCycle();
    cycle.store(dir.path());
    ExpectSameCycle(CycleTimestamps::load(dir.path() + "/"), cycle);

    const QString path = dir.path() + "/Timestamps.bin";
    const QByteArray before = FileTest::read(path);
    CurrentForm other = PprExample();
    other.absoluteCycle = 8;
    try {
        Load(Assemble(other)).store(dir.path() + "/");
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidRequest& e) {
        EXPECT_EQ(e.message(), "Cannot open '" + path + "'");
    }
    EXPECT_EQ(FileTest::read(path), before);
}

TEST(TimestampsFolder, AFailedStoreLeavesNoFile)
{
    QTemporaryDir dir;
    CycleTimestamps::Settings settings;
    settings.start = TimeSpan(0);
    settings.nextStart = TimeSpan(100);
    settings.pprSteps = {Mv::Interval<RTE::CrankAngle>()};
    const CycleTimestamps unwritable(settings, {}, {});
    EXPECT_THROW(unwritable.store(dir.path()), std::bad_optional_access);
    EXPECT_FALSE(QFile::exists(dir.path() + "/Timestamps.bin"));
    {
        SettingsTest::ScopedFileSizeLimit limit(100);
        try {
            PprCycle().store(dir.path());
            ADD_FAILURE() << "no exception";
        } catch (const RTE::InvalidRequest& e) {
            EXPECT_EQ(e.message(), "Cannot write to output device");
        }
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/Timestamps.bin"));
}

TEST(LegacyTimestampsFile, LoadsAsACycleWithTheEndMissing)
{
    const QByteArray bytes = Assemble(LegacyExample());
    ASSERT_EQ(bytes.size(), 324 + 8 * 8);
    const CycleTimestamps cycle = Load(bytes, &CycleTimestamps::loadLegacyFormat);
    EXPECT_TRUE(cycle.isEndMissing());
    EXPECT_EQ(cycle.start(), TimeSpan(10 * us));
    EXPECT_EQ(cycle.degreesPerCycle(), RTE::DegreesPerCycle(360));
    EXPECT_EQ(cycle.cdmsPerCycle(), 4u);
    EXPECT_EQ(cycle.minimalPprDistance(), RTE::CrankAngle(90, 360));
    EXPECT_EQ(cycle.cycle(), 0u);
    EXPECT_TRUE(cycle.isPrePprCycle());
    // CDM step 90 degrees from -180; the last exposure lies past the last CDM.
    EXPECT_EQ(double(*cycle.crankAngleAt(0)), -180 + 30.0);
    EXPECT_EQ(double(*cycle.crankAngleAt(3)), 90.0);
    EXPECT_EQ(cycle.exposureTimeAt(3), TimeSpan(110 * us));

    LegacyForm old = LegacyExample();
    old.version = 1;
    EXPECT_EQ(Load(Assemble(old), &CycleTimestamps::loadLegacyFormat).degreesPerCycle(), RTE::DegreesPerCycle(720));
}

TEST(LegacyTimestampsFile, OneOrTwoExposuresKeepTheMinimalDistanceInsideTheCycle)
{
    for (const std::vector<std::int64_t>& exposures : {std::vector<std::int64_t>{20 * us}, {20 * us, 30 * us}}) {
        LegacyForm form = LegacyExample();
        form.degrees = 720;
        form.exposures = exposures;
        const RTE::CrankAngle distance =
            Load(Assemble(form), &CycleTimestamps::loadLegacyFormat).minimalPprDistance();
        EXPECT_LT(double(distance), 360.0);
        EXPECT_GT(double(distance), 359.999);
    }
}

TEST(LegacyTimestampsFile, AStartBeyondTheRangeSaturates)
{
    LegacyForm form = LegacyExample();
    form.startMicroseconds = -1e20;
    EXPECT_EQ(Load(Assemble(form), &CycleTimestamps::loadLegacyFormat).start(), TimeSpan::Minimum());
    form.startMicroseconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(Load(Assemble(form), &CycleTimestamps::loadLegacyFormat), RTE::Exception);
}

struct LegacyBrokenCase
{
    const char* name;
    std::function<QByteArray()> bytes;
    QString text;
};

void PrintTo(const LegacyBrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class LegacyTimestampsFileBroken : public ::testing::TestWithParam<LegacyBrokenCase>
{
};

TEST_P(LegacyTimestampsFileBroken, IsAReadError)
{
    try {
        Load(GetParam().bytes(), &CycleTimestamps::loadLegacyFormat);
        ADD_FAILURE() << "no exception";
    } catch (const RTE::FileReadError& e) {
        EXPECT_EQ(e.message(), "Error reading from file '" + GetParam().text + "'");
    }
}

LegacyForm Changed(const std::function<void(LegacyForm&)>& change)
{
    LegacyForm form = LegacyExample();
    change(form);
    return form;
}

const QString corrupt = "Corrupt data for hypersampling timestamps";

INSTANTIATE_TEST_SUITE_P(
    Files, LegacyTimestampsFileBroken,
    ::testing::Values(
        LegacyBrokenCase{"Nanoseconds",
                         [] { return Assemble(Changed([](LegacyForm& f) { f.unit = "ns"; })); },
                         "Invalid unit for timestamps - this version only supports ps but not ns"},
        LegacyBrokenCase{"NoExposures",
                         [] { return Assemble(Changed([](LegacyForm& f) { f.exposureCount = 0; })); },
                         "Exposure timestamps are missing"},
        LegacyBrokenCase{"NoCdms", [] { return Assemble(Changed([](LegacyForm& f) { f.cdmCount = -4; })); },
                         "CDM timestamps are missing"},
        LegacyBrokenCase{"ShortHeader", [] { return Assemble(LegacyExample()).left(323); }, corrupt},
        LegacyBrokenCase{"PositionPastTheEnd",
                         [] { return Assemble(Changed([](LegacyForm& f) { f.cdmPosition = 100000; })); }, corrupt},
        LegacyBrokenCase{"NegativePosition",
                         [] { return Assemble(Changed([](LegacyForm& f) { f.cdmPosition = -8; })); }, corrupt},
        LegacyBrokenCase{"CountPastTheEnd",
                         [] { return Assemble(Changed([](LegacyForm& f) { f.cdmCount = 0x7FFFFFFF; })); }, corrupt},
        LegacyBrokenCase{"LastValueCut", [] { return Assemble(LegacyExample()).chopped(1); }, corrupt}));

TEST(OldLegacyTimestampsFile, ReadsBothCountWidthsInTicksOf200ns)
{
    for (bool wide : {true, false}) {
        const CycleTimestamps cycle = Load(Assemble(OldLegacyExample(wide)), &CycleTimestamps::loadOldLegacyFormat);
        EXPECT_EQ(cycle.degreesPerCycle(), RTE::DegreesPerCycle(720)) << wide;
        EXPECT_EQ(cycle.start(), TimeSpan(5 * 200000)) << wide;
        EXPECT_EQ(cycle.cdmsPerCycle(), 2u) << wide;
        EXPECT_EQ(cycle.exposureCount(), 3u) << wide;
        EXPECT_EQ(cycle.exposureTimeAt(2), TimeSpan(30 * 200000)) << wide;
        EXPECT_EQ(cycle.minimalPprDistance(), RTE::CrankAngle(240, 720)) << wide;
        EXPECT_TRUE(cycle.isEndMissing()) << wide;
    }
}

TEST(OldLegacyTimestampsFile, BlocksThatCannotBeReadAreEmpty)
{
    OldLegacyForm negative = OldLegacyExample(true);
    negative.exposures.clear();
    negative.exposureCount = -3;
    const CycleTimestamps cycle = Load(Assemble(negative), &CycleTimestamps::loadOldLegacyFormat);
    EXPECT_FALSE(cycle.containsExposures());
    EXPECT_EQ(cycle.cdmCount(), 2u);

    // A count past the end empties both blocks, and a cycle needs CDMs.
    OldLegacyForm huge = OldLegacyExample(false);
    huge.exposureCount = 0x7FFFFFFF;
    EXPECT_THROW(Load(Assemble(huge), &CycleTimestamps::loadOldLegacyFormat), RTE::InvalidArgumentError);
}

TEST(OldLegacyTimestampsFile, AFileWithoutSignatureOrStartIsCorrupt)
{
    QByteArray unsigned_ = Assemble(OldLegacyExample(true));
    unsigned_[8] = 'S';
    for (const QByteArray& bytes : {unsigned_, Assemble(OldLegacyExample(true)).left(39), Assemble(OldLegacyExample(true)).left(51)}) {
        try {
            Load(bytes, &CycleTimestamps::loadOldLegacyFormat);
            ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
        } catch (const RTE::FileReadError& e) {
            EXPECT_EQ(e.message(), "Error reading from file '" + corrupt + "'");
        }
    }
}

TEST(TimestampsFolder, PrefersTheCurrentFormThenTheOldestThenTheOlder)
{
    QTemporaryDir dir;
    try {
        CycleTimestamps::load(dir.path());
        ADD_FAILURE() << "no exception";
    } catch (const RTE::InvalidRequest& e) {
        EXPECT_EQ(e.message(), "Hypersampling timestamp data is missing");
    }

    FileTest::write(dir.path() + "/HyperSamplingTimeStamps.bin", Assemble(LegacyExample()));
    EXPECT_EQ(CycleTimestamps::load(dir.path()).cdmsPerCycle(), 4u);
    FileTest::write(dir.path() + "/HyperSamplingData.bin", Assemble(OldLegacyExample(true)));
    EXPECT_EQ(CycleTimestamps::load(dir.path()).cdmsPerCycle(), 2u);
    PprCycle().store(dir.path());
    EXPECT_EQ(CycleTimestamps::load(dir.path()).cycle(), 9u);
}

} // namespace

} // namespace cycle_timestamps_files_test_file
