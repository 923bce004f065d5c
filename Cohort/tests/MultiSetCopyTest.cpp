// The set factory's multi-set copy: every sub-set with its items, a new sub-set list, and on a
// full disk no partial copy.
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/tests/FileTestSupport.h"
#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/I_FrameImage.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <map>
#include <vector>

namespace multi_set_copy_test_file {

namespace {

using MultiSetTest::MultiSetFolder;
using SetApi::C_SetFactory;

class MultiSetCopy : public MultiSetFolder
{
protected:
    // The sub-sets of the multi-set as "<name>: <item>, <item>, ..." with each item's "Item"
    // attribute and pixels.
    static QStringList Contents(const QString& path)
    {
        const std::shared_ptr<SetApi::I_Set> set = C_SetFactory::Instance().Open(path, false);
        const auto* multiSet = dynamic_cast<const SetApi::MultiSet*>(set.get());
        if (!multiSet)
            return {QStringLiteral("no multi-set")};
        QStringList contents;
        for (unsigned int i = 0; i < multiSet->GetSubSetCount(); ++i) {
            const std::shared_ptr<SetApi::I_Set> subSet = multiSet->GetSubSetAt(i);
            QStringList items;
            for (unsigned int j = 0; j < subSet->getSize(); ++j) {
                const std::unique_ptr<BufferApi::I_Buffer> buffer = subSet->LoadBuffer(j);
                const auto* frame = dynamic_cast<const BufferApi::I_FrameImage*>(buffer->GetFrame(0));
                QString pixels;
                for (unsigned int x = 0; frame && x < frame->GetSizeX(); ++x)
                    pixels += QStringLiteral(" %1").arg(frame->GetPixel(x, 1, 0));
                items << MultiSetTest::StoredAs(*buffer) + pixels;
            }
            contents << QFileInfo(subSet->GetPath()).fileName() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
        }
        return contents;
    }
};

TEST_F(MultiSetCopy, EverySubSetComesWithItsItems)
{
    imageMultiSetOf(QStringLiteral("M"), {2, 2}).reset();
    QSignalSpy created(&C_SetFactory::Instance(), &C_SetFactory::SetCreated);
    ASSERT_TRUE(C_SetFactory::Instance().CopyMultiSet(in(QStringLiteral("M")), in(QStringLiteral("C"))));

    const QStringList source = Contents(in(QStringLiteral("M")));
    ASSERT_EQ(source, (QStringList{QStringLiteral("S0: S0:0 0 1 2 3, S0:1 1 2 3 4"),
                                   QStringLiteral("S1: S1:0 0 1 2 3, S1:1 1 2 3 4")}));
    EXPECT_EQ(Contents(in(QStringLiteral("C"))), source);
    // The new list names the copies and holds nothing else of the old one.
    SetApi::Private::SubSetParameter list(in(QStringLiteral("C")));
    list.Load();
    EXPECT_EQ(list.getSubSetNames(), (std::vector<QString>{QStringLiteral("S0"), QStringLiteral("S1")}));
    EXPECT_EQ(list.getIdentifier(), QStringLiteral("Cycle"));
    QStringList announced;
    for (const QList<QVariant>& signal : created)
        announced << signal.at(0).toString();
    EXPECT_EQ(announced, (QStringList{in(QStringLiteral("C/S0")), in(QStringLiteral("C/S1")), in(QStringLiteral("C"))}));
}

TEST_F(MultiSetCopy, AFullDiskLeavesNoPartialCopyAndTheTargetAsItWas)
{
    imageMultiSetOf(QStringLiteral("M"), {2, 2}).reset();
    imageMultiSetOf(QStringLiteral("C"), {1}).reset();
    // The second sub-set's items are the largest files of the copy: the disk fills while the
    // copy is half done.
    {
        const std::shared_ptr<SetApi::I_Set> larger = C_SetFactory::Instance().Open(in(QStringLiteral("M/S1")), false);
        for (unsigned int i = 0; i < 2; ++i) {
            std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
            buffer->CreateImageFrame(64, 64, 1, BufferApi::DT_WORD)->SetPixel(1, 1, 0, 7.0 + i);
            DataObjects::BufferAttributes(*buffer).setAttributeValue("Item", QStringLiteral("S1:%1").arg(i));
            larger->StoreBuffer(buffer.get(), i);
        }
    }
    FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), in(QStringLiteral("C/S1/B00002.im7")), [&] {
        return C_SetFactory::Instance().CopyMultiSet(in(QStringLiteral("M")), in(QStringLiteral("C")));
    });
    EXPECT_EQ(Contents(in(QStringLiteral("C"))), Contents(in(QStringLiteral("M"))));
}

