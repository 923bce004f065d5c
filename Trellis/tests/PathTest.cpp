/*
 * Checks a path type that brings its text into a normal form when built and compares without
 * regard to case. Character texts go in, and most checks convert the path to QString, which yields
 * the stored form rather than the display form of toString. Tables cover normalization, splitting,
 * classification and conversion to relative paths; the remaining tests cover setters, joining,
 * hashing, file queries, streams and Qt's meta-type system. The root, which may be a drive, a
 * single slash or a network server, is the recurring special case: it counts as one element, has
 * no name and can't be climbed past.
 */
#include "Trellis/Path.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDebug>
#include <QHash>
#include <QMetaType>
#include <QSequentialIterable>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <iomanip>
#include <sstream>

namespace path_test_file {

using Mv::Path;

namespace {

struct TextCase
{
    const char* input;
    const char* expected;
};

// googletest finds this by argument-dependent lookup; without it a failing row would be shown as
// raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << '"' << c.input << "\" -> \"" << c.expected << '"';
}

class PathNormalForm : public testing::TestWithParam<TextCase>
{
};

TEST_P(PathNormalForm, StoresNormalText)
{
    const Path path(GetParam().input);
    EXPECT_EQ(QString(path), QString::fromUtf8(GetParam().expected));
}

// Backslashes become slashes, repeated and trailing slashes go, and ".." cancels the element
// before it: in "a/b/../../../c" two cancel b and a, and the third stays in front. Overlapping
// "/./" parts shrink only once, so "a/././b" keeps one dot. A leading double slash survives only
// before a server name, which is why "//" becomes "/".
INSTANTIATE_TEST_SUITE_P(
    Texts, PathNormalForm,
    testing::Values(TextCase{"C:\\Data\\x\\", "C:/Data/x"}, TextCase{"C:/Data/./x", "C:/Data/x"},
                    TextCase{"C:/a/../b", "C:/b"}, TextCase{"a/..", ""}, TextCase{"../a", "../a"},
                    TextCase{"a/./", "a"}, TextCase{"a/././b", "a/./b"}, TextCase{"//server//share/", "//server/share"},
                    TextCase{"///server", "//server"}, TextCase{"//", "/"}, TextCase{"a///b", "a/b"},
                    TextCase{"a/b/../../../c", "../c"}, TextCase{"/", "/"}, TextCase{"C:/", "C:"},
                    TextCase{"C:/a/..", "C:"},
                    // A ".." at a root stays there: absolute paths never become relative.
                    TextCase{"C:/../x", "C:/x"}, TextCase{"/../y", "/y"}, TextCase{"/a/../../y", "/y"},
                    TextCase{"//server/../x", "//server/x"}, TextCase{"C:/..", "C:"}, TextCase{"/..", "/"}));

TEST(Path, JoiningNeverMakesNetworkPathFromRoot)
{
    // Plain gluing with a separator would give "//a", which names a network server instead of an
    // entry below the root.
    EXPECT_EQ(QString(Path("/") + "a"), "/a");
    EXPECT_EQ(QString(Path("/") + "/a"), "/a");
    EXPECT_EQ(QString(Path(Path("/"), "a/b")), "/a/b");
    EXPECT_EQ(QString(Path("C:") + "a"), "C:/a");
    EXPECT_EQ(QString(Path("") + "a"), "a");
    EXPECT_EQ(QString(Path("a") + "\\b\\"), "a/b");
    // The first ".." removes a; the other two find only the drive and have no effect.
    EXPECT_EQ(QString(Path("C:/a") + "../../.."), "C:");

    Path root("/");
    // A root has no name to replace, so both setters append one, again without doubling the slash.
    root.setPureName("p");
    EXPECT_EQ(QString(root), "/p");
    root = "/";
    root.setName("n");
    EXPECT_EQ(QString(root), "/n");
    EXPECT_TRUE(Path("/").isParentOf(Path("/a"), Path::strict));
    // A relative path counts as lying below an absolute one, here and in ParentAndChild.
    EXPECT_TRUE(Path("/").isParentOf(Path("a"), Path::strict));
    EXPECT_TRUE(Path("C:").isParentOf(Path("C:/a"), Path::strict));
}

TEST(Path, NullCharacterTextsAreEmpty)
{
    // A null pointer acts as an empty text: building or assigning from it gives an empty path, and
    // appending it changes nothing.
    const char* none = nullptr;
    EXPECT_TRUE(Path(none).isEmpty());
    Path path("a");
    path += none;
    EXPECT_EQ(QString(path + none), "a");
    path = none;
    EXPECT_TRUE(path.isEmpty());
}

// The root, when there is one, is the first expected element, written as it is stored: "C:", "/"
// or "//server".
struct ElementCase
{
    const char* path;
    std::vector<const char*> elements;
};

void PrintTo(const ElementCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class PathElements : public testing::TestWithParam<ElementCase>
{
};

TEST_P(PathElements, SplitsIntoElements)
{
    const Path path(GetParam().path);
    const auto& expected = GetParam().elements;
    // Stops the test on a wrong count, since the loop below relies on the expected size.
    ASSERT_EQ(path.elementCount(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(path.elementAt(i), QString::fromUtf8(expected[i])) << i;
    // The first index past the end gives an empty string instead of failing. Index 5 is past the
    // end in every row, as the longest has three elements.
    EXPECT_EQ(path[path.elementCount()], QString());
    EXPECT_EQ(path.elementAt(5), QString());
}

INSTANTIATE_TEST_SUITE_P(Texts, PathElements,
                         testing::Values(ElementCase{"C:/a/b", {"C:", "a", "b"}}, ElementCase{"/a", {"/", "a"}},
                                         ElementCase{"//server", {"//server"}},
                                         ElementCase{"//server/share", {"//server", "share"}},
                                         ElementCase{"/", {"/"}}, ElementCase{"a/b", {"a", "b"}},
                                         ElementCase{"name", {"name"}}, ElementCase{"", {}},
                                         ElementCase{"C:", {"C:"}}));

// The parent column is what path() returns: the root itself for a root, and an empty text for a
// lone name such as "a.txt".
struct PartsCase
{
    const char* path;
    const char* root;
    const char* name;
    const char* pureName;
    const char* extension;
    const char* parent;
};

void PrintTo(const PartsCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class PathParts : public testing::TestWithParam<PartsCase>
{
};

TEST_P(PathParts, SplitsRootNameAndExtension)
{
    const PartsCase& c = GetParam();
    const Path path(c.path);
    EXPECT_EQ(path.root(), QString::fromUtf8(c.root));
    EXPECT_EQ(path.name(), QString::fromUtf8(c.name));
    EXPECT_EQ(path.pureName(), QString::fromUtf8(c.pureName));
    EXPECT_EQ(path.extension(), QString::fromUtf8(c.extension));
    EXPECT_EQ(QString(path.path()), QString::fromUtf8(c.parent));
}

// The last dot in the name starts the extension, so "archive.tar.gz" splits into "archive.tar" and
// "gz". A dot that opens or closes the name doesn't count, as in ".profile" and "a.", and neither
// does one in a folder such as "dir.x".
INSTANTIATE_TEST_SUITE_P(
    Texts, PathParts,
    testing::Values(PartsCase{"C:/dir/archive.tar.gz", "C:", "archive.tar.gz", "archive.tar", "gz", "C:/dir"},
                    PartsCase{"C:/dir/.profile", "C:", ".profile", ".profile", "", "C:/dir"},
                    PartsCase{"C:/dir.x/file", "C:", "file", "file", "", "C:/dir.x"},
                    PartsCase{"a.", "", "a.", "a.", "", ""}, PartsCase{"..", "", "..", "..", "", ""},
                    PartsCase{"C:/a", "C:", "a", "a", "", "C:"}, PartsCase{"/a", "/", "a", "a", "", "/"},
                    PartsCase{"/", "/", "", "", "", "/"}, PartsCase{"C:", "C:", "", "", "", "C:"},
                    PartsCase{"//server", "//server", "", "", "", "//server"},
                    PartsCase{"//server/share/f.txt", "//server", "f.txt", "f", "txt", "//server/share"},
                    PartsCase{"a.txt", "", "a.txt", "a", "txt", ""}));

TEST(Path, TextForms)
{
    const Path drive("C:");
    // The display form adds a slash to a bare drive, because on Windows "C:" alone means the
    // current folder of that drive. The stored form stays without it.
    EXPECT_EQ(drive.toString(), "C:/");
    EXPECT_EQ(QString(drive), "C:");
    EXPECT_EQ(drive.toNativeSeparators(), "C:\\");
    EXPECT_EQ(Path("C:/a/b").toNativeSeparators(), "C:\\a\\b");
    EXPECT_EQ(Path("C:/a/b").length(), 6u);
    EXPECT_TRUE(Path().isEmpty());
    // A QString is normalized too, so the trailing slash doesn't hide the root.
    EXPECT_TRUE(Path(QStringLiteral("C:/")).isRoot());
}

TEST(Path, ComparisonIgnoresCaseAndNormalizesOnlyLeftCharacterTexts)
{
    const Path upper("C:/A");
    const Path lower("c:/a");
    EXPECT_EQ(upper, lower);
    // Equal paths need equal hashes, or a QHash would miss entries spelled in another case.
    EXPECT_EQ(upper.hash(), lower.hash());
    EXPECT_EQ(Mv::hash(upper), Mv::qHash(lower));
    // By character code "B" sorts before "a"; ignoring case reverses that.
    EXPECT_TRUE(Path("a") < Path("B"));
    EXPECT_TRUE(Path("a") < "B");
    EXPECT_FALSE(Path::isCaseSensitive());

    const Path ab("a/b");
    // A text on the right is compared as it stands, so its backslash differs from the stored
    // slash. A character text on the left becomes a normalized Path first, which makes the
    // mirrored comparison true. A QString is taken as it stands on either side.
    EXPECT_FALSE(ab == "a\\b");
    EXPECT_TRUE(ab != "a\\b");
    EXPECT_TRUE("a\\b" == ab);
    EXPECT_FALSE("a\\b" != ab);
    EXPECT_FALSE(ab == QStringLiteral("a\\b"));
    EXPECT_FALSE(QStringLiteral("a\\b") == ab);
    EXPECT_TRUE(QStringLiteral("A/B") == ab);
    EXPECT_TRUE(QStringLiteral("a") < ab);
    EXPECT_TRUE("a" < ab);
    EXPECT_FALSE("b" < ab);
    EXPECT_LT(ab.compare(Path("a/c")), 0);
    // Ignoring case, this compares "a/b" with "a/a", so the result is positive.
    EXPECT_GT(ab.compare(QStringLiteral("A/A")), 0);
}

TEST(Path, HashKeysQHashAndFollowsChanges)
{
    QHash<Path, int> map;
    map.insert(Path("C:/Data/File"), 1);
    // Finds the entry although case and separators differ: the key is normalized when built, and
    // hash and equality ignore case.
    EXPECT_EQ(map.value(Path("c:\\data\\file")), 1);

    Path path("a");
    const auto before = path.hash();
    path += "b";
    // A hash remembered from before the append would fail here.
    EXPECT_NE(path.hash(), before);
    EXPECT_EQ(path.hash(), Path("A/B").hash());
    // Case folding that differs from lower-casing still gives equal hashes for equal paths.
    const Path sigma(QStringLiteral("\u03c3"));
    const Path finalSigma(QStringLiteral("\u03c2"));
    // Whether the two sigma forms compare equal is left to Qt; only the rule that equal paths hash
    // alike is required.
    if (sigma == finalSigma) {
        EXPECT_EQ(sigma.hash(), finalSigma.hash());
    }
}

// An invalid path is neither absolute nor relative, so both flags are false in such rows. Usable
// is narrower than valid: it also rules out roots and paths made only of dots.
struct PredicateCase
{
    const char* path;
    bool valid;
    bool absolute;
    bool relative;
    bool root;
    bool usable;
};

void PrintTo(const PredicateCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class PathPredicates : public testing::TestWithParam<PredicateCase>
{
};

TEST_P(PathPredicates, ClassifiesPath)
{
    const PredicateCase& c = GetParam();
    const Path path(c.path);
    EXPECT_EQ(path.isValid(), c.valid);
    EXPECT_EQ(path.isAbsolute(), c.absolute);
    EXPECT_EQ(path.isRelative(), c.relative);
    EXPECT_EQ(path.isRoot(), c.root);
    EXPECT_EQ(path.isUsable(), c.usable);
}

// A colon is accepted only as the second character after a drive letter, followed by a slash or
// the end, so "C:x", "ab:" and "a:b:c" are invalid. Wildcards and control characters such as a tab
// are rejected as well.
INSTANTIATE_TEST_SUITE_P(Texts, PathPredicates,
                         testing::Values(PredicateCase{"C:", true, true, false, true, false},
                                         PredicateCase{"c:", true, true, false, true, false},
                                         PredicateCase{"C:/x", true, true, false, false, true},
                                         PredicateCase{"C:x", false, false, false, false, false},
                                         PredicateCase{"a:b:c", false, false, false, false, false},
                                         PredicateCase{"a*b", false, false, false, false, false},
                                         PredicateCase{"a\tb", false, false, false, false, false},
                                         PredicateCase{"", false, false, false, false, false},
                                         PredicateCase{"/", true, true, false, true, false},
                                         PredicateCase{"//server", true, true, false, true, false},
                                         PredicateCase{"//server/share", true, true, false, false, true},
                                         PredicateCase{"a/b", true, false, true, false, true},
                                         PredicateCase{".", true, false, true, false, false},
                                         PredicateCase{"..", true, false, true, false, false},
                                         PredicateCase{"../..", true, false, true, false, false},
                                         PredicateCase{"ab:", false, false, false, false, false}));

TEST(Path, ParentAndChild)
{
    const Path a("C:/a");
    // Strict and liberal differ only in whether a path counts as its own parent.
    EXPECT_FALSE(a.isParentOf(a, Path::strict));
    EXPECT_TRUE(a.isParentOf(a, Path::liberal));
    EXPECT_TRUE(a.isParentOf(Path("C:/A/b"), Path::strict));
    EXPECT_TRUE(a.isParentOf(Path("b"), Path::strict));
    // "C:/ab" begins with the text "C:/a", but the match ends inside an element, so it isn't a
    // child.
    EXPECT_FALSE(a.isParentOf(Path("C:/ab"), Path::strict));
    // A relative path is not accepted as a parent, even when the texts would fit.
    EXPECT_FALSE(Path("a").isParentOf(Path("a/b"), Path::strict));
    EXPECT_TRUE(Path("C:/A/b").isChildOf(a, Path::strict));
    EXPECT_FALSE(Path("C:/b").isChildOf(a, Path::liberal));
}

// The changed column is the return value of makeRelative, and result is the text afterwards. When
// nothing can be converted the path keeps its text.
struct RelativeCase
{
    const char* path;
    const char* base;
    bool changed;
    const char* result;
};

void PrintTo(const RelativeCase& c, std::ostream* os)
{
    *os << '"' << c.path << "\" against \"" << c.base << '"';
}

class PathMakeRelative : public testing::TestWithParam<RelativeCase>
{
};

TEST_P(PathMakeRelative, ConvertsAgainstBase)
{
    const RelativeCase& c = GetParam();
    Path path(c.path);
    EXPECT_EQ(path.makeRelative(Path(c.base)), c.changed);
    EXPECT_EQ(QString(path), QString::fromUtf8(c.result));
    // Unlike makeRelative, toRelative reports failure with an empty path, not with the original
    // text.
    const Path relative = Path(c.path).toRelative(Path(c.base));
    EXPECT_EQ(QString(relative), c.changed ? QString::fromUtf8(c.result) : QString());
}

// For "C:/a/b/f" against "C:/a/c" the common part is "C:/a"; one ".." leaves c and then "b/f"
// follows. Equal paths give ".". Different drives, a relative side or an invalid base prevent the
// conversion.
INSTANTIATE_TEST_SUITE_P(Texts, PathMakeRelative,
                         testing::Values(RelativeCase{"C:/a/b/f", "C:/a/c", true, "../b/f"},
                                         RelativeCase{"/c/x", "/c", true, "x"},
                                         RelativeCase{"C:/a", "c:/A", true, "."},
                                         RelativeCase{"D:/x", "C:/a", false, "D:/x"},
                                         RelativeCase{"C:/a", "C:/a/b/c", true, "../.."},
                                         RelativeCase{"a/b", "C:/a", false, "a/b"},
                                         RelativeCase{"C:/a", "a", false, "C:/a"},
                                         RelativeCase{"C:/a", "C:x", false, "C:/a"}));

TEST(Path, MakeAbsolute)
{
    Path path("b");
    EXPECT_TRUE(path.makeAbsolute(Path("C:/a")));
    EXPECT_EQ(QString(path), "C:/a/b");
    // An already absolute path is left alone and reported as unchanged, even when the base is on
    // another drive.
    EXPECT_FALSE(path.makeAbsolute(Path("D:/x")));
    EXPECT_EQ(QString(path), "C:/a/b");
    Path relative("b");
    // A relative base can't make anything absolute, so the call fails; toAbsolute shows the same
    // failure as an empty path.
    EXPECT_FALSE(relative.makeAbsolute(Path("a")));
    EXPECT_EQ(QString(relative), "b");
    EXPECT_EQ(QString(Path("b").toAbsolute(Path("C:/a"))), "C:/a/b");
    EXPECT_TRUE(Path("b").toAbsolute(Path("x")).isEmpty());
    // Climbing above the base ends at its root, never in a relative path.
    EXPECT_EQ(QString(Path("../../x").toAbsolute(Path("/a"))), "/x");
}

TEST(Path, SetRoot)
{
    // An empty root turns an absolute path into a relative one, and a different root replaces the
    // old one. A root that matches apart from case keeps the present spelling, so "C:/a" with "c:"
    // stays as it is.
    const struct
    {
        const char* path;
        const char* root;
        const char* result;
    } cases[] = {
        {"", "D:", "D:"},          {"C:/a", "c:", "C:/a"},       {"a", "", "a"},
        {"a", "/", "/a"},          {"a", "\\", "/a"},            {"a", "C:", "C:/a"},
        {"C:/a", "/", "/a"},       {"C:", "/", "/"},             {"C:/a", "", "a"},
        {"/a", "", "a"},           {"/a", "C:", "C:/a"},         {"C:/a", "D:", "D:/a"},
        {"C:/a", "//server", "//server/a"}, {"//server/a", "C:", "C:/a"},
    };
    for (const auto& c : cases) {
        Path path(c.path);
        path.setRoot(QString::fromUtf8(c.root));
        EXPECT_EQ(QString(path), QString::fromUtf8(c.result)) << c.path << " with " << c.root;
    }
}

TEST(Path, NameSetters)
{
    Path path("C:/a/f.txt");
    path.setName("g.dat");
    EXPECT_EQ(QString(path), "C:/a/g.dat");
    // Replaces the part before the extension, so ".dat" stays.
    path.setPureName("h");
    EXPECT_EQ(QString(path), "C:/a/h.dat");
    // Replaces everything before the name and keeps the name itself.
    path.setPath("D:/b");
    EXPECT_EQ(QString(path), "D:/b/h.dat");

    // In ".profile" the whole name is the pure name and is replaced. In "x.tar.gz" only "gz" is
    // the extension, so "tar" goes along with x.
    const struct
    {
        const char* path;
        const char* pureName;
        const char* result;
    } pureCases[] = {{"C:", "p", "C:/p"},          {"//server", "p", "//server/p"}, {"", "p", "p"},
                     {"C:/a/.profile", "p", "C:/a/p"}, {"C:/a/x.tar.gz", "p", "C:/a/p.gz"}};
    for (const auto& c : pureCases) {
        Path p(c.path);
        p.setPureName(QString::fromUtf8(c.pureName));
        EXPECT_EQ(QString(p), QString::fromUtf8(c.result)) << c.path;
    }

    Path driveOnly("C:");
    driveOnly.setName("n");
    EXPECT_EQ(QString(driveOnly), "C:/n");
    Path bare("x");
    bare.setName("y");
    EXPECT_EQ(QString(bare), "y");
    // Without a slash the whole text "C:a" counts as the name, so the drive letter is replaced
    // too.
    Path noName("C:a");
    noName.setName("y");
    EXPECT_EQ(QString(noName), "y");
}

TEST(Path, ExtensionSetters)
{
    Path withDot("C:/a/f.txt");
    // The leading dot is optional: both spellings give the same path.
    withDot.setExtension(".dat");
    Path withoutDot("C:/a/f.txt");
    withoutDot.setExtension("dat");
    EXPECT_EQ(QString(withDot), "C:/a/f.dat");
    EXPECT_EQ(withDot, withoutDot);
    // An empty extension removes the dot as well, so the next call can add one afresh.
    withDot.setExtension("");
    EXPECT_EQ(QString(withDot), "C:/a/f");
    withDot.setExtension("txt");
    EXPECT_EQ(QString(withDot), "C:/a/f.txt");

    Path root("C:");
    // A root has no name that could carry an extension, so it stays unchanged.
    root.setExtension("txt");
    EXPECT_EQ(QString(root), "C:");

    Path hidden("C:/a/.profile");
    // The name has no extension despite its dot, so one is appended rather than replaced.
    hidden.setExtension("txt");
    EXPECT_EQ(QString(hidden), "C:/a/.profile.txt");

    Path ensure("a.txt");
    ensure.ensureExtension(".txt");
    EXPECT_EQ(QString(ensure), "a.txt");
    ensure.ensureExtension("dat");
    EXPECT_EQ(QString(ensure), "a.txt.dat");
    Path upper("a.TXT");
    // ensureExtension respects case and appends to "a.TXT", while hasExtension and removeExtension
    // below ignore case.
    upper.ensureExtension("txt");
    EXPECT_EQ(QString(upper), "a.TXT.txt");

    const Path f("a.TXT");
    EXPECT_TRUE(f.hasExtension(".txt"));
    EXPECT_FALSE(f.hasExtension("dat"));
    // An empty extension matches a name that has none.
    EXPECT_TRUE(Path("a").hasExtension(""));

    Path remove("a.TXT");
    // Removes only a matching extension; any other call leaves the path as it is.
    remove.removeExtension("dat");
    EXPECT_EQ(QString(remove), "a.TXT");
    remove.removeExtension("txt");
    EXPECT_EQ(QString(remove), "a");
}

TEST(Path, Strip)
{
    // stripLeading drops the first element. After a drive or server the slash remains, so "C:/a/b"
    // gives "/a/b", and stripping that gives "a/b". stripTrailing drops the last element and keeps
    // the root. A path with a single element becomes empty either way.
    const struct
    {
        const char* path;
        const char* leading;
        const char* trailing;
    } cases[] = {{"C:/a/b", "/a/b", "C:/a"}, {"C:/a", "/a", "C:"},       {"C:", "", ""},
                 {"a", "", ""},              {"/a/b", "a/b", "/a"},      {"a/b", "b", "a"},
                 {"//server/a", "/a", "//server"}, {"//server", "", ""}, {"/", "", ""}};
    for (const auto& c : cases) {
        Path leading(c.path);
        leading.stripLeading();
        EXPECT_EQ(QString(leading), QString::fromUtf8(c.leading)) << c.path;
        Path trailing(c.path);
        trailing.stripTrailing();
        EXPECT_EQ(QString(trailing), QString::fromUtf8(c.trailing)) << c.path;
    }
}

TEST(Path, ClearAndSwap)
{
    Path a("a");
    Path b("b");
    const auto hashA = a.hash();
    a.swap(b);
    EXPECT_EQ(QString(a), "b");
    EXPECT_EQ(QString(b), "a");
    // The hash has to travel with the text, or b would answer with its old one.
    EXPECT_EQ(b.hash(), hashA);
    // Swapping a path with itself must not lose the text.
    a.swap(a);
    EXPECT_EQ(QString(a), "b");
    a.clear();
    EXPECT_TRUE(a.isEmpty());
}

TEST(Path, FileSystemQueries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("f.txt"));
    // Opening for writing creates the file, which is all the queries below need.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const Path folder(dir.path());
    const Path filePath = folder + "f.txt";
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.isDir());
    EXPECT_FALSE(folder.isFile());
    EXPECT_TRUE(filePath.isFile());
    EXPECT_FALSE((folder + "missing").exists());
}

TEST(Path, Streams)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Written in the stored form, so the bare drive comes back without a slash and the
        // backslash comes back as a slash.
        out << Path("C:") << Path("a\\b");
    }
    QDataStream in(bytes);
    Path first;
    Path second;
    in >> first >> second;
    EXPECT_EQ(QString(first), "C:");
    EXPECT_EQ(QString(second), "a/b");

    // QTextStream reads up to the next white space, so only the first word arrives, and it is
    // normalized on the way in.
    QString words = QStringLiteral("x\\y z");
    QTextStream text(&words);
    Path word;
    text >> word;
    EXPECT_EQ(QString(word), "x/y");

    QString written;
    QTextStream out(&written);
    // The text stream writes the display form with its slash, unlike the data stream above.
    out << Path("C:");
    out.flush();
    EXPECT_EQ(written, "C:/");

    std::ostringstream os;
    // The text is three characters but four bytes in UTF-8, so a width of 6 leaves room for two
    // dots.
    os << std::setw(6) << std::setfill('.') << Path("a/\u00e4");
    // Width and fill apply as for a standard string, which counts bytes.
    EXPECT_EQ(os.str(), "..a/\xc3\xa4");
}

TEST(Path, MetaTypes)
{
    // Lookup by name finds only registered types, so this also proves that registration has taken
    // place.
    const QMetaType pathType = QMetaType::fromName("Mv::Path");
    const QMetaType pathsType = QMetaType::fromName("Mv::Paths");
    ASSERT_TRUE(pathType.isValid());
    ASSERT_TRUE(pathsType.isValid());
    EXPECT_EQ(pathType, QMetaType::fromType<Path>());
    EXPECT_EQ(pathsType, QMetaType::fromType<Mv::Paths>());

    const QVariant a = QVariant::fromValue(Path("C:/A"));
    const QVariant b = QVariant::fromValue(Path("c:/a"));
    // The variants compare through the path's own equality, which ignores case.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(pathType.hasRegisteredDataStreamOperators());
    EXPECT_FALSE(pathsType.hasRegisteredDataStreamOperators());

    const Mv::Paths list{Path("a"), Path("b")};
    const QVariant listVariant = QVariant::fromValue(list);
    EXPECT_EQ(listVariant, QVariant::fromValue(Mv::Paths{Path("A"), Path("B")}));
    // Lists compare element by element, and a list that is the beginning of a longer one comes
    // first.
    EXPECT_EQ(QVariant::compare(QVariant::fromValue(Mv::Paths{Path("a")}), listVariant), QPartialOrdering::Less);
    // This conversion lets generic code walk the list without knowing its type; the loop below
    // depends on it.
    ASSERT_TRUE(listVariant.canConvert<QSequentialIterable>());
    QStringList texts;
    for (const QVariant& element : listVariant.value<QSequentialIterable>())
        texts << QString(element.value<Path>());
    EXPECT_EQ(texts, QStringList({"a", "b"}));
    const QMetaType iterable = QMetaType::fromType<QIterable<QMetaSequence>>();
    EXPECT_TRUE(QMetaType::hasRegisteredMutableViewFunction(pathsType, iterable));

    // Unloading removes both list conversions; registering again restores them.
    Mv::Private::unregisterPathConversions();
    EXPECT_FALSE(QMetaType::hasRegisteredConverterFunction(pathsType, iterable));
    EXPECT_FALSE(QMetaType::hasRegisteredMutableViewFunction(pathsType, iterable));
    // Registrations belong to the whole process, so they have to be put back for whatever runs
    // later.
    Mv::Private::registerPathMetaTypes();
    EXPECT_TRUE(QMetaType::hasRegisteredConverterFunction(pathsType, iterable));
    EXPECT_TRUE(QMetaType::hasRegisteredMutableViewFunction(pathsType, iterable));

    QString debugText;
    // The temporary QDebug writes its text out when it is destroyed at the end of this statement,
    // so the string can be read afterwards.
    QDebug(&debugText) << a << listVariant;
    EXPECT_TRUE(debugText.contains("\"C:/A\"")) << debugText.toStdString();
    EXPECT_TRUE(debugText.contains("std::vector(\"a\", \"b\")")) << debugText.toStdString();
}

} // namespace

} // namespace path_test_file
