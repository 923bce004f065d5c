// Buffer files written and read on several threads at once: the plug-in factory, the codecs and
// whatever else the import and the export share must give every thread the file it would get alone.
#include "TestSupport.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector2C.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace buffer_file_threads_test_file {

using namespace BufferApi;

namespace {

// One thread per distinct file. The start barrier is built with the same count, so a thread that
// did not arrive would leave the others waiting.
constexpr unsigned Threads = 8;
// How often a thread writes and reads its file again. The shared-path test doubles it to 6 exports
// per writer.
constexpr unsigned Rounds = 3;

// One row of the parameter table. The name becomes part of the test name, so it is limited to
// letters, digits and underscores, as googletest requires.
struct Case
{
    const char* name;
    const char* extension;
    bool vectors;
    int packType;
};

// Found by googletest through argument-dependent lookup, so a failure prints the row's name
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Two frames whose values depend on the seed, so that a file read back shows whose it is. Each
// file's data block is 1 MiB, which the Zlib pack type packs in slices on threads of its own.
std::unique_ptr<I_Buffer> SeededBuffer(bool vectors, unsigned seed)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    for (unsigned f = 0; f < 2; ++f) {
        if (vectors) {
            I_FrameVector2C* frame = buffer->CreateVectorFrame2C(256, 256, 1, 1, DT_FLOAT, 4, 4, 4);
            // Seeds shift the values: at (0, 0) of frame 0 seed 0 stores 0 and seed 1 stores 17. A
            // vector frame holds 256 x 256 x 2 floats, 512 KiB, so two frames make the 1 MiB.
            for (unsigned y = 0; y < 256; ++y)
                for (unsigned x = 0; x < 256; ++x)
                    frame->SetVector(x, y, 0, double((x * 3 + y + seed * 17 + f) % 251),
                                     -double((x + y * 5 + seed) % 127), 0);
        } else {
            I_FrameImage* frame = buffer->CreateImageFrame(512, 512, 1, DT_WORD);
            // At (0, 0) of frame 0 seed 1 gives 101 and in frame 1 it gives 114, so swapped frames
            // show as well. The remainder by 4093 keeps the values within 16 bits.
            for (unsigned y = 0; y < 512; ++y)
                for (unsigned x = 0; x < 512; ++x)
                    frame->SetPixel(x, y, 0, double((x * 7 + y * 3 + seed * 101 + f * 13) % 4093));
        }
    }
    return buffer;
}

// The frame sizes, component names and every value of every frame.
struct Contents
{
    std::vector<std::string> layout;
    std::vector<double> values;
    // Exact comparison of both lists. C++20 derives the != used below from it.
    bool operator==(const Contents&) const = default;
};

Contents ContentsOf(const I_Buffer& buffer)
{
    Contents contents;
    for (unsigned f = 0; f < buffer.GetNumberOfFrames(); ++f) {
        const I_Frame& frame = *buffer.GetFrame(f);
        contents.layout.push_back(std::to_string(frame.GetSizeX()) + "x" + std::to_string(frame.GetSizeY()) + "x" +
                                  std::to_string(frame.GetSizeZ()));
        for (unsigned c = 0; c < frame.GetNumberOfComponents(); ++c) {
            contents.layout.push_back(frame.GetComponentName(int(c)));
            for (unsigned z = 0; z < frame.GetSizeZ(); ++z)
                for (unsigned y = 0; y < frame.GetSizeY(); ++y)
                    for (unsigned x = 0; x < frame.GetSizeX(); ++x)
                        contents.values.push_back(frame.GetValue(int(c), x, y, z));
        }
    }
    return contents;
}

// A null import yields empty contents, which differ from those of any buffer with frames, so it
// counts as a mismatch rather than crashing.
Contents ImportedContents(const QString& path)
{
    const std::unique_ptr<I_Buffer> buffer(ImportBuffer(path, {}));
    return buffer ? ContentsOf(*buffer) : Contents{};
}

class BufferFileThreads : public ::testing::TestWithParam<Case>
{
protected:
    QString PathOf(const QString& name) const { return folder.Path(name + QLatin1String(GetParam().extension)); }

    Folder folder;
};

