// libFuzzer target: the lock files and links beside a set, from the input (see swap_journal_input.h).
// A folder holds the set S, the set T whose lock file the input may fill as well, and what is neither
// set's: the folder "v" with files, the set "V" and the file "S.notes"; hard links to "v/secret.txt"
// may lie in S's lock file's place and in S, and entries may belong to another owner. S is opened
// through the set factory, stored as a particle field, and opened again. Whatever the bytes, nothing
// changes but the entries of S and T (an lstat digest of everything else in the folder stays as it
// was, the names of "v/secret.txt" aside), and every step ends, answering or raising RTE::Exception.
#include "fuzz_support.h"
#include "swap_journal_input.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/ParticleFieldSet.h"
#include "Keel/OperatingSystem/PartNames.h"
#include "Keel/tests/EntriesDigest.h"
#include "Tessera/ParticleField.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace FS = RTE::FileSystem;
using FuzzSupport::Quietly;
using FuzzSupport::Require;
using FuzzSupport::Save;

// Everything below the folder but the entries of the sets S and T.
QStringList Digest(const QString& folder, bool linked)
{
    return EntriesDigest::BesideSets(folder, {QStringLiteral("S"), QStringLiteral("T")},
                                     linked ? QStringList{QStringLiteral("v/secret.txt")} : QStringList());
}

// Another name of the file at the path; one that lies there already goes first.
void HardLink(const QString& file, const QString& name)
{
    ::unlink(QFile::encodeName(name).constData());
    Require(::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0);
}

// Gives the entry, and with `tree` what it holds, to OwnedBy where the process may; links as links.
void GiveAway(const QString& path, bool tree)
{
    ::lchown(QFile::encodeName(path).constData(), SwapJournalInput::OwnedBy, SwapJournalInput::OwnedBy);
    if (!tree)
        return;
    const QDir::Filters every = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& name : QDir(path).entryList(every)) {
        const QString entry = path + QLatin1Char('/') + name;
        GiveAway(entry, QFileInfo(entry).isDir() && !QFileInfo(entry).isSymLink());
    }
}

void Link(const QString& target, const QString& link)
{
    Require(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0);
}

// A set as a folder of one file and a ".set" file.
void PlainSet(const QString& path)
{
    QDir().mkpath(path);
    Save(path + QStringLiteral("/data.bin"), "data");
    Save(path + QStringLiteral(".set"), "[Sets]\nSetType=1\n");
}

void Open(const QString& set)
{
    Quietly([&] {
        SetApi::C_SetFactory::Instance().Open(set, false);
        SetApi::C_SetFactory::Instance().ClearCache();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString folder = FuzzSupport::EmptyInputFolder(QStringLiteral("D"));
    const QString set = folder + QStringLiteral("/S");
    QDir().mkpath(folder + QStringLiteral("/v/sub"));
    Save(folder + QStringLiteral("/v/secret.txt"), "secret");
    Save(folder + QStringLiteral("/v/sub/notes.txt"), "notes");
    Save(folder + QStringLiteral("/S.notes"), "my notes");
    PlainSet(folder + QStringLiteral("/V"));
    PlainSet(folder + QStringLiteral("/T"));
    const std::uint8_t flags = data[0];
    if ((flags & SwapJournalInput::SetIsLink) != 0) {
        Link(QStringLiteral("v"), set);
        Save(set + QStringLiteral(".set"), "[Sets]\nSetType=1\n");
    } else {
        PlainSet(set);
    }
    if ((flags & SwapJournalInput::LinkInSet) != 0 && (flags & SwapJournalInput::SetIsLink) == 0)
        Link(QStringLiteral("../v"), set + QStringLiteral("/link"));
    if ((flags & SwapJournalInput::LinkBesideSet) != 0)
        Link(QStringLiteral("v"), set + QStringLiteral(".link"));
    if ((flags & SwapJournalInput::AsideIsLink) != 0)
        Link(QStringLiteral("v"), FS::PartPath(set, FS::PartKind::Discarded, 0));
    if ((flags & SwapJournalInput::PartIsLink) != 0)
        Link(QStringLiteral("v"), FS::PartPath(set, FS::PartKind::Set, 0));
    const QString lock = FS::PartPath(set, FS::PartKind::Lock, 0);
    if ((flags & SwapJournalInput::LockIsPipe) != 0)
        Require(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    else if ((flags & SwapJournalInput::LockIsLink) != 0)
        Link(QStringLiteral("v/secret.txt"), lock);
    else if ((flags & SwapJournalInput::LockIsFolder) != 0) {
        QDir().mkpath(lock);
        Save(lock + QStringLiteral("/file"), "file");
    }
    const bool lockFile = (flags & (SwapJournalInput::LockIsPipe | SwapJournalInput::LockIsLink
                                    | SwapJournalInput::LockIsFolder)) == 0;
    const QString otherLock = FS::PartPath(folder + QStringLiteral("/T"), FS::PartKind::Lock, 0);
    const QString secret = folder + QStringLiteral("/v/secret.txt");
    const bool setFolder = (flags & SwapJournalInput::SetIsLink) == 0;
    bool linked = false;
    for (std::size_t at = 1; at + 5 <= size;) {
        const std::uint8_t kind = data[at];
        const std::size_t length = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8
                                   | std::size_t(data[at + 3]) << 16 | std::size_t(data[at + 4]) << 24;
        at += 5;
        const QByteArray content(reinterpret_cast<const char*>(data + at), qsizetype(std::min(length, size - at)));
        at += std::size_t(content.size());
        if (kind == SwapJournalInput::SetLock && lockFile)
            Save(lock, SwapJournalInput::Placed(content, folder));
        else if (kind == SwapJournalInput::OtherLock)
            Save(otherLock, SwapJournalInput::Placed(content, folder));
        else if (kind == SwapJournalInput::SetFile && setFolder)
            Save(set + QStringLiteral("/extra"), content);
        else if (kind == SwapJournalInput::LinkedLock && lockFile)
            HardLink(secret, lock);
        else if (kind == SwapJournalInput::LinkedFile && setFolder)
            HardLink(secret, set + QStringLiteral("/linked"));
        else if (kind == SwapJournalInput::OtherOwner && !content.isEmpty()) {
            switch (std::uint8_t(content[0]) % SwapJournalInput::OwnedKinds) {
            case SwapJournalInput::OwnedLock:
                if (lockFile) {
                    if (!QFileInfo::exists(lock))
                        Save(lock, QByteArray());
                    GiveAway(lock, false);
                }
                break;
            case SwapJournalInput::OwnedData:
                if (setFolder)
                    GiveAway(set + QStringLiteral("/data.bin"), false);
                break;
            case SwapJournalInput::OwnedVictims:
                GiveAway(folder + QStringLiteral("/v"), true);
                break;
            default:
                GiveAway(folder + QStringLiteral("/T"), true);
                break;
            }
        }
        linked = linked || kind == SwapJournalInput::LinkedLock || kind == SwapJournalInput::LinkedFile;
    }
    const QStringList before = Digest(folder, linked);
    SetApi::C_SetFactory::Instance().EnableCache(false);
    Open(set);
    Quietly([&] {
        DataObjects::ParticleField field(1, 1, 0);
        const DataObjects::Particle particle(1.0f, 2.0f, 3.0f, 4.0f);
        field.AppendParticlesToSnapshot(0, 0, &particle, 1, {});
        SetApi::C_ParticleFieldSet::Store(set, field, 0);
    });
    Open(set);
    Require(Digest(folder, linked) == before);
    return 0;
}
