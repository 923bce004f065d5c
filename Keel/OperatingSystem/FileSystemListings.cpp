// Looking at folders and volumes: listings, name order, sizes, space, drives, unique names.
#include "Keel/OperatingSystem/FileSystem.h"
#include "Keel/OperatingSystem/FileSystemPlatform.h"

#include "Keel/ActivityControl.h"
#include "Keel/Exception.h"
#include "Keel/OperatingSystem/KnownFolders.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace RTE::FileSystem {

namespace {

// The pause DirSizeAt uses until SetDirSizePause puts another in its place.
void Sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// Atomic, because a walk on one thread may load the function while another thread exchanges it.
std::atomic<Private::PauseFunction> dirSizePause{&Sleep};

// A slow walk pauses after each entry in the starting folder and the four levels below it; deeper
// folders are read at full speed.
constexpr int SlowPaceLevels = 5;
constexpr std::chrono::milliseconds SlowPacePause{10};

// English with numeric mode, so that runs of digits compare by their value. Compared once at
// creation, so that its lazy set-up is done before threads share it.
QCollator MakeCollator()
{
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    collator.compare(QStringLiteral("B2"), QStringLiteral("B10"));
    return collator;
}

// Adds up the folder recursively, hidden entries included. Links are neither counted nor entered,
// so a link back up cannot make the recursion endless. paceLevel drops by one per level: from 5 it
// reaches 0 in the fifth level down, where the pauses stop, and from 0 it goes negative and there
// are none.
std::uint64_t DirSizeAt(const QString& folder, const I_ActivityControl& control, int paceLevel)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return 0;
    std::uint64_t sum = 0;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                           QDir::Unsorted)) {
        if (entry.isDir())
            sum += DirSizeAt(entry.absoluteFilePath(), control, paceLevel - 1);
        else
            sum += std::uint64_t(std::max<qint64>(entry.size(), 0));
        // A canceled walk returns the sum so far. Each level asks again after its subfolder
        // returns, so the whole recursion unwinds without reading further entries.
        if (control.isCanceled())
            return sum;
        if (paceLevel > 0)
            dirSizePause.load()(SlowPacePause);
    }
    return sum;
}

// QStorageInfo gives -1 for a volume it cannot tell about; cast to an unsigned type, that would
// look like an enormous amount of space.
qint64 NonNegative(qint64 bytes)
{
    return std::max<qint64>(bytes, 0);
}

} // namespace

namespace Private {

// Returns the function used before, so that the caller can put it back.
PauseFunction SetDirSizePause(PauseFunction pause)
{
    return dirSizePause.exchange(pause);
}

} // namespace Private

// `folders` chooses between folders and files; a call never returns both. An empty path means the
// current directory, and hidden entries are not listed. The order is that of the file system, with
// a subfolder's finds following directly after the subfolder.
std::vector<QString> GetFiles(const QString& folder, const QString& pattern, bool recursive, bool folders)
{
    QString path = FixPath(folder);
    if (path.isEmpty())
        path = QDir::currentPath();
    path = FixPath(path);
    const QFileInfo info(path);
    if (!info.isDir() && !info.isFile())
        return {};
    // The pattern is a regular expression, not a wildcard, and matches anywhere in the name: "wav"
    // also finds "WAVES.txt".
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    std::vector<QString> found;
    for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                                                           QDir::Unsorted)) {
        const bool isFolder = entry.isDir();
        if (isFolder == folders && expression.match(entry.fileName()).hasMatch())
            found.push_back(entry.absoluteFilePath());
        // A linked folder is listed but not entered: a link back up would never end.
        if (recursive && isFolder && !entry.isSymLink()) {
            // Subfolders are searched whether or not their own name matches the pattern.
            std::vector<QString> below = GetFiles(entry.absoluteFilePath(), pattern, recursive, folders);
            found.insert(found.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
        }
    }
    return found;
}

// Orders by the file name alone, without the folder, so "take2" comes before "take10". Entries
// whose names compare equal end up in no particular order, as std::sort is not stable.
QList<QFileInfo> SortFileInfoList(const QList<QFileInfo>& list)
{
    static const QCollator collator = MakeCollator();
    QList<QFileInfo> sorted = list;
    std::sort(sorted.begin(), sorted.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });
    return sorted;
}

// Compares the whole strings, so for paths the folder part counts before the name.
std::vector<QString> SortFileInfoList(const std::vector<QString>& list)
{
    static const QCollator collator = MakeCollator();
    std::vector<QString> sorted = list;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return sorted;
}

std::uint64_t DirSize(const QString& folder, const I_ActivityControl& control, bool slow)
{
    return DirSizeAt(FixPath(folder), control, slow ? SlowPaceLevels : 0);
}

bool IsEnoughSpaceAvailable(const QString& target, const std::vector<QString>& paths)
{
    std::uint64_t available = 0;
    std::uint64_t required = 0;
    return IsEnoughSpaceAvailable(target, paths, available, required);
}

