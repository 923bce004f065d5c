// Exports that cannot be written whole: a disk that takes only part of the file, and buffers
// whose frames a buffer file cannot hold together. Either way the export raises and the file
// that was there before stays as it was; a write that the system refuses names the file and the
// system's reason.
#include "TestSupport.h"

#include "Stratum/Buffer2File.DEZ/OldNoRixFormats.h"
#include "Stratum/Buffer2File.IM7/BufferIM7Writer.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Attribute.h"
#include "Stratum/I_FrameImage.h"
#include "Stratum/I_FrameRGB32.h"
#include "Stratum/I_FrameVector2C.h"
#include "Stratum/I_FrameVector3C.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace im7_write_failure_test_file {

using namespace BufferApi;

namespace {

// Three masked frames with a typed scalar and attributes, so that a file holds every section.
std::unique_ptr<I_Buffer> SectionedImages()
{
    // The seven-pixel strides and odd sizes give each frame its own content. The frame number f
    // goes into every pixel value, so two frames mixed up would not compare equal.
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    for (unsigned f = 0; f < 3; ++f) {
        I_FrameImage* frame = buffer->CreateImageFrame(61, 47, 2, DT_WORD);
        // AddComponent returns the index under which the loop below fills the scalar; component 0
        // is the pixel plane itself.
        const int scalar = int(frame->AddComponent("TS:height", DT_FLOAT));
        frame->AddMaskComponent();
        for (unsigned z = 0; z < 2; ++z)
            for (unsigned y = 0; y < 47; ++y)
                for (unsigned x = 0; x < 61; ++x) {
                    // The largest value is 60 * 7 + 46 * 13 + 1 * 3 + 2 = 1023, so the modulo
                    // never wraps with these sizes. It would keep values under 4096 if the frames
                    // were made larger.
                    frame->SetValue(0, x, y, z, double((x * 7 + y * 13 + z * 3 + f) % 4096));
                    // Runs from -46 (x 0, y 46) to 30 (x 60, y 0) in steps that include halves, so
                    // the scalar needs a signed floating-point type.
                    frame->SetValue(scalar, x, y, z, double(x) * 0.5 - double(y));
                    // Masks every fifth diagonal: x 2, y 3 gives 5 % 5 = 0 and is invalid, while x
                    // 2, y 4 stays valid.
                    frame->SetValid(x, y, z, (x + y) % 5 != 0);
                }
    }
    // CreateAttribute hands back a general attribute, so the cast is needed to reach the typed Set
    // for strings.
    auto* comment = dynamic_cast<I_Attribute<QString>*>(buffer->CreateAttribute("_Comment", AT_STRING));
    comment->Set(QStringLiteral("written to be cut short"));
    return buffer;
}

// The same for the older files, which hold no typed scalars.
std::unique_ptr<I_Buffer> SectionedOlderImages()
{
    // Starts from the same frames and drops the scalar by name from each one, so pixels, mask and
    // comment stay equal to those of SectionedImages.
    std::unique_ptr<I_Buffer> buffer = SectionedImages();
    for (unsigned f = 0; f < buffer->GetNumberOfFrames(); ++f)
        buffer->GetFrame(f)->RemoveComponentByName("TS:height");
    return buffer;
}

// Two frames of 33 x 21 float vectors, some of them disabled, for the forms that hold vector
// fields.
std::unique_ptr<I_Buffer> SectionedVectors()
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    for (unsigned f = 0; f < 2; ++f) {
        I_FrameVector2C* frame = buffer->CreateVectorFrame2C(33, 21, 1, 1, DT_FLOAT, 8, 8, 8);
        for (unsigned y = 0; y < 21; ++y)
            for (unsigned x = 0; x < 33; ++x) {
                // Disabled vectors hold 0, as the older vector files, which have no enabled flags, keep them.
                const bool enabled = (x * y) % 7 != 3;
                // At x 1, y 3 the product 3 leaves remainder 3, so that vector is disabled and
                // zero. At x 2, y 3 the product 6 leaves it enabled with -1.5 and 0.75 + f.
                frame->SetVector(int(x), int(y), 0, enabled ? double(x) - 3.5 : 0.0, enabled ? double(y) * 0.25 + f : 0.0,
                                 0);
                frame->SetEnabled(int(x), int(y), 0, enabled);
            }
    }
    return buffer;
}

