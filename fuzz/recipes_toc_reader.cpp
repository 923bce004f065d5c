// libFuzzer target: every input is a recipe list "toc.xml", read by a recipe store and
// queried for every recipe it lists.
#include "Keel/Exception.h"
#include "Keel/Recipes.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    {
        QFile toc(folder.path() + "/toc.xml");
        if (!toc.open(QIODevice::WriteOnly))
            return 0;
        toc.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        RTE::Recipes recipes(folder.path());
        for (const QUuid& id : recipes.allRecipes(RTE::Recipes::All)) {
            recipes.recipe(id, RTE::Recipes::Active);
            recipes.hasRecipe(id, RTE::Recipes::Archived);
        }
    } catch (const RTE::Exception&) {
    }
    return 0;
}
