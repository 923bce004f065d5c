// Writes older IMG, DEZ and VEC seed files, made by the plug-in's writer and by the test
// fixture builder: old_seeds <folder>.
#include "OldFileBuilder.h"

#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace BufferApi;
using namespace im7test;

namespace {

// Writes the bytes exactly as assembled, in binary mode, for the seeds that do not pass through
// the plug-in's writer.
void Write(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data().data()), std::streamsize(bytes.size()));
}

// Lets the plug-in's own writer produce the file. It takes an open C file, so the stream is opened
// and closed here, and a file that cannot be opened is passed over. The img flag is handed on as
// the "IMG" parameter.
void Export(const std::string& folder, const std::string& name, const I_Buffer& buffer, bool img)
{
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!file)
        return;
    FileParameters parameters{{"IMG", img}};
    C_DEZ().Export(&buffer, file, parameters);
    std::fclose(file);
}

// Two frames of 6 x 4 with a pattern in every plane.
std::unique_ptr<I_Buffer> Frames(int kind)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    for (unsigned f = 0; f < 2; ++f) {
        I_Frame* frame = nullptr;
        // Kinds 0 to 2 are images of words, bytes and floats, 3 and 4 are two-component vectors
        // created with 1 and 4 choices, and any higher kind is a three-component vector.
        if (kind < 3)
            frame = buffer->CreateImageFrame(6, 4, 1, kind == 0 ? DT_WORD : kind == 1 ? DT_BYTE : DT_FLOAT);
        else if (kind < 5)
            frame = buffer->CreateVectorFrame2C(6, 4, 1, kind == 3 ? 1 : 4, DT_FLOAT, 8, 8, 1);
        else
            frame = buffer->CreateVectorFrame3C(6, 4, 1, 1, DT_FLOAT, 8, 8, 1);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 6; ++x) {
                // Frame 0 covers 0 to 23 and frame 1 covers 50 to 73, so no value repeats and all
                // fit into a byte. The sum is unsigned and becomes a double here, which is why the
                // negated components below come out negative instead of wrapping.
                const double value = f * 50 + y * 6 + x;
                // The frame's actual type picks the setter, so this chain needs no knowledge of
                // the kind numbers. Every choice of a two-component frame gets the same vector.
                if (auto* image = dynamic_cast<I_FrameImage*>(frame))
                    image->SetPixel(x, y, 0, value);
                else if (auto* two = dynamic_cast<I_FrameVector2C*>(frame))
                    for (unsigned c = 0; c < two->GetNumberOfChoices(); ++c)
                        two->SetVector(x, y, 0, value, -value / 2, c);
                else if (auto* three = dynamic_cast<I_FrameVector3C*>(frame))
                    three->SetVector(x, y, 0, value, 1, -value, 0);
            }
    }
    return buffer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: old_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The same buffer content is written twice, and only the flag and the file name differ. The
    // temporary buffer lives until Export returns.
    Export(folder, "words.img", *Frames(0), true);
    Export(folder, "words.dez", *Frames(0), false);
    Export(folder, "bytes.img", *Frames(1), true);
    Export(folder, "floats.img", *Frames(2), true);
    Export(folder, "vector2.vec", *Frames(3), true);
    Export(folder, "vector2-four.vec", *Frames(4), true);
    Export(folder, "vector3.vec", *Frames(5), true);

    // The twelve words are the product of the sizes given to OldComponents, 2 * 2 * 3.
    Write(folder, "components.img",
          OldFile(OldComponents(18, 2, 2, 3), Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    // Header and pixels are joined directly here, without OldFile, so the file ends with its eight
    // words.
    OldHeaderFields stacked;
    stacked.version = 43;
    stacked.rows = 4;
    stacked.frames = 2;
    stacked.comment = "stacked";
    Write(folder, "stacked.img", im7test::OldHeader(stacked).Append(Words({1, 2, 3, 4, 5, 6, 7, 8})));
    // IM7 content under an older name, which the import reads again as IM7.
    Write(folder, "im7-content.img", SmallestFile());
    // Both files share this header of three frames and the twelve equal words. Only the name tags
    // differ.
    OldHeaderFields numbered;
    numbered.frames = 3;
    Write(folder, "numbered-names.img", OldFile(numbered, Words(std::vector<std::uint16_t>(12, 5)), NumberedNameTags()));
    Write(folder, "reserved-names.img", OldFile(numbered, Words(std::vector<std::uint16_t>(12, 5)), ReservedNameTags()));
    return 0;
}