// What the writers say when the stream takes fewer bytes than they hand it.
const QSet<QString> WriteFailures = {
    QStringLiteral("Can't write header."),
    QStringLiteral("Can't write data to IM7 file."),
    QStringLiteral("Can't write mask."),
    QStringLiteral("Can't write complete IM7 file. Maybe no space left on device."),
    QStringLiteral("IMG/DEZ/VEC can't write header"),
    QStringLiteral("IMG/DEZ/VEC can't write data"),
};

// A write failure as the export raises it: the writer's message, then the file and the system's reason.
::testing::AssertionResult NamesTheFileAndTheReason(const std::string& message, const QString& path,
                                                    const QString& reason)
{
    // The first line of the message must be one of the known writer texts. The second section call
    // takes everything behind the first line break, so an additional line or a different path
    // fails the comparison too.
    const QString text = QString::fromStdString(message);
    if (WriteFailures.contains(text.section(QLatin1Char('\n'), 0, 0))
        && text.section(QLatin1Char('\n'), 1) == path + QStringLiteral(": ") + reason)
        return ::testing::AssertionSuccess();
    // Carries the whole message into the test output, since the assertion by itself would only say
    // false.
    return ::testing::AssertionFailure() << message;
}

// One row of the cut-short table. The buffer is made by a function rather than stored, so that
// nothing is built until the test that needs it runs.
struct Form
{
    const char* name;
    std::function<std::unique_ptr<I_Buffer>()> make;
    // The extension selects the file format, and the same name is later expected as the only entry
    // of the folder.
    const char* file;
    FileParameters parameters;
};

// GoogleTest finds this overload by argument type and prints the row's name; without it a failing
// case would be shown as a dump of raw bytes.
void PrintTo(const Form& form, std::ostream* os)
{
    *os << form.name;
}

// How an export in a child process ended, and the message it raised.
struct Outcome
{
    // These values travel as process exit codes, so they have to stay within 0 to 255.
    enum { Refused = 0, Returned = 1, OtherException = 2, Unavailable = 77 };
    // No exit code can be -1, so it marks a run without a result: the pipe or the fork failed, or
    // a signal ended the child.
    int code = -1;
    std::string message;
};

// Runs the action in a child process and collects how it ended. The action returns the
// child's exit code and may leave a message in the given text.
Outcome InChild(const std::function<int(std::string&)>& action)
{
    // The pipe carries the message, because memory the child changes after the fork is not seen by
    // the parent. The exit code travels separately through waitpid.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    // The child works on a copy of the parent's memory, so the buffers need not be passed on, and
    // limits or mounts it sets up vanish with it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string message;
        // Stays in force when the action throws instead of returning a code.
        int code = Outcome::OtherException;
        try {
            code = action(message);
        } catch (const std::exception& e) {
            message = e.what();
        }
        // A message that did not pass whole turns the result into OtherException, so no test
        // judges a truncated text. The child leaves by _exit, which runs no exit handlers and does
        // not flush stdio buffers copied from the parent, and so cannot repeat the parent's
        // output.
        const ssize_t written = ::write(pipeEnds[1], message.data(), message.size());
        ::_exit(written == ssize_t(message.size()) ? code : Outcome::OtherException);
    }
    ::close(pipeEnds[1]);
    Outcome outcome;
    char chunk[512];
    // Reading goes on until the child's end is closed and only then is the child waited for.
    // Waiting first could hang on a message larger than the pipe's buffer. The parent must have
    // closed its own write end by now, or the end of the data would never come.
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        outcome.message.append(chunk, std::size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    // After a failed fork child is -1 and waitpid is not called, since -1 would make it wait for
    // any child of the process.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    return outcome;
}

