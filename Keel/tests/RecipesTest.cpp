/*
 * Exercises Recipes and the context registry against real files in a temporary folder. The fixture
 * registers TestContext objects whose calls land in one shared log and whose save writes a file,
 * so a test can check both the order of calls and what reached the disk. Tests build a record,
 * pass it to Recipes with selections keyed by context name, and often open a second Recipes on the
 * same folder to prove that a change was written and not just kept in memory. The registry is
 * process-wide, so a test starts from an empty one and adds the contexts it needs.
 */
#include "Keel/RecipeContextRegistry.h"
#include "Keel/Recipes.h"

#include "Keel/Exception.h"
#include "Keel/SettingsDocument.h"

#include "FileTestSupport.h"
#include "QStringPrinter.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace recipes_test_file {

namespace {

using RTE::Recipe;
using RTE::RecipeContext;
using RTE::Recipes;
using Check = RecipeContext::CheckResult;

// A context that writes its selection into "state.txt" and records every call.
class TestContext : public RecipeContext
{
public:
    // The log and the destroyed flag are borrowed and must outlive the context. The verdict
    // answers both checks, and the warnings come back from each prepare, activate and save call.
    TestContext(const QString& name, int priority, QStringList* log, Check verdict = Check::Ok,
                QList<QString> warnings = {}, bool* destroyed = nullptr)
        : m_name(name), m_priority(priority), m_log(log), m_verdict(verdict), m_warnings(std::move(warnings)),
          m_destroyed(destroyed)
    {
    }
    ~TestContext() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    QString name() const override { return m_name; }
    QString displayName() const override { return "Display " + m_name; }
    int priority() const override { return m_priority; }
    // Keeps only the last path component, so the text doesn't depend on the random temporary path:
    // "low" asked about ".../low" gives "low@low".
    QString summary(const QString& folder) const override { return m_name + "@" + QDir(folder).dirName(); }

    Check checkActivate(const QString& folder, bool, QList<QString>* messages) override
    {
        m_log->append("checkActivate " + m_name + " " + QDir(folder).dirName());
        // The name serves as the message, so the caller's list shows who was asked and in which
        // order. The list must not be null here.
        messages->append(m_name);
        return m_verdict;
    }
    QList<QString> prepareActivate(bool activation) override
    {
        m_log->append("prepareActivate " + m_name + (activation ? " on" : " off"));
        return m_warnings;
    }
    QList<QString> activate(const QString& folder, bool) override
    {
        // Logging the file's content proves that the folder handed in holds what save() wrote:
        // text "H" and number 5 give "activate high H 5".
        m_log->append("activate " + m_name + " " + QString::fromUtf8(FileTest::read(folder + "/state.txt")));
        return m_warnings;
    }
    Check checkSave(const Selection& selection, QList<QString>*) override
    {
        // A context without a selection logs an empty text, which leaves a trailing blank as in
        // "checkSave a ".
        m_log->append("checkSave " + m_name + " " + selection.text);
        return m_verdict;
    }
    QList<QString> prepareSave(const Selection&) override
    {
        m_log->append("prepareSave " + m_name);
        return m_warnings;
    }
    QList<QString> save(const QString& folder, const Selection& selection) override
    {
        m_log->append("save " + m_name);
        // Text and number are joined by one blank, so the selection {"pulse", 3} is stored as
        // "pulse 3".
        FileTest::write(folder + "/state.txt", (selection.text + " " + QString::number(selection.number)).toUtf8());
        return m_warnings;
    }

private:
    QString m_name;
    int m_priority;
    QStringList* m_log;
    Check m_verdict;
    QList<QString> m_warnings;
    bool* m_destroyed;
};

// Passes only if the call throws an RTE::Exception with exactly this message. An exception of
// another type isn't caught here and fails the test through GoogleTest.
void ExpectMessage(const std::function<void()>& call, const QString& message)
{
    try {
        call();
        // Records the failure without leaving the test, so the remaining checks still run.
        ADD_FAILURE() << "no exception, expected " << message.toStdString();
    } catch (const RTE::Exception& e) {
        EXPECT_EQ(e.message(), message);
    }
}

// The process-wide registry is emptied around every test.
class RecipesTest : public ::testing::Test
{
protected:
    RecipesTest() { RTE::recipeContextRegistry().clear(); }
    // Runs before the members are destroyed, so no registered context outlives the log it points
    // to.
    ~RecipesTest() override { RTE::recipeContextRegistry().clear(); }

    TestContext& Add(const QString& name, int priority = 0, Check verdict = Check::Ok, QList<QString> warnings = {})
    {
        auto context = std::make_unique<TestContext>(name, priority, &log, verdict, std::move(warnings));
        // Taken before the move, because the pointer can't be used once the registry has it.
        TestContext& added = *context;
        RTE::recipeContextRegistry().add(std::move(context));
        return added;
    }

    // With an empty folder name the recipe is stored in a folder named after its braced id, which
    // is where the tests then look for it.
    static Recipe Record(const QString& label, const QString& folderName = QString())
    {
        Recipe recipe;
        recipe.id = QUuid::createUuid();
        recipe.label = label;
        recipe.comment = "about " + label;
        recipe.folderName = folderName;
        return recipe;
    }

