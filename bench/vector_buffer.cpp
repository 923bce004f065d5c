// Reading a buffer of vector frames as a vector buffer, as a view and as an owning copy,
// against a plain copy of the same plane bytes in the same run.
// Run by hand: bench_vector_buffer
#include "BenchSupport.h"

#include "Tessera/VectorBuffer.h"

#include "Stratum/FrameCreation.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Component.h"
#include "Stratum/I_FrameVector3C.h"
#include "Stratum/I_PlaneBase.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Fills a buffer with vector frames and records where each plane's data lies. It then times a
// memcpy of all planes, the view and the owning copy, each over the same buffer, and prints the
// last two relative to the memcpy. The frame counts of the results are added up and decide the
// exit code.
constexpr unsigned int FrameCount = 20;
constexpr unsigned int Width = 256;
constexpr unsigned int Height = 256;
constexpr unsigned int Depth = 2;
constexpr unsigned int Choices = 4;
constexpr int Repeats = 5;

// Points into a plane of the buffer without owning it, so the buffer has to outlive the list.
struct PlaneBytes
{
    const void* data;
    std::size_t bytes;
};

// Types other than float and 32-bit integer count as one byte per element. A component of another
// wider type needs its own case, or the memcpy baseline covers too few bytes.
std::size_t ElementBytes(BufferApi::E_DataType type)
{
    switch (type) {
    case BufferApi::DT_FLOAT:
    case BufferApi::DT_INT32:
        return 4;
    default:
        return 1;
    }
}

} // namespace

int main()
{
    std::shared_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    // The fixed seed gives the same sequence of random numbers in each run.
    std::mt19937 random(2020);
    std::normal_distribution<double> displacement(0.0, 3.0);
    std::vector<PlaneBytes> planes;
    for (unsigned int f = 0; f < FrameCount; ++f) {
        auto* frame = BufferApi::CreateVectorFrame3C(Width, Height, Depth, Choices);
        frame->SetGridX(16);
        frame->SetGridY(16);
        frame->SetGridZ(16);
        buffer->AddFrame(frame);
        for (unsigned int c = 0; c < frame->GetNumberOfComponents(); ++c) {
            BufferApi::I_Component* component = frame->GetComponent(static_cast<int>(c));
            for (unsigned int z = 0; z < Depth; ++z) {
                BufferApi::I_PlaneBase* plane = component->GetPlane(z);
                // Only float planes get random values. The others keep what the frame was created
                // with, but they are recorded below and copied like the rest.
                if (component->GetDataType() == BufferApi::DT_FLOAT)
                    for (unsigned int y = 0; y < Height; ++y)
                        for (unsigned int x = 0; x < Width; ++x)
                            plane->SetValue(x, y, displacement(random));
                // Treats the plane as one block without gaps between rows: 256 x 256 floats are
                // 262,144 bytes, and one-byte elements 65,536.
                planes.push_back({plane->GetData(), std::size_t(Width) * Height * ElementBytes(plane->GetDataType())});
            }
        }
    }
    std::size_t total = 0;
    for (const PlaneBytes& plane : planes)
        total += plane.bytes;

    // Allocated and zeroed before the clock starts, so the memcpy writes into memory that has
    // already been touched.
    std::vector<char> target(total);
    const double copySeconds = bench::ThreadSeconds(
        [&] {
            char* out = target.data();
            for (const PlaneBytes& plane : planes) {
                std::memcpy(out, plane.data, plane.bytes);
                out += plane.bytes;
            }
        },
        Repeats);
    unsigned int frames = 0;
    // The view is a temporary, so its destruction is timed as well. Adding its frame count puts
    // the result to use.
    const double viewSeconds = bench::ThreadSeconds(
        [&] { frames += DataObjects::GetVectorBufferFromBuffer(*buffer).getFrameCount(); }, Repeats);
    const double ownSeconds = bench::ThreadSeconds(
        [&] { frames += DataObjects::createVectorBufferFromBuffer(buffer)->getFrameCount(); }, Repeats);

    std::printf("%u frames of %u x %u x %u, %u choices, 3 components: %.1f MB of planes\n", FrameCount, Width,
                Height, Depth, Choices, double(total) / 1e6);
    std::printf("memcpy of the plane bytes        %9.3f ms\n", copySeconds * 1e3);
    std::printf("GetVectorBufferFromBuffer (view) %9.3f ms  %6.2f%% of memcpy\n", viewSeconds * 1e3,
                100.0 * viewSeconds / copySeconds);
    std::printf("createVectorBufferFromBuffer     %9.3f ms  %6.2fx memcpy\n", ownSeconds * 1e3,
                ownSeconds / copySeconds);
    // Two timed calls of 5 repeats with 20 frames each must add up to 200. The exit code is 1 if a
    // result has a different number of frames.
    return frames == 2 * Repeats * FrameCount ? 0 : 1;
}
