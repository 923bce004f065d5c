// Stores that cannot be made, as a user meets them: into a folder that may not be written, below a
// file that stands where a folder belongs, and onto a disk that fills. Every store road fails at
// once, and its message names the path that the caller gave with the system's reason, never the
// hidden part that a store writes beside its target.
#include "ParticleSetStoreSupport.h"
#include "RecordingTestSupport.h"

#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_Set.h"
#include "Cohort/DataObjectSerialization/StoreBufferLibFile.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/Exception.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/ImageBuffer.h"
#include "Tessera/Object3D.h"
#include "Tessera/ScatterPlot.h"
#include "Tessera/XYPlotList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <unistd.h>

namespace store_failure_messages_test_file {

namespace {

using SetApi::I_Set;

// What each road stores: enough bytes that a disk filling behind the set's own files fails it in
// its data.
constexpr unsigned Items = 2000;

// Pixels that no codec packs into a few bytes.
unsigned short Pixel(unsigned k)
{
    return static_cast<unsigned short>((k * 2654435761u) >> 7);
}

std::unique_ptr<BufferApi::I_Buffer> Buffer()
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    auto* frame = dynamic_cast<BufferApi::I_FrameImage*>(buffer->CreateImageFrame(128, 128, 1, BufferApi::DT_WORD));
    auto* pixels = static_cast<unsigned short*>(frame->GetImagePlaneData(0));
    for (unsigned k = 0; k < 128 * 128; ++k)
        pixels[k] = Pixel(k);
    return buffer;
}

std::unique_ptr<DataObjects::ImageBuffer<unsigned short>> Images()
{
    auto images = std::make_unique<DataObjects::ImageBuffer<unsigned short>>(128, 128, 1, 1, 0, false);
    unsigned short* pixels = images->getFrame(0).getPlane(0).GetRawPointer();
    for (unsigned k = 0; k < 128 * 128; ++k)
        pixels[k] = Pixel(k);
    return images;
}

DataObjects::ScatterPlot Scatter()
{
    DataObjects::ScatterPlot::Points values;
    for (unsigned p = 0; p < Items; ++p)
        values.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{double(p), true}, {-double(p), true}});
    return DataObjects::ScatterPlot(values, {Mv::LinearScale(), Mv::LinearScale()});
}

DataObjects::XYPlotList Plots()
{
    std::vector<DataObjects::XYPlotPoint> values;
    for (unsigned p = 0; p < Items; ++p)
        values.push_back({double(p), 1.0, true, 0.0});
    return DataObjects::XYPlotList({DataObjects::XYPlot(QStringLiteral("p"), values, Mv::LinearScale(), Mv::LinearScale())});
}

std::unique_ptr<DataObjects::Object3D> Object()
{
    DataObjects::Object3D::Vertices vertices;
    DataObjects::Object3D::Indices indices;
    for (unsigned v = 0; v < Items; ++v) {
        vertices.emplace_back(float(v), 0.0f, 1.0f);
        indices.push_back(v);
    }
    DataObjects::Object3D::Normals normals(vertices.size(), Math::Vector3T<float>(0.0f, 0.0f, 1.0f));
    return std::make_unique<DataObjects::Object3D>(std::move(vertices), std::move(normals), std::move(indices));
}

// A store road: stores into the path the caller gives, raising RTE::Exception when it cannot.
struct Road
{
    const char* name;
    std::function<void(const QString& path)> store;
    // The path as the caller names what it stores: the set, or the file.
    QString suffix;
    // Whether a store replaces what an earlier one stored; else it refuses.
    bool replaces = true;
};