// What the user keeps in the folder of the set that a multi-set copy replaces takes no sub-set's
// name: a folder of buffer files, a set of the user's own or a lone ".set" file named as a sub-set
// makes the copy take the next free name, and stays byte for byte. Sub-sets of the old set go. A
// kept ".set" file that the multi-set's own files hold too fails the copy, the target as it was.
TEST_F(MultiSetCopy, WhatTheUserKeepsInTheTargetIsNeverMergedIntoACopiedSubSet)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> userFiles;
        // The old target is a multi-set with the sub-sets S0 and S1 of its own.
        bool oldMultiSet;
        // Empty for a copy that fails.
        QStringList copiedAs;
    };
    const std::vector<Case> cases = {
        {"a folder of buffer files", {"S0/B00001.im7", "S0/B00002.im7", "S0/B00003.im7"}, false, {"S0_1", "S1"}},
        {"a set", {"S1.set", "S1/B00001.im7", "S1_1/notes.txt"}, false, {"S0", "S1_2"}},
        {"a set file alone", {"S0.set"}, false, {"S0_1", "S1"}},
        {"nothing", {}, false, {"S0", "S1"}},
        {"the old sub-sets", {}, true, {"S0", "S1"}},
        {"a folder beside the old sub-sets", {"S0_1/B00001.im7"}, true, {"S0", "S1"}},
        {"a set file of the multi-set's own name", {"extra.set", "S0/B00001.im7"}, false, {}},
    };
    imageMultiSetOf(QStringLiteral("M"), {2, 2}).reset();
    FileTest::write(in(QStringLiteral("M/extra.set")), "the multi-set's own");
    const QStringList source = Contents(in(QStringLiteral("M")));
    ASSERT_EQ(source.size(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = in(QStringLiteral("T"));
        if (c.oldMultiSet)
            imageMultiSetOf(QStringLiteral("T"), {1, 3}).reset();
        else
            MultiSetTest::WriteImageSet(target, MultiSetTest::ImageSetKeys{1});
        for (const char* file : c.userFiles) {
            const QString path = target + u'/' + QString::fromUtf8(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            FileTest::write(path, QByteArray("the user's ") + file);
        }
        std::map<QString, QByteArray> kept;
        for (const char* file : c.userFiles)
            kept[QString::fromUtf8(file)] = FileTest::read(target + u'/' + QString::fromUtf8(file));

        if (c.copiedAs.isEmpty()) {
            const QStringList before = FileTest::digest(dir.path());
            EXPECT_FALSE(C_SetFactory::Instance().CopyMultiSet(in(QStringLiteral("M")), target));
            EXPECT_EQ(FileTest::digest(dir.path()), before);
            ASSERT_TRUE(C_SetFactory::Instance().Remove(target));
            continue;
        }
        ASSERT_TRUE(C_SetFactory::Instance().CopyMultiSet(in(QStringLiteral("M")), target));
        QStringList expected;
        for (qsizetype i = 0; i < source.size(); ++i)
            expected << c.copiedAs.at(i) + source.at(i).mid(source.at(i).indexOf(u':'));
        EXPECT_EQ(Contents(target), expected);
        for (const auto& [file, bytes] : kept)
            EXPECT_EQ(FileTest::read(target + u'/' + file), bytes) << file.toStdString();
        SetApi::Private::SubSetParameter list(target);
        list.Load();
        EXPECT_EQ(list.getSubSetNames(), (std::vector<QString>{c.copiedAs.at(0), c.copiedAs.at(1)}));

        C_SetFactory::Instance().ClearCache();
        ASSERT_TRUE(C_SetFactory::Instance().Remove(target));
    }
}

TEST_F(MultiSetCopy, AFullDiskLeavesTheUsersFolderInTheTargetAsItWas)
{
    imageMultiSetOf(QStringLiteral("M"), {2, 2}).reset();
    MultiSetTest::WriteImageSet(in(QStringLiteral("T")), MultiSetTest::ImageSetKeys{1});
    QDir().mkpath(in(QStringLiteral("T/S0")));
    for (const char* file : {"T/S0/B00001.im7", "T/S0/B00002.im7", "T/S0/B00003.im7"})
        FileTest::write(in(QString::fromUtf8(file)), QByteArray("the user's ") + file);
    const QStringList users = FileTest::digest(in(QStringLiteral("T/S0")));
    FullDiskTest::ExpectFullDiskLeavesFolder(dir.path(), in(QStringLiteral("T/S1/B00002.im7")), [&] {
        return C_SetFactory::Instance().CopyMultiSet(in(QStringLiteral("M")), in(QStringLiteral("T")));
    });
    EXPECT_EQ(FileTest::digest(in(QStringLiteral("T/S0"))), users);
    EXPECT_EQ(Contents(in(QStringLiteral("T"))).size(), 2);
}

} // namespace

} // namespace multi_set_copy_test_file