// Both amounts are set whatever the answer, so that the caller can show them. Folders count with
// all their content, and a path that does not exist adds 0.
bool IsEnoughSpaceAvailable(const QString& target, const std::vector<QString>& paths, std::uint64_t& available,
                            std::uint64_t& required)
{
    required = 0;
    for (const QString& path : paths) {
        const QFileInfo info(FixPath(path));
        if (info.isFile()) {
            required += std::uint64_t(NonNegative(info.size()));
        } else {
            const ActivityControl neverCanceled;
            required += DirSize(path, neverCanceled, false);
        }
    }
    available = AvailableDriveSpace(target);
    // Space that would be filled to the last byte is not enough: 100 required of 100 available
    // gives false.
    return required < available;
}

std::uint64_t AvailableDriveSpace(const QString& path)
{
    RTE_VERIFY(!path.isEmpty(), QStringLiteral("drive must not be empty"));
    // bytesAvailable is what the current user may fill; it can be less than the bytesFree that
    // GetFreeDriveSpaceInMB reports.
    return std::uint64_t(NonNegative(QStorageInfo(FixPath(path)).bytesAvailable()));
}

double GetFreeDriveSpaceInMB(const QString& path)
{
    // The division is done in integers, so the result is in whole MiB, rounded down: 1572864 bytes
    // give 1.
    return double(NonNegative(QStorageInfo(FixPath(path)).bytesFree()) / 1048576);
}

double GetTotalDriveSpaceInMB(const QString& path)
{
    return double(NonNegative(QStorageInfo(FixPath(path)).bytesTotal()) / 1048576);
}

QString GetDriveName(const QString& path)
{
    return QStorageInfo(FixPath(path)).name();
}

// Brings the three forms of a drive, a network share, a local absolute path and a drive name, to
// what Private::DriveType expects.
E_DriveType GetDeviceType(const QString& drive)
{
    const bool networkForm = drive.size() >= 3
                             && (drive.startsWith(QLatin1String("//")) || drive.startsWith(QLatin1String("\\\\")));
    const qsizetype lastSeparator = std::max(drive.lastIndexOf(QLatin1Char('/')), drive.lastIndexOf(QLatin1Char('\\')));
    if (networkForm && lastSeparator > 3) {
        const bool endsWithSeparator = drive.endsWith(QLatin1Char('/')) || drive.endsWith(QLatin1Char('\\'));
        // A share needs its closing separator: "//server/share" is passed on as "//server/share/".
        return Private::DriveType(endsWithSeparator ? drive : drive + QLatin1Char('/'));
    }
    // A local absolute path stands for the volume it lies on.
    if (drive.startsWith(QLatin1Char('/')) && !drive.startsWith(QLatin1String("//")))
        return Private::DriveType(drive);
    // Only the first two characters of a longer text count, so "C:/data" is reduced to "C:" and
    // passed on as "C:/".
    const QString name = drive.size() < 3 ? drive : drive.left(2);
    if (!IsDriveNameValid(name))
        RTE_THROW(Exception, QStringLiteral("Invalid drive."));
    return Private::DriveType(name + QLatin1Char('/'));
}

QString GetCurrentWorkDirectory()
{
    return QDir::currentPath();
}

// Gives the folder of the executable, not its path, and an empty text when the executable is not
// known or no longer there.
QString GetProgramPath()
{
    const QFileInfo program(KnownFolders::executableFile());
    if (program.filePath().isEmpty() || !program.exists())
        return QString();
    return program.absolutePath();
}

// Returns the path unchanged while it is free; otherwise "/a/take.wav" becomes "/a/take_1.wav",
// then "/a/take_2.wav", until a name is free. Nothing is created here.
QString MakeUniqueFileName(const QString& path)
{
    if (!Exists(path))
        return path;
    // The extension is looked for in the last element only: a dot in a folder name is none.
    const QString base = GetFileNameWithoutExtension(path);
    // The extra 1 skips the dot, which the format below puts back.
    const QString extension = base.size() < path.size() ? path.mid(base.size() + 1) : QString();
    for (std::uint64_t n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2.%3").arg(base, QString::number(n), extension);
        if (!Exists(candidate))
            return candidate;
    }
}

// The result is absolute even for a relative path. With "/a/Set" and "/a/Set_1" there, it is
// "/a/Set_2".
QString MakeUniqueFolderPath(const QString& path)
{
    if (!QFileInfo(FixPath(path)).isDir())
        return QFileInfo(FixPath(path)).absoluteFilePath();
    for (std::uint64_t n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(path, QString::number(n));
        if (!QFileInfo(FixPath(candidate)).isDir())
            return QFileInfo(FixPath(candidate)).absoluteFilePath();
    }
}

QString SizeToString(std::uint64_t bytes)
{
    double value = double(bytes);
    if (value < 1024)
        return QString::number(value) + QStringLiteral(" Bytes");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    for (const char* unit : units) {
        value /= 1024;
        // Cut to one decimal, not rounded, so that a value just below the next unit never shows as
        // 1024: 1048575 bytes give "1023.9 KB", and 1536 give "1.5 KB".
        if (value < 1024)
            return QString::number(std::floor(value * 10) * 0.1) + QLatin1Char(' ') + QLatin1String(unit);
    }
    // The value is still in TB here, and at least 1024 of them.
    return QString::number(value / 1024) + QStringLiteral(" PB");
}

} // namespace RTE::FileSystem
