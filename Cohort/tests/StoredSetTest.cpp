#include "Cohort/Object3DSet.h"
#include "Cohort/ScatterPlotSet.h"
#include "Cohort/XYPlotSet.h"

#include "Keel/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace stored_set_test_file {

namespace {

struct Kind
{
    const char* name;
    std::function<std::unique_ptr<SetApi::I_Set>(const QString& path)> create;
    const char* dataFile;
};

// A set that cannot keep what is appended to it must not come into being.
TEST(StoredSetTest, CreationFailsWhenTheSetFileCannotBeWritten)
{
    const std::vector<Kind> kinds = {
        {"scatter plots", [](const QString& path) { return SetApi::ScatterPlotSet::Create(path, "T", true); },
         "data.scatterplot"},
        {"scatter plots of own sizes", [](const QString& path) { return SetApi::ScatterPlotSet::Create(path, "T", false); },
         "data.scatterplot"},
        {"XY plots", [](const QString& path) { return SetApi::XYPlotSet::Create(path, "T"); }, "data.xyplot"},
        {"XY plots of version 1", [](const QString& path) { return SetApi::XYPlotSet::CreateV1ForTests(path); },
         "data.xyplot"},
        {"3-D objects", [](const QString& path) { return SetApi::Object3DSet::create(path, "T"); }, "config.object3d"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/set");
        // A folder where the ".set" file should be makes the creation fail.
        QDir().mkpath(path + QStringLiteral(".set"));
        EXPECT_THROW(kind.create(path), RTE::Exception);
        QDir(path + QStringLiteral(".set")).removeRecursively();

        // Where a set is already the new one is made beside it: a folder in the way of its data
        // file goes when the new set takes the place.
        const QString dataFile = path + QLatin1Char('/') + QLatin1String(kind.dataFile);
        QDir().mkpath(dataFile);
        QFile old(path + QStringLiteral(".set"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        kind.create(path)->Close();
        EXPECT_TRUE(QFileInfo(dataFile).isFile());
        QDir(path).removeRecursively();
        QFile::remove(path + QStringLiteral(".set"));

        std::unique_ptr<SetApi::I_Set> set = kind.create(path);
        EXPECT_TRUE(set->IsOpen());
        EXPECT_TRUE(QFile::exists(path + QLatin1Char('/') + QLatin1String(kind.dataFile)));
    }
}

} // namespace

} // namespace stored_set_test_file