const std::vector<Road>& Roads()
{
    static const std::vector<Road> roads = {
        {"particle set", [](const QString& path) { SetApi::C_ParticleFieldSet::Store(path, *ParticleSetStore::Field(Items), 0); }, {}},
        {"buffer set",
         [](const QString& path) {
             SetApi::C_Set set(path, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
             set.AppendBuffer(Buffer().get());
         },
         {}},
        {"buffer set of data objects",
         [](const QString& path) {
             SetApi::C_Set set(path, QStringLiteral("T"), I_Set::SET_TYPE_IMAGE);
             set.append(*Images());
         },
         {}},
        {"stream set",
         [](const QString& path) {
             SetApi::BufferStreamWriter writer(path, I_Set::SET_TYPE_IMAGE_RECORDING, 0);
             writer.Store(RecordingTest::Raw16Image(2, QSize(128, 128)));
             writer.Close();
         },
         {},
         false},
        {"buffer-library file",
         [](const QString& path) {
             SetApi::StoreBufferLibFile writer(path);
             if (!writer.store(*Images()))
                 RTE_THROW(RTE::Exception, writer.error().message);
         },
         QStringLiteral(".im7")},
        {"scatter plot set",
         [](const QString& path) {
             const auto set = SetApi::ScatterPlotSet::Create(path, QStringLiteral("T"), true);
             set->AppendScatterPlot(Scatter());
             set->Close();
         },
         {}},
        {"xy plot set",
         [](const QString& path) {
             const auto set = SetApi::XYPlotSet::Create(path, QStringLiteral("T"));
             set->AppendXYPlotList(Plots());
             set->Close();
         },
         {}},
        {"3-D object set",
         [](const QString& path) {
             const auto set = SetApi::Object3DSet::create(path, QStringLiteral("T"));
             set->appendWithAbsoluteTransformation(*Object());
             set->Close();
         },
         {}},
    };
    return roads;
}

// A store that does not give up at once is ended after this long, as a failure.
constexpr unsigned Patience = 20;

// Runs the store in a child process, after `prepare` there, and tells how it ended.
FullDiskTest::ChildOutcome StoreInChild(const std::function<bool()>& prepare, const std::function<void()>& store)
{
    return FullDiskTest::WriteWithFileSizeLimit(std::uint64_t(RLIM_INFINITY), [&]() -> std::string {
        ::alarm(Patience);
        if (!prepare())
            ::_exit(FullDiskTest::ChildOutcome::Unavailable);
        store();
        return std::string();
    });
}

class StoreFailures : public ::testing::TestWithParam<Road>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        // Whatever the test closed is opened again, so that the folder can go.
        for (const QString& folder : {in(QStringLiteral("ro")), in(QStringLiteral("over"))})
            if (QFileInfo(folder).isDir())
                StoreTest::SetMode(folder, 0700);
    }
    QString in(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // The child's outcome: a refusal whose message names the path as given and its reason, and
    // no part.
    static void ExpectRefusal(const FullDiskTest::ChildOutcome& outcome, const QString& path, const QString& reason)
    {
        if (outcome.code == FullDiskTest::ChildOutcome::Unavailable)
            GTEST_SKIP() << "file modes cannot bind this process";
        ASSERT_EQ(outcome.code, FullDiskTest::ChildOutcome::Refused) << outcome.message;
        const QString message = QString::fromStdString(outcome.message);
        EXPECT_TRUE(message.contains(path)) << outcome.message;
        EXPECT_TRUE(message.contains(reason)) << outcome.message;
        EXPECT_FALSE(message.contains(QStringLiteral(".part"))) << outcome.message;
    }

    QTemporaryDir dir;
};

std::string NameOf(const ::testing::TestParamInfo<Road>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

void PrintTo(const Road& road, std::ostream* os)
{
    *os << road.name;
}

TEST_P(StoreFailures, IntoAFolderThatMayNotBeWritten)
{
    const Road& road = GetParam();
    QDir().mkpath(in(QStringLiteral("ro")));
    StoreTest::SetMode(in(QStringLiteral("ro")), 0555);
    const QString path = in(QStringLiteral("ro/S")) + road.suffix;
    ExpectRefusal(StoreInChild(&StoreTest::BoundByFileModes, [&] { road.store(path); }), path, qt_error_string(EACCES));
}

TEST_P(StoreFailures, OverAStoreInAFolderThatMayNotBeWritten)
{
    const Road& road = GetParam();
    const QString path = in(QStringLiteral("over/S")) + road.suffix;
    QDir().mkpath(in(QStringLiteral("over")));
    road.store(path);
    StoreTest::SetMode(in(QStringLiteral("over")), 0555);
    const FullDiskTest::Tree before = FullDiskTest::TreeOf(in(QStringLiteral("over")));
    // A road that never replaces refuses for what is there, whatever the folder's mode.
    ExpectRefusal(StoreInChild(&StoreTest::BoundByFileModes, [&] { road.store(path); }), path,
                  road.replaces ? qt_error_string(EACCES) : QString());
    EXPECT_EQ(FullDiskTest::Changes(before, FullDiskTest::TreeOf(in(QStringLiteral("over")))), "");
}

TEST_P(StoreFailures, BelowAFile)
{
    const Road& road = GetParam();
    QFile file(in(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = in(QStringLiteral("file/S")) + road.suffix;
    ExpectRefusal(StoreInChild([] { return true; }, [&] { road.store(path); }), path, qt_error_string(ENOTDIR));
}

TEST_P(StoreFailures, OntoADiskThatFills)
{
    const Road& road = GetParam();
    const QString path = in(QStringLiteral("S")) + road.suffix;
    for (const std::uint64_t limit : {0, 1000, 10000}) {
        SCOPED_TRACE("files of at most " + std::to_string(limit) + " bytes");
        const FullDiskTest::ChildOutcome outcome = FullDiskTest::WriteWithFileSizeLimit(limit, [&] {
            ::alarm(Patience);
            road.store(path);
            return std::string();
        });
        ASSERT_EQ(outcome.code, FullDiskTest::ChildOutcome::Refused) << outcome.message;
        const QString message = QString::fromStdString(outcome.message);
        EXPECT_TRUE(message.contains(path)) << outcome.message;
        EXPECT_FALSE(message.contains(QStringLiteral(".part"))) << outcome.message;
        QDir(in(QStringLiteral("S"))).removeRecursively();
        QFile::remove(path + QStringLiteral(".set"));
        QFile::remove(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, StoreFailures, ::testing::ValuesIn(Roads()), NameOf);

} // namespace

} // namespace store_failure_messages_test_file