// Turns an export into an exit code: Refused with the text when the library raises its own
// exception, Returned when it comes back normally. Other exceptions pass through to InChild, which
// reports them as OtherException, so a refusal is not confused with some other error.
int ExportReporting(const I_Buffer& buffer, const QString& path, const FileParameters& parameters,
                    std::string& message)
{
    try {
        ExportBuffer(&buffer, path, parameters);
        return Outcome::Returned;
    } catch (const RTE::Exception& e) {
        message = e.message().toStdString();
        return Outcome::Refused;
    }
}

// Exports in a child whose files may not grow beyond limit bytes (the file-size limit, with
// its signal ignored, makes every write past it fail as a full disk would).
Outcome ExportWithFileSizeLimit(const I_Buffer& buffer, const QString& path, const FileParameters& parameters,
                                std::uint64_t limit)
{
    // The limit is set inside the child because a lowered hard limit cannot be raised again by an
    // ordinary process; in the parent it would spoil the tests that follow.
    return InChild([&](std::string& message) {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // whose text \"File too large\" the test looks for.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are set alike. The limit concerns files and not pipes, so the
        // message still reaches the parent even with a limit of 0.
        const rlimit cap{rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
            return int(Outcome::Unavailable);
        return ExportReporting(buffer, path, parameters, message);
    });
}

class CutShort : public ::testing::TestWithParam<Form>
{
};

// Writes the file once without a limit to learn its full length, puts a different file in its
// place, and then repeats the export under limits derived from that length. Each round must leave
// the old file intact, which is also the starting point of the next round.
TEST_P(CutShort, RaisesAndKeepsTheOldFile)
{
    const Form& form = GetParam();
    const auto buffer = form.make();
    Folder folder;
    const QString path = folder.Path(QString::fromLatin1(form.file));
    ExportBuffer(buffer.get(), path, form.parameters);
    const std::uint64_t whole = FileBytes(path).size();
    // Keeps the cuts below meaningful: whole - 300 cannot wrap around, and the limits rise
    // strictly. With 1001 bytes they would be 0, 300, 500, 701, 901 and 1000.
    ASSERT_GT(whole, 1000u);
    // The file that is there before: another, smaller buffer of the same kind.
    const auto old = ImageBuffer(1, 3, 2);
    ExportBuffer(old.get(), path, {});
    // Taken after the second export, so it holds the old file's bytes and not those of the full
    // one measured above.
    const std::vector<std::uint8_t> before = FileBytes(path);

    // The limits near the end matter as much as the early ones: buffered bytes may reach the
    // system only at a late flush or at closing, when the writer has already handed over
    // everything.
    const std::pair<const char*, std::uint64_t> cuts[] = {
        {"nothing", 0},
        {"in the first block", 300},
        {"in the middle", whole / 2},
        {"300 bytes short", whole - 300},
        {"100 bytes short", whole - 100},
        {"1 byte short, at the last flush", whole - 1},
    };
    for (const auto& [where, limit] : cuts) {
        const Outcome outcome = ExportWithFileSizeLimit(*buffer, path, form.parameters, limit);
        // An unavailable limit says nothing about the writer, so the case is skipped rather than
        // failed; the skip also leaves the test function.
        if (outcome.code == Outcome::Unavailable)
            GTEST_SKIP() << "the file-size limit cannot be set here";
        EXPECT_EQ(outcome.code, Outcome::Refused) << where << ": " << outcome.message;
        EXPECT_TRUE(NamesTheFileAndTheReason(outcome.message, path, QStringLiteral("File too large"))) << where;
        EXPECT_EQ(FileBytes(path), before) << where;
        // The single entry shows that a failed export leaves no temporary or partial file beside
        // the old one.
        EXPECT_EQ(folder.Entries(), QStringList{QString::fromLatin1(form.file)}) << where;
    }
    // Given room, the same export replaces the file.
    EXPECT_EQ(ExportWithFileSizeLimit(*buffer, path, form.parameters, whole).code, Outcome::Returned);
    // The limit was exactly the file's length, one byte more than the last cut, so the refusals
    // above came from the limit and not from the buffer or its parameters.
    EXPECT_EQ(FileBytes(path).size(), whole);
}

// Crosses the pack types with and without a plane table, then adds vector files and the older
// forms. The DEZ row takes the images without the typed scalar, which that form does not hold. No
// name generator is given, so the tests are numbered and the row names appear through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Table, CutShort,
    ::testing::Values(Form{"Pack0", SectionedImages, "a.im7", {{"PackType", 0}}},
                      Form{"Pack2", SectionedImages, "a.im7", {{"PackType", 2}}},
                      Form{"Pack20", SectionedImages, "a.im7", {{"PackType", 20}}},
                      Form{"PlaneTablePack0", SectionedImages, "a.im7", {{"PackType", 0}, {"PlaneTable", true}}},
                      Form{"PlaneTablePack2", SectionedImages, "a.im7", {{"PackType", 2}, {"PlaneTable", true}}},
                      Form{"PlaneTablePack20", SectionedImages, "a.im7", {{"PackType", 20}, {"PlaneTable", true}}},
                      Form{"VectorsPack0", SectionedVectors, "v.vc7", {{"PackType", 0}}},
                      Form{"VectorsPlaneTablePack2", SectionedVectors, "v.vc7", {{"PackType", 2}, {"PlaneTable", true}}},
                      Form{"OlderDEZ", SectionedOlderImages, "a.dez", {}},
                      Form{"OlderVEC", SectionedVectors, "v.vec", {}}));

