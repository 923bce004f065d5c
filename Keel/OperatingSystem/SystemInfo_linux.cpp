// System information on Linux: the monotonic clock, procfs and sysfs, the password database.
#include "Keel/OperatingSystem/SystemInfo.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace RTE::Private {

namespace {

// The user part of the address space of a 64-bit process (47 bits).
constexpr std::uint64_t userAddressSpace = std::uint64_t{1} << 47;

// The password-database entry of the effective user, handed to f; empty when there is none.
template <class F>
QString fromPasswordEntry(F f)
{
    // sysconf gives -1 when the system states no limit, and the fixed size is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error for getpwuid_r: it returns 0 and leaves the result
    // pointer null, so both are checked.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return QString();
    // The strings of the entry lie in the local buffer, so the text is copied into a QString
    // before the buffer goes.
    const char* text = f(*found);
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The whole content of a file whose size the kernel does not announce; empty when unreadable.
QByteArray readSystemFile(const QByteArray& path)
{
    QByteArray content;
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[4096];
    ssize_t got = 0;
    // A read error ends the loop just as the end of the file does, and what was read up to then is
    // returned.
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        content.append(buffer, got);
    close(fd);
    return content;
}

QByteArray procPath(long long processId, const char* entry)
{
    return "/proc/" + QByteArray::number(processId) + '/' + entry;
}

// The value of a "Name:   1234 kB" line of procfs meminfo, in bytes.
bool meminfoValue(const QByteArray& meminfo, const QByteArray& name, std::uint64_t& bytes)
{
    for (const QByteArray& line : meminfo.split('\n'))
    {
        // The colon belongs to the match, so a longer name that merely begins the same way is not
        // taken.
        if (!line.startsWith(name + ':'))
            continue;
        bool ok = false;
        // From "MemTotal:  16384 kB" the first word after the colon is 16384, which the shift by
        // 10 turns into 16,777,216 bytes. A number that cannot be parsed sets the output to 0,
        // while a missing line leaves it untouched.
        const QByteArray number = line.mid(name.size() + 1).trimmed().split(' ').value(0);
        const qulonglong kib = number.toULongLong(&ok);
        bytes = std::uint64_t{kib} << 10;
        return ok;
    }
    return false;
}

// Sizes from procfs statm: the whole mapping (field 0) or the resident set (field 1), in bytes.
std::uint64_t statmBytes(int field)
{
    const QByteArrayList fields = readSystemFile("/proc/self/statm").simplified().split(' ');
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (fields.size() <= field || pageSize <= 0)
        return 0;
    // The fields count pages: 300 pages of 4096 bytes are 1,228,800 bytes. An unreadable file
    // yields one empty field, which converts to 0.
    return fields[field].toULongLong() * static_cast<std::uint64_t>(pageSize);
}

// The parent of a process from procfs stat; 0 when it cannot be read.
long long parentOf(long long processId)
{
    const QByteArray stat = readSystemFile(procPath(processId, "stat"));
    // The command name in parentheses may hold blanks and parentheses itself.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    // For "42 (a) b) S 7 1" the text after the last parenthesis splits into S, 7 and 1, so the
    // parent is the second field, 7.
    const QByteArrayList fields = stat.mid(close + 1).simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

std::vector<long long> processIds()
{
    std::vector<long long> ids;
    DIR* proc = opendir("/proc");
    if (!proc)
        return ids;
    while (const dirent* entry = readdir(proc))
    {
        char* end = nullptr;
        const long long id = std::strtoll(entry->d_name, &end, 10);
        // Names such as "self" convert to 0 and are dropped, and digits followed by other
        // characters fail the test for the end of the text.
        if (id > 0 && *end == '\0')
            ids.push_back(id);
    }
    closedir(proc);
    // readdir promises no order, while processEntries must deliver ascending identifiers.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The program file name of a process: from its executable link, else from its first argument.
QString programFileNameOf(long long processId)
{
    const QString file = executableFileOf(processId);
    if (!file.isEmpty())
        return QFileInfo(file).fileName();
    const QByteArray commandLine = readSystemFile(procPath(processId, "cmdline"));
    // Zero bytes separate the arguments, so the text before the first one is the program as it was
    // called. An empty command line leaves the name empty.
    const QByteArray first = commandLine.left(commandLine.indexOf('\0'));
    return QFileInfo(QFile::decodeName(first)).fileName();
}

} // namespace

QString loggedOnUserName()
{
    return fromPasswordEntry([](const passwd& entry) { return entry.pw_name; });
}

QString loggedOnUserHome()
{
    return fromPasswordEntry([](const passwd& entry) { return entry.pw_dir; });
}

QString machineHostName()
{
    return QSysInfo::machineHostName();
}

bool highResolutionCounter(std::uint64_t& counts, double& frequency)
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return false;
    // The seconds are widened to 64 bits before the multiplication: 3 s and 250 ns become
    // 3,000,000,250 counts.
    counts = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    frequency = 1e9;
    return true;
}

bool memoryStatus(MemoryStatus& status)
{
    const QByteArray meminfo = readSystemFile("/proc/meminfo");
    // A total of 0 is refused because the load below divides by it.
    if (!meminfoValue(meminfo, "MemTotal", status.totalPhysical) || status.totalPhysical == 0)
        return false;
    if (!meminfoValue(meminfo, "MemAvailable", status.availablePhysical))
        meminfoValue(meminfo, "MemFree", status.availablePhysical);
    // The cap keeps the subtraction for the load from wrapping around if more memory is reported
    // available than exists.
    status.availablePhysical = std::min(status.availablePhysical, status.totalPhysical);

    std::uint64_t limit = userAddressSpace;
    rlimit addressSpace{};
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        limit = std::min<std::uint64_t>(limit, addressSpace.rlim_cur);
    const std::uint64_t used = statmBytes(0);
    // The mapped size can exceed the limit, for instance when the limit was lowered later, so the
    // difference stops at 0.
    status.availableAddressSpace = limit > used ? limit - used : 0;

    const double inUse = static_cast<double>(status.totalPhysical - status.availablePhysical);
    // With 16 GiB in total and 12 GiB available, 4 GiB are in use and the load is 25.
    status.load = static_cast<unsigned int>(std::lround(inUse * 100.0 / static_cast<double>(status.totalPhysical)));
    return true;
}

std::uint64_t processWorkingSet()
{
    return statmBytes(1);
}

unsigned int processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned int>(count) : 0;
}

unsigned int processorSpeedMHz()
{
    // Both texts are read up front, though the second matters only when the first gives no usable
    // speed.
    return processorSpeedFromTexts(readSystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"),
                                   readSystemFile("/proc/cpuinfo"));
}

QString executableFileOf(long long processId)
{
    if (processId <= 0)
        return QString();
    const QByteArray link = procPath(processId, "exe");
    std::vector<char> target(PATH_MAX);
    for (;;)
    {
        const ssize_t length = readlink(link.constData(), target.data(), target.size());
        if (length < 0)
            return QString();
        // readlink cuts a long target without an error and adds no terminator. A result that fills
        // the buffer may therefore be cut, so the buffer is doubled and the link read again.
        if (static_cast<std::size_t>(length) < target.size())
            return QFile::decodeName(QByteArray(target.data(), length));
        target.resize(target.size() * 2);
    }
}

std::vector<std::pair<long long, QString>> processEntries()
{
    std::vector<std::pair<long long, QString>> entries;
    for (const long long id : processIds())
    {
        // Kernel threads have neither an executable nor arguments.
        QString name = programFileNameOf(id);
        if (!name.isEmpty())
            entries.emplace_back(id, std::move(name));
    }
    return entries;
}

QStringList shellCommandLine(const QString& command, const QStringList& arguments)
{
    // The arguments become the shell's positional parameters, so none is split or expanded.
    return QStringList{QStringLiteral("sh"), QStringLiteral("-c"), command + QStringLiteral(" \"$@\""),
                       QStringLiteral("sh")}
           + arguments;
}

void killProcessTree(std::uint64_t processId)
{
    // 0, 1 and what does not fit a process identifier would address process groups or init.
    if (processId <= 1 || processId > static_cast<std::uint64_t>(INT_MAX))
        return;
    // All parent links are collected before the first kill, because the children of a dead process
    // get a new parent and could no longer be found from the old one.
    std::multimap<long long, long long> children;
    for (const long long id : processIds())
        children.emplace(parentOf(id), id);
    std::vector<long long> tree{static_cast<long long>(processId)};
    // The list grows while it is walked, so it is indexed rather than iterated: push_back may move
    // the elements. If 10 has the children 11 and 12, and 11 has 13, the list becomes 10, 11, 12,
    // 13.
    for (std::size_t i = 0; i < tree.size(); ++i)
    {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child)
            tree.push_back(child->second);
    }
    for (const long long id : tree)
        kill(static_cast<pid_t>(id), SIGKILL);
}

