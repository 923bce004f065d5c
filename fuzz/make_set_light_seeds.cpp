// Writes the light ".set" fixtures of the set library's tests as seed files: set_light_seeds <folder>.
#include "SetFileFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace SetFileFixtures;
using seeds::Write;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: set_light_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Write(folder, "default.set", DefaultFile("/sets/A.set"));
    // Each case gives two files, one with LF and one with CR LF line ends. The header comes from
    // the same call in both.
    for (const KeyCase& c : KeyCases()) {
        // The QByteArray makes this a comparison of the text.
        if (QByteArray(c.name) == "LongString")
            continue;
        // The line of the case comes after the default lines, so a key it repeats appears there
        // for the second time.
        Write(folder, QString::fromLatin1(c.name) + ".set", Header("in") + Lines(DefaultLines()) + c.line + "\n");
        Write(folder, QString::fromLatin1(c.name) + "-crlf.set",
              Header("in") + Lines(DefaultLines(), "\r\n") + c.line + "\r\n");
    }
    // Mixes both line ends within one file, and the last line has no line end.
    Write(folder, "groups.set",
          DefaultFile("/sets/A.set", {{8, "SetTitle = \"New\";"}}) +
              "\n#GROUP Extra\r\nFoo = 1;\r\nBar = \"x y\";\n\n#GROUP More\nList = [1, 2];");
    // The Sets group stands between two others, after a comment line.
    Write(folder, "groups-first.set",
          "// other\n#GROUP First\nA = 1;\n#GROUP Sets\nSetType = 0;\n#GROUP Last\nB = 2;\n");
    // The raw strings keep the backslash before the closing quote. 1e999 is too large for a
    // double, 1e-999 is too small, and 4294967296 is one more than 32 unsigned bits hold.
    Write(folder, "refused-lines.set",
          Lines({"SetType = \"text\";", "SetTitle = 5;", "SetMissing = 5", "Other = 1;", "#SetGroupLike = 1;",
                 "/SetSlash = 1;", "SetNoEquals 5;", R"(SetA = "x\";)", R"(SetC = ";)",
                 "SetHuge = 1e999;", "SetTiny = 1e-999;", "SetNegativeZero = -0.0;", "SetWide = 4294967296.0;"}));
    Write(folder, "key-with-equals.set", "SetTight=\"t\";\nSetLoose=5;\n");
    // Two Sets groups, both with a SetTitle, enclose a group that has a SetType of its own.
    Write(folder, "kept-set-keys.set",
          "#GROUP Sets\nSetType = 0;\n\nSetTitle = \"old\";\n#GROUP More\r\nSetType = 3; // type\r\nOther = 7;\n"
          "#GROUP Sets\nSetTitle = \"older\";\n\nSetNew = 2.5;\n");
    return 0;
}
