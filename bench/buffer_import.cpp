// Imports one buffer file with ImportBuffer and prints the frames it holds, the processor time
// of the import and the peak resident memory that it added: the C++ side of
// python_many_frames.py, which runs it in a process of its own. Run: bench_buffer_import FILE
#include "BenchSupport.h"

#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_buffer_import FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    bench::ResetPeak();
    const std::size_t before = bench::StatusBytes("VmRSS:");
    const double start = bench::ProcessSeconds();
    std::unique_ptr<BufferApi::I_Buffer> buffer;
    try {
        buffer.reset(BufferApi::ImportBuffer(path, {}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot import %s: %s\n", argv[1], error.what());
        return 1;
    }
    const double seconds = bench::ProcessSeconds() - start;
    const std::size_t peak = bench::StatusBytes("VmHWM:");
    if (!buffer) {
        std::fprintf(stderr, "cannot import %s\n", argv[1]);
        return 1;
    }
    std::printf("%u frames, processor %.3f s, peak added %.1f MB\n", buffer->GetNumberOfFrames(), seconds,
                double(peak - before) / 1e6);
    return 0;
}