bool remoteSession()
{
    // No check is made on this platform; the answer is fixed.
    return false;
}

bool systemIdleTime(std::uint64_t& idle)
{
    std::uint64_t ticks = 0;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0 || !idleTicksFromStat(readSystemFile("/proc/stat"), ticks))
        return false;
    // Ticks become units of 100 ns, as in systemTime, so differences of the two can be compared.
    // At 100 ticks per second, 250 ticks are 2.5 s, or 25,000,000 units.
    idle = static_cast<std::uint64_t>(static_cast<double>(ticks) * 1e7 / static_cast<double>(ticksPerSecond));
    return true;
}

std::uint64_t systemTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500 ns give 20,000,005 units. If the clock cannot be read, the zeroed structure
    // gives 0.
    return static_cast<std::uint64_t>(now.tv_sec) * 10000000u + static_cast<std::uint64_t>(now.tv_nsec) / 100u;
}

unsigned int processorSpeedFromTexts(const QByteArray& cpufreqMaximum, const QByteArray& cpuinfo)
{
    bool ok = false;
    const qulonglong kHz = cpufreqMaximum.trimmed().toULongLong(&ok);
    // Below 500 kHz rounding would give 0, which callers take as unknown, so the other text is
    // tried instead. 3,600,000 kHz gives 3600, and 500 kHz just reaches 1.
    if (ok && kHz >= 500)
        return static_cast<unsigned int>(std::min<qulonglong>((kHz + 500) / 1000, UINT_MAX));
    for (const QByteArray& line : cpuinfo.split('\n'))
    {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "cpu MHz")
            continue;
        const double mHz = line.mid(colon + 1).trimmed().toDouble(&ok);
        // The first usable line decides, so 2399.998 gives 2400, and a line with an unusable
        // number is passed over. The lower bound again keeps the rounded result above 0.
        if (ok && mHz >= 0.5 && mHz < UINT_MAX)
            return static_cast<unsigned int>(std::lround(mHz));
    }
    return 0;
}

bool idleTicksFromStat(const QByteArray& stat, std::uint64_t& ticks)
{
    for (const QByteArray& line : stat.split('\n'))
    {
        const QByteArrayList fields = line.simplified().split(' ');
        // The whole first field must match, which leaves out the lines of single processors such
        // as "cpu0" and takes the sum over all of them.
        if (fields.value(0) != "cpu")
            continue;
        // user nice system idle iowait ...: idle time is idle plus waiting for input and output.
        bool ok = false;
        const qulonglong idle = fields.value(4).toULongLong(&ok);
        if (!ok)
            return false;
        // For "cpu 100 0 50 800 30" the result is 800 + 30 = 830. A missing sixth field counts as
        // 0, whereas a missing idle field fails above.
        ticks = idle + fields.value(5).toULongLong();
        return true;
    }
    return false;
}

} // namespace RTE::Private
