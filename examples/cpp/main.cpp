// frame_count <file.im7>: how many frames a buffer file holds, and the size of each (the frames of
// a file may each have their own size).
#include "Keel/Exception.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include <QFile>
#include <iostream>
#include <memory>

int main(int argc, char** argv) try {
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::ImportBuffer(QFile::decodeName(argc > 1 ? argv[1] : ""), {}));
    const unsigned count = buffer->GetNumberOfFrames();
    std::cout << count << (count == 1 ? " frame" : " frames");
    for (unsigned i = 0; i < count; ++i) {
        const BufferApi::I_Frame* frame = buffer->GetFrame(i);
        std::cout << (i == 0 ? ": " : ", ") << frame->GetSizeX() << " x " << frame->GetSizeY() << " x " << frame->GetSizeZ();
    }
    std::cout << '\n';
} catch (const RTE::Exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
}
