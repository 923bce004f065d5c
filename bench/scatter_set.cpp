// Appends 100,000 scatter plots of 1,000 2-D points to a scatter-plot set and loads every plot
// back, beside plain POSIX write and read calls moving the same files' bytes. Run by hand:
// bench_scatter_set [folder] [rounds] [plots].
#include "BenchSupport.h"

#include "Cohort/ScatterPlotSet.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned Points = 1000;

DataObjects::ScatterPlot MakePlot()
{
    DataObjects::ScatterPlot::Points points;
    for (unsigned n = 0; n < Points; ++n)
        points.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{0.5 * n, true}, {1.0 - 0.25 * n, n % 7 != 0}});
    return DataObjects::ScatterPlot(points, {Mv::LinearScale(1.0, 0.0, "mm", "x"), Mv::LinearScale(2.0, 1.0, "mm", "y")},
                                    {"x", "y"});
}

// The set's files and their bytes, as the peer moves them.
struct Folder
{
    std::vector<std::string> names;
    std::vector<std::vector<char>> bytes;
    std::size_t total = 0;
};

Folder ReadFolder(const QString& path)
{
    Folder folder;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files)) {
        folder.names.push_back(entry.fileName().toStdString());
        std::vector<char> bytes(std::size_t(entry.size()));
        const int fd = ::open(entry.filePath().toLocal8Bit().constData(), O_RDONLY);
        std::size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                std::abort();
            done += std::size_t(got);
        }
        if (fd < 0)
            std::abort();
        ::close(fd);
        folder.total += bytes.size();
        folder.bytes.push_back(std::move(bytes));
    }
    return folder;
}

void WriteFolder(const Folder& folder, const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        const int fd = ::open((path + "/" + folder.names[i]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t done = 0;
        while (fd >= 0 && done < folder.bytes[i].size()) {
            const ssize_t put = ::write(fd, folder.bytes[i].data() + done, folder.bytes[i].size() - done);
            if (put <= 0)
                std::abort();
            done += std::size_t(put);
        }
        if (fd < 0)
            std::abort();
        ::close(fd);
    }
}

void Append(const QString& path, const DataObjects::ScatterPlot& plot, unsigned plots)
{
    std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Create(path, "bench", true);
    for (unsigned p = 0; p < plots; ++p)
        set->AppendScatterPlot(plot);
    set->Close();
}

bool LoadEveryPlot(const QString& path, unsigned plots)
{
    std::unique_ptr<SetApi::ScatterPlotSet> set = SetApi::ScatterPlotSet::Open(path);
    std::uint64_t points = 0;
    for (unsigned p = 0; p < set->getSize(); ++p)
        points += set->LoadScatterPlot(p).GetPointCount();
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
    const Folder stored = ReadFolder(path);
    std::printf("%u plots of %u 2-D points, %zu files of %.1f MB\n", plots, Points, stored.names.size(),
                stored.total / 1048576.0);

    bench::CompareRounds(
        "Append", rounds, "write(2) of the files", [&] { WriteFolder(stored, plainPath); }, "AppendScatterPlot",
        [&] {
            Append(path, plot, plots);
            return true;
        },
        [] {});
    bench::CompareRounds(
        "Load every plot", rounds, "read(2) of the files", [&] { ReadFolder(path); }, "LoadScatterPlot",
        [&] { return LoadEveryPlot(path, plots); }, [] {});
    return 0;
}
