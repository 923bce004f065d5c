/*
 * Exercises SettingsDocument against real files: which file a scope and context select, when
 * content is loaded and written, and what happens when either fails. The tests share a fixture
 * that owns temporary settings folders. Many open a document in an inner block, change it, and
 * inspect the bytes once the block has ended, because with LoadAndSave the destructor does the
 * writing. Others use NoSync, so that explicit Load and Save calls do the work. Two parameterised
 * suites cover refused contexts and files whose content cannot be loaded, and the last test fixes
 * the exact file form.
 */
#include "Keel/SettingsDocument.h"
#include "Keel/SettingsQtForms.h"
#include "Keel/SettingsSerializer.h"
#include "Keel/SettingsStringBasedDocument.h"
#include "Keel/StorageErrors.h"

#include "OutputCapture.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace settings_document_test_file {

namespace {

using namespace SettingsTest;
using Storage::SettingsDocument;

// Decodes UTF-8, so byte escapes in a literal such as \xC3\xA4 become one character instead of
// two.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Content of a document without values. It has no final newline, whereas saved files end with one,
// hence the + "\n" wherever file bytes are compared with content.
const QString emptyContent = q("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root />");

class SettingsDocumentFiles : public ::testing::Test
{
protected:
    // Only builds a path directly below the temporary folder; nothing is created, so a test can
    // name files that must not exist yet.
    QString file(const char* name) const { return m_folders.path() + QLatin1Char('/') + q(name); }

    // Saves a document of one value at the path; its bytes.
    static QByteArray saveOneValue(const QString& path)
    {
        // NoSync leaves the explicit Save as the only write, so the bytes returned are those of
        // that call.
        SettingsDocument doc(path, Storage::NoSync);
        doc.Set(q("Old"), 1);
        EXPECT_TRUE(doc.Save());
        return readBytes(path);
    }

    // GoogleTest builds a new fixture object for each test, so every test gets its own folders
    // object.
    ScopedSettingsFolders m_folders;
};

TEST_F(SettingsDocumentFiles, MissingUserFileStartsEmptyAndIsWrittenAtDestruction)
{
    const QString path = SettingsDocument::FilePathFor(Storage::UserScope, q("Cameras"));
    EXPECT_TRUE(path.startsWith(m_folders.path()));
    EXPECT_TRUE(path.endsWith(q("/Cameras.xml")));
    // Removes the folder the file belongs in, so the save at destruction has to create it again.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    {
        SettingsDocument doc(Storage::UserScope, q("Cameras"), Storage::LoadAndSave);
        EXPECT_EQ(doc.GetContent(), emptyContent);
        // An open document does not count as existing: the answer is about the file, and nothing
        // has been written yet.
        EXPECT_FALSE(SettingsDocument::DocumentExists(Storage::UserScope, q("Cameras")));
        doc.Set(q("Count"), 2);
    }
    // Nothing called Save, so this content can only come from the destructor. The empty root tag
    // is swapped for one holding the single value, indented by a tab, followed by the final
    // newline.
    EXPECT_EQ(readBytes(path), emptyContent.toUtf8().replace("<root />", "<root>\n\t<Count class=\"int32\" value=\"2\" />\n</root>") + "\n");
    EXPECT_TRUE(SettingsDocument::DocumentExists(Storage::UserScope, q("Cameras")));

    SettingsDocument reloaded(Storage::UserScope, q("Cameras"), Storage::LoadOnly);
    EXPECT_EQ(reloaded.Get(q("Count"), 0), 2);
}

TEST_F(SettingsDocumentFiles, EmptyDocumentContent)
{
    SettingsDocument doc;
    EXPECT_EQ(doc.GetContent(), emptyContent);
    const QString path = file("empty.xml");
    ASSERT_TRUE(doc.SaveAs(path));
    EXPECT_EQ(readBytes(path), emptyContent.toUtf8() + "\n");
}

