/*
 * Checks that storing, copying or moving a set onto an existing one either puts the new set in
 * place or leaves the old one byte for byte as it was. A table of operations is crossed with
 * points of failure; each resulting row makes an old set, runs the operation with a forced failure
 * or none, and compares listings of the folder tree. Further tests call the swap directly and look
 * at its signals and at a failed append. The rename function and the target name it refuses are
 * global to the process, so a test that exchanges the function has to put the former one back.
 */
#include "Cohort/C_SetFactory.h"
#include "Cohort/Object3DSet.h"
#include "Cohort/ParticleFieldSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/SetReplacement.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/AttributesContainer.h"
#include "Tessera/AttributeValue.h"
#include "Tessera/Object3D.h"
#include "Tessera/Particle.h"
#include "Tessera/ParticleField.h"
#include "Tessera/ScatterPlot.h"
#include "Tessera/XYPlot.h"
#include "Tessera/XYPlotList.h"

#include "SetFactoryTestSupport.h"
#include "SideStreamTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace set_replacement_test_file {

namespace {

using SetApi::C_SetFactory;

// Every entry below the folder, hidden ones too, each file with a digest of its bytes; the time
// of creation that a ".set" file holds is left out when asked.
QStringList Tree(const QString& root, bool withoutSetTime = false)
{
    // Each entry gives one line: the relative path and, for a file, a blank and the SHA-1 of its
    // bytes. Two listings are equal when names and contents are; times and permissions do not
    // count, but empty folders do.
    QStringList entries;
    // The swap puts the old set aside under a name that starts with a dot; without Hidden, a
    // leftover of it would go unnoticed.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        QString line = QDir(root).relativeFilePath(entry.filePath());
        if (entry.isFile()) {
            QByteArray bytes = FileTest::read(entry.filePath());
            // Two stores run at different moments and so may write different SetTime lines. Only
            // these lines are dropped; the rest of the file still goes into the digest.
            if (withoutSetTime && entry.suffix() == QStringLiteral("set")) {
                QList<QByteArray> lines = bytes.split('\n');
                lines.removeIf([](const QByteArray& text) { return text.startsWith("SetTime"); });
                bytes = lines.join('\n');
            }
            line += QLatin1Char(' ') + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        }
        entries << line;
    }
    // The iterator promises no order, and the listings are compared line by line.
    entries.sort();
    return entries;
}

// The set that every store replaces: a ".set" file, files, a hidden file and a sub-folder.
void WriteOldSet(const QString& path)
{
    // The entries of the folder tell the operations apart: old.bin outlives only stores that write
    // in place, .hidden and kept also outlive the keeping copies, and none of them outlives a
    // replacing copy or a move.
    FileTest::write(path + QStringLiteral(".set"), "// the old set\n#GROUP Sets\nSetTitle = \"old\";\n");
    QDir().mkpath(path + QStringLiteral("/kept"));
    FileTest::write(path + QStringLiteral("/old.bin"), QByteArray(3000, 'o'));
    FileTest::write(path + QStringLiteral("/.hidden"), "hidden");
    FileTest::write(path + QStringLiteral("/kept/x.bin"), "kept");
}

// What a store that writes in place leaves of the old set: every file it does not write.
QStringList OldEntries()
{
    // The names are matched against the beginnings of Tree lines, so "kept" stands for the
    // sub-folder and for kept/x.bin in it.
    return {QStringLiteral("old.bin"), QStringLiteral(".hidden"), QStringLiteral("kept")};
}

// A set of the tests' kind with two files to copy.
void WriteSourceSet(const QString& path)
{
    SetFactoryTest::WriteNumberedSet(path);
    // With 5000 bytes in this file, a size limit can stop a copy part of the way through it.
    FileTest::write(path + QStringLiteral("/B00002.im7"), QByteArray(5000, 's'));
}

// The second folder is there only to fit Operation::source. The move on one volume uses this
// source too.
void SourceBeside(const QString& folder, const QString&)
{
    WriteSourceSet(folder + QStringLiteral("/S"));
}

