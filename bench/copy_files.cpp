// Copies a folder of 4 MiB files and a folder of 1,000 4 KiB files with the set library's
// CopyFiles and with std::filesystem::copy, alternately, and prints the ratios of the best
// wall-clock times and of the best processor times of the process (all threads; steadier on
// a busy machine). Run by hand: bench_copy_files [scratch folder] [large file count] [rounds],
// by default 100 large files (about 1 GiB free needed) and 6 rounds; 1000 large files give the
// full case (about 9 GiB).
#include "BenchSupport.h"

#include "Cohort/C_SetUtilities.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Best times of both copies of one folder.
void Compare(const char* label, const fs::path& source, const fs::path& target, int rounds)
{
    bench::CompareRounds(
        label, rounds, "std::filesystem::copy",
        [&] {
            fs::create_directory(target);
            fs::copy(source, target);
        },
        "CopyFiles",
        [&] {
            fs::create_directory(target);
            return SetApi::C_SetUtilities::CopyFiles(QString::fromStdString(source.string()),
                                                     QString::fromStdString(target.string()), false);
        },
        [&] { fs::remove_all(target); });
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int largeCount = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 6;
    QTemporaryDir scratch(base + "/bench_copy_files-XXXXXX");
    if (!scratch.isValid() || largeCount <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_copy_files [scratch folder] [large file count] [rounds]\n");
        return 1;
    }
    const fs::path root = scratch.path().toStdString();
    std::mt19937 random(4);
    fs::create_directories(root / "large");
    for (int i = 0; i < largeCount; ++i)
        bench::WriteRandomFile((root / "large" / ("B" + std::to_string(100001 + i).substr(1) + ".im7")).string(),
                               std::size_t(4) << 20, random);
    fs::create_directories(root / "small");
    for (int i = 0; i < 1000; ++i)
        bench::WriteRandomFile((root / "small" / ("B" + std::to_string(100001 + i).substr(1) + ".im7")).string(),
                               std::size_t(4) << 10, random);

    const std::string large = std::to_string(largeCount) + " files of 4 MiB";
    Compare(large.c_str(), root / "large", root / "target", rounds);
    Compare("1000 files of 4 KiB", root / "small", root / "target", rounds);
    return 0;
}
