// Copies two sub-sets of a multi-set into another multi-set through CopySubSetsToMultiSet beside
// std::filesystem::copy of the two sub-set folders, alternately, and prints the ratios of the best
// times. Each sub-set is a set of the benchmark's own kind whose folder holds its data files.
// Run by hand: bench_multi_set_copy [scratch folder] [rounds] [files per sub-set] [MiB per file];
// by default 3 rounds of 1000 files of 4 MiB (16 GiB on disk while it runs).
#include "BenchSupport.h"

#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_SetBase.h"
#include "Cohort/C_SetFactory.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/MultiSet.h"

#include "Keel/ActivityFeedback.h"
#include "Keel/DummyActivityControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

namespace {

// The same text is registered with the factory, written as SetIdentifier into each sub-set's
// settings and returned by GetTypeIdentifier, so the three must stay equal.
const QString Kind = QStringLiteral("Bench.FileFolder");

// A set whose items are the files of its folder.
class FileFolderSet : public SetApi::C_SetBase
{
public:
    // Needs the settings file beside the folder, such as source/A.set for source/A. Whether it
    // could be read decides if the set counts as open; the folder itself is not looked at.
    explicit FileFolderSet(QString path) : m_path(std::move(path))
    {
        SetApi::C_DataSetParameter parameters;
        parameters.Add("SetFiles", 0);
        m_open = SetApi::C_SetUtilities::ReadSetGroupVariables(m_path + ".set", parameters);
        parameters.GetValue("SetFiles", m_files);
    }

    QString GetTypeIdentifier() const override { return Kind; }
    QString GetPath() const override { return m_path; }
    QString GetTitle() const override { return QFileInfo(m_path).fileName(); }
    bool IsOpen() const override { return m_open; }
    void Close() override { m_open = false; }
    bool isEmpty() const override { return m_files == 0; }
    // The size is the SetFiles number from the settings, not a count of the files on disk, so main
    // has to write as many files as it declares there.
    unsigned int getSize() const override { return unsigned(m_files); }

private:
    QString m_path;
    bool m_open = false;
    int m_files = 0;
};

// The bytes of the data files below the folder.
std::uintmax_t FolderBytes(const std::filesystem::path& folder)
{
    // Only .raw files count, so settings files lying among the sub-sets do not disturb the
    // comparison with the expected total. The walk is recursive because the data lies one level
    // down, in the sub-set folders. A missing folder makes the iterator throw.
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".raw")
            bytes += entry.file_size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int files = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int mebibytes = argc > 4 ? std::atoi(argv[4]) : 4;
    // Declared before the sets, so it is destroyed after them, and its destructor then removes the
    // whole scratch tree.
    QTemporaryDir scratch(base + "/bench_multi_set_copy-XXXXXX");
    // atoi gives 0 for text that is not a number, so such arguments end here with the usage line
    // too.
    if (!scratch.isValid() || rounds <= 0 || files <= 0 || mebibytes <= 0) {
        std::fprintf(stderr, "usage: bench_multi_set_copy [scratch folder] [rounds] [files] [MiB per file]\n");
        return 1;
    }
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    // Comes before any multi-set is made, so the kind is known by the time sub-sets are appended
    // or copied. Both functions just construct the set from its path, so folder and settings must
    // already exist.
    factory.registerIdentifier(
        Kind, [](const QString& path, const QString&) { return std::make_unique<FileFolderSet>(path); },
        [](const QString& path) { return std::make_unique<FileFolderSet>(path); }, nullptr);

    const QString sourcePath = scratch.path() + "/source";
    const std::shared_ptr<SetApi::MultiSet> source =
        SetApi::MultiSet::Create(sourcePath, "Loop", SetApi::I_Set::SET_TYPE_IMAGE);
    std::mt19937 random(2026);
    const QStringList names{QStringLiteral("A"), QStringLiteral("B")};
    for (const QString& name : names) {
        const QString folder = sourcePath + "/" + name;
        // The settings go beside the folder, where the FileFolderSet constructor looks for them.
        // Folder, settings and data files are all in place before AppendSubSet names the sub-set.
        SetApi::C_DataSetParameter parameters;
        parameters.Add("SetIdentifier", Kind);
        parameters.Add("SetFiles", files);
        if (!QDir().mkpath(folder) ||
            !SetApi::C_SetUtilities::WriteSettings(folder + ".set", parameters, std::string())) {
            std::fprintf(stderr, "could not write the sub-set %s\n", qPrintable(name));
            return 1;
        }
        for (int i = 0; i < files; ++i) {
            // Numbers start at 1 and are padded to five digits: the first file is B00001.raw, the
            // thousandth B01000.raw.
            const QString file = QStringLiteral("%1/B%2.raw").arg(folder).arg(i + 1, 5, 10, QLatin1Char('0'));
            bench::WriteRandomFile(file.toStdString(), std::size_t(mebibytes) << 20, random);
        }
        source->AppendSubSet(name, {});
    }

    const std::filesystem::path peer = (scratch.path() + "/peer").toStdString();
    const QString targetPath = scratch.path() + "/target";
    std::shared_ptr<SetApi::MultiSet> target;
    // Lets go of the old target and clears the factory's cache before deleting anything, so that
    // no set kept from the last round stands for the new folder. The settings file lies outside
    // the folder and needs its own removal. On the first call there is nothing to delete, which
    // does no harm.
    const auto freshTarget = [&] {
        target.reset();
        factory.ClearCache();
        QDir(targetPath).removeRecursively();
        QFile::remove(targetPath + ".set");
        target = SetApi::MultiSet::Create(targetPath, "Target", SetApi::I_Set::SET_TYPE_IMAGE);
    };
    // The first round needs a target before any cleanup has run; later ones get theirs from the
    // cleanup function.
    freshTarget();
    RTE::DummyActivityControl control;
    RTE::ActivityFeedback feedback;
    // The 2 stands for the entries of names and must change with them. By default this is 2 x 1000
    // x 4,194,304 = 8,388,608,000 bytes.
    const std::uintmax_t expected = 2 * std::uintmax_t(files) * (std::uintmax_t(mebibytes) << 20);
    bench::CompareRounds(
        "copying 2 sub-sets into another multi-set", rounds, "std::filesystem::copy",
        [&] {
            // The copy creates the sub-set folder itself but not its parent, so peer has to exist
            // first.
            std::filesystem::create_directories(peer);
            for (const QString& name : names)
                std::filesystem::copy((sourcePath + "/" + name).toStdString(), peer / name.toStdString(),
                                      std::filesystem::copy_options::recursive);
            // Both sides walk their result and count its bytes inside the work, so the check
            // burdens both alike.
            if (FolderBytes(peer) != expected)
                std::abort();
        },
        "CopySubSetsToMultiSet",
        [&] {
            // The byte count is taken only if the copy reports success and the target has exactly
            // 2 sub-sets, which holds only when it started empty.
            return source->CopySubSetsToMultiSet(names, target, control, feedback, true) &&
                   target->GetSubSetCount() == 2 && FolderBytes(targetPath.toStdString()) == expected;
        },
        [&] {
            // With an error code remove_all reports failure without throwing, and a peer folder
            // that does not exist is no error.
            std::error_code error;
            std::filesystem::remove_all(peer, error);
            freshTarget();
        });
    return 0;
}