// Three blocks of two snapshots with 20 particles each, 120 in all. The values are the same on
// each call, so a store onto a new name and a replacing store can be compared byte by byte.
std::unique_ptr<DataObjects::ParticleField> Field()
{
    auto field = std::make_unique<DataObjects::ParticleField>(3, 2, 0.5, 0.01, 0.0, 1);
    field->SetScalarName(0, QStringLiteral("d"));
    for (unsigned int b = 0; b < 3; ++b)
        for (unsigned int s = 0; s < 2; ++s)
            for (unsigned int p = 0; p < 20; ++p)
                field->AppendParticleToSnapshot(b, s, DataObjects::Particle(float(p), float(b), float(s), 1.0f),
                                                {float(p) / 2.0f});
    field->Attributes().setAttributeValue("Operator", QStringLiteral("Ada"));
    return field;
}

// n shifts the first value of each point, so that the plots appended to one set differ. Every
// third point, from p = 0 on, carries false with its second value.
DataObjects::ScatterPlot Scatter(unsigned int n)
{
    DataObjects::ScatterPlot::Points points;
    for (unsigned int p = 0; p < 40; ++p)
        points.emplace_back(std::vector<DataObjects::ScatterPlotValue>{{double(n + p), true}, {0.5 * p, p % 3 != 0}});
    return DataObjects::ScatterPlot(points, {}, {});
}

// A list of one plot with 40 points; n shifts their second number, so the three lists of a set
// differ.
DataObjects::XYPlotList XYList(unsigned int n)
{
    std::vector<DataObjects::XYPlotPoint> points;
    for (unsigned int p = 0; p < 40; ++p)
        points.push_back({0.5 * p, double(n + p), true, 0.0});
    std::vector<DataObjects::XYPlot> plots;
    plots.emplace_back(QStringLiteral("p"), std::move(points), Mv::LinearScale(), Mv::LinearScale());
    return DataObjects::XYPlotList(std::move(plots));
}

// There is one normal for each of the 60 vertices, while the indices use only the first three. The
// scale makes the meshes of one set differ.
std::unique_ptr<DataObjects::Object3D> Mesh(float scale)
{
    DataObjects::Object3D::Vertices vertices;
    for (int v = 0; v < 60; ++v)
        vertices.emplace_back(scale * float(v), scale, 0.0f);
    DataObjects::Object3D::Normals normals(60, Math::Vector3T<float>(0.0f, 0.0f, 1.0f));
    return std::make_unique<DataObjects::Object3D>(std::move(vertices), std::move(normals),
                                                   DataObjects::Object3D::Indices{0, 1, 2},
                                                   DataObjects::Object3D::TextureUV());
}

// One store that replaces the set "T" in the folder, reading what source() made; it gives "true"
// or "false", or raises. Copies take the source "S" beside "T"; moves across volumes take it from
// the other folder.
struct Operation
{
    // Becomes part of a test name, so it may hold only letters, digits and underscores. The test
    // also looks for "MoveAcrossVolumes" by this text.
    const char* name;
    // Empty for stores that make their data themselves; callers check this before the call, as
    // calling an empty std::function raises.
    std::function<void(const QString& folder, const QString& other)> source;
    // A failure may show either as "false" or as an exception that is let through; the test takes
    // both as a refusal.
    std::function<std::string(const QString& folder, const QString& other)> replace;
    // The entries of the old folder that a successful store keeps, as it kept them before it
    // replaced sets beside them.
    QStringList kept;
    // False for an operation that only renames: a file-size limit could not make it fail, so Rows
    // leaves those rows out.
    bool writes = true;
};

// The result of an operation is text because it travels as the message of a ChildOutcome, also out
// of a child process.
std::string Truth(bool value)
{
    return value ? "true" : "false";
}

