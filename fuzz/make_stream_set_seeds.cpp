// Writes stream-set folders from the folder builder of the set library's tests as seed files of
// the stream-set target: stream_set_seeds <folder>.
#include "StreamSetFolderBuilder.h"
#include "seed_files.h"

#include "Cohort/ReaderWriter/ImsStreamLayout.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

using namespace StreamSetFolders;
using SideStreamFixtures::AttrText;

namespace {

// Changes the bytes of a file of the set.
void Patch(const Builder& set, const QString& name, const std::function<void(QByteArray&)>& change)
{
    // The whole file is read, changed in memory and written back, so a change may also alter its
    // length. If the file cannot be opened, the set stays as it is.
    QFile file(set.file(name));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // Closed before the same path is written again.
    file.close();
    change(bytes);
    ImsFixtures::WriteFile(set.file(name), bytes);
}

// Builds a set in a scratch folder and packs it into one input. The packing has to happen before
// the return, because the folder is deleted with the scratch object.
void Seed(const QString& corpus, const QString& name, const std::function<void(Builder&)>& build)
{
    QTemporaryDir scratch;
    Builder set(scratch.path() + QStringLiteral("/set"));
    build(set);
    seeds::Write(corpus, name, FuzzInput(set));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stream_set_seeds <folder>\n");
        return 1;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    // The arguments of addFrameStream are width, height and number of images. save comes last in
    // these builders, after all streams have been added.
    Seed(corpus, QStringLiteral("one-camera"), [](Builder& set) {
        set.addFrameStream(4, 3, 2);
        set.save();
    });
    // The cameras have 4 x 3, 3 x 3, 5 x 2 and again 4 x 3 pixels, so the first and the last share
    // a size with others in between.
    Seed(corpus, QStringLiteral("four-cameras-two-sizes"), [](Builder& set) {
        set.addFrameStream(4, 3, 2);
        set.addFrameStream(3, 3, 2);
        set.addFrameStream(5, 2, 2);
        set.addFrameStream(4, 3, 2);
        set.save();
    });
    Seed(corpus, QStringLiteral("float-frames"), [](Builder& set) {
        set.addFrameStream(3, 2, 2, Pixel::Float);
        set.addFrameStream(2, 2, 2, Pixel::Float);
        set.save();
    });
    Seed(corpus, QStringLiteral("two-frames-per-image-turned"), [](Builder& set) {
        set.addFrameStream(4, 2, 2, Pixel::Word, 2);
        // Appended to the index before save, so that the saved index contains the transformer.
        set.index().append(SetApi::TransformerInfo(QStringLiteral("Clockwise rotation by 90"),
                                                   QStringLiteral("rotate-cw-90"), QVersionNumber(10, 2),
                                                   QStringLiteral("Transformer1"), SetApi::createFrameLink(0)));
        set.save();
    });
    Seed(corpus, QStringLiteral("mask-and-scalar-field"), [](Builder& set) {
        set.addFrameStream(4, 3, 2);
        set.addFrameStream(4, 3, 2);
        set.addMaskStream(1, 3, 2, 2);
        set.addScalarField(0, "Vorticity", 3, 3, 2);
        set.save();
    });
    // The set has two images, and both attribute streams have two blocks to match.
    Seed(corpus, QStringLiteral("side-streams"), [](Builder& set) {
        set.addFrameStream(2, 2, 2);
        SideStreamFixtures::ScalesEntry scales;
        scales.x = {"0.5", "10", "mm", "X"};
        set.addScales(0, {scales});
        set.addAttributes(-1, {{{AttrText, "Run", "1"}}, {{AttrText, "Run", "2"}}});
        set.addAttributes(0, {{{AttrText, "Lens", "a"}}, {{AttrText, "Lens", "b"}}});
        set.addTraces({{0, "channel 1", {}, {}}, {1, "channel 2", {}, {}}}, {{{0, 1}, {1, 2}, {2, 3}}, {{0, 5}}},
                      {{0, 0, 1}, {1, 1, 2}});
        set.save();
    });
    // The first camera has three images and the second two.
    Seed(corpus, QStringLiteral("image-counts-differ"), [](Builder& set) {
        set.addFrameStream(2, 2, 3);
        set.addFrameStream(2, 2, 2);
        set.save();
    });
    // The streams are written by hand and then entered with addReader, so the index lists them
    // like sound ones. The name given to addReader has to equal the file name without its ending.
    Seed(corpus, QStringLiteral("corrupt-scales-and-attributes"), [](Builder& set) {
        set.addFrameStream(2, 2, 2);
        ImsFixtures::WriteFile(set.file(QStringLiteral("CameraScale1.scales")), "<ScalesList><broken");
        set.addReader(QStringLiteral("ScaleReaderV1"), ScaleReaderType, QStringLiteral("CameraScale1"),
                      SetApi::createFrameLink(0));
        // An attribute file without any block, for a set of two images.
        ImsFixtures::WriteFile(set.file(QStringLiteral("MetaData1.attr")), SideStreamFixtures::AttrFile({}));
        set.addReader(QStringLiteral("AttributeReaderV1"), AttributeReaderType, QStringLiteral("MetaData1"),
                      SetApi::createFrameLink(0));
        set.save();
    });
    // The index names a reader "X" for the stream ADC1.
    Seed(corpus, QStringLiteral("missing-plugin"), [](Builder& set) {
        set.addFrameStream(2, 2, 2);
        set.addReader(QStringLiteral("X"), TraceReaderType, QStringLiteral("ADC1"), SetApi::createTracesLink());
        set.save();
    });
    // Without save the folder has a camera stream but no index.
    Seed(corpus, QStringLiteral("no-index"), [](Builder& set) { set.addFrameStream(2, 2, 2); });
    // A camera of 1 x 1 pixels, two images with device data, whose header says far more than the
    // stream holds.
    const struct
    {
        const char* name;
        // Taken with offsetof from the header struct, so the seeds follow its layout if a field
        // moves.
        std::size_t offset;
        std::uint32_t value;
    } hostile[] = {
        {"header-image-count-max", offsetof(SetApi::Private::ImsHeaderBytes, imageCount), 0xFFFFFFFFu},
        {"header-frames-per-image-max", offsetof(SetApi::Private::ImsHeaderBytes, framesPerImage), 0xFFFFFFFFu},
        {"header-width-max", offsetof(SetApi::Private::ImsHeaderBytes, width), 0xFFFFFFFFu},
        {"header-height-7fffffff", offsetof(SetApi::Private::ImsHeaderBytes, height), 0x7FFFFFFFu},
        {"header-frame-depth-max", offsetof(SetApi::Private::ImsHeaderBytes, frameDepth), 0xFFFFFFFFu},
    };
    // The reference captured here stays valid because Seed calls the builder before it returns.
    for (const auto& field : hostile)
        Seed(corpus, QString::fromLatin1(field.name), [&field](Builder& set) {
            set.addFrameStream(1, 1, 2);
            // One source is announced and its name carries the number 0, so sources count from
            // zero. Both images get the same items.
            const std::vector<SideStreamFixtures::AttrItem> device = {{AttrText, "DevDataSources", "1"},
                                                                      {AttrText, "DevDataName0", "Pressure"}};
            set.addAttributes(-1, {device, device});
            set.save();
            // Patched after save, so that nothing the builder writes can replace the changed
            // bytes. Four bytes are overwritten in little-endian order and the file keeps its
            // length.
            Patch(set, QStringLiteral("Camera1-0.ims"),
                  [&field](QByteArray& bytes) { qToLittleEndian(field.value, bytes.data() + field.offset); });
        });
    // Two cameras of three images, the second one's table of contents or data file damaged as an
    // interrupted recording or a damaged folder leaves them.
    const QString toc = QStringLiteral("Camera2-0.ims");
    // The changes rely on the layout of the table of contents: a header of 1024 bytes with the
    // image count at byte 4, then entries of 20 bytes. Adding 12 bytes leaves a partial fourth
    // entry, and removing 13 leaves 7 bytes of the third. The counts 1 and 5 stand against three
    // real entries. The past-data case writes 2 to the power of 40 at byte 4 of the second entry;
    // the cast is needed because an int cannot be shifted that far.
    const struct
    {
        const char* name;
        QString file;
        std::function<void(QByteArray&)> change;
    } damaged[] = {
        {"cut-entry-appended", toc, [](QByteArray& bytes) { bytes += bytes.right(20).left(12); }},
        {"last-entry-cut", toc, [](QByteArray& bytes) { bytes.chop(13); }},
        {"header-count-below-entries", toc,
         [](QByteArray& bytes) { qToLittleEndian(std::uint32_t(1), bytes.data() + 4); }},
        {"header-count-above-entries", toc,
         [](QByteArray& bytes) { qToLittleEndian(std::uint32_t(5), bytes.data() + 4); }},
        {"entry-past-data", toc,
         [](QByteArray& bytes) { qToLittleEndian(std::uint64_t(1) << 40, bytes.data() + 1024 + 20 + 4); }},
        {"data-file-cut", QStringLiteral("Camera2-1.ims"), [](QByteArray& bytes) { bytes.chop(1); }},
    };
    // Both cameras are built alike and just one file of the second is changed, so the first
    // remains complete beside it.
    for (const auto& damage : damaged)
        Seed(corpus, QString::fromLatin1(damage.name), [&damage](Builder& set) {
            set.addFrameStream(2, 2, 3);
            set.addFrameStream(2, 2, 3);
            // One block per image, three in all.
            set.addAttributes(-1, {{{AttrText, "Run", "1"}}, {{AttrText, "Run", "2"}}, {{AttrText, "Run", "3"}}});
            set.save();
            Patch(set, damage.file, damage.change);
        });
    return 0;
}
