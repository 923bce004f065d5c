// frame_count <file.im7>: prints how many frames the buffer file holds and their size.
#include "Keel/Exception.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"

#include <QFile>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: frame_count <file.im7>\n";
        return 2;
    }
    try {
        const std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::ImportBuffer(QFile::decodeName(argv[1]), {}));
        std::cout << buffer->GetNumberOfFrames() << " frames";
        if (const BufferApi::I_Frame* frame = buffer->GetFrame(0)) // the file holds one frame size
            std::cout << " of " << frame->GetSizeX() << " x " << frame->GetSizeY() << " x " << frame->GetSizeZ();
        std::cout << '\n';
    } catch (const RTE::Exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