const std::vector<Operation>& Operations()
{
    // The rows keep pointers to these elements, so the vector lives as long as the process and
    // must not change once built.
    static const std::vector<Operation> operations = {
        {"ParticleStore", {},
         [](const QString& folder, const QString&) {
             SetApi::C_ParticleFieldSet::Store(folder + QStringLiteral("/T"), *Field(), 0);
             return std::string("true");
         },
         OldEntries()},
        {"ParticleCreateAndWrite", {},
         [](const QString& folder, const QString&) {
             // There is no Close here: the new set has to be in place once the write is done and
             // the set has gone out of scope.
             const auto set = SetApi::C_ParticleFieldSet::Create(folder + QStringLiteral("/T"), QStringLiteral("t"));
             set->WriteParticleField(*Field(), 0);
             return std::string("true");
         },
         OldEntries()},
        {"ScatterPlotSet", {},
         [](const QString& folder, const QString&) {
             const auto set = SetApi::ScatterPlotSet::Create(folder + QStringLiteral("/T"), QStringLiteral("t"), false);
             for (unsigned int n = 0; n < 3; ++n)
                 set->AppendScatterPlot(Scatter(n));
             // Closed by an explicit call, so that an exception raised while closing reaches the
             // test; one thrown out of a destructor would normally end the process.
             set->Close();
             return std::string("true");
         },
         OldEntries()},
        {"XYPlotSet", {},
         [](const QString& folder, const QString&) {
             const auto set = SetApi::XYPlotSet::Create(folder + QStringLiteral("/T"), QStringLiteral("t"));
             for (unsigned int n = 0; n < 3; ++n)
                 set->AppendXYPlotList(XYList(n));
             set->Close();
             return std::string("true");
         },
         OldEntries()},
        {"Object3DSet", {},
         [](const QString& folder, const QString&) {
             const auto set = SetApi::Object3DSet::create(folder + QStringLiteral("/T"), QStringLiteral("t"));
             for (unsigned int n = 0; n < 3; ++n)
                 set->appendWithAbsoluteTransformation(*Mesh(1.0f + float(n)));
             // This kind takes the old set's place when it closes, so a refused replacement comes
             // out of this call.
             set->Close();
             return std::string("true");
         },
         OldEntries()},
        {"CopyReplacing", &SourceBeside,
         [](const QString& folder, const QString&) {
             // Nothing of the old folder survives, hence the empty list of kept entries. The next
             // operation passes the two flags the other way round and keeps the hidden file and
             // the sub-folder.
             return Truth(C_SetFactory::Instance().Copy(folder + QStringLiteral("/S"), folder + QStringLiteral("/T"),
                                                        false, true));
         },
         {}},
        {"CopyKeeping", &SourceBeside,
         [](const QString& folder, const QString&) {
             return Truth(C_SetFactory::Instance().Copy(folder + QStringLiteral("/S"), folder + QStringLiteral("/T"),
                                                        true, false));
         },
         {QStringLiteral(".hidden"), QStringLiteral("kept")}},
        {"CopyMultiSet", &SourceBeside,
         [](const QString& folder, const QString&) {
             // Keeps the same entries as CopyKeeping; old.bin goes in both.
             return Truth(C_SetFactory::Instance().CopyMultiSet(folder + QStringLiteral("/S"),
                                                                folder + QStringLiteral("/T")));
         },
         {QStringLiteral(".hidden"), QStringLiteral("kept")}},
        {"MoveOnOneVolume", &SourceBeside,
         [](const QString& folder, const QString&) {
             // Source and target lie in one folder, so names change and no file contents are
             // written. If it fails, S has to be there again as well, which the listing of the
             // whole folder shows.
             return Truth(C_SetFactory::Instance().Move(folder + QStringLiteral("/S"), folder + QStringLiteral("/T"),
                                                        true));
         },
         {}, false},
        {"MoveAcrossVolumes", [](const QString&, const QString& other) { WriteSourceSet(other + QStringLiteral("/S")); },
         [](const QString& folder, const QString& other) {
             // A rename cannot cross volumes, so the contents have to be copied and the source
             // removed afterwards. That is why the test also lists the other folder before and
             // after a failure.
             return Truth(C_SetFactory::Instance().Move(other + QStringLiteral("/S"), folder + QStringLiteral("/T"),
                                                        true));
         },
         {}},
    };
    return operations;
}

// Where the store fails: at its first written byte, half-way through its largest file, at the
// last byte of that file (all through a file-size limit in a child process), or when the new set
// is renamed into place; or it does not fail.
enum class Failure { FirstByte, HalfWay, LastByte, Swap, None };

struct Row
{
    // Points into the static vector of Operations; the row does not own it.
    const Operation* operation;
    Failure failure;
};

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const Operation& operation : Operations()) {
        // Ten operations with five outcomes would be 50 rows; the move that only renames loses its
        // three size-limit rows, which leaves 47.
        for (Failure failure : {Failure::FirstByte, Failure::HalfWay, Failure::LastByte, Failure::Swap, Failure::None})
            if (operation.writes || failure == Failure::Swap || failure == Failure::None)
                rows.push_back({&operation, failure});
    }
    return rows;
}

