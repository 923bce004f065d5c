/*
 * Exercises the SetApi helper functions that store text parameters, log processing steps, copy
 * buffers and append titled buffers. File-based sets are made in a temporary directory, and much
 * of the checking is done on disk or through a second C_Set opened on the same path, so that a
 * value kept only in memory doesn't pass. A MemorySet serves as the target that isn't a file-based
 * set, where a buffer has to be loaded and stored instead of copied as a file.
 */
#include "Cohort/C_Set.h"
#include "Cohort/CopyParameterValueSpec.h"
#include "Cohort/MemorySet.h"
#include "Cohort/SetTools.h"

#include "Keel/Exception.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/BufferImportExport.h"
#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace file_set_tools_test_file {

using SetApi::C_Set;
using SetApi::I_Set;

namespace {

// Only pixel (0, 0) is given a value, and that mark tells one buffer from another after a copy.
std::unique_ptr<BufferApi::I_Buffer> Buffer(unsigned int mark)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_WORD)->SetPixel(0, 0, 0, mark);
    return buffer;
}

// An unreadable file gives no bytes, so two missing files would compare as equal. The copy test
// therefore checks the folder listing before it compares contents.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(FileSetTools, AddStringParameterAddsTheKeyToTheSetFile)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Run"), QStringLiteral("Run"), I_Set::SET_TYPE_IMAGE);
    SetApi::AddStringParameter(set, "SetOperator", QStringLiteral("Ann"));
    EXPECT_EQ(SetApi::GetStringParameter(set, "SetOperator"), QStringLiteral("Ann"));
    EXPECT_TRUE(Read(set.GetFullName()).contains("SetOperator = \"Ann\";"));
    // A second call with the same key replaces the value, and reading it through a new object
    // proves that it reached the file.
    SetApi::AddStringParameter(set, "SetOperator", QStringLiteral("Bo"));
    EXPECT_EQ(SetApi::GetStringParameter(C_Set(set.GetPath()), "SetOperator"), QStringLiteral("Bo"));
}

TEST(FileSetTools, ProcessingInfoAppendsALinePerStep)
{
    QTemporaryDir dir;
    C_Set source(dir.path() + QStringLiteral("/Source"), QStringLiteral("Source"), I_Set::SET_TYPE_IMAGE);
    C_Set first(dir.path() + QStringLiteral("/First"), QStringLiteral("First"), I_Set::SET_TYPE_VECTOR);
    // The source has no log yet, so the target gets a single line: a time stamp, then a fixed
    // sentence in place of the missing text.
    SetApi::AddProcessingInfo(source, QString(), first);
    const QString line = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: )");
    const QString one = SetApi::GetStringParameter(C_Set(first.GetPath()), "bpInfoString");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + line + QStringLiteral("No information available\\.$"))
                    .match(one)
                    .hasMatch())
        << one.toStdString();

    C_Set second(dir.path() + QStringLiteral("/Second"), QStringLiteral("Second"), I_Set::SET_TYPE_VECTOR);
    SetApi::AddProcessingInfo(first, QStringLiteral("Vector calculation"), second);
    const QString two = SetApi::GetStringParameter(C_Set(second.GetPath()), "bpInfoString");
    // The new log is the source's log, a line break and the new line. The old text is escaped
    // because its full stop would otherwise match nearly any character.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(one) + QStringLiteral("\n") + line +
                                   QStringLiteral("Vector calculation$"))
                    .match(two)
                    .hasMatch())
        << two.toStdString();
}

TEST(FileSetTools, CopyBufferCopiesFilesBetweenFileBasedSets)
{
    QTemporaryDir dir;
    const QString sourcePath = dir.path() + QStringLiteral("/Source");
    QDir().mkpath(sourcePath);
    BufferApi::ExportBuffer(Buffer(7).get(), sourcePath + QStringLiteral("/B00001_Speed=25.im7"), {});
    C_Set source(sourcePath);
    C_Set target(dir.path() + QStringLiteral("/Target"), QStringLiteral("Target"), I_Set::SET_TYPE_IMAGE);
    // Target index 2 gives number 3, and the title comes over from the source name. The bytes must
    // be equal, as a plain file copy leaves them.
    SetApi::CopyBuffer(source, 0, target, 2,
                       SetApi::CopyParameterValueSpec(SetApi::CopyParameterValueSpec::ParameterFromFileName, {}));
    EXPECT_EQ(Files(target.GetPath()), QStringList({"B00003_Speed=25.im7"}));
    EXPECT_EQ(Read(target.GetPath() + QStringLiteral("/B00003_Speed=25.im7")),
              Read(sourcePath + QStringLiteral("/B00001_Speed=25.im7")));

    // Into a set of another kind the buffer is loaded and stored.
    SetApi::MemorySet memory(QStringLiteral("SET_TYPE_ID_IMAGE"));
    SetApi::CopyBuffer(source, 0, memory, 0, SetApi::CopyParameterValueSpec());
    EXPECT_EQ(memory.LoadBuffer(0)->GetFrame(0)->GetValue(0, 0, 0, 0), 7.0);
    EXPECT_THROW(SetApi::CopyBuffer(source, 4, target, 0, SetApi::CopyParameterValueSpec()), RTE::Exception);
}

TEST(FileSetTools, AppendBufferWithTitleNamesTheFile)
{
    QTemporaryDir dir;
    C_Set set(dir.path() + QStringLiteral("/Run"), QStringLiteral("Run"), I_Set::SET_TYPE_IMAGE);
    for (unsigned int i = 0; i < 3; ++i)
        set.StoreBuffer(Buffer(i).get(), i);
    // Indexes 0 to 2 are taken, so the buffer goes to index 3, which is number 4 in the file name.
    SetApi::AppendBufferWithTitle(set, Buffer(3).get(), QStringLiteral("Run1"));
    EXPECT_TRUE(QFile::exists(set.GetPath() + QStringLiteral("/B00004_Run1.im7")));
    EXPECT_EQ(set.GetBufferTitle(3), QStringLiteral("Run1"));

    SetApi::MemorySet memory(QStringLiteral("SET_TYPE_ID_IMAGE"));
    SetApi::AppendBufferWithTitle(memory, Buffer(5).get(), QStringLiteral("Run1"));
    EXPECT_EQ(memory.getSize(), 1u);
}

} // namespace

} // namespace file_set_tools_test_file
