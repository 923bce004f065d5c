// What set operations cost at N, 2N and 4N of what they read, so that a cost that grows faster
// than what it reads shows: each row prints the best time at each size and its ratio to the time
// at N (work that is linear in the input gives about 2 and 4; a cost per item that stays the same,
// about 1 and 1).
//   trash put        one put into a trash can that holds N sets (factory cache off, then on)
//   set listing      GetSetNamesFromPath of a multi-set folder of N sub-sets, the sub-sets left out
//   copy keeping     Copy onto a set of N buffer files that keeps the target's other entries
//   snippets         the time snippets of all N exposures of a recording, its trace 10 N samples
//   3-D stamps       getIndex of each of the N time stamps of a 3-D object set, per look-up
//   name shortening  shortenRecursive of a folder of N sets with long names
// Run by hand: bench_set_library_scaling [scratch folder] [N] [rounds] [row], by default N = 400,
// 3 rounds and every row (else the rows whose label begins with the text given).
#include "BenchSupport.h"
#include "RecordingTestSet.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/HypersampledTraces.h"
#include "Cohort/MultiSet.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/SetNameShortening.h"
#include "Cohort/SetTools.h"
#include "Cohort/SetTrashCan.h"

#include "Keel/CycleTimestamps.h"
#include "Keel/TimeStamp.h"
#include "Stratum/BufferAndFrameAttributes.h"
#include "Stratum/I_Buffer.h"
#include "Tessera/Object3D.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/Trace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A recording whose analog traces are those given.
class TracedRecording : public SetTest::RecordingTestSet
{
public:
    using RecordingTestSet::RecordingTestSet;
    bool hasTraces() const override { return !traces.empty(); }
};

SetApi::C_SetFactory& Factory()
{
    return SetApi::C_SetFactory::Instance();
}

// A set of the folder kind at the path: its ".set" file and a folder with one file.
void WriteSet(const QString& path, const QString& title = QString())
{
    QDir().mkpath(path);
    QFile file(path + ".set");
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write("// set\n\n#GROUP Sets\nSetType = 2;\nSetTitle = \"" + title.toUtf8() + "\";\n");
    QFile item(path + "/B00001.im7");
    if (!item.open(QIODevice::WriteOnly))
        std::abort();
}

// A fresh folder below the scratch folder.
QString Folder(const QString& scratch, const QString& name)
{
    const QString folder = scratch + '/' + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The best of the rounds, each run with a fresh setup.
double Best(int rounds, const std::function<void()>& setup, const std::function<void()>& run)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        setup();
        best = std::min(best, bench::Seconds(run, 1));
    }
    return best;
}

// The rows to run: those whose label begins with this.
QString& Wanted()
{
    static QString wanted;
    return wanted;
}

// Prints the row: the time at N, 2N and 4N, and the ratios to the first.
void Row(const char* label, const char* unit, int n, const std::function<double(int)>& timeAt)
{
    if (!QString::fromLatin1(label).startsWith(Wanted()))
        return;
    double first = 0.0;
    std::printf("%-34s", label);
    for (int size = n; size <= 4 * n; size *= 2) {
        const double time = timeAt(size);
        if (size == n)
            first = time;
        std::printf("  %7d: %9.3f %s (%4.1fx)", size, time * 1e3, unit, time / first);
    }
    std::printf("\n");
    std::fflush(stdout);
}