// A small file system of its own, in a mount namespace of a child process: the old file, then
// a filler that leaves free only a part of what the new file needs.
Outcome ExportOntoFullFileSystem(const I_Buffer& buffer, const QString& folder, std::size_t freeBytes,
                                 const QString& name, std::vector<std::uint8_t>& before, QStringList& entries)
{
    // A second pipe, beside the message pipe of InChild, brings back the file's bytes and the
    // folder listing. The parent cannot read them itself, because the mount exists only in the
    // child's namespace.
    int bytesPipe[2];
    if (::pipe(bytesPipe) != 0)
        return {};
    Outcome outcome = InChild([&](std::string& message) {
        ::close(bytesPipe[0]);
        const QByteArray mountPoint = QFile::encodeName(folder);
        // The order counts: first a namespace of its own, then all mounts made private, and only
        // then the new mount. Without the private step the mount could spread back to the system's
        // namespace. These calls need privileges, so a failure reports Unavailable and the test is
        // skipped.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("brindle-test", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0)
            return int(Outcome::Unavailable);
        const QString path = folder + QLatin1Char('/') + name;
        const auto old = ImageBuffer(1, 3, 2);
        // Has to come before the filler, while there is still room for the old file.
        ExportBuffer(old.get(), path, {});
        FILE* filler = std::fopen((mountPoint + "/filler").constData(), "wb");
        const std::vector<char> page(4096, 'f');
        // Flushing after each page makes a full disk show at that page, instead of leaving the
        // bytes in the stdio buffer until the file is closed.
        while (filler && std::fwrite(page.data(), 1, page.size(), filler) == page.size() && std::fflush(filler) == 0) {
        }
        if (!filler)
            return int(Outcome::OtherException);
        std::fclose(filler);
        // The length is read from the disk and not counted in the loop, since the last page may
        // have failed or landed only in part.
        const long full = long(FileBytes(folder + QStringLiteral("/filler")).size());
        // Shortening the filler gives back the wanted space: with 8192 free bytes two pages of
        // 4096 are released. The max keeps the length from going negative if the filler is smaller
        // than that.
        if (::truncate((mountPoint + "/filler").constData(), std::max(0L, full - long(freeBytes))) != 0)
            return int(Outcome::OtherException);
        // Only this export meets the full disk; its result is kept while the checks below gather
        // what it left behind.
        const int code = ExportReporting(buffer, path, {{"PackType", 0}}, message);
        // What the parent checks: the file's bytes after the export and the folder's entries.
        std::vector<std::uint8_t> after = FileBytes(path);
        // Removed before the listing, so that the entries show only the old file and whatever the
        // export left.
        QFile::remove(folder + QStringLiteral("/filler"));
        // Hidden files are included so that a leftover with a leading dot is noticed. A slash
        // cannot occur in a file name, which makes it a clear separator.
        const QByteArray listing = QDir(folder).entryList(QDir::Files | QDir::Hidden).join('/').toUtf8();
        // The length goes first so that the parent can tell file bytes from listing: a file of 500
        // bytes takes positions 8 to 507 and the listing starts at 508.
        const std::uint64_t size = after.size();
        // The parent empties this pipe only after InChild has returned, so everything written here
        // must fit into the pipe's buffer. Larger test files would need the parent to read while
        // the child is running.
        if (::write(bytesPipe[1], &size, sizeof size) != ssize_t(sizeof size)
            || ::write(bytesPipe[1], after.data(), after.size()) != ssize_t(after.size())
            || ::write(bytesPipe[1], listing.constData(), std::size_t(listing.size())) != listing.size())
            return int(Outcome::OtherException);
        return code;
    });
    ::close(bytesPipe[1]);
    std::vector<std::uint8_t> received;
    std::uint8_t chunk[4096];
    // Ends once no write end is open: the child has exited and the parent has just closed its own.
    for (ssize_t got; (got = ::read(bytesPipe[0], chunk, sizeof chunk)) > 0;)
        received.insert(received.end(), chunk, chunk + got);
    ::close(bytesPipe[0]);
    std::uint64_t size = 0;
    // If the data is missing or too short, both results stay as the caller passed them. The test
    // passes empty ones, so its comparisons then fail instead of reading past the end.
    if (received.size() >= sizeof size) {
        std::memcpy(&size, received.data(), sizeof size);
        if (received.size() >= sizeof size + size) {
            // Whatever the parameter's name suggests, it receives the file's bytes as they were
            // after the export.
            before.assign(received.begin() + sizeof size, received.begin() + std::ptrdiff_t(sizeof size + size));
            entries = QString::fromUtf8(reinterpret_cast<const char*>(received.data()) + sizeof size + size,
                                        qsizetype(received.size() - sizeof size - size))
                          .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
    }
    return outcome;
}

TEST(FullDisk, ExportRaisesAndKeepsTheOldFile)
{
    const auto buffer = SectionedImages();
    const auto old = ImageBuffer(1, 3, 2);
    Folder scratch;
    ExportBuffer(old.get(), scratch.Path("old.im7"), {});
    // The child writes its old file from an equal buffer with equal parameters, so these bytes
    // serve as the reference for a file this process cannot see. This relies on equal exports
    // giving equal bytes.
    const std::vector<std::uint8_t> oldBytes = FileBytes(scratch.Path("old.im7"));
    // Taken raw, the 16-bit pixels alone need 61 * 47 * 2 * 2 * 3 = 34404 bytes, more than the
    // largest amount left free.
    for (const std::size_t freeBytes : {std::size_t(0), std::size_t(8192), std::size_t(24576)}) {
        // A fresh folder for each amount; the mount over its subfolder goes away with the child,
        // so the parent's folder remains empty.
        Folder folder;
        const QString mountPoint = folder.Path(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        std::vector<std::uint8_t> after;
        QStringList entries;
        const Outcome outcome =
            ExportOntoFullFileSystem(*buffer, mountPoint, freeBytes, QStringLiteral("a.im7"), after, entries);
        if (outcome.code == Outcome::Unavailable)
            GTEST_SKIP() << "a small file system needs a mount namespace of one's own (root)";
        EXPECT_EQ(outcome.code, Outcome::Refused) << freeBytes << " bytes free: " << outcome.message;
        EXPECT_TRUE(NamesTheFileAndTheReason(outcome.message, mountPoint + QStringLiteral("/a.im7"),
                                             QStringLiteral("No space left on device")));
        EXPECT_EQ(after, oldBytes) << freeBytes << " bytes free";
        EXPECT_EQ(entries, QStringList{QStringLiteral("a.im7")}) << freeBytes << " bytes free";
    }
}

// Frames that a buffer file cannot hold beside frame 0.
enum class Kind
{
    Image,
    Rgb,
    Vector2C,
    Vector3C
};

// Filled by position, with defaults for what is left out: {Kind::Image, 5} is a 5 x 3 x 1 image of
// words. To reach extraComponent a row must spell out all members before it, including the type,
// which AddFrame uses for images only.
struct FrameSpec
{
    Kind kind;
    unsigned x = 4, y = 3, z = 1;
    E_DataType type = DT_WORD;
    bool extraComponent = false;
};

// Adds one frame as described. RGB frames take only the size, and vector frames are made with
// DT_FLOAT whatever the type says.
void AddFrame(I_Buffer& buffer, const FrameSpec& spec)
{
    I_Frame* frame = nullptr;
    switch (spec.kind) {
    case Kind::Image:
        frame = buffer.CreateImageFrame(spec.x, spec.y, spec.z, spec.type);
        break;
    case Kind::Rgb:
        frame = buffer.CreateRGBFrame(spec.x, spec.y, spec.z);
        break;
    case Kind::Vector2C:
        frame = buffer.CreateVectorFrame2C(spec.x, spec.y, spec.z, 1, DT_FLOAT, 1, 1, 1);
        break;
    case Kind::Vector3C:
        frame = buffer.CreateVectorFrame3C(spec.x, spec.y, spec.z, 1, DT_FLOAT, 1, 1, 1);
        break;
    }
    if (spec.extraComponent)
        frame->AddComponent("TS:extra", DT_FLOAT);
}

// One row of the refusal table: two frame descriptions that do not fit together, the files to try
// them on, and the expected ending of the message.
struct LeftOut
{
    const char* name;
    FrameSpec first;
    FrameSpec other;
    std::vector<const char*> files;
    const char* differs; // the text behind "its "
};

void PrintTo(const LeftOut& c, std::ostream* os)
{
    *os << c.name;
}

class FramesLeftOut : public ::testing::TestWithParam<LeftOut>
{
};

TEST_P(FramesLeftOut, AreRefusedBeforeAnythingIsWritten)
{
    const LeftOut& c = GetParam();
    // Frames 0 and 1 alike, frame 2 the other one, frame 3 like frame 0 again.
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    // The matching frame 1 shows that a repeated form is accepted, and the matching frame 3 shows
    // that a good last frame does not hide the bad one before it. The message must therefore name
    // frame 2.
    for (const FrameSpec& spec : {c.first, c.first, c.other, c.first})
        AddFrame(*buffer, spec);
    for (const char* file : c.files) {
        const QString name = QString::fromLatin1(file);
        // Takes the part behind the last dot, so \"a.im7\" gives \"IM7\", the way the message
        // names the format.
        const QString format = name.section(QLatin1Char('.'), -1).toUpper();
        const QString expected =
            QStringLiteral("Can't export frame 2 to %1: its %2").arg(format, QString::fromLatin1(c.differs));
        Folder folder;
        // The query and the export must give the same sentence, so that a caller can ask
        // beforehand and show the reason without trying the export.
        EXPECT_EQ(FramesLeftOutOfExport(buffer.get(), folder.Path(name)), expected);
        EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), folder.Path(name), {}); }), expected);
        EXPECT_TRUE(folder.Entries().isEmpty()) << file;
        // An existing file stays as it was.
        std::unique_ptr<I_Buffer> single(CreateBuffer());
        // A single frame has nothing to differ from, so this export succeeds and supplies the
        // existing file.
        AddFrame(*single, c.first);
        ExportBuffer(single.get(), folder.Path(name), {});
        const std::vector<std::uint8_t> before = FileBytes(folder.Path(name));
        // The parameters must not change the verdict: the refusal comes with and without a plane
        // table, and for the older formats as well.
        for (const bool planeTable : {false, true})
            EXPECT_EQ(MessageOf([&] {
                          ExportBuffer(buffer.get(), folder.Path(name), {{"PackType", 2}, {"PlaneTable", planeTable}});
                      }),
                      expected)
                << file;
        EXPECT_EQ(FileBytes(folder.Path(name)), before) << file;
        EXPECT_EQ(folder.Entries(), QStringList{name});
    }
}

