/*
 * Checks two kinds of set that give out no buffer: the null set, which has a path but no data, and
 * the generic set, which consists of a set file and a folder beside it. The null set answers
 * queries with fixed values and throws when data is read from it or given to it. A generic set is
 * created by writing its set file and preparing the folder, and opened by reading that file back
 * for its type identifier and title. Its tests compare the files and folders on disk with what the
 * set object reports.
 */
#include "Cohort/C_DataSetParameter.h"
#include "Cohort/C_NullSet.h"
#include "Cohort/C_SetUtilities.h"
#include "Cohort/GenericSet.h"

#include "Keel/Exception.h"
#include "Keel/tests/ExceptionTestSupport.h"
#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Tessera/SetTypeIds.h"
#include "Tessera/Variant.h"

#include "SetFactoryTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

namespace null_and_generic_set_test_file {

namespace {

using SetApi::C_NullSet;
using SetApi::GenericSet;

// A data object of no kind, for the writes that take one.
class NullSetObject : public DataObjects::Variant
{
public:
    QString getTypeIdentifier() const override { return QStringLiteral("None"); }
    DataObjects::GlobalAndFrameAttributes getAllAttributes() const override { return {}; }
    std::unique_ptr<DataObjects::Variant> createCopy() const override { return std::make_unique<NullSetObject>(); }
};

TEST(NullSet, AnswersWithoutData)
{
    const C_NullSet set(QStringLiteral("C:/data/Run 1"));
    EXPECT_EQ(set.GetTypeIdentifier(), DataObjects::SetTypeIds::NullSet);
    EXPECT_EQ(set.GetTitle(), QStringLiteral("Run 1"));
    EXPECT_FALSE(set.IsOpen());
    EXPECT_TRUE(set.isEmpty());
    // The source index is 1 whatever index is passed, even though the set is empty.
    EXPECT_EQ(set.GetSourceIndex(5), 1u);
    EXPECT_EQ(set.getSourceIndex(std::uint64_t{7}), 1u);
    // Starting at 9 shows that GetInfo really writes all three zeros.
    unsigned int count = 9, lowest = 9, highest = 9;
    set.GetInfo(count, lowest, highest);
    EXPECT_EQ(std::vector<unsigned int>({count, lowest, highest}), std::vector<unsigned int>({0, 0, 0}));
    EXPECT_EQ(C_NullSet().GetPath(), QString());
    EXPECT_EQ(C_NullSet().GetTitle(), QString());
}

// Reads and writes alike name the path: data given to a null set is refused, not dropped.
TEST(NullSet, RefusesDataNamingThePath)
{
    C_NullSet set(QStringLiteral("/d/A"));
    const NullSetObject object;
    const QString withoutData = QStringLiteral("Null set without data: /d/A");
    // The typed zeros select the unsigned int and the 64-bit overloads, so each is checked
    // separately. The null buffers show that the refusal comes with its usual message even when
    // there is no buffer to look at.
    const std::vector<std::pair<const char*, std::function<void()>>> withPath = {
        {"LoadBuffer", [&] { set.LoadBuffer(0); }},
        {"load", [&] { set.load(0u); }},
        {"load 64-bit", [&] { set.load(std::uint64_t{0}); }},
        {"loadPlane", [&] { set.loadPlane(0u, 0u, 0u); }},
        {"GetAttributes", [&] { set.GetAttributes(0); }},
        {"StoreBuffer", [&] { set.StoreBuffer(nullptr, 0); }},
        {"AppendBuffer", [&] { set.AppendBuffer(nullptr); }},
        {"store", [&] { set.store(object, 0u); }},
        {"store 64-bit", [&] { set.store(object, std::uint64_t{0}); }},
        {"append", [&] { set.append(object); }},
    };
    for (const auto& [name, call] : withPath)
        EXPECT_EQ(thrownMessage<RTE::Exception>(call), withoutData) << name;
    // These calls throw fixed texts without the path, so they cannot join the table above.
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.GetBufferStructureInformation(0); }),
              QStringLiteral("No buffer found in the set."));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.removeItem(0); }),
              QStringLiteral("The method is not implemented."));
    EXPECT_EQ(thrownMessage<RTE::Exception>([&] { set.removeItemRange(0, 1); }),
              QStringLiteral("The method is not implemented."));
    // A failed write of the set file is reported by the result and not by an exception, so a
    // caller has to check it.
    EXPECT_FALSE(set.WriteSetFile());
    EXPECT_EQ(set.GetParameterTree(), nullptr);
}

class GenericSets : public SetFactoryTest::SetFolder
{
};