std::string RowName(const testing::TestParamInfo<Row>& info)
{
    // Indexed by the value of Failure, so the order has to be that of the enumerators, and a new
    // one needs its name at the same place. A finished name reads "CopyKeeping_Swap".
    static const char* const failures[] = {"FirstByte", "HalfWay", "LastByte", "Swap", "None"};
    return std::string(info.param.operation->name) + "_" + failures[int(info.param.failure)];
}

// Fails the rename that puts the new ".set" file into place, once.
QString failingTarget;
bool RenameFailingOnce(const QString& from, const QString& to)
{
    if (to == failingTarget) {
        // Emptying the name does two jobs: the renames that restore the old set can go through,
        // and the test can see afterwards that this point was reached.
        failingTarget.clear();
        return false;
    }
    return QDir().rename(from, to);
}

// Each row runs in a temporary folder of its own, with a second one on another volume where the
// machine offers it.
class SetReplacement : public testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        SetFactoryTest::RegisterTestKinds();
        ASSERT_TRUE(dir.isValid());
        const QStorageInfo shm(QStringLiteral("/dev/shm"));
        // Shared memory serves as the second volume only if its root differs from that of the
        // temporary folder; on the same volume a move would not have to copy. Otherwise elsewhere
        // stays null.
        if (shm.isValid() && shm.rootPath() != QStorageInfo(dir.path()).rootPath())
            elsewhere = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/set-replacement-XXXXXX"));
    }

    // The folder in which the store runs, with the old set and the source made.
    QString prepare(const QString& name)
    {
        // The move across volumes puts its source into other(name), so a caller has to pass the
        // same name to other() to find it again.
        const QString folder = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        WriteOldSet(folder + QStringLiteral("/T"));
        if (operation().source)
            operation().source(folder, other(name));
        return folder;
    }

    QString other(const QString& name) const
    {
        // An empty text means that there is no second volume; the test then takes no listing of
        // it.
        if (!elsewhere)
            return QString();
        const QString folder = elsewhere->path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

    const Operation& operation() const { return *GetParam().operation; }

    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> elsewhere;
};

