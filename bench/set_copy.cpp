// Copies a set of 4 MiB buffer files (its folder and its ".set" file) with the set factory's
// copy by name and with its copy with progress, each beside std::filesystem::copy of the folder
// and the file, alternately, and prints the ratios of the best wall-clock times and of the best
// processor times of the process; then copies it by name onto the set of the round before, beside
// each of its files written beside its place, synced and renamed over it. Run by hand:
// bench_set_copy [scratch folder] [file count] [rounds], by default 100 files (about 2 GiB free
// needed) and 6 rounds; 1000 files give the full case (about 17 GiB).
#include "BenchSupport.h"
#include "FolderBytes.h"

#include "Cohort/C_SetFactory.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

void RemoveSet(const fs::path& set)
{
    fs::remove_all(set);
    fs::remove(fs::path(set.string() + ".set"));
}

// Best times of one set copy beside the standard library's copy of the same files.
void Compare(const char* label, const fs::path& source, const fs::path& target, int rounds,
             const std::function<bool()>& copySet)
{
    bench::CompareRounds(
        label, rounds, "std::filesystem::copy",
        [&] {
            fs::copy(source, target, fs::copy_options::recursive);
            fs::copy_file(fs::path(source.string() + ".set"), fs::path(target.string() + ".set"));
        },
        "set factory", copySet, [&] { RemoveSet(target); });
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int count = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 6;
    QTemporaryDir scratch(base + "/bench_set_copy-XXXXXX");
    if (!scratch.isValid() || count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_set_copy [scratch folder] [file count] [rounds]\n");
        return 1;
    }
    const fs::path root = scratch.path().toStdString();
    const fs::path source = root / "Source";
    const fs::path target = root / "Target";
    std::mt19937 random(4);
    fs::create_directories(source);
    for (int i = 0; i < count; ++i)
        bench::WriteRandomFile((source / ("B" + std::to_string(100001 + i).substr(1) + ".im7")).string(),
                               std::size_t(4) << 20, random);
    std::ofstream(source.string() + ".set") << "// set file <" << source.string() << "> created by NoRix\n\n"
                                            << "#GROUP Sets\nSetType = 256;\n";

    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    const QString from = QString::fromStdString(source.string());
    const QString to = QString::fromStdString(target.string());
    const std::string files = std::to_string(count) + " files of 4 MiB";
    Compare(("Copy by name, " + files).c_str(), source, target, rounds,
            [&] { return factory.Copy(from, to, false, false); });
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    Compare(("Copy with progress, " + files).c_str(), source, target, rounds,
            [&] { return factory.Copy(from, to, control, feedback, false, true); });
    // Every round copies onto the set of the round before, beside a peer that replaces each of its
    // files safely.
    if (!factory.Copy(from, to, false, false))
        return 1;
    const bench::Folder bytes = bench::ReadFolder(from);
    const std::string safe = (root / "Safe").string();
    bench::WriteFolder(bytes, safe);
    bench::CompareRounds(("Copy onto a set, beside safe replacements, " + files).c_str(), rounds,
                         "write, fsync, rename", [&] { bench::ReplaceFolderFiles(bytes, safe); }, "set factory",
                         [&] { return factory.Copy(from, to, false, true); }, [] {});
    return 0;
}