    QString Path(const QString& relative) const { return dir.path() + "/" + relative; }
    // The spelling of an id in folder names and in the Id values of toc.xml and meta.xml.
    static QString Braced(const QUuid& id) { return id.toString(QUuid::WithBraces); }

    // Deleted with its content when the fixture goes, so each test starts with an empty recipes
    // folder.
    QTemporaryDir dir;
    QStringList log;
};

using RecipeContextRegistryTest = RecipesTest;

TEST_F(RecipeContextRegistryTest, NamesAreUniqueWithoutRegardToCase)
{
    Add("camera");
    bool destroyed = false;
    ExpectMessage(
        [&] {
            RTE::recipeContextRegistry().add(
                std::make_unique<TestContext>("Camera", 0, &log, Check::Ok, QList<QString>{}, &destroyed));
        },
        "Bad RecipeContextRegistry::add(): Context does already exist");
    // The registry took ownership before it refused the duplicate, so the rejected context is
    // already destroyed when the exception arrives here.
    EXPECT_TRUE(destroyed);
    // The lookup ignores case but the spelling of the registration is kept.
    EXPECT_EQ(RTE::recipeContextRegistry().get("CAMERA")->name(), "camera");
    EXPECT_TRUE(RTE::recipeContextRegistry().contains("Camera"));
    ExpectMessage([] { RTE::recipeContextRegistry().add(nullptr); }, "Bad RecipeContextRegistry::add(): Null context");
    // The question mark makes the name unfit for a folder.
    ExpectMessage([&] { Add("a?b"); }, "Bad RecipeContextRegistry::add(): Invalid context name");

    Add("laser");
    EXPECT_EQ(RTE::recipeContextRegistry().entries(), (std::vector<QString>{"camera", "laser"}));
    RTE::recipeContextRegistry().remove("CAMERA");
    // Removing an unknown name does nothing and throws nothing.
    RTE::recipeContextRegistry().remove("unknown");
    EXPECT_EQ(RTE::recipeContextRegistry().entries(), (std::vector<QString>{"laser"}));
    EXPECT_EQ(RTE::recipeContextRegistry().get("camera"), nullptr);
}

// A context's name becomes a folder inside the recipe's folder, so a valid name must be exactly
// one path component.
TEST(RecipeContextName, IsOneFolderName)
{
    // Blanks and dots are fine as long as the name isn't one of the two special folders: "..." is
    // an ordinary name, ".." is not.
    for (const QString name : {"a b", "a.b", "...", "Camera 1"})
        EXPECT_TRUE(RTE::RecipeContextRegistry::isValidContextName(name)) << name.toStdString();
    // Refused are the empty name, the two special folders, both kinds of separator and the
    // characters that Windows reserves in file names.
    for (const QString name : {"", ".", "..", "a/b", "a\\b", "a:b", "a*", "a?", "a\"b", "<a", "a>", "a|b"})
        EXPECT_FALSE(RTE::RecipeContextRegistry::isValidContextName(name)) << name.toStdString();
}

TEST_F(RecipesTest, AFirstSaveWritesTheListTheRecordAndOneFolderPerContext)
{
    Add("camera", 0, Check::Ok, {"dusty lens"});
    Add("Laser");
    Recipes recipes(dir.path());
    EXPECT_TRUE(recipes.allRecipes(Recipes::All).empty());

    const Recipe record = Record("first");
    // The key "LASER" finds the context "Laser" without regard to case. The other context has no
    // selection and is saved all the same, with a default one.
    const QList<QString> warnings = recipes.save(record, {{"LASER", {"pulse", 3}}});
    // Only "camera" was given a warning, so the empty list of "Laser" adds nothing.
    EXPECT_EQ(warnings, QList<QString>{"dusty lens"});

    const QString folder = Path(Braced(record.id));
    EXPECT_TRUE(QFileInfo(Path("toc.xml")).isFile());
    EXPECT_TRUE(QFileInfo(folder + "/meta.xml").isFile());
    // The default selection has an empty text and the number -1, hence the leading blank.
    EXPECT_EQ(FileTest::read(folder + "/camera/state.txt"), " -1");
    EXPECT_EQ(FileTest::read(folder + "/Laser/state.txt"), "pulse 3");
    EXPECT_TRUE(QFileInfo(folder + "/camera").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/Laser").isDir());

    // Reads the list without going through Recipes, so that the stored layout itself is pinned and
    // not just that reading mirrors writing.
    const Storage::SettingsDocument toc(Path("toc.xml"), Storage::LoadOnly);
    const auto entry = toc.GetCollectionNode("Recipes", 0);
    // Names and order are compared, so adding, dropping or moving a stored field fails here.
    EXPECT_EQ(entry->GetChildrenNames(),
              (QStringList{"Id", "Label", "Comment", "Archived", "ArchivedTime", "Successor", "FolderName"}));
    EXPECT_EQ(entry->Get("Id", QString()), Braced(record.id));
    EXPECT_EQ(entry->GetClass("ArchivedTime"), "datetime");
    EXPECT_EQ(entry->GetClass("Successor"), "uuid");
    // The record is stored a second time inside the recipe's own folder.
    const Storage::SettingsDocument meta(folder + "/meta.xml", Storage::LoadOnly);
    EXPECT_EQ(meta.GetNode("Recipe")->Get("Label", QString()), "first");

    // A new object has nothing in memory, so these values must come from the files.
    const Recipes reread(dir.path());
    const Recipe read = reread.recipe(record.id, Recipes::Active);
    EXPECT_EQ(read.label, "first");
    EXPECT_EQ(read.comment, "about first");
    EXPECT_FALSE(read.archived);
    EXPECT_TRUE(read.successor.isNull());
}

TEST_F(RecipesTest, SavingAgainReplacesTheEntryAndKeepsWhatWasJustWritten)
{
    Add("camera");
    Recipes recipes(dir.path());
    Recipe byId = Record("by id");
    Recipe named = Record("named", "Named");
    const Recipe last = Record("last");
    recipes.save(byId, {});
    recipes.save(named, {});
    recipes.save(last, {});

    // An empty folder name: the entry is replaced in place.
    byId.label = "by id again";
    recipes.save(byId, {{"camera", {"again", 1}}});
    // The first recipe keeps its place at the front although it was saved last.
    EXPECT_EQ(recipes.allRecipes(Recipes::All), (std::vector<QUuid>{byId.id, named.id, last.id}));
    EXPECT_EQ(FileTest::read(Path(Braced(byId.id)) + "/camera/state.txt"), "again 1");

    // The same folder name: the old entry goes, the folder just written stays.
    named.comment = "changed";
    recipes.save(named, {{"camera", {"kept", 2}}});
    // The entry moves from the second place to the end, while the other two keep their order.
    EXPECT_EQ(recipes.allRecipes(Recipes::All), (std::vector<QUuid>{byId.id, last.id, named.id}));
    // Removing the old entry must not take its folder along, since old and new folder are the same
    // one here.
    EXPECT_EQ(FileTest::read(Path("Named/camera/state.txt")), "kept 2");
    EXPECT_EQ(Recipes(dir.path()).recipe(named.id, Recipes::Active).comment, "changed");

    // Another folder name: the old folder goes.
    named.folderName = "Moved";
    recipes.save(named, {});
    EXPECT_FALSE(QFileInfo::exists(Path("Named")));
    // No selection was passed, yet the context gets its folder again: a save covers every
    // registered context.
    EXPECT_TRUE(QFileInfo(Path("Moved/camera")).isDir());
    // Still three recipes, because the move replaced the entry and didn't add a fourth.
    EXPECT_EQ(recipes.allRecipes(Recipes::All).size(), 3u);
}

TEST_F(RecipesTest, SaveChecksAskEveryContextUntilAnError)
{
    Add("a", 0, Check::Warning);
    Add("b", 0, Check::Ok);
    Recipes recipes(dir.path());
    QList<QString> messages;
    // The warning of "a" doesn't stop the round, and the later Ok of "b" doesn't lower the result.
    // The key "B" reaches "b".
    EXPECT_EQ(recipes.checkSaveOk(Record("r"), {{"B", {"chosen", 0}}}, &messages), Check::Warning);
    EXPECT_EQ(log, (QStringList{"checkSave a ", "checkSave b chosen"}));

    RTE::recipeContextRegistry().clear();
    log.clear();
    Add("x", 0, Check::Error);
    Add("y");
    EXPECT_EQ(recipes.checkSaveOk(Record("r"), {}, &messages), Check::Error);
    // The error ends the round at once, so "y" never appears in the log.
    EXPECT_EQ(log, QStringList{"checkSave x "});
}

TEST_F(RecipesTest, PrepareSaveReportsProgressAndWarnings)
{
    Add("a", 0, Check::Ok, {"w1", "w2"});
    Add("b");
    Recipes recipes(dir.path());
    // The trailing underscore keeps the name apart from Qt's "signals" macro.
    QStringList signals_;
    QObject::connect(&recipes, &Recipes::prepareProgess, [&](unsigned count, unsigned current, const QString& name) {
        // The signal passes the count before the current number, while the text shows them the
        // other way round: count 2 and current 1 give "1/2".
        signals_.append(QString("progress %1/%2 %3").arg(current).arg(count).arg(name));
    });
    QObject::connect(&recipes, &Recipes::prepareWarning,
                     [&](const QString& name, const QString& warning) { signals_.append(name + ": " + warning); });
    recipes.prepareSave(Record("r"), {});
    // The current number starts at 1, and a context's warnings follow its own progress and precede
    // that of the next context.
    EXPECT_EQ(signals_, (QStringList{"progress 1/2 a", "a: w1", "a: w2", "progress 2/2 b"}));
}

TEST_F(RecipesTest, ArchivedAndNullRecordsCannotBeSaved)
{
    Recipes recipes(dir.path());
    Recipe archived = Record("r");
    archived.archived = true;
    // All four operations refuse an archived record with the message of checkSaveOk(), while a
    // null record is refused under the name of the operation called.
    const QString archivedMessage = "Bad Recipes::checkSaveOk(): Recipe is archived and can't be changed";
    const struct
    {
        const char* operation;
        std::function<void(const Recipe&)> call;
    } operations[] = {
        {"checkSaveOk", [&](const Recipe& r) { recipes.checkSaveOk(r, {}, nullptr); }},
        {"prepareSave", [&](const Recipe& r) { recipes.prepareSave(r, {}); }},
        {"save", [&](const Recipe& r) { recipes.save(r, {}); }},
        {"update", [&](const Recipe& r) { recipes.update(r); }},
    };
    for (const auto& operation : operations) {
        // A default record has a null id, which is what makes it invalid.
        ExpectMessage([&] { operation.call(Recipe()); },
                      QString("Bad Recipes::%1(): Invalid recipe").arg(operation.operation));
        ExpectMessage([&] { operation.call(archived); }, archivedMessage);
    }
    // This record is valid, so only the missing entry is left to object to: an update needs a
    // listed recipe, whereas a save would add it.
    ExpectMessage([&] { recipes.update(Record("unlisted")); }, "Bad Recipes::update(): Recipe does not exist");
    // None of the refused calls may have created the list.
    EXPECT_FALSE(QFileInfo::exists(Path("toc.xml")));
}

TEST_F(RecipesTest, AContextFolderThatCannotBeCreatedIsNamed)
{
    Add("camera");
    Recipes recipes(dir.path());
    // A plain file in this place keeps the folder "Blocked/camera" from being created below it.
    FileTest::write(Path("Blocked"), "a file where the recipe folder belongs");
    // The path in the message is built from the context's name, while the context itself is given
    // by its display name.
    ExpectMessage([&] { recipes.save(Record("r", "Blocked"), {}); },
                  "Can't create directory '" + Path("Blocked/camera") + "' for context 'Display camera'");
    // A save that fails while writing the contexts leaves no entry, neither in memory nor on disk.
    EXPECT_TRUE(recipes.allRecipes(Recipes::All).empty());
    EXPECT_FALSE(QFileInfo::exists(Path("toc.xml")));
}

TEST_F(RecipesTest, SaveSelectedContextsSavesOnlyTheChosenOnes)
{
    Add("camera");
    Add("laser");
    const Recipes recipes(dir.path());
    // Here an empty selection means no context at all, unlike in save(), and not even the target
    // folder is created.
    EXPECT_TRUE(recipes.saveSelectedContexts(Path("target"), {}).empty());
    EXPECT_FALSE(QFileInfo::exists(Path("target")));
    recipes.saveSelectedContexts(Path("target"), {{"Laser", {"only", 4}}});
    // The other context isn't called with a default selection, it is left out.
    EXPECT_EQ(log, QStringList{"save laser"});
    EXPECT_EQ(FileTest::read(Path("target/laser/state.txt")), "only 4");
    // This kind of save writes context folders only and leaves the recipe list alone.
    EXPECT_FALSE(QFileInfo::exists(Path("toc.xml")));
}

TEST_F(RecipesTest, ActivationAsksContextsWithAFolderByPriority)
{
    // The priorities 1, 5 and 3 make the order of activation (high, middle, low) differ from the
    // order of registration, so the two can't be mixed up.
    Add("low", 1);
    Add("high", 5, Check::Ok, {"careful"});
    Add("middle", 3);
    Recipes recipes(dir.path());
    const Recipe record = Record("r");
    recipes.save(record, {{"low", {"L", 1}}, {"high", {"H", 5}}, {"middle", {"M", 3}}});
    Add("late", 9); // registered after the save: no folder in the recipe
    // Drops the entries of the save, so the comparison below sees activation calls only.
    log.clear();

    QList<QString> messages;
    // An empty list of names selects every context.
    EXPECT_EQ(recipes.checkActivateOk(record.id, true, {}, &messages), Check::Ok);
    // "late" is absent despite its top priority of 9, since the recipe has no folder for it.
    EXPECT_EQ(messages, (QList<QString>{"high", "middle", "low"}));

    QStringList signals_;
    QObject::connect(&recipes, &Recipes::activationProgess, [&](unsigned count, unsigned current, const QString& n) {
        signals_.append(QString("activation %1/%2 %3").arg(current).arg(count).arg(n));
    });
    QObject::connect(&recipes, &Recipes::activationWarning,
                     [&](const QString& n, const QString& w) { signals_.append(n + ": " + w); });
    QObject::connect(&recipes, &Recipes::prepareProgess, [&](unsigned count, unsigned current, const QString& n) {
        signals_.append(QString("prepare %1/%2 %3").arg(current).arg(count).arg(n));
    });
    // The names are matched without regard to case, and the progress counts just the two selected
    // contexts.
    recipes.prepareActivate(record.id, false, {"HIGH", "low"});
    recipes.activate(record.id, true, {});
    // Prepare progress carries the display name here, activation progress the plain name. The
    // context "high" also warns while preparing, but only the activation warnings are connected,
    // so "careful" shows up once.
    EXPECT_EQ(signals_, (QStringList{"prepare 1/2 Display high", "prepare 2/2 Display low", "activation 1/3 high",
                                     "high: careful", "activation 2/3 middle", "activation 3/3 low"}));
    // The names given to prepareActivate() skip "middle", and its false arrives at the contexts as
    // "off".
    EXPECT_EQ(log, (QStringList{"checkActivate high high", "checkActivate middle middle", "checkActivate low low",
                                "prepareActivate high off",
                                "prepareActivate low off", "activate high H 5", "activate middle M 3",
                                "activate low L 1"}));

    // The summary asks every selected context in registration order, folder or not.
    EXPECT_EQ(recipes.contextSummary(record.id, {}),
              "low@low\nhigh@high\nmiddle@middle\nlate@late\n");
    // Names that match no context select nothing, which differs from the empty list that selects
    // everything.
    EXPECT_EQ(recipes.contextSummary(record.id, {"nothing"}), "");
}

TEST_F(RecipesTest, AnActivationCheckStopsAtTheFirstError)
{
    // The higher priority puts the failing context first, so the check must end before the second
    // one is asked.
    Add("first", 2, Check::Error);
    Add("second", 1, Check::Warning);
    Recipes recipes(dir.path());
    const Recipe record = Record("r");
    recipes.save(record, {});
    QList<QString> messages;
    EXPECT_EQ(recipes.checkActivateOk(record.id, true, {}, &messages), Check::Error);
    EXPECT_EQ(messages, QList<QString>{"first"});
    // Contexts outside the given names aren't asked, so the error of "first" no longer counts and
    // the warning is the result.
    EXPECT_EQ(recipes.checkActivateOk(record.id, true, {"second"}, &messages), Check::Warning);
}

TEST_F(RecipesTest, ActivationRefusesUnknownRecipes)
{
    // No context is registered, so the refusals below come from the id alone, and the null message
    // list is never filled.
    Recipes recipes(dir.path());
    const QUuid unknown = QUuid::createUuid();
    const struct
    {
        const char* operation;
        std::function<void(const QUuid&)> call;
    } operations[] = {
        {"checkActivateOk", [&](const QUuid& id) { recipes.checkActivateOk(id, true, {}, nullptr); }},
        {"prepareActivate", [&](const QUuid& id) { recipes.prepareActivate(id, true, {}); }},
        {"activate", [&](const QUuid& id) { recipes.activate(id, true, {}); }},
        {"contextSummary", [&](const QUuid& id) { recipes.contextSummary(id, {}); }},
    };
    for (const auto& operation : operations) {
        // A null id and a well-formed but unlisted one are told apart by their messages.
        ExpectMessage([&] { operation.call(QUuid()); },
                      QString("Bad Recipes::%1(): Invalid recipe ID").arg(operation.operation));
        ExpectMessage([&] { operation.call(unknown); },
                      QString("Bad Recipes::%1(): Recipe does not exist").arg(operation.operation));
    }
}

TEST_F(RecipesTest, UpdateRewritesTheRecordOnly)
{
    Add("camera");
    Recipes recipes(dir.path());
    Recipe record = Record("r");
    recipes.save(record, {});
    // Forgets the calls of the first save, so anything logged from here on would come from the
    // update.
    log.clear();
    record.label = "renamed label";
    recipes.update(record);
    // An update must not call the contexts, because their stored data stays as it is.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Recipes(dir.path()).recipe(record.id, Recipes::Active).label, "renamed label");
    // The record exists both in toc.xml and in meta.xml, and the two would contradict each other
    // if only one were rewritten.
    const Storage::SettingsDocument meta(Path(Braced(record.id)) + "/meta.xml", Storage::LoadOnly);
    EXPECT_EQ(meta.GetNode("Recipe")->Get("Label", QString()), "renamed label");
}

TEST_F(RecipesTest, CopyMakesANewRecipeFromTheSourceFolder)
{
    Add("camera");
    Recipes recipes(dir.path());
    const Recipe source = Record("source", "Source");
    recipes.save(source, {{"camera", {"copied", 7}}});
    // Hidden entries aren't taken along into the copy, as checked below.
    FileTest::write(Path("Source/.hidden"), "left behind");
    // A folder below the context's folder shows that the copy goes down more than one level.
    QDir().mkpath(Path("Source/camera/deeper"));
    FileTest::write(Path("Source/camera/deeper/more.txt"), "deep");

    Recipe wanted = Record("copy", "Copy");
    // Archived state and successor are set on purpose: a copy starts out active and without a
    // successor, whatever the wanted record says.
    wanted.archived = true;
    wanted.successor = source.id;
    const QUuid id = recipes.copy(wanted, source.id);
    // The copy gets an id of its own, so callers must use the returned one and not the one they
    // passed in.
    EXPECT_NE(id, wanted.id);
    const Recipe copied = recipes.recipe(id, Recipes::Active);
    EXPECT_EQ(copied.label, "copy");
    EXPECT_FALSE(copied.archived);
    EXPECT_TRUE(copied.successor.isNull());
    EXPECT_EQ(FileTest::read(Path("Copy/camera/state.txt")), "copied 7");
    EXPECT_EQ(FileTest::read(Path("Copy/camera/deeper/more.txt")), "deep");
    EXPECT_FALSE(QFileInfo::exists(Path("Copy/.hidden")));
    const Storage::SettingsDocument meta(Path("Copy/meta.xml"), Storage::LoadOnly);
    // The meta.xml of the copy must carry the new id and not the one of the source it was copied
    // from.
    EXPECT_EQ(meta.GetNode("Recipe")->Get("Id", QString()), Braced(id));
    EXPECT_EQ(Recipes(dir.path()).allRecipes(Recipes::All).size(), 2u);
}

// Links in a recipe's folder are copied as links: neither what they point to outside the folder nor
// a link back up is pulled into the copy.
TEST_F(RecipesTest, CopyKeepsLinksAsLinks)
{
    Add("camera");
    Recipes recipes(dir.path());
    const Recipe source = Record("source", "Source");
    recipes.save(source, {{"camera", {"copied", 7}}});
    QTemporaryDir outside;
    FileTest::write(outside.path() + "/keep.txt", "precious");
    FileTest::symlink(outside.path() + "/keep.txt", Path("Source/camera/file-link"));
    FileTest::symlink(outside.path(), Path("Source/folder-link"));
    // Resolved from "Source/camera", this leads back to "Source". A copy that followed it would go
    // round through camera/up/camera/up and so on.
    FileTest::symlink("..", Path("Source/camera/up"));
    // Taken before the copy, to show at the end that nothing was written through the links.
    const QStringList outsideBefore = FileTest::digest(outside.path());

    const QUuid id = recipes.copy(Record("copy", "Copy"), source.id);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(FileTest::read(Path("Copy/camera/state.txt")), "copied 7");
    // The target is the same absolute path as in the source, so the link was carried over and not
    // the file behind it.
    EXPECT_EQ(QFileInfo(Path("Copy/camera/file-link")).symLinkTarget(), outside.path() + "/keep.txt");
    EXPECT_EQ(QFileInfo(Path("Copy/folder-link")).symLinkTarget(), outside.path());
    EXPECT_TRUE(QFileInfo(Path("Copy/camera/up")).isSymLink());
    EXPECT_EQ(FileTest::digest(outside.path()), outsideBefore);
}

TEST_F(RecipesTest, CopyNeverOverwritesAndRefusesUnknownSources)
{
    Add("camera");
    Recipes recipes(dir.path());
    const Recipe source = Record("source", "Source");
    recipes.save(source, {});
    // The target folder is the source folder itself, so the file meets itself as its destination
    // and the copy is refused.
    ExpectMessage([&] { recipes.copy(Record("again", "Source"), source.id); },
                  "Can't copy file '" + Path("Source/meta.xml") + "' to '" + Path("Source/meta.xml") +
                      "': Destination file exists");
    // The refused copy isn't listed.
    EXPECT_EQ(recipes.allRecipes(Recipes::All).size(), 1u);

    ExpectMessage([&] { recipes.copy(Record("c"), QUuid()); }, "Bad Recipes::copy(): Invalid source ID");
    ExpectMessage([&] { recipes.copy(Record("c"), QUuid::createUuid()); }, "Bad Recipes::copy(): Source does not exist");
    recipes.moveToArchive(source.id, QUuid());
    // An archived recipe can't serve as a source, even though it is still listed.
    ExpectMessage([&] { recipes.copy(Record("c"), source.id); }, "Recipe does not exist.");
}

TEST_F(RecipesTest, RenameMovesTheFolderAndRenamesTheRecipe)
{
    Add("camera");
    Recipes recipes(dir.path());
    const Recipe record = Record("r");
    recipes.save(record, {});
    // One name becomes both the label and the folder name of the recipe.
    recipes.rename("Better", record.id);
    EXPECT_TRUE(QFileInfo(Path("Better/camera")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path(Braced(record.id))));
    const Recipe renamed = Recipes(dir.path()).recipe(record.id, Recipes::Active);
    EXPECT_EQ(renamed.label, "Better");
    EXPECT_EQ(renamed.folderName, "Better");

    // The target holds something, because the POSIX rename() may replace an empty folder.
    QDir().mkpath(Path("Taken/inside"));
    ExpectMessage([&] { recipes.rename("Taken", record.id); }, "Bad Recipes::rename(): Failed to rename directory");
    // The record changes only when the folder was really moved, so it still points to the existing
    // one.
    EXPECT_EQ(recipes.recipe(record.id, Recipes::Active).folderName, "Better");

    // An unknown id is ignored without an exception and without creating a folder.
    recipes.rename("Other", QUuid::createUuid());
    EXPECT_FALSE(QFileInfo::exists(Path("Other")));
}

TEST_F(RecipesTest, FolderNamesAreSingleNamesInsideTheRecipesFolder)
{
    Recipes recipes(dir.path());
    const Recipe record = Record("r", "Inside");
    recipes.save(record, {});
    // The backslash counts as a separator too, although Linux would allow it in a name.
    for (const QString name : {"../escaped", "a/b", "a\\b", ".", ".."}) {
        EXPECT_THROW(recipes.rename(name, record.id), RTE::InvalidArgumentError) << name.toStdString();
        EXPECT_THROW(recipes.save(Record("x", name), {}), RTE::InvalidArgumentError) << name.toStdString();
    }
    // The refused names changed neither the folder nor the entry.
    EXPECT_TRUE(QFileInfo(Path("Inside")).isDir());
    EXPECT_EQ(recipes.recipe(record.id, Recipes::Active).folderName, "Inside");
}

TEST_F(RecipesTest, RemoveDeletesOnlyAChildOfTheRecipesFolder)
{
    QTemporaryDir outside;
    FileTest::write(outside.path() + "/keep.txt", "precious");
    const QUuid escaping = QUuid::createUuid();
    const QUuid linked = QUuid::createUuid();
    const QUuid plain = QUuid::createUuid();
    // Written by hand, because Recipes refuses to save a folder name such as "../name". Both
    // temporary folders lie side by side, so "../" and the name of the outside folder lead from
    // one to the other.
    const QString toc = QString("<?xml version=\"1.0\"?><root>"
                                "<Recipes index=\"0\"><Id class=\"string\" value=\"%1\"/>"
                                "<FolderName class=\"string\" value=\"../%4\"/></Recipes>"
                                "<Recipes index=\"1\"><Id class=\"string\" value=\"%2\"/>"
                                "<FolderName class=\"string\" value=\"Linked\"/></Recipes>"
                                "<Recipes index=\"2\"><Id class=\"string\" value=\"%3\"/>"
                                "<FolderName class=\"string\" value=\"Plain\"/></Recipes></root>")
                            .arg(Braced(escaping), Braced(linked), Braced(plain), QFileInfo(outside.path()).fileName());
    FileTest::write(Path("toc.xml"), toc.toUtf8());
    ASSERT_TRUE(QFile::link(outside.path(), Path("Linked")));
    FileTest::write(Path("Plain"), "a file where the folder belongs");

    Recipes recipes(dir.path());
    // The folder lies outside the recipes folder, so nothing is deleted and the entry stays.
    EXPECT_THROW(recipes.remove(escaping), RTE::InvalidArgumentError);
    EXPECT_TRUE(recipes.hasRecipe(escaping, Recipes::Active));
    // Only the link itself goes. Deleting through it would empty the folder it points to.
    recipes.remove(linked);
    EXPECT_FALSE(QFileInfo(Path("Linked")).isSymLink());
    EXPECT_EQ(FileTest::read(outside.path() + "/keep.txt"), "precious");
    EXPECT_FALSE(Recipes(dir.path()).hasRecipe(linked, Recipes::All));
    // A plain file in the place of the folder is removed just the same, together with its entry.
    recipes.remove(plain);
    EXPECT_FALSE(QFileInfo::exists(Path("Plain")));
    // The stored list keeps just the entry whose removal was refused.
    EXPECT_EQ(Recipes(dir.path()).allRecipes(Recipes::All), std::vector<QUuid>{escaping});
}

// Makes a file undeletable while it lives: immutable where the file system and the rights
// allow it, else read-only in a read-only folder (which the superuser ignores).
class ScopedUndeletable
{
public:
    explicit ScopedUndeletable(const QString& file) : m_file(file), m_folder(QFileInfo(file).absolutePath())
    {
        if (SetImmutable(true)) {
            m_immutable = true;
            m_works = true;
        } else if (::geteuid() != 0) {
            // Deleting a file takes write permission on its folder, so the folder is left readable
            // and searchable only. The superuser isn't bound by that, and works() stays false.
            m_works = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    // Undoes the protection, without which the temporary folder couldn't be cleaned up either.
    ~ScopedUndeletable()
    {
        if (m_immutable)
            SetImmutable(false);
        else
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Must be asked before relying on the protection, since both ways can fail.
    bool works() const { return m_works; }

private:
    bool SetImmutable(bool on) const
    {
        // Read-only is enough for changing the flags, and an immutable file couldn't be opened for
        // writing when the flag is to be cleared.
        const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Reads the current flags first, so that only the immutable bit changes and the others are
        // written back as they were.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Skipped when reading failed, because the flags would then start from 0 and wipe the
        // others.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_file;
    QString m_folder;
    // Tells the destructor which of the two ways to undo.
    bool m_immutable = false;
    bool m_works = false;
};

TEST_F(RecipesTest, RemoveKeepsTheEntryWhenTheFolderCannotBeDeleted)
{
    Recipes recipes(dir.path());
    const Recipe record = Record("r", "Stuck");
    recipes.save(record, {});
    QDir().mkpath(Path("Stuck/inner"));
    FileTest::write(Path("Stuck/inner/file.txt"), "x");
    {
        // The inner scope ends the protection before the second attempt to remove the recipe.
        const ScopedUndeletable undeletable(Path("Stuck/inner/file.txt"));
        // The skip returns from the test, and the destructor still runs.
        if (!undeletable.works())
            GTEST_SKIP() << "no way to make a file undeletable here";
        ExpectMessage([&] { recipes.remove(record.id); }, "Bad Recipes::remove(): Failed to remove directory");
    }
    // The entry must survive in memory and in the stored list, or the remaining folder would
    // belong to no recipe.
    EXPECT_TRUE(recipes.hasRecipe(record.id, Recipes::Active));
    EXPECT_TRUE(Recipes(dir.path()).hasRecipe(record.id, Recipes::Active));
    // With the protection gone the same call succeeds, so a failed removal can be repeated.
    recipes.remove(record.id);
    EXPECT_FALSE(QFileInfo::exists(Path("Stuck")));
}

TEST_F(RecipesTest, ArchivedRecipesStayListedButCannotChange)
{
    Add("camera");
    Recipes recipes(dir.path());
    const Recipe record = Record("old");
    const Recipe successor = Record("new");
    recipes.save(record, {});
    recipes.save(successor, {});

    ExpectMessage([&] { recipes.moveToArchive(QUuid(), QUuid()); }, "Invalid recipe ID");
    ExpectMessage([&] { recipes.moveToArchive(QUuid::createUuid(), QUuid()); },
                  "Recipe does not exist or is already archived");
    // A successor has to be a listed, active recipe, while a null id stands for having none.
    ExpectMessage([&] { recipes.moveToArchive(record.id, QUuid::createUuid()); },
                  "Recipe successor does not exist or is archived");

    // One second of slack, so that a stored time cut to whole seconds would still pass.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    recipes.moveToArchive(record.id, successor.id);
    const Recipe archived = Recipes(dir.path()).recipe(record.id, Recipes::Archived);
    EXPECT_TRUE(archived.archived);
    EXPECT_GE(archived.archivedTime, before);
    EXPECT_EQ(archived.successor, successor.id);
    EXPECT_EQ(recipes.allRecipes(Recipes::Active), std::vector<QUuid>{successor.id});
    EXPECT_EQ(recipes.allRecipes(Recipes::Archived), std::vector<QUuid>{record.id});
    // Archiving touches the entry only, the data of the contexts stays in place.
    EXPECT_TRUE(QFileInfo(Path(Braced(record.id)) + "/camera").isDir());

    // Removing and renaming an archived recipe are ignored without an exception, as the next
    // checks show.
    recipes.remove(record.id);
    recipes.rename("Elsewhere", record.id);
    EXPECT_TRUE(recipes.hasRecipe(record.id, Recipes::Archived));
    EXPECT_TRUE(QFileInfo(Path(Braced(record.id))).isDir());
    ExpectMessage([&] { recipes.moveToArchive(record.id, QUuid()); }, "Recipe does not exist or is already archived");
    recipes.activate(record.id, true, {});
    // Archived recipes can still be activated. The two blanks are the separator of the log and the
    // one that starts the stored " -1".
    EXPECT_TRUE(log.contains("activate camera  -1"));
}

TEST_F(RecipesTest, ATocWithoutIndicesListsDefaultRecords)
{
    // The element has no index attribute, so it counts as one entry but its content isn't found.
    FileTest::write(Path("toc.xml"), "<?xml version=\"1.0\"?><root><Recipes><Label class=\"string\" value=\"x\"/>"
                                     "</Recipes></root>");
    const Recipes recipes(dir.path());
    // The entry is listed with a null id, and its label stays empty although the file has "x".
    EXPECT_EQ(recipes.allRecipes(Recipes::All), std::vector<QUuid>{QUuid()});
    EXPECT_TRUE(recipes.recipe(QUuid(), Recipes::All).label.isEmpty());
}

TEST_F(RecipesTest, RecipesFoldersAreAbsoluteOrTheDefault)
{
    Recipes recipes(dir.path());
    recipes.save(Record("r"), {});
    ExpectMessage([&] { recipes.setRecipesFolder("relative/folder"); },
                  "Bad Recipes::setRecipesFolder(): Relative path");
    // The refused folder must not disturb the list already loaded.
    EXPECT_EQ(recipes.allRecipes(Recipes::All).size(), 1u);
    recipes.save(Record("s"), {});
    // The second save still went to the old folder, which a new object confirms by reading both
    // recipes.
    EXPECT_EQ(Recipes(dir.path()).allRecipes(Recipes::All).size(), 2u);
    EXPECT_THROW(Recipes("relative"), RTE::Exception);

    // Lives until the end of the test, so the default recipes below are created and saved within
    // its scope.
    SettingsTest::ScopedSettingsFolders folders;
    EXPECT_EQ(Recipes::systemDefaultRecipesFolder(), RTE::Locations::getUserSettingsPath() + "Recipes");
    // Without an argument the default folder is used, which the toc.xml checked below confirms.
    Recipes defaults;
    EXPECT_TRUE(defaults.allRecipes(Recipes::All).empty());
    defaults.save(Record("d"), {});
    EXPECT_TRUE(QFileInfo(Recipes::systemDefaultRecipesFolder() + "/toc.xml").isFile());
}

TEST_F(RecipesTest, AListThatCannotBeWrittenOrReadIsNotReplaced)
{
    Recipes recipes(dir.path());
    const Recipe first = Record("first");
    recipes.save(first, {});
    const QByteArray before = FileTest::read(Path("toc.xml"));
    {
        // Half the size of the present list can't hold a longer one, so writing it must fail. The
        // scope lifts the limit before the next files are written.
        SettingsTest::ScopedFileSizeLimit limit(before.size() / 2);
        EXPECT_THROW(recipes.save(Record("second"), {}), RTE::FileWriteError);
    }
    // The old list is unchanged byte for byte, so a failed write can't leave a half-written one
    // behind.
    EXPECT_EQ(FileTest::read(Path("toc.xml")), before);
    // The recipe whose save failed isn't listed in memory either.
    EXPECT_EQ(recipes.allRecipes(Recipes::All), std::vector<QUuid>{first.id});

    // The elements are never closed, which makes this invalid XML.
    FileTest::write(Path("toc.xml"), "<root><Recipes index=\"0\">");
    Recipes broken(dir.path());
    // The constructor accepts an unreadable list and shows no recipes, so an empty result doesn't
    // prove that none are stored.
    EXPECT_TRUE(broken.allRecipes(Recipes::All).empty());
    // Saving has to refuse here. Writing the list from memory would replace the unreadable one by
    // a single recipe and lose the rest.
    EXPECT_THROW(broken.save(Record("third"), {}), RTE::FileReadError);
    EXPECT_EQ(FileTest::read(Path("toc.xml")), "<root><Recipes index=\"0\">");
}

} // namespace

} // namespace recipes_test_file