TEST_P(SetReplacement, AFailedStoreLeavesTheOldSetAsItWas)
{
    const Failure failure = GetParam().failure;
    // This has to come before any source is made: with an empty other folder the source path would
    // be "/S", at the root of the file system.
    if (std::string(operation().name) == "MoveAcrossVolumes" && !elsewhere)
        GTEST_SKIP() << "no second writable volume";

    if (failure == Failure::None) {
        // The replacing store gives the files that a store onto a new name gives.
        const QString fresh = dir.path() + QStringLiteral("/fresh");
        QDir().mkpath(fresh);
        if (operation().source)
            operation().source(fresh, other(QStringLiteral("fresh")));
        ASSERT_EQ(operation().replace(fresh, other(QStringLiteral("fresh"))), "true");
        // Lists the inside of the folder T; the "T.set" file beside it is not part of this
        // comparison.
        QStringList expected = Tree(fresh + QStringLiteral("/T"), true);

        // The old entries that the operation keeps are read before it runs and added to those of
        // the fresh store. For CopyReplacing nothing is added, so both results must be equal.
        const QString folder = prepare(QStringLiteral("replaced"));
        for (const QString& line : Tree(folder + QStringLiteral("/T")))
            if (std::any_of(operation().kept.begin(), operation().kept.end(),
                            [&line](const QString& kept) { return line.startsWith(kept); }))
                expected << line;
        // The kept lines were appended at the end, while Tree returns sorted lists.
        expected.sort();
        ASSERT_EQ(operation().replace(folder, other(QStringLiteral("replaced"))), "true");
        EXPECT_EQ(Tree(folder + QStringLiteral("/T"), true), expected);
        // Nothing hidden is left beside the set.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        return;
    }

    // Stays 0 for FirstByte, so that no file can take even one byte. Swap does not use it.
    std::uint64_t limit = 0;
    if (failure == Failure::HalfWay || failure == Failure::LastByte) {
        // The size of the largest file that the store writes, from a store onto a new name.
        const QString scratch = dir.path() + QStringLiteral("/scratch");
        QDir().mkpath(scratch);
        if (operation().source)
            operation().source(scratch, other(QStringLiteral("scratch")));
        ASSERT_EQ(operation().replace(scratch, other(QStringLiteral("scratch"))), "true");
        QDirIterator walk(scratch + QStringLiteral("/T"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            limit = std::max<std::uint64_t>(limit, std::uint64_t(QFileInfo(walk.next()).size()));
        // With a largest file of 5000 bytes this gives 2500 for HalfWay and 4999 for LastByte,
        // where just one byte does not fit. Smaller files may still be written in full, so the
        // failure can come with part of the new set on disk.
        limit = failure == Failure::HalfWay ? limit / 2 : limit - 1;
    }

    const QString folder = prepare(QStringLiteral("failing"));
    const QString source = other(QStringLiteral("failing"));
    // Taken of the whole folder and not only of T, so it covers "T.set", the source S and anything
    // left beside them.
    const QStringList before = Tree(folder);
    const QStringList sourceBefore = source.isEmpty() ? QStringList() : Tree(source);
    SideStreamTest::ChildOutcome outcome;
    // The refused rename runs in this process, since it works through globals that are read again
    // afterwards. The size limit holds for a whole process and would hit the test runner too,
    // hence the child.
    if (failure == Failure::Swap) {
        // Compared as plain text with the target of each rename, so it has to be spelt as the
        // store builds it.
        failingTarget = folder + QStringLiteral("/T.set");
        const SetApi::Private::RenameFunction previous = SetApi::Private::SetReplacementRename(&RenameFailingOnce);
        try {
            outcome.message = operation().replace(folder, source);
            outcome.code = SideStreamTest::ChildOutcome::Returned;
        } catch (const RTE::Exception& e) {
            outcome.message = e.message().toStdString();
            outcome.code = SideStreamTest::ChildOutcome::Refused;
        }
        // Reached after an RTE::Exception as well, because it is caught above; the following rows
        // need the former function.
        SetApi::Private::SetReplacementRename(previous);
        // If the name is still set, the refusal never happened and the row has not tested the
        // swap.
        EXPECT_TRUE(failingTarget.isEmpty()) << "the new set was never renamed into place";
    } else {
        outcome = SideStreamTest::WriteWithFileSizeLimit(limit, [&] { return operation().replace(folder, source); });
        if (outcome.code == SideStreamTest::ChildOutcome::Unavailable)
            GTEST_SKIP() << "no file-size limit";
    }
    // An exception or a reported "false" is a proper refusal. A store that claims success, or a
    // child that ended in another way, fails here.
    EXPECT_TRUE(outcome.code == SideStreamTest::ChildOutcome::Refused
                || (outcome.code == SideStreamTest::ChildOutcome::Returned && outcome.message == "false"))
        << outcome.code << " " << outcome.message;
    EXPECT_EQ(Tree(folder), before);
    if (!source.isEmpty()) {
        // A failed move across volumes must not have taken anything from its source either.
        EXPECT_EQ(Tree(source), sourceBefore);
    }
}

// Operations builds its vector on first use, so Rows does not depend on the order in which globals
// are set up.
INSTANTIATE_TEST_SUITE_P(Stores, SetReplacement, testing::ValuesIn(Rows()), RowName);

// Each rename of the swap that fails puts every name back: the old set, the new one and the
// entries carried over from the old folder.
TEST(ReplaceSet, EveryRenameThatFailsPutsEverythingBack)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The swap of this set makes at least six renames, since each round has to raise. With fewer
    // entries to carry over there could be fewer, and a late round would then end without an
    // exception.
    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        // This removes the folder itself too, so it is made anew; each round starts from the same
        // old and new set.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        WriteOldSet(folder + QStringLiteral("/T"));
        WriteSourceSet(folder + QStringLiteral("/N"));
        const QStringList before = Tree(folder);
        // Static, so that the lambda can use them without a capture and still pass as a plain
        // function. They keep their values between rounds and have to be set again in each.
        static int calls;
        static int failAt;
        calls = 0;
        failAt = failing;
        const auto rename = [](const QString& from, const QString& to) {
            // Only one call is refused, and the rename is not even tried then. With failAt 3,
            // calls 1 and 2 take effect, 3 fails, and those from 4 on can put the names back.
            return ++calls != failAt && QDir().rename(from, to);
        };
        const SetApi::Private::RenameFunction previous = SetApi::Private::SetReplacementRename(rename);
        const auto replace = [&] {
            SetApi::Private::ReplaceSet(folder + QStringLiteral("/N"), folder + QStringLiteral("/T"),
                                        {QStringLiteral("kept"), QStringLiteral(".hidden")});
        };
        EXPECT_THROW(replace(), RTE::Exception);
        SetApi::Private::SetReplacementRename(previous);
        EXPECT_EQ(Tree(folder), before);
    }
}

