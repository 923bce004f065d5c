// Writes bitmap seed files assembled by the test fixture builder: bmp_seeds <folder>.
#include "BitmapBuilder.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmp_seeds <folder>\n");
        return 2;
    }
    for (const auto& [name, bytes] : bmptest::SeedBitmaps()) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data().data()), std::streamsize(bytes.size()));
    }
    return 0;
}
