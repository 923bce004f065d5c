// Lists the sets of a folder of 10,000 sets (each a folder and its ".set" file) with
// GetSetNamesFromPath beside a plain std::filesystem::directory_iterator walk that keeps the
// ".set" files' paths without the suffix, alternately, and prints the ratios of the best times.
// Run by hand: bench_set_listing [scratch folder] [set count] [rounds], by default 10000 sets
// and 10 rounds.
#include "BenchSupport.h"

#include "Cohort/SetTools.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
    QTemporaryDir scratch(base + "/bench_set_listing-XXXXXX");
    if (!scratch.isValid() || count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_set_listing [scratch folder] [set count] [rounds]\n");
        return 1;
    }
    const fs::path root = scratch.path().toStdString();
    for (int i = 0; i < count; ++i) {
        const fs::path set = root / ("Set" + std::to_string(100000 + i).substr(1));
        fs::create_directory(set);
        std::ofstream(set.string() + ".set") << "// set\n\n#GROUP Sets\nSetType = 256;\n";
    }

    std::size_t theirCount = 0;
    qsizetype ourCount = 0;
    bench::CompareRounds(
        ("List " + std::to_string(count) + " sets of a folder").c_str(), rounds, "directory_iterator",
        [&] {
            std::vector<std::string> sets;
            for (const fs::directory_entry& entry : fs::directory_iterator(root))
                if (entry.is_regular_file() && entry.path().extension() == ".set")
                    sets.push_back((entry.path().parent_path() / entry.path().stem()).string());
            theirCount = sets.size();
        },
        "GetSetNamesFromPath",
        [&] {
            ourCount = SetApi::GetSetNamesFromPath(scratch.path(), false).size();
            return true;
        },
        [] {});
    if (theirCount != std::size_t(count) || ourCount != count) {
        std::fprintf(stderr, "listed %zu and %lld sets of %d\n", theirCount, static_cast<long long>(ourCount), count);
        return 1;
    }
    return 0;
}
