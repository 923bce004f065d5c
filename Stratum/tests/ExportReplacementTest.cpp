// Exports over a file that was there: the new file keeps the old one's mode and owner, names as
// long as a name may be store, failures name the file the caller asked for, and an export killed at
// any point leaves the old file or the new one whole, its part going with the next export.
#include "TestSupport.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/StoreTestSupport.h"
#include "Stratum/BufferImportExport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace export_replacement_test_file {

using namespace BufferApi;

namespace {

// The suffix selects the file format, so tests looping over this list run once per format.
const char* const Extensions[] = {".im7", ".vc7", ".img"};

// A file that cannot be opened gives an empty array, the same answer as an empty file.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes content that fits the format: a two-component vector frame for .vc7, an image frame for
// the other suffixes.
std::unique_ptr<I_Buffer> Buffer(const char* extension)
{
    std::unique_ptr<I_Buffer> buffer(CreateBuffer());
    if (QLatin1String(extension) == QLatin1String(".vc7"))
        buffer->CreateVectorFrame2C(16, 8, 1, 1, DT_FLOAT, 8, 8, 8);
    else
        buffer->CreateImageFrame(16, 8, 1, DT_WORD);
    return buffer;
}

TEST(ExportReplacement, KeepsTheModeAndOwnerOfTheReplacedFile)
{
    for (const char* extension : Extensions) {
        for (const int mode : StoreTest::OldModes(true)) {
            SCOPED_TRACE(std::string(extension) + " over mode " + std::to_string(mode));
            Folder folder;
            const QString path = folder.Path(QStringLiteral("file") + QLatin1String(extension));
            const std::unique_ptr<I_Buffer> buffer = Buffer(extension);
            // The first export just creates the file. Its mode and owner are then changed, so that
            // the second export has something to preserve.
            ExportBuffer(buffer.get(), path, {});
            StoreTest::SetMode(path, mode);
            StoreTest::Owner owner = StoreTest::OwnerOf(path);
            // Where OtherOwner finds no second owner, the check below still requires that the
            // present one is kept.
            if (StoreTest::OtherOwner(owner))
                StoreTest::GiveAway(path, owner);
            ExportBuffer(buffer.get(), path, {});
            EXPECT_EQ(StoreTest::ModeOf(path), mode);
            EXPECT_EQ(StoreTest::OwnerOf(path), owner);
            // A single entry also proves that no temporary part was left beside the file.
            EXPECT_EQ(folder.Entries(), QStringList{QFileInfo(path).fileName()});
        }
    }
}

TEST(ExportReplacement, ANewFileFollowsTheUmask)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("new.im7"));
    const std::unique_ptr<I_Buffer> buffer = Buffer(".im7");
    // The umask belongs to the whole process, so it is put back right after the export and before
    // the check. With 077 a file created as 0666 ends up as 0600.
    const mode_t mask = ::umask(077);
    ExportBuffer(buffer.get(), path, {});
    ::umask(mask);
    EXPECT_EQ(StoreTest::ModeOf(path), 0600);
}

TEST(ExportReplacement, StoresNamesUpToTheLimitAndNamesThemInFailures)
{
    for (const char* extension : Extensions) {
        const std::unique_ptr<I_Buffer> buffer = Buffer(extension);
        for (const QString& name : StoreTest::LongNames(QLatin1String(extension))) {
            SCOPED_TRACE(name.toStdString());
            Folder folder;
            const QString path = folder.Path(name);
            // Exported twice on purpose: the first call creates the file, the second replaces it,
            // and both have to cope with a name of this length.
            ExportBuffer(buffer.get(), path, {});
            ExportBuffer(buffer.get(), path, {});
            EXPECT_EQ(folder.Entries(), QStringList{name});
            const std::unique_ptr<I_Buffer> back(ImportBuffer(path, {}));
            EXPECT_EQ(back->GetNumberOfFrames(), 1u);
            // A plain file used as a folder makes the system answer ENOTDIR. The message must hold
            // the path the caller passed, not that of a part file.
            FileTest::write(folder.Path(QStringLiteral("plain")), "x");
            const QString below = folder.Path(QStringLiteral("plain/") + name);
            EXPECT_EQ(MessageOf([&] { ExportBuffer(buffer.get(), below, {}); }),
                      QStringLiteral("Unable to create file \"%1\": %2").arg(below, qt_error_string(ENOTDIR)));
        }
    }
}

// A folder that may not be written refuses the export with the file's name and the reason; the old
// file stays.
TEST(ExportReplacement, AReadOnlyFolderKeepsTheOldFile)
{
    // Permission bits do not stop the superuser, so the export would succeed and there would be no
    // refusal to check.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes any folder";
    Folder folder;
    const QString path = folder.Path(QStringLiteral("file.im7"));
    const std::unique_ptr<I_Buffer> buffer = Buffer(".im7");
    ExportBuffer(buffer.get(), path, {});
    const QByteArray old = BytesOf(path);
    const QString parent = QFileInfo(path).absolutePath();
    // Without write permission on the folder no entry can be created in it or replaced, even
    // though the old file itself is writable.
    StoreTest::SetMode(parent, 0555);
    const QString message = MessageOf([&] { ExportBuffer(ImageBuffer(2).get(), path, {}); });
    // Write permission returns before the checks, since deleting entries from a folder needs it.
    // The message is kept in a variable for that reason.
    StoreTest::SetMode(parent, 0755);
    EXPECT_EQ(message, QStringLiteral("Unable to create file \"%1\": %2").arg(path, qt_error_string(EACCES)));
    EXPECT_EQ(BytesOf(path), old);
    EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("file.im7")});
}

TEST(ExportReplacement, KilledExportsLeaveOldOrNewAndTheNextOneCleans)
{
    Folder folder;
    const QString path = folder.Path(QStringLiteral("file.im7"));
    const std::unique_ptr<I_Buffer> small = ImageBuffer(1);
    ExportBuffer(small.get(), path, {});
    const QByteArray old = BytesOf(path);
    const std::unique_ptr<I_Buffer> large = ImageBuffer(4, 1024, 1024);
    const QString reference = folder.Path(QStringLiteral("reference.im7"));
    ExportBuffer(large.get(), reference, {});
    // The bytes of a complete new file, taken from an undisturbed export of the same buffer. The
    // comparison below relies on equal buffers giving equal bytes.
    const QByteArray fresh = BytesOf(reference);
    // The folder must hold nothing but the target when the kills begin, as the helper also looks
    // for leftover parts.
    QFile::remove(reference);
    StoreTest::ExpectKilledStoresLeaveOldOrNewAndNoParts(
        QFileInfo(path).absolutePath(), [&](int) { ExportBuffer(large.get(), path, {}); },
        [&] {
            // Runs as the check on the file's state: a truncated or mixed file equals neither
            // array and fails.
            const QByteArray now = BytesOf(path);
            EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
        });
}

} // namespace

} // namespace export_replacement_test_file
