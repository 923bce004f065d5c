// libFuzzer target: the side files that a trash can and the set factory read beside sets. The
// input (see folder_input.h) fills a tree holding the trash folder "Trash" (trashed sets with
// their ".originalSetName" side files) and the folder "Sets" (sets with their ".hidden" markers).
// Every set's marker is read as the factory's hidden information and as a partial result's record,
// the trashed sets' former names are read and the sets restored into "Restore", and the trash is
// emptied. Whatever the bytes, each step answers or raises RTE::Exception, and nothing moves out
// of the tree: the folders around it keep their entries.
#include "folder_input.h"
#include "fuzz_support.h"

#include "Cohort/C_SetFactory.h"
#include "Cohort/PartialResultSetTools.h"
#include "Cohort/SetTrashCan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using FuzzSupport::Quietly;
using FuzzSupport::Require;

// The entries of the folders from the tree's parent up to the scratch folder of the process.
std::vector<QStringList> Surroundings(const QString& tree, int levels)
{
    std::vector<QStringList> entries;
    QDir folder(tree);
    for (int level = 0; level < levels && folder.cdUp(); ++level)
        entries.push_back(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name));
    return entries;
}

void ReadMarkers(const QString& folder)
{
    SetApi::C_SetFactory& factory = SetApi::C_SetFactory::Instance();
    QDirIterator walk(folder, {QStringLiteral("*.set")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next().chopped(4);
        Quietly([&] {
            const std::shared_ptr<SetApi::I_Set> set = factory.Open(path, false);
            if (factory.isHidden(set)) {
                factory.getHiddenInfo(set);
                SetApi::PartialResultSetTools::getPartialSetInfo(set);
            }
        });
        SetApi::SetTrashCan::getOriginalSetName(path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Deep enough that a name climbing a few levels stays within the process's scratch folder.
    const QString tree = FuzzSupport::EmptyInputFolder(QStringLiteral("a/b/c/tree"));
    QDir().mkpath(tree + QStringLiteral("/Trash"));
    QDir().mkpath(tree + QStringLiteral("/Restore"));
    FolderInput::Unpack(tree, data, size);
    const std::vector<QStringList> around = Surroundings(tree, 4);

    ReadMarkers(tree);
    {
        SetApi::SetTrashCan trash(tree + QStringLiteral("/Trash"), tree + QStringLiteral("/Restore"));
        Quietly([&] { trash.restore(trash.getSetsInTrashCan()); });
        ReadMarkers(tree + QStringLiteral("/Restore"));
        Quietly([&] { trash.empty(); });
    }
    SetApi::C_SetFactory::Instance().ClearCache();
    Require(Surroundings(tree, 4) == around);
    return 0;
}
