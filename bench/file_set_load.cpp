// Loads 1,000 buffers of a file-based set of 10,000 buffer files with LoadBuffer beside 1,000
// ImportBuffer calls of the same files, alternately, and prints the ratios of the best times. The
// set is opened once and lists its folder once, at its first load; the listing itself is
// compared beside a plain std::filesystem::directory_iterator walk of the folder; the set factory's
// Open of a set of 10 files beside the fread of one of its image files, one Open marked for a count
// of its system calls.
// Run by hand: bench_file_set_load [scratch folder] [file count] [rounds], by default 10000
// files and 10 rounds.
#include "BenchSupport.h"

#include "Cohort/C_Set.h"
#include "Cohort/C_SetFactory.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
    QTemporaryDir scratch(base + "/bench_file_set_load-XXXXXX");
    if (!scratch.isValid() || count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_file_set_load [scratch folder] [file count] [rounds]\n");
        return 1;
    }
    const QString folder = scratch.path() + "/Run";
    {
        SetApi::C_Set set(folder, "Run", SetApi::I_Set::SET_TYPE_IMAGE);
        std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(128, 128, 1, BufferApi::DT_WORD);
        const std::vector<std::uint16_t> image = bench::CameraImage(128, 128);
        for (int k = 0; k < 128 * 128; ++k)
            frame->SetPixel(unsigned(k % 128), unsigned(k / 128), 0, image[std::size_t(k)]);
        set.StoreBuffer(buffer.get(), 0);
        for (int i = 1; i < count; ++i)
            QFile::copy(folder + "/B00001.im7", folder + "/" + SetApi::C_Set::GetStorageName(false, unsigned(i), {}, {}));
    }
    const int loads = std::min(count, 1000);
    std::vector<QString> paths;
    for (int i = 0; i < loads; ++i)
        paths.push_back(folder + "/" + SetApi::C_Set::GetStorageName(false, unsigned(i * (count / loads)), {}, {}));

    const SetApi::C_Set set(folder);
    std::size_t theirFrames = 0;
    std::size_t ourFrames = 0;
    bench::CompareRounds(
        ("Load " + std::to_string(loads) + " buffers of a set of " + std::to_string(count) + " files").c_str(), rounds,
        "ImportBuffer",
        [&] {
            theirFrames = 0;
            for (const QString& path : paths)
                theirFrames += std::unique_ptr<BufferApi::I_Buffer>(BufferApi::ImportBuffer(path, {}))
                                   ->GetNumberOfFrames();
        },
        "C_Set::LoadBuffer",
        [&] {
            ourFrames = 0;
            for (int i = 0; i < loads; ++i)
                ourFrames += set.LoadBuffer(unsigned(i * (count / loads)))->GetNumberOfFrames();
            return ourFrames == std::size_t(loads);
        },
        [] {});
    if (theirFrames != std::size_t(loads)) {
        std::fprintf(stderr, "imported %zu frames of %d\n", theirFrames, loads);
        return 1;
    }

    namespace fs = std::filesystem;
    std::size_t walked = 0;
    unsigned int listed = 0;
    bench::CompareRounds(
        ("List a set folder of " + std::to_string(count) + " files").c_str(), rounds, "directory_iterator",
        [&] {
            walked = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder.toStdString()))
                walked += entry.is_regular_file() && entry.path().extension() == ".im7";
        },
        "C_Set::getSize",
        [&] {
            listed = SetApi::C_Set(folder).getSize();
            return listed == unsigned(count);
        },
        [] {});
    if (walked != std::size_t(count)) {
        std::fprintf(stderr, "walked %zu files of %d\n", walked, count);
        return 1;
    }

    const QString small = scratch.path() + "/Small";
    {
        SetApi::C_Set created(small, "Small", SetApi::I_Set::SET_TYPE_IMAGE);
        for (int i = 0; i < 10; ++i)
            QFile::copy(folder + "/B00001.im7", small + "/" + SetApi::C_Set::GetStorageName(false, unsigned(i), {}, {}));
    }
    const std::string image = (small + "/B00001.im7").toStdString();
    const std::size_t imageBytes = std::size_t(QFile(small + "/B00001.im7").size());
    bool opened = false;
    bench::CompareRounds(
        "Open a set of 10 files", rounds, "fread of one image", [&] { bench::ReadWholeFile(image, imageBytes); },
        "C_SetFactory::Open",
        [&] {
            opened = SetApi::C_SetFactory::Instance().Open(small, false)->IsOpen();
            return opened;
        },
        [] {});
    bench::MarkCalls("open-start");
    opened = SetApi::C_SetFactory::Instance().Open(small, false)->IsOpen();
    bench::MarkCalls("open-end");
    bench::MarkCalls("fread-start");
    bench::ReadWholeFile(image, imageBytes);
    bench::MarkCalls("fread-end");
    return opened ? 0 : 1;
}