// These lists have to stand above the table that copies them, as objects in one source file are
// initialised in the order of their definition.
const std::vector<const char*> ImageFiles = {"a.im7", "a.img", "a.dez"};
const std::vector<const char*> VectorFiles = {"v.vc7", "v.vec"};

// The rows change one property at a time against the first frame, so each expected text has a
// single possible cause. The size in the message is that of frame 2, followed by frame 0's, such
// as 5 x 3 x 1 against 4 x 3 x 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FramesLeftOut,
    ::testing::Values(
        LeftOut{"ImageSizeX", {Kind::Image}, {Kind::Image, 5}, ImageFiles,
                "size 5 x 3 x 1 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"ImageSizeY", {Kind::Image}, {Kind::Image, 4, 2}, ImageFiles,
                "size 4 x 2 x 1 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"ImageSizeZ", {Kind::Image}, {Kind::Image, 4, 3, 2}, ImageFiles,
                "size 4 x 3 x 2 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"ImageElementType", {Kind::Image}, {Kind::Image, 4, 3, 1, DT_FLOAT}, ImageFiles,
                "element type float differs from frame 0's unsigned short."},
        LeftOut{"ByteImageElementType", {Kind::Image, 4, 3, 1, DT_BYTE}, {Kind::Image, 4, 3, 1, DT_DOUBLE},
                ImageFiles, "element type double differs from frame 0's unsigned char."},
        LeftOut{"ImageDeletableComponents", {Kind::Image}, {Kind::Image, 4, 3, 1, DT_WORD, true}, ImageFiles,
                "components hold \"TS:extra\", which frame 0 lacks, and a file holds the same typed scalars in every frame."},
        LeftOut{"ImageThenRGB", {Kind::Image}, {Kind::Rgb}, ImageFiles,
                "kind RGB image differs from frame 0's image."},
        LeftOut{"ImageThenVectors", {Kind::Image}, {Kind::Vector2C}, {"a.im7"},
                "kind two-component vector field differs from frame 0's image."},
        LeftOut{"RGBSizeY", {Kind::Rgb}, {Kind::Rgb, 4, 4}, ImageFiles,
                "size 4 x 4 x 1 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"RGBThenImage", {Kind::Rgb}, {Kind::Image}, ImageFiles, "kind image differs from frame 0's RGB image."},
        LeftOut{"RGBDeletableComponents", {Kind::Rgb}, {Kind::Rgb, 4, 3, 1, DT_WORD, true}, ImageFiles,
                "components hold \"TS:extra\", which frame 0 lacks, and a file holds the same typed scalars in every frame."},
        LeftOut{"Vector2CSizeX", {Kind::Vector2C}, {Kind::Vector2C, 2}, VectorFiles,
                "size 2 x 3 x 1 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"Vector2CSizeZ", {Kind::Vector2C}, {Kind::Vector2C, 4, 3, 3}, VectorFiles,
                "size 4 x 3 x 3 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"Vector2CDeletableComponents", {Kind::Vector2C}, {Kind::Vector2C, 4, 3, 1, DT_WORD, true},
                VectorFiles, "components hold \"TS:extra\", which frame 0 lacks, and a file holds the same typed scalars in every frame."},
        LeftOut{"Vector2CThen3C", {Kind::Vector2C}, {Kind::Vector3C}, VectorFiles,
                "kind three-component vector field differs from frame 0's two-component vector field."},
        LeftOut{"Vector3CSizeY", {Kind::Vector3C}, {Kind::Vector3C, 4, 1}, VectorFiles,
                "size 4 x 1 x 1 differs from frame 0's 4 x 3 x 1."},
        LeftOut{"Vector3CThen2C", {Kind::Vector3C}, {Kind::Vector2C}, VectorFiles,
                "kind two-component vector field differs from frame 0's three-component vector field."},
        LeftOut{"Vector3CThenImage", {Kind::Vector3C}, {Kind::Image}, {"v.vc7"},
                "kind image differs from frame 0's three-component vector field."}));

