// set_images <set>...: opens each set through the set factory, whatever its kind (a set of buffer
// files, a stream set of camera recordings, ...), and prints how many images it holds and the size
// of each frame of its first image. A set is named by its folder, without ".set".
#include "Cohort/C_SetFactory.h"
#include "Keel/Exception.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_Frame.h"
#include <QCoreApplication>
#include <QFile>
#include <iostream>
#include <memory>

int main(int argc, char** argv) try {
    // Stream sets ask a feature flag (whether data objects keep each camera's frame size), which
    // comes from the user's settings when the process has an application object; without one it is
    // the registered default, and a note says so on standard error.
    const QCoreApplication application(argc, argv);
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        // A set that does not open is a closed set, not an exception.
        const std::shared_ptr<SetApi::I_Set> set = SetApi::C_SetFactory::Instance().Open(QFile::decodeName(argv[a]), false);
        if (!set->IsOpen()) {
            std::cerr << argv[a] << ": no set\n";
            status = 1;
            continue;
        }
        const unsigned count = set->getSize();
        std::cout << argv[a] << ": " << count << (count == 1 ? " image" : " images");
        if (count > 0) {
            const std::unique_ptr<BufferApi::I_Buffer> image = set->LoadBuffer(0);
            for (unsigned i = 0; i < image->GetNumberOfFrames(); ++i) {
                const BufferApi::I_Frame* frame = image->GetFrame(i);
                std::cout << (i == 0 ? "; image 0: " : ", ") << frame->GetSizeX() << " x " << frame->GetSizeY() << " x "
                          << frame->GetSizeZ();
            }
        }
        std::cout << '\n';
    }
    return status;
} catch (const RTE::Exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
}
