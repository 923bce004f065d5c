// example_sets <folder>: writes the sets on which the test of the set example runs it: "images", a
// set of two buffer files of one frame each (4 x 3 and 5 x 2 pixels), and "recording", a stream
// set of three images of two cameras (6 x 4 and 3 x 2 pixels), each with its ".set" file.
#include "Cohort/BufferStreamWriter.h"
#include "Cohort/C_SetFactory.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/SetTypeIds.h"

#include <QFile>

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A buffer of one 16-bit image frame of each size, its pixels counting from start.
std::unique_ptr<BufferApi::I_Buffer> Frames(const std::vector<std::pair<unsigned, unsigned>>& sizes, unsigned start)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    for (const auto& [width, height] : sizes) {
        BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(width, height, 1, BufferApi::DT_WORD);
        for (unsigned k = 0; k < width * height; ++k)
            frame->SetPixel(k % width, k / width, 0, double(start + k));
    }
    return buffer;
}

} // namespace

int main(int argc, char** argv) try {
    if (argc != 2) {
        std::cerr << "usage: example_sets <folder>\n";
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]) + QStringLiteral("/");

    const std::shared_ptr<SetApi::I_Set> images =
        SetApi::C_SetFactory::Instance().Create(folder + QStringLiteral("images"), DataObjects::SetTypeIds::Image, false);
    if (!images->IsOpen()) {
        std::cerr << "the set \"images\" was not created\n";
        return 1;
    }
    images->AppendBuffer(Frames({{4, 3}}, 0).get());
    images->AppendBuffer(Frames({{5, 2}}, 100).get());
    images->Close();

    SetApi::BufferStreamWriter recording(folder + QStringLiteral("recording"), SetApi::I_Set::SET_TYPE_IMAGE_RECORDING, 0);
    for (unsigned image = 0; image < 3; ++image)
        recording.Store(Frames({{6, 4}, {3, 2}}, 1000 * image).get());
    recording.Close();
} catch (const RTE::Exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
}