TEST_F(SettingsDocumentFiles, ContextsInFileAndSubfolders)
{
    // Neither sub nor sub/dir exists at this point; the save at the end of the block has to create
    // both.
    const QString path = file("sub/dir/set.xml");
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        EXPECT_EQ(doc.GetScope(), Storage::FileScope);
        EXPECT_EQ(doc.GetContext(), path);
        doc.Set(q("A"), q("x"));
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    {
        SettingsDocument doc(Storage::AppScope, q("Folder/Inner"), Storage::LoadAndSave);
        doc.Set(q("B"), 1);
    }
    EXPECT_TRUE(SettingsDocument::DocumentExists(Storage::AppScope, q("Folder/Inner")));
    // In file scope the context is itself the path and comes back unchanged, without an added
    // .xml; with no scope there is no path at all.
    EXPECT_EQ(SettingsDocument::FilePathFor(Storage::FileScope, path), path);
    EXPECT_EQ(SettingsDocument::FilePathFor(Storage::NoScope, q("x")), QString());
}

struct ContextCase
{
    const char* name;
    // Held as an int so that a case can carry a number outside the enumeration, such as 7, which
    // the test casts to Scope.
    int scope;
    const char* context;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ContextCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvalidContexts : public ::testing::TestWithParam<ContextCase>
{
protected:
    ScopedSettingsFolders m_folders;
};

TEST_P(InvalidContexts, AreRefusedAtConstruction)
{
    // The try block is used instead of EXPECT_THROW because the message is compared as well as the
    // exception type.
    try {
        SettingsDocument doc(static_cast<Storage::Scope>(GetParam().scope), q(GetParam().context),
                             Storage::LoadAndSave);
        FAIL() << "no exception";
    } catch (const Storage::InvalidScopeOrContext& e) {
        EXPECT_EQ(e.message(), q(GetParam().message));
    }
}

// The parent cases would leave the scope folder: a/../../b enters a, returns, then climbs one
// level above the start. The backslash form must be refused too, though a backslash is an ordinary
// file name character on Unix. The lambda turns each name into part of the test name, so names
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidContexts,
    ::testing::Values(ContextCase{"colon", 1, "a:b", "Context contains invalid character(s)."},
                      ContextCase{"star", 0, "a*", "Context contains invalid character(s)."},
                      ContextCase{"question", 2, "a?", "Context contains invalid character(s)."},
                      ContextCase{"empty", 0, "", "Empty context is not allowed"},
                      ContextCase{"parent", 0, "../outside", "Context contains invalid character(s)."},
                      ContextCase{"innerParent", 1, "a/../../b", "Context contains invalid character(s)."},
                      ContextCase{"backslashParent", 1, "a\\..\\..\\b", "Context contains invalid character(s)."},
                      ContextCase{"absolute", 0, "/etc/x", "Context contains invalid character(s)."},
                      ContextCase{"unknownScope", 7, "x", "Unknown Scope."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDocumentFiles, FileScopeAcceptsAnyPath)
{
    // The same characters that are refused in the other scopes are accepted here, since a file
    // scope context is a plain path.
    EXPECT_NO_THROW(SettingsDocument(Storage::FileScope, file("a:b*?.xml"), Storage::NoSync));
    EXPECT_NO_THROW(SettingsDocument(QString(), Storage::LoadAndSave));
    EXPECT_FALSE(SettingsDocument::DocumentExists(Storage::FileScope, QString()));
}

TEST_F(SettingsDocumentFiles, DeleteDocumentStaysInsideTheScopeFolder)
{
    const QString outside = file("victim.xml");
    writeBytes(outside, "keep");
    const QString userFolder = Storage::GetUserScopePath();
    // Expresses the outside file as a context relative to the user folder. The last four
    // characters, .xml, are cut off because the scope lookup appends them; a folder one level down
    // would give ../victim.
    const QString relative = QDir(userFolder).relativeFilePath(outside).chopped(4);
    ASSERT_TRUE(relative.startsWith(q("..")));
    EXPECT_FALSE(SettingsDocument::DeleteDocument(Storage::UserScope, relative));
    EXPECT_EQ(readBytes(outside), QByteArray("keep"));

    // Deleting a document that has no file counts as success, so false is left for refusals and
    // failures.
    EXPECT_TRUE(SettingsDocument::DeleteDocument(Storage::UserScope, q("NotThere")));
    { SettingsDocument(Storage::UserScope, q("Gone"), Storage::LoadAndSave).Set(q("x"), 1); }
    // The temporary above died at the end of its statement, and that destruction wrote the file.
    EXPECT_TRUE(SettingsDocument::DocumentExists(Storage::UserScope, q("Gone")));
    EXPECT_TRUE(SettingsDocument::DeleteDocument(Storage::UserScope, q("Gone")));
    EXPECT_FALSE(SettingsDocument::DocumentExists(Storage::UserScope, q("Gone")));
    // Gone no longer exists, yet these two calls return false where user scope returns true for a
    // missing file: the scope itself is refused.
    EXPECT_FALSE(SettingsDocument::DeleteDocument(Storage::ReadOnlyScope, q("Gone")));
    EXPECT_FALSE(SettingsDocument::DeleteDocument(Storage::NoScope, q("Gone")));
}

TEST_F(SettingsDocumentFiles, ReadOnlyScopeNeverWrites)
{
    const QString path = SettingsDocument::FilePathFor(Storage::ReadOnlyScope, q("BrindleNeverWritten"));
    // Stops the test if the file is already there, since the final check would then say nothing
    // about this document.
    ASSERT_FALSE(QFileInfo::exists(path));
    {
        SettingsDocument doc(Storage::ReadOnlyScope, q("BrindleNeverWritten"), Storage::LoadAndSave);
        doc.Set(q("x"), 1);
        EXPECT_FALSE(doc.Save());
        EXPECT_FALSE(doc.SaveTo(Storage::ReadOnlyScope, QString()));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SettingsDocumentFiles, NoScopeTouchesNoFile)
{
    SettingsDocument doc(Storage::NoScope, q("Name"), Storage::LoadAndSave);
    // The name passed to the constructor is dropped, as there is no file for it to select.
    EXPECT_EQ(doc.GetContext(), QString());
    doc.Set(q("x"), 1);
    // Save and Load both report success without a file, and Load leaves the values held in memory
    // as they were.
    EXPECT_TRUE(doc.Save());
    EXPECT_TRUE(doc.Load());
    EXPECT_EQ(doc.Get(q("x"), 0), 1);
    EXPECT_FALSE(SettingsDocument::DocumentExists(Storage::NoScope, q("Name")));
    EXPECT_TRUE(QDir(m_folders.path()).isEmpty());
}

TEST_F(SettingsDocumentFiles, SaveToOtherScopes)
{
    SettingsDocument doc(file("f.xml"), Storage::NoSync);
    doc.Set(q("x"), 1);
    // An empty context means the document's own context, as the user scope document below shows
    // with Own. A file scope document has only a path, which the application scope refuses.
    EXPECT_THROW(doc.SaveTo(Storage::AppScope, QString()), Storage::InvalidScopeOrContext);
    // SaveTo does not accept file scope as a target, even with a writable path; SaveAs is the call
    // that takes paths.
    EXPECT_FALSE(doc.SaveTo(Storage::FileScope, file("g.xml")));
    EXPECT_TRUE(doc.SaveTo(Storage::AppScope, q("Copy")));
    EXPECT_EQ(readBytes(SettingsDocument::FilePathFor(Storage::AppScope, q("Copy"))), doc.GetContent().toUtf8() + "\n");

    SettingsDocument user(Storage::UserScope, q("Own"), Storage::NoSync);
    user.Set(q("y"), 2);
    EXPECT_TRUE(user.SaveTo(Storage::AppScope, QString()));
    EXPECT_TRUE(SettingsDocument::DocumentExists(Storage::AppScope, q("Own")));
}

TEST_F(SettingsDocumentFiles, SetContentNeedsARootElement)
{
    SettingsDocument doc;
    doc.SetContent(q(R"(<root><a class="int32" value="1"/></root>)"));
    EXPECT_EQ(doc.Get(q("a"), 0), 1);
    // Well-formed XML with a different root name is not accepted, and the value set before is
    // lost: the document becomes empty instead of keeping its former content.
    doc.SetContent(q("<other><a/></other>"));
    EXPECT_EQ(doc.GetContent(), emptyContent);
    doc.SetContent(q("<root><a></root>"));
    EXPECT_EQ(doc.GetContent(), emptyContent);
}

TEST_F(SettingsDocumentFiles, LoadOfADeletedFileEmptiesTheContent)
{
    const QString path = file("d.xml");
    { SettingsDocument(path, Storage::LoadAndSave).Set(q("x"), 1); }
    SettingsDocument doc(path, Storage::NoSync);
    EXPECT_TRUE(doc.Load());
    EXPECT_EQ(doc.Get(q("x"), 0), 1);
    QFile::remove(path);
    // A failed Load does not keep the earlier values; x was 1 a moment ago and is gone afterwards.
    EXPECT_FALSE(doc.Load());
    EXPECT_EQ(doc.GetContent(), emptyContent);
}

TEST_F(SettingsDocumentFiles, FileRoundTripKeepsContentAndRewritesTheDeclaration)
{
    const QString path = file("r.xml");
    // The declaration names ISO-8859-1 while the value holds UTF-8 bytes, and the line ends are
    // CRLF, so the test shows what is kept and what is normalised.
    writeBytes(path, "<?xml version=\"1.1\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
                     "<root class=\"Top\">\r\n  <T class=\"string\" value=\"tab&#9;line&#10;amp&amp;\xC3\xA4\xE2\x82\xAC\"/>\r\n</root>\r\n");
    QString content;
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        // The bytes are read as UTF-8 despite the declared encoding; as ISO-8859-1, C3 A4 would
        // give two characters.
        EXPECT_EQ(doc.Get(q("T"), QString()), q("tab\tline\namp&\xC3\xA4\xE2\x82\xAC"));
        EXPECT_EQ(doc.GetClass(), q("Top"));
        // Taken before the block ends, to be compared with what the destructor writes.
        content = doc.GetContent();
    }
    const QByteArray saved = readBytes(path);
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root class=\"Top\">\n\t<T "));
    EXPECT_TRUE(saved.endsWith("</root>\n"));
    EXPECT_EQ(QString::fromUtf8(saved), content + q("\n"));
    SettingsDocument reloaded(path, Storage::LoadOnly);
    EXPECT_EQ(reloaded.GetContent(), content);
    // XML parsers turn a literal tab or newline in an attribute into a space, so getting both back
    // shows that they were written as character references.
    EXPECT_EQ(reloaded.Get(q("T"), QString()), q("tab\tline\namp&\xC3\xA4\xE2\x82\xAC"));
}