std::unique_ptr<DataObjects::Object3D> Triangle()
{
    DataObjects::Object3D::Vertices vertices;
    for (int v = 0; v < 3; ++v)
        vertices.emplace_back(float(v), float(v == 1), float(v == 2));
    DataObjects::Object3D::Normals normals(3, Math::Vector3T<float>(0.0f, 0.0f, 1.0f));
    return std::make_unique<DataObjects::Object3D>(std::move(vertices), std::move(normals),
                                                   DataObjects::Object3D::Indices{0, 1, 2});
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int n = argc > 2 ? std::atoi(argv[2]) : 400;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    Wanted() = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QTemporaryDir scratch(base + "/bench_set_library_scaling-XXXXXX");
    if (!scratch.isValid() || n <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_set_library_scaling [scratch folder] [N] [rounds] [row]\n");
        return 1;
    }
    const QString root = scratch.path();
    std::printf("best of %d rounds; time at each size, and its ratio to the time at N\n", rounds);

    constexpr int Puts = 50;
    for (const bool cache : {false, true}) {
        Row(cache ? "trash put, factory cache on" : "trash put, factory cache off", "ms/put", n, [&](int size) {
            QString trash;
            QString project;
            return Best(
                       rounds,
                       [&] {
                           Factory().EnableCache(false);
                           Factory().EnableCache(cache);
                           trash = Folder(root, "Trash");
                           project = Folder(root, "Project");
                           for (int i = 0; i < size; ++i)
                               WriteSet(trash + QStringLiteral("/Held%1").arg(i));
                           for (int i = 0; i < Puts; ++i)
                               WriteSet(project + QStringLiteral("/Put%1").arg(i % 10));
                           // The trash can learns what it holds at its first put.
                           WriteSet(project + "/First");
                           SetApi::SetTrashCan(trash, project).put(project + "/First");
                       },
                       [&] {
                           SetApi::SetTrashCan can(trash, project);
                           for (int i = 0; i < Puts; ++i) {
                               const QString set = project + QStringLiteral("/Put%1").arg(i % 10);
                               if (!QFileInfo::exists(set + ".set"))
                                   WriteSet(set);
                               if (!can.put(set))
                                   std::abort();
                           }
                       }) /
                   Puts;
        });
    }
    Factory().EnableCache(false);

    Row("set listing of a multi-set", "ms", n * 4, [&](int size) {
        const QString path = Folder(root, "Loop");
        {
            const std::unique_ptr<SetApi::MultiSet> loop =
                SetApi::MultiSet::Create(path, "Loop", SetApi::I_Set::SET_TYPE_IMAGE);
            for (int i = 0; i < size; ++i) {
                const QString name = QStringLiteral("Cycle%1").arg(i, 6, 10, QLatin1Char('0'));
                WriteSet(path + '/' + name);
                loop->AppendSubSet(name, {});
            }
        }
        return Best(
            rounds, [] {},
            [&] {
                if (!SetApi::GetSetNamesFromPath(path, true).isEmpty())
                    std::abort();
            });
    });

    Row("copy keeping the target's entries", "ms", n * 10, [&](int size) {
        const QString source = Folder(root, "Source");
        WriteSet(source);
        QString target;
        return Best(
            rounds,
            [&] {
                target = Folder(root, "Target");
                WriteSet(target);
                for (int i = 0; i < size; ++i)
                    QFile(target + QStringLiteral("/B%1.im7").arg(i + 2, 5, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
            },
            [&] {
                if (!Factory().Copy(source, target, false, false))
                    std::abort();
            });
    });

    Row("snippets of all exposures", "ms", n * 4, [&](int size) {
        auto recording = std::make_shared<TracedRecording>(unsigned(size));
        auto trace = std::make_shared<DataObjects::Trace>(QStringLiteral("pressure"));
        for (int t = 0; t < 10 * size; ++t)
            trace->append(0.0001 * t, double(t));
        trace->setXScaleProperties(QStringLiteral("ms"), QStringLiteral("time"));
        recording->traces = {trace};
        RTE::CycleTimestamps::Settings settings;
        settings.degreesPerCycle = 720.0;
        settings.start = RTE::TimeSpan(0);
        settings.nextStart = RTE::TimeSpan(std::int64_t(size) * 1000000);
        std::vector<RTE::TimeSpan> exposures;
        for (int i = 0; i < size; ++i)
            exposures.emplace_back(std::int64_t(i) * 1000000);
        const RTE::CycleTimestamps timestamps(settings, {}, exposures);
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        buffer->CreateImageFrame(2, 2, 1, BufferApi::DT_WORD);
        BufferApi::C_BufferAttributes attributes(buffer.get());
        attributes.SetString("DevDataSources", "1");
        attributes.SetString("DevDataName0", "ADC 1 channel 1");
        return Best(
            rounds, [] {},
            [&] {
                const SetApi::Private::HypersampledTraces traces(recording, timestamps);
                for (int i = 0; i < size; ++i)
                    traces.addSnippetsTo(*buffer, unsigned(i), std::nullopt);
            });
    });

    Row("3-D stamps, one look-up", "us", n * 4, [&](int size) {
        const QString path = root + "/Objects";
        QDir(path).removeRecursively();
        std::vector<RTE::TimeStamp> stamps;
        {
            const std::unique_ptr<SetApi::Object3DSet> set = SetApi::Object3DSet::create(path, "objects");
            for (int i = 0; i < size; ++i) {
                const QString stamp = QStringLiteral("2024-05-01T%1:%2:%3,5+00:00")
                                          .arg(i / 3600, 2, 10, QLatin1Char('0'))
                                          .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                          .arg(i % 60, 2, 10, QLatin1Char('0'));
                const std::unique_ptr<DataObjects::Object3D> object = Triangle();
                object->getAttributes().setAttributeValue("Timestamp", stamp);
                set->appendWithAbsoluteTransformation(*object);
                stamps.push_back(RTE::TimeStamp::FromISO8601String(stamp));
            }
        }
        const std::unique_ptr<SetApi::Object3DSet> set = SetApi::Object3DSet::open(path);
        set->getIndex(stamps.front());
        return Best(
                   rounds, [] {},
                   [&] {
                       for (const RTE::TimeStamp& stamp : stamps)
                           if (!set->getIndex(stamp))
                               std::abort();
                   }) *
               1e3 / size;
    });

    Row("name shortening of a folder", "ms", n / 4, [&](int size) {
        QString folder;
        return Best(
            rounds,
            [&] {
                folder = Folder(root, "Long");
                for (int i = 0; i < size; ++i)
                    WriteSet(folder + QStringLiteral("/ALongSetNameOfTheScan%1").arg(i, 5, 10, QLatin1Char('0')));
            },
            [&] {
                if (SetApi::SetNameShortening::shortenRecursive(folder, {}, false).newNames.size() != std::size_t(size))
                    std::abort();
            });
    });
    return 0;
}
