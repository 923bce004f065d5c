// Imports a Tecplot track file of 1 million particle lines (10000 tracks over 100 time steps,
// layout B) into a particle-field set, beside a plain peer that reads the file, parses every
// value with std::from_chars and writes the set's bytes with write(2). Run by hand:
// bench_tecplot_import [folder] [rounds].
#include "BenchSupport.h"

#include "Cohort/ImportParticleFieldSetFromTecplotFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Generates a track file, imports it once untimed, and keeps the bytes of the resulting set in
// memory. Each round then compares a hand-written path, ReadAll, ParseAll and WriteFolder, with a
// complete import of the same input. The plain path does not build the set from its parsed values:
// it writes the stored bytes, so it stands for the reading, parsing and writing without the
// conversion between them. Failed file access or parsing on the plain path aborts the run.
constexpr unsigned Steps = 100;
constexpr unsigned Tracks = 10000;

// Places the tracks on a grid of 100 by 100 positions and moves them 0.01 in x per step, which
// matches the u column. Step 2 of track index 205 gives x 5.02, y 2 (integer division), intensity
// 900 + 205 % 7 = 902, time 2 and track number 1205.
void WriteInput(const std::string& path)
{
    std::string text = "TITLE = \"bench\"\nVARIABLES = \"x\" \"y\" \"z\" \"u\" \"v\" \"w\" \"|V|\" \"I\" \"Time\" \"Track\"\n";
    char line[160];
    for (unsigned s = 0; s < Steps; ++s)
        for (unsigned t = 0; t < Tracks; ++t) {
            // Ten values per line, in the order of the VARIABLES line. main relies on that number
            // when it checks the parse. The longest line stays far below the 160 characters of the
            // buffer, so n is the full length.
            const int n = std::snprintf(line, sizeof line, "%.4f %.4f 0.5 0.01 0 0 0.01 %.1f %u %u\n",
                                        double(t % 100) + 0.01 * s, double(t / 100), 900.0 + t % 7, s, t + 1000);
            text.append(line, std::size_t(n));
        }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size())
        std::abort();
    std::fclose(file);
}

std::vector<char> ReadAll(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        std::abort();
    // The size comes from the position at the end of the file, and the read must deliver exactly
    // that many bytes.
    std::fseek(file, 0, SEEK_END);
    std::vector<char> bytes(std::size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
    return bytes;
}

// The peer's parse: every value of every data line into one array.
std::size_t ParseAll(const std::vector<char>& bytes, std::vector<float>& values)
{
    // clear keeps the capacity, so rounds after the first append without growing the array again.
    values.clear();
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    // Steps over the two header lines. The increment still runs after the second line break is
    // counted, which leaves at on the first data character.
    for (int skipped = 0; skipped < 2 && at != end; ++at)
        skipped += *at == '\n';
    while (at != end) {
        // std::from_chars does not skip leading white space, so separators are consumed here. Only
        // blanks and line feeds count as such, and another character between values ends in the
        // abort below.
        while (at != end && (*at == ' ' || *at == '\n'))
            ++at;
        if (at == end)
            break;
        float value = 0.0f;
        const std::from_chars_result result = std::from_chars(at, end, value);
        if (result.ec != std::errc())
            std::abort();
        values.push_back(value);
        at = result.ptr;
    }
    return values.size();
}

// The files of a set held in memory: bytes[i] is the content of the file names[i].
struct Folder
{
    std::vector<std::string> names;
    std::vector<std::vector<char>> bytes;
};

void WriteFolder(const Folder& folder, const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        // O_TRUNC lets later rounds overwrite the files of the first one. The result of mkdir is
        // not needed: a folder that already exists is fine, and one that could not be made shows
        // up here as a failed open.
        const int fd = ::open((path + "/" + folder.names[i]).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, folder.bytes[i].data(), folder.bytes[i].size()) != ssize_t(folder.bytes[i].size()))
            std::abort();
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder(parent + "/bench_tecplot_import-XXXXXX");
    if (!folder.isValid())
        return 1;
    const std::string input = (folder.path() + "/tracks.dat").toStdString();
    WriteInput(input);
    const QString set = folder.path() + "/set";
    // This import supplies the bytes that the plain path writes, so it must run before the rounds.
    // The timed imports go to the same set folder again.
    SetApi::ImportParticleFieldSetFromTecplotFile(QString::fromStdString(input), set, 0, false);
    Folder stored;
    std::size_t total = 0;
    for (const QFileInfo& entry : QDir(set).entryInfoList(QDir::Files)) {
        stored.names.push_back(entry.fileName().toStdString());
        stored.bytes.push_back(ReadAll(entry.filePath().toStdString()));
        total += stored.bytes.back().size();
    }
    std::printf("%u particle lines, input of %.1f MB, set of %.1f MB\n", Steps * Tracks,
                double(QFileInfo(QString::fromStdString(input)).size()) / 1048576.0, double(total) / 1048576.0);

    const std::string plainPath = (folder.path() + "/plain").toStdString();
    std::vector<float> values;
    bench::CompareRounds(
        "Tecplot import", rounds, "from_chars + write(2)",
        [&] {
            // 100 steps x 10000 tracks x 10 columns is 10,000,000 values. Any other number means
            // that the plain path did not parse the whole input.
            if (ParseAll(ReadAll(input), values) != std::size_t(Steps) * Tracks * 10)
                std::abort();
            WriteFolder(stored, plainPath);
        },
        "Import",
        [&] {
            SetApi::ImportParticleFieldSetFromTecplotFile(QString::fromStdString(input), set, 0, false);
            return true;
        },
        [] {});
    return 0;
}
