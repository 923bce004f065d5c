// Appends 100,000 scatter plots of 1,000 2-D points to a scatter-plot set and loads every plot
// back, beside plain POSIX write and read calls moving the same files' bytes. Run by hand:
// bench_scatter_set [folder] [rounds] [plots].
#include "BenchSupport.h"
#include "FolderBytes.h"

#include "Cohort/ScatterPlotSet.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures a scatter-plot set's append and load speed against raw file calls on identical bytes.
// The set is written once first, so its files can be read into memory as the payload of the plain
// writes. The append rounds then rewrite the set at the same path, and the load rounds read what
// the last of them left there.
constexpr unsigned Points = 1000;

// The flag beside the second coordinate is false for n = 0, 7, 14 up to 994, so 143 of the 1000
// points carry a mixed pair of flags.
DataObjects::ScatterPlot MakePlot()
{
    DataObjects::ScatterPlot::Points points;
    for (unsigned n = 0; n < Points; ++n)
        points.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{0.5 * n, true}, {1.0 - 0.25 * n, n % 7 != 0}});
    return DataObjects::ScatterPlot(points, {Mv::LinearScale(1.0, 0.0, "mm", "x"), Mv::LinearScale(2.0, 1.0, "mm", "y")},
                                    {"x", "y"});
}

void Append(const QString& path, const DataObjects::ScatterPlot& plot, unsigned plots)
{
    std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Create(path, "bench", true);
    for (unsigned p = 0; p < plots; ++p)
        set->AppendScatterPlot(plot);
    // Closing belongs to the timed work, and it comes before anything reads the folder back.
    set->Close();
}

bool LoadEveryPlot(const QString& path, unsigned plots)
{
    std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Open(path);
    std::uint64_t points = 0;
    for (unsigned p = 0; p < set->getSize(); ++p)
        points += set->LoadScatterPlot(p).GetPointCount();
    // The loop follows the set's own size, so a set holding too few or too many plots fails here.
    // The product is widened first: 5,000,000 plots would give 5e9 points, beyond 32 bits.
    return points == std::uint64_t(plots) * Points;
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const unsigned plots = argc > 3 ? unsigned(std::atoi(argv[3])) : 100000;
    QTemporaryDir folder(parent + "/bench_scatter_set-XXXXXX");
    if (!folder.isValid())
        return 1;
    const DataObjects::ScatterPlot plot = MakePlot();
    const QString path = folder.path() + "/set";
    const std::string plainPath = (folder.path() + "/plain").toStdString();
    Append(path, plot, plots);
    const bench::Folder stored = bench::ReadFolder(path);
    std::printf("%u plots of %u 2-D points, %zu files of %.1f MB\n", plots, Points, stored.names.size(),
                stored.total / 1048576.0);

    bench::CompareRounds(
        "Append", rounds, "write(2) of the files", [&] { bench::WriteFolder(stored, plainPath); }, "AppendScatterPlot",
        [&] {
            Append(path, plot, plots);
            return true;
        },
        [] {});
    bench::CompareRounds(
        "Load every plot", rounds, "read(2) of the files", [&] { bench::ReadFolder(path); }, "LoadScatterPlot",
        [&] { return LoadEveryPlot(path, plots); }, [] {});
    return 0;
}