TEST_F(SettingsDocumentFiles, ReportsAreKeptAcrossLoad)
{
    const QString path = file("h.xml");
    writeBytes(path, R"(<root><a class="double" value="1"/></root>)");
    SettingsDocument doc(path, Storage::LoadOnly);
    EXPECT_FALSE(doc.HasReports());
    // Reading a stored double as an int still gives 1 but leaves a report. The later Load must not
    // clear it.
    EXPECT_EQ(doc.Get(q("a"), 0), 1);
    EXPECT_TRUE(doc.HasReports());
    doc.Load();
    EXPECT_TRUE(doc.HasReports());
}

struct BrokenFile
{
    const char* name;
    // The binary case passes its length explicitly, because it starts with a zero byte at which a
    // C string would end.
    QByteArray bytes;
    bool unreadable;
};

void PrintTo(const BrokenFile& c, std::ostream* os)
{
    *os << c.name;
}

class FilesThatDoNotLoad : public ::testing::TestWithParam<BrokenFile>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no file is
        // written in that case.
        if (GetParam().unreadable && geteuid() == 0)
            GTEST_SKIP() << "file permissions do not bind the super-user";
        // The bytes go in before the read permission is taken away. Write permission stays, so
        // that only loading is hindered.
        writeBytes(path, GetParam().bytes);
        if (GetParam().unreadable)
            QFile::setPermissions(path, QFileDevice::WriteOwner);
    }

    ScopedSettingsFolders m_folders;
    // Initialised from m_folders, so it must stay declared after it; members are initialised in
    // declaration order.
    const QString path = m_folders.path() + q("/broken.xml");
};

