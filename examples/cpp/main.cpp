// frame_count <file.im7>: how many frames a buffer file holds, and their size.
#include "Keel/Exception.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include <QFile>
#include <iostream>
#include <memory>

int main(int argc, char** argv) try {
    const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::ImportBuffer(QFile::decodeName(argc > 1 ? argv[1] : ""), {}));
    std::cout << buffer->GetNumberOfFrames() << " frames";
    if (const BufferApi::I_Frame* frame = buffer->GetFrame(0)) // the frames of a file share one size
        std::cout << " of " << frame->GetSizeX() << " x " << frame->GetSizeY() << " x " << frame->GetSizeZ();
    std::cout << '\n';
} catch (const RTE::Exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
}
