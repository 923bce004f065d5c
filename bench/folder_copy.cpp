// Copies a folder of 64 files of 16 MiB and 1,000 small files with RTE::FileSystem::CopyFolder
// and with a recursive std::filesystem::copy, alternately, and prints the ratio. Run by hand:
// bench_folder_copy [scratch folder], which needs about 3 GiB free there.
#include "BenchSupport.h"

#include "Keel/ActivityControl.h"
#include "Keel/ActivityFeedback.h"
#include "Keel/OperatingSystem/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Wall-clock time of one run of work, in seconds. It covers the time spent waiting for the disk as
// well as the processor time, and the steady clock is not moved by changes of the system time.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // The XXXXXX is replaced to give a unique name, and the destructor removes the folder with
    // everything in it, so source and copies vanish on return.
    QTemporaryDir scratch(base + "/bench_folder_copy-XXXXXX");
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", qPrintable(base));
        return 1;
    }
    const fs::path root = scratch.path().toStdString();
    const fs::path source = root / "source";
    // A fixed seed gives the files the same contents in every run.
    std::mt19937 random(64);
    fs::create_directories(source / "large");
    for (int i = 0; i < 64; ++i)
        bench::WriteRandomFile((source / "large" / ("block" + std::to_string(i) + ".bin")).string(),
                               std::size_t(16) << 20, random);
    // i / 100 spreads the files over ten folders: item 0 goes to small0 with 200 bytes, item 999
    // to small9 with 1199 bytes. create_directories accepts a folder that is already there, so it
    // may be called for each file.
    for (int i = 0; i < 1000; ++i) {
        const fs::path folder = source / ("small" + std::to_string(i / 100));
        fs::create_directories(folder);
        bench::WriteRandomFile((folder / ("item" + std::to_string(i) + ".txt")).string(), 200 + std::size_t(i), random);
    }

    RTE::ActivityControl control;
    RTE::ActivityFeedback feedback;
    double ours = 1e30;
    double standard = 1e30;
    const fs::path target = root / "target";
    // The removal stays outside the timed part and must follow each copy: fs::copy without an
    // overwrite option throws on a file that already exists, and both copies write to the same
    // target. It also keeps no more than one copy of the 1 GiB source on the disk.
    const auto standardCopy = [&] {
        standard = std::min(standard, Seconds([&] { fs::copy(source, target, fs::copy_options::recursive); }));
        fs::remove_all(target);
    };
    const auto ourCopy = [&] {
        ours = std::min(ours, Seconds([&] {
                            RTE::FileSystem::CopyFolder(QString::fromStdString(source.string()),
                                                        QString::fromStdString(target.string()), control, feedback,
                                                        false, true, {}, false);
                        }));
        fs::remove_all(target);
    };
    bench::Alternate(6, standardCopy, ourCopy);
    std::printf("folder of 64 x 16 MiB and 1000 small files, best of 6\n");
    std::printf("std::filesystem::copy  %8.3f s\n", standard);
    // A ratio above 1 means CopyFolder was slower: 1.5 s against 1.2 s prints 1.25.
    std::printf("CopyFolder             %8.3f s   ratio %.2f\n", ours, ours / standard);
    return 0;
}