TEST_F(GenericSets, CreateWritesTheSetFileAndAnEmptyFolder)
{
    // The trailing dot is dropped from the path: "OTF." gives the folder OTF and the set file
    // OTF.set.
    const auto set = SetApi::CreateGenericSet(in("OTF."), QStringLiteral("Optics"),
                                              QStringLiteral("OpticalTransferFunctionSet"));
    EXPECT_TRUE(set->IsOpen());
    EXPECT_EQ(set->GetPath(), in("OTF"));
    EXPECT_EQ(set->GetTitle(), QStringLiteral("Optics"));
    EXPECT_EQ(set->GetTypeIdentifier(), QStringLiteral("OpticalTransferFunctionSet"));
    EXPECT_TRUE(QFileInfo(in("OTF")).isDir());
    EXPECT_TRUE(QDir(in("OTF")).isEmpty());
    const QByteArray text = FileTest::read(in("OTF.set"));
    // The leading and trailing newlines tie each match to a whole line, so a longer key that ends
    // in the same text cannot satisfy it.
    for (const QByteArray& line :
         {QByteArray("\nSetType = 0;\n"), QByteArray("\nSetTitle = \"Optics\";\n"),
          QByteArray("\nSetIdentifier = \"OpticalTransferFunctionSet\";\n")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    // The identifier follows the eleven keys every set file holds.
    EXPECT_TRUE(text.endsWith("SetLoadCallback = \"\";\nSetIdentifier = \"OpticalTransferFunctionSet\";\n"));
    SetApi::C_DataSetParameter parameters;
    ASSERT_TRUE(SetApi::C_SetUtilities::ReadSetGroupVariables(in("OTF.set"), parameters));
    QString time;
    // The time changes from run to run, so only its ISO format is checked.
    parameters.GetValue("SetTime", time);
    EXPECT_TRUE(QDateTime::fromString(time, Qt::ISODate).isValid()) << time.toStdString();
}

TEST_F(GenericSets, CreateOverAFolderKeepsSetFilesDotlessFilesAndFolders)
{
    // Creating the subfolder also creates G, which the files written next need.
    QDir().mkpath(in("G/sub"));
    for (const char* name : {"G.set", "G/B00001.im7", "G/inner.SET", "G/README", "G/sub/x.im7"})
        FileTest::write(in(name), "x");
    SetApi::CreateGenericSet(in("G"), QString(), QStringLiteral("RamanDBView"));
    // Only B00001.im7 is gone. inner.SET stays, so the set file extension is matched without
    // regard to case. Sorting by name is case-sensitive here, which puts README before inner.SET.
    EXPECT_EQ(QDir(in("G")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"README", "inner.SET", "sub"}));
}

// A set file that cannot be written is reported, not passed over.
TEST_F(GenericSets, CreateReportsAnUnwritableSetFile)
{
    // The parent folder "missing" does not exist, so G.set cannot be opened for writing.
    EXPECT_THROW(SetApi::CreateGenericSet(in("missing/G"), QString(), QStringLiteral("RamanDBView")),
                 RTE::FileWriteError);
    // A failed creation must not leave a folder without a set file behind.
    EXPECT_FALSE(QFileInfo::exists(in("missing/G")));
}

TEST_F(GenericSets, CreateReportsAReadOnlySetFile)
{
    // The superuser bypasses the permission bits, so the write would succeed and nothing would be
    // thrown.
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only set file does not stop the superuser";
    FileTest::write(in("R.set"), "old");
    QFile::setPermissions(in("R.set"), QFileDevice::ReadOwner);
    EXPECT_THROW(SetApi::CreateGenericSet(in("R"), QString(), QStringLiteral("RamanDBView")), RTE::FileWriteError);
    // The earlier content must survive the failed write.
    EXPECT_EQ(FileTest::read(in("R.set")), "old");
}

TEST_F(GenericSets, OpenReadsTheSetFileOrStaysClosed)
{
    // Opening returns an object even when there is no set file, so callers must ask IsOpen. The
    // title then comes from the path.
    const auto missing = SetApi::OpenGenericSet(in("none"));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(missing->GetTypeIdentifier(), QString());
    EXPECT_EQ(missing->GetTitle(), QStringLiteral("none"));

    // The set is created with an empty title, and on opening the folder name "A" takes its place.
    SetApi::CreateGenericSet(in("A"), QString(), QStringLiteral("Object3DFolder"));
    const auto opened = SetApi::OpenGenericSet(in("A"));
    EXPECT_TRUE(opened->IsOpen());
    EXPECT_EQ(opened->GetTypeIdentifier(), QStringLiteral("Object3DFolder"));
    EXPECT_EQ(opened->GetTitle(), QStringLiteral("A"));
    // Even an open generic set does not load buffers; the exception type is NotImplemented.
    EXPECT_THROW(opened->LoadBuffer(0), RTE::NotImplemented);
}

} // namespace

} // namespace null_and_generic_set_test_file
