// The set factory's multi-set copy: every sub-set with its items, a new sub-set list, and on a
// full disk no partial copy.
#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/SubSetParameter.h"

#include "Keel/tests/FullDiskTestSupport.h"
#include "Keel/tests/QStringPrinter.h"
#include "Stratum/I_FrameImage.h"

#include "MultiSetTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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

} // namespace

} // namespace multi_set_copy_test_file