// After a failed load the document is empty but usable, and even a changed one must not overwrite
// the file when destroyed. Otherwise a damaged or unreadable file would be replaced by nearly
// empty content.
TEST_P(FilesThatDoNotLoad, SurviveTheDocumentsDestruction)
{
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        EXPECT_EQ(doc.GetContent(), emptyContent);
        doc.Set(q("Added"), 1);
    }
    // Read permission returns only after the document is gone, so that its load did fail and
    // readBytes can now succeed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(path), GetParam().bytes);
}

TEST_P(FilesThatDoNotLoad, AreReplacedOnlyByAnExplicitSave)
{
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        doc.Set(q("Added"), 1);
        EXPECT_TRUE(doc.Save());
        // Set after the explicit Save, so it can reach the file only through the destructor: one
        // successful Save turns automatic saving back on.
        doc.Set(q("Later"), 2);
    }
    // The saved file keeps the mode of the one it replaced.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SettingsDocument reloaded(path, Storage::LoadOnly);
    EXPECT_EQ(reloaded.Get(q("Later"), 0), 2);
}

TEST_P(FilesThatDoNotLoad, LeaveNoTraceOnTheConsole)
{
    // Starts before the document exists and is read after its destruction, so output from
    // construction, the explicit Load and the destructor would all show up.
    OutputCapture capture;
    {
        SettingsDocument doc(path, Storage::LoadAndSave);
        EXPECT_FALSE(doc.Load());
    }
    EXPECT_EQ(capture.text().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesThatDoNotLoad,
    ::testing::Values(BrokenFile{"unclosed", "<root><a class=\"int32\" value=\"1\">", false},
                      BrokenFile{"otherRoot", "<?xml version=\"1.0\"?>\n<settings><a/></settings>\n", false},
                      BrokenFile{"binary", QByteArray("\x00\x01\x02\xff", 4), false},
                      BrokenFile{"unreadable", "<root><a class=\"int32\" value=\"1\"/></root>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of zero bytes is not treated like the broken ones above: it holds nothing to lose, so the
// destructor may replace it.
TEST_F(SettingsDocumentFiles, EmptyFileIsNothingToKeep)
{
    const QString path = file("zero.xml");
    writeBytes(path, QByteArray());
    { SettingsDocument(path, Storage::LoadAndSave).Set(q("x"), 1); }
    EXPECT_EQ(SettingsDocument(path, Storage::LoadOnly).Get(q("x"), 0), 1);
}

// Includes hidden entries, so a temporary file left behind by a failed save would be seen whatever
// its name.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST_F(SettingsDocumentFiles, FailedWritesAreReportedAndKeepTheOldFile)
{
    const QString path = file("big.xml");
    // These bytes also set the smaller limit below: one value makes a file of 87 bytes, which
    // twenty items exceed.
    const QByteArray old = saveOneValue(path);
    // Documents larger than a write buffer, and a short one that a buffer would hide.
    for (const auto& [items, size] : {std::pair<int, rlim_t>{2000, 4096}, {20, rlim_t(old.size())}}) {
        SettingsDocument doc(path, Storage::NoSync);
        for (int i = 0; i < items; ++i)
            doc.AppendCollectionItem(q("item"), i);
        // Declared after the document, so the limit is lifted before the document is destroyed.
        // The unchanged file therefore also shows that NoSync writes nothing at that point.
        const ScopedFileSizeLimit limit(size);
        EXPECT_FALSE(doc.Save()) << items;
        EXPECT_FALSE(doc.SaveAs(path)) << items;
        EXPECT_FALSE(Storage::Private::SettingsSerializer(doc).SaveAs(path)) << items;
    }
    EXPECT_EQ(readBytes(path), old);
    {
        // Here the limit comes first and outlives the document, so the save in the destructor runs
        // under it and fails without harming the old file.
        const ScopedFileSizeLimit limit(4096);
        SettingsDocument doc(path, Storage::LoadAndSave);
        for (int i = 0; i < 2000; ++i)
            doc.AppendCollectionItem(q("item"), i);
    }
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folderEntries(m_folders.path()), QStringList({q("big.xml")}));
}

TEST_F(SettingsDocumentFiles, UnwritablePathsFail)
{
    writeBytes(file("plain"), "x");
    SettingsDocument doc;
    EXPECT_FALSE(doc.SaveAs(QString()));
    // plain is an ordinary file, so no folder of that name can be created to hold inside.xml.
    EXPECT_FALSE(doc.SaveAs(file("plain/inside.xml")));
    // Creates a folder under the target's own name, which a save can neither open nor replace as a
    // file.
    QDir().mkpath(file("folder.xml"));
    EXPECT_FALSE(doc.SaveAs(file("folder.xml")));
}

TEST_F(SettingsDocumentFiles, SerializerWritesTheDocumentBehindANode)
{
    Storage::SettingsStringBasedDocument doc;
    doc.Set(q("x"), 1);
    const QString path = file("ser/out.xml");
    EXPECT_TRUE(Storage::Private::SettingsSerializer(doc).SaveAs(path));
    EXPECT_EQ(readBytes(path), doc.GetContent().toUtf8() + "\n");
    // A node inside a document is not a document itself, so the serializer refuses it and leaves
    // no file behind.
    const auto node = doc.CreateNode(q("n"));
    EXPECT_FALSE(Storage::Private::SettingsSerializer(*node).SaveAs(file("none.xml")));
    EXPECT_FALSE(QFileInfo::exists(file("none.xml")));
}

} // namespace

namespace {

TEST_F(SettingsDocumentFiles, ExampleFileForm)
{
    {
        SettingsDocument doc(Storage::UserScope, q("Example"), Storage::LoadAndSave);
        doc.Set(q("Scale"), Mv::LinearScale(0.5, 0, q("mm"), QString()));
        doc.Set(q("Names"), QStringList({q("a"), q("b")}));
    }
    // The full byte form, attribute order included: Scale has class before version, Names the
    // reverse. The constructor takes the factor 0.5 before the offset 0, but the file lists Offset
    // first. Empty strings are written out, as Description shows.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<root>\n"
                                "\t<Scale class=\"LinearScale\" version=\"1\">\n"
                                "\t\t<Offset class=\"double\" value=\"0\" />\n"
                                "\t\t<Factor class=\"double\" value=\"0.5\" />\n"
                                "\t\t<Unit class=\"string\" value=\"mm\" />\n"
                                "\t\t<Description class=\"string\" value=\"\" />\n"
                                "\t</Scale>\n"
                                "\t<Names version=\"1\" class=\"list\">\n"
                                "\t\t<item index=\"0\" class=\"string\" value=\"a\" />\n"
                                "\t\t<item index=\"1\" class=\"string\" value=\"b\" />\n"
                                "\t</Names>\n"
                                "</root>\n";
    const QString path = SettingsDocument::FilePathFor(Storage::UserScope, q("Example"));
    EXPECT_EQ(QFileInfo(path).fileName(), q("Example.xml"));
    EXPECT_EQ(readBytes(path), expected);

    SettingsDocument reloaded(Storage::UserScope, q("Example"), Storage::LoadOnly);
    EXPECT_EQ(reloaded.GetContent().toUtf8() + "\n", expected);
    // The fallback is a default-constructed scale, so the checks on factor and unit show that the
    // nested values were read from the file.
    const Mv::LinearScale scale = reloaded.Get(q("Scale"), Mv::LinearScale());
    EXPECT_EQ(scale.getFactor(), 0.5);
    EXPECT_EQ(scale.getUnit(), q("mm"));
    EXPECT_EQ(reloaded.Get(q("Names"), QStringList()), QStringList({q("a"), q("b")}));
    // Each value was read as the type it was stored with, so unlike the double read as an int,
    // nothing is reported.
    EXPECT_FALSE(reloaded.HasReports());
}

} // namespace

} // namespace settings_document_test_file
