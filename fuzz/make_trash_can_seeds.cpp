// Writes trees of sets as the set library leaves them, as seed files of the trash-can target:
// sets hidden with a partial result's record, and sets put into a trash can with the side files
// of their former names: trash_can_seeds <folder>.
#include "folder_input.h"
#include "seed_files.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/PartialResultSetTools.h"
#include "Cohort/SetTrashCan.h"

#include "Stratum/I_Buffer.h"
#include "Tessera/SetTypeIds.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A file-based image set of one small image.
void ImageSet(const QString& path)
{
    // Makes the missing parents, such as Restore/Run for Restore/Run/Cam 1. Parents that already
    // exist are no error, so the same path can be built again.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const std::shared_ptr<SetApi::I_Set> set =
        SetApi::C_SetFactory::Instance().Create(path, DataObjects::SetTypeIds::Image, false);
    std::unique_ptr<BufferApi::I_Buffer> buffer(BufferApi::CreateBuffer());
    buffer->CreateImageFrame(2, 1, 1, BufferApi::DT_WORD);
    set->StoreBuffer(buffer.get(), 0);
    // Closed here, so that callers hide or trash the set only after its writing has ended.
    set->Close();
}

// Hands `fill` the folder that PackWritten provides and writes the packed result to the corpus
// under `name`.
void Seed(const QString& corpus, const QString& name, const std::function<void(const QString&)>& fill)
{
    seeds::Write(corpus, name, FolderInput::PackWritten([&](const QString& tree) {
                     fill(tree);
                     // The factory is one instance shared by all seeds, so its cache is emptied
                     // after each fill, while PackWritten is still running.
                     SetApi::C_SetFactory::Instance().ClearCache();
                 }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trash_can_seeds <folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    Seed(corpus, QStringLiteral("hidden-partial-result"), [&](const QString& tree) {
        ImageSet(tree + QStringLiteral("/Sets/Partial"));
        SetApi::PartialResultSetTools::PartialSetInfo info;
        // A fixed ID instead of a generated one keeps the record's job ID the same from run to
        // run.
        info.jobID = QUuid(0x01234567, 0x89ab, 0xcdef, 1, 2, 3, 4, 5, 6, 7, 8);
        info.approximatedSetSize = 40;
        factory.makeHidden(tree + QStringLiteral("/Sets/Partial"), SetApi::PartialResultSetTools::createInfo(info));
        ImageSet(tree + QStringLiteral("/Sets/Plain"));
        // The second set is hidden with plain text where the first has a record from createInfo,
        // so the seed covers both kinds of text.
        factory.makeHidden(tree + QStringLiteral("/Sets/Plain"), QStringLiteral("not a settings document"));
    });
    Seed(corpus, QStringLiteral("trashed-with-former-names"), [](const QString& tree) {
        ImageSet(tree + QStringLiteral("/Restore/Run/Cam 1"));
        ImageSet(tree + QStringLiteral("/Restore/Top"));
        SetApi::SetTrashCan trash(tree + QStringLiteral("/Trash"), tree + QStringLiteral("/Restore"));
        // The two sets lie at different depths: one in the subfolder Run, the other directly in
        // Restore.
        trash.put(QStringList{tree + QStringLiteral("/Restore/Run/Cam 1"), tree + QStringLiteral("/Restore/Top")});
        // Has to follow put, which needs the sets still in place; afterwards the seed holds no
        // Restore folder.
        QDir(tree + QStringLiteral("/Restore")).removeRecursively();
    });
    Seed(corpus, QStringLiteral("trashed-twice-same-name"), [](const QString& tree) {
        SetApi::SetTrashCan trash(tree + QStringLiteral("/Trash"), tree + QStringLiteral("/Restore"));
        // Both rounds build and put the same path through one trash can, so the second put meets a
        // former name already used.
        for (int i = 0; i < 2; ++i) {
            ImageSet(tree + QStringLiteral("/Restore/A/Same"));
            trash.put(tree + QStringLiteral("/Restore/A/Same"));
        }
        QDir(tree + QStringLiteral("/Restore")).removeRecursively();
    });
    return 0;
}
