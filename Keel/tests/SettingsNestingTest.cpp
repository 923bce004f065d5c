// How deep settings documents may nest: deeper files and texts are refused as they load, at a cost
// linear in their size, and what loads is saved and printed at a cost linear in what it holds.
#include "Keel/MvPugi.h"
#include "Keel/SettingsDocument.h"
#include "Keel/SettingsSerializer.h"
#include "Keel/SettingsStringBasedDocument.h"

#include "ChildPeakMemory.h"
#include "FullDiskTestSupport.h"
#include "NestedXml.h"
#include "OutputCapture.h"
#include "SettingsTestSupport.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace settings_nesting_test_file {

namespace {

using namespace SettingsTest;
using Storage::SettingsDocument;
using Storage::SettingsStringBasedDocument;

const QString emptyContent = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root />");
constexpr int bound = MvPugi::maximumNesting;

// What a step takes: seconds, and memory as a child process measures it.
struct Cost
{
    ChildOutcome outcome;
    double seconds;
};

Cost Measure(const std::function<std::string()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    // What the step throws must end in the child, never run on in the child's copy of the tests.
    ChildOutcome outcome = RunInChild([&] {
        try {
            return step();
        } catch (const std::exception& e) {
            return std::string("threw ") + e.what();
        }
    });
    return {std::move(outcome), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The documents that nested 50,000 to 200,000 levels deep took minutes and gigabytes to save.
TEST(SettingsNesting, DeepDocumentsAreRefusedAtOnceAndTheirFilesKept)
{
    for (const int levels : {50000, 100000, 200000}) {
        SCOPED_TRACE(std::to_string(levels) + " levels");
        const ScopedSettingsFolders folders;
        const QString path = folders.path() + QStringLiteral("/deep.xml");
        const QString copy = folders.path() + QStringLiteral("/copy.xml");
        const QByteArray deep = NestedXml::Text(levels);
        writeBytes(path, deep);
        const Cost cost = Measure([&] {
            std::string answer;
            {
                SettingsDocument doc(path, Storage::LoadAndSave);
                answer += doc.GetContent() == emptyContent ? "load refused" : "loaded";
                answer += doc.SaveAs(copy) && readBytes(copy) == emptyContent.toUtf8() + "\n" ? ", empty saved" : "";
                answer += doc.Load() ? ", loaded again" : "";
            }
            const SettingsStringBasedDocument text{QString::fromUtf8(deep)};
            answer += text.GetContent() == emptyContent ? ", text refused" : ", text loaded";
            return answer;
        });
        EXPECT_EQ(cost.outcome.answer, "load refused, empty saved, text refused");
        EXPECT_EQ(readBytes(path), deep);
        EXPECT_LT(cost.outcome.growthMegabytes, 64 * SanitizerFactor);
        EXPECT_LT(cost.seconds, 3.0 * SanitizerFactor);
    }
}

// Every way in takes the same depth: the bound loads whole, one level more gives an empty document.
TEST(SettingsNesting, FilesAndTextsLoadUpToTheBound)
{
    const ScopedSettingsFolders folders;
    const QString path = folders.path() + QStringLiteral("/nested.xml");
    const std::pair<const char*, std::function<QString(const QByteArray&)>> loaders[] = {
        {"file",
         [&](const QByteArray& xml) {
             writeBytes(path, xml);
             return SettingsDocument(path, Storage::LoadOnly).GetContent();
         }},
        {"text",
         [](const QByteArray& xml) { return SettingsStringBasedDocument(QString::fromUtf8(xml)).GetContent(); }},
        {"set content",
         [](const QByteArray& xml) {
             SettingsDocument doc;
             doc.Set(QStringLiteral("Before"), 1);
             doc.SetContent(QString::fromUtf8(xml));
             return doc.GetContent();
         }},
    };
    for (const auto& [name, load] : loaders) {
        SCOPED_TRACE(name);
        const QString content = load(NestedXml::Text(bound));
        EXPECT_TRUE(content.contains(QString(bound - 1, u'\t') + QStringLiteral("<a />\n") +
                                     QString(bound - 2, u'\t') + QStringLiteral("</a>")));
        EXPECT_EQ(SettingsStringBasedDocument(content).GetContent(), content);
        EXPECT_EQ(load(NestedXml::Text(bound + 1)), emptyContent);
        // Depth is that of elements: text and comments in the deepest one are no level of their own.
        EXPECT_NE(load(NestedXml::Text(bound, "root", "text<!--note-->")), emptyContent);
    }
}

TEST(SettingsNesting, ARefusedLoadNamesTheDocumentAndTheDepth)
{
    const ScopedSettingsFolders folders;
    const QString path = folders.path() + QStringLiteral("/deep.xml");
    writeBytes(path, NestedXml::Text(bound + 1));
    QLoggingCategory::setFilterRules(QStringLiteral("Core.Serialization.warning=true"));
    QStringList lines;
    {
        const CategoryLog log(Storage::Private::SerializationLogCategory);
        SettingsDocument doc(path, Storage::NoSync);
        EXPECT_FALSE(doc.Load());
        lines = log.lines();
    }
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("nested deeper than 256 levels"))) << lines[0].toStdString();
}

// The widest document at the bound: each line holds as many tabs as the bound allows.
TEST(SettingsNesting, DocumentsAtTheBoundSaveAndPrintAtACostLinearInTheirSize)
{
    const ScopedSettingsFolders folders;
    const QString path = folders.path() + QStringLiteral("/wide.xml");
    const QString copy = folders.path() + QStringLiteral("/copy.xml");
    const int leaves = 90000;
    const QByteArray wide = NestedXml::Text(bound - 1, "root", QByteArray("<b/>").repeated(leaves));
    writeBytes(path, wide);
    // The declaration, a line per leaf and two per level above; none holds more than a tab a level.
    const qsizetype expected = (1 + qsizetype(leaves) + 2 * (bound - 1)) * (bound + 8);
    const Cost cost = Measure([&] {
        const SettingsDocument doc(path, Storage::LoadOnly);
        const qsizetype printed = doc.GetContent().size();
        if (!doc.SaveAs(copy))
            return std::string("not saved");
        return std::to_string(printed) + " " + std::to_string(QFileInfo(copy).size());
    });
    const std::size_t split = cost.outcome.answer.find(' ');
    ASSERT_NE(split, std::string::npos) << cost.outcome.answer;
    EXPECT_LT(std::stoll(cost.outcome.answer.substr(0, split)), expected);
    EXPECT_EQ(std::stoll(cost.outcome.answer.substr(split + 1)), std::stoll(cost.outcome.answer.substr(0, split)) + 1);
    // The printed text (two bytes a character) and the document it is printed from.
    EXPECT_LT(cost.outcome.growthMegabytes, 2 * expected / (1 << 20) + 32 * SanitizerFactor);
    EXPECT_LT(cost.seconds, 3.0 * SanitizerFactor);
    EXPECT_EQ(SettingsDocument(copy, Storage::LoadOnly).GetContent(),
              SettingsDocument(path, Storage::LoadOnly).GetContent());
}

// A document built deeper than a load would take is not written, so no file is left that would not
// load again; what was there stays, with nothing beside it.
TEST(SettingsNesting, DocumentsBuiltTooDeepAreNotSaved)
{
    const ScopedSettingsFolders folders;
    const QString path = folders.path() + QStringLiteral("/built.xml");
    writeBytes(path, "<root><Old class=\"int32\" value=\"1\"/></root>");
    // The user's settings folder is made as it is first asked for.
    SettingsDocument::FilePathFor(Storage::UserScope, QStringLiteral("built"));
    const FullDiskTest::Tree before = FullDiskTest::TreeOf(folders.path());
    {
        SettingsDocument doc(path, Storage::NoSync);
        std::shared_ptr<Storage::Settings> node = doc.CreateNode(QStringLiteral("a"));
        for (int level = 3; level <= bound; ++level)
            node = node->CreateNode(QStringLiteral("a"));
        ASSERT_TRUE(doc.SaveAs(folders.path() + QStringLiteral("/bound.xml")));
        EXPECT_EQ(SettingsDocument(folders.path() + QStringLiteral("/bound.xml"), Storage::LoadOnly).GetContent(),
                  doc.GetContent());
        QFile::remove(folders.path() + QStringLiteral("/bound.xml"));

        node->CreateNode(QStringLiteral("a"));
        EXPECT_FALSE(doc.Save());
        EXPECT_FALSE(doc.SaveAs(path));
        EXPECT_FALSE(doc.SaveTo(Storage::UserScope, QStringLiteral("built")));
        EXPECT_FALSE(Storage::Private::SettingsSerializer(doc).SaveAs(path));
    }
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        std::shared_ptr<Storage::Settings> node = doc.CreateNode(QStringLiteral("a"));
        for (int level = 3; level <= bound + 1; ++level)
            node = node->CreateNode(QStringLiteral("a"));
    }
    EXPECT_EQ(FullDiskTest::Changes(before, FullDiskTest::TreeOf(folders.path())), "");
}

} // namespace

} // namespace settings_nesting_test_file
