// Writes particle-field sets of the set library's test fixtures as seed files of the particle-set
// targets: particle_set_seeds <folder> [<folder of the older form>].
#include "ParticleSetFixtures.h"
#include "seed_files.h"

#include <QString>

#include <cstdio>

using namespace ParticleSetFixtures;
using seeds::Write;

namespace {

// Covers the older form of the set. Each seed starts from the same small set or a copy of it,
// apart from the empty one. The flag given to FuzzInput is true for the on-demand seeds and false
// for those read all at once.
void WriteOlderForm(const QString& folder)
{
    const std::vector<QString>& names = FuzzFileNamesV1();
    const std::map<QString, QByteArray> small = FilesV1(SmallSetV1());
    Write(folder, "small-on-demand", FuzzInput(true, small, names));
    Write(folder, "small-all-at-once", FuzzInput(false, small, names));

    // Works on a set of its own, so the bytes in small, which are used again below, stay as they
    // are.
    SetV1 version0 = SmallSetV1();
    version0.infoVersion = 0;
    version0.trackVersion = 0;
    // The second track moved into the first continuation file.
    version0.trackFiles.push_back({version0.trackFiles[0][1]});
    // Removes the track that was copied just before, so the copy has to come first. This holds
    // while the first file has exactly two tracks, because pop_back takes the last one.
    version0.trackFiles[0].pop_back();
    Write(folder, "version-0-two-track-files", FuzzInput(false, FilesV1(version0), names));

    SetV1 empty;
    empty.snapshotFiles = {{SnapshotV1{}}};
    Write(folder, "one-empty-snapshot", FuzzInput(true, FilesV1(empty), names));

    // Taking 4 bytes off the end leaves the last record of this file incomplete while all other
    // files still describe the full set.
    std::map<QString, QByteArray> cut = small;
    cut[QStringLiteral("snapshots_1.bin")].chop(4);
    Write(folder, "particles-cut", FuzzInput(false, cut, names));
}

} // namespace

// The older form is written only if a second folder is given, so its seeds never mix with the
// current ones.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: particle_set_seeds <folder> [<folder of the older form>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    const std::map<QString, QByteArray> small = Files(SmallSet());
    Write(folder, "small-on-demand", FuzzInput(true, small));
    Write(folder, "small-all-at-once", FuzzInput(false, small));

    Set empty;
    // One snapshot without particles, and one attribute entry for the one block it makes up.
    empty.snapshots = {Snapshot{}};
    empty.blockAttributes = {{}};
    Write(folder, "one-empty-snapshot", FuzzInput(true, Files(empty)));

    // As a multi-pulse copy cancelled before its first block leaves it.
    Set noBlocks;
    // Blocks of two snapshots are declared, but their number is zero, although a scalar is already
    // named.
    noBlocks.snapshotsPerBlock = 2;
    noBlocks.blockCount = 0;
    noBlocks.scalarNames = {"v"};
    Write(folder, "no-blocks-on-demand", FuzzInput(true, Files(noBlocks)));
    Write(folder, "no-blocks-all-at-once", FuzzInput(false, Files(noBlocks)));

    // Names and values have to agree: with one scalar name left, each snapshot's list of scalars
    // is cut to one as well.
    Set untracked = SmallSet();
    untracked.tracks.clear();
    untracked.scalarNames = {"v"};
    for (Snapshot& snapshot : untracked.snapshots)
        snapshot.scalars.resize(1);
    Write(folder, "no-tracks-one-scalar", FuzzInput(false, Files(untracked)));

    // As a set finished before its last blocks leaves it: a track after the field's last snapshot.
    Set finishedEarly = SmallSet();
    finishedEarly.tracks.push_back({100, 0, 3});
    Write(folder, "track-after-the-last-block", FuzzInput(true, Files(finishedEarly)));

    // Rearranges the finished files instead of building a new set, so the cuts below depend on the
    // exact contents of SmallSet and must change with it.
    std::map<QString, QByteArray> grouped = small;
    // The last snapshot moved into group 1.
    const QByteArray last = grouped[QStringLiteral("snapshots.bin")].mid(16 + 24 + 2 * 32 + 24 + 32 + 24);
    // The sizes above add up to 184, so the first file keeps 184 bytes and everything after them
    // is moved. The tail is copied before it is cut off here.
    grouped[QStringLiteral("snapshots.bin")].chop(last.size());
    grouped[QStringLiteral("snapshots_1.bin")] = last;
    // The scalars of the moved snapshot follow it: the last 12 bytes of each scalar file go to the
    // file of group 1, for example from scalars_0.bin to scalars_0_1.bin.
    for (int k = 0; k < 2; ++k) {
        // The reference stays valid although the next line adds a key, because inserting into a
        // std::map does not move its other elements.
        QByteArray& scalars = grouped[QStringLiteral("scalars_%1.bin").arg(k)];
        grouped[QStringLiteral("scalars_%1_1.bin").arg(k)] = scalars.right(12);
        scalars.chop(12);
    }
    // The last 6 bytes of the shapes move in the same way, copied first and then cut.
    QByteArray& shapes = grouped[QStringLiteral("shapes.bin")];
    grouped[QStringLiteral("shapes_1.bin")] = shapes.right(6);
    shapes.chop(6);
    // Position records are 49 bytes long, so this replaces the fourth, at bytes 147 to 195. It
    // must be rewritten because the snapshot it locates now lies in another file.
    grouped[QStringLiteral("snapshotpositions.bin")].replace(
        3 * 49, 49, PositionRecord(1, 1, 0, 0, 0, 3, 200, 250000000000ull));
    Write(folder, "two-groups-on-demand", FuzzInput(true, grouped));
    Write(folder, "two-groups-all-at-once", FuzzInput(false, grouped));

    // Only the first byte of the info file changes, so the rest still has the layout of the small
    // set.
    std::map<QString, QByteArray> version3 = small;
    version3[QStringLiteral("info.bin")][0] = 3;
    Write(folder, "info-version-3", FuzzInput(true, version3));
    std::map<QString, QByteArray> shortInfo = small;
    // Keeps the first 60 bytes of the info file, while the other files remain complete.
    shortInfo[QStringLiteral("info.bin")].truncate(60);
    Write(folder, "info-cut", FuzzInput(false, shortInfo));
    if (argc == 3)
        WriteOlderForm(QString::fromLocal8Bit(argv[2]));
    return 0;
}