// A move onto a free name decides so before it takes the lock: what a store put there meanwhile, or
// an empty folder, is found under the lock and stays.
TEST(ReplaceSet, IntoAFreePlaceRefusesWhatLiesThereAndKeepsIt)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The first round has a full set at the target, the second only an empty folder without a
    // ".set" file; both count as taken.
    for (const bool emptyFolder : {false, true}) {
        SCOPED_TRACE(emptyFolder);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (emptyFolder)
            QDir().mkpath(folder + QStringLiteral("/T"));
        else
            WriteOldSet(folder + QStringLiteral("/T"));
        WriteSourceSet(folder + QStringLiteral("/N"));
        const QStringList before = Tree(folder);
        EXPECT_THROW(SetApi::Private::ReplaceSet(folder + QStringLiteral("/N"), folder + QStringLiteral("/T"), {}, {},
                                                 SetApi::Private::SwapSource::Set, SetApi::Private::TargetPlace::Free),
                     RTE::Exception);
        // The new set N is part of the listing, so a refusal must leave it where it was too.
        EXPECT_EQ(Tree(folder), before);
    }
    // The last round left an empty folder T in the way. Once it is gone, the same call that was
    // refused goes through.
    QDir(folder + QStringLiteral("/T")).removeRecursively();
    SetApi::Private::ReplaceSet(folder + QStringLiteral("/N"), folder + QStringLiteral("/T"), {}, {},
                                SetApi::Private::SwapSource::Set, SetApi::Private::TargetPlace::Free);
    // N and "N.set" have moved to the new name, and nothing hidden is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"T", "T.set"}));
}

TEST(ReplaceSet, KeptFoldersMergeIntoTheNewOnesAndTheOldSetGoes)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    WriteOldSet(folder + QStringLiteral("/T"));
    // Both sides have kept/both.bin, but only the old one has kept/x.bin: the merge has to let the
    // new file win and carry the other one over.
    FileTest::write(folder + QStringLiteral("/T/kept/both.bin"), "old");
    WriteSourceSet(folder + QStringLiteral("/N"));
    QDir().mkpath(folder + QStringLiteral("/N/kept"));
    FileTest::write(folder + QStringLiteral("/N/kept/both.bin"), "new");
    const SetApi::Private::ReplacedSet replaced =
        SetApi::Private::ReplaceSet(folder + QStringLiteral("/N"), folder + QStringLiteral("/T"),
                                    {QStringLiteral("kept")}, {}, SetApi::Private::SwapSource::Set);
    // The result tells that both a folder and a ".set" file were replaced, and under which hidden
    // name the old set was put aside.
    EXPECT_TRUE(replaced.folder && replaced.file);
    EXPECT_TRUE(QFileInfo(replaced.aside).fileName().startsWith(QLatin1Char('.')));
    // The name put aside is still reported, although nothing lies there any more.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"T", "T.set"}));
    EXPECT_EQ(FileTest::read(folder + QStringLiteral("/T/kept/both.bin")), "new");
    EXPECT_EQ(FileTest::read(folder + QStringLiteral("/T/kept/x.bin")), "kept");
    // old.bin is not in the list of kept entries, so it goes with the old set.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/T/old.bin")));
    EXPECT_EQ(FileTest::read(folder + QStringLiteral("/T/B00002.im7")), QByteArray(5000, 's'));
}

