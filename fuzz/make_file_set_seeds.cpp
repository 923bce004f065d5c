// Writes set folders as seed inputs of the file-set target: file_set_seeds <folder>. The buffer
// files are assembled by the buffer-file tests' builder from the format's layout tables.
#include "IM7FileBuilder.h"
#include "file_set_input.h"
#include "seed_files.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

using namespace im7test;
using FileSetInput::Entry;
using FileSetInput::FolderFile;
using FileSetInput::SetText;
using seeds::Write;

namespace {

QByteArray Of(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data().data()), qsizetype(bytes.size()));
}

// Header, unpacked data, extended header, offset table.
QByteArray Plain(const HeaderFields& header, const Bytes& data)
{
    // The header comes first and Finish last, since the offset table it adds covers what was
    // appended before. The extended header is made for the same number of frames as the header
    // names.
    FileAssembler file(Header(header));
    file.Append(data);
    file.AppendSection(0, DefaultExtendedHeader(int(header.frames)));
    return Of(file.Finish());
}

// A file of 16-bit pixels counting up by 7 across all frames. The header and the data are sized
// from the same three numbers: 4 x 3 x 2 gives 24 words, the last one 161. Larger files wrap at
// 65536.
QByteArray WordFile(std::int64_t width, std::int64_t height, std::int64_t frames)
{
    HeaderFields header;
    header.sizeX = width;
    header.sizeY = height;
    header.frames = frames;
    std::vector<std::uint16_t> values(std::size_t(width * height * frames));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::uint16_t(i * 7);
    return Plain(header, Words(values));
}

// The same for float pixels, which the header marks with format -3, in steps of 0.5. Two rows of
// 100 hold 200 values, the last one 99.5.
QByteArray FloatFile(std::int64_t width, std::int64_t height, std::int64_t frames)
{
    HeaderFields header;
    header.format = -3;
    header.sizeX = width;
    header.sizeY = height;
    header.frames = frames;
    std::vector<float> values(std::size_t(width * height * frames));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) * 0.5f;
    return Plain(header, Floats(values));
}

// The text of a set's settings; only the type varies between the seeds.
QByteArray SetFile(int type)
{
    return QStringLiteral("#GROUP Sets\nSetType = %1;\nSetTitle = \"Run\";\nSetStart = 1;\nSetInc = 1;\n")
        .arg(type)
        .toLatin1();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_set_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // An input starts with one byte of flags, followed by its entries. Seeds that want no flag put
    // this zero byte in front.
    const QByteArray noFlags(1, '\0');
    // The numbers run 1, 2, 4 with a gap at 3, the second name has text behind its number, and the
    // second file has two frames where the others have one.
    Write(folder, "images.bin",
          noFlags + Entry(SetText, {}, SetFile(256)) + Entry(FolderFile, "B00001.im7", WordFile(4, 3, 1)) +
              Entry(FolderFile, "B00002_Run 3.im7", WordFile(4, 3, 2)) +
              Entry(FolderFile, "B00004.im7", WordFile(4, 3, 1)));
    // Names at the edge of the B-number pattern: number 0, lower case with an upper-case ending, a
    // double ending, no digits, and a foreign ending. 4000000000 fits 32 bits only without a sign,
    // and 99999999999 does not fit them at all.
    Write(folder, "names.bin",
          QByteArray(1, char(FileSetInput::RemoveFirst)) + Entry(SetText, {}, SetFile(0)) +
              Entry(FolderFile, "B00000.im7", WordFile(2, 2, 1)) + Entry(FolderFile, "b00002.IM7", WordFile(2, 2, 1)) +
              Entry(FolderFile, "B00003.tmp.vc7", WordFile(2, 2, 1)) + Entry(FolderFile, "Bx.im7", WordFile(2, 2, 1)) +
              Entry(FolderFile, "B99999999999.im7", WordFile(2, 2, 1)) +
              Entry(FolderFile, "B4000000000.im7", WordFile(2, 2, 1)) + Entry(FolderFile, "B00005.txt", "text"));
    // Analog data beside an image: two frames of one row with 100 values each, in the same folder
    // as an ordinary 3 x 3 buffer.
    Write(folder, "traces.bin",
          noFlags + Entry(SetText, {}, SetFile(256)) + Entry(FolderFile, "AnalogData.im7", FloatFile(100, 1, 2)) +
              Entry(FolderFile, "B00001.im7", WordFile(3, 3, 1)));
    // Both files hold the same 5 x 2 floats and differ only in name, so what a reader makes of
    // them apart from each other comes from the name.
    Write(folder, "plot.bin",
          QByteArray(1, char(FileSetInput::DifferentFrameSizes)) + Entry(SetText, {}, SetFile(1024)) +
              Entry(FolderFile, "B00001.im7", FloatFile(5, 2, 1)) +
              Entry(FolderFile, "AnalogData.im7", FloatFile(5, 2, 1)));
    // Each part is broken in its own way: a text where the set type is a number elsewhere, a group
    // line without a name, a buffer file cut to its first 300 bytes, and a .vc7 file of plain
    // text.
    Write(folder, "damaged.bin",
          noFlags + Entry(SetText, {}, "SetType = \"x\";\n#GROUP") +
              Entry(FolderFile, "B00001.im7", WordFile(4, 4, 1).left(300)) +
              Entry(FolderFile, "B00002.vc7", QByteArray("not a buffer file")));
    // 200 Latin-1 letters take 400 bytes as a file name: more than a file system takes.
    Write(folder, "long-name.bin",
          noFlags + Entry(SetText, {}, SetFile(256)) + Entry(FolderFile, "B00001.im7", WordFile(2, 2, 1)) +
              Entry(FolderFile, QByteArray(200, char(0xE9)), WordFile(2, 2, 1)));
    return 0;
}
