// Writes the Tecplot files of the import's tests as seed files of the tecplot target:
// tecplot_seeds <folder>. Each seed is the last snapshot byte followed by the file.
#include "TecplotFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace TecplotFixtures;
using seeds::Write;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tecplot_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray all(1, '\0');
    Write(folder, "two-tracks-b", all + Text(TwoTracksB()));
    Write(folder, "two-tracks-b-crlf-last-1", QByteArray(1, '\1') + Text(TwoTracksB(), "\r\n"));
    Write(folder, "layout-a", all + Text({"title", LayoutA, "0.5 1 2 0 4 3 4 0", "", "0.5 1 2 1 4 0 -4 3",
                                         "7 7 7 1 9 1 1 1"}));
    Write(folder, "header-only", all + Text({"title", LayoutB}));
    Write(folder, "out-of-order", all + Text({"title", LayoutB, "1 2 3 0 0 0 0 1 0 7", "1 2 3 0 0 0 0 1 2 7"}));
    Write(folder, "signs-and-exponents", all + Text({"title", LayoutA, "+0.5 +1 +2 +0 +7 +3 +4 +0",
                                                   "5E-1 -1e0 +.2e+1 1 +7 3. -4 .0"}));
    return 0;
}