TEST_P(BufferFileThreads, DistinctFilesWrittenAndReadAtOnceEqualTheSerialOnes)
{
    const Case c = GetParam();
    std::vector<std::unique_ptr<I_Buffer>> buffers;
    std::vector<std::vector<std::uint8_t>> serialBytes;
    std::vector<Contents> serialContents;
    // The serial pass sets the reference: bytes and contents of each file written with no other
    // export running.
    for (unsigned t = 0; t < Threads; ++t) {
        buffers.push_back(SeededBuffer(c.vectors, t));
        const QString path = PathOf(QStringLiteral("file%1").arg(t));
        ExportBuffer(buffers[t].get(), path, {{"PackType", c.packType}});
        serialBytes.push_back(FileBytes(path));
        serialContents.push_back(ImportedContents(path));
        // Without the removal, a first threaded export that wrote nothing would go unnoticed,
        // because the serial file would still be there to compare equal.
        ASSERT_TRUE(QFile::remove(path));
    }
    // If the seeds gave equal contents, a thread that received another thread's file would pass.
    // Two failed imports, both empty, are caught here too.
    ASSERT_NE(serialContents[0], serialContents[1]);

    std::barrier start(Threads);
    // Sized before the threads start and written by each thread in its own slot, so no lock is
    // needed.
    std::vector<QString> errors(Threads);
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < Threads; ++t) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            const QString path = PathOf(QStringLiteral("file%1").arg(t));
            start.arrive_and_wait();
            try {
                for (unsigned round = 0; round < Rounds; ++round) {
                    ExportBuffer(buffers[t].get(), path, {{"PackType", c.packType}});
                    // Each comparison adds 0 or 1, so a thread can count up to 6 mismatches in its
                    // 3 rounds.
                    mismatches[t] += FileBytes(path) != serialBytes[t];
                    mismatches[t] += ImportedContents(path) != serialContents[t];
                }
            } catch (const RTE::Exception& e) {
                // An exception leaving a thread's function would end the whole program, so its
                // message is kept for the check after the join.
                errors[t] = e.message();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (unsigned t = 0; t < Threads; ++t) {
        EXPECT_EQ(errors[t], QString()) << "thread " << t;
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

// Each export replaces the file whole: a reader beside the writers finds one of the two buffers
// every time, and the last export leaves its own buffer and nothing beside it.
TEST_P(BufferFileThreads, TwoWritersOfOnePathLeaveOneWholeFile)
{
    const Case c = GetParam();
    const QString path = PathOf(QStringLiteral("shared"));
    const std::unique_ptr<I_Buffer> buffers[2] = {SeededBuffer(c.vectors, 1), SeededBuffer(c.vectors, 2)};
    Contents expected[2];
    // Besides giving the two accepted contents, this leaves a complete file at the path, so the
    // reader finds one even before the first threaded export.
    for (int w = 0; w < 2; ++w) {
        ExportBuffer(buffers[w].get(), path, {{"PackType", c.packType}});
        expected[w] = ImportedContents(path);
    }

    std::atomic<int> writing{2};
    // Two writers and the reader.
    std::barrier start(3);
    QString errors[2];
    // A plain int is enough: the reader thread alone changes it, and it is read after the join.
    int torn = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            try {
                for (unsigned round = 0; round < Rounds * 2; ++round)
                    ExportBuffer(buffers[w].get(), path, {{"PackType", c.packType}});
            } catch (const RTE::Exception& e) {
                errors[w] = e.message();
            }
            // Placed after the catch, so a writer whose export failed still counts down and the
            // reader's loop can end.
            --writing;
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        while (writing > 0) {
            try {
                const Contents read = ImportedContents(path);
                torn += read != expected[0] && read != expected[1];
            } catch (const RTE::Exception&) {
                // A failed import counts as torn too: with whole-file replacement the reader must
                // not meet a missing or half-written file.
                ++torn;
            }
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    EXPECT_EQ(torn, 0);
    const Contents last = ImportedContents(path);
    EXPECT_TRUE(last == expected[0] || last == expected[1]);
    // A temporary file left behind by an export would show up as a second entry.
    EXPECT_EQ(folder.Entries(), QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Table, BufferFileThreads,
                         ::testing::Values(Case{"im7_uncompressed", ".im7", false, 0},
                                           Case{"im7_zlib", ".im7", false, 2},
                                           Case{"vc7_uncompressed", ".vc7", true, 0},
                                           Case{"vc7_zlib", ".vc7", true, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

} // namespace buffer_file_threads_test_file
