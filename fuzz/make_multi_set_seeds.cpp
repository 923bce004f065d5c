// Writes multi-sets made by the set library (the factory's multi-sets with file-based image
// sub-sets, and stream-set sub-sets from the set library's test builder) as seed files of the
// multi-set target: multi_set_seeds <folder>.
#include "StreamSetFolderBuilder.h"
#include "folder_input.h"
#include "seed_files.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/MultiSet.h"
#include "Cohort/ScanValueInfo.h"

#include "Stratum/I_Buffer.h"
#include "Stratum/I_FrameImage.h"
#include "Tessera/BufferAttributes.h"
#include "Tessera/SetTypeIds.h"

#include <QDir>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using SetApi::ScanValueInfo;

// A small image whose global attributes carry the item's name and a device signal.
std::unique_ptr<BufferApi::I_Buffer> Item(const QString& title, int index)
{
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    BufferApi::I_FrameImage* frame = buffer->CreateImageFrame(3, 2, 1, BufferApi::DT_WORD);
    // Only the row y = 1 is set. Item 2 gets 20, 21 and 22 there, so the pixels show which item
    // they belong to.
    for (unsigned int x = 0; x < 3; ++x)
        frame->SetPixel(x, 1, 0, double(index * 10 + int(x)));
    DataObjects::BufferAttributes global(*buffer);
    global.setAttributeValue("Item", QStringLiteral("%1:%2").arg(title).arg(index));
    // One signal is announced, and the keys that describe it end in its index, 0. A second signal
    // would need a higher count and keys ending in 1.
    global.setAttributeValue("DevDataSources", 1);
    global.setAttributeValue("DevDataName0", QStringLiteral("Pressure"));
    global.setAttributeValue("DevDataScaleI0", QStringLiteral("1\n0\n[bar]\n"));
    // The first sample depends on the index, so the trace differs from item to item.
    global.setAttributeValue("DevDataTrace0", std::vector<double>{1.0 + index, 2.0, 3.5});
    return buffer;
}

// Creates an image set inside the multi-set's own folder, fills and closes it, and only then lists
// it in the multi-set. The same name is used for the folder and for the list entry, which is what
// ties the two together.
void ImageSubSet(SetApi::MultiSet& multi, const QString& name, int items, const std::vector<ScanValueInfo>& values)
{
    const std::shared_ptr<SetApi::I_Set> set = SetApi::C_SetFactory::Instance().Create(
        multi.GetPath() + QLatin1Char('/') + name, DataObjects::SetTypeIds::Image, false);
    // The buffer Item returns is a temporary that lives until the end of the statement, so it is
    // valid throughout the StoreBuffer call and freed right after it.
    for (int i = 0; i < items; ++i)
        set->StoreBuffer(Item(name, i).get(), unsigned(i));
    set->Close();
    multi.AppendSubSet(name, values);
}

// A stream set of two images of 2 x 2 words as a sub-set.
void StreamSubSet(SetApi::MultiSet& multi, const QString& name)
{
    StreamSetFolders::Builder set(multi.GetPath() + QLatin1Char('/') + name);
    set.addFrameStream(2, 2, 2);
    set.save();
    // The .set file goes beside the sub-set's folder, within the multi-set's folder, and is
    // written by hand because it is not left to the builder.
    ImsFixtures::WriteFile(set.path() + QStringLiteral(".set"), "SetType = 4352;\nSetIdentifier = \"StreamSet\";\n");
    // The sub-set is listed without scan values.
    multi.AppendSubSet(name, {});
}

// Creates a fresh multi-set named Multi in the tree to be packed, lets fill add the sub-sets, and
// writes the packed tree as one seed.
void Seed(const QString& corpus, const QString& name, const std::function<void(SetApi::MultiSet&)>& fill)
{
    seeds::Write(corpus, name, FolderInput::PackWritten([&](const QString& tree) {
                     // The created multi-set is held only by this statement, so fill must not keep
                     // the reference it is given.
                     fill(*SetApi::C_SetFactory::Instance().CreateMultiSet(tree + QStringLiteral("/Multi"),
                                                                          SetApi::I_Set::SET_TYPE_IMAGE));
                     // Runs once the statement above has let go of the multi-set. All seeds use
                     // the same folder name Multi, so the factory's cache is emptied between them.
                     SetApi::C_SetFactory::Instance().ClearCache();
                 }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: multi_set_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    // Nothing is added, so the seed shows what creating a multi-set leaves on its own.
    Seed(corpus, QStringLiteral("empty"), [](SetApi::MultiSet&) {});
    Seed(corpus, QStringLiteral("image-sub-sets-with-scan-values"), [](SetApi::MultiSet& multi) {
        // The two sub-sets differ in their scan value and also in length, with two images and one.
        ImageSubSet(multi, QStringLiteral("Speed=100"), 2, {ScanValueInfo("Speed", "v", "100", "m/s")});
        ImageSubSet(multi, QStringLiteral("Speed=200"), 1, {ScanValueInfo("Speed", "v", "200", "m/s")});
    });
    Seed(corpus, QStringLiteral("stream-sub-sets"), [](SetApi::MultiSet& multi) {
        StreamSubSet(multi, QStringLiteral("Cycle_01"));
        StreamSubSet(multi, QStringLiteral("Cycle_02"));
    });
    Seed(corpus, QStringLiteral("listed-but-missing"), [](SetApi::MultiSet& multi) {
        ImageSubSet(multi, QStringLiteral("Kept"), 1, {});
        // The name is added to the list, but no set is created for it.
        multi.AppendSubSet(QStringLiteral("Gone"), {});
    });
    return 0;
}