// Calls the writer directly with an open stream, bypassing ExportBuffer, to show that the writer
// makes the check itself.
TEST(FramesLeftOut, TheWriterRefusesThemOnItsOwnStreamToo)
{
    const auto buffer = ImageBuffer(2, 4, 3);
    // Becomes frame 2 behind two frames of 4 x 3, and differs from them in height only.
    buffer->CreateImageFrame(4, 4, 1, DT_WORD);
    Folder folder;
    FILE* file = std::fopen(QFile::encodeName(folder.Path("direct.im7")).constData(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MessageOf([&] { WriteBufferIM7(buffer.get(), file, 0, false); }),
              QStringLiteral("Can't export frame 2 to IM7: its size 4 x 4 x 1 differs from frame 0's 4 x 3 x 1."));
    // The position also counts bytes still waiting in the stdio buffer, so 0 means that the writer
    // handed over nothing at all. The stream is still open after the refusal and is closed here by
    // the test.
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

// The counterpart to the refusals: equal frames give an empty answer, and all five come back on
// reading, so the check does not turn away or drop good frames.
TEST(FramesLeftOut, MatchingFramesAreAllWritten)
{
    const auto buffer = ImageBuffer(5, 4, 3, 2);
    Folder folder;
    EXPECT_TRUE(FramesLeftOutOfExport(buffer.get(), folder.Path("a.im7")).isEmpty());
    ExportBuffer(buffer.get(), folder.Path("a.im7"), {});
    std::unique_ptr<I_Buffer> back(ImportBuffer(folder.Path("a.im7"), {}));
    EXPECT_EQ(back->GetNumberOfFrames(), 5u);
    // Other file types keep what they keep; the question is only asked of buffer files.
    EXPECT_TRUE(FramesLeftOutOfExport(buffer.get(), folder.Path("a.tif")).isEmpty());
}

// The older files name floating-point pixels by one kind that readers take as float.
TEST(OlderFormElementTypes, DoublePixelsAreRefusedWhereTheyWouldNotReadBack)
{
    // Builds the expected text; the format is \"IMG\", \"DEZ\" or \"VEC\" for an export, and all
    // three together when the header writer is called directly.
    const auto refusal = [](const QString& format) {
        return QStringLiteral("Can't export frame 0 to %1: its element type double is not held by the older buffer "
                              "files, which store floating-point pixels as float.")
            .arg(format);
    };
    // Of the 20 combinations only three are refused: double pixels in img, dez and vec. The other
    // 17 are written and read back.
    for (const E_DataType type : {DT_BYTE, DT_WORD, DT_INT32, DT_FLOAT, DT_DOUBLE})
        for (const char* file : {"a.im7", "a.img", "a.dez", "a.vec"}) {
            std::unique_ptr<I_Buffer> buffer(CreateBuffer());
            AddFrame(*buffer, {Kind::Image, 5, 3, 1, type});
            Folder folder;
            const QString name = QString::fromLatin1(file);
            const QString path = folder.Path(name);
            const QString format = name.section(QLatin1Char('.'), -1).toUpper();
            // IM7 is exempt, so double must make the round trip there with its type kept.
            const bool refused = type == DT_DOUBLE && format != QLatin1String("IM7");
            // An empty text means that nothing stands against the export.
            EXPECT_EQ(FramesLeftOutOfExport(buffer.get(), path), refused ? refusal(format) : QString())
                << file << ' ' << type;
            if (refused) {
                // Here even a lone frame is refused, as the obstacle is the format's element type
                // and not a difference from frame 0.
                EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), path, {}); }), refusal(format));
                EXPECT_TRUE(folder.Entries().isEmpty()) << file;
                // The plug-ins' own header writer refuses it too, before a byte is written.
                EXPECT_EQ(MessageOf([&] { WriteOldHeader(buffer.get(), true); }), refusal("IMG/DEZ/VEC"));
                continue;
            }
            ExportBuffer(buffer.get(), path, {});
            std::unique_ptr<I_Buffer> back(ImportBuffer(path, {}));
            ASSERT_EQ(back->GetNumberOfFrames(), 1u) << file << ' ' << type;
            EXPECT_EQ(back->GetFrame(0)->GetSizeX(), 5u);
            // Byte images in IM7 files are left out of the type comparison only; their frame count
            // and width are still checked above.
            if (type != DT_BYTE || format != QLatin1String("IM7")) {
                EXPECT_EQ(back->GetFrame(0)->GetDataType(), type) << file;
            }
        }
}

} // namespace

} // namespace im7_write_failure_test_file