TEST(ReplaceSet, ASetWithANameNearlyAsLongAsNamesGoIsStillReplaced)
{
    QTemporaryDir dir;
    // With ".set" the name has 244 characters, and common file systems allow 255 bytes. A
    // temporary name made by adding more than 11 characters to it would not fit.
    const QString path = dir.path() + QLatin1Char('/') + QString(240, u'n');
    WriteOldSet(path);
    SetApi::C_ParticleFieldSet::Store(path, *Field(), 0);
    // Three blocks are those of Field(), so it is the new set that opens.
    EXPECT_EQ(SetApi::C_ParticleFieldSet::Open(path)->BlockCount(), 3u);
    // The two entries are the folder and its ".set" file; nothing put aside remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// A copy onto a set announces the set's removal as a removal would, then the new set; one that
// fails announces nothing and keeps the cached set's place on disk.
TEST(SetReplacementSignals, ACopyOntoASetAnnouncesItsRemovalOnlyWhenItTookPlace)
{
    SetFactoryTest::RegisterTestKinds();
    QTemporaryDir dir;
    const QString folder = dir.path();
    C_SetFactory& factory = C_SetFactory::Instance();
    WriteSourceSet(folder + QStringLiteral("/S"));
    WriteOldSet(folder + QStringLiteral("/T"));
    // The spies listen from before the failing copy, since that one must not send a signal.
    QSignalSpy removed(&factory, &C_SetFactory::SetRemoved);
    QSignalSpy created(&factory, &C_SetFactory::SetCreated);

    failingTarget = folder + QStringLiteral("/T.set");
    const SetApi::Private::RenameFunction previous = SetApi::Private::SetReplacementRename(&RenameFailingOnce);
    // A copy reports the refused swap by its return value and not by an exception;
    // getLastCopyResult then gives the reason.
    EXPECT_FALSE(factory.Copy(folder + QStringLiteral("/S"), folder + QStringLiteral("/T"), false, true));
    SetApi::Private::SetReplacementRename(previous);
    EXPECT_EQ(factory.getLastCopyResult(), C_SetFactory::CopyTargetNotRemoved);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(created.isEmpty());

    // The former rename function is back, so the same call now succeeds, which also needs the
    // source to have outlived the failure.
    EXPECT_TRUE(factory.Copy(folder + QStringLiteral("/S"), folder + QStringLiteral("/T"), false, true));
    // The hidden name of the old set is announced first, then the target path twice. The count is
    // asserted because the next lines index into the list.
    ASSERT_EQ(removed.size(), 3);
    EXPECT_TRUE(QFileInfo(removed[0][0].toString()).fileName().startsWith(QLatin1Char('.')));
    EXPECT_EQ(removed[1][0].toString(), folder + QStringLiteral("/T"));
    EXPECT_EQ(removed[2][0].toString(), folder + QStringLiteral("/T"));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0][0].toString(), folder + QStringLiteral("/T"));
}

// A replacing set whose entry could not be written does not take the old one's place when it
// closes, though closing itself succeeds, and says so.
TEST(SetReplacementEntries, AFailedAppendKeepsTheOldSet)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    WriteOldSet(folder + QStringLiteral("/T"));
    const QStringList before = Tree(folder);
    const auto set = SetApi::Object3DSet::create(folder + QStringLiteral("/T"), QStringLiteral("t"));
    // This append succeeds and leaves a file of transformations, which is taken away below.
    set->appendWithRelativeTransformation(DataObjects::Object3D());
    // A folder in the way of the file of transformations, in the new set's folder.
    const QString transformations = QFileInfo(set->getFileName(0)).path() + QStringLiteral("/transformation.object3d");
    // That the removal succeeds shows that the first append wrote this file. A folder of the same
    // name then keeps the next append from writing it.
    ASSERT_TRUE(QFile::remove(transformations) && QDir().mkpath(transformations));
    EXPECT_THROW(set->appendWithRelativeTransformation(DataObjects::Object3D()), RTE::Exception);
    // The failed append is remembered until here: Close raises instead of swapping, though one
    // entry was written well.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set->Close(); }),
              QStringLiteral("The set %1 was not replaced: an entry could not be written.").arg(folder + "/T"));
    // The set counts as closed despite the exception, and its path is that of the target, not the
    // place where the new set was being written.
    EXPECT_FALSE(set->IsOpen());
    EXPECT_EQ(set->GetPath(), folder + QStringLiteral("/T"));
    // The old set is unchanged, and the unfinished new one has left nothing beside it.
    EXPECT_EQ(Tree(folder), before);
}

} // namespace

} // namespace set_replacement_test_file
