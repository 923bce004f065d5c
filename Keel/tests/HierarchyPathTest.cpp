/*
 * Checks how a path of text tokens is split from a string, joined back, cut into parts, compared
 * and stored in a settings node. Most tests build their paths with the Path helper and look at
 * results through AsString, which shows the tokens and the separator that the result carries in
 * one go. The settings test runs a path through an in-memory document and then feeds the same
 * object nodes that hold no tokens.
 */
#include "Keel/HierarchyPath.h"
#include "Keel/SettingsDocument.h"
#include "Keel/SettingsQtForms.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace hierarchy_path_test_file {

namespace {

using RTE::HierarchyPath;

// Splits at a slash unless the caller names another separator, which may be longer than one
// character, as "::" is below.
HierarchyPath Path(const QString& text, const QString& separator = "/")
{
    return HierarchyPath(text, separator);
}

TEST(HierarchyPath, SplitsAndJoinsLiterally)
{
    const HierarchyPath path = Path("a/b/c");
    EXPECT_EQ(path.GetDepth(), 3);
    EXPECT_EQ(path.First(), "a");
    EXPECT_EQ(path.Last(), "c");
    EXPECT_EQ(path[1], "b");
    EXPECT_EQ(path.GetChild(-1), "");
    EXPECT_EQ(path.GetChild(3), "");
    EXPECT_EQ(path.AsString(), "a/b/c");

    // An empty text gives no token at all, not one empty token.
    EXPECT_EQ(Path("").GetDepth(), 0);
    EXPECT_TRUE(Path("").IsEmpty());
    EXPECT_EQ(Path("").AsString(), "");
    EXPECT_EQ(Path("").First(), "");
    // Neighbouring separators keep the empty token between them, so this is "a", "" and "b".
    EXPECT_EQ(Path("a//b").GetDepth(), 3);
    EXPECT_EQ(Path("/a").First(), "");
    // Tokens holding placeholders of Qt's text arguments come back as they are.
    EXPECT_EQ(Path("100%1::%2", "::").AsString(), "100%1::%2");

    HierarchyPath built;
    built << "x" << "y";
    built.AddChild("z");
    built.RemoveLastChild();
    EXPECT_EQ(built.AsString(), "x/y");
    HierarchyPath empty;
    // Removing from a path without tokens is allowed and changes nothing.
    empty.RemoveLastChild();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(HierarchyPath, NewPathsUseTheSlashAsSeparator)
{
    const HierarchyPath dotted = Path("a.b.c", ".");
    EXPECT_EQ(dotted.GetParent().AsString(), "a/b");
    // The second argument is a count, and it is cut at the end of the path: five tokens from index
    // 1 leave just "b" and "c".
    EXPECT_EQ(dotted.GetSubPath(1, 5).AsString(), "b/c");
    // Trimming keeps the path's own separator, so the dot stays here while the cut-out paths above
    // come back with a slash.
    EXPECT_EQ(dotted.TrimChilds(Path("c")).AsString(), "a.b");
    EXPECT_EQ(dotted.TrimParents(Path("a/b")).AsString(), "c");
    // "b" is not at the start of the path, so nothing is trimmed.
    EXPECT_EQ(dotted.TrimParents(Path("b")).AsString(), "a.b.c");
    EXPECT_EQ(dotted.GetSubPath(3, 1).GetDepth(), 0);
    EXPECT_EQ(dotted.GetSubPath(0, 0).GetDepth(), 0);
    // Positions before the first token count as empty tokens: -2, -1 and 0 give "", "" and "a",
    // joined as "//a".
    EXPECT_EQ(dotted.GetSubPath(-2, 3).AsString(), "//a");
}

TEST(HierarchyPath, HasAParentFromTwoTokensOn)
{
    EXPECT_FALSE(Path("").hasParent());
    EXPECT_FALSE(Path("a").hasParent());
    EXPECT_TRUE(Path("a/b").hasParent());
    EXPECT_TRUE(Path("a").GetParent().IsEmpty());
}

TEST(HierarchyPath, AnswersPrefixSuffixAndContainment)
{
    const struct
    {
        QString path;
        QString other;
        bool startsWith;
        bool endsWith;
        bool contains;
    } cases[] = {
        {"a/b/c", "a/b", true, false, true},
        {"a/b/c", "b/c", false, true, true},
        {"a/b/c", "b", false, false, true},
        {"a/b/c", "", true, true, true},
        {"a/b/c", "a/b/c/d", false, false, false},
        {"a/b/a/c", "a/c", false, true, false},
        {"a/b/c", "c/b", false, false, false},
    };
    for (const auto& c : cases) {
        const HierarchyPath path = Path(c.path);
        const HierarchyPath other = Path(c.other);
        EXPECT_EQ(path.StartsWith(other), c.startsWith) << c.path.toStdString() << " " << c.other.toStdString();
        EXPECT_EQ(path.EndsWith(other), c.endsWith) << c.path.toStdString() << " " << c.other.toStdString();
        EXPECT_EQ(path.Contains(other), c.contains) << c.path.toStdString() << " " << c.other.toStdString();
    }
    // Separators decide equality but nothing beyond it.
    const HierarchyPath slashed = Path("a/b");
    const HierarchyPath dotted = Path("a.b", ".");
    EXPECT_NE(slashed, dotted);
    EXPECT_TRUE(slashed.StartsWith(dotted));
    EXPECT_TRUE(dotted.StartsWith(slashed));
    EXPECT_TRUE(dotted.Contains(slashed));
}

TEST(HierarchyPath, StoresAndReadsItsSettingsForm)
{
    Storage::SettingsDocument document;
    // The trailing separator makes an empty last token, which has to survive storing.
    const HierarchyPath stored = Path("Misc::Camera::", "::");
    stored.SerializeTo(*document.CreateNode("path"));
    const auto node = document.GetNode("path");
    EXPECT_TRUE(node->IsClass("HierarchyPath"));
    EXPECT_EQ(Storage::DeserializeStringList(*node, "Tokens", {}), (QStringList{"Misc", "Camera", ""}));

    HierarchyPath read;
    read.DeserializeFrom(*node);
    EXPECT_EQ(read, stored);

    // A node of the right class without tokens resets the path, which still holds the stored
    // tokens at this point.
    document.CreateNode("bare")->SetClass("HierarchyPath");
    read.DeserializeFrom(*document.GetNode("bare"));
    EXPECT_EQ(read, HierarchyPath());

    // Filled again first, since an already empty path could not show that a node of another class
    // resets it too.
    read = stored;
    document.CreateNode("other")->SetClass("list");
    read.DeserializeFrom(*document.GetNode("other"));
    EXPECT_EQ(read, HierarchyPath());
}

TEST(HierarchyPath, TokensCanBeChangedInPlace)
{
    HierarchyPath path = Path("a/b");
    // The loop variable must be a reference, or the changes would go to copies of the tokens.
    for (QString& token : path)
        token = token.toUpper();
    EXPECT_EQ(path.AsString(), "A/B");
    EXPECT_EQ(*path.crbegin(), "B");
}

} // namespace

} // namespace hierarchy_path_test_file
